#pragma once

#include <cstdint>
#include <vector>

#include "StereoBuffer.h"

namespace varnholm::music
{

// The stream serial number every file we make carries, so equal audio gives equal bytes.
inline constexpr int kStreamSerial = 0x56484D31;

// Encodes stereo audio as one complete Ogg Vorbis stream (variable bit rate at `quality`,
// -0.1..1) with the given stream serial and no comments. Throws std::runtime_error when the
// encoder refuses the settings.
std::vector<uint8_t> EncodeOggVorbis(const StereoBuffer& audio, int sampleRate, float quality, int serial);

}  // namespace varnholm::music
