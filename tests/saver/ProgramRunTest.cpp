// Runs the program itself as a screensaver host would, and watches what it
// shows on the X server.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// Windows come and go while a test walks the window tree (other programs'
// dialogs closing, the program's own start-up): an error about a window that
// is gone means only that it is gone, never the end of the test.
int IgnoreVanishedWindows(Display*, XErrorEvent* error)
{
    if (error->error_code != BadWindow && error->error_code != BadDrawable && error->error_code != BadMatch)
    {
        ADD_FAILURE() << "X error " << static_cast<int>(error->error_code) << " on request "
                      << static_cast<int>(error->request_code);
    }
    return 0;
}

Display* OpenDisplay()
{
    Display* display = XOpenDisplay(nullptr);
    if (display != nullptr)
    {
        XSetErrorHandler(&IgnoreVanishedWindows);
    }
    return display;
}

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

// A fresh, empty settings folder for one run, removed at the end.
class ConfigFolder
{
public:
    ConfigFolder()
    {
        char pattern[] = "/tmp/varnholm3d-run-XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made != nullptr ? made : "";
    }
    ~ConfigFolder()
    {
        if (!path_.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ConfigFolder(const ConfigFolder&) = delete;
    ConfigFolder& operator=(const ConfigFolder&) = delete;
    std::string Environment() const { return "XDG_CONFIG_HOME=" + path_; }

private:
    std::string path_;
};

struct Rgb
{
    int red = 0;
    int green = 0;
    int blue = 0;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

bool Near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

// What the screen shows at a point of the root window.
Rgb ScreenPixel(Display* display, int x, int y)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        return {-1, -1, -1};
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    const Rgb colour{static_cast<int>((pixel & image->red_mask) >> 16),
                     static_cast<int>((pixel & image->green_mask) >> 8),
                     static_cast<int>(pixel & image->blue_mask)};
    XDestroyImage(image);
    return colour;
}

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

// A 24-bit uncompressed BMP file, top row first.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

std::optional<Picture> ReadBmp(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    auto read32 = [&](std::size_t at)
    {
        return static_cast<std::int32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                         (static_cast<std::uint32_t>(bytes[at + 3]) << 24));
    };
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || (bytes[28] | (bytes[29] << 8)) != 24)
    {
        return std::nullopt;
    }
    Picture picture;
    picture.width = read32(18);
    const std::int32_t rawHeight = read32(22);
    picture.height = std::abs(rawHeight);
    const std::size_t offset = static_cast<std::size_t>(read32(10));
    const std::size_t stride = (static_cast<std::size_t>(picture.width) * 3 + 3) & ~std::size_t{3};
    if (picture.width <= 0 || offset + stride * static_cast<std::size_t>(picture.height) > bytes.size())
    {
        return std::nullopt;
    }
    for (int y = 0; y < picture.height; ++y)
    {
        const int row = rawHeight > 0 ? picture.height - 1 - y : y;
        for (int x = 0; x < picture.width; ++x)
        {
            const std::size_t at =
                offset + stride * static_cast<std::size_t>(row) + static_cast<std::size_t>(x) * 3;
            picture.pixels.push_back(Rgb{bytes[at + 2], bytes[at + 1], bytes[at]});
        }
    }
    return picture;
}

// Presses and releases a key as the keyboard would.
void PressKey(Display* display, KeySym key)
{
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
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
    Display* display = OpenDisplay();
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

TEST(ProgramRunTest, FullScreenShowsTheClearColourUntilAKeyEndsItWithOne)
{
    Display* display = OpenDisplay();
    if (!display)
    {
        GTEST_SKIP() << "needs an X server";
    }
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    const ConfigFolder config;
    Program program({"/s"}, {config.Environment()});
    ASSERT_TRUE(program.Started());

    const Window saver = [&]
    {
        Window found = 0;
        WaitFor(std::chrono::seconds(30),
                [&] {
                    return (found = FindWindowTitled(display, DefaultRootWindow(display),
                                                     "Varnholm 3D Screensaver")) != 0;
                });
        return found;
    }();
    ASSERT_NE(saver, 0u) << "the saver window did not show";

    // The whole screen, edges included, shows frames of the clear colour
    // (red 100; the settings' gamma is 0, which changes nothing).
    const Rgb clearColour{100, 0, 0};
    const std::vector<std::pair<int, int>> points = {
        {width / 2, height / 2}, {0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}};
    const bool cleared = WaitFor(std::chrono::seconds(20),
                                 [&]
                                 {
                                     for (const auto& [x, y] : points)
                                     {
                                         if (!Near(ScreenPixel(display, x, y), clearColour, 3))
                                         {
                                             return false;
                                         }
                                     }
                                     return true;
                                 });
    for (const auto& [x, y] : points)
    {
        EXPECT_TRUE(Near(ScreenPixel(display, x, y), clearColour, 3))
            << "at " << x << ", " << y << ": " << ScreenPixel(display, x, y);
    }
    ASSERT_TRUE(cleared);
    EXPECT_FALSE(program.Wait(std::chrono::seconds(1)).has_value()) << "ended without input";

    PressKey(display, XK_space);
    EXPECT_EQ(program.Wait(std::chrono::seconds(20)), std::optional<int>(1));
    XCloseDisplay(display);
}

TEST(ProgramRunTest, PreviewDrawsItsPictureInsideTheHostAndEndsWithIt)
{
    Display* display = OpenDisplay();
    if (!display)
    {
        GTEST_SKIP() << "needs an X server";
    }
    const std::optional<Picture> picture = ReadBmp(VARNHOLM_PREVIEW_PICTURE);
    ASSERT_TRUE(picture.has_value());

    // The host: the little monitor of a display-settings page, filled green.
    const int hostX = 40;
    const int hostY = 60;
    const Window host = XCreateSimpleWindow(display, DefaultRootWindow(display), hostX, hostY,
                                            static_cast<unsigned>(picture->width),
                                            static_cast<unsigned>(picture->height), 0, 0, 0x00FF00);
    XMapWindow(display, host);
    XSync(display, False);
    const ConfigFolder config;
    Program program({"/p", std::to_string(host)}, {config.Environment()});
    ASSERT_TRUE(program.Started());

    // Sample points across the picture, inside the host's area.
    std::vector<std::pair<int, int>> points;
    for (int y = 1; y < picture->height; y += picture->height / 5)
    {
        for (int x = 1; x < picture->width; x += picture->width / 5)
        {
            points.emplace_back(x, y);
        }
    }
    auto showsPicture = [&]
    {
        for (const auto& [x, y] : points)
        {
            if (!Near(ScreenPixel(display, hostX + x, hostY + y), picture->At(x, y), 2))
            {
                return false;
            }
        }
        return true;
    };
    const bool shown = WaitFor(std::chrono::seconds(30), showsPicture);
    for (const auto& [x, y] : points)
    {
        EXPECT_TRUE(Near(ScreenPixel(display, hostX + x, hostY + y), picture->At(x, y), 2))
            << "at " << x << ", " << y << ": " << ScreenPixel(display, hostX + x, hostY + y) << " instead of "
            << picture->At(x, y);
    }
    ASSERT_TRUE(shown);
    EXPECT_FALSE(program.Wait(std::chrono::seconds(1)).has_value()) << "ended while its host was there";

    XDestroyWindow(display, host);
    XSync(display, False);
    EXPECT_EQ(program.Wait(std::chrono::seconds(20)), std::optional<int>(1));
    XCloseDisplay(display);
}

TEST(ProgramRunTest, FullScreenEndsOnAClickWithOne)
{
    Display* display = OpenDisplay();
    if (!display)
    {
        GTEST_SKIP() << "needs an X server";
    }
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    const ConfigFolder config;
    Program program({"/s"}, {config.Environment()});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(WaitFor(std::chrono::seconds(30),
                        [&] {
                            return Near(ScreenPixel(display, width / 2, height / 2), Rgb{100, 0, 0}, 3);
                        }))
        << "no frame of the clear colour";
    EXPECT_FALSE(program.Wait(std::chrono::seconds(1)).has_value()) << "ended without input";

    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    EXPECT_EQ(program.Wait(std::chrono::seconds(20)), std::optional<int>(1));
    XCloseDisplay(display);
}

}  // namespace
