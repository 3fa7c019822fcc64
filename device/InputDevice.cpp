/*
 * Turns DirectInput keyboard and mouse input for the application's window into InputEvent records
 * for registered listeners. Init creates and acquires both devices, each with buffered reads and
 * one notification event. ProcessEvents then polls those events and decodes one device's records
 * per call, while Update refreshes the cursor and the keyboard state at most once per interval.
 * MsgProc adds focus, character and client-area mouse-move events. Shutdown, run by Init and by
 * the destructor, releases everything and leaves the application's registries.
 */
#include "device/InputDevice.h"

#include <algorithm>
#include <array>

#include "device/Application.h"

namespace
{

// Marks a scan code that has no character; it is also the answer for codes outside 0 to 255.
constexpr std::uint16_t kNoCharacter = 255;

// Built at compile time, with each keyboard row's letters at consecutive scan codes: 16 gives 'q'
// and 30 gives 'a'. Escape, Backspace and Enter get the markers 252 to 254, above every character
// the table stores.
constexpr std::array<std::uint16_t, 256> BuildScanCodeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (auto& entry : table)
        entry = kNoCharacter;
    table[1] = 252;  // Escape
    const char digits[] = "1234567890";
    for (int i = 0; i < 10; ++i)
        table[2 + i] = static_cast<std::uint16_t>(digits[i]);
    table[14] = 253;  // Backspace
    const char topRow[] = "qwertyuiop";
    for (int i = 0; i < 10; ++i)
        table[16 + i] = static_cast<std::uint16_t>(topRow[i]);
    table[28] = 254;  // Enter
    const char homeRow[] = "asdfghjkl";
    for (int i = 0; i < 9; ++i)
        table[30 + i] = static_cast<std::uint16_t>(homeRow[i]);
    const char bottomRow[] = "zxcvbnm";
    for (int i = 0; i < 7; ++i)
        table[44 + i] = static_cast<std::uint16_t>(bottomRow[i]);
    table[51] = ',';
    table[52] = '.';
    table[53] = ';';  // the table's own choice for this key, not '/'
    table[57] = ' ';
    return table;
}

constexpr std::array<std::uint16_t, 256> kScanCodeToChar = BuildScanCodeTable();

template <typename T>
void ReleaseInterface(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

void CloseEvent(HANDLE& event)
{
    if (event != nullptr)
        CloseHandle(event);
    event = nullptr;
}

// Sets how many records DirectInput buffers for the device; ReadRecords then asks for up to
// kBufferRecords at a time.
bool SetBufferSize(IDirectInputDevice8* device)
{
    DIPROPDWORD property{};
    property.diph.dwSize = sizeof(DIPROPDWORD);
    property.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    property.diph.dwObj = 0;
    property.diph.dwHow = DIPH_DEVICE;
    property.dwData = InputDevice::kBufferRecords;
    return SUCCEEDED(device->SetProperty(DIPROP_BUFFERSIZE, &property.diph));
}

// An auto-reset, initially clear event that the device signals when input arrives.
bool NotifyThroughEvent(IDirectInputDevice8* device, HANDLE& event)
{
    event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    return event != nullptr && SUCCEEDED(device->SetEventNotification(event));
}

}  // namespace

bool IsMouseButtonEvent(std::int32_t kind)
{
    return kind >= InputLeftButtonDown && kind <= InputRightDoubleClick;
}

std::uint16_t ScanCodeToChar(std::int32_t code)
{
    if (code < 0 || code > 255)
        return kNoCharacter;
    return kScanCodeToChar[static_cast<std::size_t>(code)];
}

InputDevice::InputDevice() = default;

InputDevice::~InputDevice()
{
    Shutdown();
    listeners_.Clear();
}

void InputDevice::Shutdown()
{
    // The devices are unacquired before they are released, and the event handles are closed only
    // after the devices that signal them are gone.
    if (keyboard_ != nullptr)
        keyboard_->Unacquire();
    if (mouse_ != nullptr)
        mouse_->Unacquire();
    ReleaseInterface(keyboard_);
    ReleaseInterface(mouse_);
    ReleaseInterface(directInput_);
    CloseEvent(keyboardEvent_);
    CloseEvent(mouseEvent_);
    // Start-up and destruction may run without an application.
    if (CurrentApplication != nullptr)
    {
        CurrentApplication->RemoveListener(this);
        CurrentApplication->RemoveDeviceObject(this);
    }
}

IDirectInput8* InputDevice::CreateDirectInput()
{
    // Loads DirectInput at run time; a missing library or entry point returns null and makes Init
    // fail.
    HMODULE library = LoadLibraryA("dinput8.dll");
    if (library == nullptr)
        return nullptr;
    using CreateFunction = HRESULT (*)(HINSTANCE, DWORD, REFIID, LPVOID*, LPUNKNOWN);
    // Through void* first: the entry point's real type differs from FARPROC's.
    auto create = reinterpret_cast<CreateFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "DirectInput8Create")));
    if (create == nullptr)
        return nullptr;
    void* object = nullptr;
    // Creates the ANSI interface for the executable's own module handle.
    if (FAILED(create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A, &object, nullptr)))
        return nullptr;
    return static_cast<IDirectInput8*>(object);
}

bool InputDevice::Init(DWORD keyboardFlags, DWORD mouseFlags)
{
    // Clears any earlier initialisation, so Init may be called again.
    Shutdown();
    // DeviceObject::Register is false until a device exists, so Init fails when it is called
    // before the first device is made.
    if (!DeviceObject::Register() || !MessageListener::Register())
        return false;

    window_ = CurrentApplication->GetWindow();
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    renderArea_ = CurrentApplication->GetRenderArea();

    if (directInput_ == nullptr)
    {
        directInput_ = CreateDirectInput();
        if (directInput_ == nullptr)
            return false;
    }
    if (!CreateKeyboard(keyboardFlags) || !CreateMouse(mouseFlags))
        return false;
    if (FAILED(keyboard_->Acquire()) || FAILED(mouse_->Acquire()))
        return false;
    // The first WM_MOUSEMOVE compares its position with the cursor: it must be
    // where the pointer rests from the start, not the constructor's (0, 0),
    // or a pointer resting anywhere else would count as moved.
    UpdateCursor();
    // Listening starts last, after every step that can fail.
    CurrentApplication->AddListener(this);
    return true;
}

bool InputDevice::CreateKeyboard(DWORD flags)
{
    if (FAILED(directInput_->CreateDevice(GUID_SysKeyboard, &keyboard_, nullptr)) || keyboard_ == nullptr ||
        FAILED(keyboard_->SetDataFormat(&c_dfDIKeyboard)))
        return false;
    keyboard_->SetCooperativeLevel(window_, flags);
    return SetBufferSize(keyboard_) && NotifyThroughEvent(keyboard_, keyboardEvent_);
}

bool InputDevice::CreateMouse(DWORD flags)
{
    // Absolute axes: the x and y records carry positions, not movements.
    DIDATAFORMAT format = c_dfDIMouse;
    format.dwFlags = DIDF_ABSAXIS;
    if (FAILED(directInput_->CreateDevice(GUID_SysMouse, &mouse_, nullptr)) || mouse_ == nullptr ||
        FAILED(mouse_->SetDataFormat(&format)))
        return false;
    mouse_->SetCooperativeLevel(window_, flags);
    return SetBufferSize(mouse_) && NotifyThroughEvent(mouse_, mouseEvent_);
}

bool InputDevice::Update(std::int64_t intervalMs)
{
    // Between intervals nothing is read and true is returned; the stopwatch restarts only after
    // both reads succeed, so a failed update is tried again on the next call.
    if (!stopwatch_.IntervalPassed(intervalMs))
        return true;
    if (!UpdateCursor() || !ReadKeyboardState())
        return false;
    stopwatch_.Restart();
    return true;
}

bool InputDevice::UpdateCursor()
{
    if (mouse_ == nullptr)
        return false;
    POINT position{};
    // The position comes from Windows in screen coordinates and is converted to the window's
    // client area; the DirectInput state read below supplies only the absolute axes.
    GetCursorPos(&position);
    ScreenToClient(window_, &position);
    cursor_ = Point(position.x, position.y);

    // Only a lost device is re-acquired and read again; after any other failure the code goes on
    // with the previous mouse state.
    if (mouse_->GetDeviceState(sizeof(mouseState_), &mouseState_) == DIERR_INPUTLOST)
    {
        if (FAILED(mouse_->Acquire()) || FAILED(mouse_->GetDeviceState(sizeof(mouseState_), &mouseState_)))
            return false;
    }
    // Lower bound first: an empty area leaves -1.
    cursor_.x = std::min(std::max(cursor_.x, 0), renderArea_.width - 1);
    // Example: with an area of 800 by 600, x of -5 becomes 0, x of 900 becomes 799 and y of 650
    // becomes 599.
    cursor_.y = std::min(std::max(cursor_.y, 0), renderArea_.height - 1);
    // Kept for ProcessMouse, whose motion events report these device axes.
    lastAxis_ = Point(mouseState_.lX, mouseState_.lY);
    return true;
}

bool InputDevice::ReadKeyboardState()
{
    if (keyboard_ == nullptr)
        return false;
    if (keyboard_->GetDeviceState(sizeof(keyboardState_), keyboardState_) == DIERR_INPUTLOST)
    {
        if (FAILED(keyboard_->Acquire()) ||
            FAILED(keyboard_->GetDeviceState(sizeof(keyboardState_), keyboardState_)))
            return false;
    }
    return true;
}

bool InputDevice::IsKeyDown(std::int32_t scanCode) const
{
    if (scanCode < 0 || scanCode > 255)
        return false;
    // DirectInput sets the high bit of a key's byte while it is held; ProcessKeyboard writes the
    // same 0x80 or 0, so both paths agree.
    return (keyboardState_[scanCode] & 0x80) != 0;
}

void InputDevice::ProcessEvents()
{
    if (keyboardEvent_ == nullptr || mouseEvent_ == nullptr)
        return;
    const HANDLE events[2] = {keyboardEvent_, mouseEvent_};
    // A zero timeout polls without blocking. When both events are set, the keyboard wins as the
    // lower index; the mouse event stays set, since only the returned object is reset, and is
    // served on a later call.
    const DWORD signalled = WaitForMultipleObjects(2, events, FALSE, 0);
    if (signalled == WAIT_OBJECT_0)
        ProcessKeyboard();
    else if (signalled == WAIT_OBJECT_0 + 1)
        ProcessMouse();
}

bool InputDevice::ReadRecords(IDirectInputDevice8* device, DIDEVICEOBJECTDATA* buffer, DWORD& count)
{
    // count is in-out: the buffer size going in and the number of records read coming out, so it
    // is reset before each read.
    count = kBufferRecords;
    HRESULT result = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), buffer, &count, 0);
    if (result == DIERR_INPUTLOST)
    {
        if (FAILED(device->Acquire()))
        {
            count = 0;
            return false;
        }
        count = kBufferRecords;
        result = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), buffer, &count, 0);
    }
    // A failed read hands back no records, whatever the count says: the buffer
    // still holds an earlier batch.
    if (FAILED(result))
    {
        count = 0;
        return false;
    }
    count = std::min(count, kBufferRecords);
    return true;
}

void InputDevice::ProcessKeyboard()
{
    if (keyboard_ == nullptr)
        return;
    DWORD count = 0;
    // A failed read leaves count at 0, so the loop below does nothing.
    ReadRecords(keyboard_, keyboardBuffer_, count);
    for (DWORD i = 0; i < count; ++i)
    {
        const DIDEVICEOBJECTDATA& record = keyboardBuffer_[i];
        // An offset beyond the key table ends the whole batch, not just that record.
        if (record.dwOfs > 255)
            return;
        const bool down = (record.dwData & 0x80) != 0;
        // Keeps keyboardState_ current between Update calls, so IsKeyDown sees buffered changes.
        keyboardState_[record.dwOfs] = down ? 0x80 : 0;
        InputEvent event;
        event.kind = down ? InputKeyDown : InputKeyUp;
        event.value = static_cast<std::int32_t>(record.dwOfs);
        Dispatch(event);
    }
}

void InputDevice::ProcessMouse()
{
    if (mouse_ == nullptr)
        return;
    DWORD count = 0;
    if (!ReadRecords(mouse_, mouseBuffer_, count))
        return;
    // The cursor before this batch, used for the motion event's previous position and delta.
    const Point old = cursor_;
    if (!UpdateCursor())
        return;

    // One record serves the whole batch: a button event keeps the position
    // fields of a motion event built before it.
    InputEvent event;
    event.position = cursor_;
    bool moved = false;
    for (DWORD i = 0; i < count; ++i)
    {
        const DIDEVICEOBJECTDATA& record = mouseBuffer_[i];
        const bool pressed = (record.dwData & 0x80) != 0;
        if (record.dwOfs == DIMOFS_X || record.dwOfs == DIMOFS_Y)
        {
            // The X and Y records of one batch yield a single motion event.
            if (moved)
                continue;
            moved = true;
            event.kind = InputMouseDeviceMoved;
            event.position = lastAxis_;
            event.previousPosition = old;
            // delta is the device position minus the cursor before the batch.
            Point::Subtract(event.delta, lastAxis_, old);
            Dispatch(event);
        }
        else if (record.dwOfs == DIMOFS_BUTTON0)
        {
            if (pressed)
            {
                event.kind = InputLeftButtonDown;
                Dispatch(event);
            }
            else
            {
                CountClick(record, event, InputLeftButtonUp, InputLeftDoubleClick, leftClicks_,
                           leftFirstClickTime_);
            }
        }
        else if (record.dwOfs == DIMOFS_BUTTON1)
        {
            if (pressed)
            {
                event.kind = InputRightButtonDown;
                Dispatch(event);
            }
            else
            {
                CountClick(record, event, InputRightButtonUp, InputRightDoubleClick, rightClicks_,
                           rightFirstClickTime_);
            }
        }
    }
}

// Counts releases of one button; the first release starts the timer. Example with doubleClickTime_
// 500: releases at 1000 and 1300 differ by 300, so the up event goes out paired with a double
// click and the count restarts at 0. Releases at 1000 and 1600 differ by 600, so the second
// release becomes the new first click. Unsigned subtraction keeps the difference right across a
// timestamp wrap.
void InputDevice::CountClick(const DIDEVICEOBJECTDATA& record, InputEvent& event, std::int32_t upKind,
                             std::int32_t doubleKind, BYTE& clicks, DWORD& firstClickTime)
{
    event.kind = upKind;
    ++clicks;
    if (clicks == 1)
    {
        firstClickTime = record.dwTimeStamp;
    }
    else if (clicks == 2)
    {
        if (record.dwTimeStamp - firstClickTime < doubleClickTime_)
        {
            InputEvent doubleClick;
            doubleClick.kind = doubleKind;
            doubleClick.position = cursor_;
            clicks = 0;
            // Each listener gets the up event and then the double click before the next listener
            // is called.
            Dispatch(event, &doubleClick);
            return;
        }
        firstClickTime = record.dwTimeStamp;
        clicks = 1;
    }
    Dispatch(event);
}

void InputDevice::Dispatch(const InputEvent& event, const InputEvent* doubleClick)
{
    // Once around from the cursor: the listener added last first, then the others from the oldest on.
    auto* node = listeners_.Cursor();
    for (int32_t i = 0; i < listeners_.Count(); ++i, node = node->next)
    {
        node->value->OnInputEvent(event);
        if (doubleClick != nullptr)
            node->value->OnInputEvent(*doubleClick);
    }
}

LRESULT InputDevice::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
        case WM_SETFOCUS:
        {
            // Regaining focus re-acquires both devices, which WM_KILLFOCUS unacquires, and tells
            // listeners where the cursor is.
            if (keyboard_ != nullptr)
                keyboard_->Acquire();
            if (mouse_ != nullptr)
                mouse_->Acquire();
            InputEvent event;
            event.kind = InputFocusGained;
            event.position = cursor_;
            Dispatch(event);
            break;
        }
        case WM_KILLFOCUS:
            if (keyboard_ != nullptr)
                keyboard_->Unacquire();
            if (mouse_ != nullptr)
                mouse_->Unacquire();
            break;
        case WM_SETCURSOR:
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
            break;
        case WM_CHAR:
        {
            InputEvent event;
            event.kind = InputCharacter;
            event.position = cursor_;
            event.value = static_cast<std::int32_t>(wParam);
            Dispatch(event);
            break;
        }
        case WM_MOUSEMOVE:
        {
            // Two unsigned 16-bit coordinates: a negative one reads as a large positive value.
            const Point moved(LOWORD(lParam), HIWORD(lParam));
            InputEvent event;
            event.kind = InputMouseMoved;
            event.position = moved;
            event.previousPosition = cursor_;
            Point::Subtract(event.delta, moved, cursor_);
            // cursor_ follows the message position, so the next move's delta is measured from
            // here.
            cursor_ = moved;
            Dispatch(event);
            break;
        }
        default:
            break;
    }
    // Returns 1 for every message, whether it was handled or not.
    return 1;
}

bool InputDevice::Restore()
{
    if (CurrentApplication == nullptr)
        return true;
    // Scales each cursor coordinate by the new size divided by the old one, in integer arithmetic;
    // a zero old size leaves that coordinate as it was.
    const Rect old = renderArea_;
    renderArea_ = CurrentApplication->GetRenderArea();
    if (old.width != 0)
        cursor_.x *= renderArea_.width / old.width;
    if (old.height != 0)
        cursor_.y *= renderArea_.height / old.height;
    return true;
}
