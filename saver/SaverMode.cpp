#include "saver/SaverMode.h"

#include <cstdint>

#include "windows.h"

namespace
{

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The decimal number at the first digit from text on; 0 when no digit follows.
// A number too large for 32 bits gives the largest one instead of overflowing.
int32_t NumberAfter(const char* text, bool* found)
{
    while (*text != 0 && !IsDigit(*text))
    {
        ++text;
    }
    *found = IsDigit(*text);
    int64_t value = 0;
    for (; IsDigit(*text); ++text)
    {
        value = value * 10 + (*text - '0');
        if (value > INT32_MAX)
        {
            return INT32_MAX;
        }
    }
    return static_cast<int32_t>(value);
}

// The text after the program name: a quoted name ends at its closing quote,
// a bare one at the first blank; that quote or blank is stepped over.
const char* SkipProgramName(const char* text)
{
    if (*text == '"')
    {
        ++text;
        while (*text != 0 && *text != '"')
        {
            ++text;
        }
    }
    else
    {
        while (*text != 0 && *text != ' ')
        {
            ++text;
        }
    }
    return *text != 0 ? text + 1 : text;
}

}  // namespace

SaverMode ParseCommandLineText(const char* commandLine, int32_t* parameter)
{
    *parameter = 0;
    const char* text = SkipProgramName(commandLine ? commandLine : "");
    while (*text != 0 && *text != '/' && *text != '-')
    {
        ++text;
    }
    if (*text == 0)
    {
        return SaverModeConfiguration;
    }
    const char letter = text[1];
    bool found = false;
    switch (letter)
    {
        case 'a':
        case 'A':
            if (const int32_t number = NumberAfter(text + 2, &found); found)
            {
                *parameter = number;
            }
            return SaverModePasswordChange;
        case 'c':
        case 'C':
            *parameter = NumberAfter(text + 2, &found);
            return SaverModeConfiguration;
        case 'p':
        case 'P':
            if (const int32_t number = NumberAfter(text + 2, &found); found)
            {
                *parameter = number;
            }
            return SaverModePreview;
        case 't':
        case 'T':
            return SaverModeFullScreenTest;
        default:
            return SaverModeFullScreen;
    }
}

SaverMode ParseCommandLine(int32_t* parameter)
{
    return ParseCommandLineText(GetCommandLineA(), parameter);
}
