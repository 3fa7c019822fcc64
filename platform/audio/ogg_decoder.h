#pragma once
// Decoding of Ogg Vorbis files held in memory.

#include <cstddef>
#include <optional>

#include "mixer.h"

namespace varnholm::audio
{

// Decodes an Ogg Vorbis stream into stereo frames at `outputRate` Hz: mono
// is doubled, more channels are folded into left and right. A stream cut
// short or damaged gives what decodes of it (a gap is skipped). Empty when
// the bytes are not Ogg Vorbis, nothing of them decodes, or they would decode
// to more than twenty minutes of audio or a sample over 1 GiB.
std::optional<StereoFrames> DecodeOggVorbis(const void* data, std::size_t size, int outputRate);

}  // namespace varnholm::audio
