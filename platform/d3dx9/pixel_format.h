#pragma once
// Conversion between the image model and the plain Direct3D pixel formats.

#include <cstdint>

namespace varnholm::d3dx9
{

// Bytes per pixel of a plain format the conversions handle, 0 for others (compressed, unknown).
uint32_t BytesPerPixel(uint32_t format);
bool FormatHasAlpha(uint32_t format);

// Writes one row of width B, G, R, A pixels in the format; false for a format without conversion.
bool PackRow(const uint8_t* bgra, uint32_t width, uint32_t format, uint8_t* out);
// Reads one row of the format into B, G, R, A pixels; false for a format without conversion.
bool UnpackRow(const uint8_t* in, uint32_t width, uint32_t format, uint8_t* bgra);

}  // namespace varnholm::d3dx9
