/*
 * Turns a test's description of installed DirectX into an InstalledDirectX and sets it as the
 * replacement answer, or clears the replacement so the cached probe answers again. File names are
 * lower-cased because version lookups use the lower-case name.
 */
#include "testing_directx.h"

#include <cctype>
#include <string>

#include "platform/dxdiag/installed_directx.h"

namespace varnholm::testing
{
namespace
{

dxdiag::InstalledDirectX WithFiles(const std::vector<SystemFile>& systemFiles)
{
    dxdiag::InstalledDirectX installed;
    for (const SystemFile& file : systemFiles)
    {
        std::string name = file.name;
        for (char& c : name)
        {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // Two names that differ only in case collapse to one entry, and the later version wins.
        installed.systemFiles[name] = dxdiag::FileVersion{file.major, file.minor, file.build, file.revision};
    }
    return installed;
}

}  // namespace

void ReportDirectX(DWORD major, DWORD minor, char letter, const std::vector<SystemFile>& systemFiles)
{
    dxdiag::InstalledDirectX installed = WithFiles(systemFiles);
    // A letter of 0 still reports a version, with an empty letter string.
    installed.reported = dxdiag::DirectXVersion{major, minor, letter};
    dxdiag::ReplaceInstalledDirectX(installed);
}

void ReportNoDxDiag(const std::vector<SystemFile>& systemFiles)
{
    // With no reported version, the provider's DxDiag_SystemInfo container has no properties.
    dxdiag::ReplaceInstalledDirectX(WithFiles(systemFiles));
}

void RestoreDirectX()
{
    dxdiag::ReplaceInstalledDirectX(std::nullopt);
}

}  // namespace varnholm::testing
