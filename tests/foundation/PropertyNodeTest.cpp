/*
 * Checks PropertyNode, a node holding one typed value plus named children found without regard to
 * letter case and linked in a ring reached through first, next and count. Copies and assignments
 * rebuild whole independent subtrees, including assignment from the node itself or from one of its
 * descendants. The free getters read a number, a Vector3, a Color or a RandomValue either from a
 * node's own text or from children named by digit or letter. They fall back to fixed defaults when
 * the node is null, the text does not parse, or the children do not match a known layout.
 */
#include "foundation/PropertyNode.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace
{

// A node whose children hold the given texts under the given names, as data files fill them.
PropertyNode* MakeNode(std::initializer_list<std::pair<const char*, const char*>> children)
{
    // The caller owns the returned node, which the tests hold in unique_ptr.
    auto* node = new PropertyNode;
    for (const auto& [name, text] : children)
        node->SetChildValue(name, String(text));
    return node;
}

std::vector<String> ChildNames(const PropertyNode& node)
{
    std::vector<String> names;
    const PropertyNode::Node* entry = node.first;
    for (int i = 0; i < node.count; ++i, entry = entry->next)
        names.push_back(entry->key);
    return names;
}

String TextOf(const PropertyNode* node)
{
    String text;
    // Fails the test when the value is not a String.
    EXPECT_TRUE(node->Value().Get(text));
    return text;
}

TEST(PropertyNodeTest, ChildValuesAreFoundWithoutRegardToLetterCase)
{
    PropertyNode node;
    node.SetChildValue("tris", 3);
    // "Tris" matches "tris", so it replaces the value of the single existing child.
    node.SetChildValue("Tris", 5);
    EXPECT_EQ(node.count, 1);
    int tris = 0;
    EXPECT_TRUE(node.GetChildValue("TRIS", tris));
    EXPECT_EQ(tris, 5);

    String asText = "unchanged";
    // The stored value is an int, so asking for a String fails and leaves asText as it was.
    EXPECT_FALSE(node.GetChildValue("tris", asText)) << "a value of another type is not seen";
    EXPECT_EQ(asText, "unchanged");
    EXPECT_FALSE(node.GetChildValue("missing", tris));
    EXPECT_EQ(tris, 5);
}

TEST(PropertyNodeTest, NewChildrenAreAppendedWhereverTheCursorStands)
{
    PropertyNode node;
    node.SetChildValue("c", 1);
    node.SetChildValue("a", 2);
    node.cursor = node.first;
    // Although the cursor now stands on "c", "b" still appears after "a" in the ring. "A" then
    // only replaces the value of "a".
    node.SetChildValue("b", 3);
    node.SetChildValue("A", 4);
    EXPECT_EQ(ChildNames(node), (std::vector<String>{"c", "a", "b"}));
}

TEST(PropertyNodeTest, ChangingTheValueTypeReplacesTheValue)
{
    PropertyNode node;
    node.SetValue("some text long enough to own a heap block");
    // Each SetValue with a new type replaces the stored value, and Get succeeds only for the type
    // most recently set.
    node.SetValue(12);
    int number = 0;
    EXPECT_TRUE(node.Value().Get(number));
    EXPECT_EQ(number, 12);
    node.SetValue(String("again"));
    EXPECT_EQ(TextOf(&node), "again");
    node.SetValue(true);
    bool flag = false;
    EXPECT_TRUE(node.Value().Get(flag));
    EXPECT_TRUE(flag);
}

TEST(PropertyNodeTest, CopiesAreIndependentTreesListedInTheCopyWalkOrder)
{
    PropertyNode source;
    source.SetValue("root");
    source.SetChildValue("first", String("1"));
    source.SetChildValue("second", String("2"));
    source.FindChild("second")->SetChildValue("leaf", 7);

    PropertyNode copy(source);
    EXPECT_EQ(TextOf(&copy), "root");
    // Walked backwards from the source's cursor (the child added last).
    EXPECT_EQ(ChildNames(copy), (std::vector<String>{"second", "first"}));
    // Changes to the copy leave the source untouched, including the nested "leaf" child.
    copy.SetChildValue("first", String("changed"));
    copy.FindChild("second")->SetChildValue("leaf", 8);
    EXPECT_EQ(TextOf(source.FindChild("first")), "1");
    int leaf = 0;
    EXPECT_TRUE(source.FindChild("second")->GetChildValue("leaf", leaf));
    EXPECT_EQ(leaf, 7);

    PropertyNode copyOfCopy;
    copyOfCopy.SetChildValue("dropped", 1);
    // Assignment first drops the target's own children, so "dropped" is gone.
    copyOfCopy = copy;
    EXPECT_EQ(copyOfCopy.count, 2);
    EXPECT_EQ(copyOfCopy.FindChild("dropped"), nullptr);
    EXPECT_EQ(TextOf(copyOfCopy.FindChild("first")), "changed");
    EXPECT_TRUE(copyOfCopy.FindChild("second")->GetChildValue("leaf", leaf));
    EXPECT_EQ(leaf, 8);
}

TEST(PropertyNodeTest, AssigningFromItselfOrADescendantKeepsTheData)
{
    PropertyNode node;
    node.SetValue(1);
    node.SetChildValue("child", 2);
    node.FindChild("child")->SetChildValue("grandchild", 3);

    PropertyNode& alias = node;
    node = alias;
    EXPECT_EQ(node.count, 1);

    // The child belongs to the node being overwritten, yet the node ends up with the child's value
    // 2 and its single grandchild.
    node.Assign(*node.FindChild("child"));
    int value = 0;
    EXPECT_TRUE(node.Value().Get(value));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(node.GetChildValue("grandchild", value));
    EXPECT_EQ(value, 3);
    EXPECT_EQ(node.count, 1);
}

TEST(PropertyNodeTest, ClearDeletesTheChildren)
{
    PropertyNode node;
    node.SetChildValue("a", String("a value"));
    node.FindChild("a")->SetChildValue("b", 1);
    node.Clear();  // the sanitizer run fails on a leak here
    EXPECT_EQ(node.count, 0);
    EXPECT_EQ(node.FindChild("a"), nullptr);
}

TEST(PropertyGettersTest, NumbersParseFromTextOrFallToZero)
{
    struct Case
    {
        const char* text;
        float asFloat;
        int asInt;
    };
    // The whole text must parse: "7x" and "" give 0. A leading space and an exponent are accepted,
    // and -7.9 truncates to -7.
    const Case cases[] = {{"7.9", 7.9f, 7}, {"-7.9", -7.9f, -7},    {"7x", 0.0f, 0},
                          {"", 0.0f, 0},    {"1e3", 1000.0f, 1000}, {" 2", 2.0f, 2}};
    for (const Case& c : cases)
    {
        PropertyNode node;
        node.SetValue(c.text);
        EXPECT_FLOAT_EQ(GetPropertyFloat(&node), c.asFloat) << c.text;
        EXPECT_EQ(GetPropertyInt(&node), c.asInt) << c.text;
    }
    PropertyNode notText;
    notText.SetValue(5);
    // A value that is not text reads as 0, and so does a null node.
    EXPECT_EQ(GetPropertyInt(&notText), 0);
    EXPECT_EQ(GetPropertyFloat(nullptr), 0.0f);
    EXPECT_EQ(GetPropertyInt(nullptr), 0);
}

void ExpectVector(const Vector3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

TEST(PropertyGettersTest, Vector3FromOneValueOrThreeChildren)
{
    ExpectVector(GetPropertyVector3(nullptr), 0, 0, 0);
    PropertyNode single;
    single.SetValue("2.5");
    // A single value fills all three components.
    ExpectVector(GetPropertyVector3(&single), 2.5f, 2.5f, 2.5f);

    std::unique_ptr<PropertyNode> partial(MakeNode({{"0", "1"}, {"1", "abc"}}));
    // Children are found by name, whatever order they were added in. Text that does not parse, or
    // a missing child, gives 0.
    ExpectVector(GetPropertyVector3(partial.get()), 1, 0, 0);
    std::unique_ptr<PropertyNode> full(MakeNode({{"2", "3"}, {"0", "1"}, {"1", "2"}}));
    ExpectVector(GetPropertyVector3(full.get()), 1, 2, 3);
}

void ExpectColor(const Color& c, float a, float r, float g, float b)
{
    EXPECT_FLOAT_EQ(c.a, a);
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
}

TEST(PropertyGettersTest, ColorsByDigitOrLetter)
{
    // A null node gives opaque white.
    ExpectColor(GetPropertyColor(nullptr), 1, 1, 1, 1);
    PropertyNode grey;
    grey.SetValue("0.5");
    ExpectColor(GetPropertyColor(&grey), 1, 0.5f, 0.5f, 0.5f);

    std::unique_ptr<PropertyNode> argb(MakeNode({{"0", "0.3"}, {"1", "1"}, {"2", "0.5"}, {"3", "0.25"}}));
    // With four digit children, 0 is alpha, and 1, 2 and 3 are red, green and blue.
    ExpectColor(GetPropertyColor(argb.get()), 0.3f, 1, 0.5f, 0.25f);
    std::unique_ptr<PropertyNode> letters(MakeNode({{"r", "0.1"}, {"g", "0.2"}, {"b", "0.3"}, {"a", "0.4"}}));
    ExpectColor(GetPropertyColor(letters.get()), 0.4f, 0.1f, 0.2f, 0.3f);
    std::unique_ptr<PropertyNode> rgb(MakeNode({{"0", "0.1"}, {"g", "0.2"}, {"2", "0.3"}}));
    // With three children, 0 is red and 2 is blue, "g" is found by letter, and alpha stays at 1.
    ExpectColor(GetPropertyColor(rgb.get()), 1, 0.1f, 0.2f, 0.3f);
    std::unique_ptr<PropertyNode> two(MakeNode({{"0", "0.1"}, {"1", "0.2"}}));
    // Two children match no layout, so the result falls back to opaque white.
    ExpectColor(GetPropertyColor(two.get()), 1, 1, 1, 1);
}

void ExpectRandom(const RandomValue& v, std::initializer_list<float> expected)
{
    // Only as many fields as the list holds are compared, in the order x0, w0, x1, w1, x2, w2.
    const float fields[] = {v.x0, v.w0, v.x1, v.w1, v.x2, v.w2};
    int i = 0;
    for (float e : expected)
    {
        EXPECT_FLOAT_EQ(fields[i], e) << "field " << i;
        ++i;
    }
}

TEST(PropertyGettersTest, RandomValuesByChildCount)
{
    const RandomValue absent = GetPropertyRandomValue(nullptr);
    EXPECT_TRUE(absent.IsConstant());
    EXPECT_FLOAT_EQ(absent.x0, 1.0f);

    PropertyNode constant;
    constant.SetValue("4");
    EXPECT_TRUE(GetPropertyRandomValue(&constant).IsConstant());
    EXPECT_FLOAT_EQ(GetPropertyRandomValue(&constant).x0, 4.0f);

    std::unique_ptr<PropertyNode> uniform(MakeNode({{"0", "2"}, {"1", "3"}}));
    // Two children give values 2 and 3, each with weight 1.
    ExpectRandom(GetPropertyRandomValue(uniform.get()), {2, 1, 3, 1});
    std::unique_ptr<PropertyNode> weighted(MakeNode({{"0", "0.01"}, {"1", "10"}, {"2", "0.02"}, {"3", "5"}}));
    ExpectRandom(GetPropertyRandomValue(weighted.get()), {0.01f, 10, 0.02f, 5});
    std::unique_ptr<PropertyNode> three(
        MakeNode({{"0", "1"}, {"1", "2"}, {"2", "3"}, {"3", "4"}, {"4", "5"}, {"5", "6"}}));
    ExpectRandom(GetPropertyRandomValue(three.get()), {1, 2, 3, 4, 5, 6});

    // Three children match no layout and give a constant 0.
    std::unique_ptr<PropertyNode> odd(MakeNode({{"0", "1"}, {"1", "2"}, {"2", "3"}}));
    const RandomValue zero = GetPropertyRandomValue(odd.get());
    EXPECT_TRUE(zero.IsConstant());
    EXPECT_FLOAT_EQ(zero.x0, 0.0f);
}

}  // namespace
