// X11 windows of other programs, on our own connection with trapped errors.

#include "x11_windows.h"

#include <X11/Xlib.h>

#include <mutex>
#include <set>

#include "connection_retry.h"

namespace varnholm::win32::x11
{

namespace
{

Display* display = nullptr;
int trappedErrors = 0;
XErrorHandler previousHandler = nullptr;

// Our windows inside other programs' windows. Never freed: a process that
// ends with one still open (exit() from a library, a signal) takes its
// windows down after this file's static objects would have gone.
std::set<unsigned long>& OurChildren()
{
    static auto* children = new std::set<unsigned long>;
    return *children;
}

// The GLX extension's request and first error codes, learnt when our first
// child window is made: drawing into a child goes through GLX, and a host
// that takes the child down makes GLX report a drawable that is gone.
struct GlxCodes
{
    int opcode = 0;
    int firstError = 0;
};
std::optional<GlxCodes> glx;

// GLX errors for a drawable that no longer exists, counted from its first error.
constexpr int kGlxBadDrawable = 2;
constexpr int kGlxBadCurrentWindow = 5;
constexpr int kGlxBadWindow = 12;

void LearnGlxCodes(Display* connection)
{
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    if (!glx && XQueryExtension(connection, "GLX", &opcode, &firstEvent, &firstError))
    {
        glx = GlxCodes{opcode, firstError};
    }
}

bool IsVanishedDrawableError(const XErrorEvent& error)
{
    if (error.error_code == BadWindow || error.error_code == BadDrawable)
    {
        return true;
    }
    if (!glx || error.request_code != glx->opcode)
    {
        return false;
    }
    const int glxError = error.error_code - glx->firstError;
    return glxError == kGlxBadDrawable || glxError == kGlxBadCurrentWindow || glxError == kGlxBadWindow;
}

// Opened on first use. A failed opening is not kept: later calls try again,
// since the server may only have been resetting.
Display* Connection()
{
    static std::once_flag threadsInitialised;
    std::call_once(threadsInitialised, [] { XInitThreads(); });
    static std::mutex opening;
    static ConnectionRetry retry;
    std::lock_guard guard(opening);
    if (display == nullptr && XDisplayNamed())
    {
        retry.Connect([] { return (display = XOpenDisplay(nullptr)) != nullptr; });
    }
    return display;
}

int TrapError(Display*, XErrorEvent*)
{
    ++trappedErrors;
    return 0;
}

// Runs `call` with X errors counted instead of ending the program; true when
// no error happened.
template <typename Call>
bool Trapped(Display* connection, Call call)
{
    XSync(connection, False);
    trappedErrors = 0;
    XErrorHandler old = XSetErrorHandler(TrapError);
    call();
    XSync(connection, False);
    XSetErrorHandler(old);
    return trappedErrors == 0;
}

int TolerantHandler(Display* connection, XErrorEvent* error)
{
    if (IsVanishedDrawableError(*error))
    {
        return 0;  // a host window, or our window inside it, that went away: nothing to do
    }
    return previousHandler != nullptr ? previousHandler(connection, error) : 0;
}

}  // namespace

bool IsWindow(unsigned long id)
{
    return WindowSize(id).has_value();
}

std::optional<SIZE> WindowSize(unsigned long id)
{
    if (id == 0)
    {
        return std::nullopt;
    }
    Display* connection = Connection();
    if (connection == nullptr)
    {
        return std::nullopt;
    }
    XWindowAttributes attributes{};
    Status status = 0;
    if (!Trapped(connection, [&] { status = XGetWindowAttributes(connection, id, &attributes); }) ||
        status == 0)
    {
        return std::nullopt;
    }
    return SIZE{attributes.width, attributes.height};
}

std::optional<POINT> ScreenOrigin(unsigned long id)
{
    if (id == 0)
    {
        return std::nullopt;
    }
    Display* connection = Connection();
    if (connection == nullptr)
    {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    Bool ok = False;
    if (!Trapped(connection,
                 [&] {
                     ok = XTranslateCoordinates(connection, id, DefaultRootWindow(connection), 0, 0, &x, &y,
                                                &child);
                 }) ||
        !ok)
    {
        return std::nullopt;
    }
    return POINT{x, y};
}

unsigned long CreateChild(unsigned long parent, int x, int y, int width, int height)
{
    Display* connection = Connection();
    if (connection == nullptr || !IsWindow(parent))
    {
        return 0;
    }
    Window child = 0;
    const bool ok = Trapped(connection,
                            [&]
                            {
                                child = XCreateSimpleWindow(
                                    connection, parent, x, y, static_cast<unsigned>(width > 0 ? width : 1),
                                    static_cast<unsigned>(height > 0 ? height : 1), 0, 0, 0);
                                XSelectInput(connection, child, StructureNotifyMask);
                                XMapWindow(connection, child);
                            });
    if (!ok || child == 0)
    {
        return 0;
    }
    LearnGlxCodes(connection);
    OurChildren().insert(child);
    return child;
}

void DestroyWindow(unsigned long id)
{
    Display* connection = Connection();
    if (connection == nullptr || OurChildren().erase(id) == 0)
    {
        return;
    }
    Trapped(connection, [&] { XDestroyWindow(connection, id); });
}

void PollDestroyed(const std::function<void(unsigned long id)>& destroyed)
{
    if (display == nullptr || OurChildren().empty())
    {
        return;
    }
    while (XPending(display) > 0)
    {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == DestroyNotify && OurChildren().erase(event.xdestroywindow.window) > 0)
        {
            destroyed(event.xdestroywindow.window);
        }
    }
}

void InstallTolerantErrorHandler()
{
    XErrorHandler current = XSetErrorHandler(TolerantHandler);
    if (current != TolerantHandler)
    {
        previousHandler = current;
    }
}

}  // namespace varnholm::win32::x11
