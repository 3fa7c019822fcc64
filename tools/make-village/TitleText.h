#pragma once

#include <string>

#include "Bitmap.h"

namespace varnholm::media
{

// Writes a line of text centred across an RGB bitmap with its baseline at baseline, in the
// given TrueType font at pixelSize pixels, white over a soft dark shadow. Throws
// std::runtime_error when the font cannot be read.
void DrawTitle(Bitmap& image, const std::string& text, const std::string& fontFile, int pixelSize, int baseline);

}  // namespace varnholm::media
