/*
 * Drives InputDevice against the scripted DirectInput: a subclass supplies the fake through
 * CreateDirectInput, and recording listeners append every InputEvent, tagged with the listener's
 * name, to one shared vector. The fixture installs a fake Direct3D device as CurrentDevice and
 * creates an Application before Init, which the start-up test shows fails without them. Tests
 * queue device records, signal the device, call ProcessEvents and compare the log's kinds and
 * fields; window messages go through MsgProc, and Update reads whole device states.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeDirectInput.h"
#include "device/Application.h"
#include "device/InputDevice.h"

namespace
{

class ScriptedInputDevice : public InputDevice
{
public:
    // The fake is not owned; it must outlive this device, which releases what it got from
    // CreateDirectInput.
    explicit ScriptedInputDevice(FakeDirectInput* directInput) : directInput_(directInput) {}

protected:
    // The extra reference stands for the one a real creation hands out, so the release InputDevice
    // does later brings the fake's count back; a null fake passes through as a failed creation.
    IDirectInput8* CreateDirectInput() override
    {
        if (directInput_ != nullptr)
            directInput_->AddRef();
        return directInput_;
    }

private:
    FakeDirectInput* directInput_;
};

struct Received
{
    std::string listener;
    InputEvent event;
};

class RecordingInputListener : public InputListener
{
public:
    // The log is held by reference and must outlive the listener; because all listeners share it,
    // the order of delivery across listeners is recorded.
    RecordingInputListener(std::string name, std::vector<Received>& log) : name_(std::move(name)), log_(log)
    {
    }
    void OnInputEvent(InputEvent event) override { log_.push_back({name_, event}); }

private:
    std::string name_;
    std::vector<Received>& log_;
};

std::vector<std::int32_t> Kinds(const std::vector<Received>& log)
{
    std::vector<std::int32_t> kinds;
    for (const Received& received : log)
        kinds.push_back(received.event.kind);
    return kinds;
}

class InputDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Init needs a current device, so this comes before it.
        CurrentDevice = &device;
        input.AddListener(&listener);
        // DISCL_NONEXCLUSIVE is 2 and DISCL_FOREGROUND is 4, which is why later calls pass 6 and
        // the flags are checked against 6u.
        ASSERT_TRUE(input.Init(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
    }
    void TearDown() override { CurrentDevice = nullptr; }

    // Declaration order sets destruction order: `input` is destroyed before `directInput` and
    // `application`, so its releases and deregistration reach objects that still exist, and `log`
    // outlives `listener`.
    FakeDevice device;
    Application application;
    FakeDirectInput directInput;
    ScriptedInputDevice input{&directInput};
    std::vector<Received> log;
    RecordingInputListener listener{"first", log};
};

}  // namespace

TEST(InputDeviceStartUp, WithoutApplicationOrDeviceInitFails)
{
    FakeDirectInput directInput;
    {
        ScriptedInputDevice input(&directInput);
        EXPECT_FALSE(input.Init(6, 6));
    }  // destruction without an application
    {
        Application application;
        ScriptedInputDevice input(&directInput);
        EXPECT_FALSE(input.Init(6, 6));  // no device yet
    }
    // The count is back at 1 after both failed Inits and both destructions, so neither attempt
    // kept a reference.
    EXPECT_EQ(directInput.references, 1);
}

TEST_F(InputDeviceTest, InitSetsUpBothDevices)
{
    EXPECT_TRUE(directInput.keyboard.acquired);
    EXPECT_TRUE(directInput.mouse.acquired);
    EXPECT_EQ(directInput.keyboard.bufferSize, 64u);
    EXPECT_EQ(directInput.mouse.bufferSize, 64u);
    // The mouse is switched to absolute axes, which is why motion events later carry the position
    // from the state rather than the summed records.
    EXPECT_EQ(directInput.mouse.dataFormatFlags, DIDF_ABSAXIS);
    EXPECT_EQ(directInput.keyboard.cooperativeFlags, 6u);
    EXPECT_NE(directInput.keyboard.event, nullptr);
    EXPECT_NE(directInput.mouse.event, nullptr);

    // A second Init undoes the first: one reference each, one registration.
    ASSERT_TRUE(input.Init(6, 6));
    // Two rather than three means the second Init released what the first took; a single logged
    // character shows the device is registered with the application only once.
    EXPECT_EQ(directInput.keyboard.references, 2);
    EXPECT_EQ(directInput.references, 2);
    // Messages sent to the Application reach the registered input device and from there its
    // listeners.
    application.MsgProc(nullptr, WM_CHAR, 'x', 0);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(InputDeviceTest, DestructionReleasesEverything)
{
    {
        ScriptedInputDevice second(&directInput);
        ASSERT_TRUE(second.Init(6, 6));
        // Each initialised device holds one keyboard reference on top of the fake's own.
        EXPECT_EQ(directInput.keyboard.references, 3);
    }
    EXPECT_EQ(directInput.keyboard.references, 2);
    EXPECT_EQ(directInput.references, 2);
    // The destroyed device no longer receives messages.
    application.MsgProc(nullptr, WM_CHAR, 'x', 0);
    // The one entry comes from the fixture's device, whose registration survives the other
    // device's removal.
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(InputDeviceTest, KeyboardRecordsBecomeKeyEvents)
{
    // A set high bit (0x80) is a press and zero a release; the record's offset is the scan code.
    directInput.keyboard.Queue(DIK_F3, 0x80);
    directInput.keyboard.Queue(DIK_F4, 0x80);
    directInput.keyboard.Queue(DIK_F3, 0x00);
    directInput.keyboard.Signal();
    input.ProcessEvents();
    EXPECT_EQ(Kinds(log), (std::vector<std::int32_t>{InputKeyDown, InputKeyDown, InputKeyUp}));
    EXPECT_EQ(log[0].event.value, DIK_F3);
    EXPECT_EQ(log[1].event.value, DIK_F4);
    EXPECT_TRUE(input.IsKeyDown(DIK_F4));
    EXPECT_FALSE(input.IsKeyDown(DIK_F3));
    // Codes outside the 256-entry key table read as not down.
    EXPECT_FALSE(input.IsKeyDown(300));

    // Nothing signalled: nothing read.
    const int reads = directInput.keyboard.reads;
    input.ProcessEvents();
    // Without a signal the device is not read at all.
    EXPECT_EQ(directInput.keyboard.reads, reads);
}

TEST_F(InputDeviceTest, RecordPastTheKeyTableEndsTheBatch)
{
    directInput.keyboard.Queue(DIK_A, 0x80);
    // An offset one past the key table stops the batch, so the DIK_B after it produces no event.
    directInput.keyboard.Queue(256, 0x80);
    directInput.keyboard.Queue(DIK_B, 0x80);
    directInput.keyboard.Signal();
    input.ProcessEvents();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].event.value, DIK_A);
}

TEST_F(InputDeviceTest, KeyboardFirstThenMouseOnTheNextCall)
{
    directInput.keyboard.Queue(DIK_SPACE, 0x80);
    directInput.mouse.Queue(DIMOFS_BUTTON0, 0x80);
    // With both devices signalled, one call handles only the keyboard; the mouse waits for the
    // next call, which is why a frame calls ProcessEvents twice.
    directInput.keyboard.Signal();
    directInput.mouse.Signal();
    input.ProcessEvents();
    EXPECT_EQ(Kinds(log), (std::vector<std::int32_t>{InputKeyDown}));
    input.ProcessEvents();
    EXPECT_EQ(Kinds(log), (std::vector<std::int32_t>{InputKeyDown, InputLeftButtonDown}));
}

TEST_F(InputDeviceTest, FailedReadsYieldNoRecords)
{
    directInput.keyboard.Queue(DIK_A, 0x80);
    directInput.keyboard.Queue(DIK_A, 0x00);
    directInput.keyboard.Signal();
    input.ProcessEvents();
    ASSERT_EQ(log.size(), 2u);

    // The buffer still holds the earlier records; a failed read must not hand them out again.
    for (HRESULT failure : {DIERR_NOTACQUIRED, E_FAIL})
    {
        // The failure is scripted for one read only; the fake's queue is empty, so success would
        // also yield nothing, and only the earlier records could appear again.
        directInput.keyboard.dataResults = {failure};
        directInput.keyboard.Signal();
        input.ProcessEvents();
        EXPECT_EQ(log.size(), 2u) << std::hex << failure;
    }
    directInput.mouse.Queue(DIMOFS_BUTTON0, 0x80);
    directInput.mouse.Signal();
    input.ProcessEvents();
    ASSERT_EQ(log.size(), 3u);
    directInput.mouse.dataResults = {DIERR_OTHERAPPHASPRIO};
    directInput.mouse.Signal();
    input.ProcessEvents();
    EXPECT_EQ(log.size(), 3u);

    // Lost input is re-acquired and read again; when re-acquiring fails, nothing comes.
    directInput.keyboard.Queue(DIK_B, 0x80);
    // The first read answers INPUTLOST; the device is re-acquired and the repeated read, now S_OK,
    // delivers the queued DIK_B.
    directInput.keyboard.dataResults = {DIERR_INPUTLOST};
    directInput.keyboard.Signal();
    input.ProcessEvents();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log.back().event.value, DIK_B);

    directInput.keyboard.dataResults = {DIERR_INPUTLOST};
    // Here the re-acquire itself fails, so no second read delivers anything.
    directInput.keyboard.acquireResult = DIERR_OTHERAPPHASPRIO;
    directInput.keyboard.Signal();
    input.ProcessEvents();
    EXPECT_EQ(log.size(), 4u);
    // Two lost answers in a row: re-acquiring succeeds but the one repeated read is lost as well,
    // and no third read follows.
    directInput.keyboard.dataResults = {DIERR_INPUTLOST, DIERR_INPUTLOST};
    directInput.keyboard.acquireResult = S_OK;
    directInput.keyboard.Signal();
    input.ProcessEvents();
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(InputDeviceTest, OneMotionEventPerMouseBatch)
{
    // Three axis records collapse into one motion event taken from the absolute state (40, 30),
    // placed before the button event; the wheel record produces no event here.
    directInput.SetMouseState(40, 30);
    directInput.mouse.Queue(DIMOFS_X, 40);
    directInput.mouse.Queue(DIMOFS_Y, 30);
    directInput.mouse.Queue(DIMOFS_X, 41);
    directInput.mouse.Queue(DIMOFS_BUTTON0, 0x80);
    directInput.mouse.Queue(DIMOFS_Z, 120);
    const Point before = input.GetCursor();
    directInput.mouse.Signal();
    input.ProcessEvents();

    ASSERT_EQ(Kinds(log), (std::vector<std::int32_t>{InputMouseDeviceMoved, InputLeftButtonDown}));
    const InputEvent& moved = log[0].event;
    EXPECT_EQ(moved.position.x, 40);
    EXPECT_EQ(moved.position.y, 30);
    EXPECT_EQ(moved.previousPosition.x, before.x);
    // The delta is measured from the cursor as it stood before the batch.
    EXPECT_EQ(moved.delta.x, 40 - before.x);
    EXPECT_EQ(moved.delta.y, 30 - before.y);
    // The button event keeps the motion event's position fields.
    const InputEvent& pressed = log[1].event;
    EXPECT_EQ(pressed.position.x, 40);
    EXPECT_EQ(pressed.delta.y, moved.delta.y);
}

TEST_F(InputDeviceTest, DoubleClicksWithinHalfASecond)
{
    FakeInputDevice& mouse = directInput.mouse;
    // Releases are compared by time: 1499 - 1000 = 499 is under 500, so a double click follows the
    // second release and carries the current cursor.
    mouse.Queue(DIMOFS_BUTTON0, 0x80, 1000);
    mouse.Queue(DIMOFS_BUTTON0, 0x00, 1000);
    mouse.Queue(DIMOFS_BUTTON0, 0x80, 1400);
    mouse.Queue(DIMOFS_BUTTON0, 0x00, 1499);
    mouse.Signal();
    input.ProcessEvents();
    EXPECT_EQ(Kinds(log),
              (std::vector<std::int32_t>{InputLeftButtonDown, InputLeftButtonUp, InputLeftButtonDown,
                                         InputLeftButtonUp, InputLeftDoubleClick}));
    EXPECT_EQ(log.back().event.position.x, input.GetCursor().x);

    // 500 ms apart: no double click; the late release starts a new pair.
    log.clear();
    // Releases alone count, even without presses: 2500 - 2000 = 500 is not under the limit, so
    // 2500 starts a new pair and 2600 - 2500 = 100 completes it.
    mouse.Queue(DIMOFS_BUTTON1, 0x00, 2000);
    mouse.Queue(DIMOFS_BUTTON1, 0x00, 2500);
    mouse.Queue(DIMOFS_BUTTON1, 0x00, 2600);
    mouse.Signal();
    input.ProcessEvents();
    EXPECT_EQ(Kinds(log), (std::vector<std::int32_t>{InputRightButtonUp, InputRightButtonUp,
                                                     InputRightButtonUp, InputRightDoubleClick}));
}

TEST_F(InputDeviceTest, NewestListenerFirstAndDoubleClickPerListener)
{
    // The numbers in the expected strings are event kinds as integers; each event reaches the
    // listeners in the order third, first, second, and each listener's own double click comes
    // right after its second release.
    RecordingInputListener second("second", log);
    RecordingInputListener third("third", log);
    input.AddListener(&second);
    input.AddListener(&third);
    directInput.mouse.Queue(DIMOFS_BUTTON0, 0x00, 10);
    directInput.mouse.Queue(DIMOFS_BUTTON0, 0x00, 20);
    directInput.mouse.Signal();
    input.ProcessEvents();
    std::vector<std::string> order;
    for (const Received& received : log)
        order.push_back(received.listener + " " + std::to_string(received.event.kind));
    EXPECT_EQ(order, (std::vector<std::string>{"third 1", "first 1", "second 1", "third 1", "third 2",
                                               "first 1", "first 2", "second 1", "second 2"}));
}

TEST_F(InputDeviceTest, WindowMessages)
{
    // MAKELPARAM stores -5 as the word 65531, and the position is read as an unsigned word, so x
    // is 65531 rather than -5.
    EXPECT_EQ(input.MsgProc(nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(-5), 20)), 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].event.kind, InputMouseMoved);
    EXPECT_EQ(log[0].event.position.x, 65531);
    EXPECT_EQ(log[0].event.position.y, 20);
    EXPECT_EQ(input.GetCursor().x, 65531);

    input.MsgProc(nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(65521, 25));
    EXPECT_EQ(log[1].event.previousPosition.x, 65531);
    // Deltas are plain differences of the unsigned words: 65521 - 65531 = -10 and 25 - 20 = 5.
    EXPECT_EQ(log[1].event.delta.x, -10);
    EXPECT_EQ(log[1].event.delta.y, 5);

    input.MsgProc(nullptr, WM_CHAR, 'q', 0);
    EXPECT_EQ(log[2].event.kind, InputCharacter);
    EXPECT_EQ(log[2].event.value, 'q');
    // Character events carry the last cursor position from the mouse messages.
    EXPECT_EQ(log[2].event.position.x, 65521);

    // Losing focus unacquires both devices and logs nothing; regaining it re-acquires and logs
    // InputFocusGained.
    EXPECT_EQ(input.MsgProc(nullptr, WM_KILLFOCUS, 0, 0), 1);
    EXPECT_FALSE(directInput.keyboard.acquired);
    EXPECT_FALSE(directInput.mouse.acquired);
    EXPECT_EQ(log.size(), 3u);
    input.MsgProc(nullptr, WM_SETFOCUS, 0, 0);
    EXPECT_TRUE(directInput.keyboard.acquired);
    EXPECT_EQ(log[3].event.kind, InputFocusGained);

    // Messages the device doesn't handle still return 1 and log nothing.
    EXPECT_EQ(input.MsgProc(nullptr, WM_PAINT, 0, 0), 1);
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(InputDeviceTest, UpdateReadsStatesAndReacquiresLostInput)
{
    // A state byte of 0x80 marks the key as down once Update copies the keyboard state.
    directInput.keyboard.state[DIK_ESCAPE] = 0x80;
    directInput.SetMouseState(7, 9);
    EXPECT_TRUE(input.Update(0));
    EXPECT_TRUE(input.IsKeyDown(DIK_ESCAPE));

    const int acquires = directInput.keyboard.acquires;
    // A lost state read costs exactly one re-acquire and still counts as success.
    directInput.keyboard.stateResults = {DIERR_INPUTLOST};
    EXPECT_TRUE(input.Update(0));
    EXPECT_EQ(directInput.keyboard.acquires, acquires + 1);

    directInput.keyboard.stateResults = {DIERR_INPUTLOST};
    directInput.keyboard.acquireResult = DIERR_OTHERAPPHASPRIO;
    EXPECT_FALSE(input.Update(0));
    directInput.keyboard.acquireResult = S_OK;

    // The mouse is re-acquired after the lost read, but the repeated read fails, so Update fails.
    directInput.mouse.stateResults = {DIERR_INPUTLOST, E_FAIL};
    EXPECT_FALSE(input.Update(0));
    // Any other keyboard answer counts as read.
    directInput.keyboard.stateResults = {E_FAIL};
    EXPECT_TRUE(input.Update(0));
}

TEST(InputEvents, ScanCodesAndButtonKinds)
{
    // Scan codes map to lower-case characters, with 252, 253 and 254 for escape, backspace and
    // enter and 255 for unmapped or out-of-range codes such as 12, 300 and -1.
    EXPECT_EQ(ScanCodeToChar(53), ';');
    EXPECT_EQ(ScanCodeToChar(12), 255);
    EXPECT_EQ(ScanCodeToChar(2), '1');
    EXPECT_EQ(ScanCodeToChar(11), '0');
    EXPECT_EQ(ScanCodeToChar(16), 'q');
    EXPECT_EQ(ScanCodeToChar(38), 'l');
    EXPECT_EQ(ScanCodeToChar(50), 'm');
    EXPECT_EQ(ScanCodeToChar(57), ' ');
    EXPECT_EQ(ScanCodeToChar(1), 252);
    EXPECT_EQ(ScanCodeToChar(14), 253);
    EXPECT_EQ(ScanCodeToChar(28), 254);
    EXPECT_EQ(ScanCodeToChar(300), 255);
    EXPECT_EQ(ScanCodeToChar(-1), 255);
    // Kinds 0 to 5 count as mouse button events and 6 to 11 do not.
    for (std::int32_t kind = 0; kind <= 11; ++kind)
        EXPECT_EQ(IsMouseButtonEvent(kind), kind <= 5) << kind;
}
