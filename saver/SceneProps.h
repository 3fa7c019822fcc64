#pragma once
// The scene parameters of "Media/Scene.props": the keys the saver shell reads
// (sky box, colours, projection, fog range, camera speed, camera paths) and
// the keys the snow scene adds (model, fog switch, lamp blink, specular
// light, particle time). Every key is optional; an absent key keeps what is
// held, and a value that would break the picture keeps the default.

#include <cstdint>

#include "foundation/Color.h"
#include "foundation/List.h"
#include "foundation/String.h"
#include "foundation/Vector3.h"

class PropsMap;

// The saver shell's keys, at their defaults.
struct SceneProps
{
    static constexpr float DefaultNearPlane = 1.0f;
    static constexpr float DefaultFarPlane = 1500.0f;
    static constexpr float DefaultFovDegrees = 60.0f;

    String Skybox;  // the sky-box scene file; empty for none
    Color Ambient = Color::FromRgbBytes(128, 128, 128);
    Color BgColor = Color::FromRgbBytes(100, 0, 0);
    Color FogColor = Color::FromRgbBytes(128, 128, 128);
    float NearPlane = DefaultNearPlane;
    float FarPlane = DefaultFarPlane;
    float FogStart = 10000.0f;
    float FogEnd = 10000.0f;
    float Fov;  // radians
    float CamSpeed = 2.0f;
    List<String> Animations;  // camera-path file names, below the media root

    SceneProps();
};

// The snow scene's keys, at their defaults.
struct SnowSceneProps
{
    static constexpr std::int32_t DefaultBlinkPeriod = 5000;
    static constexpr float DefaultDT = 0.1f;

    String Model = "media/1.udf";
    bool FogEnable = false;
    std::int32_t BlinkPeriod = DefaultBlinkPeriod;  // milliseconds, 1..2^31-1
    Vector3 SpecularDir{0.0f, -1.0f, 0.0f};
    float SpecularPower = 40.0f;
    float DT = DefaultDT;  // the particle time factor: emitter time units a millisecond
};

// Reads the shell's keys of a parsed document into props. Colours are arrays
// of three integers 0..255; Fov is in degrees; each Animations element is
// appended. A near plane not above 0, a far plane not beyond the near one or
// either not finite keeps both defaults; a field of view outside (0, 180)
// degrees keeps 60.
void ReadSceneProps(const PropsMap& root, SceneProps& props);

// Reads the snow scene's keys. FogEnable turns fog on only for exactly 1; a
// BlinkPeriod not truncating to 1..2^31-1 ms keeps 5000; a zero or not finite
// SpecularDir keeps (0, -1, 0); a DT that is not a finite number above 0
// keeps 0.1.
void ReadSnowSceneProps(const PropsMap& root, SnowSceneProps& props);
