// Window classes and windows: the window table, and SDL windows as their
// desktop backend (top-level popups, and children inside an X11 window of
// another program).

#include <SDL.h>
#include <SDL_syswm.h>
#include <strings.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "message_queue.h"
#include "window_access.h"
#include "window_table.h"
#include "x11_windows.h"
#include "sdl_start.h"

namespace varnholm::win32
{

namespace
{

// A registered class: what CreateWindowExA copies into each new window's record.
struct WindowClass
{
    // The name as it was spelt when registered; windows record this spelling, not the one passed
    // to CreateWindowExA.
    std::string name;
    WNDPROC proc = nullptr;
    UINT style = 0;
    HCURSOR cursor = nullptr;
};

// Orders class names without regard to case, so "MyClass" and "MYCLASS" are one key in
// windowClasses.
struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

// Registered classes by name; lookups, duplicate checks and UnregisterClassA all ignore case
// through CaseInsensitiveLess.
std::map<std::string, WindowClass, CaseInsensitiveLess> windowClasses;
// Live windows keyed by handle value. Since AddWindow hands out ever larger keys, iterating the
// map visits windows in creation order.
std::map<std::uintptr_t, std::unique_ptr<WindowRecord>> windowTable;
// Handles are never reused, so a stale handle never reaches a newer window.
std::uintptr_t nextHandle = 0x10010;
// The window SetFocus last named. It can outlive its window, so KeyboardTarget checks it against
// the table before using it.
HWND focusWindow = nullptr;

// An SDL window showing one of our windows.
class SdlBackend final : public WindowBackend
{
public:
    // Takes ownership of both the SDL window and, when nonzero, the X11 child that SDL draws into.
    SdlBackend(SDL_Window* window, unsigned long x11Child) : window_(window), x11Child_(x11Child) {}
    ~SdlBackend() override
    {
        // The SDL window goes first, then the X11 child it was made from.
        SDL_DestroyWindow(window_);
        if (x11Child_ != 0)
        {
            x11::DestroyWindow(x11Child_);
        }
    }
    void SetBounds(const RECT& rect) override
    {
        // A child inside an X11 window is not moved here; only top-level windows get a new SDL
        // position.
        if (x11Child_ == 0)
        {
            SDL_SetWindowPosition(window_, rect.left, rect.top);
        }
        // Sizes are clamped to at least 1: a rect {10,10,10,30} gives width 1, height 20.
        const int width = std::max<LONG>(1, rect.right - rect.left);
        const int height = std::max<LONG>(1, rect.bottom - rect.top);
        int currentWidth = 0;
        int currentHeight = 0;
        SDL_GetWindowSize(window_, &currentWidth, &currentHeight);
        if (width == currentWidth && height == currentHeight)
        {
            return;  // a move alone: no size to report
        }
        // Marks the coming size report as the program's own, so it reaches the window as WM_SIZE
        // without WM_EXITSIZEMOVE.
        ProgramSizeChange own(window_);
        SDL_SetWindowSize(window_, width, height);
    }
    void SetVisible(bool visible) override { visible ? SDL_ShowWindow(window_) : SDL_HideWindow(window_); }
    void SetText(const std::string& text) override { SDL_SetWindowTitle(window_, text.c_str()); }
    void SetTopmost(bool topmost) override
    {
        SDL_SetWindowAlwaysOnTop(window_, topmost ? SDL_TRUE : SDL_FALSE);
    }
    void TakeInputFocus() override { SDL_SetWindowInputFocus(window_); }
    // For a child, the screen origin comes from X11, since SDL's position is relative to the
    // parent; fails if the child is gone.
    bool QueryBounds(RECT& rect) override
    {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        POINT origin{};
        if (x11Child_ != 0)
        {
            const auto screen = x11::ScreenOrigin(x11Child_);
            if (!screen)
            {
                return false;
            }
            origin = *screen;
        }
        else
        {
            SDL_GetWindowPosition(window_, reinterpret_cast<int*>(&origin.x),
                                  reinterpret_cast<int*>(&origin.y));
        }
        rect = {origin.x, origin.y, origin.x + width, origin.y + height};
        return true;
    }
    SDL_Window* Sdl() override { return window_; }
    // Lets ForgetDestroyedChild match a destroyed X11 child to the window that owns it.
    unsigned long X11Child() const { return x11Child_; }

private:
    SDL_Window* window_;
    unsigned long x11Child_;
};

std::uintptr_t Key(HWND window)
{
    return reinterpret_cast<std::uintptr_t>(window);
}

// Tries with SDL_WINDOW_OPENGL first and, only if that creation fails, again with the caller's
// flags alone.
SDL_Window* CreateSdlWindow(const char* title, int x, int y, int width, int height, Uint32 flags)
{
    // The device stand-in draws with OpenGL into our windows; fall back to a
    // plain window where OpenGL is not available.
    SDL_Window* window = SDL_CreateWindow(title, x, y, width, height, flags | SDL_WINDOW_OPENGL);
    return window != nullptr ? window : SDL_CreateWindow(title, x, y, width, height, flags);
}

// The X11 window behind one of our windows, or 0.
unsigned long X11WindowOf(HWND window)
{
    // Only windows with an SDL backend have an X11 window; anything else, or SDL on another video
    // system, gives 0.
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || record->backend == nullptr || record->backend->Sdl() == nullptr)
    {
        return 0;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(record->backend->Sdl(), &info) || info.subsystem != SDL_SYSWM_X11)
    {
        return 0;
    }
    return info.info.x11.window;
}

// Builds the SDL window for a record: a child inside an X11 parent when x11Parent is nonzero, else
// a top-level window. Returns null on any failure.
std::unique_ptr<SdlBackend> CreateBackend(const WindowRecord& record, unsigned long x11Parent)
{
    const int width = std::max<LONG>(1, record.rect.right - record.rect.left);
    const int height = std::max<LONG>(1, record.rect.bottom - record.rect.top);
    const bool visible = (record.style & WS_VISIBLE) != 0;
    if (x11Parent != 0)
    {
        // Wrapping an X11 window needs SDL's x11 driver; any other driver cannot host the child.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver == nullptr || std::string(driver) != "x11")
        {
            return nullptr;
        }
        const unsigned long child =
            x11::CreateChild(x11Parent, record.rect.left, record.rect.top, width, height);
        if (child == 0)
        {
            return nullptr;
        }
        SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(child));
        if (window == nullptr)
        {
            // Destroying the child here also drops it from the x11 module's set of our children.
            x11::DestroyWindow(child);
            return nullptr;
        }
        // CreateChild maps the child, so one created without WS_VISIBLE is hidden afterwards.
        if (!visible)
        {
            SDL_HideWindow(window);
        }
        return std::make_unique<SdlBackend>(window, child);
    }
    Uint32 flags = visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    // WS_CAPTION is two bits; a frame is kept only when both are set, so WS_POPUP | WS_BORDER
    // gives a borderless window.
    if ((record.style & WS_CAPTION) != WS_CAPTION)
    {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    if (record.style & WS_THICKFRAME)
    {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if (record.exStyle & WS_EX_TOPMOST)
    {
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    }
    SDL_Window* window =
        CreateSdlWindow(record.text.c_str(), record.rect.left, record.rect.top, width, height, flags);
    if (window == nullptr)
    {
        return nullptr;
    }
    return std::make_unique<SdlBackend>(window, 0);
}

// Our windows inside other programs' windows were destroyed with them: tell
// each one's procedure, as Windows does when a parent is destroyed.
void ForgetDestroyedChild(unsigned long x11Child)
{
    // Walks a snapshot of the handles, because DestroyWindow removes entries (and children) while
    // the loop runs; each handle is looked up again for that reason.
    for (HWND window : AllWindows())
    {
        WindowRecord* record = FindWindowRecord(window);
        // Only SDL backends know an X11 child, so other backends are passed over.
        auto* backend = record != nullptr ? dynamic_cast<SdlBackend*>(record->backend.get()) : nullptr;
        if (backend != nullptr && backend->X11Child() == x11Child)
        {
            // PollDestroyed has already erased the child from its set, so the backend's own
            // x11::DestroyWindow call finds nothing left to destroy.
            DestroyWindow(window);
        }
    }
}

}  // namespace

HWND AddWindow(std::unique_ptr<WindowRecord> record)
{
    // Each handle is 0x10 past the previous one, so keys only grow and the table keeps creation
    // order.
    const auto key = nextHandle;
    nextHandle += 0x10;
    record->handle = reinterpret_cast<HWND>(key);
    windowTable.emplace(key, std::move(record));
    return reinterpret_cast<HWND>(key);
}

WindowRecord* FindWindowRecord(HWND window)
{
    const auto found = windowTable.find(Key(window));
    return found == windowTable.end() ? nullptr : found->second.get();
}

void RemoveWindowRecord(HWND window)
{
    // Clears the focus before the handle disappears, so GetFocus stops naming it.
    if (focusWindow == window)
    {
        focusWindow = nullptr;
    }
    const auto found = windowTable.find(Key(window));
    if (found == windowTable.end())
    {
        return;
    }
    // Destroy the backend after the entry is gone, so nothing reaches a half-gone window.
    std::unique_ptr<WindowRecord> record = std::move(found->second);
    // The record, and its backend with it, is destroyed when `record` goes out of scope, after the
    // erase.
    windowTable.erase(found);
}

std::vector<HWND> AllWindows()
{
    std::vector<HWND> handles;
    for (const auto& [key, record] : windowTable)
    {
        // Built from the map's keys, so handles come back in creation order.
        handles.push_back(reinterpret_cast<HWND>(key));
    }
    return handles;
}

bool IsSameOrDescendant(HWND window, HWND ancestor)
{
    // Follows parent links up to 64 steps; a chain deeper than that, or a handle that is not ours,
    // ends the walk with false.
    for (int depth = 0; window != nullptr && depth < 64; ++depth)
    {
        if (window == ancestor)
        {
            return true;
        }
        WindowRecord* record = FindWindowRecord(window);
        window = record != nullptr ? record->parent : nullptr;
    }
    return false;
}

// A linear search over all windows, comparing each SDL window's id.
HWND WindowForSdlId(unsigned int sdlWindowId)
{
    for (const auto& [key, record] : windowTable)
    {
        if (record->backend != nullptr && record->backend->Sdl() != nullptr &&
            SDL_GetWindowID(record->backend->Sdl()) == sdlWindowId)
        {
            return record->handle;
        }
    }
    return nullptr;
}

// A record's handler, when set, takes the message instead of its class procedure; with neither,
// DefWindowProcA answers.
LRESULT CallWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr)
    {
        return 0;
    }
    // Copy what we call: the procedure may destroy the window.
    if (record->handler)
    {
        MessageHandler handler = record->handler;
        return handler(window, message, wParam, lParam);
    }
    WNDPROC proc = record->proc;
    return proc != nullptr ? proc(window, message, wParam, lParam)
                           : DefWindowProcA(window, message, wParam, lParam);
}

HWND KeyboardTarget()
{
    if (FindWindowRecord(focusWindow) != nullptr)
    {
        return focusWindow;
    }
    // Reverse key order is newest first, so the most recently created visible top-level SDL window
    // wins.
    for (auto it = windowTable.rbegin(); it != windowTable.rend(); ++it)
    {
        const WindowRecord& record = *it->second;
        if (record.parent == nullptr && (record.style & WS_VISIBLE) && record.backend != nullptr &&
            record.backend->Sdl() != nullptr)
        {
            return record.handle;
        }
    }
    return nullptr;
}

void SetFocusWindow(HWND window)
{
    focusWindow = window;
}

// Starts SDL video at most once; a later call after success returns true at once.
bool EnsureSdlVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
    {
        return true;
    }
    // The desktop's screensaver is ours to switch (SystemParametersInfoA), not
    // a side effect of opening a window.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Hints are set before the subsystem starts so that they apply to it.
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (StartSdlSubsystem(SDL_INIT_VIDEO) != 0)
    {
        // A failed start reports the lack of a display and leaves video uninitialised, so the next
        // call tries again.
        ReportNoDisplay(SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::string(driver) == "x11")
    {
        // Installed after each successful start; InstallTolerantErrorHandler keeps the earlier
        // handler to pass other errors on to.
        x11::InstallTolerantErrorHandler();
    }
    return true;
}

void PollForeignWindows()
{
    x11::PollDestroyed(ForgetDestroyedChild);
}

ProgramSizeChange::ProgramSizeChange(SDL_Window* window) : window_(window), windowId_(SDL_GetWindowID(window))
{
    // From here until the destructor, every event SDL takes in is shown to NoteReport with this
    // object as its data.
    SDL_AddEventWatch(&ProgramSizeChange::NoteReport, this);
}

// An expected size is kept only when the window does not have it yet; at the size already, no
// report is awaited.
ProgramSizeChange::ProgramSizeChange(SDL_Window* window, SIZE expected) : ProgramSizeChange(window)
{
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (width != expected.cx || height != expected.cy)
    {
        expected_ = expected;
    }
}

ProgramSizeChange::~ProgramSizeChange()
{
    // The watch is removed before looking at the outcome, so NoteReport cannot change
    // expectedReported_ any more.
    SDL_DelEventWatch(&ProgramSizeChange::NoteReport, this);
    // A full-screen request answered after the call: the expected size, e.g. 1920×1080, is queued
    // as the program's own so its later report counts once.
    if (expected_ && !expectedReported_)
    {
        if (WindowRecord* record = FindWindowRecord(WindowOfSdl(window_)))
        {
            record->programSizes.Add(*expected_);
        }
    }
}

// Called for every event SDL takes in while the change lives, from the
// thread that hands it in: anything but the window's size report is passed by.
int ProgramSizeChange::NoteReport(void* change, SDL_Event* event)
{
    auto* self = static_cast<ProgramSizeChange*>(change);
    if (event->type != SDL_WINDOWEVENT || event->window.event != SDL_WINDOWEVENT_SIZE_CHANGED ||
        event->window.windowID != self->windowId_)
    {
        return 0;
    }
    const SIZE reported{event->window.data1, event->window.data2};
    // Reaching the expected size, e.g. 1920×1080 after asking for 1920×1080, means the destructor
    // has nothing left to queue.
    if (self->expected_ && self->expected_->cx == reported.cx && self->expected_->cy == reported.cy)
    {
        self->expectedReported_ = true;
    }
    if (WindowRecord* record = FindWindowRecord(WindowOfSdl(self->window_)))
    {
        // Every size report for this window during the change is queued as the program's, whether
        // or not it matches the expected size.
        record->programSizes.Add(reported);
    }
    return 0;
}

}  // namespace varnholm::win32

using namespace varnholm::win32;

namespace
{

// Shared by both registration calls; class names given as atoms (IS_INTRESOURCE) or empty are
// refused.
ATOM RegisterClassRecord(UINT style, WNDPROC proc, HCURSOR cursor, LPCSTR className)
{
    if (proc == nullptr || className == nullptr || IS_INTRESOURCE(className) || className[0] == '\0')
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (windowClasses.contains(className))
    {
        SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
        return 0;
    }
    windowClasses[className] = WindowClass{className, proc, style, cursor};
    // The atom comes from the number of registered classes: the first class gets 0xC001, the
    // second 0xC002.
    return static_cast<ATOM>(0xC000 + windowClasses.size());
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* c)
{
    return c == nullptr ? 0 : RegisterClassRecord(c->style, c->lpfnWndProc, c->hCursor, c->lpszClassName);
}

ATOM RegisterClassExA(const WNDCLASSEXA* c)
{
    // The caller must fill cbSize with the structure's exact size, or nothing is registered.
    if (c == nullptr || c->cbSize != sizeof(WNDCLASSEXA))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return RegisterClassRecord(c->style, c->lpfnWndProc, c->hCursor, c->lpszClassName);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    if (className == nullptr || IS_INTRESOURCE(className))
    {
        return FALSE;
    }
    // Returns FALSE when no class of that name, in any case, is registered.
    return windowClasses.erase(className) > 0 ? TRUE : FALSE;
}

// Builds a record from the class, makes its backend, adds it to the table, then sends WM_CREATE;
// any failure returns null with the last error set.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    if (className == nullptr || IS_INTRESOURCE(className) || !windowClasses.contains(className))
    {
        SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
        return nullptr;
    }
    const WindowClass& windowClass = windowClasses[className];
    auto record = std::make_unique<WindowRecord>();
    record->className = windowClass.name;
    record->proc = windowClass.proc;
    record->classStyle = windowClass.style;
    record->classCursor = windowClass.cursor;
    record->style = style;
    record->exStyle = exStyle;
    record->text = windowName != nullptr ? windowName : "";
    // CW_USEDEFAULT in x puts the window at 0,0 whatever y held; in width it gives 640×480
    // whatever height held.
    if (x == CW_USEDEFAULT)
    {
        x = y = 0;
    }
    if (width == CW_USEDEFAULT)
    {
        width = 640;
        height = 480;
    }
    // Negative sizes clamp to 0: x=100, y=50, width=-5, height=200 gives {100,50,100,250}.
    record->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};

    unsigned long x11Parent = 0;
    if (style & WS_CHILD)
    {
        if (parent == nullptr)
        {
            SetLastError(1406);  // ERROR_TLW_WITH_WSCHILD
            return nullptr;
        }
        // A parent of ours is reached through the X11 window of its SDL window.
        if (FindWindowRecord(parent) != nullptr)
        {
            record->parent = parent;
            x11Parent = X11WindowOf(parent);
        }
        else
        {
            // Not one of ours: an X11 window of another program, given by its id.
            record->foreignParent = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent));
            x11Parent = record->foreignParent;
        }
        // Children need an X11 parent that still exists; a parent of ours without an X11 window
        // also fails here.
        if (x11Parent == 0 || !EnsureSdlVideo() || !x11::IsWindow(x11Parent))
        {
            SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE
            return nullptr;
        }
    }
    else if (!EnsureSdlVideo())
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    // x11Parent is 0 for top-level windows, so CreateBackend makes an ordinary SDL window for
    // them.
    record->backend = CreateBackend(*record, x11Parent);
    if (record->backend == nullptr)
    {
        SetLastError(1400);
        return nullptr;
    }
    if (record->foreignParent != 0 || record->parent != nullptr)
    {
        // Children keep their rectangle relative to the parent; the record holds screen coordinates.
        record->backend->QueryBounds(record->rect);
    }
    // A window created visible awaits its first paint from UpdateWindow.
    record->needsPaint = (style & WS_VISIBLE) != 0;
    // The window enters the table before WM_CREATE, so its procedure can already call the other
    // window functions with the handle.
    const HWND window = AddWindow(std::move(record));

    // Fields follow CREATESTRUCTA's order: create params, instance, menu, parent, cy, cx, y, x,
    // style, name, class, extended style.
    CREATESTRUCTA create{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    // A procedure that answers WM_CREATE with -1 vetoes creation; the window is destroyed again
    // and the call returns null.
    if (CallWindow(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1)
    {
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

BOOL DestroyWindow(HWND window)
{
    if (FindWindowRecord(window) == nullptr)
    {
        SetLastError(1400);
        return FALSE;
    }
    // WM_DESTROY reaches the window before any child is destroyed; WM_NCDESTROY only after all of
    // them.
    CallWindow(window, WM_DESTROY, 0, 0);
    // A snapshot, since each recursive DestroyWindow removes entries from the table.
    for (HWND other : AllWindows())
    {
        WindowRecord* record = FindWindowRecord(other);
        if (record != nullptr && record->parent == window)
        {
            DestroyWindow(other);
        }
    }
    CallWindow(window, WM_NCDESTROY, 0, 0);
    DropWindowTimers(window);
    // Removed last, so the procedure's messages above still found its record.
    RemoveWindowRecord(window);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return FindWindowRecord(window) != nullptr ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command)
{
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr)
    {
        return FALSE;
    }
    const bool wasVisible = (record->style & WS_VISIBLE) != 0;
    // Every command other than SW_HIDE shows the window.
    const bool show = command != SW_HIDE;
    record->style = show ? (record->style | WS_VISIBLE) : (record->style & ~WS_VISIBLE);
    if (show && !wasVisible)
    {
        record->needsPaint = true;
    }
    if (record->backend != nullptr)
    {
        record->backend->SetVisible(show);
    }
    // Returns whether the window was visible before the call, not whether the call succeeded.
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window)
{
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr)
    {
        return FALSE;
    }
    // Paints only when something asked for it (showing, InvalidateRect); needsPaint is not cleared
    // here.
    if (record->needsPaint)
    {
        CallWindow(window, WM_PAINT, 0, 0);
    }
    return TRUE;
}

// The rectangle and erase flag are ignored: the whole window is marked.
BOOL InvalidateRect(HWND window, const RECT*, BOOL)
{
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr)
    {
        return FALSE;
    }
    record->needsPaint = true;
    return TRUE;
}

LONG GetWindowLongA(HWND window, int index)
{
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr)
    {
        SetLastError(1400);
        return 0;
    }
    // Only these four indexes are kept; any other sets ERROR_INVALID_INDEX and returns 0.
    switch (index)
    {
        case GWL_STYLE:
            return static_cast<LONG>(record->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(record->exStyle);
        case GWL_USERDATA:
            return record->userData;
        case GWL_ID:
            return record->id;
        default:
            SetLastError(1413);
            return 0;  // ERROR_INVALID_INDEX
    }
}

LONG SetWindowLongA(HWND window, int index, LONG value)
{
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr)
    {
        SetLastError(1400);
        return 0;
    }
    LONG previous = 0;
    switch (index)
    {
        case GWL_STYLE:
        {
            previous = static_cast<LONG>(record->style);
            const bool wasVisible = (record->style & WS_VISIBLE) != 0;
            record->style = static_cast<DWORD>(value);
            const bool visible = (record->style & WS_VISIBLE) != 0;
            // Only the WS_VISIBLE bit reaches the backend; other style changes are just stored,
            // and showing this way sets no needsPaint.
            if (record->backend != nullptr && visible != wasVisible)
            {
                record->backend->SetVisible(visible);
            }
            break;
        }
        case GWL_EXSTYLE:
            previous = static_cast<LONG>(record->exStyle);
            record->exStyle = static_cast<DWORD>(value);
            break;
        case GWL_USERDATA:
            previous = record->userData;
            record->userData = value;
            break;
        case GWL_ID:
            previous = record->id;
            record->id = value;
            break;
        default:
            SetLastError(1413);
            return 0;
    }
    return previous;
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    if (rect == nullptr)
    {
        return FALSE;
    }
    WindowRecord* record = FindWindowRecord(window);
    // An unknown handle is taken as an X11 window id and measured through X11.
    if (record == nullptr)
    {
        // Another program's window (the screensaver host's).
        const auto id = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window));
        const auto size = x11::WindowSize(id);
        const auto origin = x11::ScreenOrigin(id);
        if (!size || !origin)
        {
            SetLastError(1400);
            return FALSE;
        }
        *rect = {origin->x, origin->y, origin->x + size->cx, origin->y + size->cy};
        return TRUE;
    }
    // The backend's bounds are preferred, since a user may have moved or sized the window; the
    // record is the fallback.
    if (record->backend == nullptr || !record->backend->QueryBounds(*rect))
    {
        *rect = record->rect;
    }
    return TRUE;
}

// The client area is the whole window: a window at {100,50,740,530} gives {0,0,640,480}.
BOOL GetClientRect(HWND window, LPRECT rect)
{
    RECT bounds{};
    if (rect == nullptr || !GetWindowRect(window, &bounds))
    {
        return FALSE;
    }
    *rect = {0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
    return TRUE;
}

// For WS_OVERLAPPEDWINDOW (thick frame and caption), {0,0,640,480} becomes {-4,-23,644,484}; a
// menu takes another 19 off the top.
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu)
{
    if (rect == nullptr)
    {
        return FALSE;
    }
    // The frame sizes of the classic window look; popups and children have none.
    LONG border = 0;
    if (style & WS_THICKFRAME)
    {
        border = 4;
    }
    else if (style & (WS_BORDER | WS_DLGFRAME))
    {
        // WS_CAPTION contains WS_DLGFRAME, so a captioned window without a thick frame gets 3.
        border = (style & WS_DLGFRAME) ? 3 : 1;
    }
    const LONG caption = (style & WS_CAPTION) == WS_CAPTION ? 19 : 0;
    rect->left -= border;
    rect->right += border;
    rect->top -= border + caption + (menu ? 19 : 0);
    rect->bottom += border;
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point)
{
    RECT bounds{};
    if (point == nullptr || !GetWindowRect(window, &bounds))
    {
        return FALSE;
    }
    // The client origin is the window's top-left corner, matching GetClientRect.
    point->x -= bounds.left;
    point->y -= bounds.top;
    return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point)
{
    RECT bounds{};
    if (point == nullptr || !GetWindowRect(window, &bounds))
    {
        return FALSE;
    }
    point->x += bounds.left;
    point->y += bounds.top;
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr)
    {
        SetLastError(1400);
        return FALSE;
    }
    // Starts from the current bounds: with SWP_NOMOVE the old position stays, with SWP_NOSIZE the
    // old size.
    RECT current{};
    GetWindowRect(window, &current);
    RECT target = current;
    if (!(flags & SWP_NOMOVE))
    {
        // Moving keeps the current size: a 640×480 window moved to 10,20 gives {10,20,650,500}.
        target = {x, y, x + (current.right - current.left), y + (current.bottom - current.top)};
    }
    if (!(flags & SWP_NOSIZE))
    {
        target.right = target.left + std::max(width, 0);
        target.bottom = target.top + std::max(height, 0);
    }
    // The record takes the target even when both SWP_NOMOVE and SWP_NOSIZE are set; the backend is
    // then left alone.
    record->rect = target;
    if (record->backend != nullptr && !(flags & SWP_NOMOVE && flags & SWP_NOSIZE))
    {
        record->backend->SetBounds(target);
    }
    if (!(flags & SWP_NOZORDER) && record->backend != nullptr)
    {
        // Only HWND_TOPMOST and HWND_NOTOPMOST change anything; other insertAfter values leave the
        // stacking as is.
        if (insertAfter == HWND_TOPMOST)
        {
            record->backend->SetTopmost(true);
        }
        else if (insertAfter == HWND_NOTOPMOST)
        {
            record->backend->SetTopmost(false);
        }
    }
    // Showing or hiding comes after the bounds, and SWP_SHOWWINDOW wins when both flags are given.
    if (flags & SWP_SHOWWINDOW)
    {
        ShowWindow(window, SW_SHOW);
    }
    else if (flags & SWP_HIDEWINDOW)
    {
        ShowWindow(window, SW_HIDE);
    }
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    // The repaint flag is ignored.
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND GetParent(HWND window)
{
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr)
    {
        return nullptr;
    }
    // A child inside another program's window reports that window's X11 id as its parent handle.
    if (record->foreignParent != 0)
    {
        return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(record->foreignParent));
    }
    return record->parent;
}

HWND GetForegroundWindow()
{
    return KeyboardTarget();
}

HWND SetFocus(HWND window)
{
    // The previous target may be a fallback window from KeyboardTarget, not one SetFocus named.
    HWND previous = KeyboardTarget();
    // An unknown non-null handle changes nothing; null clears the explicit focus so KeyboardTarget
    // falls back to the newest top-level window.
    if (window != nullptr && FindWindowRecord(window) == nullptr)
    {
        return nullptr;
    }
    SetFocusWindow(window);
    return previous;
}

HWND GetFocus()
{
    return KeyboardTarget();
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr)
    {
        return FALSE;
    }
    // Dialogs and controls keep their own text through WM_SETTEXT; the record's text and the
    // backend title are left untouched.
    if (record->handler)
    {
        return CallWindow(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
    }
    record->text = text != nullptr ? text : "";
    if (record->backend != nullptr)
    {
        record->backend->SetText(record->text);
    }
    return TRUE;
}

int GetWindowTextA(HWND window, LPSTR text, int maxCount)
{
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || text == nullptr || maxCount <= 0)
    {
        return 0;
    }
    if (record->handler)
    {
        return static_cast<int>(
            CallWindow(window, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
    }
    // At most maxCount-1 characters plus a terminator: "Hello" with maxCount 4 gives "Hel" and
    // returns 3.
    const auto length = std::min<std::size_t>(record->text.size(), static_cast<std::size_t>(maxCount - 1));
    record->text.copy(text, length);
    text[length] = '\0';
    return static_cast<int>(length);
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr)
    {
        return FALSE;
    }
    // Returns the previous disabled state, so TRUE means the window was disabled before.
    const bool wasDisabled = (record->style & WS_DISABLED) != 0;
    record->style = enable ? (record->style & ~WS_DISABLED) : (record->style | WS_DISABLED);
    if (record->backend != nullptr)
    {
        record->backend->SetEnabled(enable != FALSE);
    }
    // WM_ENABLE is sent only to windows with their own handler.
    if (record->handler)
    {
        CallWindow(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window)
{
    WindowRecord* record = FindWindowRecord(window);
    return record != nullptr && (record->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

// Leak-checking builds: allocations the desktop libraries keep for the life
// of the process. SDL's video start-up connects to the desktop bus
// (screensaver inhibition, input methods) and libdbus keeps a buffer it frees
// only at its own shutdown; GTK's fonts come from fontconfig, whose caches
// are never freed.
extern "C" const char* __lsan_default_suppressions()
{
    // One suppression pattern per line, matched against library names in leak reports.
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}
