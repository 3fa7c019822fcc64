#pragma once
// Where the mixed sound goes: an SDL audio device whose thread pulls frames
// from the mixer, or the silent device (device 0) that plays nothing.

#include <memory>

#include "mixer.h"

namespace varnholm::audio
{

class Output
{
public:
    virtual ~Output() = default;  // stops pulling from the mixer before it returns
};

// Opens device `device` (0 silent, 1 or -1 the default SDL device, n > 1 the
// (n-1)-th SDL output device) at `rate` Hz, playing what `mixer` mixes. Null
// when the device cannot be opened. The mixer must outlive the output.
std::unique_ptr<Output> OpenOutput(int device, int rate, Mixer& mixer);

}  // namespace varnholm::audio
