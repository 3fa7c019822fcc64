#pragma once
// The program run as the screensaver host runs it, and what a test sees of it
// on an X server: windows found by title, clicks and close requests as a user
// and a window manager would make them.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/test_display.h"
#include "saver/ChildProcess.h"

extern char** environ;

namespace running_program
{

using Clock = std::chrono::steady_clock;

// Waits until `condition` holds, checking every 50 ms.
template <typename Condition>
bool WaitFor(std::chrono::seconds limit, Condition condition)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline)
    {
        if (condition())
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// How a program is started besides its arguments.
struct StartOptions
{
    // Entries ("NAME=value") that take precedence over the test's own environment.
    std::vector<std::string> extraEnvironment;
    // Names left out of the test's environment.
    std::vector<std::string> removedEnvironment;
    // The program's working folder; the test's own when empty.
    std::string workingFolder;
    // A file that receives the program's standard error; inherited when empty.
    std::string errorFile;
};

// A started program; killed if the test ends before it does.
class Program : public ChildProcess
{
public:
    // `extraEnvironment` entries ("NAME=value") take precedence over the
    // test's own environment.
    Program(const std::string& path, const std::vector<std::string>& arguments,
            const std::vector<std::string>& extraEnvironment)
        : Program(path, arguments, StartOptions{extraEnvironment, {}, {}, {}})
    {
    }

    Program(const std::string& path, const std::vector<std::string>& arguments, const StartOptions& options)
        : ChildProcess(SIGKILL)
    {
        std::vector<std::string> environment(options.extraEnvironment);
        for (char** entry = environ; *entry; ++entry)
        {
            const std::string text(*entry);
            const std::string name = text.substr(0, text.find('='));
            if (std::find(options.removedEnvironment.begin(), options.removedEnvironment.end(), name) ==
                options.removedEnvironment.end())
            {
                environment.push_back(text);
            }
        }
        std::vector<std::string> argumentCopies = {path};
        argumentCopies.insert(argumentCopies.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv = ExecList(argumentCopies);
        std::vector<char*> envp = ExecList(environment);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!options.workingFolder.empty())
        {
            posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
        }
        if (!options.errorFile.empty())
        {
            posix_spawn_file_actions_addopen(&actions, 2, options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0600);
        }
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    // The processor time (user and system) the program has taken so far;
    // nothing once it has ended.
    std::optional<std::chrono::milliseconds> CpuTime() const
    {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text;
        if (pid_ <= 0 || !std::getline(stat, text) || text.rfind(')') == std::string::npos)
        {
            return std::nullopt;
        }
        // After the command's closing parenthesis: the state (field 3) up to
        // the user and system times in clock ticks (fields 14 and 15).
        std::istringstream fields(text.substr(text.rfind(')') + 1));
        std::string skipped;
        for (int field = 3; field <= 13; ++field)
        {
            fields >> skipped;
        }
        long long userTicks = 0;
        long long systemTicks = 0;
        if (!(fields >> userTicks >> systemTicks))
        {
            return std::nullopt;
        }
        return std::chrono::milliseconds((userTicks + systemTicks) * 1000 / sysconf(_SC_CLK_TCK));
    }

    // The exit code once the program ends within the time limit.
    std::optional<int> Wait(std::chrono::seconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (pid_ > 0 && Clock::now() < deadline)
        {
            std::optional<int> code;
            if (Ended(code))
            {
                return code;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    // Waits until `condition` holds, giving up once the program has taken
    // `budget` more processor time or has ended. The program's own time
    // bounds the wait, not the clock: a program at idle priority (the
    // preview) gets next to nothing of a busy machine. `hangLimit` of real
    // time still ends a wait on a program that takes no time at all.
    template <typename Condition>
    bool WaitWithin(std::chrono::milliseconds budget, Condition condition,
                    std::chrono::seconds hangLimit = std::chrono::seconds(180))
    {
        const std::optional<std::chrono::milliseconds> start = CpuTime();
        const auto deadline = Clock::now() + hangLimit;
        while (!condition())
        {
            const std::optional<std::chrono::milliseconds> now = CpuTime();
            if (!start || !now || *now - *start > budget || Clock::now() >= deadline)
            {
                return condition();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // The exit code once the program ends before it has taken `budget` more
    // processor time (as WaitWithin).
    std::optional<int> WaitEndWithin(std::chrono::milliseconds budget)
    {
        std::optional<int> code;
        WaitWithin(budget, [&] { return Ended(code); });
        return code;
    }

    // Stops the program, every thread of it, and returns once it has
    // stopped; false when it has ended instead.
    bool Stop()
    {
        if (pid_ <= 0 || kill(pid_, SIGSTOP) != 0)
        {
            return false;
        }
        int status = 0;
        while (waitpid(pid_, &status, WUNTRACED) == pid_)
        {
            if (WIFSTOPPED(status))
            {
                return true;
            }
            if (WIFEXITED(status) || WIFSIGNALED(status))
            {
                pid_ = -1;
                return false;
            }
        }
        return false;
    }

    // Lets a stopped program go on.
    bool Resume() { return pid_ > 0 && kill(pid_, SIGCONT) == 0; }

private:
    // Whether the program has ended; `code` then holds its exit code when it
    // exited (nothing when a signal ended it).
    bool Ended(std::optional<int>& code)
    {
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_)
        {
            pid_ = -1;
            code = WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
            return true;
        }
        return pid_ <= 0;
    }
};

// Windows come and go while a test walks the window tree (other programs'
// dialogs closing, the program's own start-up): an error about a window that
// is gone means only that it is gone, never the end of the test. Any other
// error is the test's own fault.
inline int IgnoreVanishedWindows(Display*, XErrorEvent* error)
{
    if (error->error_code != BadWindow && error->error_code != BadDrawable && error->error_code != BadMatch)
    {
        ADD_FAILURE() << "X error " << static_cast<int>(error->error_code) << " on request "
                      << static_cast<int>(error->request_code);
    }
    return 0;
}

// Opens a connection to the display (the test's own when null) on which
// vanished windows are not fatal; null when there is no X server.
inline Display* OpenDisplay(const char* name = nullptr)
{
    XSetErrorHandler(&IgnoreVanishedWindows);
    return test_display::OpenX(name);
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
    Window window = 0;
    WaitFor(limit,
            [&] { return (window = FindWindowTitled(display, DefaultRootWindow(display), title)) != 0; });
    return window;
}

// Waits until no window of that title shows; false when one still does.
inline bool WaitForWindowGone(Display* display, const std::string& title, std::chrono::seconds limit)
{
    return WaitFor(limit, [&] { return FindWindowTitled(display, DefaultRootWindow(display), title) == 0; });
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

inline bool CanFakeInput(Display* display)
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
}

// Presses and releases the left button where the pointer is, as the user's
// mouse would. False when the server cannot fake input.
inline bool Click(Display* display)
{
    if (!CanFakeInput(display))
    {
        return false;
    }
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    return true;
}

// Clicks the left button at a point of the window. False when the server
// cannot fake input.
inline bool ClickAt(Display* display, Window window, int x, int y)
{
    if (!CanFakeInput(display))
    {
        return false;
    }
    const Placement placement = PlacementOf(display, window);
    XTestFakeMotionEvent(display, -1, placement.x + x, placement.y + y, CurrentTime);
    XSync(display, False);
    // The toolkit sees the pointer arrive before the press.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return Click(display);
}

// Presses and releases a key as the keyboard would. False when the server
// cannot fake input.
inline bool PressKey(Display* display, KeySym key)
{
    if (!CanFakeInput(display))
    {
        return false;
    }
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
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
