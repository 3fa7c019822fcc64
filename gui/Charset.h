#pragma once
// One charset of a bitmap font: the glyph texture and, for every character it
// covers, the glyph's width and its rectangle in the texture.
//
// Charset files (".css", props text):
//   Name          glyph texture file, looked up like any texture (none: no texture)
//   Format        format to create the texture in, a "D3DFMT_" name (A8R8G8B8)
//   ColorKey      array(r, g, b) (elements "0"/"r", "1"/"g", "2"/"b"), an opaque
//                 colour made transparent; or one integer, the 32-bit colour itself
//   CharsPerLine  glyph cells per texture row (required, at least 1)
//   CharWidth     cell width (14), also the width of characters outside the charset
//   CharHeight    cell height (14), every glyph's height
//   StartChar     first character (0), EndChar last one (256), within 0..65535
//   Sizes         glyph widths by index from the first character: an array, or
//                 entries Sizes["n"]; a name that is not a number is index 0
//   Rects["c"]    array(x1, y1, x2, y2): the explicit texture rectangle of the
//                 character c (the name's first byte), x2 and y2 inclusive
// Without an explicit rectangle a glyph is its width wide at the left of its
// cell: cells are CharWidth x CharHeight, CharsPerLine to a row.

#include <cstdint>

#include "data/FileRef.h"
#include "data/SearchPath.h"
#include "foundation/Array.h"
#include "foundation/Point.h"
#include "foundation/Status.h"
#include "render/TextureAnimation.h"

class PropsNode;
class Texture;

class Charset
{
public:
    Charset() = default;
    Charset(const Charset&) = delete;
    Charset& operator=(const Charset&) = delete;

    // Reads a charset file (resolved through extra when given; the file's own
    // folder is searched too) and asks the TextureManager for its texture.
    // StatusFail for a file that cannot be found, read or parsed and for bad
    // character ranges or cell counts; StatusOkStop when the charset loaded
    // but has no texture (its rectangles are then all zero); else StatusOk.
    Status Load(const FileRef& ref, SearchPath* extra = nullptr);

    // Width and height of a character's glyph in pixels (low 16 bits of the
    // code); the cell size for characters outside the charset.
    Point GetCharSize(std::int32_t character) const;
    // The glyph's texture rectangle; zeros without a texture or outside the charset.
    UvRect GetGlyphRect(std::int32_t character) const;
    // The glyph rectangle shrunk by the given pixel amounts on each side.
    UvRect GetGlyphRectInset(std::int32_t character, float left, float top, float right, float bottom) const;

    bool Covers(std::int32_t character) const;
    Texture* GetTexture() const { return texture_; }
    std::int32_t GetCharHeight() const { return charHeight_; }
    std::int32_t GetCharWidth() const { return charWidth_; }
    std::int32_t GetFirstChar() const { return firstChar_; }
    std::int32_t GetLastChar() const { return lastChar_; }

private:
    bool ReadLayout(const PropsNode& file);
    void ReadSizes(const PropsNode* sizes);
    void RequestTexture(const PropsNode& file, SearchPath& searchPath);
    void PlaceGrid();
    void ReadRects(const PropsNode* rects);
    // The index of a character's entries, or -1 outside the charset.
    std::int32_t IndexOf(std::int32_t character) const;

    std::int32_t firstChar_ = 0;
    std::int32_t lastChar_ = 256;
    std::int32_t charsPerLine_ = 0;
    Texture* texture_ = nullptr;  // owned by the TextureManager
    float textureWidth_ = 0.0f;
    float textureHeight_ = 0.0f;
    Array<std::uint8_t> widths_;
    Array<UvRect> rects_;
    std::int32_t charWidth_ = 14;
    std::int32_t charHeight_ = 14;
};
