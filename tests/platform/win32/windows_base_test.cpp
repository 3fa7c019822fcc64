/*
 * Checks the Windows base header against the Win32 data model: type sizes at compile time, the
 * word and byte packing macros, and how HRESULTs are built and tested.
 */
#include <gtest/gtest.h>

#include "windows_base.h"

TEST(WindowsBase, TypesKeepTheWindowsDataModel)
{
    static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(WORD) == 2);
    static_assert(sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*));
    static_assert(sizeof(GUID) == 16 && sizeof(RECT) == 16);
    SUCCEED();
}

TEST(WindowsBase, WordPackingSplitsAndJoinsSixteenBitHalves)
{
    const LPARAM packed = MAKELPARAM(0xFFFF, 0x1234);
    EXPECT_EQ(LOWORD(packed), 0xFFFF);
    EXPECT_EQ(HIWORD(packed), 0x1234);
    EXPECT_EQ(static_cast<DWORD>(MAKELONG(1, 2)), 0x00020001u);
    EXPECT_EQ(LOBYTE(0xABCD), 0xCD);
    EXPECT_EQ(HIBYTE(0xABCD), 0xAB);
}

TEST(WindowsBase, ResultCodesFollowTheSeverityBit)
{
    EXPECT_TRUE(SUCCEEDED(S_OK));
    // S_FALSE is nonzero but still succeeds, because only the sign bit decides.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
    // Severity 1 sets bit 31, facility 0x876 shifts to 0x08760000 and code 2156 is 0x086C, so
    // together they make 0x8876086C.
    EXPECT_EQ(MAKE_HRESULT(1, 0x876, 2156), static_cast<HRESULT>(0x8876086Cu));
}
