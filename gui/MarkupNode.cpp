/*
 * Builds a MarkupNode tree from marked-up text, then resolves each node's style, charsets and
 * image. The nested Parser reads tag tokens: ParseChildren makes one node per element, text run or
 * closing tag, ParseTag recurses one level deeper, and a closing tag or the end of input ends the
 * current level. Errors clear the global MarkupParseOk but the parse goes on; ParseInto sets it
 * back to true first. Resolve walks parent before child, since each style starts as a copy of the
 * parent's. MarkupPosition then walks the finished tree in document order, character by character.
 */
#include "gui/MarkupNode.h"

#include "foundation/String.h"
#include "gui/FontManager.h"
#include "gui/SkinnedWindow.h"
#include "gui/Tokenizer.h"
#include "render/TextureManager.h"

bool MarkupParseOk = true;

namespace
{

constexpr std::int32_t kDefaultImageSize = 20;
constexpr std::int32_t kAssignOperator = 61;

// The attribute tokenizer, built once: its tables are the same for every tag.
ExpressionTokenizer& AttributeTokenizer()
{
    // Each ParseAttributes call points it at new text with SetSource before reading.
    static ExpressionTokenizer tokenizer;
    return tokenizer;
}

bool IsValueToken(std::int32_t id)
{
    return id >= TokenDoubleQuoted && id <= TokenWord;
}

// The attribute's value as an integer; 0 when it is not wholly a number.
std::int32_t IntAttribute(const WideString& value)
{
    std::int32_t number = 0;
    // The result is reset whatever ToInt left behind, so Size="abc" gives 0 rather than keeping
    // the inherited size.
    if (!value.ToInt(&number))
        number = 0;
    return number;
}

}  // namespace

// Reads one document: elements recurse per nesting level, bounded by
// kMaxDepth. Text is cut directly from the source text by unit positions.
class MarkupNode::Parser
{
public:
    // Keeps only a reference: text must outlive the parser, since runs and attribute lists are cut
    // from it by position.
    explicit Parser(const WideString& text) : text_(text)
    {
        tokenizer_.SetSource(text.Data(), text.Length());
    }

    // Parses one element, text run or closing tag into node; false when
    // there is nothing more for node's parent (end of input, a closing tag,
    // nesting too deep).
    bool ParseElement(MarkupNode* node, std::int32_t depth)
    {
        Token token;
        if (!Next(token))
            return false;
        switch (token.id)
        {
        case TagTokenizer::TagOpen:
            return ParseTag(node, depth);
        case TagTokenizer::TagClose:
            ParseClosingTag(node);
            return false;
        // Any other token, the raw opening included, starts a text run.
        default:
            return ParseText(node, token);
        }
    }

    // The children of node, up to its closing tag or the end of the input.
    void ParseChildren(MarkupNode* node, std::int32_t depth)
    {
        for (;;)
        {
            auto* child = new MarkupNode;
            // The parent is set first so a closing tag can be checked against node's tag; a false
            // return means the token ended this level, and the empty child is dropped.
            child->parent_ = node;
            if (!ParseElement(child, depth))
            {
                delete child;
                return;
            }
            node->AppendChild(child);
        }
    }

private:
    // The next token; false at the end of the input (or once the parse
    // stopped). Tokenizer errors clear the flag and reading goes on.
    bool Next(Token& token)
    {
        // Once set, every later call fails, so each recursion level returns at once after a
        // too-deep tag.
        if (stopped_)
            return false;
        TokenError error;
        for (;;)
        {
            const std::int32_t result = tokenizer_.NextToken(token, error, false);
            if (result == TokenRead)
                return true;
            if (result == TokenEndOfInput)
                return false;
            MarkupParseOk = false;
        }
    }

    // A token the syntax needs: its absence clears the flag.
    bool Require(Token& token)
    {
        if (Next(token))
            return true;
        MarkupParseOk = false;
        return false;
    }

    // Positions are unit indices into text_; the tokenizer's offset is twice as large, as the Seek
    // in ParseText shows.
    std::int32_t Position() const { return tokenizer_.Tell() / 2; }

    bool ParseTag(MarkupNode* node, std::int32_t depth)
    {
        if (depth > kMaxDepth)
        {
            // Too deep to follow: the parse ends here, keeping what it built.
            MarkupParseOk = false;
            stopped_ = true;
            return false;
        }
        Token token;
        if (!Require(token))
            return false;
        node->tag_ = token.text;
        node->isText_ = false;

        // The attribute text runs from after the name to the end of the last token before the tag
        // end, kept with its quotes and spacing for ParseAttributes.
        const std::int32_t attributesStart = Position();
        std::int32_t attributesEnd = attributesStart;
        for (;;)
        {
            if (!Require(token))
                return false;
            if (token.id == TagTokenizer::TagEnd || token.id == TagTokenizer::TagEmptyEnd)
                break;
            attributesEnd = Position();
        }
        if (attributesEnd > attributesStart)
            node->ParseAttributes(text_.Substring(attributesStart, attributesEnd - 1));
        // Only a plain tag end opens children. The element is kept even when its children stop
        // early.
        if (token.id == TagTokenizer::TagEnd)
            ParseChildren(node, depth + 1);
        return true;
    }

    void ParseClosingTag(const MarkupNode* node)
    {
        Token token;
        if (!Require(token))
            return;
        // node's parent is the element being closed; a mismatch clears the flag but still closes
        // it. At the top level the starting node's own tag is compared, so a stray closing tag
        // ends the parse, silently only if it names that tag ("root" for SetDocument).
        if (node->parent_ != nullptr && !node->parent_->tag_.Equals(token.text))
            MarkupParseOk = false;
        if (!Require(token) || token.id != TagTokenizer::TagEnd)
            MarkupParseOk = false;
    }

    // A text run: raw text after "<RAW>" up to "</RAW>", else from this token
    // up to the next tag or "<RAW>". The blanks inside the run and before the
    // tag that ends it stay.
    bool ParseText(MarkupNode* node, const Token& first)
    {
        const bool raw = first.id == TagTokenizer::RawOpen;
        // A plain run starts where its first token began, found by stepping back over that token's
        // text; a raw run starts just after the raw opening.
        const std::int32_t start = raw ? Position() : Position() - first.text.Length();
        std::int32_t end = text_.Length();
        Token token;
        while (Next(token))
        {
            const bool ends = raw ? token.id == TagTokenizer::RawClose
                                  : token.id == TagTokenizer::TagOpen || token.id == TagTokenizer::TagClose ||
                                        token.id == TagTokenizer::RawOpen;
            if (ends)
            {
                end = Position() - token.text.Length();
                // Seeking back to the ending token lets the next ParseElement read it again, so a
                // tag opens the next node and a closing tag ends the level.
                tokenizer_.Seek(end * 2, Stream::SeekStart);
                break;
            }
        }
        node->isText_ = true;
        node->text_ = end > start ? text_.Substring(start, end - 1) : WideString();
        if (raw)
            Require(token);
        return true;
    }

    const WideString& text_;
    TagTokenizer tokenizer_;
    bool stopped_ = false;
};

MarkupNode::MarkupNode() = default;

MarkupNode::~MarkupNode()
{
    DestroyChildren();
}

void MarkupNode::DestroyChildren()
{
    while (!children_.IsEmpty())
        delete children_.TakeCurrent();
}

void MarkupNode::AppendChild(MarkupNode* child)
{
    // Appended after the last child, whatever the cursor rested on.
    if (!children_.IsEmpty())
        children_.SetCursor(children_.First()->prev);
    // The list node is kept so NextSibling can step through the parent's children without a
    // search.
    child->siblingNode_ = children_.Push(child);
}

bool MarkupNode::ParseInto(const WideString& text)
{
    MarkupParseOk = true;
    // depth starts at this node's level, 1 plus one per ancestor, so kMaxDepth bounds the whole
    // tree: parsing into a node with two ancestors starts at 3 and leaves 254 levels.
    std::int32_t depth = 1;
    for (const MarkupNode* n = this; n->parent_ != nullptr; n = n->parent_)
        ++depth;
    Parser parser(text);
    parser.ParseChildren(this, depth);
    children_.Rewind();
    return MarkupParseOk;
}

bool MarkupNode::SetDocument(const WideString& text)
{
    DestroyChildren();
    parent_ = nullptr;
    tag_ = WideString(u"root");
    isText_ = false;
    return ParseInto(text);
}

bool MarkupNode::SetMarkup(const WideString& text)
{
    const bool ok = SetDocument(text);
    // Resolve runs even after a failed parse, over whatever was built.
    Resolve(true);
    changed_ = true;
    return ok;
}

void MarkupNode::SetText(const WideString& text)
{
    text_ = text;
    changed_ = true;
    Resolve(false);
}

void MarkupNode::ComputeStyle()
{
    // The parent's style is copied first, so the parent must already be resolved; Resolve's walk
    // downward keeps that order.
    if (parent_ != nullptr)
        style_ = parent_->style_;
    WideString value;
    if (FindAttribute(u"Size", value))
        style_.size = IntAttribute(value);
    if (FindAttribute(u"CharSpace", value))
        style_.charSpacing = IntAttribute(value);
    if (FindAttribute(u"RowSpace", value))
        style_.rowSpacing = IntAttribute(value);
    if (FindAttribute(u"FontName", value))
        style_.fontName = value;
    if (tag_.EqualsText(u"B") || HasAttribute(u"Bold"))
        style_.flags |= TextStyle::Bold;
    if (tag_.EqualsText(u"I") || HasAttribute(u"Italic"))
        style_.flags |= TextStyle::Italic;
    // Normal is applied after Bold and Italic, so <B Normal> ends with neither.
    if (tag_.EqualsText(u"N") || HasAttribute(u"Normal"))
        style_.flags &= ~(TextStyle::Bold | TextStyle::Italic);
    // The decimal value is reinterpreted as unsigned, so -1 becomes 0xFFFFFFFF.
    if (FindAttribute(u"Color", value))
        style_.textColor = Color::FromArgbPacked(static_cast<std::uint32_t>(IntAttribute(value)));
    if (FindAttribute(u"BGColor", value))
        style_.backgroundColor = Color::FromArgbPacked(static_cast<std::uint32_t>(IntAttribute(value)));
}

void MarkupNode::Resolve(bool recursive)
{
    ComputeStyle();
    if (isText_)
    {
        ResolveText();
        textFloat_ = false;
        image_.reset();
    }
    else
    {
        textFloat_ = HasAttribute(u"TextFloat");
        // The image is built once; later Resolve calls keep it even if Src, Width or Height
        // changed.
        if (image_ == nullptr)
            CreateImage();
    }
    if (!recursive)
        return;
    auto* child = children_.First();
    for (std::int32_t i = 0; i < children_.Count(); ++i, child = child->next)
        child->value->Resolve(true);
}

void MarkupNode::ResolveText()
{
    runs_.Clear();
    Charset* last = nullptr;
    for (std::int32_t i = 0; i < text_.Length(); ++i)
    {
        Charset* charset = TheFontManager.FindCharset(*text_.At(i), style_);
        // A run starts at index 0 and wherever the charset differs from the previous character's:
        // if "ab" use C1 and the next character C2, the runs are {0: C1, 2: C2}.
        if (runs_.count == 0 || charset != last)
        {
            runs_.Insert(i, charset);
            last = charset;
        }
    }
}

Charset* MarkupNode::CharsetAt(std::int32_t index) const
{
    CharsetRuns::Node* floor = nullptr;
    CharsetRuns::Node* ceiling = nullptr;
    runs_.FindBounds(index, floor, ceiling);
    // The run starting at or before index gives the charset: with {0: C1, 2: C2}, index 1 gives
    // C1.
    return floor != nullptr ? floor->value : nullptr;
}

void MarkupNode::CreateImage()
{
    image_.reset();
    // A non-numeric Width or Height gives 0, not the default.
    std::int32_t width = kDefaultImageSize;
    std::int32_t height = kDefaultImageSize;
    WideString value;
    if (FindAttribute(u"Width", value))
        width = IntAttribute(value);
    if (FindAttribute(u"Height", value))
        height = IntAttribute(value);

    if (tag_.EqualsText(u"IMG"))
    {
        TextureRequest request;
        request.file = FileRef(String::FromWideString(GetAttribute(u"Src")));
        auto image = std::make_unique<SkinnedWindow>();
        auto* tile = new SkinTile;
        tile->SetTexture(TheTextureManager.GetTexture(request));
        tile->SetRect(0, 0, width, height);
        // One tile of width by height shows the Src texture, under the empty state name.
        image->AddTileToState(tile, String());
        image_ = std::move(image);
    }
    if (image_ != nullptr)
        image_->SetSize(width, height);
}

bool MarkupNode::ParseAttributes(const WideString& text)
{
    ExpressionTokenizer& tokenizer = AttributeTokenizer();
    tokenizer.SetSource(text.Data(), text.Length());
    Token token;
    TokenError error;
    WideString pending;
    bool hasPending = false;
    for (;;)
    {
        const std::int32_t result = tokenizer.NextToken(token, error, false);
        if (result == TokenFailed)
            return false;
        if (result == TokenEndOfInput)
            break;
        // The assignment needs a pending name and a value token right after it; "=3" or a trailing
        // "Size=" fails and keeps the pairs stored so far.
        if (token.id == kAssignOperator)
        {
            if (!hasPending)
                return false;
            Token value;
            if (tokenizer.NextToken(value, error, false) != TokenRead || !IsValueToken(value.id))
                return false;
            attributes_.Insert(pending, value.text);
            hasPending = false;
            continue;
        }
        // A name followed by another name gets the empty value: "Bold Size=3" stores Bold as empty
        // and Size as 3.
        if (hasPending)
            attributes_.Insert(pending, WideString());
        pending = token.text;
        hasPending = true;
    }
    if (hasPending)
        attributes_.Insert(pending, WideString());
    return true;
}

WideString MarkupNode::GetAttribute(const char16_t* name) const
{
    WideString value;
    // value stays empty when the attribute is absent.
    FindAttribute(name, value);
    return value;
}

bool MarkupNode::FindAttribute(const char16_t* name, WideString& value) const
{
    if (attributes_.count == 0)
        return false;
    const auto* entry = attributes_.Find(WideString(name));
    if (entry == nullptr)
        return false;
    value = entry->value;
    return true;
}

bool MarkupNode::HasAttribute(const char16_t* name) const
{
    return attributes_.count > 0 && attributes_.Contains(WideString(name));
}

MarkupNode::Kind MarkupNode::GetKind() const
{
    if (isText_)
        return KindText;
    return image_ != nullptr ? KindImage : KindElement;
}

MarkupNode* MarkupNode::NextSibling() const
{
    // Children form a ring, so the last child's next is the first; reaching it means there is no
    // next sibling.
    if (parent_ == nullptr || siblingNode_ == nullptr || siblingNode_->next == parent_->children_.First())
        return nullptr;
    return siblingNode_->next->value;
}

MarkupNode* MarkupNode::Next() const
{
    if (!children_.IsEmpty())
        return children_.First()->value;
    // With no children, climb until some node has a next sibling; a parentless node has none,
    // which ends the walk.
    for (const MarkupNode* node = this; node != nullptr; node = node->parent_)
    {
        if (MarkupNode* sibling = node->NextSibling())
            return sibling;
    }
    return nullptr;
}

MarkupNode* MarkupNode::NextOfKind(Kind kind, bool includeSelf)
{
    MarkupNode* node = includeSelf ? this : Next();
    while (node != nullptr && node->GetKind() != kind)
        node = node->Next();
    return node;
}

char16_t MarkupPosition::Char() const
{
    if (node == nullptr || !node->IsText() || offset < 0 || offset >= node->TextLength())
        return 0;
    return node->CharAt(offset);
}

bool MarkupPosition::Settle()
{
    // A new node is entered at offset 0; elements and empty text nodes are passed over.
    while (node != nullptr && (!node->IsText() || offset >= node->TextLength()))
    {
        node = node->Next();
        offset = 0;
    }
    return node != nullptr;
}

bool MarkupPosition::SettleOnContent()
{
    while (node != nullptr)
    {
        const MarkupNode::Kind kind = node->GetKind();
        // An image counts only at offset 0, so any larger offset moves on to the next node.
        if (kind == MarkupNode::KindImage && offset == 0)
            return true;
        if (kind == MarkupNode::KindText && offset < node->TextLength())
            return true;
        node = node->Next();
        offset = 0;
    }
    return false;
}

void MarkupPosition::Advance(std::int32_t count)
{
    while (count > 0 && Settle())
    {
        // Steps within the current text node. With nodes "abc" and "de", Advance(3) from ("abc",
        // 1) takes 2 to offset 3, settles on ("de", 0), then takes 1, ending at ("de", 1).
        const std::int32_t step = std::min(count, node->TextLength() - offset);
        offset += step;
        count -= step;
    }
    // A position ending exactly at a node's end moves on: Advance(2) from ("abc", 1) gives ("de",
    // 0), not ("abc", 3).
    Settle();
}
