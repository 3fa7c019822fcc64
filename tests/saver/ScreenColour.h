#pragma once
// A colour as the run tests read it off a screen or picture: 8-bit channels,
// printed as "(r, g, b)" in failure messages.

#include <ostream>

namespace screen_colour
{

struct Rgb
{
    int red = 0;
    int green = 0;
    int blue = 0;

    bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

}  // namespace screen_colour
