#pragma once
// The stand-in's windows: every HWND is a key into this table. A window is
// shown by a backend (an SDL window, a GTK dialog or control) or by nothing
// at all (dialogs driven by tests).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "event_translation.h"
#include "windows.h"

struct SDL_Window;

namespace varnholm::win32
{

// What puts a window on the desktop. Every call is optional for a backend.
class WindowBackend
{
public:
    virtual ~WindowBackend() = default;
    virtual void SetBounds(const RECT& screenRect) {}
    virtual void SetVisible(bool visible) {}
    virtual void SetEnabled(bool enabled) {}
    virtual void SetText(const std::string& text) {}
    virtual void SetTopmost(bool topmost) {}
    // Asks the desktop to give the window the keyboard focus.
    virtual void TakeInputFocus() {}
    // The actual screen rectangle when the backend knows it better than the record.
    virtual bool QueryBounds(RECT& screenRect) { return false; }
    virtual SDL_Window* Sdl() { return nullptr; }
};

using MessageHandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

struct WindowRecord
{
    HWND handle = nullptr;
    std::string className;
    WNDPROC proc = nullptr;  // the class's window procedure
    MessageHandler handler;  // dialogs and controls: their own message handling instead of proc
    UINT classStyle = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG userData = 0;
    int id = 0;                       // a control's id
    HWND parent = nullptr;            // a window of ours, or null
    unsigned long foreignParent = 0;  // an X11 window of another program
    RECT rect{};                      // screen coordinates
    bool needsPaint = false;
    std::string text;
    HCURSOR classCursor = nullptr;
    FocusTold focus = FocusTold::Nothing;  // as the window's focus messages told it
    ProgramSizes programSizes;             // the program's own size changes SDL has not reported yet
    std::unique_ptr<WindowBackend> backend;
};

// Adds a window; assigns and returns its handle.
HWND AddWindow(std::unique_ptr<WindowRecord> record);
// The window of a handle, or null for anything that is not a live window.
WindowRecord* FindWindowRecord(HWND window);
// Removes a window from the table (its backend goes with it).
void RemoveWindowRecord(HWND window);
// Every live window handle, in creation order.
std::vector<HWND> AllWindows();
// Whether `window` is `ancestor` or one of its descendants.
bool IsSameOrDescendant(HWND window, HWND ancestor);
// The window shown by this SDL window, or null.
HWND WindowForSdlId(unsigned int sdlWindowId);

// Calls a window's handler or procedure; 0 for a handle that is not a window.
LRESULT CallWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The window that receives keyboard input: the focused window, else the most
// recently created visible top-level window; null when there is none.
HWND KeyboardTarget();
void SetFocusWindow(HWND window);

// Notices our windows inside other programs' windows that went away with them.
void PollForeignWindows();

// Brings up SDL's video subsystem once (false when there is no display).
bool EnsureSdlVideo();

}  // namespace varnholm::win32
