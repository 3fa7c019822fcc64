#pragma once
// The fixture fonts, loaded once per process into the program's FontManager.
//
// Size 14, characters 0..255: cells 16 x 16, 16 to a texture row; every
// glyph 8 pixels wide except the blank and the tab (4), 'W' (12) and 'H'
// (16); glyph height 16. Size 64, the digits only: 32 x 64 cells, 4 to a
// row. With textures, glyphs are solid white blocks of their width on a
// transparent texture, except 'H', whose left half is red and right half
// green, so that a glyph cut to its visible part can be told from a squeezed one.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/TempFolder.h"
#include "gui/FontManager.h"

namespace fixture_font
{

inline constexpr std::int32_t kCell = 16;
inline constexpr std::int32_t kGlyphHeight = 16;
inline constexpr std::int32_t kWidth = 8;
inline constexpr std::int32_t kBlankWidth = 4;
inline constexpr std::int32_t kWideW = 12;
inline constexpr std::int32_t kWideH = 16;
inline constexpr std::int32_t kBigWidth = 32;
inline constexpr std::int32_t kBigHeight = 64;

inline std::int32_t WidthOf(char16_t c)
{
    switch (c)
    {
    case u' ':
    case u'\t':
        return kBlankWidth;
    case u'W':
        return kWideW;
    case u'H':
        return kWideH;
    default:
        return kWidth;
    }
}

// The glyph texture of the size-14 font, 256 x 256 ARGB.
inline std::vector<std::uint32_t> SmallGlyphPixels()
{
    std::vector<std::uint32_t> argb(256 * 256, 0x00FFFFFFu);
    for (int code = 0; code < 256; ++code)
    {
        const int x0 = (code % 16) * kCell;
        const int y0 = (code / 16) * kCell;
        const int width = WidthOf(static_cast<char16_t>(code));
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < width; ++x)
            {
                std::uint32_t colour = 0xFFFFFFFFu;
                if (code == 'H')
                    colour = x < width / 2 ? 0xFFFF0000u : 0xFF00FF00u;
                argb[static_cast<std::size_t>(y0 + y) * 256 + x0 + x] = colour;
            }
    }
    return argb;
}

inline std::string SmallCharset(bool withTexture)
{
    std::string text = withTexture ? "Name = \"glyphs14.png\";" : "";
    text += "CharWidth = 16; CharHeight = 16; CharsPerLine = 16; StartChar = 0; EndChar = 255; Sizes = array(";
    for (int code = 0; code < 256; ++code)
        text += (code > 0 ? ", " : "") + std::to_string(WidthOf(static_cast<char16_t>(code)));
    return text + ");";
}

inline std::string BigCharset(bool withTexture)
{
    std::string text = withTexture ? "Name = \"glyphs64.png\";" : "";
    return text + "CharWidth = 32; CharHeight = 64; CharsPerLine = 4; StartChar = 48; EndChar = 57;"
                  "Sizes = array(32, 32, 32, 32, 32, 32, 32, 32, 32, 32);";
}

inline const char kFont[] =
    "Styles[0].Size = 14; Styles[0].Charsets = array(\"fixture14.css\");"
    "Styles[1].Size = 64; Styles[1].Charsets = array(\"fixture64.css\");";

// Writes the font files (with the glyph textures encoded by writePng, or
// without textures when it is null) and loads them, once per process.
template <typename PngWriter>
inline void Load(PngWriter writePng)
{
    static TempFolder* folder = nullptr;
    if (folder != nullptr)
        return;
    folder = new TempFolder;  // kept for the process: textures may be made again after a reset
    const bool withTextures = writePng != nullptr;
    folder->Write("fixture.fs", kFont);
    folder->Write("fixture14.css", SmallCharset(withTextures));
    folder->Write("fixture64.css", BigCharset(withTextures));
    if (withTextures)
    {
        folder->Write("glyphs14.png", writePng(256, 256, SmallGlyphPixels()));
        folder->Write("glyphs64.png", writePng(128, 192, std::vector<std::uint32_t>(128 * 192, 0xFFFFFFFFu)));
    }
    SearchPath searchPath;
    searchPath.Add(FileRef(folder->Path().string().c_str()));
    if (TheFontManager.LoadFont(FileRef("fixture.fs"), &searchPath).Failed())
        std::abort();
}

// Without textures: for layout, which needs only the glyph sizes.
inline void LoadWithoutTextures()
{
    Load(static_cast<std::string (*)(int, int, const std::vector<std::uint32_t>&)>(nullptr));
}

}  // namespace fixture_font
