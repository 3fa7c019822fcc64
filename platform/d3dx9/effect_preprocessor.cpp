// The effect preprocessor: comments removed, object-like macros, conditional sections with
// integer expressions. Output keeps the source's line structure.

#include "platform/d3dx9/effect_model.h"

#include <cctype>
#include <map>
#include <set>

namespace varnholm::d3dx9
{
namespace
{

// Limit of 256 KiB on the output produced so far plus the current line's expansion.
constexpr size_t kMaxExpandedSize = 256u << 10;
// Limits on nested macro expansion and on nesting of unary operators, parentheses and ?: in
// expressions; both keep the recursion depth bounded.
constexpr int kMaxExpansionDepth = 64;
constexpr int kMaxExpressionDepth = 256;

bool IsIdentStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// True when the text is non-empty, starts with a letter or underscore, and holds only letters,
// digits and underscores.
bool IsIdentifier(const std::string& text)
{
    if (text.empty() || !IsIdentStart(text[0]))
        return false;
    for (char c : text)
        if (!IsIdentChar(c))
            return false;
    return true;
}

// Trims blanks other than newlines; text that is all blank gives an empty string.
std::string Trim(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\r\f\v");
    if (begin == std::string::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r\f\v");
    return text.substr(begin, end - begin + 1);
}

// Replaces comments by a blank (keeping their newlines) and joins continued lines, padding with
// empty lines after the joined one so that line numbers stay true.
bool StripComments(const std::string& source, std::vector<std::string>& lines, EffectError* error)
{
    std::string current;
    // line counts source lines for error messages; pendingBlankLines counts the empty lines still
    // owed for joined continuations.
    uint32_t line = 1, pendingBlankLines = 0;
    auto endLine = [&]()
    {
        lines.push_back(std::move(current));
        current.clear();
        for (; pendingBlankLines > 0; --pendingBlankLines)
            lines.emplace_back();
    };
    for (size_t i = 0; i < source.size(); ++i)
    {
        char c = source[i];
        // A backslash before \n or \r\n joins the next line to this one. The owed empty lines are
        // appended after the joined line ends, so three lines joined by two backslashes yield one
        // line and then two empty ones.
        if (c == '\\' && (i + 1 < source.size() && (source[i + 1] == '\n' || source[i + 1] == '\r')))
        {
            if (source[i + 1] == '\r' && i + 2 < source.size() && source[i + 2] == '\n')
                ++i;
            ++i;
            ++line;
            ++pendingBlankLines;
        }
        else if (c == '\n')
        {
            ++line;
            endLine();
        }
        else if (c == '"')
        {
            size_t end = i + 1;
            while (end < source.size() && source[end] != '"' && source[end] != '\n')
                end += source[end] == '\\' && end + 1 < source.size() && source[end + 1] != '\n' ? 2 : 1;
            if (end >= source.size() || source[end] != '"')
            {
                *error = {line, "unterminated string"};
                return false;
            }
            current.append(source, i, end - i + 1);
            i = end;
        }
        else if (c == '/' && i + 1 < source.size() && source[i + 1] == '/')
        {
            while (i + 1 < source.size() && source[i + 1] != '\n')
                ++i;
        }
        else if (c == '/' && i + 1 < source.size() && source[i + 1] == '*')
        {
            uint32_t startLine = line;
            size_t end = source.find("*/", i + 2);
            if (end == std::string::npos)
            {
                *error = {startLine, "unterminated comment"};
                return false;
            }
            current += ' ';
            for (size_t k = i; k < end; ++k)
                if (source[k] == '\n')
                {
                    ++line;
                    endLine();
                }
            i = end + 1;
        }
        else if (c != '\r')
        {
            current += c;
        }
    }
    // The last line is always pushed, so a source that ends in a newline yields a final empty
    // line.
    endLine();
    return true;
}

class Preprocessor
{
public:
    explicit Preprocessor(EffectError* error) : error_(error) {}

    // The body is stored trimmed, and a repeated name replaces the old body without complaint; the
    // name defined is refused because Evaluate treats it as an operator.
    bool Define(const std::string& name, const std::string& body, uint32_t line)
    {
        if (!IsIdentifier(name))
            return Fail(line, "invalid macro name '" + name + "'");
        if (name == "defined")
            return Fail(line, "'defined' cannot be a macro name");
        macros_[name] = Trim(body);
        return true;
    }

    std::optional<std::string> Run(const std::vector<std::string>& lines);

private:
    // One open #if group: parentActive records whether the enclosing text was active, active
    // whether the current branch is, seenElse rejects a later #else or #elif, and line is where
    // the group opened.
    struct Conditional
    {
        bool parentActive;
        bool active;
        bool taken;  // some branch of the group was already active
        bool seenElse;
        uint32_t line;
    };

    bool Fail(uint32_t line, std::string message)
    {
        *error_ = {line, std::move(message)};
        return false;
    }
    // The innermost group is enough, since each group's active already includes its parent's
    // state.
    bool Active() const { return conditionals_.empty() || conditionals_.back().active; }
    bool Directive(const std::string& text, uint32_t line);
    bool Expand(const std::string& text, std::set<std::string>& disabled, int depth, std::string& out,
                uint32_t line);
    bool Evaluate(const std::string& expression, uint32_t line, int64_t& value);

    EffectError* error_;
    std::map<std::string, std::string> macros_;
    std::vector<Conditional> conditionals_;
    // Output size before the current line, which Expand adds in to apply kMaxExpandedSize to the
    // total.
    size_t produced_ = 0;
};

// Replaces each macro name with its body, expanded recursively; disabled holds the macros being
// expanded, so a self-reference stays as written: with "#define A A+1", A expands to A+1. Strings
// and numbers are copied unchanged.
bool Preprocessor::Expand(const std::string& text, std::set<std::string>& disabled, int depth,
                          std::string& out, uint32_t line)
{
    if (depth > kMaxExpansionDepth)
        return Fail(line, "macro expansion nested too deeply");
    for (size_t i = 0; i < text.size();)
    {
        char c = text[i];
        if (c == '"')
        {
            // A quote preceded by a backslash does not end the string; an unclosed string copies
            // the rest of the text.
            size_t end = text.find('"', i + 1);
            while (end != std::string::npos && text[end - 1] == '\\')
                end = text.find('"', end + 1);
            end = end == std::string::npos ? text.size() : end + 1;
            out.append(text, i, end - i);
            i = end;
        }
        else if (IsIdentStart(c))
        {
            size_t end = i;
            while (end < text.size() && IsIdentChar(text[end]))
                ++end;
            std::string word = text.substr(i, end - i);
            auto macro = macros_.find(word);
            if (macro != macros_.end() && !disabled.count(word))
            {
                disabled.insert(word);
                bool ok = Expand(macro->second, disabled, depth + 1, out, line);
                disabled.erase(word);
                if (!ok)
                    return false;
            }
            else
            {
                out += word;
            }
            i = end;
        }
        else if (std::isdigit(static_cast<unsigned char>(c)))
        {
            // A number with a suffix ("2u", "1.5f") is one token: its letters are not macro names.
            size_t end = i;
            while (end < text.size() && (IsIdentChar(text[end]) || text[end] == '.'))
                ++end;
            out.append(text, i, end - i);
            i = end;
        }
        else
        {
            out += c;
            ++i;
        }
        // Checked after every token, so expansion stops as soon as the limit is crossed.
        if (out.size() > kMaxExpandedSize || produced_ + out.size() > kMaxExpandedSize)
            return Fail(line, "macro expansion too large");
    }
    return true;
}

// Integer expressions of #if and #elif: C operators with C precedence on 64-bit values.
class ExpressionParser
{
public:
    // Holds a reference to text, which must outlive the parser.
    ExpressionParser(const std::string& text, uint32_t line, EffectError* error)
        : text_(text), line_(line), error_(error)
    {
    }

    // The whole text must be consumed; leftover text is quoted in the message, up to eight
    // characters of it.
    bool Parse(int64_t& value)
    {
        if (!Conditional(value, 0))
            return false;
        SkipSpace();
        if (pos_ != text_.size())
            return Fail("unexpected '" + text_.substr(pos_, 8) + "' in expression");
        return true;
    }

private:
    // Only the first failure reaches error, so the outer calls that return false after it do not
    // overwrite its message.
    bool Fail(std::string message)
    {
        if (!failed_)
            *error_ = {line_, std::move(message)};
        failed_ = true;
        return false;
    }
    void SkipSpace()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }
    // Matches op after blanks and consumes it only if it matches. The guards keep single-character
    // operators from taking part of longer ones: at the relational level "1 << 2" would otherwise
    // take '<' and leave "< 2", which fails; likewise for '&' before "&&" and '!' before "!=".
    bool Accept(const char* op)
    {
        SkipSpace();
        size_t n = std::char_traits<char>::length(op);
        if (text_.compare(pos_, n, op) != 0)
            return false;
        // "<" must not take the first half of "<<" or "<=", and so on.
        if (n == 1 && pos_ + 1 < text_.size())
        {
            char next = text_[pos_ + 1];
            char c = op[0];
            if ((c == '<' || c == '>') && (next == c || next == '='))
                return false;
            if ((c == '&' || c == '|') && next == c)
                return false;
            if ((c == '!' || c == '=') && next == '=')
                return false;
        }
        pos_ += n;
        return true;
    }

    // ?: nests to the right through recursion; both branches are parsed and evaluated before one
    // is chosen.
    bool Conditional(int64_t& value, int depth)
    {
        if (depth > kMaxExpressionDepth)
            return Fail("expression nested too deeply");
        if (!Binary(value, 0, depth))
            return false;
        if (Accept("?"))
        {
            int64_t a, b;
            if (!Conditional(a, depth + 1))
                return false;
            if (!Accept(":"))
                return Fail("missing ':' in expression");
            if (!Conditional(b, depth + 1))
                return false;
            value = value ? a : b;
        }
        return true;
    }

    // Binary operators by precedence level, loosest first.
    bool Binary(int64_t& value, int level, int depth)
    {
        // Operators per level, loosest first; within a level, longer spellings come before their
        // one-character prefixes.
        static const std::vector<std::vector<const char*>> kLevels = {
            {"||"},       {"&&"},     {"|"},          {"^"}, {"&"}, {"==", "!="}, {"<=", ">=", "<", ">"},
            {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
        if (level == int(kLevels.size()))
            return Unary(value, depth);
        if (!Binary(value, level + 1, depth))
            return false;
        // Left-associative: each operator folds its right operand into value at once, so "8 - 2 -
        // 1" gives 5, and "1 + 2 * 3" gives 7 because the '*' level parses "2 * 3" as the right
        // operand. Both sides of && and || are always evaluated.
        for (;;)
        {
            const char* matched = nullptr;
            for (const char* op : kLevels[size_t(level)])
                if (Accept(op))
                {
                    matched = op;
                    break;
                }
            if (!matched)
                return true;
            int64_t rhs;
            if (!Binary(rhs, level + 1, depth))
                return false;
            if (!Apply(matched, value, rhs))
                return false;
        }
    }

    // Comparisons and logical operators yield 0 or 1.
    bool Apply(const std::string& op, int64_t& a, int64_t b)
    {
        // +, - and * run on unsigned copies, so overflow wraps modulo 2^64 rather than being
        // undefined.
        auto ua = uint64_t(a), ub = uint64_t(b);
        if (op == "||")
            a = a || b;
        else if (op == "&&")
            a = a && b;
        else if (op == "|")
            a = a | b;
        else if (op == "^")
            a = a ^ b;
        else if (op == "&")
            a = a & b;
        else if (op == "==")
            a = a == b;
        else if (op == "!=")
            a = a != b;
        else if (op == "<=")
            a = a <= b;
        else if (op == ">=")
            a = a >= b;
        else if (op == "<")
            a = a < b;
        else if (op == ">")
            a = a > b;
        else if (op == "+")
            a = int64_t(ua + ub);
        else if (op == "-")
            a = int64_t(ua - ub);
        else if (op == "*")
            a = int64_t(ua * ub);
        else if (op == "<<" || op == ">>")
        {
            // Shift counts must lie in 0..63; << shifts the unsigned copy and >> shifts the signed
            // value.
            if (b < 0 || b > 63)
                return Fail("shift count out of range in expression");
            a = op == "<<" ? int64_t(ua << b) : a >> b;
        }
        else
        {
            if (b == 0)
                return Fail("division by zero in expression");
            // INT64_MIN / -1 overflows in C++, so it is given as INT64_MIN with a remainder of 0.
            if (a == INT64_MIN && b == -1)
                a = op == "/" ? INT64_MIN : 0;
            else
                a = op == "/" ? a / b : a % b;
        }
        return true;
    }

    // Prefix operators apply right to left through recursion, each adding one to depth; a '('
    // starts again at the conditional level.
    bool Unary(int64_t& value, int depth)
    {
        if (depth > kMaxExpressionDepth)
            return Fail("expression nested too deeply");
        if (Accept("!"))
        {
            if (!Unary(value, depth + 1))
                return false;
            value = !value;
            return true;
        }
        if (Accept("-"))
        {
            if (!Unary(value, depth + 1))
                return false;
            // Negation through unsigned wrap leaves INT64_MIN as INT64_MIN instead of overflowing.
            value = int64_t(0 - uint64_t(value));
            return true;
        }
        if (Accept("+"))
            return Unary(value, depth + 1);
        if (Accept("~"))
        {
            if (!Unary(value, depth + 1))
                return false;
            value = ~value;
            return true;
        }
        if (Accept("("))
        {
            if (!Conditional(value, depth + 1))
                return false;
            if (!Accept(")"))
                return Fail("missing ')' in expression");
            return true;
        }
        SkipSpace();
        if (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
            return Number(value);
        if (pos_ < text_.size() && IsIdentStart(text_[pos_]))
        {
            // An identifier left after macro expansion counts as 0, as in C.
            while (pos_ < text_.size() && IsIdentChar(text_[pos_]))
                ++pos_;
            value = 0;
            return true;
        }
        return Fail(pos_ < text_.size() ? "unexpected '" + text_.substr(pos_, 1) + "' in expression"
                                        : std::string("expression expected"));
    }

    // A leading 0 selects octal, so "010" is 8 and "08" fails; "0x" needs at least one hex digit,
    // and values wrap modulo 2^64. Trailing u, U, l and L are skipped, and any other letter after
    // the digits fails, as in "12abc".
    bool Number(int64_t& value)
    {
        uint64_t result = 0, base = 10;
        if (text_[pos_] == '0' && pos_ + 1 < text_.size() &&
            (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X'))
        {
            base = 16;
            pos_ += 2;
        }
        else if (text_[pos_] == '0')
        {
            base = 8;
        }
        size_t digits = 0;
        for (; pos_ < text_.size(); ++pos_, ++digits)
        {
            char c = char(std::tolower(static_cast<unsigned char>(text_[pos_])));
            uint64_t digit;
            if (std::isdigit(static_cast<unsigned char>(c)))
                digit = uint64_t(c - '0');
            else if (base == 16 && c >= 'a' && c <= 'f')
                digit = uint64_t(c - 'a' + 10);
            else
                break;
            if (digit >= base)
                return Fail("invalid digit in number");
            result = result * base + digit;
        }
        if (base == 16 && digits == 0)
            return Fail("invalid hexadecimal number");
        while (pos_ < text_.size() &&
               (text_[pos_] == 'u' || text_[pos_] == 'U' || text_[pos_] == 'l' || text_[pos_] == 'L'))
            ++pos_;
        if (pos_ < text_.size() && IsIdentChar(text_[pos_]))
            return Fail("invalid number in expression");
        value = int64_t(result);
        return true;
    }

    const std::string& text_;
    uint32_t line_;
    EffectError* error_;
    size_t pos_ = 0;
    bool failed_ = false;
};

bool Preprocessor::Evaluate(const std::string& expression, uint32_t line, int64_t& value)
{
    // "defined X" and "defined(X)" are answered before macros expand.
    std::string resolved;
    // defined X and defined(X) become " 1 " or " 0 " before expansion, so the tested name is never
    // expanded, and the spaces keep the digit from joining its neighbours. Only spaces and tabs
    // may stand between defined, the parentheses and the name.
    for (size_t i = 0; i < expression.size();)
    {
        if (IsIdentStart(expression[i]))
        {
            size_t end = i;
            while (end < expression.size() && IsIdentChar(expression[end]))
                ++end;
            std::string word = expression.substr(i, end - i);
            if (word != "defined")
            {
                resolved += word;
                i = end;
                continue;
            }
            size_t p = expression.find_first_not_of(" \t", end);
            bool paren = p != std::string::npos && expression[p] == '(';
            if (paren)
                p = expression.find_first_not_of(" \t", p + 1);
            size_t nameEnd = p;
            while (nameEnd != std::string::npos && nameEnd < expression.size() &&
                   IsIdentChar(expression[nameEnd]))
                ++nameEnd;
            if (p == std::string::npos || nameEnd == p || !IsIdentStart(expression[p]))
                return Fail(line, "'defined' needs a macro name");
            std::string name = expression.substr(p, nameEnd - p);
            i = nameEnd;
            if (paren)
            {
                size_t close = expression.find_first_not_of(" \t", nameEnd);
                if (close == std::string::npos || expression[close] != ')')
                    return Fail(line, "missing ')' after 'defined'");
                i = close + 1;
            }
            resolved += macros_.count(name) ? " 1 " : " 0 ";
        }
        else
        {
            resolved += expression[i++];
        }
    }
    std::string expanded;
    std::set<std::string> disabled;
    if (!Expand(resolved, disabled, 0, expanded, line))
        return false;
    // An expression that expands to nothing, such as "#if E" after "#define E", fails here.
    if (Trim(expanded).empty())
        return Fail(line, "expression expected");
    return ExpressionParser(expanded, line, error_).Parse(value);
}

// Reads the directive name after '#', allowing blanks between them ("# if"); a line with only '#'
// is the null directive.
bool Preprocessor::Directive(const std::string& text, uint32_t line)
{
    size_t p = text.find_first_not_of(" \t", text.find('#') + 1);
    if (p == std::string::npos)
        return true;  // the null directive
    size_t end = p;
    while (end < text.size() && IsIdentChar(text[end]))
        ++end;
    std::string name = text.substr(p, end - p);
    std::string rest = Trim(text.substr(end));

    auto macroName = [&](std::string& out)
    {
        size_t e = 0;
        while (e < rest.size() && IsIdentChar(rest[e]))
            ++e;
        out = rest.substr(0, e);
        if (!IsIdentifier(out))
            return Fail(line, "#" + name + " needs a macro name");
        return true;
    };

    if (name == "if" || name == "ifdef" || name == "ifndef")
    {
        bool parentActive = Active();
        bool condition = false;
        // Inside a skipped section the condition is not evaluated, so a bad expression there does
        // no harm, but the group is still pushed so that its #endif pairs up.
        if (parentActive)
        {
            if (name == "if")
            {
                int64_t value = 0;
                if (!Evaluate(rest, line, value))
                    return false;
                condition = value != 0;
            }
            else
            {
                std::string macro;
                if (!macroName(macro))
                    return false;
                // Anything after the name, as in "#ifdef A B", fails.
                if (Trim(rest.substr(macro.size())).size())
                    return Fail(line, "extra text after #" + name + " " + macro);
                condition = macros_.count(macro) != 0;
                if (name == "ifndef")
                    condition = !condition;
            }
        }
        // active and taken both start as the condition, and both are false under an inactive
        // parent.
        conditionals_.push_back(
            {parentActive, parentActive && condition, parentActive && condition, false, line});
        return true;
    }
    if (name == "elif" || name == "else" || name == "endif")
    {
        if (conditionals_.empty())
            return Fail(line, "#" + name + " without #if");
        // #elif and #else never activate a branch once one was taken: after "#if 1", a following
        // "#elif X" is not evaluated at all.
        Conditional& group = conditionals_.back();
        if (name == "endif")
        {
            conditionals_.pop_back();
            return true;
        }
        if (group.seenElse)
            return Fail(line, "#" + name + " after #else");
        if (name == "else")
        {
            group.seenElse = true;
            group.active = group.parentActive && !group.taken;
            group.taken = group.taken || group.active;
            return true;
        }
        group.active = false;
        if (group.parentActive && !group.taken)
        {
            int64_t value = 0;
            if (!Evaluate(rest, line, value))
                return false;
            group.active = value != 0;
            group.taken = group.active;
        }
        return true;
    }
    if (!Active())
        return true;  // other directives in skipped sections are not looked at
    // "#define A(x)" is refused as function-like, and "#define A+1" for the missing blank, because
    // rest starts with the name and the body is whatever follows it; Define trims the body.
    if (name == "define")
    {
        std::string macro;
        if (!macroName(macro))
            return false;
        std::string body = rest.substr(macro.size());
        if (!body.empty() && body[0] == '(')
            return Fail(line, "function-like macros are not supported");
        if (!body.empty() && body[0] != ' ' && body[0] != '\t')
            return Fail(line, "missing space after macro name '" + macro + "'");
        return Define(macro, body, line);
    }
    if (name == "undef")
    {
        std::string macro;
        if (!macroName(macro))
            return false;
        // Undefining a name that is not defined is allowed.
        macros_.erase(macro);
        return true;
    }
    if (name == "error")
        return Fail(line, "#error " + rest);
    if (name == "include")
        return Fail(line, "#include is not supported");
    if (name == "pragma")
        return true;
    return Fail(line, "unknown directive #" + name);
}

// Each input line yields exactly one output line, with directives and skipped lines as empty ones,
// so output line i+1 is source line i+1; StripComments has already kept that numbering.
std::optional<std::string> Preprocessor::Run(const std::vector<std::string>& lines)
{
    std::string output;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        auto line = uint32_t(i + 1);
        const std::string& text = lines[i];
        size_t first = text.find_first_not_of(" \t\f\v");
        if (first != std::string::npos && text[first] == '#')
        {
            if (!Directive(text, line))
                return std::nullopt;
        }
        else if (Active())
        {
            std::string expanded;
            std::set<std::string> disabled;
            // produced_ is set before each line so that the size limit covers the whole output.
            produced_ = output.size();
            if (!Expand(text, disabled, 0, expanded, line))
                return std::nullopt;
            output += expanded;
        }
        output += '\n';
    }
    // An unclosed group is reported at the line of the innermost open one.
    if (!conditionals_.empty())
    {
        Fail(conditionals_.back().line, "#if without #endif");
        return std::nullopt;
    }
    return output;
}

}  // namespace

std::optional<std::string> Preprocess(const std::string& source, const std::vector<MacroDefinition>& macros,
                                      EffectError* error)
{
    EffectError local;
    EffectError* sink = error ? error : &local;
    Preprocessor preprocessor(sink);
    for (const MacroDefinition& macro : macros)
        if (!preprocessor.Define(macro.name, macro.definition, 0))
            return std::nullopt;
    std::vector<std::string> lines;
    if (!StripComments(source, lines, sink))
        return std::nullopt;
    return preprocessor.Run(lines);
}

std::string EffectError::Text(const std::string& fileName) const
{
    if (line == 0)
        return fileName + ": error: " + message;
    return fileName + "(" + std::to_string(line) + "): error: " + message;
}

}  // namespace varnholm::d3dx9
