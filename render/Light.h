#pragma once
// Scene lights: point, spot and directional lights carrying the device's light
// record, each answering whether it reaches a box, what colour it gives at a
// point and how strong it is for a box. Lights are shared through SharedPtr.

#include <cstdint>

#include "d3d9types.h"
#include "foundation/AxisBox.h"
#include "foundation/Color.h"
#include "foundation/Object.h"
#include "foundation/String.h"
#include "foundation/Vector3.h"

class Light : public virtual Object
{
public:
    // Name empty, record zeroed but for its type, no device index, not enabled.
    explicit Light(D3DLIGHTTYPE type, std::int32_t deviceIndex = -1);
    ~Light() override = default;

    // Does the light reach the box?
    virtual bool TestBox(AxisBox box) const = 0;
    // The colour the light brings to the point; false (out untouched) when it does not reach it.
    virtual bool LightingAt(float x, float y, float z, Color& out) const = 0;
    // The light's strength for the box, used to rank lights.
    virtual float Contribution(AxisBox box) const = 0;

    // Answers the Light id, then Object's.
    bool Cast(int typeId, void*& out) override;

    void SetName(String name) { name_ = std::move(name); }
    const String& GetName() const { return name_; }
    // Colours are given and taken as Color (a, r, g, b).
    void SetDiffuse(float a, float r, float g, float b);
    Color GetDiffuse() const { return ToColor(light_.Diffuse); }
    void SetSpecular(float a, float r, float g, float b);
    Color GetSpecular() const { return ToColor(light_.Specular); }
    void SetRange(float range) { light_.Range = range; }
    float GetRange() const { return light_.Range; }
    void SetDirection(float x, float y, float z) { light_.Direction = {x, y, z}; }
    Vector3 GetDirection() const { return light_.Direction; }
    void SetPosition(float x, float y, float z) { light_.Position = {x, y, z}; }
    Vector3 GetPosition() const { return light_.Position; }
    void SetAttenuation(float a0, float a1, float a2);
    // (Attenuation0, Attenuation1, Attenuation2).
    Vector3 GetAttenuation() const;
    // Inner and outer cone angles in radians, used as stored (not halved).
    void SetTheta(float theta) { light_.Theta = theta; }
    void SetPhi(float phi) { light_.Phi = phi; }
    float GetTheta() const { return light_.Theta; }
    float GetPhi() const { return light_.Phi; }
    float GetFalloff() const { return light_.Falloff; }
    D3DLIGHTTYPE GetType() const { return light_.Type; }
    const D3DLIGHT9& GetRecord() const { return light_; }

    // The device light index the light slots gave it (-1: none), and whether it is enabled there.
    std::int32_t GetDeviceIndex() const { return deviceIndex_; }
    void SetDeviceIndex(std::int32_t index) { deviceIndex_ = index; }
    bool IsEnabled() const { return enabled_ != 0; }
    void SetEnabled(bool enabled) { enabled_ = enabled ? 1 : 0; }

protected:
    // Distance attenuation of point and spot lights at distance d: 1000 at d = 0,
    // else 1 / (a0 + d (a1 + d a2)).
    float AttenuationAt(float d) const;

private:
    static Color ToColor(const D3DCOLORVALUE& value) { return Color(value.a, value.r, value.g, value.b); }

    String name_;
    D3DLIGHT9 light_{};
    std::int32_t deviceIndex_ = -1;
    std::int32_t enabled_ = 0;
};

class PointLight : public Light
{
public:
    PointLight() : Light(D3DLIGHT_POINT) {}

    // The box overlaps the cube of edge 2 x Range around the position.
    bool TestBox(AxisBox box) const override;
    // Within Range: Diffuse scaled by the attenuation at the distance (alpha included).
    bool LightingAt(float x, float y, float z, Color& out) const override;
    // With d the distance to the box centre less the box's largest edge: 0 beyond Range, else the
    // intensity of Diffuse scaled by the attenuation at d.
    float Contribution(AxisBox box) const override;
    bool Cast(int typeId, void*& out) override;
};

class SpotLight : public Light
{
public:
    SpotLight() : Light(D3DLIGHT_SPOT) {}

    // The box overlaps a cube around the middle of the cone's axis, large enough for the cone
    // (Range x tan(Phi) wide); never for a zero Range or Direction.
    bool TestBox(AxisBox box) const override;
    // Within Range and inside the outer cone: Diffuse scaled by the attenuation and the cone's
    // falloff between Theta and Phi.
    bool LightingAt(float x, float y, float z, Color& out) const override;
    // Always 0: spot lights rank last.
    float Contribution(AxisBox box) const override { return 0.0f; }
    bool Cast(int typeId, void*& out) override;
};

class DirectionalLight : public Light
{
public:
    DirectionalLight() : Light(D3DLIGHT_DIRECTIONAL) {}

    // Reaches every box.
    bool TestBox(AxisBox box) const override { return true; }
    // The Diffuse colour everywhere.
    bool LightingAt(float x, float y, float z, Color& out) const override;
    // The intensity of the Diffuse colour.
    float Contribution(AxisBox box) const override { return GetDiffuse().Intensity(); }
    bool Cast(int typeId, void*& out) override;
};
