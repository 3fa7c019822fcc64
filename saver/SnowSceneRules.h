#pragma once
// The snow scene's rules that need no device: which village nodes become
// lamps and planes, the lamps' blink, where the snow generator stands, how
// much snow each quality makes and which flakes have fallen too far.

#include <cstdint>

#include "foundation/String.h"
#include "foundation/Vector3.h"

// How a direct child of the village's root is taken apart.
enum class VillageNodeRole
{
    Stays,  // drawn by the village pass
    Plane,  // drawn after the village, unfogged
    Lamp,   // becomes a glow of the lamp emitter
};

// A name with "Plane" is a plane when the node has a user value (its
// AlphaOrder); otherwise a name with "Lamp" is a lamp. Letter case counts.
VillageNodeRole ClassifyVillageNode(const String& name, bool hasUserValue);

// A lamp's blink group: 0 for a name with "LampA", else 1 with "LampB", else 2.
int LampBlinkGroup(const String& name);

// The alpha of a lamp glow at a time: 1.0 (bright) for the middle half of
// every period, 0.3 (dim) otherwise; group g runs g thirds of a period ahead.
// period must be at least 1 ms.
float LampBlinkAlpha(std::uint64_t now, std::int32_t period, int group);

// Units ahead of the camera where the snow generator stands.
inline constexpr float SnowGeneratorDistance = 200.0f;

// The snow generator's place: 200 units ahead of the eye along the viewing
// direction laid flat (along +z when the camera looks straight up or down).
Vector3 SnowGeneratorPosition(const Vector3& eye, const Vector3& direction);

// The snow emitter's particle budget and emission interval for a quality.
struct SnowBudget
{
    std::int32_t MaxParticles = 0;
    float Interval = 0.0f;  // emitter time units between emissions
};

// 0: 6000 particles every 3.0; 1: 12000 every 1.0; any other: 24000 every 0.1.
SnowBudget SnowBudgetFor(std::int32_t quality);
// Only "lots of snow" (2) may draw the flakes as point sprites.
bool SnowMayUsePointSprites(std::int32_t quality);

// Flakes below this height are dropped; one exactly at it stays.
inline constexpr float SnowCullHeight = -20.0f;
// Milliseconds between two culls.
inline constexpr std::int64_t SnowCullInterval = 10;

inline bool SnowFlakeHasFallenTooFar(float y)
{
    return y < SnowCullHeight;
}
