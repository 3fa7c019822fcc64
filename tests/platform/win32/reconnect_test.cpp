// A failed connection to the X server is not kept for the whole process: the
// stand-in's own connection (for other programs' windows) and GTK's start are
// tried again on the next call. Each test needs a process in which that
// connection or GTK was never started before, so this program holds nothing
// else; the tests run one per process as CTest runs them.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <stdlib.h>

#include <string>

#include "platform/win32/dialogs.h"
#include "platform/win32/test_display.h"
#include "windows.h"

namespace
{

// DISPLAY names a display that does not exist while the object lives.
class UnreachableDisplay
{
public:
    UnreachableDisplay()
    {
        const char* display = getenv("DISPLAY");
        kept_ = display != nullptr ? display : "";
        setenv("DISPLAY", ":4093", 1);
    }
    ~UnreachableDisplay() { setenv("DISPLAY", kept_.c_str(), 1); }
    UnreachableDisplay(const UnreachableDisplay&) = delete;
    UnreachableDisplay& operator=(const UnreachableDisplay&) = delete;

private:
    std::string kept_;
};

TEST(Reconnect, AnotherProgramsWindowIsFoundOnceTheDisplayAnswers)
{
    Display* display = test_display::OpenX();
    ASSERT_NE(display, nullptr) << "the tests run under an X server";
    const Window host = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 152, 112, 0, 0, 0);
    XSync(display, False);
    const auto hostHandle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(host));
    RECT client{};
    {
        UnreachableDisplay unreachable;
        EXPECT_FALSE(GetClientRect(hostHandle, &client));
    }
    ASSERT_TRUE(GetClientRect(hostHandle, &client));
    EXPECT_EQ(client.right, 152);
    EXPECT_EQ(client.bottom, 112);
    XDestroyWindow(display, host);
    XCloseDisplay(display);
}

TEST(Reconnect, GtkStartsOnceTheDisplayAnswers)
{
    {
        UnreachableDisplay unreachable;
        EXPECT_FALSE(varnholm::win32::EnsureGtk());
    }
    EXPECT_TRUE(varnholm::win32::EnsureGtk());
}

}  // namespace
