#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnholm::fonts
{

// One glyph rendered as 8-bit coverage, with its placement relative to the pen position on the
// baseline (pixels; y grows downwards in the image, upwards in `top`).
struct Glyph
{
    int advance = 0;  // pixels the pen moves on
    int left = 0;     // from the pen to the image's left column
    int top = 0;      // from the baseline up to the image's top row
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;  // width x height, rows top to bottom

    uint8_t At(int x, int y) const { return coverage[static_cast<size_t>(y) * width + x]; }
    int Bottom() const { return height - top; }  // rows below the baseline
};

// A scalable font file read through FreeType, rendered at one size at a time with light
// hinting (vertical only, so shapes keep their proportions) and grey-scale coverage.
class FontFace
{
public:
    // Throws std::runtime_error when the file cannot be read as a font.
    explicit FontFace(const std::string& path);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // The size of the em square in pixels, to 1/64 of a pixel.
    void SetPixelSize(double pixels);
    bool HasGlyph(uint32_t codePoint) const;
    // Throws std::runtime_error when the glyph cannot be rendered.
    Glyph Render(uint32_t codePoint) const;
    const std::string& FamilyName() const { return family_; }

private:
    struct Library;
    Library* library_ = nullptr;
    std::string family_;
};

}  // namespace varnholm::fonts
