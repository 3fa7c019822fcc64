#pragma once
// Small image files made by the real encoders (libpng, libjpeg) or by hand (BMP, TGA), pixels
// given as ARGB in rows from the top.

#include <cstdint>
#include <vector>

namespace varnholm::d3dx9::fixtures
{

std::vector<uint8_t> MakePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, bool alpha);
// Quality 95, no alpha.
std::vector<uint8_t> MakeJpeg(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);
// 24-bit bottom-up BMP, rows padded to four bytes.
std::vector<uint8_t> MakeBmp(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);
// 32-bit uncompressed TGA with the origin at the top left.
std::vector<uint8_t> MakeTga(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);

// Little-endian appenders for hand-made headers.
void PutU16(std::vector<uint8_t>& out, uint32_t v);
void PutU32(std::vector<uint8_t>& out, uint32_t v);

}  // namespace varnholm::d3dx9::fixtures
