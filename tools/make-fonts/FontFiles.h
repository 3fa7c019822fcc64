#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Bitmap.h"

namespace varnholm::fonts
{

// A bitmap font as the engine reads it: the font file (".fs", props text) naming one charset
// file (".css", props text) that describes the glyph image.
struct FontFiles
{
    // Names the three files; the image is a 256 x 256 RGBA sheet filled with `background`.
    FontFiles(std::string fontName, std::string charsetName, std::string imageName,
              const std::array<uint8_t, 4>& background);

    // The font file: one style of `size` pixels with this font's charset.
    void WriteFontText(const std::string& family, int size);
    // The charset keys every font shares: the image, its format (32-bit with alpha), the grid
    // of cells and the codes 0 to 255; with a colour key when given.
    void WriteCharsetHeader(int cellsPerLine, int cellWidth, int cellHeight, const uint8_t* colorKey = nullptr);

    std::string fontName;     // "sylfaen.fs"
    std::string fontText;
    std::string charsetName;  // "sylfaen_eng_14.css"
    std::string charsetText;
    std::string imageName;    // "sylfaen_eng_14.png"
    media::Bitmap image;
    std::string summary;      // one line on the sizes chosen, for the tool's output
};

}  // namespace varnholm::fonts
