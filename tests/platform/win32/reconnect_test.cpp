// A failed connection to the X server is not kept for the whole process: the
// stand-in's own connection (for other programs' windows), GTK's start and
// SDL's video are tried again on later calls, once without pausing after a
// whole round of attempts failed. Each test needs a process in which that
// connection, GTK or SDL's video was never started before, so this program
// holds nothing else; the tests run one per process as CTest runs them.
// The pauses between attempts are recorded instead of waited.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/win32/connection_retry.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/sdl_start.h"
#include "platform/win32/test_display.h"
#include "win32_testing.h"
#include "windows.h"

namespace
{

using Pauses = std::vector<std::chrono::milliseconds>;
using varnholm::testing::ConnectionPauseRecorder;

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

// The pauses of one whole round of attempts.
Pauses WholeRound()
{
    const auto& pauses = varnholm::win32::ConnectionRetryPauses;
    return Pauses(pauses.begin(), pauses.end());
}

// Connects through `connect` (-> bool) twice while the display is out of
// reach, then once it answers: a whole round of attempts first, one attempt
// without a pause next, and a connection at once when the display is back.
template <typename Connect>
void ExpectOneRoundThenSingleAttempts(Connect connect)
{
    ConnectionPauseRecorder recorder;
    {
        UnreachableDisplay unreachable;
        EXPECT_FALSE(connect());
        EXPECT_EQ(recorder.Pauses(), WholeRound()) << "the first failure is tried again";
        EXPECT_FALSE(connect());
        EXPECT_EQ(recorder.Pauses(), WholeRound()) << "after a whole round failed, no more pauses";
    }
    EXPECT_TRUE(connect());
    EXPECT_EQ(recorder.Pauses(), WholeRound());
}

TEST(Reconnect, AnotherProgramsWindowIsFoundOnceTheDisplayAnswers)
{
    Display* display = test_display::OpenX();
    ASSERT_NE(display, nullptr) << "the tests run under an X server";
    const Window host = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 152, 112, 0, 0, 0);
    XSync(display, False);
    const auto hostHandle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(host));
    RECT client{};
    {
        // A null handle is no window, whoever is asked: nobody is.
        ConnectionPauseRecorder recorder;
        UnreachableDisplay unreachable;
        EXPECT_FALSE(GetClientRect(nullptr, &client));
        EXPECT_TRUE(recorder.Pauses().empty());
    }
    ExpectOneRoundThenSingleAttempts([&] { return GetClientRect(hostHandle, &client) != FALSE; });
    EXPECT_EQ(client.right, 152);
    EXPECT_EQ(client.bottom, 112);
    XDestroyWindow(display, host);
    XCloseDisplay(display);
}

TEST(Reconnect, GtkStartsOnceTheDisplayAnswers)
{
    ExpectOneRoundThenSingleAttempts([] { return varnholm::win32::EnsureGtk(); });
}

TEST(Reconnect, VideoStartsOnceTheDisplayAnswers)
{
    ExpectOneRoundThenSingleAttempts([] { return varnholm::win32::StartSdlSubsystem(SDL_INIT_VIDEO) == 0; });
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
