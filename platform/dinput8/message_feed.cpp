/*
 * Turns the window system's input records, carried as Windows messages, into InputHub calls.
 * ConnectInputStream subscribes FeedInputRecord to the win32 input stream once per process, and
 * each record is then dispatched by message type. Keys go through FeedKey, which drops
 * auto-repeats and builds a DIK code from the lParam scan code. Motion uses the record's relative
 * deltas, double-clicks count as presses, the wheel reads the signed high word of wParam, and
 * focus uses the record's window.
 */
#include "platform/dinput8/message_feed.h"

#include <mutex>

#include "platform/dinput8/input_hub.h"

namespace varnholm::dinput8
{
namespace
{

constexpr LPARAM kExtendedKeyBit = LPARAM{1} << 24;
constexpr LPARAM kPreviousStateBit = LPARAM{1} << 30;

BYTE ScanCodeOf(LPARAM lParam)
{
    // Bits 16 to 23 hold the scan code, and the extended-key bit adds 0x80. For example, scan 0x48
    // with bit 24 set gives 0xC8, which is DIK_UP. A zero scan code stays 0 even when extended, so
    // the key is dropped.
    const BYTE scan = static_cast<BYTE>((lParam >> 16) & 0xFF);
    return scan == 0 ? 0 : static_cast<BYTE>(scan | ((lParam & kExtendedKeyBit) ? 0x80 : 0));
}

void FeedKey(const win32::InputRecord& record, bool down)
{
    const LPARAM lParam = record.message.lParam;
    // A key-down whose key was already down is an auto-repeat.
    if (down && (lParam & kPreviousStateBit))
    {
        return;
    }
    if (const BYTE code = ScanCodeOf(lParam); code != 0)
    {
        InputHub::Instance().KeyChanged(code, down, record.time);
    }
}

}  // namespace

void FeedInputRecord(const win32::InputRecord& record)
{
    auto& hub = InputHub::Instance();
    const WPARAM wParam = record.message.wParam;
    switch (record.message.message)
    {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            FeedKey(record, true);
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            FeedKey(record, false);
            break;
        case WM_MOUSEMOVE:
            hub.MouseMoved(record.relativeX, record.relativeY, record.time);
            break;
        case WM_LBUTTONDOWN:
        // A double-click message counts as a press so that press and release stay paired.
        case WM_LBUTTONDBLCLK:
            hub.MouseButtonChanged(0, true, record.time);
            break;
        case WM_LBUTTONUP:
            hub.MouseButtonChanged(0, false, record.time);
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            hub.MouseButtonChanged(1, true, record.time);
            break;
        case WM_RBUTTONUP:
            hub.MouseButtonChanged(1, false, record.time);
            break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            hub.MouseButtonChanged(2, true, record.time);
            break;
        case WM_MBUTTONUP:
            hub.MouseButtonChanged(2, false, record.time);
            break;
        case WM_MOUSEWHEEL:
            // Casting the high word to SHORT keeps the sign, so 0xFF88 becomes -120.
            hub.WheelTurned(static_cast<SHORT>(HIWORD(wParam)), record.time);
            break;
        case WM_SETFOCUS:
            hub.FocusChanged(record.window, true);
            break;
        case WM_KILLFOCUS:
            hub.FocusChanged(record.window, false);
            break;
        default:
            break;
    }
}

void ConnectInputStream()
{
    static std::once_flag connected;
    // std::call_once makes concurrent first callers wait until the single subscription is done.
    std::call_once(connected, [] { win32::SubscribeInput(&FeedInputRecord); });
}

}  // namespace varnholm::dinput8
