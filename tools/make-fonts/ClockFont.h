#pragma once

#include "FontFace.h"
#include "FontFiles.h"

namespace varnholm::fonts
{

// The clock and frame-rate font ("64font.fs"): the characters the clock shows (digits, "a",
// "m", "p", ":" and the blank) as bold white glyphs with a dark outline, so they read over
// snow, packed into rows 64 pixels high of a 256 x 256 32-bit image whose background is opaque
// magenta, the charset's colour key. The charset gives every glyph an explicit rectangle;
// digits share one width so the clock does not shift as it ticks.
//
// The face is set to the largest size (up to digits `digitHeight` pixels high) at which the
// glyphs and their outline fit 64 rows and the longest clock texts fit the saver's clock boxes
// at full scale: "23:59:59" in 300 pixels, "12:59:59 pm" in 400.
FontFiles MakeClockFont(FontFace& face, int digitHeight = 48);

// The characters of the clock font, in the order they are packed.
inline constexpr const char* kClockCharacters = "0123456789amp: ";

}  // namespace varnholm::fonts
