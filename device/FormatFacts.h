#pragma once
// Answers about Direct3D 9 formats and device settings values: bit counts,
// alpha, channel positions, format names, and the display names used when a
// device's settings are described to the log. No state.

#include <cstdint>

#include "d3d9.h"
#include "foundation/String.h"

// Where each channel of a format lies: shift and bit count per channel.
struct FormatChannelLayout
{
    std::int32_t redShift = 0;
    std::int32_t redBits = 0;
    std::int32_t greenShift = 0;
    std::int32_t greenBits = 0;
    std::int32_t blueShift = 0;
    std::int32_t blueBits = 0;
    std::int32_t alphaShift = 0;
    std::int32_t alphaBits = 0;
    std::int32_t luminanceShift = 0;
    std::int32_t luminanceBits = 0;
};

// The format named by one of the seven "D3DFMT_" names description files use
// (exact, case-sensitive); D3DFMT_UNKNOWN for any other text.
D3DFORMAT ParseFormatName(const String& name);
bool FormatHasAlpha(D3DFORMAT format);
// Bits per pixel; 0 for formats without a fixed size per pixel (or unknown).
std::int32_t GetFormatBitsPerPixel(D3DFORMAT format);
// All zero for a format not described.
FormatChannelLayout GetFormatChannelLayout(D3DFORMAT format);

// The format's identifier without "D3DFMT_" ("A8R8G8B8"); "Unknown format"
// for a value that is no Direct3D 9 format.
String GetFormatName(D3DFORMAT format);
String GetMultiSampleTypeName(D3DMULTISAMPLE_TYPE type);
// 0 software, 1 mixed, 2 hardware, 3 pure hardware.
String GetVertexProcessingTypeName(std::int32_t type);
String GetPresentIntervalName(std::uint32_t interval);
