#pragma once

#include "Score.h"
#include "StereoBuffer.h"

namespace varnholm::music
{

// Renders a score as a seamless loop of one period.
//
// The piece is played for `WarmUpPeriods` periods and then once more; only that last period
// is kept. Because every sound depends only on the time since its own start and the reverb is
// time-invariant, the tails of the previous period (releases, ringing bells, the hall) run
// into the kept period's start exactly as its own end would run into a following one: the
// loop has no seam. A gentle high-pass removes what nobody hears below 30 Hz, then the
// period is scaled to the score's peak level.
class LoopRenderer
{
public:
    LoopRenderer(const Score& score, int sampleRate);

    // Whole periods played before the kept one: enough for the longest note and the hall's
    // tail to have died away (at least one).
    int WarmUpPeriods() const;
    long PeriodFrames() const { return periodFrames_; }

    // The dry and wet mix of `periods` consecutive periods, unscaled.
    StereoBuffer RenderPeriods(int periods) const;

    // The kept period, scaled to the peak level (silence stays silent).
    StereoBuffer RenderLoop() const;

private:
    long FrameOfBeat(double beat) const;

    Score score_;
    int sampleRate_;
    long periodFrames_;
};

// Largest absolute sample over both channels.
float Peak(const StereoBuffer& buffer);

}  // namespace varnholm::music
