/*
 * Builds a tree of what the Direct3D object supports and picks device settings from it. Enumerate
 * lists each adapter's display modes for a fixed set of formats, then tries each device type, then
 * each pairing of adapter format, back-buffer format and windowed flag the runtime accepts; each
 * level keeps only children that have something below them and owns them through plain pointers
 * its destructor deletes. FindBestSettings searches that tree for a combo fitting the request's
 * match flags, then fills the display mode, depth-stencil format, multisampling, vertex processing
 * and present interval in that order, stopping at the first step that fails. Both return false
 * while no Direct3D object is set.
 */
#include "device/DeviceEnumeration.h"

#include <utility>

#include "device/FormatFacts.h"
#include "foundation/Log.h"

namespace
{

// Formats whose modes are listed; the adapter formats later paired with back buffers are those the
// modes report, each kept once.
constexpr D3DFORMAT kAdapterFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_A2R10G10B10};
constexpr D3DDEVTYPE kDeviceTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF};
constexpr D3DFORMAT kBackBufferFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                            D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};
constexpr D3DFORMAT kDepthStencilFormats[] = {D3DFMT_D16,   D3DFMT_D15S1,   D3DFMT_D24X8,
                                              D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32};
// Candidate intervals, in the order combos list them.
constexpr UINT kPresentIntervals[] = {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                                      D3DPRESENT_INTERVAL_ONE,       D3DPRESENT_INTERVAL_TWO,
                                      D3DPRESENT_INTERVAL_THREE,     D3DPRESENT_INTERVAL_FOUR};

// Width, then height, then format, then refresh rate.
bool ModeLess(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
{
    // For example 800x600 sorts before 1024x768, and two 1024x768 modes of one format order by
    // refresh rate.
    if (a.Width != b.Width)
        return a.Width < b.Width;
    if (a.Height != b.Height)
        return a.Height < b.Height;
    if (a.Format != b.Format)
        return a.Format < b.Format;
    return a.RefreshRate < b.RefreshRate;
}

// Selection sort from the list's first entry: the smallest remaining mode moves
// to the front of what is left. Values move; the nodes, first and cursor stay.
void SortModes(List<D3DDISPLAYMODE>& modes)
{
    auto* front = modes.First();
    for (int32_t sorted = 0; sorted < modes.Count(); ++sorted, front = front->next)
    {
        auto* smallest = front;
        auto* candidate = front->next;
        for (int32_t i = sorted + 1; i < modes.Count(); ++i, candidate = candidate->next)
        {
            if (ModeLess(candidate->value, smallest->value))
                smallest = candidate;
        }
        // Given 1024x768, 640x480, 800x600, the first pass swaps 640x480 to the front, the second
        // leaves 800x600 in place, the third finds nothing left to move.
        std::swap(front->value, smallest->value);
    }
}

// A search in the list's walking order: true with the cursor left on the first
// entry equal to value, else false with the cursor where it was.
template <typename T>
bool Search(List<T>& list, const T& value)
{
    return list.Contains(value, true);
}

template <typename T>
void DeleteAll(List<T*>& list)
{
    // Rewinds so each node is visited once from the first; the objects pointed to are deleted,
    // then the list's entries cleared.
    list.Rewind();
    for (int32_t i = 0; i < list.Count(); ++i, list.Next())
        delete list.Current();
    list.Clear();
}

}  // namespace

DeviceInfo::~DeviceInfo()
{
    // A DeviceInfo deletes its combos and an AdapterInfo its devices, so deleting the adapters
    // releases the whole tree.
    DeleteAll(combos);
}

AdapterInfo::~AdapterInfo()
{
    DeleteAll(devices);
}

DeviceEnumeration::~DeviceEnumeration()
{
    Clear();
}

void DeviceEnumeration::Clear()
{
    DeleteAll(adapters_);
}

bool DeviceEnumeration::Enumerate()
{
    if (direct3d_ == nullptr)
        return false;
    // The previous tree is deleted, so pointers into it from an earlier search do not survive this
    // call.
    Clear();

    const UINT adapterCount = direct3d_->GetAdapterCount();
    for (UINT ordinal = 0; ordinal < adapterCount; ++ordinal)
    {
        auto* adapter = new AdapterInfo;
        adapter->adapter = ordinal;
        direct3d_->GetAdapterIdentifier(ordinal, 0, &adapter->identifier);

        List<D3DFORMAT> adapterFormats;
        for (D3DFORMAT format : kAdapterFormats)
        {
            // Modes are asked per format, and PushUnique keeps each format a mode reports once for
            // the combo search.
            const UINT modeCount = direct3d_->GetAdapterModeCount(ordinal, format);
            for (UINT k = 0; k < modeCount; ++k)
            {
                D3DDISPLAYMODE mode{};
                direct3d_->EnumAdapterModes(ordinal, format, k, &mode);
                adapter->displayModes.Push(mode);
                adapterFormats.PushUnique(mode.Format);
            }
        }
        // Sorted so ChooseDisplayMode meets modes in ascending order, with the highest refresh
        // rate last among modes equal in size and format.
        SortModes(adapter->displayModes);

        EnumerateDevices(*adapter, adapterFormats);
        // Adapters without a usable device are dropped, so adapters_ can hold fewer entries than
        // GetAdapterCount; each keeps its own ordinal for that reason.
        if (adapter->devices.Count() > 0)
            adapters_.Push(adapter);
        else
            delete adapter;
    }
    return true;
}

void DeviceEnumeration::EnumerateDevices(AdapterInfo& adapter, List<D3DFORMAT>& adapterFormats)
{
    // HAL, software and reference devices are each tried; a type whose caps cannot be read gets no
    // combos and is deleted.
    for (D3DDEVTYPE type : kDeviceTypes)
    {
        auto* device = new DeviceInfo;
        device->adapter = adapter.adapter;
        device->deviceType = type;
        if (SUCCEEDED(direct3d_->GetDeviceCaps(adapter.adapter, type, &device->caps)))
            EnumerateCombos(*device, adapterFormats);
        if (device->combos.Count() > 0)
            adapter.devices.Push(device);
        else
            delete device;
    }
}

void DeviceEnumeration::EnumerateCombos(DeviceInfo& device, List<D3DFORMAT>& adapterFormats)
{
    for (int32_t f = 0; f < adapterFormats.Count(); ++f, adapterFormats.Next())
    {
        const D3DFORMAT adapterFormat = adapterFormats.Current();
        for (D3DFORMAT backBufferFormat : kBackBufferFormats)
        {
            // Each format pair is checked once fullscreen and once windowed, so one pair can yield
            // two combos.
            for (bool windowed : {false, true})
            {
                if (FAILED(direct3d_->CheckDeviceType(device.adapter, device.deviceType, adapterFormat,
                                                      backBufferFormat, windowed ? TRUE : FALSE)))
                    continue;
                auto* combo = new DeviceCombo;
                combo->adapter = device.adapter;
                combo->deviceType = device.deviceType;
                combo->adapterFormat = adapterFormat;
                combo->backBufferFormat = backBufferFormat;
                combo->windowed = windowed;
                FillCombo(*combo, device.caps);
                // FillCombo stops early when either list stays empty, so these two counts decide
                // whether the combo is usable.
                if (combo->depthStencilFormats.Count() > 0 && combo->multiSampleTypes.Count() > 0)
                    device.combos.Push(combo);
                else
                    delete combo;
            }
        }
    }
}

void DeviceEnumeration::FillCombo(DeviceCombo& combo, const D3DCAPS9& caps)
{
    // A depth format must be usable as a depth-stencil surface on the adapter format and must
    // match the back-buffer format.
    for (D3DFORMAT depth : kDepthStencilFormats)
    {
        if (SUCCEEDED(direct3d_->CheckDeviceFormat(combo.adapter, combo.deviceType, combo.adapterFormat,
                                                   D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depth)) &&
            SUCCEEDED(direct3d_->CheckDepthStencilMatch(combo.adapter, combo.deviceType, combo.adapterFormat,
                                                        combo.backBufferFormat, depth)))
            combo.depthStencilFormats.Push(depth);
    }
    if (combo.depthStencilFormats.Count() == 0)
        return;

    // Every type from none to 16 samples is tried; each supported type is stored with the
    // quality-level count the runtime reports.
    for (DWORD type = D3DMULTISAMPLE_NONE; type <= D3DMULTISAMPLE_16_SAMPLES; ++type)
    {
        DWORD levels = 0;
        const auto multiSample = static_cast<D3DMULTISAMPLE_TYPE>(type);
        if (SUCCEEDED(
                direct3d_->CheckDeviceMultiSampleType(combo.adapter, combo.deviceType, combo.backBufferFormat,
                                                      combo.windowed ? TRUE : FALSE, multiSample, &levels)))
            combo.multiSampleTypes.Push(MultiSampleChoice{multiSample, levels});
    }
    if (combo.multiSampleTypes.Count() == 0)
        return;

    // With hardware transform and lighting the list reads pure (when offered), hardware, mixed,
    // then software; without it only software.
    if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
    {
        if (caps.DevCaps & D3DDEVCAPS_PUREDEVICE)
            combo.vertexProcessingTypes.Push(PureHardwareVertexProcessing);
        combo.vertexProcessingTypes.Push(HardwareVertexProcessing);
        combo.vertexProcessingTypes.Push(MixedVertexProcessing);
    }
    combo.vertexProcessingTypes.Push(SoftwareVertexProcessing);

    for (UINT interval : kPresentIntervals)
    {
        // Two to four frame intervals are left out of windowed combos; DEFAULT is always kept, the
        // others only when the caps list them.
        const bool multiFrame = interval == D3DPRESENT_INTERVAL_TWO ||
                                interval == D3DPRESENT_INTERVAL_THREE || interval == D3DPRESENT_INTERVAL_FOUR;
        if (combo.windowed && multiFrame)
            continue;
        if (interval == D3DPRESENT_INTERVAL_DEFAULT || (caps.PresentationIntervals & interval) != 0)
            combo.presentIntervals.Push(interval);
    }
}

namespace
{

// The combo chosen so far with the adapter and device it belongs to; all null until ChooseCombo
// takes one.
struct Choice
{
    AdapterInfo* adapter = nullptr;
    DeviceInfo* device = nullptr;
    DeviceCombo* combo = nullptr;
};

bool DeviceQualifies(const DeviceInfo& device, const DeviceSettings& request)
{
    // Without MatchDeviceType only HAL devices are searched, so software and reference combos are
    // reached only when asked for.
    if (request.matchFlags & MatchDeviceType)
        return device.deviceType == request.deviceType;
    return device.deviceType == D3DDEVTYPE_HAL;
}

// Walks one device's combos from the cursor; an exact combo ends the walk and keeps the cursor.
void ChooseCombo(DeviceInfo& device, AdapterInfo& adapter, const DeviceSettings& request,
                 const D3DDISPLAYMODE& desktop, Choice& choice)
{
    List<DeviceCombo*>& combos = device.combos;
    for (int32_t i = 0; i < combos.Count(); ++i, combos.Next())
    {
        DeviceCombo& combo = *combos.Current();
        if (combo.windowed != request.windowed)
            continue;
        bool exact = false;
        // With MatchBackBufferFormat the combo must have the requested bit depth and is exact on
        // the same format; without it, exact means the adapter format is the desktop's and the
        // back buffer equals it.
        if (request.matchFlags & MatchBackBufferFormat)
        {
            if (GetFormatBitsPerPixel(combo.backBufferFormat) !=
                GetFormatBitsPerPixel(request.backBufferFormat))
                continue;
            exact = combo.backBufferFormat == request.backBufferFormat;
        }
        const bool matchesDesktop = combo.adapterFormat == desktop.Format;
        if (!(request.matchFlags & MatchBackBufferFormat))
            exact = matchesDesktop && combo.backBufferFormat == combo.adapterFormat;
        // Windowed combos must use the desktop's format.
        if (combo.windowed && !matchesDesktop)
            continue;
        // Once a combo is chosen, a later one replaces it only when exact or when its back buffer
        // equals its adapter format; a non-exact A8R8G8B8 on X8R8G8B8 is then skipped.
        if (choice.combo != nullptr && !exact && combo.backBufferFormat != combo.adapterFormat)
            continue;
        choice = Choice{&adapter, &device, &combo};
        // Ending this device's walk does not end the search: FindBestSettings goes on with later
        // devices and adapters, whose combos can still replace this one.
        if (exact)
            return;
    }
}

bool ChooseDisplayMode(AdapterInfo& adapter, const DeviceCombo& combo, DeviceSettings& request,
                       const D3DDISPLAYMODE& desktop)
{
    if (combo.windowed)
    {
        // Windowed settings take the desktop mode as found, whatever size was asked.
        request.displayMode = desktop;
        return true;
    }
    bool found = false;
    D3DDISPLAYMODE best{};
    List<D3DDISPLAYMODE>& modes = adapter.displayModes;
    for (int32_t i = 0; i < modes.Count(); ++i, modes.Next())
    {
        const D3DDISPLAYMODE& mode = modes.Current();
        if (mode.Format != combo.adapterFormat)
            continue;
        // With MatchResolution only the size must match; otherwise size and refresh rate must
        // equal the desktop's.
        if (request.matchFlags & MatchResolution)
        {
            if (mode.Width != request.displayMode.Width || mode.Height != request.displayMode.Height)
                continue;
        }
        else if (mode.Width != desktop.Width || mode.Height != desktop.Height ||
                 mode.RefreshRate != desktop.RefreshRate)
        {
            continue;
        }
        if ((request.matchFlags & MatchRefreshRate) && mode.RefreshRate != request.displayMode.RefreshRate)
            continue;
        // Ties keep the later mode, so the highest qualifying rate wins: 60 and 75 Hz at the same
        // size give 75.
        if (!found || mode.RefreshRate >= best.RefreshRate)
            best = mode;
        found = true;
    }
    if (found)
        request.displayMode = best;
    // False when no mode of the combo's adapter format qualifies, which fails the whole search.
    return found;
}

bool ChooseDepthStencilFormat(DeviceCombo& combo, DeviceSettings& request)
{
    List<D3DFORMAT>& formats = combo.depthStencilFormats;
    if (request.matchFlags & MatchDepthStencilFormat)
    {
        if (Search(formats, request.depthStencilFormat))
            return true;
        if (request.matchFlags & MatchStrict)
            return false;
    }
    // The fallback follows the chosen back buffer's depth: 16 bits prefers D16, 32 bits D32,
    // otherwise the first listed depth format of the same bit count.
    const int32_t bits = GetFormatBitsPerPixel(request.backBufferFormat);
    if (bits == 16 && Search(formats, D3DFMT_D16))
    {
        request.depthStencilFormat = D3DFMT_D16;
        return true;
    }
    if (bits == 32 && Search(formats, D3DFMT_D32))
    {
        request.depthStencilFormat = D3DFMT_D32;
        return true;
    }
    for (int32_t i = 0; i < formats.Count(); ++i, formats.Next())
    {
        if (GetFormatBitsPerPixel(formats.Current()) == bits)
        {
            request.depthStencilFormat = formats.Current();
            return true;
        }
    }
    // No depth format of that bit count fails the search, even without MatchStrict.
    return false;
}

bool ChooseMultiSample(DeviceCombo& combo, DeviceSettings& request)
{
    // Without MatchMultiSample any requested multisampling is dropped.
    if (!(request.matchFlags & MatchMultiSample))
    {
        request.multiSampleType = D3DMULTISAMPLE_NONE;
        request.multiSampleQuality = 0;
        return true;
    }
    List<MultiSampleChoice>& types = combo.multiSampleTypes;
    for (int32_t i = 0; i < types.Count(); ++i, types.Next())
    {
        const MultiSampleChoice& choice = types.Current();
        if (choice.type != request.multiSampleType)
            continue;
        if (request.matchFlags & MatchStrict)
            return request.multiSampleQuality < choice.qualityLevels;
        // A type that offers no quality level leaves quality 0 rather than wrapping below it.
        const DWORD highest = choice.qualityLevels > 0 ? choice.qualityLevels - 1 : 0;
        // Otherwise the quality is clamped: asking 5 with 3 levels gives 2.
        if (request.multiSampleQuality > highest)
            request.multiSampleQuality = highest;
        return true;
    }
    // An unlisted type stays as asked; device creation decides.
    return true;
}

bool ChooseVertexProcessing(DeviceCombo& combo, DeviceSettings& request)
{
    List<std::int32_t>& types = combo.vertexProcessingTypes;
    if (request.matchFlags & MatchVertexProcessing)
        return Search(types, request.vertexProcessing) || !(request.matchFlags & MatchStrict);
    // Without the flag hardware is taken whenever listed, otherwise software; pure and mixed are
    // chosen only on request.
    request.vertexProcessing = Search(types, static_cast<std::int32_t>(HardwareVertexProcessing))
                                   ? HardwareVertexProcessing
                                   : SoftwareVertexProcessing;
    return true;
}

bool ChoosePresentInterval(DeviceCombo& combo, DeviceSettings& request)
{
    if (request.matchFlags & MatchPresentInterval)
    {
        if (Search(combo.presentIntervals, request.presentInterval))
            return true;
        if (request.matchFlags & MatchStrict)
            return false;
    }
    // Reached when the interval was not matched or not asked for; IMMEDIATE replaces it.
    request.presentInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return true;
}

}  // namespace

bool DeviceEnumeration::FindBestSettings(DeviceSettings& settings)
{
    if (direct3d_ == nullptr)
        return false;
    D3DDISPLAYMODE desktop{};
    // The desktop is read again from the default adapter, even when MatchAdapter picks another.
    direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop);

    Choice choice;
    for (int32_t a = 0; a < adapters_.Count(); ++a, adapters_.Next())
    {
        AdapterInfo& adapter = *adapters_.Current();
        // MatchAdapter limits the search to that ordinal.
        if ((settings.matchFlags & MatchAdapter) && adapter.adapter != settings.adapter)
            continue;
        List<DeviceInfo*>& devices = adapter.devices;
        for (int32_t d = 0; d < devices.Count(); ++d, devices.Next())
        {
            DeviceInfo& device = *devices.Current();
            if (DeviceQualifies(device, settings))
                ChooseCombo(device, adapter, settings, desktop, choice);
        }
    }
    if (choice.combo == nullptr)
        return false;

    DeviceCombo& combo = *choice.combo;
    // These fields are written before the later steps run, which read backBufferFormat when
    // choosing the depth format.
    settings.adapter = choice.adapter->adapter;
    settings.caps = choice.device->caps;
    settings.deviceType = choice.device->deviceType;
    settings.backBufferFormat = combo.backBufferFormat;

    // The steps run in order and stop at the first false; steps already run have written their
    // fields, so a false return can leave settings partly changed.
    return ChooseDisplayMode(*choice.adapter, combo, settings, desktop) &&
           ChooseDepthStencilFormat(combo, settings) && ChooseMultiSample(combo, settings) &&
           ChooseVertexProcessing(combo, settings) && ChoosePresentInterval(combo, settings);
}

void LogDeviceSettings(const DeviceSettings& settings)
{
    // Writes six log lines under one source: a separator, the mode and size, the display and
    // back-buffer format names, the present interval, the vertex processing, and the multisample
    // type with its quality.
    const String source("DeviceEnumeration");
    Log(String("----------------------\n"), source);
    String mode(settings.windowed ? "Windowed " : "Fullscreen ");
    mode.Append(String::FromInt(static_cast<int32_t>(settings.displayMode.Width)));
    mode.Append(String("x"));
    mode.Append(String::FromInt(static_cast<int32_t>(settings.displayMode.Height)));
    mode.Append(String("\n"));
    Log(mode, source);

    String formats(GetFormatName(settings.displayMode.Format));
    formats.Append(String(" "));
    formats.Append(GetFormatName(settings.backBufferFormat));
    formats.Append(String("\n"));
    Log(formats, source);

    String interval("Present Interval: ");
    interval.Append(GetPresentIntervalName(settings.presentInterval));
    interval.Append(String("\n"));
    Log(interval, source);

    String processing("Vertex Proccessing: ");
    processing.Append(GetVertexProcessingTypeName(settings.vertexProcessing));
    processing.Append(String("\n"));
    Log(processing, source);

    String multiSample("MultiSample: ");
    multiSample.Append(GetMultiSampleTypeName(settings.multiSampleType));
    multiSample.Append(String(" , Quality:"));
    multiSample.Append(String::FromInt(static_cast<int32_t>(settings.multiSampleQuality)));
    multiSample.Append(String("\n"));
    Log(multiSample, source);
}
