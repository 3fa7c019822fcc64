// Length-prefixed strings and variants.

#include <cstdlib>
#include <cstring>

#include "oleauto.h"

namespace
{

// text must not be null; SysAllocString checks this before calling.
size_t Length(const OLECHAR* text)
{
    size_t length = 0;
    while (text[length] != 0)
    {
        ++length;
    }
    return length;
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // Byte count, characters and terminator in one block; the BSTR points
    // past the count.
    if (length > (0x7FFFFFFFu - sizeof(DWORD)) / sizeof(OLECHAR) - 1)
    {
        // This limit keeps the total block within 0x7FFFFFFF bytes. With two-byte characters the
        // largest allowed length is (0x7FFFFFFF − 4) / 2 − 1 = 0x3FFFFFFC.
        return nullptr;
    }
    // calloc zeroes the block, so with null text the characters and the terminator are already
    // zero.
    auto* block = static_cast<BYTE*>(std::calloc(1, sizeof(DWORD) + (length + 1) * sizeof(OLECHAR)));
    if (!block)
    {
        return nullptr;
    }
    // The prefix holds bytes, not characters: 5 characters store 10.
    const DWORD bytes = length * sizeof(OLECHAR);
    std::memcpy(block, &bytes, sizeof(bytes));
    auto* characters = reinterpret_cast<OLECHAR*>(block + sizeof(DWORD));
    if (text)
    {
        std::memcpy(characters, text, bytes);
    }
    // The returned pointer sits four bytes into the block. SysFreeString and SysStringLen step
    // back to the prefix.
    return characters;
}

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
    {
        return nullptr;
    }
    const size_t length = Length(text);
    // This cap only keeps the cast to UINT exact; SysAllocStringLen applies the tighter limit.
    return length > 0x3FFFFFFFu ? nullptr : SysAllocStringLen(text, static_cast<UINT>(length));
}

void SysFreeString(BSTR text)
{
    if (text)
    {
        std::free(reinterpret_cast<BYTE*>(text) - sizeof(DWORD));
    }
}

UINT SysStringLen(BSTR text)
{
    if (!text)
    {
        return 0;
    }
    DWORD bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const BYTE*>(text) - sizeof(DWORD), sizeof(bytes));
    // The byte count is halved back to characters: 10 bytes give 5.
    return bytes / sizeof(OLECHAR);
}

void VariantInit(VARIANTARG* variant)
{
    if (variant)
    {
        // The reserved words and the whole value union are zeroed too, not just vt.
        std::memset(variant, 0, sizeof(*variant));
        variant->vt = VT_EMPTY;
    }
}

HRESULT VariantClear(VARIANTARG* variant)
{
    if (!variant)
    {
        return E_INVALIDARG;
    }
    // Among the types shown, only VT_BSTR owns memory that must be freed.
    if (variant->vt == VT_BSTR)
    {
        SysFreeString(variant->bstrVal);
    }
    VariantInit(variant);
    return S_OK;
}
