/*
 * Builds small data trees by hand and checks the property lookups against them: GetPropText and
 * FindProp for single values, CollectPropNames for sets of words, and LoadProps and
 * FlattenPropsInto for copying into a PropertyNode. The fixture nests root, Village, ~Lamp and
 * Glow through "Children" directories. Village and ~Lamp each carry a "Props" directory, and Glow
 * has none. The tests expect a lookup to climb from the lamp to the village when inheritance is
 * on, with the nearer definition winning. Names are matched without letter case, except the name
 * "Props" itself.
 */
#include "scene/PropsLookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "foundation/StringPrinter.h"

namespace
{

// Stores the text's bytes without a terminating zero, with a data size of strlen. For "Empty" that
// gives a zero-length array and a size of 0, which the tests expect to read back as an empty
// String rather than as absent.
DataNode* Leaf(const char* name, const char* text)
{
    auto* node = new DataNode;
    node->SetName(name);
    node->SetTypeName("string");
    const auto length = static_cast<uint32_t>(std::strlen(text));
    auto* data = new uint8_t[length];
    std::memcpy(data, text, length);
    node->SetData(data);
    node->SetDataSize(length);
    return node;
}

// Links each child both ways, adding it to the node and setting the node as its parent, because
// the tests expect lookups to climb from a definition to the ones above it.
DataNode* Dir(const char* name, std::initializer_list<DataNode*> children)
{
    auto* node = new DataNode;
    node->SetName(name);
    node->SetTypeName("array");
    for (DataNode* child : children)
    {
        node->AddChild(child, false);
        child->SetParent(node);
    }
    return node;
}

// Names the elements by their index, so {"1", "1", "1", "1"} becomes children "0" to "3", the
// names the LoadProps test reads back.
DataNode* Array(const char* name, std::initializer_list<const char*> texts)
{
    DataNode* node = Dir(name, {});
    int index = 0;
    for (const char* text : texts)
    {
        DataNode* element = Leaf(std::to_string(index++).c_str(), text);
        node->AddChild(element, false);
        element->SetParent(node);
    }
    return node;
}

// A village definition with "Props", a lamp below it with its own "Props",
// and a glow below the lamp without any.
class PropsLookupTest : public ::testing::Test
{
protected:
    // Built bottom up because Dir takes finished children: first the glow, then the lamp holding
    // it, then the village holding the lamp.
    PropsLookupTest()
    {
        glow = Dir("Glow", {Leaf("MaxParticles", "direct child")});
        lamp =
            Dir("~Lamp", {Dir("Props", {Leaf("MaxParticles", "40"), Array("StartColor", {"1", "1", "1", "1"}),
                                        Leaf("Usage", "static"), Dir("Deep", {Leaf("Other", "y")})}),
                          Dir("Children", {glow})});
        // Holds values the lamp lacks (zWrite, Lit, Deep/Inner, Empty) and values the lamp
        // overrides: MaxParticles 8000 against 40, zero StartColor against ones, and a Usage array
        // against "static".
        village =
            Dir("Village",
                {Dir("Props", {Leaf("zWrite", "0"), Array("Usage", {"dynamic", "ib_writeonly", "DYNAMIC"}),
                               Leaf("MaxParticles", "8000"), Array("StartColor", {"0", "0", "0", "0"}),
                               Leaf("Lit", "1"), Dir("Deep", {Leaf("Inner", "x")}), Leaf("Empty", "")}),
                 Dir("Children", {lamp})});
        // Only root is owned; village, lamp and glow are raw pointers into its tree and are not
        // freed separately.
        root.reset(Dir("_root", {Dir("Children", {village})}));
    }

    static String Text(const DataNode* definition, const char* name, bool inherit = true)
    {
        // Starts as "(absent)" so that a property that is not found (text left untouched) can be
        // told apart from an empty one (text set to ""). The result of GetPropText is ignored.
        String text("(absent)");
        GetPropText(definition, String(name), text, inherit);
        return text;
    }

    std::unique_ptr<DataNode> root;
    DataNode* village;
    DataNode* lamp;
    DataNode* glow;
};

TEST_F(PropsLookupTest, LooksUpWithoutLetterCaseAndInherits)
{
    EXPECT_EQ(Text(village, "ZWRITE"), String("0"));
    EXPECT_EQ(Text(lamp, "zwrite"), String("0"));  // from the village
    // With inheritance off the lamp's own "Props" is all that is searched, and it has no zWrite.
    EXPECT_EQ(Text(lamp, "zwrite", false), String("(absent)"));
    EXPECT_EQ(Text(lamp, "maxparticles"), String("40"));  // the nearer definition wins
    EXPECT_EQ(Text(village, "Empty"), String());
    EXPECT_EQ(Text(village, "Missing"), String("(absent)"));

    // Without "Props" only the definition's own children answer.
    EXPECT_EQ(Text(glow, "MaxParticles"), String("direct child"));
    EXPECT_EQ(Text(glow, "Lit"), String("(absent)"));
    // Even with inheritance on, a definition without "Props" gets nothing from the village.
    EXPECT_EQ(FindProp(glow, String("zWrite"), true), nullptr);

    // A property inside a property climbs as a path: the lamp's "Deep" lacks
    // "Inner", the village's "Deep" has it.
    const DataNode* deep = FindProp(lamp, String("deep"), true);
    ASSERT_NE(deep, nullptr);
    // Searched from the lamp's "Deep", "Inner" is still found because the path Deep/Inner is
    // looked up in the village too.
    const DataNode* inner = FindProp(deep, String("Inner"), true);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetDataAsString(), String("x"));
    EXPECT_EQ(FindProp(deep, String("Inner"), false), nullptr);

    // "Props" itself must match exactly.
    DataNode* other = Dir("Other", {Dir("props", {Leaf("Lit", "0")})});
    // The holder owns "other" and frees it at the end of the test; the tree under root is left
    // unchanged.
    std::unique_ptr<DataNode> holder(Dir("Holder", {other}));
    EXPECT_EQ(Text(other, "Lit"), String("(absent)"));
}

TEST_F(PropsLookupTest, CollectsTheWordsOfArraysAndValues)
{
    PropNameSet words;
    // Takes the elements of the village's Usage array as words. Two of the three differ only in
    // letter case, so they count once.
    ASSERT_TRUE(CollectPropNames(village, String("usage"), words, true));
    EXPECT_EQ(words.count, 2);  // "DYNAMIC" is "dynamic" again
    // Contains matches without letter case too.
    EXPECT_TRUE(words.Contains(String("Dynamic")));
    EXPECT_TRUE(words.Contains(String("ib_writeonly")));

    PropNameSet single;
    // The lamp's single value replaces the village's array instead of adding to it.
    ASSERT_TRUE(CollectPropNames(lamp, String("Usage"), single, true));
    EXPECT_EQ(single.count, 1);
    EXPECT_TRUE(single.Contains(String("static")));

    PropNameSet none;
    // With no "Props" the call reports false and leaves the set empty.
    EXPECT_FALSE(CollectPropNames(glow, String("Usage"), none, true));
    EXPECT_EQ(none.count, 0);
}

TEST_F(PropsLookupTest, LoadPropsCopiesNearestDefinitionsFirst)
{
    PropertyNode properties;
    // The lamp's entries are copied first; the village then adds only names that are not already
    // present.
    ASSERT_TRUE(LoadProps(lamp, properties, true));

    String text;
    ASSERT_TRUE(properties.GetChildValue(String("maxparticles"), text));
    EXPECT_EQ(text, String("40"));
    // Inherited from the village, since the lamp has no Lit.
    ASSERT_TRUE(properties.GetChildValue(String("Lit"), text));
    EXPECT_EQ(text, String("1"));
    ASSERT_TRUE(properties.GetChildValue(String("Usage"), text));
    EXPECT_EQ(text, String("static"));  // the lamp's value, not the village's array

    // The lamp's own array survives the village's array of the same name.
    const PropertyNode* color = properties.FindChild(String("StartColor"));
    ASSERT_NE(color, nullptr);
    // The village's four zero elements are not merged in; all four values come from the lamp.
    ASSERT_EQ(color->count, 4);
    for (const char* index : {"0", "1", "2", "3"})
    {
        ASSERT_TRUE(color->GetChildValue(String(index), text));
        EXPECT_EQ(text, String("1")) << index;
    }
    const PropertyNode* deep = properties.FindChild(String("Deep"));
    ASSERT_NE(deep, nullptr);
    // Unlike FindProp, copying does not combine directories: the lamp's Deep keeps only Other,
    // without the village's Inner.
    EXPECT_EQ(deep->count, 1);
    EXPECT_NE(deep->FindChild(String("Other")), nullptr);
    // All four elements are "1", so alpha is 1.0 whichever element it is read from.
    EXPECT_EQ(GetPropertyColor(color).a, 1.0f);

    // Without inheritance only the lamp's own entries; without "Props" nothing.
    PropertyNode own;
    // Four children, the lamp's MaxParticles, StartColor, Usage and Deep.
    LoadProps(lamp, own, false);
    EXPECT_EQ(own.count, 4);
    PropertyNode empty;
    // A definition without "Props" is not a failure here, unlike in CollectPropNames.
    EXPECT_TRUE(LoadProps(glow, empty, true));
    EXPECT_EQ(empty.count, 0);
}

TEST_F(PropsLookupTest, FlattenKeepsWhatTheTargetHas)
{
    PropertyNode target;
    // "lit" already exists, so the village's "Lit" must not replace it, and the two names match
    // despite their letter case.
    target.SetChildValue(String("lit"), 7);
    target.FindOrAddChild(String("StartColor"))->SetChildValue(String("0"), String("0.5"));
    FlattenPropsInto(village->FindChild(String("Props")), target);

    int lit = 0;
    ASSERT_TRUE(target.GetChildValue(String("Lit"), lit));
    EXPECT_EQ(lit, 7);
    // The existing StartColor keeps its single element; the village's four are not added to it.
    EXPECT_EQ(target.FindChild(String("StartColor"))->count, 1);
    const PropertyNode* usage = target.FindChild(String("Usage"));
    ASSERT_NE(usage, nullptr);
    // All three elements are copied, including both spellings of "dynamic", unlike the word set of
    // CollectPropNames.
    EXPECT_EQ(usage->count, 3);
}

}  // namespace
