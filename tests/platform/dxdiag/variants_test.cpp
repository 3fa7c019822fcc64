/*
 * Checks the BSTR and VARIANT helpers behind the provider's properties: stored length and
 * terminator, how null is handled, and VariantClear freeing the string and resetting the type.
 */
#include <gtest/gtest.h>

#include "oleauto.h"

namespace
{

TEST(Variants, StringsKeepTheirLengthAndTerminator)
{
    BSTR text = SysAllocString(u"DirectX");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 7u);
    EXPECT_EQ(text[7], 0);
    SysFreeString(text);

    // With no source text, a string of length 3 is still made, and its first character is zero.
    BSTR blank = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(SysStringLen(blank), 3u);
    EXPECT_EQ(blank[0], 0);
    SysFreeString(blank);

    // Null input gives a null string, a length of 0, and a free that does nothing.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Variants, ClearFreesTheStringAndEmptiesTheVariant)
{
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(value.vt, VT_EMPTY);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"c");
    EXPECT_EQ(VariantClear(&value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY);
    // A null variant pointer is refused and not dereferenced.
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

}  // namespace
