// The effect parser: declarations of parameters, samplers, GLSL code blocks and techniques, read
// from preprocessed text. Every failure names the line and stops; nothing is partially returned.

#include "platform/d3dx9/effect_model.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>
#include <strings.h>

namespace varnholm::d3dx9
{
namespace
{

// Kinds produced by Lex; End comes back, with empty text, once only whitespace remains.
enum class TokenKind
{
    End,
    Identifier,
    Number,
    String,
    Symbol
};

// One lexed token; line is the 1-based line where the token starts, counted after skipping
// whitespace, and the text of a String excludes its quotes.
struct Token
{
    TokenKind kind = TokenKind::End;
    std::string text;
    uint32_t line = 0;
};

struct TypeWord
{
    const char* word;
    ParamType type;
};
// Type keywords of parameters; TypeName indexes this table by the numeric ParamType value, so the
// entries must stay in that enum's order.
constexpr TypeWord kTypeWords[] = {
    {"float", ParamType::Float},   {"float2", ParamType::Float2},     {"float3", ParamType::Float3},
    {"float4", ParamType::Float4}, {"float4x4", ParamType::Float4x4}, {"int", ParamType::Int},
    {"bool", ParamType::Bool},     {"texture", ParamType::Texture},
};

// Accepted spellings of filter and address states; a value is matched case-insensitively, and the
// spelling stored is the one from these tables, not the source's.
constexpr const char* kFilterValues[] = {"None", "Point", "Linear", "Anisotropic"};
constexpr const char* kAddressValues[] = {"Wrap", "Mirror", "Clamp", "Border", "MirrorOnce"};
struct StateRule
{
    const char* name;
    const char* const* values;
    size_t valueCount;
};
// Known sampler states with their allowed values; each valueCount must equal the length of its
// array (4 filter values, 5 address modes), because the match scans exactly that many entries.
constexpr StateRule kSamplerStates[] = {
    {"MinFilter", kFilterValues, 4}, {"MagFilter", kFilterValues, 4}, {"MipFilter", kFilterValues, 4},
    {"AddressU", kAddressValues, 5}, {"AddressV", kAddressValues, 5}, {"AddressW", kAddressValues, 5},
};

// Case-insensitive comparison through strcasecmp, so "minfilter" and "MINFILTER" both match
// "MinFilter".
bool SameText(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

class Parser
{
public:
    // Keeps a reference to text, which must outlive the parser; error must be non-null, as
    // ParseEffect ensures, because Fail writes through it without a check.
    Parser(const std::string& text, EffectError* error) : text_(text), error_(error) {}

    // Reads declarations until the lexer reports End, then checks names and references across the
    // whole effect; the first failing step leaves its message in error, and the partly built
    // effect is dropped.
    std::optional<EffectDesc> Parse()
    {
        for (;;)
        {
            Token token = Peek();
            if (token.kind == TokenKind::End)
                break;
            if (!Declaration())
                return std::nullopt;
        }
        if (!Validate())
            return std::nullopt;
        return std::move(effect_);
    }

private:
    // Records the message and always returns false, so callers can write return Fail(...).
    bool Fail(uint32_t line, std::string message)
    {
        *error_ = {line, std::move(message)};
        return false;
    }
    // At the end of input the End token carries the line after any trailing whitespace, so the
    // error points at the last consumed token instead.
    bool Unexpected(const Token& token, const std::string& wanted)
    {
        if (token.kind == TokenKind::End)
            return Fail(lastTokenLine_, wanted + " expected before the end of the file");
        return Fail(token.line, wanted + " expected, found '" + token.text + "'");
    }

    // Advances over whitespace and counts each newline into line_.
    void SkipSpace()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
        {
            if (text_[pos_] == '\n')
                ++line_;
            ++pos_;
        }
    }

    // Cuts the next token at pos_ and does not handle comments; CompileEffectSource removes those
    // with Preprocess before this runs.
    Token Lex()
    {
        SkipSpace();
        Token token;
        token.line = line_;
        if (pos_ >= text_.size())
            return token;
        char c = text_[pos_];
        size_t start = pos_;
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
        {
            while (pos_ < text_.size() &&
                   (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
                ++pos_;
            token.kind = TokenKind::Identifier;
        }
        else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.')
        {
            while (pos_ < text_.size() &&
                   (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.' ||
                    ((text_[pos_] == '-' || text_[pos_] == '+') &&
                     (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E'))))
                ++pos_;
            token.kind = TokenKind::Number;
        }
        else if (c == '"')
        {
            size_t end = text_.find('"', pos_ + 1);
            if (end == std::string::npos || text_.find('\n', pos_) < end)
            {
                token.kind = TokenKind::Symbol;
                token.text = "\"";
                ++pos_;
                return token;
            }
            token.kind = TokenKind::String;
            token.text = text_.substr(pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
            return token;
        }
        else
        {
            // Every other character is a one-character symbol, so "==" arrives as two '=' tokens.
            ++pos_;
            token.kind = TokenKind::Symbol;
        }
        token.text = text_.substr(start, pos_ - start);
        return token;
    }

    // Lexes ahead, then restores pos_ and line_; lastTokenLine_ is left untouched, so peeking
    // never moves the line that errors report.
    Token Peek()
    {
        size_t pos = pos_;
        uint32_t line = line_;
        Token token = Lex();
        pos_ = pos;
        line_ = line;
        return token;
    }
    // Consumes a token and remembers its line for errors at the end of input.
    Token Next()
    {
        Token token = Lex();
        if (token.kind != TokenKind::End)
            lastTokenLine_ = token.line;
        return token;
    }

    // A String token with matching text is refused, so a quoted ";" cannot stand in for the
    // symbol.
    bool Expect(const char* symbol)
    {
        Token token = Next();
        if (token.text != symbol || token.kind == TokenKind::String)
            return Unexpected(token, std::string("'") + symbol + "'");
        return true;
    }
    // Consumes the next token only when it is exactly that symbol; otherwise nothing moves.
    bool AcceptSymbol(const char* symbol)
    {
        Token token = Peek();
        if (token.kind == TokenKind::Symbol && token.text == symbol)
        {
            Next();
            return true;
        }
        return false;
    }
    bool Name(std::string& out, const char* what)
    {
        Token token = Next();
        if (token.kind != TokenKind::Identifier)
            return Unexpected(token, what);
        out = token.text;
        return true;
    }

    // A number, with an optional leading sign.
    bool NumberToken(Token& token, bool& negative)
    {
        // The sign is a separate symbol token, so "- 3" with a space reads like "-3"; a '+' is
        // tried only when no '-' came first.
        negative = AcceptSymbol("-");
        if (!negative)
            AcceptSymbol("+");
        token = Next();
        if (token.kind != TokenKind::Number)
            return Unexpected(token, "number");
        return true;
    }
    // strtoll with base 0 reads "0x10" as 16 and "010" as 8; a trailing character such as the u of
    // "5u" leaves *end non-empty and fails. The range check applies to the magnitude before the
    // sign, so any magnitude above 2147483647 fails whichever sign it has.
    bool ParseInt(int32_t& value)
    {
        Token token;
        bool negative;
        if (!NumberToken(token, negative))
            return false;
        errno = 0;
        char* end = nullptr;
        long long parsed = std::strtoll(token.text.c_str(), &end, 0);
        if (errno || *end || parsed > INT32_MAX)
            return Fail(token.line, "invalid integer '" + token.text + "'");
        value = int32_t(negative ? -parsed : parsed);
        return true;
    }
    // One trailing f, F or h is dropped ("1.5f" becomes "1.5"); hexadecimal text is refused even
    // though strtof would read it, and a set errno, leftover characters or a non-finite result (an
    // overflowing "1e40", for example) also fail.
    bool ParseFloat(float& value)
    {
        Token token;
        bool negative;
        if (!NumberToken(token, negative))
            return false;
        std::string digits = token.text;
        if (!digits.empty() && (digits.back() == 'f' || digits.back() == 'F' || digits.back() == 'h'))
            digits.pop_back();
        errno = 0;
        char* end = nullptr;
        float parsed = std::strtof(digits.c_str(), &end);
        bool hexadecimal = digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
        if (errno || digits.empty() || *end || !std::isfinite(parsed) || hexadecimal)
            return Fail(token.line, "invalid number '" + token.text + "'");
        value = negative ? -parsed : parsed;
        return true;
    }
    // Takes the words true and false exactly as written, or else any integer reduced to 0 or 1, so
    // "5" stores 1.
    bool ParseBool(int32_t& value)
    {
        Token token = Peek();
        if (token.kind == TokenKind::Identifier && (token.text == "true" || token.text == "false"))
        {
            Next();
            value = token.text == "true";
            return true;
        }
        if (!ParseInt(value))
            return false;
        value = value != 0;
        return true;
    }

    // Reads an optional <...> block of "type name = value;" entries; without a '<' it succeeds
    // having read nothing. Bool values go to intValue as 0 or 1, and a name repeated within one
    // block fails.
    bool Annotations(std::vector<Annotation>& out)
    {
        if (!AcceptSymbol("<"))
            return true;
        while (!AcceptSymbol(">"))
        {
            Token typeToken = Next();
            Annotation annotation;
            if (typeToken.text == "int")
                annotation.type = AnnotationType::Int;
            else if (typeToken.text == "float")
                annotation.type = AnnotationType::Float;
            else if (typeToken.text == "bool")
                annotation.type = AnnotationType::Bool;
            else if (typeToken.text == "string")
                annotation.type = AnnotationType::String;
            else
                return Unexpected(typeToken, "annotation type (int, float, bool or string) or '>'");
            if (!Name(annotation.name, "annotation name") || !Expect("="))
                return false;
            for (const Annotation& other : out)
                if (other.name == annotation.name)
                    return Fail(typeToken.line, "annotation '" + annotation.name + "' given twice");
            bool ok = true;
            switch (annotation.type)
            {
                case AnnotationType::Int:
                    ok = ParseInt(annotation.intValue);
                    break;
                case AnnotationType::Float:
                    ok = ParseFloat(annotation.floatValue);
                    break;
                case AnnotationType::Bool:
                    ok = ParseBool(annotation.intValue);
                    break;
                case AnnotationType::String:
                {
                    Token value = Next();
                    if (value.kind != TokenKind::String)
                        return Unexpected(value, "string");
                    annotation.stringValue = value.text;
                    break;
                }
            }
            if (!ok || !Expect(";"))
                return false;
            out.push_back(std::move(annotation));
        }
        return true;
    }

    // Dispatches on the first identifier: technique, glsl and the three sampler keywords have
    // their own readers, and shared may only precede a parameter type word, so "shared sampler2D"
    // fails with a request for a parameter type.
    bool Declaration()
    {
        Token token = Next();
        if (token.kind != TokenKind::Identifier)
            return Unexpected(token, "declaration");
        if (token.text == "technique")
            return TechniqueDeclaration(token.line);
        if (token.text == "glsl")
            return CodeDeclaration(token.line);
        if (token.text == "sampler2D" || token.text == "sampler" || token.text == "samplerCUBE")
            return SamplerDeclaration(token);
        bool shared = token.text == "shared";
        if (shared)
            token = Next();
        for (const TypeWord& typeWord : kTypeWords)
            if (token.text == typeWord.word)
                return ParameterDeclaration(typeWord.type, shared, token.line);
        return Unexpected(token, shared ? "parameter type" : "declaration");
    }

    // Reads "type name <annotations> [= value];". The value vectors are sized before any
    // initializer is read, so a parameter without one holds zeros.
    bool ParameterDeclaration(ParamType type, bool shared, uint32_t line)
    {
        Parameter parameter;
        parameter.type = type;
        parameter.shared = shared;
        parameter.line = line;
        if (!Name(parameter.name, "parameter name") || !Annotations(parameter.annotations))
            return false;
        uint32_t count = ValueCount(type);
        // Every type up to Float4x4 is stored as floats; a texture's count of 0 leaves both
        // vectors empty.
        parameter.floats.assign(type <= ParamType::Float4x4 ? count : 0, 0.0f);
        parameter.ints.assign(type == ParamType::Int || type == ParamType::Bool ? count : 0, 0);
        if (AcceptSymbol("="))
        {
            if (type == ParamType::Texture)
                return Fail(line, "a texture parameter takes no initial value");
            parameter.hasInitialValue = true;
            // More than one value needs braces, as in "float3 c = {1, 2, 3};", while a single
            // value may be bare or braced ("float x = {1};"). Too few values fail at the missing
            // ','.
            bool braces = AcceptSymbol("{");
            if (!braces && count > 1)
                return Fail(line,
                            "'" + parameter.name + "' needs " + std::to_string(count) + " values in braces");
            for (uint32_t i = 0; i < count; ++i)
            {
                if (i > 0 && !Expect(","))
                    return false;
                bool ok = type == ParamType::Int    ? ParseInt(parameter.ints[i])
                          : type == ParamType::Bool ? ParseBool(parameter.ints[i])
                                                    : ParseFloat(parameter.floats[i]);
                if (!ok)
                    return false;
            }
            // A ',' where the '}' is due means too many values, and the error gives the expected
            // count.
            if (braces && !AcceptSymbol("}"))
            {
                Token extra = Peek();
                if (extra.text == ",")
                    return Fail(extra.line,
                                "'" + parameter.name + "' takes " + std::to_string(count) + " values");
                return Unexpected(extra, "'}'");
            }
        }
        if (!Expect(";"))
            return false;
        effect_.parameters.push_back(std::move(parameter));
        return true;
    }

    // Reads "sampler2D name = sampler_state { key = value; ... };". The plain sampler keyword also
    // yields a Sampler2D. The texture may be written as <t>, (t) or t, and a later Texture line
    // replaces an earlier one; whether t is a texture parameter is checked in Validate.
    bool SamplerDeclaration(const Token& typeToken)
    {
        Sampler sampler;
        sampler.type = typeToken.text == "samplerCUBE" ? SamplerType::SamplerCube : SamplerType::Sampler2D;
        sampler.line = typeToken.line;
        if (!Name(sampler.name, "sampler name") || !Expect("="))
            return false;
        Token state = Next();
        if (state.text != "sampler_state")
            return Unexpected(state, "'sampler_state'");
        if (!Expect("{"))
            return false;
        while (!AcceptSymbol("}"))
        {
            Token key = Next();
            if (key.kind != TokenKind::Identifier)
                return Unexpected(key, "sampler state or '}'");
            if (!Expect("="))
                return false;
            if (SameText(key.text, "Texture"))
            {
                bool angle = AcceptSymbol("<");
                bool paren = !angle && AcceptSymbol("(");
                if (!Name(sampler.texture, "texture name") || (angle && !Expect(">")) ||
                    (paren && !Expect(")")))
                    return false;
            }
            else
            {
                const StateRule* rule = nullptr;
                for (const StateRule& candidate : kSamplerStates)
                    if (SameText(key.text, candidate.name))
                        rule = &candidate;
                if (!rule)
                    return Fail(key.line, "unknown sampler state '" + key.text + "'");
                Token value = Next();
                const char* const* match =
                    std::find_if(rule->values, rule->values + rule->valueCount,
                                 [&](const char* v) { return SameText(value.text, v); });
                // The value must be an identifier, so a quoted "Linear" is refused; repeating a
                // state appends a second entry rather than replacing the first.
                if (value.kind != TokenKind::Identifier || match == rule->values + rule->valueCount)
                    return Fail(value.line, "invalid value '" + value.text + "' for " + rule->name);
                sampler.states.push_back({rule->name, *match});
            }
            if (!Expect(";"))
                return false;
        }
        if (!Expect(";"))
            return false;
        if (sampler.texture.empty())
            return Fail(sampler.line, "sampler '" + sampler.name + "' names no texture");
        effect_.samplers.push_back(std::move(sampler));
        return true;
    }

    // Copies the raw text between the braces, matching braces only, so a brace inside a GLSL
    // comment or string still changes the depth. firstLine is the line of the opening brace, where
    // the copied text begins.
    bool CodeDeclaration(uint32_t line)
    {
        CodeBlock block;
        if (!Name(block.name, "code block name") || !Expect("{"))
            return false;
        block.firstLine = line_;
        size_t start = pos_;
        int depth = 1;
        // Scans characters directly instead of lexing and counts newlines itself so that line_
        // stays true; the loop leaves pos_ on the closing brace, which the increment after it
        // skips.
        for (; pos_ < text_.size(); ++pos_)
        {
            char c = text_[pos_];
            if (c == '\n')
                ++line_;
            else if (c == '{')
                ++depth;
            else if (c == '}' && --depth == 0)
                break;
        }
        if (depth != 0)
            return Fail(line, "code block '" + block.name + "' is not closed");
        block.text = text_.substr(start, pos_ - start);
        ++pos_;
        // The trailing ';' is optional here, as it is after passes and techniques.
        AcceptSymbol(";");
        effect_.codeBlocks.push_back(std::move(block));
        return true;
    }

    // Reads "pass [name] <annotations> { VertexShader = a; PixelShader = b; }", and the
    // annotations are parsed and then discarded. An unnamed pass takes P plus its index in the
    // technique, so an unnamed second pass is P1.
    bool PassDeclaration(Technique& technique)
    {
        Pass pass;
        Token name = Peek();
        if (name.kind == TokenKind::Identifier)
            pass.name = Next().text;
        else
            pass.name = "P" + std::to_string(technique.passes.size());
        std::vector<Annotation> ignored;
        if (!Annotations(ignored) || !Expect("{"))
            return false;
        while (!AcceptSymbol("}"))
        {
            Token key = Next();
            std::string* target = SameText(key.text, "VertexShader")  ? &pass.vertexShader
                                  : SameText(key.text, "PixelShader") ? &pass.pixelShader
                                                                      : nullptr;
            // Both the text and the kind are checked, so a quoted "VertexShader" is refused. Each
            // key may appear once and both are required; whether the named code blocks exist is
            // left to Validate.
            if (!target || key.kind != TokenKind::Identifier)
                return Unexpected(key, "'VertexShader', 'PixelShader' or '}'");
            if (!target->empty())
                return Fail(key.line, key.text + " given twice in pass '" + pass.name + "'");
            if (!Expect("=") || !Name(*target, "code block name") || !Expect(";"))
                return false;
        }
        AcceptSymbol(";");
        if (pass.vertexShader.empty() || pass.pixelShader.empty())
            return Fail(name.line, "pass '" + pass.name + "' needs a VertexShader and a PixelShader");
        technique.passes.push_back(std::move(pass));
        return true;
    }

    // Reads "technique name <annotations> { pass ... }" and requires at least one pass.
    bool TechniqueDeclaration(uint32_t line)
    {
        Technique technique;
        technique.line = line;
        if (!Name(technique.name, "technique name") || !Annotations(technique.annotations) || !Expect("{"))
            return false;
        while (!AcceptSymbol("}"))
        {
            Token token = Next();
            if (token.text != "pass")
                return Unexpected(token, "'pass' or '}'");
            if (!PassDeclaration(technique))
                return false;
        }
        AcceptSymbol(";");
        if (technique.passes.empty())
            return Fail(line, "technique '" + technique.name + "' has no pass");
        effect_.techniques.push_back(std::move(technique));
        return true;
    }

    // Names are unique across parameters, samplers and code blocks (they share the GLSL namespace);
    // references must resolve.
    bool Validate()
    {
        // Parameters, samplers and code blocks enter one set in that order, so a clash is reported
        // at the later entry in that order: a code block named like a parameter fails at the code
        // block's line even when it appears first in the text.
        std::set<std::string> names;
        auto unique = [&](const std::string& name, uint32_t line)
        {
            if (!names.insert(name).second)
                return Fail(line, "'" + name + "' is declared twice");
            return true;
        };
        for (const Parameter& p : effect_.parameters)
            if (!unique(p.name, p.line))
                return false;
        for (const Sampler& s : effect_.samplers)
        {
            if (!unique(s.name, s.line))
                return false;
            // Parameter names are already known to be unique here, so the first match is the only
            // one.
            const Parameter* texture = effect_.FindParameter(s.texture);
            if (!texture || texture->type != ParamType::Texture)
                return Fail(s.line, "sampler '" + s.name + "' names '" + s.texture +
                                        "', which is no texture parameter");
        }
        for (const CodeBlock& c : effect_.codeBlocks)
            if (!unique(c.name, c.firstLine))
                return false;
        // Techniques have a namespace of their own; a pass naming an unknown code block is
        // reported at the line of its technique.
        std::set<std::string> techniqueNames;
        for (const Technique& t : effect_.techniques)
        {
            if (!techniqueNames.insert(t.name).second)
                return Fail(t.line, "technique '" + t.name + "' is declared twice");
            for (const Pass& pass : t.passes)
                for (const std::string* code : {&pass.vertexShader, &pass.pixelShader})
                    if (!effect_.FindCode(*code))
                        return Fail(t.line,
                                    "pass '" + pass.name + "' names the unknown code block '" + *code + "'");
        }
        return true;
    }

    // pos_ is the offset into text_, line_ the current 1-based line, and lastTokenLine_ the line
    // of the last token consumed by Next.
    const std::string& text_;
    EffectError* error_;
    size_t pos_ = 0;
    uint32_t line_ = 1;
    uint32_t lastTokenLine_ = 1;
    EffectDesc effect_;
};

}  // namespace

// Component counts indexed by the ParamType value in the same order as kTypeWords: 1 to 4 for the
// float scalar and vectors, 16 for float4x4, 1 for int and bool, 0 for texture.
uint32_t ValueCount(ParamType type)
{
    static constexpr uint32_t kCounts[] = {1, 2, 3, 4, 16, 1, 1, 0};
    return kCounts[size_t(type)];
}

// The declaration keyword of a type, read from kTypeWords at its enum index.
const char* TypeName(ParamType type)
{
    return kTypeWords[size_t(type)].word;
}

// Linear search that returns the first block of that name, or null; the pointer stays valid only
// while codeBlocks is not changed.
const CodeBlock* EffectDesc::FindCode(const std::string& name) const
{
    for (const CodeBlock& block : codeBlocks)
        if (block.name == name)
            return &block;
    return nullptr;
}

const Parameter* EffectDesc::FindParameter(const std::string& name) const
{
    for (const Parameter& parameter : parameters)
        if (parameter.name == name)
            return &parameter;
    return nullptr;
}

// A local error sink stands in for a null error, so the parser can always write through its
// pointer; a caller who passed null then sees only the empty result.
std::optional<EffectDesc> ParseEffect(const std::string& text, EffectError* error)
{
    EffectError local;
    return Parser(text, error ? error : &local).Parse();
}

// Both stages write to the same sink; since the preprocessor keeps every source line in place,
// parse errors carry source line numbers.
std::optional<EffectDesc> CompileEffectSource(const std::string& source,
                                              const std::vector<MacroDefinition>& macros, EffectError* error)
{
    EffectError local;
    EffectError* sink = error ? error : &local;
    std::optional<std::string> text = Preprocess(source, macros, sink);
    if (!text)
        return std::nullopt;
    return ParseEffect(*text, sink);
}

}  // namespace varnholm::d3dx9
