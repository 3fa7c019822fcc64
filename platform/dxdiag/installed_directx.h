#pragma once
// What the machine reports as its installed DirectX: the DxDiag provider's
// version and the version information of the system's DirectX libraries.

#include <map>
#include <optional>
#include <string>

#include "windows_base.h"

namespace varnholm::dxdiag
{

struct DirectXVersion
{
    DWORD major = 0;
    DWORD minor = 0;
    char letter = 0;  // 'a'..'z', or 0 for none
};

struct FileVersion
{
    WORD major = 0;
    WORD minor = 0;
    WORD build = 0;
    WORD revision = 0;
};

struct InstalledDirectX
{
    /// What the DxDiag provider reports; empty when it tells nothing.
    std::optional<DirectXVersion> reported;
    /// The system folder's libraries with version information, by lower-case name.
    std::map<std::string, FileVersion> systemFiles;
};

/// The real answer, probed once: with an OpenGL 3.3 core context the
/// Direct3D 9 stand-in works, so DirectX 9.0c is reported and d3d9.dll has a
/// version; without one, the provider tells nothing and only dinput8.dll is there.
InstalledDirectX ProbeInstalledDirectX();

/// The answer the stand-ins give: the probed one unless a replacement is set.
InstalledDirectX CurrentInstalledDirectX();

/// Replaces the answer (the testing interface uses this); empty restores the probe.
void ReplaceInstalledDirectX(std::optional<InstalledDirectX> replacement);

/// Whether SDL can make an OpenGL 3.3 core context on this machine.
bool CanMakeCoreContext();

}  // namespace varnholm::dxdiag
