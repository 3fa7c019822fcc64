/*
 * Device-free helpers behind the snow scene. Names are matched by substring, so any name
 * containing the marker counts.
 */
#include "saver/SnowSceneRules.h"

VillageNodeRole ClassifyVillageNode(const String& name, bool hasUserValue)
{
    // Plane is tested first: a name with both markers and a user value is a plane, and without a
    // user value it can still be a lamp.
    if (name.Find(String("Plane")) >= 0 && hasUserValue)
        return VillageNodeRole::Plane;
    if (name.Find(String("Lamp")) >= 0)
        return VillageNodeRole::Lamp;
    return VillageNodeRole::Stays;
}

int LampBlinkGroup(const String& name)
{
    if (name.Find(String("LampA")) >= 0)
        return 0;
    if (name.Find(String("LampB")) >= 0)
        return 1;
    return 2;
}

float LampBlinkAlpha(std::uint64_t now, std::int32_t period, int group)
{
    // 64 bits: a period near 2^31 times group 2 does not fit in 32.
    const std::int64_t length = period;
    // With period 900, groups 0, 1 and 2 shift by 0, 300 and 600 ms. At now 0, group 1 has x =
    // 1/3, so brightness is about 0.73 and alpha is 1.0. Brightness reaches 0.6 exactly at folded
    // x = 0.25.
    const std::int64_t offset = length * group / 3;
    const std::int64_t phase = (static_cast<std::int64_t>(now) + offset) % length;
    float x = static_cast<float>(phase) / static_cast<float>(length);
    if (x > 0.5f)
        x = 1.0f - x;
    const float brightness = 2.0f * x * 0.8f + 0.2f;
    return brightness >= 0.6f ? 1.0f : 0.3f;
}

Vector3 SnowGeneratorPosition(const Vector3& eye, const Vector3& direction)
{
    Vector3 flat(direction.x, 0.0f, direction.z);
    if (flat.x == 0.0f && flat.z == 0.0f)
        flat.z = 1.0f;
    Vector3::Normalize(flat, flat);
    return Vector3(eye.x + SnowGeneratorDistance * flat.x, eye.y + SnowGeneratorDistance * flat.y,
                   eye.z + SnowGeneratorDistance * flat.z);
}

SnowBudget SnowBudgetFor(std::int32_t quality)
{
    switch (quality)
    {
        case 0:
            return {6000, 3.0f};
        case 1:
            return {12000, 1.0f};
        default:
            // Any quality other than 0 or 1, negatives included, gets the largest budget.
            return {24000, 0.1f};
    }
}

bool SnowMayUsePointSprites(std::int32_t quality)
{
    return quality == 2;
}
