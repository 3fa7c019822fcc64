/*
 * Checks ScanCodeFromSdl, which turns SDL scancodes into DirectInput DIK byte codes. The tests
 * cover a table of known keys, zero for keys without a code and for values out of range, a
 * distinct code for every letter and digit, and agreement with the scan code and extended flag
 * that KeyNamesFor attaches to translated key messages.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/dinput8/scan_codes.h"

namespace
{

using varnholm::dinput8::ScanCodeFromSdl;

TEST(ScanCodes, PhysicalKeysGetTheirDirectInputCodes)
{
    // Extended keys appear with 0x80 added to their scan code; for example keypad Enter is 0x9C,
    // which is Return's 0x1C plus 0x80.
    const struct
    {
        SDL_Scancode sdl;
        BYTE dik;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},      {SDL_SCANCODE_1, 2},
        {SDL_SCANCODE_0, 11},          {SDL_SCANCODE_Q, 16},
        {SDL_SCANCODE_A, 30},          {SDL_SCANCODE_Z, 44},
        {SDL_SCANCODE_SEMICOLON, 39},  {SDL_SCANCODE_SLASH, 53},
        {SDL_SCANCODE_SPACE, 57},      {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_F1, 59},         {SDL_SCANCODE_F2, 60},
        {SDL_SCANCODE_F3, 61},         {SDL_SCANCODE_F4, 62},
        {SDL_SCANCODE_F6, 64},         {SDL_SCANCODE_F11, 87},
        {SDL_SCANCODE_F12, 88},        {SDL_SCANCODE_KP_7, 0x47},
        {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
        {SDL_SCANCODE_RALT, 0xB8},     {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_UP, 0xC8},       {SDL_SCANCODE_LEFT, 0xCB},
        {SDL_SCANCODE_RIGHT, 0xCD},    {SDL_SCANCODE_DOWN, 0xD0},
        {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_DELETE, 0xD3},
        {SDL_SCANCODE_LGUI, 0xDB},     {SDL_SCANCODE_PRINTSCREEN, 0xB7},
        {SDL_SCANCODE_PAUSE, 0xC5},    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ScanCodeFromSdl(c.sdl), c.dik) << static_cast<int>(c.sdl);
    }
}

TEST(ScanCodes, KeysWithoutCodeAndOutOfRangeValuesGiveZero)
{
    EXPECT_EQ(ScanCodeFromSdl(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(ScanCodeFromSdl(SDL_SCANCODE_F24), 0);
    // Both values lie at or past SDL_NUM_SCANCODES, the end of the SDL range, and still have to
    // give zero instead of reading past the table.
    EXPECT_EQ(ScanCodeFromSdl(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)), 0);
    EXPECT_EQ(ScanCodeFromSdl(static_cast<SDL_Scancode>(100000)), 0);
}

TEST(ScanCodes, EveryLetterAndDigitHasItsOwnCode)
{
    // Two physical keys sharing a code would make one of them unreadable.
    std::map<BYTE, SDL_Scancode> seen;
    // SDL numbers A to Z, then 1 to 9, then 0 in one run, so this loop visits 26 letters and 10
    // digits, which is the 36 checked below.
    for (int sdl = SDL_SCANCODE_A; sdl <= SDL_SCANCODE_0; ++sdl)
    {
        const BYTE code = ScanCodeFromSdl(static_cast<SDL_Scancode>(sdl));
        ASSERT_NE(code, 0) << sdl;
        // emplace returns false in .second when the code is already taken by an earlier key.
        EXPECT_TRUE(seen.emplace(code, static_cast<SDL_Scancode>(sdl)).second) << sdl;
    }
    EXPECT_EQ(seen.size(), 36u);
}

}  // namespace

#include "platform/win32/event_translation.h"

namespace
{

TEST(ScanCodes, AgreeWithTheScanCodesOfTranslatedKeyMessages)
{
    // Key messages carry the scan code and the extended flag the DirectInput
    // devices turn into DIK codes; both must name each key alike.
    for (int sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl)
    {
        const auto key = varnholm::win32::KeyNamesFor(static_cast<SDL_Scancode>(sdl), true);
        // A scan code of 0 means the message carries no code for this key, so there is nothing to
        // compare.
        if (key.scanCode == 0)
        {
            continue;
        }
        // For example a key with scan code 0x4B and the extended flag set gives 0xCB, the byte the
        // DirectInput device would report.
        const BYTE fromMessage = static_cast<BYTE>(key.scanCode | (key.extended ? 0x80 : 0));
        EXPECT_EQ(ScanCodeFromSdl(static_cast<SDL_Scancode>(sdl)), fromMessage) << "SDL scancode " << sdl;
    }
}

}  // namespace
