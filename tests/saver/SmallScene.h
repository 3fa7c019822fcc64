#pragma once
// A small scene of loose media files for runs of the program built without
// its media archive, written with the media tools' writers: a ground, a red
// wall seen from camera path "c01.cam" and a blue one from "c02.cam", one
// blinking lamp in front of the red wall, snow, a one-colour sky box, a
// loading picture and a music tone. Every colour is distinct, so a test can
// tell from a pixel what the screen shows.

#include <cstdint>
#include <filesystem>

#include "saver/ScreenColour.h"

namespace small_scene
{

using screen_colour::Rgb;

inline constexpr Rgb LoadingColour{240, 160, 0};
inline constexpr Rgb ClearColour{0, 160, 160};
inline constexpr Rgb SkyColour{30, 25, 60};
inline constexpr Rgb FogColour{150, 150, 170};
inline constexpr Rgb GroundColour{60, 90, 40};
inline constexpr Rgb RedWallColour{220, 20, 20};
inline constexpr Rgb BlueWallColour{20, 20, 220};

// Both camera paths run from path time 0 to this (3 s at the tour's speed).
inline constexpr float PathEnd = 30.0f;

// Lamps blink with this period (ms): bright half of it, dim the other half.
inline constexpr std::int32_t BlinkPeriod = 1000;

// Seen from either path, whose camera looks along +z from eye height, the
// wall fills the middle of the screen (its top at about 0.27 of the height,
// its foot at about 0.66, its sides at about 0.3 and 0.7 of the width); the
// lamp's glow stands in the screen's centre on path "c01.cam".

// Writes "Media/..." (everything but the fonts) under `folder`.
void Write(const std::filesystem::path& folder);

}  // namespace small_scene
