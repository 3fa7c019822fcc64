/*
 * Holds the process-wide answer to which DirectX is installed: a probe result, computed at most
 * once and then cached, and an optional replacement that overrides it while set. Both sit in one
 * function-local static guarded by a mutex, so reads and replacements may come from any thread.
 */
#include "platform/dxdiag/installed_directx.h"

#include <mutex>

namespace varnholm::dxdiag
{
namespace
{

struct State
{
    std::mutex lock;
    std::optional<InstalledDirectX> probed;
    // While this is set, probed is neither consulted nor computed.
    std::optional<InstalledDirectX> replacement;
};

State& TheState()
{
    static State state;
    return state;
}

// The versions a system with DirectX 9.0c carries.
constexpr FileVersion kD3d9Version{5, 3, 2600, 2180};
constexpr FileVersion kDinput8Version{5, 1, 2600, 2180};

}  // namespace

InstalledDirectX ProbeInstalledDirectX()
{
    InstalledDirectX installed;
    installed.systemFiles["dinput8.dll"] = kDinput8Version;
    // dinput8.dll always gets a version. The 9.0c report and d3d9.dll are added only when the
    // core-context probe succeeds.
    if (CanMakeCoreContext())
    {
        installed.reported = DirectXVersion{9, 0, 'c'};
        installed.systemFiles["d3d9.dll"] = kD3d9Version;
    }
    return installed;
}

InstalledDirectX CurrentInstalledDirectX()
{
    State& state = TheState();
    std::lock_guard guard(state.lock);
    if (state.replacement)
    {
        return *state.replacement;
    }
    if (!state.probed)
    {
        // The probe runs under the lock, so concurrent first callers wait for a single probe.
        state.probed = ProbeInstalledDirectX();
    }
    return *state.probed;
}

void ReplaceInstalledDirectX(std::optional<InstalledDirectX> replacement)
{
    State& state = TheState();
    std::lock_guard guard(state.lock);
    // Passing nullopt falls back to the cached probe; it does not probe again.
    state.replacement = std::move(replacement);
}

}  // namespace varnholm::dxdiag
