#pragma once

#include "FontFace.h"
#include "FontFiles.h"

namespace varnholm::fonts
{

// The 14-pixel text font ("sylfaen.fs"): one charset of 14 x 14 cells, 18 to a row of a
// 256 x 256 RGBA image, for the character codes 0 to 255 in order. Each glyph is white with its
// coverage in alpha, at its cell's left edge on a common baseline, ascenders and descenders
// within the cell; the charset's Sizes give each code's width (its advance, at most a cell), 0
// where there is no glyph (the control codes). Codes are Latin-1: the engine maps a byte to the
// code point of the same number. The face is set to the largest size at which every glyph
// fits its cell.
FontFiles MakeSmallFont(FontFace& face);

// Codes that get a glyph: printable ASCII and the printable half of Latin-1.
bool SmallFontHasGlyph(int code);

}  // namespace varnholm::fonts
