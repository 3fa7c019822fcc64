#include "saver/SceneProps.h"

#include <cmath>
#include <limits>

#include "data/PropsNode.h"

namespace
{

constexpr float kDegreesToRadians = 1.0f / 180.0f * 3.14159265f;

// The key's node, or null when the document does not have it.
const PropsNode* Find(const PropsMap& root, const char* key)
{
    return root.FindChild(String(key));
}

void ReadText(const PropsMap& root, const char* key, String& out)
{
    if (const PropsNode* node = Find(root, key))
        out = node->GetString();
}

void ReadFloat(const PropsMap& root, const char* key, float& out)
{
    if (const PropsNode* node = Find(root, key))
        out = static_cast<float>(node->GetFloat());
}

// Element "0", "1" or "2" of an array value; a missing element reads as 0.
const PropsNode* Element(const PropsNode& array, int index)
{
    return array.FindChild(String::FromInt(index));
}

float FloatElement(const PropsNode& array, int index)
{
    const PropsNode* element = Element(array, index);
    return element ? static_cast<float>(element->GetFloat()) : 0.0f;
}

int IntElement(const PropsNode& array, int index)
{
    const PropsNode* element = Element(array, index);
    return element ? element->GetInt() : 0;
}

void ReadColor(const PropsMap& root, const char* key, Color& out)
{
    if (const PropsNode* node = Find(root, key))
        out = Color::FromRgbBytes(IntElement(*node, 0), IntElement(*node, 1), IntElement(*node, 2));
}

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

SceneProps::SceneProps() : Fov(DefaultFovDegrees * kDegreesToRadians) {}

void ReadSceneProps(const PropsMap& root, SceneProps& props)
{
    ReadText(root, "Skybox", props.Skybox);
    ReadColor(root, "Ambient", props.Ambient);
    ReadColor(root, "BgColor", props.BgColor);
    ReadColor(root, "FogColor", props.FogColor);

    ReadFloat(root, "NearPlane", props.NearPlane);
    ReadFloat(root, "FarPlane", props.FarPlane);
    // A plane at or behind the eye, or a far plane not beyond the near one,
    // makes a projection that shows nothing (or divides by zero).
    if (!std::isfinite(props.NearPlane) || !std::isfinite(props.FarPlane) || props.NearPlane <= 0.0f ||
        props.FarPlane <= props.NearPlane)
    {
        props.NearPlane = SceneProps::DefaultNearPlane;
        props.FarPlane = SceneProps::DefaultFarPlane;
    }

    ReadFloat(root, "FogStart", props.FogStart);
    ReadFloat(root, "FogEnd", props.FogEnd);

    if (const PropsNode* fov = Find(root, "Fov"))
    {
        const double degrees = fov->GetFloat();
        const bool usable = degrees > 0.0 && degrees < 180.0;
        props.Fov = static_cast<float>(usable ? degrees : SceneProps::DefaultFovDegrees) * kDegreesToRadians;
    }

    ReadFloat(root, "CamSpeed", props.CamSpeed);

    if (const PropsNode* animations = Find(root, "Animations"))
    {
        const auto* entry = animations->first;
        for (int i = 0; i < animations->count; ++i, entry = entry->next)
            props.Animations.Append(entry->value->GetString());
    }
}

void ReadSnowSceneProps(const PropsMap& root, SnowSceneProps& props)
{
    ReadText(root, "Model", props.Model);
    if (const PropsNode* fog = Find(root, "FogEnable"))
        props.FogEnable = fog->GetInt() == 1;

    if (const PropsNode* blink = Find(root, "BlinkPeriod"))
    {
        // Lamps blink with this period: 0 would divide by zero, a negative
        // one keeps them dim, and one past 32 bits is no period at all.
        const double period = std::trunc(blink->GetFloat());
        const bool usable = period >= 1.0 && period <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
        props.BlinkPeriod = usable ? static_cast<std::int32_t>(period) : SnowSceneProps::DefaultBlinkPeriod;
    }

    if (const PropsNode* direction = Find(root, "SpecularDir"))
    {
        const Vector3 read(FloatElement(*direction, 0), FloatElement(*direction, 1), FloatElement(*direction, 2));
        const bool usable = IsFinite(read) && (read.x != 0.0f || read.y != 0.0f || read.z != 0.0f);
        props.SpecularDir = usable ? read : Vector3(0.0f, -1.0f, 0.0f);
    }

    ReadFloat(root, "SpecularPower", props.SpecularPower);

    ReadFloat(root, "DT", props.DT);
    // Particle time at a factor of 0 or below stands still (the snow hangs in
    // the air and never melts away); an endless one throws the flakes to
    // infinity.
    if (!std::isfinite(props.DT) || props.DT <= 0.0f)
        props.DT = SnowSceneProps::DefaultDT;
}
