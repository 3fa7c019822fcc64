/*
 * Builds the best-settings requests for full screen and drives the search and mode-set callbacks
 * in a fixed order.
 */
#include "saver/FullscreenModeChoice.h"

FullscreenModeRequest FirstModeRequest(const Settings& settings)
{
    FullscreenModeRequest request;
    request.MultiSampleType = 2;
    request.MultiSampleQuality = 0;
    if (settings.UseDesktop)
    {
        request.MatchFlags = MatchMultiSample;
        return request;
    }
    request.MatchFlags = MatchResolution | MatchBackBufferFormat | MatchMultiSample;
    request.Width = static_cast<std::uint32_t>(settings.Width);
    request.Height = static_cast<std::uint32_t>(settings.Height);
    // Any depth other than 16 asks for X8R8G8B8.
    request.BackBufferFormat = settings.Depth == 16 ? BackBufferX1R5G5B5 : BackBufferX8R8G8B8;
    return request;
}

bool ChooseFullscreenMode(const Settings& settings, const ModeSearch& search, const ModeSet& setMode)
{
    const FullscreenModeRequest first = FirstModeRequest(settings);
    FullscreenModeRequest fallback = first;
    fallback.MatchFlags &= ~MatchMultiSample;

    // When the desktop mode cannot be matched, an 800 by 600 multisampled mode is tried; its
    // result is not checked, and setMode uses whatever settings are stored.
    if (!search(first) && settings.UseDesktop)
    {
        FullscreenModeRequest smaller = first;
        smaller.MatchFlags = MatchResolution | MatchMultiSample;
        smaller.Width = 800;
        smaller.Height = 600;
        search(smaller);
    }
    if (setMode())
    {
        return true;
    }
    // The retry drops only multisampling; when even that finds nothing, the run goes on.
    if (!search(fallback))
    {
        return true;
    }
    return setMode();
}
