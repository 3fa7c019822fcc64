#pragma once
// The settings dialog's display modes, asked of Direct3D: a Direct3D object
// made when the list is filled, the device enumeration over it, and the
// default adapter's current mode.

#include <functional>

#include "d3d9.h"
#include "device/DeviceEnumeration.h"
#include "saver/SettingsDialog.h"

class Direct3DDisplayModes : public DisplayModeSource
{
public:
    // Makes the Direct3D object; null when it cannot be made.
    using Direct3DLoader = std::function<IDirect3D9*()>;

    // The enumeration is filled by every EnumerateModes and keeps its lists
    // afterwards; the Direct3D object is released by Close.
    Direct3DDisplayModes(DeviceEnumeration& enumeration, Direct3DLoader load);
    ~Direct3DDisplayModes() override;
    Direct3DDisplayModes(const Direct3DDisplayModes&) = delete;
    Direct3DDisplayModes& operator=(const Direct3DDisplayModes&) = delete;

    bool Open() override;
    // All zero when no Direct3D object is open or it cannot tell.
    DisplayModeRecord DesktopMode() override;
    // Nothing when no Direct3D object is open.
    std::vector<AdapterDisplayModes> EnumerateModes() override;
    void Close() override;
    FormatBitsFunction FormatBits() const override;

private:
    DeviceEnumeration& enumeration_;
    Direct3DLoader load_;
    IDirect3D9* direct3d_ = nullptr;
};
