#pragma once
// Marked-up text as a tree: text nodes and elements with attributes, each
// node with the text style it inherits and changes, every character of a
// text node with the charset that draws it, and the image windows of "IMG"
// elements.
//
// Syntax:
//   text                         any characters outside tags
//   <Name attr=value ...>...</Name>  an element; names are case-sensitive
//   <Name attr=value .../>       an empty element
//   <RAW>...</RAW>               text taken as it stands, tags included
// Attribute values are quoted strings (double or single quotes, backslash
// escapes), numbers or words; a bare name has the empty value. A '>' or "/>"
// outside a tag is text; a '>' inside a quoted value ends the tag.
// Attributes read: Size, CharSpace, RowSpace (integers), FontName, Color and
// BGColor (packed ARGB as decimal integers), Bold, Italic, Normal (present
// or not), TextFloat; IMG reads Src, Width and Height. The tags B, I and N
// are bold, italic and neither.

#include <cstdint>
#include <memory>

#include "foundation/List.h"
#include "foundation/OrderedMap.h"
#include "foundation/WideString.h"
#include "gui/TextStyle.h"

class Charset;
class TagTokenizer;
class Window;

// Whether the last document parse met no error (unbalanced or mismatched
// closing tags, a tag or raw text the input ended inside, nesting too deep).
extern bool MarkupParseOk;

class MarkupNode
{
public:
    enum Kind : std::int32_t
    {
        KindText = 0,
        KindImage = 1,    // an element with an image window
        KindElement = 2,  // an element without one
    };

    // Elements nest at most this deep below the node a parse starts from; a
    // deeper opening tag ends the parse as the end of the input does.
    static constexpr std::int32_t kMaxDepth = 256;

    using Attributes = OrderedMap<WideString, WideString>;
    // Character index -> the charset from that index on (null: none covers it).
    using CharsetRuns = OrderedMap<std::int32_t, Charset*>;

    MarkupNode();
    MarkupNode(const MarkupNode&) = delete;
    MarkupNode& operator=(const MarkupNode&) = delete;
    // Destroys the children and the image window.
    virtual ~MarkupNode();

    // Parses text and appends what it yields after the existing children.
    // Returns MarkupParseOk; what was built before an error stays.
    bool ParseInto(const WideString& text);
    // Replaces the children by the parse of text; this node becomes a
    // parentless "root" element. Returns MarkupParseOk.
    bool SetDocument(const WideString& text);
    // SetDocument, then resolves the whole tree and marks it changed.
    bool SetMarkup(const WideString& text);
    // Replaces this node's text, marks it changed and resolves this node.
    void SetText(const WideString& text);

    // Computes the style; a text node finds its characters' charsets, an
    // element its float flag and its image. With recursive, the children too.
    void Resolve(bool recursive);
    // The parent's style changed by this node's tag and attributes.
    void ComputeStyle();
    // Makes the image window of an "IMG" element (Src, Width, Height).
    void CreateImage();
    // Reads name=value pairs into the attributes; false on a malformed list
    // (the pairs read before the fault stay).
    bool ParseAttributes(const WideString& text);

    // The value of an attribute, empty when absent.
    WideString GetAttribute(const char16_t* name) const;
    bool FindAttribute(const char16_t* name, WideString& value) const;
    bool HasAttribute(const char16_t* name) const;
    void SetAttribute(const WideString& name, const WideString& value) { attributes_.Insert(name, value); }
    const Attributes& GetAttributes() const { return attributes_; }

    // The next node in document order (first child, else next sibling, else
    // the next sibling of the nearest ancestor that has one); null after the last.
    MarkupNode* Next() const;
    // The first node of kind after this one (or this one itself with
    // includeSelf) in document order; null when none.
    MarkupNode* NextOfKind(Kind kind, bool includeSelf);
    // The nodes directly below this one, in document order.
    const List<MarkupNode*>& Children() const { return children_; }
    MarkupNode* GetParent() const { return parent_; }

    Kind GetKind() const;
    bool IsText() const { return isText_; }
    const WideString& GetTag() const { return tag_; }
    const WideString& GetText() const { return text_; }
    std::int32_t TextLength() const { return text_.Length(); }
    char16_t CharAt(std::int32_t index) const { return *text_.At(index); }
    // The charset of a character of a text node (null when none covers it).
    Charset* CharsetAt(std::int32_t index) const;
    const CharsetRuns& GetCharsetRuns() const { return runs_; }
    Window* GetImage() const { return image_.get(); }
    bool IsTextFloat() const { return textFloat_; }
    bool IsChanged() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }

    TextStyle& Style() { return style_; }
    const TextStyle& Style() const { return style_; }

private:
    class Parser;

    void DestroyChildren();
    void AppendChild(MarkupNode* child);
    MarkupNode* NextSibling() const;
    void ResolveText();

    List<MarkupNode*> children_;
    bool isText_ = false;
    MarkupNode* parent_ = nullptr;
    // This node's entry in its parent's children.
    List<MarkupNode*>::Node* siblingNode_ = nullptr;
    Attributes attributes_{true};
    WideString tag_;
    WideString text_;
    CharsetRuns runs_{true};
    std::unique_ptr<Window> image_;
    bool changed_ = false;
    bool textFloat_ = false;
    TextStyle style_;
};

// A place in a document: a node and a character offset in it. Advancing
// walks the characters of text nodes in document order, skipping elements.
struct MarkupPosition
{
    MarkupNode* node = nullptr;
    std::int32_t offset = 0;

    // The character at the position; 0 when not on a character of a text node.
    char16_t Char() const;
    // Moves by count characters; the node becomes null past the last one.
    void Advance(std::int32_t count);
    // Moves to the first character at or after the position (skips elements
    // and text nodes left behind); false when none is left.
    bool Settle();
    // As Settle, but stops at an image element too: the next thing a line of
    // text holds.
    bool SettleOnContent();

    friend bool operator==(const MarkupPosition&, const MarkupPosition&) = default;
};
