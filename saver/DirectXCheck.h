#pragma once
// The check that DirectX 9 is installed, and the dialog shown when it is not.

#include <cstdint>

#include "windows.h"

// DirectX 9.0 packed: major in bits 16 and up, minor in bits 8-15, the letter
// ("a" = 1 .. "z" = 26, 0 for none) in bits 0-7.
constexpr uint32_t PackedDirectX9 = 0x90000;

// The installed DirectX version, packed, and as text ("%d.%d", or "%d.%d%c"
// with the letter as reported) truncated to textCapacity and always
// terminated. 0 when a version was determined (possibly 0); E_FAIL when
// neither probe could tell. Either output may be null.
HRESULT DetectDirectXVersion(uint32_t* packedVersion, char* text, int textCapacity);

// Probe 1: the DxDiag provider's system information. Fails unless the major
// version, the minor version and the letter were all read.
HRESULT QueryDxDiagVersion(DWORD* major, DWORD* minor, char* letter);

// Probe 2: the file versions of the system's DirectX libraries. Always succeeds;
// 0.0 when nothing could be read.
HRESULT QueryDllVersions(DWORD* major, DWORD* minor, char* letter);

// The DirectX dialog (resource 107): places itself, ends with the button pressed.
INT_PTR CALLBACK DirectXDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Opens a web page with the desktop's default handler.
class String;
void OpenWebPage(const String& address);
