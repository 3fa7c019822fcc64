#pragma once
// Decoding of whole Ogg Vorbis files held in memory.

#include <cstddef>
#include <optional>

#include "mixer.h"

namespace varnholm::audio
{

// Decodes a complete Ogg Vorbis stream into stereo frames at `outputRate`
// Hz: mono is doubled, more channels are folded into left and right. Empty
// when the bytes are not Ogg Vorbis, are damaged or cut short (the stream's
// last page must carry the end-of-stream mark), decode to nothing, or would
// decode to more than twenty minutes of audio.
std::optional<StereoFrames> DecodeOggVorbis(const void* data, std::size_t size, int outputRate);

}  // namespace varnholm::audio
