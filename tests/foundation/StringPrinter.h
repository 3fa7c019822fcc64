#pragma once

#include <ostream>
#include <string_view>

#include "foundation/String.h"

// Lets test failures show a String's text.
inline void PrintTo(const String& s, std::ostream* os)
{
    *os << '"' << std::string_view(s.Text(), s.Length()) << '"';
}
