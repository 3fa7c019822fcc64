#pragma once
// What every adapter can do, asked of Direct3D once: display modes, devices
// and the usable combinations of formats per device, and the search that
// completes a settings request with the best available choice.
//
// Every list is filled by pushing, and every walk starts at the list's cursor:
// a search that stops at an entry leaves the cursor there, a full walk brings
// it back. Later searches on the same enumeration therefore see the lists as
// earlier searches left them.

#include <cstdint>

#include "d3d9.h"
#include "device/DeviceSettings.h"
#include "foundation/List.h"

struct MultiSampleChoice
{
    D3DMULTISAMPLE_TYPE type = D3DMULTISAMPLE_NONE;
    DWORD qualityLevels = 0;

    friend bool operator==(const MultiSampleChoice&, const MultiSampleChoice&) = default;
};

// One usable combination of adapter format, back-buffer format and windowed
// flag on one device, with what goes with it.
struct DeviceCombo
{
    UINT adapter = 0;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    D3DFORMAT adapterFormat = D3DFMT_UNKNOWN;
    D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
    bool windowed = false;
    List<D3DFORMAT> depthStencilFormats;
    List<MultiSampleChoice> multiSampleTypes;
    List<std::int32_t> vertexProcessingTypes;
    List<UINT> presentIntervals;
};

struct DeviceInfo
{
    DeviceInfo() = default;
    DeviceInfo(const DeviceInfo&) = delete;
    DeviceInfo& operator=(const DeviceInfo&) = delete;
    ~DeviceInfo();

    UINT adapter = 0;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    D3DCAPS9 caps{};
    List<DeviceCombo*> combos;  // owned
};

struct AdapterInfo
{
    AdapterInfo() = default;
    AdapterInfo(const AdapterInfo&) = delete;
    AdapterInfo& operator=(const AdapterInfo&) = delete;
    ~AdapterInfo();

    UINT adapter = 0;
    D3DADAPTER_IDENTIFIER9 identifier{};
    // Ascending by width, height, format and refresh rate from the list's first entry.
    List<D3DDISPLAYMODE> displayModes;
    List<DeviceInfo*> devices;  // owned
};

class DeviceEnumeration
{
public:
    DeviceEnumeration() = default;
    DeviceEnumeration(const DeviceEnumeration&) = delete;
    DeviceEnumeration& operator=(const DeviceEnumeration&) = delete;
    ~DeviceEnumeration();

    // The Direct3D object to ask (not owned); null forgets it.
    void SetDirect3D(IDirect3D9* direct3d) { direct3d_ = direct3d; }
    IDirect3D9* GetDirect3D() const { return direct3d_; }

    // Asks Direct3D about every adapter. False only without a Direct3D object;
    // true even when no adapter qualifies (every search then fails).
    bool Enumerate();
    List<AdapterInfo*>& GetAdapters() { return adapters_; }

    // Completes the request in place. False when no combination, display mode
    // or depth format fits, or when a strict request meets something the
    // chosen combination does not offer.
    bool FindBestSettings(DeviceSettings& settings);

private:
    void Clear();
    void EnumerateDevices(AdapterInfo& adapter, List<D3DFORMAT>& adapterFormats);
    void EnumerateCombos(DeviceInfo& device, List<D3DFORMAT>& adapterFormats);
    void FillCombo(DeviceCombo& combo, const D3DCAPS9& caps);

    IDirect3D9* direct3d_ = nullptr;
    List<AdapterInfo*> adapters_;  // owned
};

// Describes settings to the log before a device is made.
void LogDeviceSettings(const DeviceSettings& settings);
