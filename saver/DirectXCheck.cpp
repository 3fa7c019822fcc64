/*
 * Finds the installed DirectX version with two probes and reports it packed and as text. The first
 * probe asks the DxDiag COM provider's system-information container for the major, minor and
 * letter properties, with small owners that release variants, interfaces and the COM session on
 * every return. The second reads the file versions of system libraries against a table, where the
 * last matching row wins, and treats a present d3d9.dll as 9.0. DetectDirectXVersion uses the
 * second only when the first fails, and the file also holds the missing-DirectX dialog procedure
 * and the page opener.
 */
#include "saver/DirectXCheck.h"

#include <cstdio>
#include <string>
#include <vector>

#include "dxdiag.h"
#include "foundation/String.h"
#include "winver.h"

namespace
{

constexpr int kLetterBufferSize = 10;

// Reads one property into an initialised variant and releases what it holds.
class Variant
{
public:
    Variant() { VariantInit(&value_); }
    ~Variant() { VariantClear(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    // Overloading unary & lets &value hand GetProp the inner VARIANT directly, so the wrapper's
    // own address cannot be taken this way.
    VARIANT* operator&() { return &value_; }
    const VARIANT& operator*() const { return value_; }

private:
    VARIANT value_;
};

// Releases a COM interface when it leaves scope.
template <typename Interface>
class ComRef
{
public:
    ComRef() = default;
    ~ComRef()
    {
        if (pointer_)
        {
            pointer_->Release();
        }
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    Interface** Out() { return &pointer_; }
    void** OutVoid() { return reinterpret_cast<void**>(&pointer_); }
    Interface* operator->() const { return pointer_; }

private:
    Interface* pointer_ = nullptr;
};

bool ReadNumber(IDxDiagContainer* container, const WCHAR* name, DWORD* out)
{
    Variant value;
    // Only an unsigned 32-bit property counts; any other type fails the read rather than being
    // converted.
    if (FAILED(container->GetProp(name, &value)) || (*value).vt != VT_UI4)
    {
        return false;
    }
    *out = (*value).ulVal;
    return true;
}

bool ReadLetter(IDxDiagContainer* container, const WCHAR* name, char* out)
{
    Variant value;
    if (FAILED(container->GetProp(name, &value)) || (*value).vt != VT_BSTR)
    {
        return false;
    }
    // At most nine bytes are converted, so the last byte stays zero; a null or empty string leaves
    // text[0] at 0, and the letter read is then 0.
    char text[kLetterBufferSize] = {};
    if ((*value).bstrVal)
    {
        WideCharToMultiByte(CP_ACP, 0, (*value).bstrVal, -1, text, kLetterBufferSize - 1, nullptr, nullptr);
    }
    *out = text[0];
    return true;
}

// The COM session of the first probe: uninitialised only when it was initialised.
class ComSession
{
public:
    // CoInitialize returning S_FALSE means COM was already initialised on this thread; that also
    // counts as success and still needs the matching CoUninitialize.
    ComSession() : initialised_(SUCCEEDED(CoInitialize(nullptr))) {}
    ~ComSession()
    {
        if (initialised_)
        {
            CoUninitialize();
        }
    }
    ComSession(const ComSession&) = delete;
    ComSession& operator=(const ComSession&) = delete;

private:
    const bool initialised_;
};

// A file version a.b.c.d as two 32-bit halves, compared as one 64-bit number.
struct Version
{
    uint64_t value = 0;
    constexpr Version() = default;
    constexpr Version(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
        : value((uint64_t{a} << 48) | (uint64_t{b} << 32) | (uint64_t{c} << 16) | d)
    {
    }
    constexpr uint16_t Major() const { return static_cast<uint16_t>(value >> 48); }
};

// One row of the file-version table: when the file's version is at least the
// row's minimum for its major word, DirectX is at least the row's version.
struct DllRow
{
    const char* file;
    Version minimumMajor4;  // the minimum when the file's major word is 4 (or any, when no major-5 minimum)
    Version minimumMajor5;  // the minimum when the major word is 5; zero: only the first applies
    DWORD major;
    DWORD minor;
    char letter;
};

// Rows are scanned in order and every row that holds overwrites the result, so a later row's
// version wins over an earlier one's.
constexpr DllRow kDllRows[] = {
    {"ddraw.dll", {4, 2, 0, 95}, {}, 1, 0, ' '},
    {"ddraw.dll", {4, 3, 0, 1096}, {}, 2, 0, ' '},
    {"ddraw.dll", {4, 4, 0, 68}, {}, 3, 0, ' '},
    {"d3drg8x.dll", {4, 4, 0, 70}, {}, 3, 0, 'a'},
    {"ddraw.dll", {4, 5, 0, 155}, {}, 5, 0, ' '},
    {"ddraw.dll", {4, 6, 0, 318}, {}, 6, 0, ' '},
    {"ddraw.dll", {4, 6, 0, 436}, {}, 6, 1, ' '},
    {"dplayx.dll", {4, 6, 3, 518}, {}, 6, 1, 'a'},
    {"ddraw.dll", {4, 7, 0, 700}, {}, 7, 0, ' '},
    {"dinput.dll", {4, 7, 0, 716}, {}, 7, 0, 'a'},
    {"ddraw.dll", {4, 8, 0, 400}, {5, 1, 2258, 400}, 8, 0, ' '},
    {"d3d8.dll", {4, 8, 1, 881}, {5, 1, 2600, 881}, 8, 1, ' '},
    {"d3d8.dll", {4, 8, 1, 901}, {5, 1, 2600, 901}, 8, 1, 'a'},
    {"mpg2splt.ax", {6, 3, 1, 885}, {}, 8, 1, 'b'},
    {"dpnet.dll", {4, 9, 0, 134}, {5, 2, 3677, 134}, 8, 2, ' '},
};

bool RowHolds(const DllRow& row, Version version)
{
    // Without a major-5 minimum the plain comparison applies to any major word, so a file with a
    // higher major word passes too.
    if (row.minimumMajor5.value == 0)
    {
        return version.value >= row.minimumMajor4.value;
    }
    if (version.Major() == 4)
    {
        return version.value >= row.minimumMajor4.value;
    }
    if (version.Major() == 5)
    {
        return version.value >= row.minimumMajor5.value;
    }
    // With both minimums set, a major word other than 4 or 5 matches neither, and the row does not
    // hold.
    return false;
}

// The fixed file version of a file, false when it has no readable version information.
bool ReadFileVersion(const std::string& path, Version* version)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0)
    {
        return false;
    }
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data()))
    {
        return false;
    }
    void* fixed = nullptr;
    UINT length = 0;
    // The root block "\\" is the fixed file information; a missing or short block counts as no
    // version.
    if (!VerQueryValueA(block.data(), "\\", &fixed, &length) || !fixed || length < sizeof(VS_FIXEDFILEINFO))
    {
        return false;
    }
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    version->value = (uint64_t{info->dwFileVersionMS} << 32) | info->dwFileVersionLS;
    return true;
}

}  // namespace

HRESULT QueryDxDiagVersion(DWORD* major, DWORD* minor, char* letter)
{
    // Declared first so it is destroyed last, after the interface holders below have released
    // their interfaces.
    ComSession session;
    ComRef<IDxDiagProvider> provider;
    if (FAILED(CoCreateInstance(CLSID_DxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, IID_IDxDiagProvider,
                                provider.OutVoid())))
    {
        return E_FAIL;
    }
    DXDIAG_INIT_PARAMS parameters{sizeof(DXDIAG_INIT_PARAMS), DXDIAG_DX9_SDK_VERSION, FALSE, nullptr};
    ComRef<IDxDiagContainer> root;
    ComRef<IDxDiagContainer> system;
    if (FAILED(provider->Initialize(&parameters)) || FAILED(provider->GetRootContainer(root.Out())) ||
        FAILED(root->GetChildContainer(u"DxDiag_SystemInfo", system.Out())))
    {
        return E_FAIL;
    }
    DWORD readMajor = 0;
    DWORD readMinor = 0;
    char readLetter = 0;
    // The outputs are written only after all three reads succeed, so a failure leaves the caller's
    // values as they were.
    if (!ReadNumber(system.operator->(), u"dwDirectXVersionMajor", &readMajor) ||
        !ReadNumber(system.operator->(), u"dwDirectXVersionMinor", &readMinor) ||
        !ReadLetter(system.operator->(), u"szDirectXVersionLetter", &readLetter))
    {
        return E_FAIL;
    }
    *major = readMajor;
    *minor = readMinor;
    *letter = readLetter;
    return S_OK;
}

HRESULT QueryDllVersions(DWORD* major, DWORD* minor, char* letter)
{
    *major = 0;
    *minor = 0;
    *letter = ' ';
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    // A length of MAX_PATH or more is the size the path would need, so the folder was not read;
    // the result stays 0.0 with a blank letter.
    if (length == 0 || length >= MAX_PATH)
    {
        return S_OK;
    }
    const std::string prefix = std::string(folder, length) + "\\";
    for (const DllRow& row : kDllRows)
    {
        Version version;
        if (ReadFileVersion(prefix + row.file, &version) && RowHolds(row, version))
        {
            *major = row.major;
            *minor = row.minor;
            *letter = row.letter;
        }
    }
    Version d3d9;
    // Any d3d9.dll with readable version information overrides the table's result.
    if (ReadFileVersion(prefix + "d3d9.dll", &d3d9))
    {
        *major = 9;
        *minor = 0;
        *letter = ' ';
    }
    return S_OK;
}

HRESULT DetectDirectXVersion(uint32_t* packedVersion, char* text, int textCapacity)
{
    if (packedVersion)
    {
        *packedVersion = 0;
    }
    if (text && textCapacity > 0)
    {
        text[0] = 0;
    }
    DWORD major = 0;
    DWORD minor = 0;
    char letter = ' ';
    // The file probe runs only when the DxDiag probe fails.
    if (FAILED(QueryDxDiagVersion(&major, &minor, &letter)) &&
        FAILED(QueryDllVersions(&major, &minor, &letter)))
    {
        return E_FAIL;
    }
    // Only an uppercase letter is lowered for packing; the text keeps the letter as reported, and
    // a blank or zero letter adds nothing.
    const char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
    const bool hasLetter = lower >= 'a' && lower <= 'z';
    // For example, 9.0 with letter c packs to (9 * 256 + 0) * 256 + 3 = 0x90003.
    if (packedVersion)
    {
        // Unsigned arithmetic: a provider reporting a huge major wraps instead of overflowing.
        *packedVersion =
            (major * 256u + minor) * 256u + (hasLetter ? static_cast<uint32_t>(lower - 'a' + 1) : 0u);
    }
    if (text && textCapacity > 0)
    {
        if (hasLetter)
        {
            std::snprintf(text, static_cast<size_t>(textCapacity), "%u.%u%c", major, minor, letter);
        }
        else
        {
            std::snprintf(text, static_cast<size_t>(textCapacity), "%u.%u", major, minor);
        }
    }
    return S_OK;
}

INT_PTR CALLBACK DirectXDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message)
    {
        case WM_INITDIALOG:
            // Moves the dialog to a fixed screen position and size; returning TRUE lets the system
            // give focus to the default control.
            SetWindowPos(dialog, nullptr, 300, 300, 390, 131, 0);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            {
                // The button's id becomes the DialogBoxParam result, which the caller compares
                // with IDOK.
                EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

void OpenWebPage(const String& address)
{
    // The "open" verb hands the address to whatever the shell associates with it.
    ShellExecuteA(nullptr, "open", address.Text(), nullptr, nullptr, SW_SHOWNORMAL);
}
