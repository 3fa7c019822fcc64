#pragma once
// The fixed-function material of a layer: diffuse, ambient, specular and
// emissive colours and the specular power, laid out as the device takes them.

#include "d3d9.h"
#include "foundation/Color.h"

class MaterialColors
{
public:
    // Diffuse, ambient and specular opaque white, emissive transparent black, power 16.
    MaterialColors() = default;

    void SetDiffuse(const Color& color) { diffuse_ = color.ToRgba(); }
    void SetAmbient(const Color& color) { ambient_ = color.ToRgba(); }
    void SetSpecular(const Color& color) { specular_ = color.ToRgba(); }
    void SetEmissive(const Color& color) { emissive_ = color.ToRgba(); }
    void SetPower(float power) { power_ = power; }

    Color GetDiffuse() const { return FromRgba(diffuse_); }
    Color GetAmbient() const { return FromRgba(ambient_); }
    Color GetSpecular() const { return FromRgba(specular_); }
    Color GetEmissive() const { return FromRgba(emissive_); }
    float GetPower() const { return power_; }

    D3DMATERIAL9 ToD3DMaterial() const { return {diffuse_, ambient_, specular_, emissive_, power_}; }

    // The four colours equal and the powers exactly equal.
    bool Equals(const MaterialColors& other) const;

private:
    static Color FromRgba(const D3DCOLORVALUE& value) { return Color(value.a, value.r, value.g, value.b); }

    D3DCOLORVALUE diffuse_{1.0f, 1.0f, 1.0f, 1.0f};
    D3DCOLORVALUE ambient_{1.0f, 1.0f, 1.0f, 1.0f};
    D3DCOLORVALUE specular_{1.0f, 1.0f, 1.0f, 1.0f};
    D3DCOLORVALUE emissive_{0.0f, 0.0f, 0.0f, 0.0f};
    float power_ = 16.0f;
};
