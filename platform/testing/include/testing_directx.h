#pragma once
// Test seam: which DirectX the machine reports, through the DxDiag provider
// and through the version information of the system's libraries.

#include <vector>

#include "windows_base.h"

namespace varnholm::testing
{

struct SystemFile
{
    const char* name;  // e.g. "d3d8.dll"
    WORD major;
    WORD minor;
    WORD build;
    WORD revision;
};

/// The DxDiag provider reports this version (letter 'a'..'z', or 0 for none);
/// the system folder holds exactly the given files.
void ReportDirectX(DWORD major, DWORD minor, char letter, const std::vector<SystemFile>& systemFiles = {});

/// The DxDiag provider tells nothing; the system folder holds exactly the given files.
void ReportNoDxDiag(const std::vector<SystemFile>& systemFiles = {});

/// Back to what the machine really has.
void RestoreDirectX();

}  // namespace varnholm::testing
