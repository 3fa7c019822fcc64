#pragma once
// Automation strings and variants, as the DxDiag provider hands out values.

#include "windows_base.h"

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
/// A length-prefixed UTF-16 string: the 32-bit byte length sits just before
/// the characters, which are NUL-terminated.
using BSTR = OLECHAR*;

using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE
{
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
};

struct VARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union
    {
        LONG lVal;
        ULONG ulVal;
        LONGLONG llVal;
        ULONGLONG ullVal;
        SHORT iVal;
        USHORT uiVal;
        BYTE bVal;
        INT intVal;
        UINT uintVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

/// Copies a NUL-terminated string into a new BSTR; null for a null source or
/// when memory runs out.
BSTR SysAllocString(const OLECHAR* text);
/// Copies length characters (or leaves them zero when text is null).
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
/// Frees a BSTR; null is ignored.
void SysFreeString(BSTR text);
/// The number of characters in a BSTR; 0 for null.
UINT SysStringLen(BSTR text);

/// Sets the variant to VT_EMPTY.
void VariantInit(VARIANTARG* variant);
/// Frees what the variant owns (its BSTR) and sets it to VT_EMPTY.
HRESULT VariantClear(VARIANTARG* variant);
