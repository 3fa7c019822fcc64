#pragma once
// Makes small Ogg Vorbis files for the audio tests.

#include <cstdint>
#include <vector>

namespace varnholm::audio::testing
{

// A sine tone of `frames` frames at `rate` Hz in `channels` channels (each
// channel the same tone), peak `amplitude` (0..1), encoded as a complete Ogg
// Vorbis stream.
std::vector<std::uint8_t> MakeToneOgg(int frames, int rate, int channels, float frequency, float amplitude);

}  // namespace varnholm::audio::testing
