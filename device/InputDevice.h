#pragma once
// DirectInput keyboard and mouse with buffered data, plus a few window
// messages, turned into InputEvents for every registered InputListener. Keeps
// the keyboard state for key-held tests and a cursor position in the window's
// client coordinates.

#include <cstdint>

#include "device/DeviceObject.h"
#include "device/InputEvent.h"
#include "device/MessageListener.h"
#include "dinput.h"
#include "foundation/Clock.h"
#include "foundation/List.h"
#include "foundation/Rect.h"

// The character a DirectInput scan code types on the system's keyboard table;
// 255 when none (Escape 252, Backspace 253, Enter 254).
std::uint16_t ScanCodeToChar(std::int32_t code);

class InputDevice : public MessageListener, public virtual DeviceObject
{
public:
    static constexpr DWORD kBufferRecords = 64;

    InputDevice();
    // Shuts DirectInput down and leaves the application's registries.
    ~InputDevice() override;

    // Makes DirectInput, the keyboard and the mouse for the application's
    // window and acquires them; undoes an earlier Init first. False when
    // there is no application or device yet, or any step fails.
    bool Init(DWORD keyboardFlags, DWORD mouseFlags);
    // Adds a listener (no duplicate check); the newest is called first.
    void AddListener(InputListener* listener) { listeners_.Push(listener); }
    // Once per frame: cursor position and keyboard state. False when either cannot be read.
    bool Update(std::int64_t intervalMs);
    // Dispatches the buffered records of at most one device, the keyboard first.
    void ProcessEvents();
    bool IsKeyDown(std::int32_t scanCode) const;
    const Point& GetCursor() const { return cursor_; }

    LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Rescales the cursor to the new render area.
    bool Restore() override;

protected:
    // Loads "dinput8.dll" and makes the DirectInput object; null when the
    // library, its entry point or the object is missing.
    virtual IDirectInput8* CreateDirectInput();

private:
    void Shutdown();
    bool CreateKeyboard(DWORD flags);
    bool CreateMouse(DWORD flags);
    bool UpdateCursor();
    bool ReadKeyboardState();
    // Reads the device's buffered records into buffer; false and no records when the read fails.
    bool ReadRecords(IDirectInputDevice8* device, DIDEVICEOBJECTDATA* buffer, DWORD& count);
    void ProcessKeyboard();
    void ProcessMouse();
    void CountClick(const DIDEVICEOBJECTDATA& record, InputEvent& event, std::int32_t upKind,
                    std::int32_t doubleKind, BYTE& clicks, DWORD& firstClickTime);
    void Dispatch(const InputEvent& event, const InputEvent* doubleClick = nullptr);

    IDirectInput8* directInput_ = nullptr;
    IDirectInputDevice8* keyboard_ = nullptr;
    IDirectInputDevice8* mouse_ = nullptr;
    Stopwatch stopwatch_;
    BYTE keyboardState_[256]{};
    DIMOUSESTATE mouseState_{};
    Point cursor_;
    Point lastAxis_;
    Rect renderArea_;
    BYTE leftClicks_ = 0;
    BYTE rightClicks_ = 0;
    DWORD leftFirstClickTime_ = 0;
    DWORD rightFirstClickTime_ = 0;
    DWORD doubleClickTime_ = 500;
    HWND window_ = nullptr;
    HANDLE keyboardEvent_ = nullptr;
    HANDLE mouseEvent_ = nullptr;
    List<InputListener*> listeners_;  // not owned
    DIDEVICEOBJECTDATA keyboardBuffer_[kBufferRecords]{};
    DIDEVICEOBJECTDATA mouseBuffer_[kBufferRecords]{};
};
