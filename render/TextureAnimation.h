#pragma once
// Texture animations: frame lists of sub-textures played with per-frame
// delays, and the playing state that textures and particles carry.

#include <cstdint>

#include "foundation/OrderedMap.h"
#include "foundation/String.h"

class Texture;

// Texture coordinates of a rectangle: (u1, v1) top left, (u2, v2) bottom right.
struct UvRect
{
    float u1 = 0.0f;
    float v1 = 0.0f;
    float u2 = 1.0f;
    float v2 = 1.0f;

    friend bool operator==(const UvRect&, const UvRect&) = default;
};

// One animation: its frames in playing order, keyed by sub-texture Id (so a
// sub-texture occurs once), and the sum of their delays.
struct TextureFrameList
{
    using Frames = OrderedMap<String, Texture*>;

    TextureFrameList() = default;

    Frames frames;
    int64_t totalTime = 0;  // milliseconds
};

// A texture's animations by name, in the order they were read.
using TextureAnimationMap = OrderedMap<String, TextureFrameList>;

// What an animated thing shows now: a frame of an animation, a sub-texture or
// a whole texture, with the time its current frame began.
struct TextureAnimationState
{
    // Moves to the frame that shows at now (milliseconds, the Clock's time).
    // False when nothing changed: no animation plays, its total time is not
    // positive, or the current frame still shows.
    bool Advance(uint64_t now);

    // Sums the frame delays of every animation of the map.
    static void ComputeTotals(TextureAnimationMap& animations);

    const TextureFrameList* frameList = nullptr;
    Texture* texture = nullptr;                       // what to draw now
    const TextureFrameList::Frames::Node* frame = nullptr;  // the current entry of frameList
    uint64_t start = 0;                               // when the current frame began
    int32_t delay = 0;                                // the current frame's delay
    UvRect uvRect;                                    // texture coordinates of texture
};
