#pragma once

#include <string_view>

#include "data/PropsNode.h"

class FileRef;
class SearchPath;
class Stream;

// Reads props text files into a document.
//
// A file is a sequence of statements ended by ';' (outside quotes):
//   name = value          (also name => value) assigns a node; names are paths: a.b is b
//                         in object a, a[0] or a["k"] an element of array a
//   using path            makes later names relative to path; "using" alone ends that
//   include("file")       parses another file (loose disk files only) into the document
//   value                 inside a using scope, an element named '0', '1', ...
// Values: a quoted text, a number (kept as written), array(v, ...), object(n = v, ...), or
// a path whose node is copied (sharing its children). "//" starts a comment to the end of
// the line, inside quotes too; line breaks are dropped; an empty statement (";;") ends the
// file.
class PropsParser
{
public:
    // Deepest chain of includes and of nested array(...)/object(...) values. Deeper input
    // fails the parse instead of exhausting the stack.
    static constexpr int MaxIncludeDepth = 16;
    static constexpr int MaxNestingDepth = 64;

    // Reads the whole stream and runs its statements into document; includes are found
    // through searchPath (may be null). False when the stream cannot be read or is empty,
    // when an included file fails, or when includes or values nest too deeply; the
    // statements that could run have run.
    static bool ParseStream(Stream& stream, PropsMap& document, SearchPath* searchPath);
    // Opens a resolved file reference and parses it as ParseStream does; false
    // also when the file does not open.
    static bool ParseFile(FileRef& file, PropsMap& document, SearchPath* searchPath);

    // The building blocks, named as the format describes them.
    // Length of the prefix of text before the first separator outside quotes, brackets and
    // parentheses (the whole length when there is none).
    static size_t ScanToSeparator(std::string_view text, std::string_view separator);
    // Length of the group at the start of text from open to its matching close (both
    // included; nested opens counted; no escapes); 0 unless text begins with open; the
    // whole text when unclosed.
    static size_t ExtractBracketed(std::string_view text, char open, char close);
    // The text inside a leading open up to the first close not escaped by '\' (text after it
    // dropped); text unchanged when it does not begin with open or the close is missing.
    static String StripQuotes(const String& text, char open, char close);
    // True when the whole text is a decimal number.
    static bool IsNumber(const String& text);
};
