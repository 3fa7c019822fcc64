/*
 * Turns gamma, desktop size and adapter mode lists into what the settings dialog shows, without
 * touching a window. BuildDisplayModeList makes one pass over each adapter's modes in order and
 * decides the preselection while appending, so the item texts and the chosen index come out
 * together.
 */
#include "saver/SettingsDialogRules.h"

#include <algorithm>

std::string GammaReadout(std::int32_t gamma)
{
    // Widened to 64 bits before adding 100, so no int32 gamma overflows; for example gamma -30
    // reads "70%".
    return std::to_string(static_cast<std::int64_t>(gamma) + 100) + "%";
}

DialogOrigin CentredSettingsDialogOrigin(int desktopWidth, int desktopHeight)
{
    // Integer halving of the spare space: a 1024 x 768 desktop gives (1024 - 530) / 2 = 247 and
    // (768 - 440) / 2 = 164.
    return DialogOrigin{std::max(0, (desktopWidth - SettingsDialogWidth) / 2),
                        std::max(0, (desktopHeight - SettingsDialogHeight) / 2)};
}

std::string DisplayModeText(const DisplayModeRecord& mode, FormatBitsFunction formatBits)
{
    return std::to_string(mode.Width) + "x" + std::to_string(mode.Height) + "x" +
           std::to_string(formatBits(mode.Format)) + "bit";
}

namespace
{

bool ListHasText(const DisplayModeList& list, const std::string& text)
{
    // Linear scan over the items kept so far, matching by text alone: two modes that differ only
    // in refresh rate collapse into the first one seen.
    return std::any_of(list.Items.begin(), list.Items.end(),
                       [&](const DisplayModeItem& item) { return item.Text == text; });
}

// Modes from 640 x 480 down are too small for the scene and never offered.
bool IsListedSize(const DisplayModeRecord& mode)
{
    const bool atLeastVga = mode.Width >= 640 && mode.Height >= 480;
    const bool exactlyVga = mode.Width == 640 && mode.Height == 480;
    return atLeastVga && !exactlyVga;
}

}  // namespace

DisplayModeList BuildDisplayModeList(const std::vector<AdapterDisplayModes>& adapters,
                                     const Settings& settings, const DisplayModeRecord& desktopMode,
                                     FormatBitsFunction formatBits)
{
    DisplayModeList list;
    // Set by a settings or desktop match only; the 800 x 600 x 16 fallback leaves it false, so a
    // later desktop match can still take the selection.
    bool found = false;
    for (const AdapterDisplayModes& adapter : adapters)
    {
        for (const DisplayModeRecord& mode : adapter.Modes)
        {
            if (!IsListedSize(mode))
            {
                continue;
            }
            std::string text = DisplayModeText(mode, formatBits);
            if (ListHasText(list, text))
            {
                continue;
            }
            const std::uint32_t bits = formatBits(mode.Format);
            list.Items.push_back(DisplayModeItem{std::move(text), mode});
            const int index = static_cast<int>(list.Items.size()) - 1;

            // A settings match overrides any earlier selection. Duplicates were skipped above, so
            // a mode whose text first appeared on another adapter never matches here.
            if (static_cast<std::int64_t>(mode.Width) == settings.Width &&
                static_cast<std::int64_t>(mode.Height) == settings.Height &&
                static_cast<std::int64_t>(bits) == settings.Depth &&
                static_cast<std::int64_t>(adapter.Ordinal) == settings.Adapter)
            {
                list.Selection = index;
                found = true;
            }
            else if (!found && mode.Width == desktopMode.Width && mode.Height == desktopMode.Height &&
                     mode.Format == desktopMode.Format)
            {
                list.Selection = index;
                found = true;
            }
            else if (!found && mode.Width == 800 && mode.Height == 600 && bits == 16)
            {
                list.Selection = index;
            }
        }
    }
    return list;
}
