#pragma once
// A configurable tokenizer of UTF-16 text: a table built by its owner says
// which units are blanks and digits, which sequences are operators, which
// words are keywords and which units open quoted literals.

#include <cstdint>
#include <memory>

#include "data/Stream.h"
#include "foundation/OrderedMap.h"
#include "foundation/WideString.h"

struct Token
{
    std::int32_t id = 0;
    WideString text;
};

// Where and why tokenizing failed.
struct TokenError
{
    std::int32_t code = 0;      // 1: a quoted literal the input ended inside
    std::int32_t position = 0;  // index of the unit where the literal opened
};

enum TokenResult : std::int32_t
{
    TokenFailed = 0,
    TokenRead = 1,
    TokenEndOfInput = 2,
};

inline constexpr std::int32_t TokenNumber = 403;
inline constexpr std::int32_t TokenWord = 404;

class Tokenizer
{
public:
    enum CharClass : std::int32_t
    {
        ClassWord = 0,
        ClassBlank = 2,
        ClassDigit = 3,
        ClassOperatorStart = 4,
    };

    Tokenizer() = default;
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;
    virtual ~Tokenizer();

    // Every unit of text becomes a blank.
    void AddBlanks(const WideString& text);
    // Every unit of text becomes a digit.
    void AddDigits(const WideString& text);
    // text (one or more units) becomes an operator with id; its first unit
    // marks where operators may begin.
    void AddOperator(const WideString& text, std::int32_t id);
    // A whole word with its own id (case-sensitive).
    void AddKeyword(const WideString& text, std::int32_t id);
    // unit opens a quoted literal that closing ends; the literal's token has id.
    void AddQuote(char16_t unit, char16_t closing, std::int32_t id);

    // Tokenizes a copy of count units of text (none for a null text or a
    // count below 1), replacing any earlier source.
    void SetSource(const char16_t* text, std::int32_t count);
    // Moves the source to offset bytes from origin (Stream's origins).
    void Seek(std::int32_t offset, std::int32_t origin);
    // The source's position in bytes (two per unit); 0 without a source.
    std::int32_t Tell() const;

    // Reads the next token: TokenRead with the token, TokenEndOfInput when
    // only blanks (or nothing) remain, TokenFailed with error set when a
    // quoted literal is not closed. With peek the source is put back where
    // it was, so the next call reads the same token again.
    std::int32_t NextToken(Token& token, TokenError& error, bool peek);

    std::int32_t ClassOf(char16_t unit) const;

private:
    struct Quote
    {
        char16_t closing = 0;
        std::int32_t id = 0;
    };

    std::int32_t ReadToken(Token& token, TokenError& error);
    bool ReadUnit(char16_t& unit);
    bool AtEnd() const;
    // Steps the source back by count units.
    void PutBack(std::int32_t count);
    std::int32_t ReadQuoted(const Quote& quote, Token& token, TokenError& error);
    // After the first digit: a number, or the start of a word.
    std::int32_t ReadNumber(char16_t first, Token& token);
    // The longest operator that begins with first (already read) and that
    // the input continues with; the source is left right after it. Null when
    // none matches (the source then stands right after first).
    const OrderedMap<WideString, std::int32_t>::Node* MatchOperator(char16_t first);
    // Reads on after text (already read) while units belong to a word.
    std::int32_t ReadWord(WideString text, Token& token);

    OrderedMap<WideString, std::int32_t> operators_{true};
    OrderedMap<WideString, std::int32_t> keywords_{true};
    OrderedMap<char16_t, std::int32_t> classes_{true};
    OrderedMap<char16_t, Quote> quotes_{true};
    std::int32_t longestOperator_ = 0;
    std::unique_ptr<Stream> source_;
};

// The tokenizer of markup attributes: names, "=", numbers and quoted values
// (double quotes 401, single quotes 402), with the operator and keyword
// table of the expression language.
class ExpressionTokenizer : public Tokenizer
{
public:
    ExpressionTokenizer();
};

// The tokenizer of marked-up text: tags ("<", "</", ">", "/>") and the raw
// text brackets "<RAW>" and "</RAW>" are operators, the space the only blank;
// everything else is word text.
class TagTokenizer : public Tokenizer
{
public:
    enum TagToken : std::int32_t
    {
        TagOpen = 1,      // "<"
        TagClose = 2,     // "</"
        TagEnd = 3,       // ">"
        TagEmptyEnd = 4,  // "/>"
        RawOpen = -1,     // "<RAW>"
        RawClose = -2,    // "</RAW>"
    };

    TagTokenizer();
};

inline constexpr std::int32_t TokenDoubleQuoted = 401;
inline constexpr std::int32_t TokenSingleQuoted = 402;
