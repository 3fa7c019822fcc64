/*
 * Wraps one FreeType library and one face behind FontFace: callers set a pixel size, ask whether a
 * code point has a glyph and render it into an owned 8-bit coverage bitmap. Render uses whichever
 * size was set last, reading the face's glyph slot.
 */
#include "FontFace.h"

#include <cmath>
#include <stdexcept>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace varnholm::fonts
{

struct FontFace::Library
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

FontFace::FontFace(const std::string& path) : library_(new Library)
{
    // On either failure the partly built state is released here, because a constructor that throws
    // never runs the destructor.
    if (FT_Init_FreeType(&library_->library) != 0)
    {
        delete library_;
        throw std::runtime_error("FreeType cannot start");
    }
    if (FT_New_Face(library_->library, path.c_str(), 0, &library_->face) != 0)
    {
        FT_Done_FreeType(library_->library);
        delete library_;
        throw std::runtime_error("not a font file that FreeType reads: " + path);
    }
    // A style named Book is left off, so such a face reports just its family; any other style,
    // such as Bold, follows after a space.
    family_ = library_->face->family_name ? library_->face->family_name : "";
    if (library_->face->style_name && std::string(library_->face->style_name) != "Book")
        family_ += std::string(" ") + library_->face->style_name;
}

FontFace::~FontFace()
{
    FT_Done_Face(library_->face);
    FT_Done_FreeType(library_->library);
    delete library_;
}

void FontFace::SetPixelSize(double pixels)
{
    // At 72 dots per inch a point is a pixel.
    const auto size = static_cast<FT_F26Dot6>(std::lround(pixels * 64.0));
    // Sizes are 26.6 fixed point, so 13.5 pixels is passed as 864.
    if (FT_Set_Char_Size(library_->face, 0, size, 72, 72) != 0)
        throw std::runtime_error("the font cannot be set to " + std::to_string(pixels) + " pixels");
}

bool FontFace::HasGlyph(uint32_t codePoint) const
{
    return FT_Get_Char_Index(library_->face, codePoint) != 0;
}

Glyph FontFace::Render(uint32_t codePoint) const
{
    FT_Face face = library_->face;
    if (FT_Load_Char(face, codePoint, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0 ||
        face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        throw std::runtime_error("cannot render character " + std::to_string(codePoint));
    const FT_GlyphSlot slot = face->glyph;
    Glyph glyph;
    // The advance is also 26.6; adding 32 before the shift rounds to the nearest pixel, so 600
    // (9.375 pixels) gives 9.
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(slot->bitmap.width);
    glyph.height = static_cast<int>(slot->bitmap.rows);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
    for (int y = 0; y < glyph.height; ++y)
    {
        // Rows are stepped by the bitmap's pitch rather than its width, since FreeType may pad
        // each row.
        const unsigned char* row = slot->bitmap.buffer + static_cast<ptrdiff_t>(y) * slot->bitmap.pitch;
        for (int x = 0; x < glyph.width; ++x)
            glyph.coverage[static_cast<size_t>(y) * glyph.width + x] = row[x];
    }
    return glyph;
}

}  // namespace varnholm::fonts
