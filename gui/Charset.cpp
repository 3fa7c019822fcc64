/*
 * Loads one bitmap-font charset from a props file and answers per-character glyph size and
 * texture-rectangle queries. Load runs fixed steps in order: ReadLayout checks the character range
 * and grid, ReadSizes makes one width and one rectangle entry per character, RequestTexture
 * fetches the texture and records its pixel size, PlaceGrid derives each rectangle from the cell
 * grid, and ReadRects overrides chosen glyphs with explicit rectangles. PlaceGrid reads texture_
 * and divides by its size, so it runs only after a texture was found. Queries map a character
 * through IndexOf into widths_ and rects_.
 */
#include "gui/Charset.h"

#include <algorithm>

#include "data/PropsNode.h"
#include "data/PropsParser.h"
#include "device/FormatFacts.h"
#include "foundation/Log.h"
#include "render/Texture.h"
#include "render/TextureManager.h"
#include "render/TextureRequest.h"

namespace
{

// Only the low 16 bits select a character: 0x10041 is looked up as 0x41.
constexpr std::int32_t kCharacterMask = 0xFFFF;
constexpr std::int32_t kLastCode = 0xFFFF;
constexpr UvRect kNoGlyph{0.0f, 0.0f, 0.0f, 0.0f};

// absent is returned only when the key is missing; a present key always gives its GetInt.
std::int32_t IntOr(const PropsNode& node, const char* key, std::int32_t absent)
{
    const PropsNode* child = node.FindChild(String(key));
    return child != nullptr ? child->GetInt() : absent;
}

// Element "index" of an array, or the child named alias.
std::int32_t ElementOr0(const PropsNode& array, const char* index, const char* alias)
{
    // The array element is tried first, then the alias name.
    const PropsNode* child = array.FindChild(String(index));
    if (child == nullptr)
        child = array.FindChild(String(alias));
    return child != nullptr ? child->GetInt() : 0;
}

// An array(r, g, b) is the opaque colour; a single value the 32-bit colour itself.
D3DCOLOR ReadColorKey(const PropsNode* key)
{
    if (key == nullptr)
        return 0;
    // A single value keeps its own top byte as alpha, unlike the array form.
    if (key->kind == PropsNode::KindValue)
        return static_cast<D3DCOLOR>(key->GetInt());
    const auto r = static_cast<std::uint32_t>(ElementOr0(*key, "0", "r"));
    const auto g = static_cast<std::uint32_t>(ElementOr0(*key, "1", "g"));
    const auto b = static_cast<std::uint32_t>(ElementOr0(*key, "2", "b"));
    // Alpha is always 0xFF here: r 255, g 128, b 0 gives 0xFF000000 + 0xFF0000 + 0x8000 =
    // 0xFFFF8000.
    return 0xFF000000u + r * 65536u + g * 256u + b;
}

template <typename Visit>
void ForEachChild(const PropsNode& node, Visit visit)
{
    const auto* entry = node.first;
    for (int i = 0; i < node.count; ++i, entry = entry->next)
        visit(entry->key, *entry->value);
}

}  // namespace

Status Charset::Load(const FileRef& ref, SearchPath* extra)
{
    // A local path: the extra folders come first, the charset's own folder is added after them.
    SearchPath searchPath;
    FileRef file = ref;
    if (extra != nullptr)
    {
        searchPath.AddAll(*extra);
        if (!searchPath.Resolve(file))
            return StatusFail;
    }
    // The folder of the resolved file, so a texture named relative to the charset file is found.
    searchPath.Add(file.GetFolder());

    PropsNode document;
    // ReadLayout must pass before ReadSizes, which sizes its arrays from the character range.
    if (!PropsParser::ParseFile(file, document, &searchPath) || !ReadLayout(document))
        return StatusFail;
    ReadSizes(document.FindChild(String("Sizes")));
    RequestTexture(document, searchPath);
    // Returning here skips PlaceGrid and ReadRects, so every rectangle stays zero while Sizes
    // widths are kept.
    if (texture_ == nullptr)
    {
        Log(String("Error: font texture loading failed\n"));
        return StatusOkStop;
    }
    PlaceGrid();
    ReadRects(document.FindChild(String("Rects")));
    return StatusOk;
}

bool Charset::ReadLayout(const PropsNode& file)
{
    // The default of 0 fails the check below, which makes CharsPerLine required.
    charsPerLine_ = IntOr(file, "CharsPerLine", 0);
    charWidth_ = IntOr(file, "CharWidth", 14);
    charHeight_ = IntOr(file, "CharHeight", 14);
    firstChar_ = IntOr(file, "StartChar", 0);
    lastChar_ = IntOr(file, "EndChar", 256);
    // Characters are 16-bit codes, and the grid needs at least one cell a row.
    return firstChar_ >= 0 && lastChar_ <= kLastCode && lastChar_ >= firstChar_ && charsPerLine_ >= 1;
}

void Charset::ReadSizes(const PropsNode* sizes)
{
    // Inclusive range: StartChar 32 and EndChar 127 give 96 entries, index 0 being character 32.
    const std::int32_t count = lastChar_ - firstChar_ + 1;
    widths_.Resize(count);
    rects_.Resize(count);
    // Characters missing from Sizes thus have zero width and no rectangle until PlaceGrid or
    // ReadRects fills them.
    std::fill(widths_.begin(), widths_.end(), std::uint8_t{0});
    std::fill(rects_.begin(), rects_.end(), kNoGlyph);
    if (sizes == nullptr)
        return;
    ForEachChild(*sizes, [&](const String& name, const PropsNode& value) {
        std::int32_t index = 0;
        name.ToInt(&index);
        // Widths outside the charset would never be read: they are not kept.
        if (index >= 0 && index < count)
            widths_[index] = static_cast<std::uint8_t>(value.GetInt());
    });
}

void Charset::RequestTexture(const PropsNode& file, SearchPath& searchPath)
{
    // Cleared first, so any early return below leaves no texture, which Load reports.
    texture_ = nullptr;
    const PropsNode* name = file.FindChild(String("Name"));
    if (name == nullptr || name->value.IsEmpty())
        return;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    if (const PropsNode* formatName = file.FindChild(String("Format")))
    {
        // An unknown name keeps A8R8G8B8.
        const D3DFORMAT parsed = ParseFormatName(formatName->value);
        if (parsed != D3DFMT_UNKNOWN)
            format = parsed;
    }

    TextureRequest request;
    request.file = FileRef(name->value);
    request.file.kinds = FileRef::KindDisk | FileRef::KindArchive;
    request.format = format;
    request.colorKey = ReadColorKey(file.FindChild(String("ColorKey")));
    // These flags ask the manager to apply the format and colour key set above.
    request.flags = ReqFormat | ReqColorKey;
    Texture* texture = TheTextureManager.GetTexture(request, &searchPath);
    if (texture == nullptr)
        return;
    // A texture without pixels cannot place a glyph: it counts as not loaded.
    const D3DXIMAGE_INFO info = texture->GetImageInfo();
    if (info.Width == 0 || info.Height == 0)
        return;
    texture_ = texture;
    textureWidth_ = static_cast<float>(info.Width);
    textureHeight_ = static_cast<float>(info.Height);
}

void Charset::PlaceGrid()
{
    // The grid is offset by the origin of the texture's rectangle.
    const Rect& inParent = texture_->GetRect();
    const double left = inParent.left;
    const double top = inParent.top;
    for (std::int32_t i = 0; i < rects_.Count(); ++i)
    {
        // With 16 cells a row, cells 14x14 and index 20: column 4, row 1, so x1 = 56 + left and y1
        // = 14 + top; in a 256-wide texture with left 0, u1 = 56 / 256 = 0.21875.
        const double x1 = static_cast<double>(charWidth_) * (i % charsPerLine_) + left;
        const double y1 = static_cast<double>(charHeight_) * (i / charsPerLine_) + top;
        const double x2 = x1 + widths_[i];
        const double y2 = y1 + charHeight_;
        rects_[i] = UvRect{static_cast<float>(x1 / textureWidth_), static_cast<float>(y1 / textureHeight_),
                           static_cast<float>(x2 / textureWidth_), static_cast<float>(y2 / textureHeight_)};
    }
}

void Charset::ReadRects(const PropsNode* rects)
{
    if (rects == nullptr)
        return;
    ForEachChild(*rects, [&](const String& name, const PropsNode& value) {
        // Only four-element arrays with a non-empty name are used.
        if (value.count != 4 || name.IsEmpty())
            return;
        // The byte is read unsigned, so bytes 0x80-0xFF are codes 128-255 rather than negative;
        // only one-byte characters can get an explicit rectangle.
        const std::int32_t index = IndexOf(static_cast<unsigned char>(*name.At(0)));
        if (index < 0)
            return;
        const std::int32_t x1 = IntOr(value, "0", 0);
        const std::int32_t y1 = IntOr(value, "1", 0);
        const std::int32_t x2 = IntOr(value, "2", 0);
        const std::int32_t y2 = IntOr(value, "3", 0);
        // The rectangle ends at x2 inclusive: the width counts both ends.
        widths_[index] = static_cast<std::uint8_t>(static_cast<std::int64_t>(x2) - x1 + 1);
        rects_[index] = UvRect{x1 / textureWidth_, y1 / textureHeight_, x2 / textureWidth_, y2 / textureHeight_};
    });
}

std::int32_t Charset::IndexOf(std::int32_t character) const
{
    // The count check makes every character -1 before ReadSizes has sized the arrays.
    const std::int32_t code = character & kCharacterMask;
    if (code < firstChar_ || code > lastChar_ || code - firstChar_ >= widths_.Count())
        return -1;
    return code - firstChar_;
}

bool Charset::Covers(std::int32_t character) const
{
    // Only the range is checked, so a covered character may still have zero width or no rectangle.
    const std::int32_t code = character & kCharacterMask;
    return code >= firstChar_ && code <= lastChar_;
}

Point Charset::GetCharSize(std::int32_t character) const
{
    const std::int32_t index = IndexOf(character);
    if (index < 0)
        return Point(charWidth_, charHeight_);
    return Point(widths_[index], charHeight_);
}

UvRect Charset::GetGlyphRect(std::int32_t character) const
{
    const std::int32_t index = IndexOf(character);
    // Without a texture even an in-range character has no rectangle.
    if (texture_ == nullptr || index < 0)
        return kNoGlyph;
    return rects_[index];
}

UvRect Charset::GetGlyphRectInset(std::int32_t character, float left, float top, float right, float bottom) const
{
    // Checked again so that an absent glyph gives zeros rather than insets applied to zeros.
    if (texture_ == nullptr || IndexOf(character) < 0)
        return kNoGlyph;
    const UvRect glyph = GetGlyphRect(character);
    // Pixel insets become UV offsets: left 1 in a 256-wide texture raises u1 by 1/256.
    return UvRect{glyph.u1 + left / textureWidth_, glyph.v1 + top / textureHeight_, glyph.u2 - right / textureWidth_,
                  glyph.v2 - bottom / textureHeight_};
}
