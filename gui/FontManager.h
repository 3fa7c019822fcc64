#pragma once
// Every loaded bitmap font, keyed by size: text boxes and markup ask it for
// the charset that covers a character in a given style.
//
// Font files (".fs", props text):
//   Styles[i].Size      the style's size (14)
//   Styles[i].Bold      bold when greater than 0; Styles[i].Italic likewise
//   Styles[i].FontName  the style's font name
//   Styles[i].Charsets  array of charset (".css") file names, found beside
//                       the font file or through the search path

#include <cstdint>
#include <memory>
#include <vector>

#include "data/FileRef.h"
#include "data/SearchPath.h"
#include "foundation/List.h"
#include "foundation/OrderedMap.h"
#include "foundation/Status.h"
#include "gui/Charset.h"
#include "gui/TextStyle.h"

using CharsetList = List<Charset*>;

class FontManager
{
public:
    FontManager() = default;
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // Loads a font file (resolved through the manager's search path plus
    // extra; the font's own folder is searched for its charsets). Each style
    // with charsets replaces the charset list of a font of its size; earlier
    // lists and their charsets stay alive (text may still point into them)
    // until the manager dies. StatusFail when the file cannot be found, read
    // or parsed, or when a charset failed (the font still holds it).
    Status LoadFont(const FileRef& ref, SearchPath* extra = nullptr);

    // The charsets of the font of the style's size, else of the smallest
    // size above it, else of the largest below; null when no font is loaded.
    const CharsetList* FindFont(const TextStyle& style) const;
    // The first charset of the style's font that covers the character (low
    // 16 bits); null when none does.
    Charset* FindCharset(std::int32_t character, const TextStyle& style) const;
    // The first charset of the font with the smallest size; null when none.
    Charset* GetDefaultCharset() const;

    // Searched first for font files.
    SearchPath& GetSearchPath() { return searchPath_; }

private:
    struct Font
    {
        TextStyle style;  // as first stored under its size
        CharsetList* charsets = nullptr;
    };

    CharsetList* NewList();
    static TextStyle ReadStyle(const class PropsNode& definition);

    SearchPath searchPath_;
    OrderedMap<std::int32_t, Font> fonts_{true};
    // Every list and charset ever made, replaced ones included.
    std::vector<std::unique_ptr<CharsetList>> lists_;
    std::vector<std::unique_ptr<Charset>> charsets_;
};

// The program's font manager, built before the entry function runs.
extern FontManager TheFontManager;
