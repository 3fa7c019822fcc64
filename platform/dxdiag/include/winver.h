#pragma once
// File version information of the system's libraries.

#include "windows_base.h"

using PUINT = UINT*;

/// The fixed part of a file's version information.
struct VS_FIXEDFILEINFO
{
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;  // major word, minor word
    DWORD dwFileVersionLS;  // build word, revision word
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BDu;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000u;
constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004u;
constexpr DWORD VFT_DLL = 0x00000002u;

/// The size of a file's version information, 0 when it has none (the system's
/// DirectX libraries have it; see GetSystemDirectoryA). handle receives 0.
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
/// Copies the version information into data (at least the size above);
/// FALSE when the file has none or the buffer is too small.
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD length, LPVOID data);
/// Finds a value in version information: "\" gives the VS_FIXEDFILEINFO.
/// FALSE for anything else.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length);
