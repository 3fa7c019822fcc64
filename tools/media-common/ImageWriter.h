#pragma once

#include <cstdint>
#include <vector>

#include "Bitmap.h"

namespace varnholm::media
{

// File images of a bitmap. Each throws std::runtime_error when the bitmap's channel count does
// not suit the format or the encoder fails.

// PNG of 1 (grey), 3 (RGB) or 4 (RGBA) channels; no other chunks, so no tRNS.
std::vector<uint8_t> EncodePng(const Bitmap& bitmap);
// Baseline JPEG of 1 or 3 channels at quality 1..100, 4:4:4 chroma for sharp small details.
std::vector<uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality);
// Uncompressed 32-bit TGA (BGRA, 8 alpha bits, top-left origin) of a 4-channel bitmap.
std::vector<uint8_t> EncodeTga(const Bitmap& bitmap);

}  // namespace varnholm::media
