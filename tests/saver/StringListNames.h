#pragma once
// The texts of an engine string list, in list order, for comparing in tests.

#include <string>
#include <vector>

#include "foundation/List.h"
#include "foundation/String.h"

inline std::vector<std::string> Names(List<String> list)
{
    std::vector<std::string> names;
    list.Rewind();
    for (int i = 0; i < list.Count(); ++i, list.Next())
        names.emplace_back(list.Current().Text());
    return names;
}
