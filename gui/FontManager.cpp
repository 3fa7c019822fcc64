/*
 * Loads bitmap font files and answers which charset draws a character. LoadFont parses a props
 * file and turns each style under "Styles" into a size-keyed entry, filling its charset list by
 * loading every named charset. Every list and charset it makes is kept in lists_ and charsets_, so
 * replaced ones outlive the swap. FindFont picks a list by size, FindCharset scans that list for
 * coverage, and GetDefaultCharset takes the first map entry's first charset.
 */
#include "gui/FontManager.h"

#include "data/PropsNode.h"
#include "data/PropsParser.h"
#include "foundation/Log.h"

FontManager TheFontManager;

namespace
{

template <typename Visit>
void ForEachChild(const PropsNode& node, Visit visit)
{
    // Walks count entries along the next links from first; entries past count are never visited.
    const auto* entry = node.first;
    for (int i = 0; i < node.count; ++i, entry = entry->next)
        visit(*entry->value);
}

}  // namespace

Status FontManager::LoadFont(const FileRef& ref, SearchPath* extra)
{
    // Works on a copy, so the extra paths and the font's folder never join the manager's own
    // search path.
    SearchPath searchPath = searchPath_;
    if (extra != nullptr)
        searchPath.AddAll(*extra);
    FileRef file = ref;
    if (!searchPath.Resolve(file))
        return StatusFail;
    // Added after resolving, so charset names given relative to the font file are found beside it.
    searchPath.Add(file.GetFolder());

    PropsNode document;
    if (!PropsParser::ParseFile(file, document, &searchPath))
        return StatusFail;

    Status status = StatusOk;
    const PropsNode* styles = document.FindChild(String("Styles"));
    // A file without "Styles" loads nothing yet still succeeds.
    if (styles == nullptr)
        return status;
    ForEachChild(*styles, [&](const PropsNode& definition) {
        const PropsNode* names = definition.FindChild(String("Charsets"));
        // A style with no "Charsets" is skipped entirely and stores no font under its size.
        if (names == nullptr)
            return;
        const TextStyle style = ReadStyle(definition);
        CharsetList* list = NewList();
        // A font of the same size gets the new list but keeps the style it was first stored with.
        if (auto* font = fonts_.Find(style.size))
            font->value.charsets = list;
        else
            fonts_.Insert(style.size, Font{style, list});
        ForEachChild(*names, [&](const PropsNode& name) {
            auto& charset = charsets_.emplace_back(std::make_unique<Charset>());
            FileRef charsetFile(name.value);
            charsetFile.kinds = FileRef::KindDisk | FileRef::KindArchive;
            const Status loaded = charset->Load(charsetFile, &searchPath);
            // A charset that fails to load is still pushed into the list, so the list keeps the
            // file's order; only the returned status records the failure.
            if (loaded.Failed())
                Log("Error: Charset '" + name.value + "' loading failed\n");
            status.Combine(loaded);
            list->Push(charset.get());
        });
    });
    return status;
}

TextStyle FontManager::ReadStyle(const PropsNode& definition)
{
    TextStyle style;
    if (const PropsNode* size = definition.FindChild(String("Size")))
        style.size = size->GetInt();
    if (const PropsNode* bold = definition.FindChild(String("Bold")); bold != nullptr && bold->GetInt() > 0)
        style.flags |= TextStyle::Bold;
    if (const PropsNode* italic = definition.FindChild(String("Italic")); italic != nullptr && italic->GetInt() > 0)
        style.flags |= TextStyle::Italic;
    if (const PropsNode* name = definition.FindChild(String("FontName")))
        style.fontName = WideString::FromString(name->value);
    return style;
}

CharsetList* FontManager::NewList()
{
    return lists_.emplace_back(std::make_unique<CharsetList>()).get();
}

const CharsetList* FontManager::FindFont(const TextStyle& style) const
{
    using Node = OrderedMap<std::int32_t, Font>::Node;
    Node* below = nullptr;
    Node* above = nullptr;
    fonts_.FindBounds(style.size, below, above);
    // When FindBounds sets both neighbours, the one above wins over the one below.
    const Node* font = above != nullptr ? above : below;
    return font != nullptr ? font->value.charsets : nullptr;
}

Charset* FontManager::FindCharset(std::int32_t character, const TextStyle& style) const
{
    const CharsetList* list = FindFont(style);
    if (list == nullptr)
        return nullptr;
    // The scan starts at the list's cursor and follows next Count times, so the first covering
    // charset is counted from there.
    const auto* node = list->Cursor();
    for (std::int32_t i = 0; i < list->Count(); ++i, node = node->next)
    {
        if (node->value->Covers(character))
            return node->value;
    }
    return nullptr;
}

Charset* FontManager::GetDefaultCharset() const
{
    if (fonts_.count == 0)
        return nullptr;
    // The map's first entry; a font whose list is empty gives null.
    const CharsetList* list = fonts_.first->value.charsets;
    return list->Count() > 0 ? list->First()->value : nullptr;
}
