/*
 * Checks the tokenizers against exact token sequences and the result code that ends each run.
 * TokenizeAll keeps calling NextToken until it returns anything other than TokenRead, so each case
 * compares both what was read and how reading stopped. Further tests cover the position reported
 * for an unterminated literal, peeking without consuming, and a bare Tokenizer that recognises
 * only the blanks, operators, keywords and quotes added to it.
 */
#include "gui/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/WideString.h"

namespace
{

using Tokens = std::vector<std::pair<int, std::u16string>>;

// Every token of text, then the final result code.
std::pair<Tokens, int> TokenizeAll(Tokenizer& tokenizer, const std::u16string& text)
{
    tokenizer.SetSource(text.data(), static_cast<std::int32_t>(text.size()));
    Tokens tokens;
    Token token;
    TokenError error;
    // The guard turns a tokenizer that never reports the end of input into a test failure instead
    // of a hang; no case here comes near 100 tokens.
    for (int guard = 0; guard < 100; ++guard)
    {
        // Passing false consumes the token, while passing true only peeks, as
        // PeekLeavesTheTokenForTheNextCall shows.
        const std::int32_t result = tokenizer.NextToken(token, error, false);
        if (result != TokenRead)
            return {tokens, result};
        // The text is copied into an owned string so each entry keeps its value after token is
        // reused by the next call.
        tokens.emplace_back(token.id, std::u16string(token.text.View()));
    }
    ADD_FAILURE() << "no end of input";
    return {tokens, -1};
}

struct Case
{
    std::u16string text;
    Tokens tokens;
    int result;
};

TEST(TokenizerTest, ExpressionTokens)
{
    // What the table pins down: an escape inside quotes is removed from the text ("a\"b" gives
    // a"b), and the quote character decides the id (401 for double, 402 for single). Digits
    // followed by letters form one word ("12px"). A dot belongs to a number only when a digit
    // follows it ("1. x", "7."). Operators match the longest form ("<<=", "!=="). The keyword
    // matches case-sensitively and has empty text. An unterminated quote yields no tokens and
    // TokenFailed.
    const Case cases[] = {
        {u"Size = 14", {{404, u"Size"}, {61, u"="}, {403, u"14"}}, TokenEndOfInput},
        {u"\"a\\\"b\"", {{401, u"a\"b"}}, TokenEndOfInput},
        {u"'x\\\\y'", {{402, u"x\\y"}}, TokenEndOfInput},
        {u"\"abc", {}, TokenFailed},
        {u"12px", {{404, u"12px"}}, TokenEndOfInput},
        {u"1.5", {{403, u"1.5"}}, TokenEndOfInput},
        {u"1. x", {{403, u"1"}, {404, u"x"}}, TokenEndOfInput},
        {u"7.", {{403, u"7"}}, TokenEndOfInput},
        {u"3=4", {{403, u"3"}, {61, u"="}, {403, u"4"}}, TokenEndOfInput},
        {u"a<=b", {{404, u"a"}, {55, u"<="}, {404, u"b"}}, TokenEndOfInput},
        {u"a<<=b", {{404, u"a"}, {71, u"<<="}, {404, u"b"}}, TokenEndOfInput},
        {u"x!==y!", {{404, u"x"}, {58, u"!=="}, {404, u"y"}, {42, u"!"}}, TokenEndOfInput},
        {u"return", {{233, u""}}, TokenEndOfInput},
        {u"Return", {{404, u"Return"}}, TokenEndOfInput},
        {u"", {}, TokenEndOfInput},
        {u" \t\r\n ", {}, TokenEndOfInput},
        {u"Color='#ff0000' B", {{404, u"Color"}, {61, u"="}, {402, u"#ff0000"}, {404, u"B"}}, TokenEndOfInput},
        {u"(a,b)", {{1, u"("}, {404, u"a"}, {34, u","}, {404, u"b"}, {2, u")"}}, TokenEndOfInput},
    };
    for (const Case& c : cases)
    {
        ExpressionTokenizer tokenizer;
        const auto [tokens, result] = TokenizeAll(tokenizer, c.text);
        // Narrowing each unit to char only labels failure messages; every case text is ASCII.
        const std::string shown(c.text.begin(), c.text.end());
        EXPECT_EQ(tokens, c.tokens) << shown;
        EXPECT_EQ(result, c.result) << shown;
    }
}

TEST(TokenizerTest, UnterminatedLiteralReportsWhereItOpened)
{
    // The position is the index of the opening unit in the text (not a
    // byte offset of the stream).
    const std::pair<std::u16string, int> cases[] = {
        {u"\"abc", 0},
        {u"ab \"cd\\", 3},
        {u"  x='y", 4},
    };
    // In "ab \"cd\\" the trailing backslash escapes nothing, so the literal opened at index 3
    // stays open; in "  x='y" the quote sits at index 4.
    for (const auto& [text, position] : cases)
    {
        ExpressionTokenizer tokenizer;
        tokenizer.SetSource(text.data(), static_cast<std::int32_t>(text.size()));
        Token token;
        TokenError error;
        std::int32_t result = TokenRead;
        // Tokens before the literal (ab, or x and =) are read first, until the first result that
        // is not TokenRead.
        for (int guard = 0; guard < 10 && result == TokenRead; ++guard)
            result = tokenizer.NextToken(token, error, false);
        EXPECT_EQ(result, TokenFailed) << position;
        EXPECT_EQ(error.code, 1) << position;
        EXPECT_EQ(error.position, position);
    }
}

TEST(TokenizerTest, PeekLeavesTheTokenForTheNextCall)
{
    ExpressionTokenizer tokenizer;
    const std::u16string text = u"  name=\"v\"";
    tokenizer.SetSource(text.data(), static_cast<std::int32_t>(text.size()));
    Token token;
    TokenError error;
    for (const auto& [id, word] : Tokens{{404, u"name"}, {61, u"="}, {401, u"v"}})
    {
        // A peek fills token with the same id that the following read returns, so peeking never
        // advances; leading blanks are skipped for both.
        ASSERT_EQ(tokenizer.NextToken(token, error, true), TokenRead);
        EXPECT_EQ(token.id, id);
        ASSERT_EQ(tokenizer.NextToken(token, error, false), TokenRead);
        EXPECT_EQ(token.id, id);
        EXPECT_EQ(std::u16string(token.text.View()), word);
    }
    // Peeking past the last token also reports the end of input.
    EXPECT_EQ(tokenizer.NextToken(token, error, true), TokenEndOfInput);
}

TEST(TokenizerTest, OwnTablesAndSources)
{
    // A plain Tokenizer knows no blanks, operators, keywords, quotes or digits until they are
    // added, and with no source it reports the end of input.
    Tokenizer tokenizer;
    Token token;
    TokenError error;
    // No source at all.
    EXPECT_EQ(tokenizer.NextToken(token, error, false), TokenEndOfInput);

    // Only a longer operator configured: its first unit alone is a word character.
    tokenizer.AddBlanks(WideString(u" "));
    // Because only "->" is an operator, "-" alone is a word character: "-y" becomes one word,
    // while "go->x" splits into the keyword, the operator and x.
    tokenizer.AddOperator(WideString(u"->"), 7);
    tokenizer.AddKeyword(WideString(u"go"), 9);
    tokenizer.AddQuote(u'[', u']', 5);
    auto [tokens, result] = TokenizeAll(tokenizer, u"go->x -y [q]");
    EXPECT_EQ(tokens, (Tokens{{9, u""}, {7, u"->"}, {404, u"x"}, {404, u"-y"}, {5, u"q"}}));
    EXPECT_EQ(result, TokenEndOfInput);

    // A later source replaces the earlier one; no digits configured means no numbers.
    std::tie(tokens, result) = TokenizeAll(tokenizer, u"42");
    EXPECT_EQ(tokens, (Tokens{{404, u"42"}}));
    // A null source is read as empty input, even with a nonzero length.
    tokenizer.SetSource(nullptr, 5);
    EXPECT_EQ(tokenizer.NextToken(token, error, false), TokenEndOfInput);
}

}  // namespace
