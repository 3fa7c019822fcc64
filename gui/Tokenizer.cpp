/*
 * Turns UTF-16 text into tokens using tables that the Add methods fill before any reading.
 * SetSource copies the text into a memory stream at two bytes per unit, and each NextToken reads
 * on from the stream's current position. Blanks are skipped, and the first unit then picks a
 * quoted literal, a number, an operator or a word, checked in that order. The readers read ahead
 * and use PutBack to step the stream back over units that belong to the next token.
 * ExpressionTokenizer and TagTokenizer are two fixed table setups built on this.
 */
#include "gui/Tokenizer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "data/MemoryStream.h"
#include "gui/DeferredActionSet.h"

namespace
{

// Source units are stored as two bytes each, low byte first (see ReadUnit), so every byte offset
// is a unit index times this.
constexpr std::int32_t kUnitBytes = 2;
constexpr char16_t kBackslash = u'\\';
constexpr char16_t kDecimalPoint = u'.';

// A plain-function form of Tokenizer::Seek for the deferred callback NextToken registers;
// tokenizer is the object handed to that callback when it was made.
void SeekTokenizer(void* tokenizer, std::intptr_t offset, std::intptr_t origin)
{
    static_cast<Tokenizer*>(tokenizer)->Seek(static_cast<std::int32_t>(offset), static_cast<std::int32_t>(origin));
}

}  // namespace

Tokenizer::~Tokenizer() = default;

void Tokenizer::AddBlanks(const WideString& text)
{
    for (char16_t unit : text.View())
        classes_.Insert(unit, ClassBlank);
}

void Tokenizer::AddDigits(const WideString& text)
{
    for (char16_t unit : text.View())
        classes_.Insert(unit, ClassDigit);
}

void Tokenizer::AddOperator(const WideString& text, std::int32_t id)
{
    // Empty text is ignored, since it has no first unit to mark.
    if (text.IsEmpty())
        return;
    operators_.Insert(text, id);
    classes_.Insert(*text.At(0), ClassOperatorStart);
    // MatchOperator reads ahead at most this many units, so it has to cover the longest operator
    // text.
    longestOperator_ = std::max(longestOperator_, text.Length());
}

void Tokenizer::AddKeyword(const WideString& text, std::int32_t id)
{
    keywords_.Insert(text, id);
}

void Tokenizer::AddQuote(char16_t unit, char16_t closing, std::int32_t id)
{
    quotes_.Insert(unit, Quote{closing, id});
}

void Tokenizer::SetSource(const char16_t* text, std::int32_t count)
{
    // Caps the unit count so that count times two still fits in int32; longer text is cut at that
    // many units.
    constexpr std::int32_t kMaxUnits = std::numeric_limits<std::int32_t>::max() / kUnitBytes;
    auto stream = std::make_unique<MemoryStream>();
    if (text != nullptr && count > 0)
        stream->Buffer() = String::FromBytes(reinterpret_cast<const char*>(text), std::min(count, kMaxUnits) * kUnitBytes);
    // The stream is opened even for an empty buffer, so AtEnd finds the end at once.
    stream->Open(String(), Stream::ModeRead);
    source_ = std::move(stream);
}

void Tokenizer::Seek(std::int32_t offset, std::int32_t origin)
{
    if (source_ != nullptr)
        source_->Seek(offset, origin);
}

std::int32_t Tokenizer::Tell() const
{
    return source_ != nullptr ? source_->Tell() : 0;
}

std::int32_t Tokenizer::ClassOf(char16_t unit) const
{
    return classes_.Get(unit);
}

std::int32_t Tokenizer::NextToken(Token& token, TokenError& error, bool peek)
{
    // Checked before anything is read, so a peek at the end moves nothing.
    if (AtEnd())
        return TokenEndOfInput;
    DeferredActionSet restore;
    // The restore seek returns to the byte position before this token, and it runs whatever
    // ReadToken returns, TokenFailed included.
    if (peek)
        restore.Add(std::make_unique<FunctionCallback>(&SeekTokenizer, this, source_->Tell(), Stream::SeekStart));
    const std::int32_t result = ReadToken(token, error);
    restore.RunAndDestroy();
    return result;
}

std::int32_t Tokenizer::ReadToken(Token& token, TokenError& error)
{
    char16_t unit = 0;
    do
    {
        if (!ReadUnit(unit))
            return TokenEndOfInput;
    } while (ClassOf(unit) == ClassBlank);

    // Quote units are checked before the class table, so a quote opens a literal whatever class it
    // has.
    if (const auto* quote = quotes_.Find(unit))
        return ReadQuoted(quote->value, token, error);
    const std::int32_t unitClass = ClassOf(unit);
    if (unitClass == ClassDigit)
        return ReadNumber(unit, token);
    // A unit marked as an operator start that matches no operator becomes the first unit of a
    // word; MatchOperator has then left the stream just after it.
    if (unitClass == ClassOperatorStart && operators_.count > 0)
    {
        if (const auto* op = MatchOperator(unit))
        {
            token.id = op->value;
            token.text = op->key;
            return TokenRead;
        }
    }
    return ReadWord(WideString::FromChar(unit), token);
}

bool Tokenizer::ReadUnit(char16_t& unit)
{
    unsigned char bytes[kUnitBytes];
    if (source_ == nullptr || source_->Read(bytes, kUnitBytes) != kUnitBytes)
        return false;
    // The first byte is the low one. A read of fewer than two bytes counts as the end.
    unit = static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

bool Tokenizer::AtEnd() const
{
    return source_ == nullptr || source_->Tell() >= source_->Size();
}

void Tokenizer::PutBack(std::int32_t count)
{
    if (count > 0)
        source_->Seek(-count * kUnitBytes, Stream::SeekCurrent);
}

std::int32_t Tokenizer::ReadQuoted(const Quote& quote, Token& token, TokenError& error)
{
    // The opening quote has already been read, so the unit just before the stream position is the
    // quote. For example, a quote at unit 4 leaves Tell at 10, giving 4.
    const std::int32_t openedAt = source_->Tell() / kUnitBytes - 1;
    std::u16string text;
    char16_t unit = 0;
    for (;;)
    {
        if (!ReadUnit(unit))
            break;
        if (unit == quote.closing)
        {
            token.id = quote.id;
            token.text = WideString(text.c_str());
            return TokenRead;
        }
        // A backslash takes the next unit as it stands.
        if (unit == kBackslash && !ReadUnit(unit))
            break;
        // The backslash itself is dropped: a backslash before a quote keeps that quote in the
        // text, and two backslashes yield one.
        text.push_back(unit);
    }
    // The input ended before the closing unit, including just after a backslash; token is left as
    // it was.
    error.code = 1;
    error.position = openedAt;
    return TokenFailed;
}

std::int32_t Tokenizer::ReadNumber(char16_t first, Token& token)
{
    // For example, 12.5 reads as the digits 1 and 2, then the point with a 5 after it, giving the
    // text 12.5.
    std::u16string digits(1, first);
    char16_t unit = 0;
    bool ended = !ReadUnit(unit);
    bool fractionTried = false;
    while (!ended)
    {
        if (ClassOf(unit) == ClassDigit)
        {
            digits.push_back(unit);
        }
        else if (unit == kDecimalPoint && !fractionTried)
        {
            // One decimal point, kept only when a digit follows it.
            fractionTried = true;
            if (!ReadUnit(unit))
            {
                ended = true;
                break;
            }
            if (ClassOf(unit) != ClassDigit)
                break;
            digits.push_back(kDecimalPoint);
            digits.push_back(unit);
        }
        else
        {
            // Any other unit ends the digits; a second decimal point also ends up here.
            break;
        }
        ended = !ReadUnit(unit);
    }

    // A word unit right after the digits turns the whole into a word: 12ab is handed to ReadWord
    // as 12a and may still come back as a keyword.
    if (!ended && ClassOf(unit) == ClassWord)
    {
        digits.push_back(unit);
        return ReadWord(WideString(digits.c_str()), token);
    }
    // Only the unit that ended the number is stepped back; at the end of input nothing was read
    // past it.
    if (!ended)
        PutBack(1);
    token.id = TokenNumber;
    token.text = WideString(digits.c_str());
    return TokenRead;
}

const OrderedMap<WideString, std::int32_t>::Node* Tokenizer::MatchOperator(char16_t first)
{
    // Read ahead as far as the longest operator could reach.
    std::u16string ahead(1, first);
    char16_t unit = 0;
    // Stops early at the end of input, so available may be shorter than the longest operator.
    while (static_cast<std::int32_t>(ahead.size()) < longestOperator_ && ReadUnit(unit))
        ahead.push_back(unit);
    const auto available = static_cast<std::int32_t>(ahead.size());

    using Node = OrderedMap<WideString, std::int32_t>::Node;
    Node* floor = nullptr;
    Node* candidate = nullptr;
    operators_.FindBounds(WideString::FromChar(first), floor, candidate);
    const Node* best = nullptr;
    // The candidates sort together from the one-unit key on; the ring wraps at first.
    for (int i = 0; candidate != nullptr && i < operators_.count; ++i, candidate = candidate->next)
    {
        if (i > 0 && candidate == operators_.first)
            break;
        const WideString& op = candidate->key;
        if (*op.At(0) != first)
            break;
        // Of the keys that fit in what was read and equal its start, the longest wins. With <, <<
        // and <<= and the input <<x, the result is <<.
        if (op.Length() <= available && (best == nullptr || op.Length() > best->key.Length()) &&
            CompareWideTextN(op.Text(), ahead.c_str(), op.Length()) == 0)
            best = candidate;
    }
    // Steps back over the units read past the match, or past first when nothing matched; in the
    // example above that is one unit, the x.
    PutBack(available - (best != nullptr ? best->key.Length() : 1));
    return best;
}

std::int32_t Tokenizer::ReadWord(WideString text, Token& token)
{
    std::u16string word(text.View());
    char16_t unit = 0;
    while (ReadUnit(unit))
    {
        const std::int32_t unitClass = ClassOf(unit);
        // An operator start that matches nothing is kept as word text.
        if (unitClass == ClassOperatorStart && operators_.count > 0)
        {
            // A word ends where an operator begins.
            if (const auto* op = MatchOperator(unit))
            {
                // MatchOperator left the stream after the operator; stepping back its length puts
                // the stream before its first unit, so the operator becomes the next token.
                PutBack(op->key.Length());
                break;
            }
        }
        else if (unitClass != ClassWord && unitClass != ClassDigit)
        {
            // A unit of any other class ends the word and is left unread.
            PutBack(1);
            break;
        }
        word.push_back(unit);
    }

    WideString result(word.c_str());
    if (const auto* keyword = keywords_.Find(result))
    {
        // A keyword keeps only its id, and the token text is emptied.
        token.id = keyword->value;
        token.text = WideString();
    }
    else
    {
        token.id = TokenWord;
        token.text = std::move(result);
    }
    return TokenRead;
}

ExpressionTokenizer::ExpressionTokenizer()
{
    struct Entry
    {
        const char16_t* text;
        std::int32_t id;
    };
    // Where several keys share a first unit, MatchOperator's longest match decides, so === is
    // chosen over == and =.
    static constexpr Entry kOperators[] = {
        {u"(", 1},    {u")", 2},    {u"[", 3},    {u"]", 4},    {u"{", 5},    {u"}", 6},    {u"+", 21},
        {u"-", 22},   {u"*", 23},   {u"/", 24},   {u"%", 26},   {u"++", 27},  {u"--", 28},  {u"$", 31},
        {u"#", 32},   {u".", 33},   {u",", 34},   {u"?", 35},   {u";", 36},   {u"^", 37},   {u"<<", 38},
        {u">>", 39},  {u"~", 41},   {u"!", 42},   {u"&", 43},   {u"&&", 44},  {u"|", 45},   {u"||", 46},
        {u"==", 51},  {u">", 52},   {u"<", 53},   {u">=", 54},  {u"<=", 55},  {u"!=", 56},  {u"===", 57},
        {u"!==", 58}, {u"=", 61},   {u"&=", 62},  {u"|=", 63},  {u"+=", 64},  {u"-=", 65},  {u"*=", 66},
        {u"/=", 67},  {u"%=", 68},  {u"#=", 69},  {u"<<=", 71}, {u">>=", 72}, {u"~=", 73},  {u":", 81},
        {u"::", 82},  {u"=>", 90},
    };
    static constexpr Entry kKeywords[] = {
        {u"entity", 201}, {u"skill", 202},    {u"signal", 203}, {u"action", 204}, {u"throw", 210},
        {u"catch", 211},  {u"allow", 212},    {u"deny", 213},   {u"class", 214},  {u"subclass", 215},
        {u"exact", 216},  {u"block", 231},    {u"run", 232},    {u"return", 233}, {u"break", 234},
        {u"continue", 235},
    };

    // Newline, carriage return and tab count as blanks here, alongside the space.
    AddBlanks(WideString(u" \n\t\r"));
    AddDigits(WideString(u"0123456789"));
    // Each quote closes with the same unit that opens it.
    AddQuote(u'"', u'"', TokenDoubleQuoted);
    AddQuote(u'\'', u'\'', TokenSingleQuoted);
    for (const Entry& entry : kOperators)
        AddOperator(WideString(entry.text), entry.id);
    for (const Entry& entry : kKeywords)
        AddKeyword(WideString(entry.text), entry.id);
}

TagTokenizer::TagTokenizer()
{
    // Only the space is skipped as a blank.
    AddBlanks(WideString(u" "));
    AddOperator(WideString(u"<"), TagOpen);
    AddOperator(WideString(u"</"), TagClose);
    AddOperator(WideString(u">"), TagEnd);
    AddOperator(WideString(u"/>"), TagEmptyEnd);
    // <RAW> and </RAW> start like < and </, so the longest match reads a tag opener as them only
    // when the whole text follows.
    AddOperator(WideString(u"<RAW>"), RawOpen);
    AddOperator(WideString(u"</RAW>"), RawClose);
}
