#pragma once
// One DirectInput device (the system keyboard or mouse): its data format,
// cooperative level, acquisition, notification event and ring of records.

#include <vector>

#include "dinput.h"

namespace varnholm::dinput8
{

enum class DeviceKind
{
    Keyboard,
    Mouse,
};

class Device final : public IDirectInputDevice8A
{
public:
    Device(DeviceKind kind, IDirectInput8A* parent);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, LPVOID data) override;
    HRESULT GetDeviceData(DWORD recordSize, LPDIDEVICEOBJECTDATA records, LPDWORD inOut,
                          DWORD flags) override;
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override;
    HRESULT SetEventNotification(HANDLE event) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT GetProperty(const GUID* property, LPDIPROPHEADER header) override;
    HRESULT SetProperty(const GUID* property, LPCDIPROPHEADER header) override;

    // Delivery from the hub, under its lock.
    DeviceKind Kind() const { return kind_; }
    HWND Window() const { return window_; }
    bool IsAcquired() const { return acquisition_ == Acquisition::Acquired; }
    bool IsForegroundLevel() const { return (cooperation_ & DISCL_FOREGROUND) != 0; }
    void DeliverKey(BYTE scanCode, bool down, DWORD time, DWORD sequence);
    void DeliverMotion(LONG dx, LONG dy, DWORD time, DWORD sequence);
    void DeliverWheel(LONG dz, DWORD time, DWORD sequence);
    void DeliverButton(int button, bool down, DWORD time, DWORD sequence);
    /// Involuntary loss (the window lost the focus): reads answer DIERR_INPUTLOST
    /// until the device is acquired again or unacquired.
    void LoseAcquisition();

private:
    enum class Acquisition
    {
        Unacquired,
        Acquired,
        Lost,
    };

    ~Device() override;
    HRESULT NotAcquiredResult() const;
    void Push(DWORD offset, DWORD data, DWORD time, DWORD sequence);
    void Signal() const;

    const DeviceKind kind_;
    IDirectInput8A* const parent_;
    ULONG references_ = 1;
    DWORD formatDataSize_ = 0;  // 0 until SetDataFormat
    bool absoluteAxes_ = false;
    HWND window_ = nullptr;
    DWORD cooperation_ = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    Acquisition acquisition_ = Acquisition::Unacquired;
    HANDLE notification_ = nullptr;

    // Ring of buffered records; newer input is lost when it is full.
    std::vector<DIDEVICEOBJECTDATA> ring_;
    size_t first_ = 0;
    size_t count_ = 0;
    bool overflowed_ = false;

    // Mouse axes: accumulated absolute values, and movement since the last state read.
    LONG absolute_[3] = {0, 0, 0};
    LONG relative_[3] = {0, 0, 0};
};

}  // namespace varnholm::dinput8
