// Windows over SDL under the X server of the test run: real key presses and
// clicks (through the XTEST extension) arrive as the right messages.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/win32/window_access.h"
#include "platform/win32/test_display.h"
#include "windows.h"

namespace
{

// One message as the window procedure got it.
struct Received
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// The procedure is a free function, so it records into this global list; SetUp clears it.
std::vector<Received> received;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    received.push_back({window, message, wParam, lParam});
    // Passing the message on to DefWindowProcA keeps the default handling, such as validating a
    // painted window.
    return DefWindowProcA(window, message, wParam, lParam);
}

class WindowTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = RecordingProc;
        // The arrow cursor is loaded so the class has a cursor set.
        windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        windowClass.lpszClassName = "Test Window";
        // Registered once for the whole suite.
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }
    void SetUp() override
    {
        // The test's own connection to the X server, used to inject input through XTEST and to
        // make host windows.
        display_ = test_display::OpenX();
        ASSERT_NE(display_, nullptr) << "the tests run under an X server";
        received.clear();
    }
    void TearDown() override
    {
        // The connection is closed only if SetUp got one, since a failed ASSERT leaves it null.
        if (display_)
            XCloseDisplay(display_);
    }

    // Dispatches messages until `done` holds or `limit` milliseconds pass.
    template <typename Done>
    bool PumpUntil(Done done, DWORD limit = 2000)
    {
        // The unsigned subtraction on the next line still gives the right elapsed time if
        // timeGetTime wraps around.
        const DWORD start = timeGetTime();
        while (!done() && timeGetTime() - start < limit)
        {
            MSG msg;
            // Each round empties the queue. TranslateMessage makes WM_CHAR from the key downs.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            // A 5 ms pause between rounds keeps the loop from spinning.
            SDL_Delay(5);
        }
        // `done` is asked again so that the last round of pumping counts.
        return done();
    }
    static bool Got(UINT message, WPARAM wParam)
    {
        for (const Received& r : received)
        {
            if (r.message == message && r.wParam == wParam)
                return true;
        }
        return false;
    }
    // Returns the first match. The pointer points into `received`, so it holds only while that
    // list does not grow or get cleared.
    static const Received* Find(UINT message)
    {
        for (const Received& r : received)
        {
            if (r.message == message)
                return &r;
        }
        return nullptr;
    }

    Display* display_ = nullptr;
};

TEST_F(WindowTest, APopupWindowReceivesAKeyAndAClickAsMessages)
{
    HWND window = CreateWindowExA(0, "Test Window", "Test", WS_POPUP | WS_VISIBLE, 1000, 800, 200, 150,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    // WM_CREATE is sent while CreateWindowExA runs, so it is there before any pumping.
    ASSERT_NE(Find(WM_CREATE), nullptr);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    // A borderless popup's client area is the full 200 by 150 it was created with.
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 150);
    // WM_PAINT comes through the queue, so messages must be pumped before it is heard.
    EXPECT_TRUE(PumpUntil([] { return Find(WM_PAINT) != nullptr; })) << "a new visible window is painted";

    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the version field filled in first.
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(varnholm::win32::SdlWindowOf(window), &info));
    RECT bounds{};
    GetWindowRect(window, &bounds);
    const KeyCode f5 = XKeysymToKeycode(display_, XK_F5);
    const KeyCode letter = XKeysymToKeycode(display_, XK_a);
    // Other tests share the X server and may take the focus or cover the
    // window for a moment: raise, focus and send again until the input arrives.
    bool arrived = false;
    for (int attempt = 0; attempt < 4 && !arrived; ++attempt)
    {
        received.clear();
        XRaiseWindow(display_, info.info.x11.window);
        XSetInputFocus(display_, info.info.x11.window, RevertToParent, CurrentTime);
        // Screen -1 means the pointer's current screen. The position is 20, 30 inside the window's
        // top left corner.
        XTestFakeMotionEvent(display_, -1, bounds.left + 20, bounds.top + 30, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XTestFakeKeyEvent(display_, f5, True, CurrentTime);
        XTestFakeKeyEvent(display_, f5, False, CurrentTime);
        XTestFakeKeyEvent(display_, letter, True, CurrentTime);
        XTestFakeKeyEvent(display_, letter, False, CurrentTime);
        // XSync sends the fake events to the server before pumping starts.
        XSync(display_, False);
        // Each attempt waits up to 750 ms, for at most four attempts.
        arrived =
            PumpUntil([] { return Got(WM_KEYUP, VK_F5) && Got(WM_LBUTTONUP, 0) && Got(WM_CHAR, 'a'); }, 750);
    }
    EXPECT_TRUE(arrived);
    EXPECT_TRUE(Got(WM_KEYDOWN, VK_F5));
    const Received* click = Find(WM_LBUTTONDOWN);
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->window, window);
    EXPECT_EQ(click->wParam, MK_LBUTTON);
    // The click is reported in client coordinates, which are the 20, 30 offset used for the
    // motion.
    EXPECT_EQ(LOWORD(click->lParam), 20);
    EXPECT_EQ(HIWORD(click->lParam), 30);

    EXPECT_TRUE(DestroyWindow(window));
    // WM_DESTROY is sent while DestroyWindow runs.
    EXPECT_NE(Find(WM_DESTROY), nullptr);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowTest, AMoveOverTheWindowAsksForTheCursorFirst)
{
    HWND window = CreateWindowExA(0, "Test Window", "Test", WS_POPUP | WS_VISIBLE, 1000, 500, 100, 100,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SDL_Event motion{};
    motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(varnholm::win32::SdlWindowOf(window));
    motion.motion.x = 5;
    motion.motion.y = 6;
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    // Clearing after the push but before any pumping drops what creating the window brought, and
    // keeps what the motion brings.
    received.clear();
    ASSERT_TRUE(PumpUntil([] { return Find(WM_MOUSEMOVE) != nullptr; }));
    const Received* cursor = Find(WM_SETCURSOR);
    ASSERT_NE(cursor, nullptr);
    // The indexes in the list show WM_SETCURSOR came before WM_MOUSEMOVE.
    EXPECT_LT(cursor - received.data(), Find(WM_MOUSEMOVE) - received.data());
    EXPECT_EQ(cursor->wParam, reinterpret_cast<WPARAM>(window));
    EXPECT_EQ(LOWORD(cursor->lParam), HTCLIENT);
    // The low word is the hit test, and the high word is the mouse message that caused the
    // request.
    EXPECT_EQ(HIWORD(cursor->lParam), WM_MOUSEMOVE);
    EXPECT_EQ(Find(WM_MOUSEMOVE)->lParam, MAKELPARAM(5, 6));
    DestroyWindow(window);
}

TEST_F(WindowTest, InjectedKeysGoToOurWindow)
{
    HWND window = CreateWindowExA(0, "Test Window", "Test", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // The key down is read straight from the queue, without being dispatched.
    keybd_event(VK_F3, 0, 0, 0);
    MSG msg{};
    bool sawF3 = false;
    while (PeekMessageA(&msg, window, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
    {
        sawF3 = sawF3 || (msg.message == WM_KEYDOWN && msg.wParam == VK_F3 && msg.hwnd == window);
    }
    EXPECT_TRUE(sawF3);
    // The key is released so later tests do not find F3 held down.
    keybd_event(VK_F3, 0, KEYEVENTF_KEYUP, 0);
    DestroyWindow(window);
}

// The "host" of a preview: a plain X11 window of another connection.
Window MakeHost(Display* display)
{
    // 152 by 112 at 10, 10, with no border.
    const Window host = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 152, 112, 0, 0, 0);
    XMapWindow(display, host);
    // XSync makes sure the host exists on the server before the program's connection looks it up.
    XSync(display, False);
    return host;
}

HWND MakePreviewInside(Window host)
{
    // The X window id, cast to an HWND, is passed as the parent.
    return CreateWindowExA(0, "Test Window", "Preview", WS_CHILD | WS_VISIBLE, 0, 0, 152, 112,
                           reinterpret_cast<HWND>(static_cast<std::uintptr_t>(host)), nullptr, nullptr, nullptr);
}

TEST_F(WindowTest, AChildInsideAnotherProgramsWindowEndsWithIt)
{
    const Window host = MakeHost(display_);
    const auto hostHandle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(host));

    RECT hostClient{};
    // GetClientRect accepts the foreign host's handle and reports the host's size.
    ASSERT_TRUE(GetClientRect(hostHandle, &hostClient));
    EXPECT_EQ(hostClient.right, 152);
    EXPECT_EQ(hostClient.bottom, 112);

    HWND child = CreateWindowExA(0, "Test Window", "Preview", WS_CHILD | WS_VISIBLE, 0, 0, hostClient.right,
                                 hostClient.bottom, hostHandle, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), hostHandle);
    RECT client{};
    ASSERT_TRUE(GetClientRect(child, &client));
    EXPECT_EQ(client.right, 152);

    // The host is destroyed through the test's connection, not the program's.
    XDestroyWindow(display_, host);
    XSync(display_, False);
    MSG msg{};
    const DWORD start = timeGetTime();
    BOOL result = TRUE;
    // Messages are read until GetMessageA stops returning a positive value, or for at most 2 s.
    while (result > 0 && timeGetTime() - start < 2000)
    {
        result = GetMessageA(&msg, child, 0, 0);
        if (result > 0)
            DispatchMessageA(&msg);
    }
    // -1 means the handle given to GetMessageA is no longer a window.
    EXPECT_EQ(result, -1) << "the window went away with its host";
    EXPECT_NE(Find(WM_DESTROY), nullptr);
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowTest, ErrorsAboutDrawingIntoAChildItsHostTookDownAreIgnored)
{
    // A host can take our child down while a frame is on its way to it: X
    // then reports the window, or GLX the drawable, as gone. Such an error is
    // no fault of the program's; passed on, X's default handler ends the process.
    const Window host = MakeHost(display_);
    HWND child = MakePreviewInside(host);
    ASSERT_NE(child, nullptr);
    int glxOpcode = 0;
    int glxFirstEvent = 0;
    int glxFirstError = 0;
    ASSERT_TRUE(XQueryExtension(display_, "GLX", &glxOpcode, &glxFirstEvent, &glxFirstError));
    // Setting a null handler puts back the default and returns the one in place, which is restored
    // on the next line at once: this reads the installed handler.
    const XErrorHandler handler = XSetErrorHandler(nullptr);
    XSetErrorHandler(handler);
    // The core protocol's GetGeometry and PutImage requests (Xproto.h, whose
    // BOOL would clash with the program's).
    constexpr int kGetGeometry = 14;
    constexpr int kPutImage = 72;

    struct Case
    {
        const char* name;
        int request;
        int code;
    };
    // The GLX errors are offsets from the extension's first error code.
    for (const Case& error : {Case{"BadWindow", kGetGeometry, BadWindow}, Case{"BadDrawable", kPutImage, BadDrawable},
                              Case{"GLXBadDrawable", glxOpcode, glxFirstError + 2},
                              Case{"GLXBadCurrentWindow", glxOpcode, glxFirstError + 5},
                              Case{"GLXBadWindow", glxOpcode, glxFirstError + 12}})
    {
        XErrorEvent event{};
        event.display = display_;
        // Each error names the host as the resource it concerns.
        event.resourceid = host;
        event.request_code = static_cast<unsigned char>(error.request);
        event.error_code = static_cast<unsigned char>(error.code);
        // The handler is called directly; a return of 0 with no exit means it let the error pass.
        EXPECT_EQ(handler(display_, &event), 0) << error.name;
    }
    XDestroyWindow(display_, host);
    XSync(display_, False);
    // After the ignored errors, the child still goes away with its host.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(child); })) << "the window went away with its host";
}

TEST_F(WindowTest, AProcessThatEndsWithAChildInsideAnotherProgramsWindowStillOpenEndsCleanly)
{
    // exit() from a library takes the open windows down after the static
    // objects of the platform layer: none of them may be used by then.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Window host = MakeHost(display_);
    // The child exits with 0 only if the preview was made, and with 2 if it was not. Ending
    // cleanly with 0 is the check; "" accepts any stderr output.
    EXPECT_EXIT(std::exit(MakePreviewInside(host) != nullptr ? 0 : 2), testing::ExitedWithCode(0), "");
    // The host is destroyed in this process after the child has ended.
    XDestroyWindow(display_, host);
}

TEST_F(WindowTest, AParentIdThatIsNotAWindowIsRefused)
{
    // None of these ids is an X window.
    for (std::uintptr_t id : {std::uintptr_t{1}, std::uintptr_t{0x7ffffff1}, std::uintptr_t{0xffffffff}})
    {
        const auto bogus = reinterpret_cast<HWND>(id);
        EXPECT_EQ(CreateWindowExA(0, "Test Window", "Preview", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, bogus,
                                  nullptr, nullptr, nullptr),
                  nullptr);
        RECT rect{};
        // The same ids are refused by GetClientRect too.
        EXPECT_FALSE(GetClientRect(bogus, &rect));
    }
    // A class that was never registered gives no window.
    EXPECT_EQ(
        CreateWindowExA(0, "No Such Class", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr);
}

}  // namespace
