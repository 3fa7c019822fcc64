/*
 * Checks that window messages handed to FeedInputRecord arrive as buffered records on DirectInput
 * 8 devices. SetUp creates one DirectInput object and then two devices through Make: a keyboard
 * with the standard keyboard format, and a mouse whose standard format is switched to absolute
 * axes. Both devices are tied to one window handle, given a 64-record buffer and acquired. Each
 * test feeds messages for that handle and then drains a device with Read, or calls the device
 * directly to check that acquisition follows WM_SETFOCUS and WM_KILLFOCUS.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dinput.h"
#include "platform/dinput8/message_feed.h"
#include "windows.h"

namespace
{

using varnholm::dinput8::FeedInputRecord;
using varnholm::win32::InputRecord;

// Every fed message and both cooperative levels use this one handle, so devices and messages name
// the same window; the handle is only passed around and compared, never used as a real window.
HWND TestWindow()
{
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7000));
}

// dx and dy travel in the record beside the message; the mouse test passes 3 and 4 here while
// lParam stays at 10,10, and expects X and Y records of 3 and 4, so movement comes from these
// fields.
InputRecord Message(UINT message, WPARAM wParam, LPARAM lParam, DWORD time, int dx = 0, int dy = 0)
{
    return InputRecord{TestWindow(), {message, wParam, lParam}, time, dx, dy};
}

// lParam of a key message: scan code in bits 16-23, extended key in bit 24,
// previous state in bit 30, transition in bit 31.
LPARAM KeyLParam(BYTE scan, bool extended, bool wasDown, bool up)
{
    // Bit 0 sets a repeat count of 1; for example KeyLParam(0x3E, false, true, true) gives 1 |
    // 0x3E0000 | 0x40000000 | 0x80000000 = 0xC03E0001.
    return static_cast<LPARAM>(1u | (DWORD{scan} << 16) | (extended ? 1u << 24 : 0u) |
                               (wasDown ? 1u << 30 : 0u) | (up ? 1u << 31 : 0u));
}

class MessageFeedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        void* object = nullptr;
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &object, nullptr),
                  DI_OK);
        // Make calls go through input_, so it must be set before either device is created.
        input_ = static_cast<IDirectInput8A*>(object);
        Make(GUID_SysKeyboard, &c_dfDIKeyboard, &keyboard_);
        // Only the copy's dwFlags change, so the shared c_dfDIMouse format is left as it was.
        DIDATAFORMAT absolute = c_dfDIMouse;
        absolute.dwFlags = DIDF_ABSAXIS;
        Make(GUID_SysMouse, &absolute, &mouse_);
    }
    void TearDown() override
    {
        keyboard_->Release();
        mouse_->Release();
        input_->Release();
    }
    // The steps follow DirectInput's order: data format, then cooperative level, then buffer size,
    // and Acquire last, since the buffer size cannot be changed while a device is acquired.
    void Make(REFGUID kind, const DIDATAFORMAT* format, IDirectInputDevice8A** device)
    {
        ASSERT_EQ(input_->CreateDevice(kind, device, nullptr), DI_OK);
        ASSERT_EQ((*device)->SetDataFormat(format), DI_OK);
        ASSERT_EQ((*device)->SetCooperativeLevel(TestWindow(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        // The header gives the struct and header sizes, object 0 and DIPH_DEVICE, so the 64-record
        // buffer applies to the whole device and matches Read's capacity.
        DIPROPDWORD size{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 64};
        ASSERT_EQ((*device)->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
        ASSERT_EQ((*device)->Acquire(), DI_OK);
    }
    // count goes in as the capacity and comes back as the number written; with flags 0 the records
    // leave the device buffer, so each Read drains what came before it.
    static std::vector<DIDEVICEOBJECTDATA> Read(IDirectInputDevice8A* device)
    {
        DIDEVICEOBJECTDATA records[64];
        DWORD count = 64;
        EXPECT_EQ(device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0), DI_OK);
        return {records, records + count};
    }

    IDirectInput8A* input_ = nullptr;
    IDirectInputDevice8A* keyboard_ = nullptr;
    IDirectInputDevice8A* mouse_ = nullptr;
};

// Six messages give four records: the second F4 down has the previous-state bit set and is dropped
// as a repeat, and WM_CHAR adds nothing. The extended Left arrow (scan 0x4B) reads as DIK_LEFT
// (0xCB = 0x4B | 0x80), and WM_SYSKEYUP counts as a release just as WM_KEYUP does. Presses carry
// 0x80 and releases 0, and the time stamp is the message time, 30 for the F4 release.
TEST_F(MessageFeedTest, KeyMessagesBecomeScanCodesWithExtendedKeysAbove0x80)
{
    FeedInputRecord(Message(WM_KEYDOWN, VK_F4, KeyLParam(0x3E, false, false, false), 10));
    FeedInputRecord(Message(WM_KEYDOWN, VK_F4, KeyLParam(0x3E, false, true, false), 20));
    FeedInputRecord(Message(WM_KEYUP, VK_F4, KeyLParam(0x3E, false, true, true), 30));
    FeedInputRecord(Message(WM_KEYDOWN, VK_LEFT, KeyLParam(0x4B, true, false, false), 40));
    FeedInputRecord(Message(WM_SYSKEYUP, VK_LEFT, KeyLParam(0x4B, true, true, true), 50));
    FeedInputRecord(Message(WM_CHAR, 'a', KeyLParam(0x1E, false, false, false), 60));

    const auto records = Read(keyboard_);
    ASSERT_EQ(records.size(), 4u) << "the repeat and the character add nothing";
    EXPECT_EQ(records[0].dwOfs, DIK_F4);
    EXPECT_EQ(records[0].dwData, 0x80u);
    EXPECT_EQ(records[1].dwOfs, DIK_F4);
    EXPECT_EQ(records[1].dwData, 0u);
    EXPECT_EQ(records[1].dwTimeStamp, 30u);
    EXPECT_EQ(records[2].dwOfs, DIK_LEFT);
    EXPECT_EQ(records[3].dwOfs, DIK_LEFT);
    EXPECT_EQ(records[3].dwData, 0u);
}

// Five messages give six records, because one move yields separate X and Y records. The double
// click counts as a right-button press, and the wheel delta becomes a Z record.
TEST_F(MessageFeedTest, MouseMessagesBecomeAxesButtonsAndWheel)
{
    FeedInputRecord(Message(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10), 1, 3, 4));
    FeedInputRecord(Message(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10), 2));
    FeedInputRecord(Message(WM_LBUTTONUP, 0, MAKELPARAM(10, 10), 3));
    FeedInputRecord(Message(WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(10, 10), 4));
    // The high word holds 0xFF88; the expected Z of -120 shows that it is read as a signed delta.
    FeedInputRecord(Message(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0, 5));

    const auto records = Read(mouse_);
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].dwOfs, DIMOFS_X);
    EXPECT_EQ(static_cast<LONG>(records[0].dwData), 3);
    EXPECT_EQ(records[1].dwOfs, DIMOFS_Y);
    EXPECT_EQ(static_cast<LONG>(records[1].dwData), 4);
    EXPECT_EQ(records[2].dwOfs, DIMOFS_BUTTON0);
    EXPECT_EQ(records[2].dwData, 0x80u);
    EXPECT_EQ(records[3].dwData, 0u);
    EXPECT_EQ(records[4].dwOfs, DIMOFS_BUTTON1);
    EXPECT_EQ(records[4].dwData, 0x80u);
    EXPECT_EQ(records[5].dwOfs, DIMOFS_Z);
    EXPECT_EQ(static_cast<LONG>(records[5].dwData), -120);
}

// After the focus is lost, reading reports DIERR_INPUTLOST and Acquire is refused with
// DIERR_OTHERAPPHASPRIO until the next WM_SETFOCUS lets it succeed.
TEST_F(MessageFeedTest, FocusMessagesDriveAcquisition)
{
    FeedInputRecord(Message(WM_SETFOCUS, 0, 0, 1));
    FeedInputRecord(Message(WM_KILLFOCUS, 0, 0, 2));
    DIDEVICEOBJECTDATA record;
    DWORD count = 1;
    EXPECT_EQ(keyboard_->GetDeviceData(sizeof(record), &record, &count, 0), DIERR_INPUTLOST);
    EXPECT_EQ(keyboard_->Acquire(), DIERR_OTHERAPPHASPRIO);
    FeedInputRecord(Message(WM_SETFOCUS, 0, 0, 3));
    EXPECT_EQ(keyboard_->Acquire(), DI_OK);
}

}  // namespace
