#pragma once
// The program run as the screensaver host runs it, and what a test sees of it
// on an X server: windows found by title, clicks and close requests as a user
// and a window manager would make them.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace running_program
{

using Clock = std::chrono::steady_clock;

// A started program; killed if the test ends before it does.
class Program
{
public:
    // `extraEnvironment` entries ("NAME=value") take precedence over the
    // test's own environment.
    Program(const std::string& path, const std::vector<std::string>& arguments,
            const std::vector<std::string>& extraEnvironment)
    {
        std::vector<std::string> environment(extraEnvironment);
        for (char** entry = environ; *entry; ++entry)
        {
            environment.emplace_back(*entry);
        }
        std::vector<std::string> argumentCopies = {path};
        argumentCopies.insert(argumentCopies.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : argumentCopies)
        {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment)
        {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        {
            pid_ = -1;
        }
    }
    ~Program()
    {
        if (pid_ > 0)
        {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return pid_ > 0; }

    // The exit code once the program ends within the time limit.
    std::optional<int> Wait(std::chrono::seconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (pid_ > 0 && Clock::now() < deadline)
        {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
            {
                pid_ = -1;
                return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
};

// Windows of the program come and go while a test looks at them: a request
// about a window that just went away fails, and must not end the test.
inline int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// Opens a connection to the display (the test's own when null) on which
// vanished windows are not fatal; null when there is no X server.
inline Display* OpenDisplay(const char* name)
{
    XSetErrorHandler(&IgnoreXErrors);
    return XOpenDisplay(name);
}

inline std::string WindowTitle(Display* display, Window window)
{
    XTextProperty property{};
    std::string title;
    if (XGetWMName(display, window, &property) && property.value)
    {
        title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}

// A viewable window of that title below `root`, 0 when there is none.
inline Window FindWindowTitled(Display* display, Window root, const std::string& title)
{
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
    {
        return 0;
    }
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
    {
        XWindowAttributes attributes{};
        if (WindowTitle(display, children[i]) == title &&
            XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
        {
            found = children[i];
        }
        else
        {
            found = FindWindowTitled(display, children[i], title);
        }
    }
    if (children)
    {
        XFree(children);
    }
    return found;
}

// Waits until a window of that title shows; 0 when none did in time.
inline Window WaitForWindow(Display* display, const std::string& title, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline)
    {
        if (const Window window = FindWindowTitled(display, DefaultRootWindow(display), title))
        {
            return window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// Where the window lies on its screen.
struct Placement
{
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
};

inline Placement PlacementOf(Display* display, Window window)
{
    Placement placement;
    XWindowAttributes attributes{};
    Window child = 0;
    if (XGetWindowAttributes(display, window, &attributes))
    {
        placement.width = static_cast<unsigned>(attributes.width);
        placement.height = static_cast<unsigned>(attributes.height);
        XTranslateCoordinates(display, window, attributes.root, 0, 0, &placement.x, &placement.y, &child);
    }
    return placement;
}

// Clicks the left button at a point of the window, as the user's mouse
// would. False when the server cannot fake input.
inline bool ClickAt(Display* display, Window window, int x, int y)
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
    {
        return false;
    }
    const Placement placement = PlacementOf(display, window);
    XTestFakeMotionEvent(display, -1, placement.x + x, placement.y + y, CurrentTime);
    XSync(display, False);
    // The toolkit sees the pointer arrive before the press.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    return true;
}

// Asks a window to close, as a window manager's close button does.
inline void RequestClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

}  // namespace running_program
