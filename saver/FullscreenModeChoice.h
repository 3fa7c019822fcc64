#pragma once
// How the full-screen run picks its display mode: the requests made of the
// best-settings search, in order, and the fallback when setting the mode fails.

#include <cstdint>
#include <functional>

#include "device/DeviceSettings.h"
#include "saver/Settings.h"

// What one best-settings search asks for (the device framework's match flags:
// resolution, back-buffer format, multisampling).
struct FullscreenModeRequest
{
    std::uint32_t MatchFlags = 0;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t BackBufferFormat = 0;  // 0: no requirement
    std::uint32_t MultiSampleType = 0;
    std::uint32_t MultiSampleQuality = 0;

    bool operator==(const FullscreenModeRequest&) const = default;
};

constexpr std::uint32_t BackBufferX8R8G8B8 = D3DFMT_X8R8G8B8;
constexpr std::uint32_t BackBufferX1R5G5B5 = D3DFMT_X1R5G5B5;

// Searches for settings matching the request; on success the found settings
// become the full-screen settings.
using ModeSearch = std::function<bool(const FullscreenModeRequest&)>;
// Switches to full screen with the stored full-screen settings.
using ModeSet = std::function<bool()>;

// The first request for these settings: the desktop mode or the fixed mode,
// with 2x multisampling.
FullscreenModeRequest FirstModeRequest(const Settings& settings);

// Runs the searches and sets the mode. False only when a mode was found but
// could not be set twice; when no mode can be found the run goes on without
// one.
bool ChooseFullscreenMode(const Settings& settings, const ModeSearch& search, const ModeSet& setMode);
