/*
 * These tests check the DirectInput 8 keyboard and mouse devices that are driven by SDL events.
 * The helper functions build SDL_Event values, and FeedSdlEvent delivers them together with a test
 * window. The tests then read the results back as buffered records, immediate device state and
 * notification events. The fixture sets up each device's data format, cooperative level, buffer
 * size and event before acquiring it, because those setters are refused while a device is
 * acquired. TearDown releases both devices before the interface. The last test checks that after
 * RegisterInProcessLibrary, LoadLibraryA and GetProcAddress can reach DirectInput8Create.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dinput.h"
#include "winbase.h"
#include "platform/dinput8/sdl_feed.h"

namespace
{

using varnholm::dinput8::FeedSdlEvent;

// Gives a distinct handle value for each n, 16 apart. No window is created; the value only tells
// the tests' windows apart.
HWND FakeWindow(int n)
{
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1000 + 16 * n));
}

// A nonzero repeat marks an auto-repeat, which the keyboard test expects to be left out of the
// buffer.
SDL_Event Key(SDL_Scancode code, bool down, Uint32 time, Uint8 repeat = 0)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp = time;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = code;
    return event;
}

SDL_Event Motion(int dx, int dy, Uint32 time)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.timestamp = time;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    return event;
}

SDL_Event Button(Uint8 button, bool down, Uint32 time)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.timestamp = time;
    event.button.button = button;
    return event;
}

// The mouse test expects one notch to be reported as 120 on the Z axis.
SDL_Event Wheel(int notches, Uint32 time)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.timestamp = time;
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return event;
}

// Carries no window of its own; Feed supplies the fixture's window.
SDL_Event Focus(bool gained)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    return event;
}

// A keyboard and a mouse set up as the engine's input device sets them up:
// non-exclusive foreground, 64 buffered records, auto-reset notification
// events, the mouse with absolute axes.
class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A window of its own per test: focus history is process-wide.
        static int windows = 0;
        window_ = FakeWindow(++windows);
        void* object = nullptr;
        // Version 0x0800 is the only one accepted; the creation test shows 0x0700 and 0x0900 being
        // refused.
        ASSERT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, &object, nullptr), DI_OK);
        input_ = static_cast<IDirectInput8A*>(object);

        ASSERT_EQ(input_->CreateDevice(GUID_SysKeyboard, &keyboard_, nullptr), DI_OK);
        ASSERT_EQ(keyboard_->SetDataFormat(&c_dfDIKeyboard), DI_OK);
        Configure(keyboard_, keyboardEvent_);

        ASSERT_EQ(input_->CreateDevice(GUID_SysMouse, &mouse_, nullptr), DI_OK);
        // A copy of c_dfDIMouse with DIDF_ABSAXIS makes the axes report accumulated positions,
        // while the shared constant stays relative for the relative-mouse test.
        DIDATAFORMAT absolute = c_dfDIMouse;
        absolute.dwFlags = DIDF_ABSAXIS;
        ASSERT_EQ(mouse_->SetDataFormat(&absolute), DI_OK);
        Configure(mouse_, mouseEvent_);

        // Acquiring comes last because the settings above are refused with DIERR_ACQUIRED once a
        // device is acquired.
        ASSERT_EQ(keyboard_->Acquire(), DI_OK);
        ASSERT_EQ(mouse_->Acquire(), DI_OK);
    }

    void TearDown() override
    {
        if (keyboard_)
        {
            keyboard_->Unacquire();
            keyboard_->Release();
        }
        if (mouse_)
        {
            mouse_->Unacquire();
            mouse_->Release();
        }
        if (input_)
        {
            // The interface is released after both devices, and a count of 0 shows no reference to
            // it is left over.
            EXPECT_EQ(input_->Release(), 0u);
        }
        CloseHandle(keyboardEvent_);
        CloseHandle(mouseEvent_);
    }

    void Configure(IDirectInputDevice8A* device, HANDLE& event)
    {
        ASSERT_EQ(device->SetCooperativeLevel(window_, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        // Object 0 with DIPH_DEVICE applies the property to the whole device; 64 records is the
        // buffer size that the overflow test fills.
        DIPROPDWORD size{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 64};
        ASSERT_EQ(device->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
        // The event resets automatically and starts unsignalled, so each successful Wait consumes
        // one signal.
        event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        ASSERT_EQ(device->SetEventNotification(event), DI_OK);
    }

    void Feed(const SDL_Event& event) { FeedSdlEvent(event, window_); }

    std::vector<DIDEVICEOBJECTDATA> Read(IDirectInputDevice8A* device, HRESULT expected = DI_OK)
    {
        DIDEVICEOBJECTDATA records[64];
        // count goes in as the array capacity and comes back as the number of records copied.
        // Records are returned only on DI_OK or DI_BUFFEROVERFLOW; any other expected result gives
        // an empty vector.
        DWORD count = 64;
        EXPECT_EQ(device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0), expected);
        return {records, records + (expected == DI_OK || expected == DI_BUFFEROVERFLOW ? count : 0)};
    }

    DWORD Wait()
    {
        HANDLE events[2] = {keyboardEvent_, mouseEvent_};
        // A zero timeout makes this a poll. With bWaitAll FALSE, the lowest signalled index is
        // returned and that auto-reset event is cleared, so a second call can report the other
        // device.
        return WaitForMultipleObjects(2, events, FALSE, 0);
    }

    HWND window_ = nullptr;
    IDirectInput8A* input_ = nullptr;
    IDirectInputDevice8A* keyboard_ = nullptr;
    IDirectInputDevice8A* mouse_ = nullptr;
    HANDLE keyboardEvent_ = nullptr;
    HANDLE mouseEvent_ = nullptr;
};

TEST_F(DeviceTest, KeyPressesAreBufferedInOrderWithoutRepeats)
{
    Feed(Key(SDL_SCANCODE_F4, true, 100));
    // This repeat of F4 is not buffered, which leaves four records rather than five.
    Feed(Key(SDL_SCANCODE_F4, true, 130, 1));
    Feed(Key(SDL_SCANCODE_A, true, 140));
    Feed(Key(SDL_SCANCODE_F4, false, 160));
    Feed(Key(SDL_SCANCODE_A, false, 170));

    const auto records = Read(keyboard_);
    ASSERT_EQ(records.size(), 4u);
    // Each row holds the offset, the data (0x80 pressed, 0 released) and the SDL timestamp copied
    // unchanged.
    const DWORD expected[4][3] = {{DIK_F4, 0x80, 100}, {DIK_A, 0x80, 140}, {DIK_F4, 0, 160}, {DIK_A, 0, 170}};
    for (size_t i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ(records[i].dwOfs, expected[i][0]) << i;
        EXPECT_EQ(records[i].dwData, expected[i][1]) << i;
        EXPECT_EQ(records[i].dwTimeStamp, expected[i][2]) << i;
    }
    EXPECT_LT(records[0].dwSequence, records[1].dwSequence);
    EXPECT_TRUE(Read(keyboard_).empty());
}

TEST_F(DeviceTest, KeyboardStateShowsHeldKeys)
{
    Feed(Key(SDL_SCANCODE_LEFT, true, 1));
    BYTE keys[256];
    ASSERT_EQ(keyboard_->GetDeviceState(sizeof(keys), keys), DI_OK);
    EXPECT_EQ(keys[DIK_LEFT], 0x80);
    EXPECT_EQ(keys[DIK_RIGHT], 0);
    Feed(Key(SDL_SCANCODE_LEFT, false, 2));
    ASSERT_EQ(keyboard_->GetDeviceState(sizeof(keys), keys), DI_OK);
    EXPECT_EQ(keys[DIK_LEFT], 0);
    // Any size other than the 256-byte keyboard state is refused.
    EXPECT_EQ(keyboard_->GetDeviceState(100, keys), DIERR_INVALIDPARAM);
}

TEST_F(DeviceTest, FullBufferKeepsOldestAndReportsOverflowOnce)
{
    // 40 presses and 40 releases make 80 records for a 64-record buffer. The first 64 are kept,
    // with timestamps 0 to 63, and the remaining 16 are dropped.
    for (int i = 0; i < 40; ++i)
    {
        Feed(Key(SDL_SCANCODE_B, true, 2 * i));
        Feed(Key(SDL_SCANCODE_B, false, 2 * i + 1));
    }
    const auto records = Read(keyboard_, DI_BUFFEROVERFLOW);
    ASSERT_EQ(records.size(), 64u);
    EXPECT_EQ(records.front().dwTimeStamp, 0u);
    EXPECT_EQ(records.back().dwTimeStamp, 63u);
    Feed(Key(SDL_SCANCODE_B, true, 500));
    // The overflow is reported only once: the next read returns DI_OK with just the new record.
    EXPECT_EQ(Read(keyboard_).size(), 1u);
}

TEST_F(DeviceTest, PeekKeepsRecordsAndNullArrayDropsThem)
{
    Feed(Key(SDL_SCANCODE_C, true, 1));
    Feed(Key(SDL_SCANCODE_C, false, 2));
    DIDEVICEOBJECTDATA record{};
    DWORD count = 1;
    // DIGDD_PEEK copies the press but leaves it in the buffer.
    ASSERT_EQ(keyboard_->GetDeviceData(sizeof(record), &record, &count, DIGDD_PEEK), DI_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(record.dwData, 0x80u);
    count = 1;
    // A null array with count 1 removes one record without copying it, so only the release
    // remains.
    ASSERT_EQ(keyboard_->GetDeviceData(sizeof(record), nullptr, &count, 0), DI_OK);
    EXPECT_EQ(count, 1u);
    const auto rest = Read(keyboard_);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].dwData, 0u);

    Feed(Key(SDL_SCANCODE_C, true, 3));
    // A null array with count INFINITE empties the buffer, and count returns how many records were
    // dropped.
    count = INFINITE;
    ASSERT_EQ(keyboard_->GetDeviceData(sizeof(record), nullptr, &count, 0), DI_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(Read(keyboard_).empty());
    Feed(Key(SDL_SCANCODE_C, false, 4));
}

TEST_F(DeviceTest, MouseReportsAccumulatedAbsoluteAxesAndButtons)
{
    Feed(Motion(5, -3, 10));
    Feed(Motion(2, 0, 20));
    Feed(Button(SDL_BUTTON_RIGHT, true, 30));
    Feed(Button(SDL_BUTTON_RIGHT, false, 40));
    Feed(Wheel(1, 50));

    const auto records = Read(mouse_);
    // Six records arrive: X and Y from the first motion, only X from the second (its dy is 0), the
    // button down, the button up and the wheel. With absolute axes the data is the running
    // position, so X is 5 and then 7.
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].dwOfs, DIMOFS_X);
    EXPECT_EQ(static_cast<LONG>(records[0].dwData), 5);
    EXPECT_EQ(records[1].dwOfs, DIMOFS_Y);
    EXPECT_EQ(static_cast<LONG>(records[1].dwData), -3);
    // X and Y from one motion share a sequence number.
    EXPECT_EQ(records[0].dwSequence, records[1].dwSequence);
    EXPECT_EQ(records[2].dwOfs, DIMOFS_X);
    EXPECT_EQ(static_cast<LONG>(records[2].dwData), 7);
    // The SDL right button is reported as DIMOFS_BUTTON1.
    EXPECT_EQ(records[3].dwOfs, DIMOFS_BUTTON1);
    EXPECT_EQ(records[3].dwData, 0x80u);
    EXPECT_EQ(records[4].dwOfs, DIMOFS_BUTTON1);
    EXPECT_EQ(records[4].dwData, 0u);
    EXPECT_EQ(records[5].dwOfs, DIMOFS_Z);
    EXPECT_EQ(static_cast<LONG>(records[5].dwData), 120);

    DIMOUSESTATE state{};
    ASSERT_EQ(mouse_->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 7);
    EXPECT_EQ(state.lY, -3);
    EXPECT_EQ(state.lZ, 120);
    Feed(Button(SDL_BUTTON_LEFT, true, 60));
    ASSERT_EQ(mouse_->GetDeviceState(sizeof(state), &state), DI_OK);
    // The SDL left button is reported in rgbButtons[0].
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    EXPECT_EQ(state.lX, 7) << "absolute axes keep their value between reads";
    Feed(Button(SDL_BUTTON_LEFT, false, 70));
}

TEST_F(DeviceTest, RelativeMouseReportsMovementSinceLastRead)
{
    // The data format can change only while unacquired; plain c_dfDIMouse has relative axes.
    ASSERT_EQ(mouse_->Unacquire(), DI_OK);
    ASSERT_EQ(mouse_->SetDataFormat(&c_dfDIMouse), DI_OK);
    ASSERT_EQ(mouse_->Acquire(), DI_OK);
    Feed(Motion(4, 1, 1));
    Feed(Motion(4, 1, 2));
    const auto records = Read(mouse_);
    // Four records, X and Y per motion. records[2] is the second X delta, 4, not the sum.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(static_cast<LONG>(records[2].dwData), 4);
    DIMOUSESTATE state{};
    ASSERT_EQ(mouse_->GetDeviceState(sizeof(state), &state), DI_OK);
    // The state sums the deltas since the last read: 4 + 4 = 8 and 1 + 1 = 2. The next read gives
    // 0.
    EXPECT_EQ(state.lX, 8);
    EXPECT_EQ(state.lY, 2);
    ASSERT_EQ(mouse_->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
}

TEST_F(DeviceTest, WaitingReturnsKeyboardFirstThenMouse)
{
    EXPECT_EQ(Wait(), WAIT_TIMEOUT);
    Feed(Motion(1, 1, 1));
    Feed(Key(SDL_SCANCODE_D, true, 2));
    // The mouse was fed first, but the keyboard at index 0 wins, and that Wait clears its event so
    // the next one returns the mouse.
    EXPECT_EQ(Wait(), WAIT_OBJECT_0);
    EXPECT_EQ(Wait(), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(Wait(), WAIT_TIMEOUT);
    Feed(Key(SDL_SCANCODE_D, false, 3));
}

TEST_F(DeviceTest, UnacquiredDeviceReceivesNothing)
{
    ASSERT_EQ(keyboard_->Unacquire(), DI_OK);
    EXPECT_EQ(keyboard_->Unacquire(), DI_NOEFFECT);
    Feed(Key(SDL_SCANCODE_E, true, 1));
    Feed(Key(SDL_SCANCODE_E, false, 2));
    EXPECT_EQ(Wait(), WAIT_TIMEOUT);
    Read(keyboard_, DIERR_NOTACQUIRED);
    BYTE keys[256];
    EXPECT_EQ(keyboard_->GetDeviceState(sizeof(keys), keys), DIERR_NOTACQUIRED);
    ASSERT_EQ(keyboard_->Acquire(), DI_OK);
    EXPECT_EQ(keyboard_->Acquire(), S_FALSE);
    // Keys fed while unacquired are not buffered once the device is acquired again.
    EXPECT_TRUE(Read(keyboard_).empty());
}

TEST_F(DeviceTest, FocusLossIsReportedAsLostInputUntilFocusReturns)
{
    // Focus is given first because both devices are foreground devices.
    Feed(Focus(true));
    Feed(Key(SDL_SCANCODE_G, true, 1));
    Feed(Focus(false));

    EXPECT_EQ(Wait(), WAIT_OBJECT_0) << "the loss itself signals the device";
    Read(keyboard_, DIERR_INPUTLOST);
    DIMOUSESTATE state{};
    EXPECT_EQ(mouse_->GetDeviceState(sizeof(state), &state), DIERR_INPUTLOST);
    // Acquire is refused while the window lacks focus.
    EXPECT_EQ(keyboard_->Acquire(), DIERR_OTHERAPPHASPRIO);

    Feed(Focus(true));
    EXPECT_EQ(keyboard_->Acquire(), DI_OK);
    EXPECT_EQ(mouse_->Acquire(), DI_OK);
    // The press buffered before the loss is gone after reacquiring; only the later release is
    // kept.
    EXPECT_TRUE(Read(keyboard_).empty());
    Feed(Key(SDL_SCANCODE_G, false, 2));
    EXPECT_EQ(Read(keyboard_).size(), 1u);
}

TEST_F(DeviceTest, ExplicitUnacquireAfterLossReportsNotAcquired)
{
    Feed(Focus(true));
    Feed(Focus(false));
    // An explicit Unacquire after the loss turns DIERR_INPUTLOST into DIERR_NOTACQUIRED.
    ASSERT_EQ(keyboard_->Unacquire(), DI_OK);
    Read(keyboard_, DIERR_NOTACQUIRED);
    Feed(Focus(true));
}

TEST_F(DeviceTest, BackgroundDeviceKeepsInputWhenFocusGoes)
{
    ASSERT_EQ(keyboard_->Unacquire(), DI_OK);
    // Only the keyboard becomes a background device, so it keeps its input while the foreground
    // mouse reports lost input.
    ASSERT_EQ(keyboard_->SetCooperativeLevel(window_, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    ASSERT_EQ(keyboard_->Acquire(), DI_OK);
    Feed(Focus(true));
    Feed(Focus(false));
    Feed(Key(SDL_SCANCODE_H, true, 1));
    Feed(Key(SDL_SCANCODE_H, false, 2));
    EXPECT_EQ(Read(keyboard_).size(), 2u);
    Read(mouse_, DIERR_INPUTLOST);
    Feed(Focus(true));
}

TEST_F(DeviceTest, SettingsThatNeedAnUnacquiredDeviceAreRefusedWhileAcquired)
{
    DIPROPDWORD size{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 8};
    EXPECT_EQ(keyboard_->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DIERR_ACQUIRED);
    EXPECT_EQ(keyboard_->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
    EXPECT_EQ(keyboard_->SetEventNotification(nullptr), DIERR_ACQUIRED);
    EXPECT_EQ(keyboard_->SetCooperativeLevel(window_, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DIERR_ACQUIRED);

    DIPROPDWORD read{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 0};
    ASSERT_EQ(keyboard_->GetProperty(DIPROP_BUFFERSIZE, &read.diph), DI_OK);
    // The buffer size is still the 64 from SetUp, so the refused SetProperty changed nothing.
    EXPECT_EQ(read.dwData, 64u);
}

TEST_F(DeviceTest, MisuseIsRefusedWithTheDocumentedResults)
{
    IDirectInputDevice8A* device = nullptr;
    ASSERT_EQ(input_->CreateDevice(GUID_SysKeyboard, &device, nullptr), DI_OK);
    // Acquire needs a data format, and the mouse format is refused for a keyboard.
    EXPECT_EQ(device->Acquire(), DIERR_INVALIDPARAM) << "no data format yet";
    EXPECT_EQ(device->SetDataFormat(&c_dfDIMouse), DIERR_INVALIDPARAM);
    ASSERT_EQ(device->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    EXPECT_EQ(device->SetCooperativeLevel(window_, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DIERR_INVALIDPARAM);
    EXPECT_EQ(device->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DIERR_INVALIDPARAM);
    ASSERT_EQ(device->Acquire(), DI_OK);
    DIDEVICEOBJECTDATA record;
    DWORD count = 1;
    // This device was given no buffer size, so reading buffered data fails. A wrong record size or
    // a null count is refused as invalid.
    EXPECT_EQ(device->GetDeviceData(sizeof(record), &record, &count, 0), DIERR_NOTBUFFERED);
    EXPECT_EQ(device->GetDeviceData(7, &record, &count, 0), DIERR_INVALIDPARAM);
    EXPECT_EQ(device->GetDeviceData(sizeof(record), &record, nullptr, 0), DIERR_INVALIDPARAM);
    HANDLE notAnEvent = reinterpret_cast<HANDLE>(0x42);
    // Unacquire comes first because SetEventNotification is refused while acquired; the handle
    // value is not an event.
    device->Unacquire();
    EXPECT_EQ(device->SetEventNotification(notAnEvent), DIERR_INVALIDPARAM);
    EXPECT_EQ(device->Release(), 0u);

    // A GUID that is neither the keyboard nor the mouse is refused, and the out pointer is
    // cleared.
    const GUID joystick = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(input_->CreateDevice(joystick, &device, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(device, nullptr);
}

TEST(DirectInputCreate, ChecksVersionInterfaceAndAggregation)
{
    // The out pointer is preset to a nonnull value so the test can see that the failed call clears
    // it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8A, &object, nullptr),
              DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0900, IID_IDirectInput8A, &object, nullptr),
              DIERR_BETADIRECTINPUTVERSION);
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInputDevice8A, &object, nullptr),
              DIERR_NOINTERFACE);
    // A null out pointer is refused.
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8A, nullptr, nullptr), DIERR_INVALIDPARAM);
}

}  // namespace

#include "platform/dinput8/in_process_library.h"

namespace
{

TEST(InProcessLibrary, LoadLibraryFindsDirectInput8Create)
{
    // Registration comes before LoadLibraryA so that the name dinput8.dll can be loaded.
    varnholm::dinput8::RegisterInProcessLibrary();
    HMODULE library = LoadLibraryA("dinput8.dll");
    ASSERT_NE(library, nullptr);
    using Create = HRESULT (*)(HINSTANCE, DWORD, REFIID, LPVOID*, LPUNKNOWN);
    auto create = reinterpret_cast<Create>(GetProcAddress(library, "DirectInput8Create"));
    ASSERT_NE(create, nullptr);
    void* object = nullptr;
    ASSERT_EQ(create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A, &object, nullptr),
              DI_OK);
    // The interface's count reaches 0, and FreeLibrary then succeeds.
    EXPECT_EQ(static_cast<IDirectInput8A*>(object)->Release(), 0u);
    EXPECT_TRUE(FreeLibrary(library));
}

}  // namespace
