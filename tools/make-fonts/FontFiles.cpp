/*
 * Builds the texts and blank sheet of a bitmap font: the constructor fills every pixel of the 256
 * x 256 four-channel image with one colour, and the two writers set the font and charset texts,
 * the charset header being a start that callers extend with keys such as Sizes.
 */
#include "FontFiles.h"

#include <algorithm>

namespace varnholm::fonts
{
namespace
{

constexpr int kSheet = 256;

}  // namespace

FontFiles::FontFiles(std::string fontName, std::string charsetName, std::string imageName,
                     const std::array<uint8_t, 4>& background)
    : fontName(std::move(fontName)),
      charsetName(std::move(charsetName)),
      imageName(std::move(imageName)),
      image(kSheet, kSheet, 4)
{
    // Steps one whole pixel at a time, copying all four background bytes into it.
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        std::copy(background.begin(), background.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(i));
}

void FontFiles::WriteFontText(const std::string& family, int size)
{
    fontText = "Name = \"" + family + "\";\nStyles = array(object(Size = " + std::to_string(size) +
               ", Charsets = array(\"" + charsetName + "\")));\n";
}

void FontFiles::WriteCharsetHeader(int cellsPerLine, int cellWidth, int cellHeight, const uint8_t* colorKey)
{
    charsetText = "Name = \"" + imageName + "\";\nFormat = \"D3DFMT_A8R8G8B8\";\n";
    // Only the first three bytes of the key are written.
    if (colorKey != nullptr)
        charsetText += "ColorKey = array(" + std::to_string(colorKey[0]) + ", " + std::to_string(colorKey[1]) + ", " +
                       std::to_string(colorKey[2]) + ");\n";
    charsetText += "CharsPerLine = " + std::to_string(cellsPerLine) + ";\nCharWidth = " + std::to_string(cellWidth) +
                   ";\nCharHeight = " + std::to_string(cellHeight) + ";\nStartChar = 0;\nEndChar = 255;\n";
}

}  // namespace varnholm::fonts
