// The version information of the DirectX libraries in the system folder
// (GetSystemDirectoryA), as the stand-ins answer for them.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>

#include "winbase.h"
#include "winver.h"
#include "platform/dxdiag/installed_directx.h"

namespace
{

using varnholm::dxdiag::FileVersion;

// Layout of our version-information block: a four-byte tag, the block size,
// then the fixed file information.
constexpr char kBlockTag[4] = {'V', 'S', 'V', 'I'};
// The fixed information follows the four-byte tag and the four-byte size, so it starts at byte 8.
constexpr DWORD kFixedInfoOffset = 8;
// With the thirteen-DWORD VS_FIXEDFILEINFO this is 8 + 52 = 60 bytes. GetFileVersionInfoSizeA
// reports this size, and VerQueryValueA expects it in a block's header.
constexpr DWORD kBlockSize = kFixedInfoOffset + sizeof(VS_FIXEDFILEINFO);

// Folders compared with either separator and without regard to letter case.
std::string Normalised(std::string path)
{
    // After this and the lower-casing, "C:\Windows\System32" and "c:/windows/system32" compare
    // equal.
    std::replace(path.begin(), path.end(), '\\', '/');
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return path;
}

// The version of a file in the system folder, when it has one.
std::optional<FileVersion> VersionOf(LPCSTR fileName)
{
    if (!fileName)
    {
        return std::nullopt;
    }
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    // A return of zero means failure. A return of MAX_PATH or more means the folder did not fit in
    // the buffer.
    if (length == 0 || length >= MAX_PATH)
    {
        return std::nullopt;
    }
    std::string systemFolder = Normalised(std::string(folder, length));
    // Trailing slashes are dropped so the folder can equal the part of the path before the file's
    // last slash.
    while (!systemFolder.empty() && systemFolder.back() == '/')
    {
        systemFolder.pop_back();
    }
    const std::string path = Normalised(fileName);
    const size_t slash = path.rfind('/');
    // Only a file directly in the system folder counts. For ".../system32/sub/d3d9.dll" the part
    // before the last slash ends in "/sub" and differs. A bare name with no slash is refused too.
    if (slash == std::string::npos || path.substr(0, slash) != systemFolder)
    {
        return std::nullopt;
    }
    const auto installed = varnholm::dxdiag::CurrentInstalledDirectX();
    // The name is already lower-case after Normalised, which matches the map's lower-case keys.
    const auto found = installed.systemFiles.find(path.substr(slash + 1));
    if (found == installed.systemFiles.end())
    {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle)
{
    // handle is zeroed before the lookup, so it is also zero when the call fails.
    if (handle)
    {
        *handle = 0;
    }
    if (!VersionOf(fileName))
    {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    // Every known file reports the same size, because the block holds only the tag, the size and
    // the fixed information.
    return kBlockSize;
}

BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD length, LPVOID data)
{
    const auto version = VersionOf(fileName);
    if (!version)
    {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    // The version is checked first, so an unknown file reports not-found even when the buffer is
    // null or short.
    if (!data || length < kBlockSize)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    VS_FIXEDFILEINFO info{};
    info.dwSignature = VS_FFI_SIGNATURE;
    info.dwStrucVersion = VS_FFI_STRUCVERSION;
    // Each DWORD packs two 16-bit words, high word first. For 5.3.2600.2180, MS is 0x00050003 and
    // LS is 0x0A280884.
    info.dwFileVersionMS = (DWORD{version->major} << 16) | version->minor;
    info.dwFileVersionLS = (DWORD{version->build} << 16) | version->revision;
    info.dwProductVersionMS = info.dwFileVersionMS;
    info.dwProductVersionLS = info.dwFileVersionLS;
    info.dwFileOS = VOS_NT_WINDOWS32;
    info.dwFileType = VFT_DLL;
    auto* bytes = static_cast<BYTE*>(data);
    std::memcpy(bytes, kBlockTag, sizeof(kBlockTag));
    // The size is stored in native byte order; VerQueryValueA reads it back with memcpy the same
    // way.
    std::memcpy(bytes + sizeof(kBlockTag), &kBlockSize, sizeof(kBlockSize));
    std::memcpy(bytes + kFixedInfoOffset, &info, sizeof(info));
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length)
{
    if (!block || !subBlock || !buffer || !length)
    {
        return FALSE;
    }
    const auto* bytes = static_cast<const BYTE*>(block);
    DWORD size = 0;
    // block must have at least eight readable bytes, because the size is read before anything else
    // is checked.
    std::memcpy(&size, bytes + sizeof(kBlockTag), sizeof(size));
    // Only the root sub-block, a single backslash, is answered.
    if (std::memcmp(bytes, kBlockTag, sizeof(kBlockTag)) != 0 || size != kBlockSize ||
        std::strcmp(subBlock, "\\") != 0)
    {
        *buffer = nullptr;
        *length = 0;
        return FALSE;
    }
    *buffer = const_cast<BYTE*>(bytes + kFixedInfoOffset);
    *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}
