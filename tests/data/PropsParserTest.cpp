/*
 * Checks PropsParser, which reads statements such as name = value; from a stream into a PropsMap
 * tree of PropsNode children, with arrays, objects, dotted and bracketed paths, using scopes, and
 * includes resolved through a SearchPath. Parse wraps text in a MemoryStream and calls
 * ParseStream, At walks a chain of child names, and WalkFromCursor lists a map's children by
 * following next links from its cursor for count steps, which checks the order the children are
 * linked in. Several tests pin down behaviour as it stands, such as comments cutting through
 * quoted text and an empty statement ending the file.
 */
#include "data/PropsParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/MemoryStream.h"
#include "data/SearchPath.h"
#include "data/TempFolder.h"

namespace
{

bool Parse(const std::string& text, PropsMap& document, SearchPath* search = nullptr)
{
    MemoryStream stream;
    stream.Buffer() = String::FromBytes(text.data(), static_cast<int32_t>(text.size()));
    stream.Open("", Stream::ModeRead);
    return PropsParser::ParseStream(stream, document, search);
}

// The node at a chain of child names, or null.
PropsNode* At(const PropsMap& document, std::initializer_list<const char*> names)
{
    const PropsMap* map = &document;
    PropsNode* node = nullptr;
    for (const char* name : names)
    {
        // Each found node becomes the map searched for the next name, since a PropsNode is used as
        // a PropsMap.
        node = map->FindChild(name);
        if (!node)
            return nullptr;
        map = node;
    }
    // An empty chain gives null.
    return node;
}

std::string ValueAt(const PropsMap& document, std::initializer_list<const char*> names)
{
    const PropsNode* node = At(document, names);
    return node ? std::string(node->value.Text()) : "<none>";
}

// Names of a map's children, walked count times from the cursor.
std::vector<std::string> WalkFromCursor(const PropsMap& map)
{
    std::vector<std::string> names;
    auto* entry = map.cursor;
    // Steps exactly count times from the cursor, so the order seen is that of the links starting
    // there.
    for (int i = 0; i < map.count; ++i, entry = entry->next)
        names.push_back(entry->key.Text());
    return names;
}

TEST(PropsParserTest, StatementsAssignValues)
{
    PropsMap document;
    // Covers '=' and '=>', a quoted string, a signed number with exponent, an empty value, and a
    // last statement without ';' whose value sits on the next line.
    ASSERT_TRUE(Parse("Size = 14;\nName => \"Sylfaen\";\nScale = -1.5e3; Empty = ;A =\n 1", document));
    EXPECT_EQ(ValueAt(document, {"size"}), "14");
    EXPECT_EQ(ValueAt(document, {"NAME"}), "Sylfaen");
    EXPECT_EQ(ValueAt(document, {"Scale"}), "-1.5e3");
    EXPECT_EQ(ValueAt(document, {"Empty"}), "");
    EXPECT_EQ(ValueAt(document, {"A"}), "1") << "line breaks are dropped, the value trimmed";
    EXPECT_EQ(At(document, {"Size"})->GetInt(), 14);
    // The value keeps its written form, while GetFloat turns -1.5e3 into -1500.
    EXPECT_DOUBLE_EQ(At(document, {"Scale"})->GetFloat(), -1500.0);
}

TEST(PropsParserTest, AnEmptyStatementEndsTheFile)
{
    PropsMap document;
    // ";;" holds an empty statement, so B after it is never read.
    ASSERT_TRUE(Parse("A = 1;;B = 2;", document));
    EXPECT_EQ(ValueAt(document, {"A"}), "1");
    EXPECT_EQ(At(document, {"B"}), nullptr);
}

TEST(PropsParserTest, CommentsRunToTheEndOfTheLineEvenInsideQuotes)
{
    PropsMap document;
    ASSERT_TRUE(Parse("// heading\nA = 1; // note\nNote = \"see http://x\";\nB = 2;", document));
    EXPECT_EQ(ValueAt(document, {"A"}), "1");
    // The comment swallowed the quote's end and the ';', so the statement ran on into B.
    EXPECT_EQ(ValueAt(document, {"Note"}), "\"see http:B = 2;");
    EXPECT_EQ(At(document, {"B"}), nullptr);
}

TEST(PropsParserTest, NamesIgnoreLetterCaseAndTheLastAssignmentWins)
{
    PropsMap document;
    ASSERT_TRUE(Parse("size = 14; SIZE = 15;", document));
    // The second assignment updates the same child instead of adding one.
    EXPECT_EQ(document.count, 1);
    EXPECT_EQ(ValueAt(document, {"Size"}), "15");
}

TEST(PropsParserTest, ArraysKeepWrittenOrderFromTheirCursor)
{
    PropsMap document;
    // Elements are keyed "0", "1", "2" in written order; in E an empty element takes an index
    // while the trailing comma adds none.
    ASSERT_TRUE(Parse("N = array(1, \"two\", array(3));V = array('x', 'y');E = array(1,,2,);", document));
    const PropsNode* n = At(document, {"N"});
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->kind, PropsNode::KindArray);
    EXPECT_EQ(WalkFromCursor(*n), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(ValueAt(document, {"N", "0"}), "1");
    EXPECT_EQ(ValueAt(document, {"N", "1"}), "two");
    EXPECT_EQ(At(document, {"N", "2"})->kind, PropsNode::KindArray);
    EXPECT_EQ(ValueAt(document, {"N", "2", "0"}), "3");
    EXPECT_EQ(ValueAt(document, {"V", "0"}), "x");
    EXPECT_EQ(ValueAt(document, {"V", "1"}), "y");
    const PropsNode* e = At(document, {"E"});
    EXPECT_EQ(WalkFromCursor(*e), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(ValueAt(document, {"E", "1"}), "");
}

TEST(PropsParserTest, ObjectsHoldNamedMembers)
{
    PropsMap document;
    ASSERT_TRUE(Parse("Font = object(Size = 14, Face = \"Arial\", Pad = array(1, 2));", document));
    EXPECT_EQ(At(document, {"Font"})->kind, PropsNode::KindObject);
    EXPECT_EQ(ValueAt(document, {"Font", "Size"}), "14");
    EXPECT_EQ(ValueAt(document, {"Font", "Face"}), "Arial");
    EXPECT_EQ(ValueAt(document, {"Font", "Pad", "1"}), "2");
    // Object members keep the order they were written in.
    EXPECT_EQ(WalkFromCursor(*At(document, {"Font"})), (std::vector<std::string>{"Size", "Face", "Pad"}));
}

TEST(PropsParserTest, UsingScopesNamelessValues)
{
    PropsMap document;
    // Inside "using S" nameless values become indexed children of S and named ones go into S too;
    // after "using;" the nameless 8 adds nothing, so the document holds only S and U.
    ASSERT_TRUE(Parse("using S; 5; 6; T = 7; using; 8; U = 9;", document));
    EXPECT_EQ(ValueAt(document, {"S", "0"}), "5");
    EXPECT_EQ(ValueAt(document, {"S", "1"}), "6");
    EXPECT_EQ(ValueAt(document, {"S", "T"}), "7");
    EXPECT_EQ(At(document, {"S"})->count, 3);
    EXPECT_EQ(ValueAt(document, {"U"}), "9");
    EXPECT_EQ(document.count, 2);
}

TEST(PropsParserTest, TheNextIndexIsNotReset)
{
    PropsMap document;
    // The second array replaces the first one's element, so count is 1, but the index counter
    // carried on, so the new element is keyed "1".
    ASSERT_TRUE(Parse("a = array(1); a = array(2);", document));
    const PropsNode* a = At(document, {"a"});
    EXPECT_EQ(a->count, 1);
    EXPECT_EQ(ValueAt(document, {"a", "1"}), "2");
}

TEST(PropsParserTest, PathsNameNestedNodes)
{
    PropsMap document;
    // A bracket makes the parent an array and a dot makes it an object, so Styles[0] is an array
    // element that ".Size" then turns into an object.
    ASSERT_TRUE(Parse("Styles[0].Size = 3; Rects[\"c\"] = 4; a.b = 5;", document));
    EXPECT_EQ(At(document, {"Styles"})->kind, PropsNode::KindArray);
    EXPECT_EQ(At(document, {"Styles", "0"})->kind, PropsNode::KindObject);
    EXPECT_EQ(ValueAt(document, {"Styles", "0", "Size"}), "3");
    EXPECT_EQ(At(document, {"Rects"})->kind, PropsNode::KindArray);
    EXPECT_EQ(ValueAt(document, {"Rects", "c"}), "4");
    EXPECT_EQ(At(document, {"a"})->kind, PropsNode::KindObject);
    EXPECT_EQ(ValueAt(document, {"a", "b"}), "5");
}

TEST(PropsParserTest, QuotesKeepBackslashesAndHexIsAPath)
{
    PropsMap document;
    // The backslash is kept in the value yet stops the inner quote ending the string; 0xFF is not
    // a number, so it is read as a path, creating an empty node 0xFF and leaving K empty.
    ASSERT_TRUE(Parse("T = \"a\\\"b\"; K = 0xFF;", document));
    EXPECT_EQ(ValueAt(document, {"T"}), "a\\\"b");
    EXPECT_NE(At(document, {"0xFF"}), nullptr) << "the path made an empty node";
    EXPECT_EQ(ValueAt(document, {"K"}), "");
    EXPECT_EQ(At(document, {"K"})->GetInt(), 0);
}

TEST(PropsParserTest, PathValuesShareChildren)
{
    PropsMap document;
    // Copy = Base shares Base's children instead of copying their values.
    ASSERT_TRUE(Parse("Base = object(Size = 1); Copy = Base; Base.Size = 2;", document));
    EXPECT_EQ(At(document, {"Copy"})->kind, PropsNode::KindObject);
    EXPECT_EQ(ValueAt(document, {"Copy", "Size"}), "2") << "a change to a shared child shows through both";
    EXPECT_EQ(At(document, {"Copy", "Size"}), At(document, {"Base", "Size"}));
}

TEST(PropsParserTest, SharedAndSelfReferringNodesAreReleasedOnce)
{
    // Run under the sanitizers: shared children must be destroyed exactly once, and a node
    // copied from its own ancestor must not come to contain itself (that would leak).
    PropsMap document;
    // Mixes children shared by b and c, a reassigned a, nodes assigned from their own ancestor, a
    // self-assignment and an object that names itself.
    ASSERT_TRUE(
        Parse("a = object(x = 1); b = a; c = b; a = 2; a.b = a; a.b.c = a; d = d; e = object(f = e);"
              "g.h = object(i = 1); g = g.h;",
              document));
    EXPECT_EQ(ValueAt(document, {"b", "x"}), "1");
    EXPECT_EQ(ValueAt(document, {"c", "x"}), "1");
    // a.b took a as it was then, so a.b has no b of its own.
    EXPECT_EQ(At(document, {"a", "b", "b"}), nullptr);
    EXPECT_EQ(At(document, {"g"})->count, 0) << "g let go of h before the path made a new, empty one";
    document.Clear();
    EXPECT_EQ(document.count, 0);
}

TEST(PropsParserTest, DeepNestingFailsInsteadOfOverflowing)
{
    std::string deep = "A = ";
    // The 2000 unclosed "array(" go deeper than the parser allows, so this statement fails while
    // the ones after it still run.
    for (int i = 0; i < 2000; ++i)
        deep += "array(";
    PropsMap document;
    EXPECT_FALSE(Parse(deep + ";B = 1;", document));
    EXPECT_EQ(ValueAt(document, {"B"}), "1") << "the statements after it still run";

    std::string longPath = "x";
    // "x" plus 50000 ".x" is a chain of 50001 nodes, which must parse and clear without deep
    // recursion.
    for (int i = 0; i < 50000; ++i)
        longPath += ".x";
    PropsMap pathDocument;
    EXPECT_TRUE(Parse(longPath + " = 1;", pathDocument));
    pathDocument.Clear();  // without recursion
}

TEST(PropsParserTest, EmptyStreamsFail)
{
    PropsMap document;
    // An empty stream is a failure, not an empty document.
    EXPECT_FALSE(Parse("", document));
}

TEST(PropsParserTest, IncludesParseIntoTheSameDocument)
{
    TempFolder folder;
    folder.Write("Media/Fonts/base.fs", "Size = 14; using Inner; 1;");
    SearchPath search;
    search.Add(FileRef(folder.Path().string().c_str()));
    PropsMap document;
    // The include is found through search; its "using Inner" ends with the file, so the 2 after it
    // is not added to Inner.
    ASSERT_TRUE(Parse("include(\"Media/Fonts/base.fs\"); 2; After = 3;", document, &search));
    EXPECT_EQ(ValueAt(document, {"Size"}), "14");
    EXPECT_EQ(ValueAt(document, {"Inner", "0"}), "1");
    EXPECT_EQ(At(document, {"Inner"})->count, 1) << "the included file's scope ends with it";
    EXPECT_EQ(ValueAt(document, {"After"}), "3");

    PropsMap missing;
    EXPECT_TRUE(Parse("include(\"none.fs\"); X = 1;", missing, &search))
        << "a missing include is a bare value";
    EXPECT_EQ(ValueAt(missing, {"X"}), "1");
}

TEST(PropsParserTest, FilesAreOpenedAndParsed)
{
    TempFolder folder;
    FileRef file(folder.Write("a.props", "A = 1;").c_str());
    PropsMap document;
    ASSERT_TRUE(PropsParser::ParseFile(file, document, nullptr));
    EXPECT_EQ(ValueAt(document, {"A"}), "1");
    FileRef missing((folder / "none.props").c_str());
    EXPECT_FALSE(PropsParser::ParseFile(missing, document, nullptr));
}

TEST(PropsParserTest, AFileThatIncludesItselfFails)
{
    TempFolder folder;
    folder.Write("self.props", "include(\"self.props\"); A = 1;");
    folder.Write("bad.props", "");
    SearchPath search;
    search.Add(FileRef(folder.Path().string().c_str()));
    PropsMap document;
    // The self-include fails, so the whole parse reports false, yet A from the included file and B
    // from the outer text are both set.
    EXPECT_FALSE(Parse("include(\"self.props\"); B = 2;", document, &search));
    EXPECT_EQ(ValueAt(document, {"A"}), "1");
    EXPECT_EQ(ValueAt(document, {"B"}), "2");
    PropsMap other;
    EXPECT_FALSE(Parse("include(\"bad.props\"); B = 2;", other, &search)) << "an empty include fails";
    EXPECT_EQ(ValueAt(other, {"B"}), "2");
}

TEST(PropsParserTest, Helpers)
{
    // Commas inside brackets and quotes are skipped: in "a(b,c),d" the first free comma is at 6;
    // with none, the length 12 is returned.
    EXPECT_EQ(PropsParser::ScanToSeparator("a(b,c),d", ","), 6u);
    EXPECT_EQ(PropsParser::ScanToSeparator("\"x,y\"[1,2],z", ","), 10u);
    EXPECT_EQ(PropsParser::ScanToSeparator("no separator", ","), 12u);
    // Returns the index just past the matching close, 7 for "(a(b)c)"; an unclosed bracket gives
    // the length 5, and text not starting with the opener gives 0.
    EXPECT_EQ(PropsParser::ExtractBracketed("(a(b)c)d", '(', ')'), 7u);
    EXPECT_EQ(PropsParser::ExtractBracketed("(open", '(', ')'), 5u);
    EXPECT_EQ(PropsParser::ExtractBracketed("x(", '(', ')'), 0u);
    // Returns the text between the quotes and drops what follows; an escaped quote does not close,
    // a doubled backslash does not escape the quote after it, and an unclosed quote returns the
    // input unchanged.
    EXPECT_STREQ(PropsParser::StripQuotes("\"ab\"cd", '"', '"').Text(), "ab");
    EXPECT_STREQ(PropsParser::StripQuotes("\"a\\\"b\"", '"', '"').Text(), "a\\\"b");
    EXPECT_STREQ(PropsParser::StripQuotes("\"a\\\\\"b", '"', '"').Text(), "a\\\\");
    EXPECT_STREQ(PropsParser::StripQuotes("\"open", '"', '"').Text(), "\"open");
    EXPECT_STREQ(PropsParser::StripQuotes("[x]", '[', ']').Text(), "x");
    EXPECT_TRUE(PropsParser::IsNumber("-500"));
    EXPECT_TRUE(PropsParser::IsNumber("1.5e3"));
    // Hex and trailing letters both make a value not a number.
    EXPECT_FALSE(PropsParser::IsNumber("0xFF"));
    EXPECT_FALSE(PropsParser::IsNumber("1.5x"));
    PropsNode node;
    node.value = "1.5x";
    // GetFloat reads the leading 1.5, while GetInt gives 0 for the same text.
    EXPECT_DOUBLE_EQ(node.GetFloat(), 1.5);
    EXPECT_EQ(node.GetInt(), 0);
}

}  // namespace
