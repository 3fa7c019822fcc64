// Marked-up text into node trees: structure, styles, attributes, malformed
// input and the walks over a document.
#include "gui/MarkupNode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gui/Window.h"

namespace
{

// Maps each UTF-16 unit below 0x80 to the same char and every other unit to '?', so tree lines
// compare as plain strings and failure messages print readably.
std::string Narrow(const WideString& text)
{
    std::string out;
    for (char16_t unit : text.View())
        out += unit < 0x80 ? static_cast<char>(unit) : '?';
    return out;
}

// Only the null-terminated pointer reaches WideString, so test markup must not hold an embedded
// null unit.
WideString Wide(const std::u16string& text)
{
    return WideString(text.c_str());
}

// One line per node below root, in document order: depth, then 'text' or
// <tag>, then the style where it differs from the default (b bold, i italic,
// sN size, cAARRGGBB colour).
void Flatten(const MarkupNode& node, int depth, std::vector<std::string>& out)
{
    // Steps Count() times along the next links instead of testing for null, so the list's count
    // and its links must agree.
    auto* child = node.Children().First();
    for (int i = 0; i < node.Children().Count(); ++i, child = child->next)
    {
        const MarkupNode& n = *child->value;
        std::string line = std::to_string(depth) + ":";
        line += n.IsText() ? "'" + Narrow(n.GetText()) + "'" : "<" + Narrow(n.GetTag()) + ">";
        const TextStyle& style = n.Style();
        if (style.flags & TextStyle::Bold)
            line += " b";
        if (style.flags & TextStyle::Italic)
            line += " i";
        // Size 14 and opaque white count as the default style and are left out; a <Font Size=20>
        // child therefore prints as " s20 cFFFF0000" and a plain node adds nothing.
        if (style.size != 14)
            line += " s" + std::to_string(style.size);
        const std::uint32_t colour = style.textColor.ToArgbPacked();
        if (colour != 0xFFFFFFFFu)
        {
            char hex[16];
            // " c" plus eight hex digits plus the terminator is 11 chars, which fits the 16-byte
            // buffer.
            std::snprintf(hex, sizeof(hex), " c%08X", colour);
            line += hex;
        }
        out.push_back(line);
        // The recursion comes straight after the node's own line, so children follow their parent:
        // document order, with depth one more per level.
        Flatten(n, depth + 1, out);
    }
}

// The tree is flattened whatever SetMarkup returns, so the malformed cases also check the partial
// tree that is left behind.
std::vector<std::string> Parse(MarkupNode& root, const std::u16string& text, bool& ok)
{
    ok = root.SetMarkup(Wide(text));
    std::vector<std::string> lines;
    Flatten(root, 1, lines);
    return lines;
}

struct ParseCase
{
    std::u16string markup;
    std::vector<std::string> tree;
    bool ok;
};

TEST(MarkupTest, DocumentsParseIntoTrees)
{
    // The cases pin the edge rules. Tag text inside RAW stays literal. Attribute names are
    // case-sensitive, so size=20 styles nothing. A non-numeric Size gives s0. Leading blanks are
    // dropped but trailing ones are kept. An unclosed <B> still succeeds, while an unclosed RAW
    // fails.
    const ParseCase cases[] = {
        {u"<RAW>a<b</RAW>", {"1:'a<b'"}, true},
        {u"<RAW><B>x</B> </RAW>", {"1:'<B>x</B> '"}, true},
        {u"x<B>y</B>z", {"1:'x'", "1:<B> b", "2:'y' b", "1:'z'"}, true},
        {u"<Font Size=20 Color=\"4294901760\">a</Font>", {"1:<Font> s20 cFFFF0000", "2:'a' s20 cFFFF0000"}, true},
        {u"<B><N>t</N></B>", {"1:<B> b", "2:<N>", "3:'t'"}, true},
        {u"<I Bold>t</I>", {"1:<I> b i", "2:'t' b i"}, true},
        {u"<F size=20>a</F>", {"1:<F>", "2:'a'"}, true},
        {u"<F Size=big CharSpace=3>a</F>", {"1:<F> s0", "2:'a' s0"}, true},
        {u"  a b  <B>c</B>", {"1:'a b  '", "1:<B> b", "2:'c' b"}, true},
        {u">a/> b", {"1:'>a/> b'"}, true},
        {u"a\tb\nc", {"1:'a\tb\nc'"}, true},
        {u"<B/>x", {"1:<B> b", "1:'x'"}, true},
        {u"<A t=\">\">x</A>", {"1:<A>", "2:'\">x'"}, true},
        {u"abc</root>tail", {"1:'abc'"}, true},
        {u"", {}, true},
        {u"<RAW></RAW>", {"1:''"}, true},
        // Malformed: the tree built so far stays.
        {u"<B>x</I>y</B>", {"1:<B> b", "2:'x' b", "1:'y'"}, false},
        {u"</B>abc", {}, false},
        {u"<B", {}, false},
        {u"<B x", {}, false},
        {u"<", {}, false},
        {u"<>x", {}, false},
        {u"a</B x>b", {"1:'a'"}, false},
        {u"<B>x", {"1:<B> b", "2:'x' b"}, true},
        {u"<RAW>ab", {"1:'ab'"}, false},
        {u"x</RAW>y", {"1:'x</RAW>y'"}, true},
    };
    for (const ParseCase& c : cases)
    {
        MarkupNode root;
        bool ok = false;
        const std::vector<std::string> tree = Parse(root, c.markup, ok);
        EXPECT_EQ(tree, c.tree) << Narrow(Wide(c.markup));
        EXPECT_EQ(ok, c.ok) << Narrow(Wide(c.markup));
        // MarkupParseOk must follow the most recent parse, since it is checked against each case
        // in turn.
        EXPECT_EQ(MarkupParseOk, c.ok);
    }
}

TEST(MarkupTest, DeepNestingStopsAtTheDepthLimit)
{
    std::u16string markup;
    // 100000 opening tags with no closers go far past the limit, so the parse fails with a chain
    // of single children cut at kMaxDepth.
    for (int i = 0; i < 100000; ++i)
        markup += u"<B>";
    markup += u"x";
    MarkupNode root;
    EXPECT_FALSE(root.SetMarkup(Wide(markup)));
    int depth = 0;
    // Follows the first child down from root; every level must hold exactly one child, or the
    // limit built a branching tree.
    for (const MarkupNode* node = &root; !node->Children().IsEmpty(); node = node->Children().First()->value)
    {
        EXPECT_EQ(node->Children().Count(), 1);
        ++depth;
    }
    // The count starts below root, so the number of nested nodes equals kMaxDepth, not kMaxDepth
    // plus one.
    EXPECT_EQ(depth, MarkupNode::kMaxDepth);

    // Parsing into a deep node counts the depth it already has.
    MarkupNode* deepest = &root;
    while (!deepest->Children().IsEmpty())
        deepest = deepest->Children().First()->value;
    // The deepest node already sits at the limit: a new element fails and adds nothing, while
    // plain text adds no element depth and succeeds.
    EXPECT_FALSE(deepest->ParseInto(Wide(u"<I>y</I>")));
    EXPECT_TRUE(deepest->Children().IsEmpty());
    EXPECT_TRUE(deepest->ParseInto(Wide(u"text")));
    EXPECT_EQ(deepest->Children().Count(), 1);
}

TEST(MarkupTest, ParseIntoAppendsAfterExistingChildren)
{
    MarkupNode root;
    ASSERT_TRUE(root.SetMarkup(Wide(u"<B>a</B>")));
    // Appended nodes follow the existing <B>, and the later expectation shows they get no resolved
    // styles.
    EXPECT_TRUE(root.ParseInto(Wide(u"b<I>c</I>")));
    std::vector<std::string> tree;
    Flatten(root, 1, tree);
    // Appended nodes are not resolved yet: no styles.
    EXPECT_EQ(tree, (std::vector<std::string>{"1:<B> b", "2:'a' b", "1:'b'", "1:<I>", "2:'c'"}));
    // After appending, the children's cursor points back at the first child.
    EXPECT_EQ(root.Children().Cursor(), root.Children().First());
}

struct AttributeCase
{
    std::u16string text;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool ok;
};

TEST(MarkupTest, AttributeLists)
{
    // Unquoted values run to the next blank, and a key with no value gets an empty one. A failing
    // list keeps the pairs read before the error, as "a=b=c" keeps a=b. An unquoted "-3" fails
    // here, while the quoted "-3" is accepted in the next test.
    const AttributeCase cases[] = {
        {u"", {}, true},
        {u"a=1 b=\"x y\" c d='q'", {{"a", "1"}, {"b", "x y"}, {"c", ""}, {"d", "q"}}, true},
        {u"Bold", {{"Bold", ""}}, true},
        {u"w=12px", {{"w", "12px"}}, true},
        {u"=1", {}, false},
        {u"a=", {}, false},
        {u"a=\"x", {}, false},
        {u"a=b=c", {{"a", "b"}}, false},
        {u"a=(", {}, false},
        {u"RowSpace=-3", {}, false},
    };
    for (const AttributeCase& c : cases)
    {
        MarkupNode node;
        EXPECT_EQ(node.ParseAttributes(Wide(c.text)), c.ok) << Narrow(Wide(c.text));
        std::vector<std::pair<std::string, std::string>> got;
        auto* entry = node.GetAttributes().first;
        for (int i = 0; i < node.GetAttributes().count; ++i, entry = entry->next)
            got.emplace_back(Narrow(entry->key), Narrow(entry->value));
        // Sorted so that the comparison does not depend on the order in which entries are stored.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.attributes) << Narrow(Wide(c.text));
    }
}

TEST(MarkupTest, ElementStylesComeFromAttributes)
{
    MarkupNode root;
    // The root's size of 30 is inherited by the text inside <S>, and the root's own style stays
    // 30.
    root.Style().size = 30;
    ASSERT_TRUE(root.SetMarkup(Wide(u"<S CharSpace=2 RowSpace=\"-3\" FontName=Serif BGColor=4278190335>t</S>")));
    const MarkupNode* text = root.Children().First()->value->Children().First()->value;
    EXPECT_EQ(text->Style().size, 30);
    EXPECT_EQ(text->Style().charSpacing, 2);
    EXPECT_EQ(text->Style().rowSpacing, -3);
    EXPECT_TRUE(text->Style().fontName.EqualsText(u"Serif"));
    EXPECT_EQ(text->Style().backgroundColor.ToArgbPacked(), 0xFF0000FFu);
    EXPECT_EQ(root.Style().size, 30);
}

TEST(MarkupTest, ImagesAndFloats)
{
    MarkupNode root;
    // The first source is expected not to load and falls back to 20 by 20. The second gets its
    // width from Width=64 and floats because of the bare TextFloat flag.
    ASSERT_TRUE(root.SetMarkup(Wide(u"<IMG Src=\"missing.png\"/><IMG Src='m.png' Width=64 TextFloat/><P>x</P>")));
    const MarkupNode* first = root.Children().First()->value;
    const MarkupNode* second = root.Children().First()->next->value;
    const MarkupNode* paragraph = root.Children().First()->next->next->value;
    ASSERT_EQ(first->GetKind(), MarkupNode::KindImage);
    EXPECT_EQ(first->GetImage()->GetSize().x, 20);
    EXPECT_EQ(first->GetImage()->GetSize().y, 20);
    EXPECT_FALSE(first->IsTextFloat());
    ASSERT_EQ(second->GetKind(), MarkupNode::KindImage);
    EXPECT_EQ(second->GetImage()->GetSize().x, 64);
    EXPECT_TRUE(second->IsTextFloat());
    EXPECT_EQ(paragraph->GetKind(), MarkupNode::KindElement);
    EXPECT_EQ(paragraph->Children().First()->value->GetKind(), MarkupNode::KindText);
}

TEST(MarkupTest, WalksInDocumentOrder)
{
    MarkupNode root;
    ASSERT_TRUE(root.SetMarkup(Wide(u"ab<B>c<I>de</I></B><N></N>f")));
    std::vector<std::string> order;
    // Next walks in document order from the node after root. The empty <N> is visited even though
    // it has no children.
    for (const MarkupNode* node = root.Next(); node != nullptr; node = node->Next())
        order.push_back(node->IsText() ? Narrow(node->GetText()) : "<" + Narrow(node->GetTag()) + ">");
    EXPECT_EQ(order, (std::vector<std::string>{"ab", "<B>", "c", "<I>", "de", "<N>", "f"}));

    MarkupNode* b = root.Children().First()->next->value;
    // With true, NextOfKind may return the node it starts from; with false, the search begins at
    // the next node, here <I>.
    EXPECT_EQ(b->NextOfKind(MarkupNode::KindElement, true), b);
    EXPECT_TRUE(b->NextOfKind(MarkupNode::KindElement, false)->GetTag().EqualsText(u"I"));
    EXPECT_EQ(b->NextOfKind(MarkupNode::KindImage, true), nullptr);

    // Characters across text nodes, elements skipped.
    MarkupPosition position{root.Children().First()->value, 0};
    std::string characters;
    // Settle skips element nodes and returns false past the last text. The guard stops the loop
    // after 10 steps should it never end.
    for (int guard = 0; guard < 10 && position.Settle(); ++guard, position.Advance(1))
        characters += static_cast<char>(position.Char());
    EXPECT_EQ(characters, "abcdef");
    // Offset 1 in "ab" is 'b'. Advancing 3 passes c and d and lands on 'e', crossing from the "ab"
    // node into "c" and then into "de".
    position = MarkupPosition{root.Children().First()->value, 1};
    position.Advance(3);
    EXPECT_EQ(position.Char(), u'e');
    // Advancing past the last character leaves node null.
    position.Advance(100);
    EXPECT_EQ(position.node, nullptr);
}

TEST(MarkupTest, SetTextReplacesOneNode)
{
    MarkupNode root;
    ASSERT_TRUE(root.SetMarkup(Wide(u"<B>old</B>")));
    // The changed flag is cleared first, so IsChanged reports only the effect of SetText.
    root.SetChanged(false);
    MarkupNode* text = root.Children().First()->value->Children().First()->value;
    text->SetText(Wide(u"new"));
    EXPECT_TRUE(text->GetText().EqualsText(u"new"));
    EXPECT_TRUE(text->IsChanged());
    // The replaced text keeps the bold it was resolved with under <B>.
    EXPECT_TRUE(text->Style().flags & TextStyle::Bold);
}

}  // namespace
