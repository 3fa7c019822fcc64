/*
 * Gives the Windows data types fixed widths from <cstdint>, so DWORD and LONG stay 32 bits on
 * every target. Each handle kind is a pointer to its own struct. Macros pack and unpack 16-bit
 * halves of message parameters and turn small integer ids into resource-name pointers. HRESULT
 * codes mark failure by the sign bit. IUnknown is the reference-counted base for COM interfaces.
 */
#pragma once
// The base types, result codes and COM plumbing of the Windows platform, as
// every stand-in under platform/ declares them. Sizes follow the Windows data
// model (LONG and DWORD are 32 bits) so stored values keep their layout.

#include <cstddef>
#include <cstdint>
#include <cstring>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using INT = int;
using UINT = unsigned int;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using BOOL = int;
using BOOLEAN = BYTE;
using CHAR = char;
using WCHAR = char16_t;
using FLOAT = float;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using HRESULT = std::int32_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;

using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE

// Handles are opaque pointer-sized values; each kind is a distinct type.
#define VARNHOLM_DECLARE_HANDLE(name) \
    struct name##__                   \
    {                                 \
        int unused;                   \
    };                                \
    using name = name##__*
// Each kind gets its own struct type, so an HWND cannot be passed where an HKEY is expected;
// HMODULE aliases HINSTANCE, and the void* handles below get no such check.
VARNHOLM_DECLARE_HANDLE(HWND);
VARNHOLM_DECLARE_HANDLE(HINSTANCE);
VARNHOLM_DECLARE_HANDLE(HKEY);
VARNHOLM_DECLARE_HANDLE(HRSRC);
VARNHOLM_DECLARE_HANDLE(HDC);
VARNHOLM_DECLARE_HANDLE(HBITMAP);
VARNHOLM_DECLARE_HANDLE(HCURSOR);
VARNHOLM_DECLARE_HANDLE(HICON);
VARNHOLM_DECLARE_HANDLE(HBRUSH);
VARNHOLM_DECLARE_HANDLE(HMENU);
VARNHOLM_DECLARE_HANDLE(HMONITOR);
using HMODULE = HINSTANCE;
using HGLOBAL = void*;
using HANDLE = void*;
using HGDIOBJ = void*;

// All bits are set, so this differs from null; a failed CreateFileA returns it, not null.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

struct POINT
{
    LONG x;
    LONG y;
};
using LPPOINT = POINT*;

struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;

struct SIZE
{
    LONG cx;
    LONG cy;
};

// QuadPart shares storage with u; its halves read as the low and high 32 bits only on
// little-endian machines.
union LARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

// The fields take 4 + 2 + 2 + 8 bytes with no padding, so sizeof is 16 and the byte comparison
// below sees only real fields.
struct GUID
{
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool operator==(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b)
{
    return !(a == b);
}

// Each half is cut to 16 bits, low in bits 0-15 and high in bits 16-31: MAKELONG(0x1234, 0xABCD)
// is 0xABCD1234, which as a LONG is negative.
#define MAKELONG(low, high)                                                                           \
    (static_cast<LONG>((static_cast<WORD>(static_cast<DWORD_PTR>(low) & 0xffff)) |                    \
                       (static_cast<DWORD>(static_cast<WORD>(static_cast<DWORD_PTR>(high) & 0xffff))) \
                           << 16))
// These read through DWORD_PTR so a pointer-sized LPARAM works; HIWORD takes bits 16-31 only.
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
// The DWORD step stops sign extension on 64-bit targets: MAKELPARAM(0, 0x8000) is 0x80000000, not
// a negative value.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
// Ids become pointer values below 0x10000, and IS_INTRESOURCE tells them from string pointers by
// finding no bits above bit 15; MAKEINTRESOURCEA(10) is pointer value 10.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

// Result codes.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
// Failure is a negative value (bit 31 set), so S_FALSE counts as success.
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
// Severity goes to bit 31, facility from bit 16 up, code in the low bits: MAKE_HRESULT(1, 7, 14)
// gives 0x8007000E, equal to E_OUTOFMEMORY.
#define MAKE_HRESULT(sev, fac, code)                                                         \
    static_cast<HRESULT>((static_cast<DWORD>(sev) << 31) | (static_cast<DWORD>(fac) << 16) | \
                         static_cast<DWORD>(code))

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// The COM base interface: reference counted, released by its last owner.
struct IUnknown
{
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // The destructor is protected, so delete through an IUnknown pointer does not compile; owners
    // let go via Release.
    virtual ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;
inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
