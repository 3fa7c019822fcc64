/*
 * Implements a keyboard or mouse device whose input arrives from a process-wide InputHub. The hub
 * delivers through the Deliver methods while holding its lock, and acquisition, reads, settings
 * and reference counting take that same lock. SetDataFormat must succeed before Acquire,
 * GetDeviceState or GetDeviceData, and the buffer size, axis mode, cooperative level and event can
 * be changed only while not acquired. Records go into a fixed ring sized by DIPROP_BUFFERSIZE, and
 * delivery sets the notification event. Keyboard keys and mouse buttons are read from the hub's
 * shared state, while each device keeps its own mouse axes.
 */
#include "platform/dinput8/device.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/kernel_objects.h"
#include "winbase.h"
#include "platform/dinput8/input_hub.h"

namespace varnholm::dinput8
{
namespace
{

// The only data size SetDataFormat accepts for a keyboard, and the number of bytes GetDeviceState
// copies from the hub's key array.
constexpr DWORD kKeyboardStateSize = 256;
// The records of the oldest interface carry no application data.
constexpr DWORD kShortRecordSize = offsetof(DIDEVICEOBJECTDATA, uAppData);

constexpr BYTE ButtonData(bool down)
{
    // The high bit marks a pressed key or button in both state arrays and buffered records.
    return down ? 0x80 : 0;
}

}  // namespace

// The device holds a reference on its parent until the destructor, and it registers with the hub
// so that input can reach it.
Device::Device(DeviceKind kind, IDirectInput8A* parent) : kind_(kind), parent_(parent)
{
    parent_->AddRef();
    auto& hub = InputHub::Instance();
    std::lock_guard guard(hub.Lock());
    hub.RegisterLocked(this);
}

// Unregistering under the hub's lock means no delivery can still be running on this device when
// the parent is released.
Device::~Device()
{
    {
        auto& hub = InputHub::Instance();
        std::lock_guard guard(hub.Lock());
        hub.UnregisterLocked(this);
    }
    parent_->Release();
}

HRESULT Device::QueryInterface(REFIID riid, void** object)
{
    if (!object)
    {
        return E_POINTER;
    }
    if (riid == IID_IDirectInputDevice8A || riid == IID_IUnknown)
    {
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Device::AddRef()
{
    std::lock_guard guard(InputHub::Instance().Lock());
    return ++references_;
}

ULONG Device::Release()
{
    ULONG left = 0;
    {
        std::lock_guard guard(InputHub::Instance().Lock());
        left = --references_;
    }
    // The delete happens after the guard is gone, because the destructor takes the hub's lock
    // itself.
    if (left == 0)
    {
        delete this;
    }
    return left;
}

HRESULT Device::Acquire()
{
    auto& hub = InputHub::Instance();
    std::lock_guard guard(hub.Lock());
    // Acquire fails until SetDataFormat has set a data size.
    if (formatDataSize_ == 0)
    {
        return DIERR_INVALIDPARAM;
    }
    if (acquisition_ == Acquisition::Acquired)
    {
        return S_FALSE;
    }
    // A foreground device can be acquired only while the hub reports its window as the foreground
    // one.
    if (IsForegroundLevel() && !hub.IsForegroundLocked(window_))
    {
        return DIERR_OTHERAPPHASPRIO;
    }
    // Acquire also moves a Lost device back to Acquired, and it clears the ring, the overflow flag
    // and the pending relative motion.
    acquisition_ = Acquisition::Acquired;
    // Input from before this acquisition is not the application's.
    first_ = 0;
    count_ = 0;
    overflowed_ = false;
    std::fill(std::begin(relative_), std::end(relative_), 0);
    return DI_OK;
}

HRESULT Device::Unacquire()
{
    std::lock_guard guard(InputHub::Instance().Lock());
    // Unacquiring a Lost device succeeds and clears the loss.
    if (acquisition_ == Acquisition::Unacquired)
    {
        return DI_NOEFFECT;
    }
    acquisition_ = Acquisition::Unacquired;
    return DI_OK;
}

HRESULT Device::NotAcquiredResult() const
{
    // DIERR_INPUTLOST separates a loss that the device did not ask for from a device that was
    // never acquired.
    return acquisition_ == Acquisition::Lost ? DIERR_INPUTLOST : DIERR_NOTACQUIRED;
}

HRESULT Device::GetDeviceState(DWORD size, LPVOID data)
{
    auto& hub = InputHub::Instance();
    std::lock_guard guard(hub.Lock());
    // The size must equal the format's size, so a mouse set to DIMOUSESTATE gets 16 bytes of
    // DIMOUSESTATE2, which means the axes and only the first four buttons.
    if (!data || formatDataSize_ == 0 || size != formatDataSize_)
    {
        return DIERR_INVALIDPARAM;
    }
    if (acquisition_ != Acquisition::Acquired)
    {
        return NotAcquiredResult();
    }
    if (kind_ == DeviceKind::Keyboard)
    {
        std::memcpy(data, hub.KeysLocked().data(), kKeyboardStateSize);
        return DI_OK;
    }
    DIMOUSESTATE2 state{};
    // In absolute mode the axes are running totals; otherwise they are the motion since the last
    // state read.
    const LONG* axes = absoluteAxes_ ? absolute_ : relative_;
    state.lX = axes[0];
    state.lY = axes[1];
    state.lZ = axes[2];
    std::copy(hub.ButtonsLocked().begin(), hub.ButtonsLocked().end(), state.rgbButtons);
    // Clearing here means the next read starts from zero, and this happens in absolute mode too.
    std::fill(std::begin(relative_), std::end(relative_), 0);
    std::memcpy(data, &state, size);
    return DI_OK;
}

HRESULT Device::GetDeviceData(DWORD recordSize, LPDIDEVICEOBJECTDATA records, LPDWORD inOut, DWORD flags)
{
    std::lock_guard guard(InputHub::Instance().Lock());
    if (!inOut || (recordSize != sizeof(DIDEVICEOBJECTDATA) && recordSize != kShortRecordSize) ||
        (flags & ~DIGDD_PEEK) != 0)
    {
        return DIERR_INVALIDPARAM;
    }
    if (formatDataSize_ == 0)
    {
        return DIERR_NOTINITIALIZED;
    }
    // An empty ring means DIPROP_BUFFERSIZE was never set or was set to 0.
    if (ring_.empty())
    {
        return DIERR_NOTBUFFERED;
    }
    if (acquisition_ != Acquisition::Acquired)
    {
        return NotAcquiredResult();
    }
    // INFINITE with null records reports the count without copying. Otherwise at most *inOut
    // records are taken, so *inOut = 10 with 3 buffered gives 3. Null records with a count still
    // drops them unless the call peeks.
    const size_t wanted = *inOut == INFINITE && !records ? count_ : std::min<size_t>(*inOut, count_);
    auto* bytes = reinterpret_cast<BYTE*>(records);
    for (size_t i = 0; records && i < wanted; ++i)
    {
        // Only recordSize bytes are copied, so short records leave out uAppData. The index wraps:
        // with a ring of 8 and first_ = 6, record 3 comes from slot 1.
        std::memcpy(bytes + i * recordSize, &ring_[(first_ + i) % ring_.size()], recordSize);
    }
    *inOut = static_cast<DWORD>(wanted);
    // The flag is read before it is cleared, so a peek reports the overflow and keeps it for the
    // next call.
    const bool overflowed = overflowed_;
    if ((flags & DIGDD_PEEK) == 0)
    {
        first_ = (first_ + wanted) % ring_.size();
        count_ -= wanted;
        overflowed_ = false;
    }
    return overflowed ? DI_BUFFEROVERFLOW : DI_OK;
}

HRESULT Device::SetDataFormat(LPCDIDATAFORMAT format)
{
    std::lock_guard guard(InputHub::Instance().Lock());
    if (!format)
    {
        return DIERR_INVALIDPARAM;
    }
    if (acquisition_ == Acquisition::Acquired)
    {
        return DIERR_ACQUIRED;
    }
    // Keyboards take exactly 256 bytes; mice take 16 (DIMOUSESTATE) or 20 (DIMOUSESTATE2).
    const bool fits = kind_ == DeviceKind::Keyboard ? format->dwDataSize == kKeyboardStateSize
                                                    : format->dwDataSize == sizeof(DIMOUSESTATE) ||
                                                          format->dwDataSize == sizeof(DIMOUSESTATE2);
    if (!fits)
    {
        return DIERR_INVALIDPARAM;
    }
    formatDataSize_ = format->dwDataSize;
    // The format picks the axis mode, and DIPROP_AXISMODE can change it later while the device is
    // not acquired.
    absoluteAxes_ = (format->dwFlags & DIDF_ABSAXIS) != 0;
    return DI_OK;
}

HRESULT Device::SetEventNotification(HANDLE event)
{
    std::lock_guard guard(InputHub::Instance().Lock());
    if (acquisition_ == Acquisition::Acquired)
    {
        return DIERR_ACQUIRED;
    }
    // A null event turns notification off; a non-null handle must be a known kernel object.
    if (event && !varnholm::win32::FindAnyKernelObject(event))
    {
        return DIERR_INVALIDPARAM;
    }
    notification_ = event;
    return DI_OK;
}

HRESULT Device::SetCooperativeLevel(HWND window, DWORD flags)
{
    std::lock_guard guard(InputHub::Instance().Lock());
    // Each pair must have exactly one flag set, and any bit outside the low five is refused.
    const bool oneExclusivity = ((flags & DISCL_EXCLUSIVE) != 0) != ((flags & DISCL_NONEXCLUSIVE) != 0);
    const bool oneScope = ((flags & DISCL_FOREGROUND) != 0) != ((flags & DISCL_BACKGROUND) != 0);
    if (!oneExclusivity || !oneScope || (flags & ~DWORD{0x1F}) != 0)
    {
        return DIERR_INVALIDPARAM;
    }
    // Acquire checks a foreground device against this window, so a foreground level needs one.
    if ((flags & DISCL_FOREGROUND) && !window)
    {
        return DIERR_INVALIDPARAM;
    }
    if (acquisition_ == Acquisition::Acquired)
    {
        return DIERR_ACQUIRED;
    }
    window_ = window;
    cooperation_ = flags;
    return DI_OK;
}

HRESULT Device::GetProperty(const GUID* property, LPDIPROPHEADER header)
{
    std::lock_guard guard(InputHub::Instance().Lock());
    // Only DWORD properties addressed to the whole device are handled.
    if (!header || header->dwSize != sizeof(DIPROPDWORD) || header->dwHeaderSize != sizeof(DIPROPHEADER) ||
        header->dwHow != DIPH_DEVICE || header->dwObj != 0)
    {
        return DIERR_INVALIDPARAM;
    }
    auto* value = reinterpret_cast<LPDIPROPDWORD>(header);
    if (property == DIPROP_BUFFERSIZE)
    {
        value->dwData = static_cast<DWORD>(ring_.size());
        return DI_OK;
    }
    if (property == DIPROP_AXISMODE && kind_ == DeviceKind::Mouse)
    {
        value->dwData = absoluteAxes_ ? DIPROPAXISMODE_ABS : DIPROPAXISMODE_REL;
        return DI_OK;
    }
    return DIERR_UNSUPPORTED;
}

HRESULT Device::SetProperty(const GUID* property, LPCDIPROPHEADER header)
{
    // Enough for any realistic buffer; a larger request is refused rather than
    // allocated.
    constexpr DWORD kMaximumBufferSize = 1u << 16;
    std::lock_guard guard(InputHub::Instance().Lock());
    if (!header || header->dwSize != sizeof(DIPROPDWORD) || header->dwHeaderSize != sizeof(DIPROPHEADER) ||
        header->dwHow != DIPH_DEVICE || header->dwObj != 0)
    {
        return DIERR_INVALIDPARAM;
    }
    const DWORD data = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    if (property == DIPROP_BUFFERSIZE)
    {
        if (acquisition_ == Acquisition::Acquired)
        {
            return DIERR_ACQUIRED;
        }
        if (data > kMaximumBufferSize)
        {
            return DIERR_INVALIDPARAM;
        }
        // Resizing drops every buffered record and the overflow flag.
        ring_.assign(data, DIDEVICEOBJECTDATA{});
        first_ = 0;
        count_ = 0;
        overflowed_ = false;
        return DI_OK;
    }
    if (property == DIPROP_AXISMODE && kind_ == DeviceKind::Mouse)
    {
        if (acquisition_ == Acquisition::Acquired)
        {
            return DIERR_ACQUIRED;
        }
        if (data != DIPROPAXISMODE_ABS && data != DIPROPAXISMODE_REL)
        {
            return DIERR_INVALIDPARAM;
        }
        // The absolute totals keep accumulating in either mode, so switching to absolute reports
        // everything since the last acquisition or format change.
        absoluteAxes_ = data == DIPROPAXISMODE_ABS;
        return DI_OK;
    }
    return DIERR_UNSUPPORTED;
}

void Device::Push(DWORD offset, DWORD data, DWORD time, DWORD sequence)
{
    // An unbuffered device keeps no records.
    if (ring_.empty())
    {
        return;
    }
    // A full ring keeps its oldest records and drops the new one, marking the overflow for
    // GetDeviceData.
    if (count_ == ring_.size())
    {
        overflowed_ = true;
        return;
    }
    ring_[(first_ + count_) % ring_.size()] = DIDEVICEOBJECTDATA{offset, data, time, sequence, 0};
    ++count_;
}

void Device::Signal() const
{
    if (notification_)
    {
        SetEvent(notification_);
    }
}

void Device::DeliverKey(BYTE scanCode, bool down, DWORD time, DWORD sequence)
{
    Push(scanCode, ButtonData(down), time, sequence);
    Signal();
}

void Device::DeliverMotion(LONG dx, LONG dy, DWORD time, DWORD sequence)
{
    const LONG delta[2] = {dx, dy};
    const DWORD offsets[2] = {DIMOFS_X, DIMOFS_Y};
    for (int axis = 0; axis < 2; ++axis)
    {
        // Motion with no change on an axis adds no record for it. The wheel has no such check, so
        // a dz of 0 still adds a record.
        if (delta[axis] == 0)
        {
            continue;
        }
        // Unsigned arithmetic: a counter that runs long enough wraps instead of overflowing.
        absolute_[axis] =
            static_cast<LONG>(static_cast<DWORD>(absolute_[axis]) + static_cast<DWORD>(delta[axis]));
        relative_[axis] =
            static_cast<LONG>(static_cast<DWORD>(relative_[axis]) + static_cast<DWORD>(delta[axis]));
        // In absolute mode the record carries the new total instead of the change.
        const LONG value = absoluteAxes_ ? absolute_[axis] : delta[axis];
        Push(offsets[axis], static_cast<DWORD>(value), time, sequence);
    }
    Signal();
}

void Device::DeliverWheel(LONG dz, DWORD time, DWORD sequence)
{
    absolute_[2] = static_cast<LONG>(static_cast<DWORD>(absolute_[2]) + static_cast<DWORD>(dz));
    relative_[2] = static_cast<LONG>(static_cast<DWORD>(relative_[2]) + static_cast<DWORD>(dz));
    Push(DIMOFS_Z, static_cast<DWORD>(absoluteAxes_ ? absolute_[2] : dz), time, sequence);
    Signal();
}

void Device::DeliverButton(int button, bool down, DWORD time, DWORD sequence)
{
    // A DIMOUSESTATE2 format allows 8 buttons; any other size, including no format yet, allows 4.
    const int buttons = formatDataSize_ == sizeof(DIMOUSESTATE2) ? 8 : 4;
    if (button >= buttons)
    {
        return;
    }
    Push(DIMOFS_BUTTON0 + static_cast<DWORD>(button), ButtonData(down), time, sequence);
    Signal();
}

// The signal wakes a waiting application so that its next read returns DIERR_INPUTLOST.
void Device::LoseAcquisition()
{
    acquisition_ = Acquisition::Lost;
    Signal();
}

}  // namespace varnholm::dinput8
