/*
 * Parses props text into a PropsMap. Run splits the text into statements ending at ';' outside
 * quotes, with '//' comments removed, and ExecuteStatement handles each one. A 'using' statement
 * sets the scope for later bare values, and include parses another file into the same document
 * through a nested Parse. 'name = value' or 'name => value' creates the node at a dotted or
 * bracketed path and fills it: with quoted text, a number, an array(...) or object(...) list run
 * as statements scoped to the node, or a path whose node is copied in.
 */
#include "data/PropsParser.h"

#include <memory>
#include <string>
#include <vector>

#include "data/FileRef.h"
#include "data/SearchPath.h"
#include "data/Stream.h"

namespace
{

// Only spaces and tabs are trimmed.
String Trim(std::string_view text)
{
    size_t start = 0;
    size_t end = text.size();
    while (start < end && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return String::FromBytes(text.data() + start, static_cast<int32_t>(end - start));
}

std::string_view TrimView(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string_view View(const String& text)
{
    return std::string_view(text.Text(), static_cast<size_t>(text.Length()));
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

char CloserOf(char open)
{
    switch (open)
    {
        case '[':
            return ']';
        case '(':
            return ')';
        default:
            return open;
    }
}

// One parse: the document, the search path and the depths reached so far.
class Parse
{
public:
    Parse(PropsMap& document, SearchPath* searchPath, int includeDepth)
        : document_(document), searchPath_(searchPath), includeDepth_(includeDepth)
    {
    }

    bool Run(std::string_view text)
    {
        size_t position = 0;
        bool result = true;
        SharedPtr<PropsNode> scope;
        for (;;)
        {
            const std::string statement = ReadStatement(text, position);
            // An empty statement text, returned once the text is used up, ends the run.
            if (statement.empty())
                return result;
            // The statement runs before the &&, so a failure never skips later statements; result
            // ends false if any failed.
            result = ExecuteStatement(statement, scope) && result;
        }
    }

private:
    // The next statement's text from position on; see the format notes in the header.
    static std::string ReadStatement(std::string_view text, size_t& position)
    {
        std::string statement;
        char previous = 0;
        bool inDouble = false;
        bool inSingle = false;
        while (position < text.size())
        {
            const char c = text[position];
            // On the second '/' of '//', the first one is already in statement and is taken back
            // out before the rest of the line is skipped.
            if (c == '/' && previous == '/')
            {
                statement.pop_back();
                SkipLine(text, position);
                previous = 0;
                continue;
            }
            ++position;
            // Line breaks are dropped, not turned into spaces, so a statement split across lines
            // is joined directly: 'a =' and '1' give 'a =1'.
            if (c == '\n' || c == '\r')
                continue;
            if (c == ';' && !inDouble && !inSingle)
                return statement;
            // A quote preceded by a backslash does not toggle, and a quote of the other kind
            // inside a quoted run is plain text, so a ';' inside either stays in the statement.
            if (c == '"' && previous != '\\' && !inSingle)
                inDouble = !inDouble;
            else if (c == '\'' && previous != '\\' && !inDouble)
                inSingle = !inSingle;
            statement += c;
            previous = c;
        }
        return statement;
    }

    // Skips the rest of the line and the line breaks after it.
    static void SkipLine(std::string_view text, size_t& position)
    {
        while (position < text.size() && text[position] != '\n' && text[position] != '\r')
            ++position;
        while (position < text.size() && (text[position] == '\n' || text[position] == '\r'))
            ++position;
    }

    // Runs one statement; scope is held here, since a later statement may let go of the
    // node in the document.
    bool ExecuteStatement(std::string_view rawText, SharedPtr<PropsNode>& scope)
    {
        const String trimmed = Trim(rawText);
        const std::string_view text = View(trimmed);
        // 'using' with a path makes an object node the scope for later bare values; 'using' alone
        // drops the scope.
        if (StartsWith(text, "using"))
        {
            const String path = Trim(text.substr(5));
            if (path.IsEmpty())
            {
                scope.Release();
            }
            else
            {
                scope = GetOrCreateNode(View(path), nullptr);
                scope->kind = PropsNode::KindObject;
            }
            return true;
        }
        const bool include = StartsWith(text, "include");
        if (include)
        {
            bool result = true;
            // When Include returns false, the statement continues below as a bare value.
            if (Include(text, result))
                return result;
        }
        size_t operatorLength = 2;
        // '=>' is used only when its first occurrence is at top level; otherwise '=' is used.
        // Example: in a = "x=>y" the '=>' sits inside quotes, ScanToSeparator skips past it, the
        // two positions differ, and the '=' at 2 is taken.
        size_t at = text.find("=>");
        if (at == std::string_view::npos || at != PropsParser::ScanToSeparator(text, "=>"))
        {
            operatorLength = 1;
            at = text.find('=');
            if (at != std::string_view::npos && at != PropsParser::ScanToSeparator(text, "="))
                at = std::string_view::npos;
        }
        // An include whose file could not be opened is a bare value, whatever it contains.
        if (at != std::string_view::npos && !include)
        {
            SharedPtr<PropsNode> node = GetOrCreateNode(text.substr(0, at), scope.Get());
            // The node's old children are dropped before the new value is applied, so a
            // reassignment replaces rather than merges.
            node->Clear();
            return ApplyValue(node, View(Trim(text.substr(at + operatorLength))));
        }
        // A bare value outside any scope is ignored and counts as success.
        if (!scope)
            return true;
        return ApplyValue(NewElement(*scope), text);
    }

    // Runs an include statement; false when the file could not be opened (the statement is
    // then taken as a bare value), with the included parse's result in result.
    bool Include(std::string_view text, bool& result)
    {
        const size_t open = text.find('(');
        const size_t close = text.find(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            return false;
        const String inside = Trim(text.substr(open + 1, close - open - 1));
        const std::string_view quoted = View(inside);
        if (quoted.empty() || quoted[0] != '"')
            return false;
        const size_t length = PropsParser::ExtractBracketed(quoted, '"', '"');
        // Example: the quoted text "a.props" has length 9, so the name is the 7 characters between
        // the quotes. An unterminated "a.props gives length 8, and only the opening quote is
        // dropped.
        const size_t nameLength = length >= 2 && quoted[length - 1] == '"' ? length - 2 : length - 1;
        FileRef ref(String::FromBytes(quoted.data() + 1, static_cast<int32_t>(nameLength)));
        if (searchPath_)
            searchPath_->Resolve(ref);
        // The file is opened before the depth check, so a missing file at any depth falls back to
        // a bare value.
        std::unique_ptr<Stream> stream(ref.Open(Stream::ModeRead));
        if (!stream)
            return false;
        if (includeDepth_ >= PropsParser::MaxIncludeDepth)
        {
            result = false;  // a file that includes itself, directly or not
            return true;
        }
        // The included text runs in a fresh Parse on the same document: its scope and list nesting
        // start empty and do not carry back here.
        result = ParseAt(*stream, includeDepth_ + 1);
        return true;
    }

    bool ParseAt(Stream& stream, int includeDepth);

    SharedPtr<PropsNode> NewElement(PropsNode& scope)
    {
        String name;
        do
        {
            // Example: with nextIndex 0 and a child already named 0, the element becomes 1 and
            // nextIndex ends at 2.
            name = String::FromInt(scope.nextIndex++);
        } while (scope.FindChild(name));
        return scope.GetOrAddChild(name);
    }

    bool ApplyValue(const SharedPtr<PropsNode>& held, std::string_view value)
    {
        PropsNode& node = *held;
        // Checks run in this order: empty, array or object prefix, quoted text, number; anything
        // else is a path.
        if (value.empty())
        {
            node.value = String();
            node.kind = PropsNode::KindValue;
            return true;
        }
        const bool isArray = StartsWith(value, "array");
        if (isArray || StartsWith(value, "object"))
        {
            node.kind = isArray ? PropsNode::KindArray : PropsNode::KindObject;
            return ApplyElements(held, value);
        }
        const String text = String::FromBytes(value.data(), static_cast<int32_t>(value.size()));
        if (value[0] == '"' || value[0] == '\'')
        {
            node.kind = PropsNode::KindValue;
            // The same character opens and closes the text. Backslashes are kept, so 'it\'s'
            // becomes it\'s, and a value with no closing quote keeps its opening quote.
            node.value = PropsParser::StripQuotes(text, value[0], value[0]);
            return true;
        }
        if (PropsParser::IsNumber(text))
        {
            node.kind = PropsNode::KindValue;
            node.value = text;
            return true;
        }
        // A path: the node there (made empty when missing) is copied into this one. Hold it:
        // the copy lets go of this node's children, which may include it.
        const SharedPtr<PropsNode> source = GetOrCreateNode(value, nullptr);
        node.Assign(*source);
        return true;
    }

    bool ApplyElements(const SharedPtr<PropsNode>& held, std::string_view value)
    {
        PropsNode& node = *held;
        const size_t open = value.find('(');
        // Without a parenthesis the node keeps its kind but gets no elements.
        if (open == std::string_view::npos)
            return true;
        if (nesting_ >= PropsParser::MaxNestingDepth)
            return false;
        ++nesting_;
        const size_t end = value.size() - 1;  // the closing parenthesis, as written or not
        // Example: in array(1, x = 2) open is 5 and end is 14, giving the elements "1, x = 2";
        // array() gives none.
        const String elements = open + 1 <= end ? Trim(value.substr(open + 1, end - open - 1)) : String();
        std::string_view rest = View(elements);
        bool result = true;
        SharedPtr<PropsNode> scope = held;
        while (!rest.empty())
        {
            // Each element ends at the first top-level comma. A bare element becomes a numbered
            // child and 'name = value' a named one, both under this node.
            const size_t length = PropsParser::ScanToSeparator(rest, ",");
            result = ExecuteStatement(rest.substr(0, length), scope) && result;
            scope = held;  // an element cannot change the scope of the ones after it
            // length + 1 steps over the comma; at the last element length equals the rest's size,
            // and the min keeps the step in range.
            rest.remove_prefix(std::min(rest.size(), length + 1));
        }
        --nesting_;
        if (node.count > 0)
            node.cursor = node.cursor->next;  // from the last element to the first
        return result;
    }

    // The node a path names, relative to scope (or the document), created where missing.
    SharedPtr<PropsNode> GetOrCreateNode(std::string_view pathText, PropsNode* scope)
    {
        // The path is walked in place: copying the rest at every segment would make long
        // paths quadratic.
        const String path = Trim(pathText);
        std::string_view remaining = View(path);
        PropsMap* current = scope ? static_cast<PropsMap*>(scope) : &document_;
        for (;;)
        {
            // Example: a.b[c] splits at the dot into object a, then at the bracket into array b;
            // the last segment [c] loses its brackets, so the node returned is c under b under a.
            const size_t dot = remaining.find('.');
            size_t bracket = remaining.find('[');
            // A bracket that starts the remaining path belongs to the current segment, so the
            // split point is searched for after it.
            if (bracket == 0)
                bracket = remaining.find('[', 1);
            std::string_view segment = remaining;
            std::string_view rest;
            int32_t kind = -1;
            if (bracket != std::string_view::npos && (dot == std::string_view::npos || bracket < dot))
            {
                segment = remaining.substr(0, bracket);
                rest = TrimView(remaining.substr(bracket));
                kind = PropsNode::KindArray;
            }
            else if (dot != std::string_view::npos)
            {
                segment = remaining.substr(0, dot);
                rest = TrimView(remaining.substr(dot + 1));
                kind = PropsNode::KindObject;
            }
            String name = String::FromBytes(segment.data(), static_cast<int32_t>(segment.size()));
            if (segment.starts_with('['))
                name = PropsParser::StripQuotes(name, '[', ']');
            name = PropsParser::StripQuotes(Trim(View(name)), '"', '"');
            SharedPtr<PropsNode> node = current->GetOrAddChild(name);
            if (kind < 0)
                return node;
            // Each node passed through on the way gets the kind its separator implies, overwriting
            // any kind it had.
            node->kind = kind;
            current = node.Get();
            remaining = rest;
        }
    }

    PropsMap& document_;
    SearchPath* searchPath_;
    int includeDepth_;
    int nesting_ = 0;
};

bool ReadWhole(Stream& stream, std::vector<char>& bytes)
{
    const int32_t size = stream.Size();
    // An empty stream counts as a failure, so an empty file parses as false, whether included or
    // not.
    if (size <= 0)
        return false;
    bytes.resize(static_cast<size_t>(size));
    return stream.Read(bytes.data(), size) != 0;
}

bool Parse::ParseAt(Stream& stream, int includeDepth)
{
    std::vector<char> bytes;
    if (!ReadWhole(stream, bytes))
        return false;
    Parse included(document_, searchPath_, includeDepth);
    return included.Run(std::string_view(bytes.data(), bytes.size()));
}

}  // namespace

bool PropsParser::ParseStream(Stream& stream, PropsMap& document, SearchPath* searchPath)
{
    std::vector<char> bytes;
    if (!ReadWhole(stream, bytes))
        return false;
    Parse parse(document, searchPath, 0);
    return parse.Run(std::string_view(bytes.data(), bytes.size()));
}

bool PropsParser::ParseFile(FileRef& file, PropsMap& document, SearchPath* searchPath)
{
    std::unique_ptr<Stream> stream(file.Open(Stream::ModeRead));
    return stream != nullptr && ParseStream(*stream, document, searchPath);
}

size_t PropsParser::ExtractBracketed(std::string_view text, char open, char close)
{
    // Returns the length of the bracketed prefix including its closer, or 0 when text does not
    // begin with open. Nested pairs count when open and close differ, and an unclosed prefix runs
    // to the end. Example: (a(b))c gives 6.
    if (text.empty() || text[0] != open)
        return 0;
    size_t position = 1;
    int depth = 1;
    while (position < text.size() && depth > 0)
    {
        if (text[position] == close)
            --depth;
        else if (text[position] == open)
            ++depth;
        ++position;
    }
    return position;
}

size_t PropsParser::ScanToSeparator(std::string_view text, std::string_view separator)
{
    size_t position = 0;
    // Quoted and bracketed runs are skipped whole, so a separator inside them is not found.
    // Example: with ",", the text "x,y", z gives 5. Returns the text's size when there is no
    // top-level separator.
    while (position < text.size() && text.substr(position, separator.size()) != separator)
    {
        const char c = text[position];
        if (c == '"' || c == '\'' || c == '[' || c == '(')
            position += ExtractBracketed(text.substr(position), c, CloserOf(c));
        else
            ++position;
    }
    return position;
}

String PropsParser::StripQuotes(const String& text, char open, char close)
{
    const std::string_view view = View(text);
    if (view.empty() || view[0] != open)
        return text;
    bool escaped = false;
    // escaped flips on each backslash, so an even run of backslashes before a closer does not
    // escape it; the result keeps the backslashes.
    for (size_t i = 1; i < view.size(); ++i)
    {
        const char c = view[i];
        if (c == close && !escaped)
            return String::FromBytes(view.data() + 1, static_cast<int32_t>(i - 1));
        escaped = c == '\\' ? !escaped : false;
    }
    return text;
}

bool PropsParser::IsNumber(const String& text)
{
    double number = 0.0;
    return !text.IsEmpty() && text.ToDouble(&number);
}
