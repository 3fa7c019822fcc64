// Runs the program itself as a screensaver host would, and watches what it
// shows on the X server.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;

// A started program; killed if the test ends before it does.
class Program
{
public:
    Program(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment)
    {
        std::vector<std::string> environment(extraEnvironment);
        for (char** entry = environ; *entry; ++entry)
        {
            environment.emplace_back(*entry);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(VARNHOLM3D_PATH));
        for (const std::string& argument : arguments)
        {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment)
        {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, VARNHOLM3D_PATH, nullptr, nullptr, argv.data(), envp.data()) != 0)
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
    bool Started() const { return pid_ > 0; }

    // The exit code once the program ends within the time limit.
    std::optional<int> Wait(std::chrono::seconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline)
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

std::string WindowTitle(Display* display, Window window)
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

Window FindWindowTitled(Display* display, Window root, const std::string& title)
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

// Asks a window to close, as a window manager's close button does.
void RequestClose(Display* display, Window window)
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

TEST(ProgramRunTest, PasswordChangeEndsAtOnceWithZero)
{
    for (const char* number : {"1", "99"})
    {
        Program program({"/a", number}, {});
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.Wait(std::chrono::seconds(20)), std::optional<int>(0)) << number;
    }
}

TEST(ProgramRunTest, WithoutDirectX9TheDialogShowsAndClosingItEndsWithOne)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        GTEST_SKIP() << "needs an X server";
    }
    Program program({"/s"}, {"MESA_GL_VERSION_OVERRIDE=2.1"});
    ASSERT_TRUE(program.Started());
    Window dialog = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!dialog && Clock::now() < deadline)
    {
        dialog = FindWindowTitled(display, DefaultRootWindow(display), "Error");
        if (!dialog)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_NE(dialog, 0u) << "the DirectX dialog did not show";
    RequestClose(display, dialog);
    EXPECT_EQ(program.Wait(std::chrono::seconds(20)), std::optional<int>(1));
    XCloseDisplay(display);
}

}  // namespace
