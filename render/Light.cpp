/*
 * Works out, for each light kind, whether it reaches a box, the colour it gives at a point and its
 * ranking strength, all from the stored D3DLIGHT9 record. Point and spot lights share the distance
 * falloff in AttenuationAt. Spot cones use Theta and Phi as stored.
 */
#include "render/Light.h"

#include <algorithm>
#include <cmath>


namespace
{

float Length(const Vector3& v)
{
    return D3DXVec3Length(&v);
}

// Gives all three axes of the box the same edge value.
AxisBox CubeAround(const Vector3& centre, float edge)
{
    AxisBox cube;
    cube.centre = centre;
    cube.size = Vector3(edge, edge, edge);
    return cube;
}

}  // namespace

Light::Light(D3DLIGHTTYPE type, std::int32_t deviceIndex) : deviceIndex_(deviceIndex)
{
    light_.Type = type;
}

bool Light::Cast(int typeId, void*& out)
{
    return CastAs<Light>(this, typeId, out) || Object::Cast(typeId, out);
}

void Light::SetDiffuse(float a, float r, float g, float b)
{
    light_.Diffuse = {r, g, b, a};
}

void Light::SetSpecular(float a, float r, float g, float b)
{
    light_.Specular = {r, g, b, a};
}

void Light::SetAttenuation(float a0, float a1, float a2)
{
    light_.Attenuation0 = a0;
    light_.Attenuation1 = a1;
    light_.Attenuation2 = a2;
}

Vector3 Light::GetAttenuation() const
{
    return Vector3(light_.Attenuation0, light_.Attenuation1, light_.Attenuation2);
}

float Light::AttenuationAt(float d) const
{
    // At the light's own position the fixed value 1000 is returned instead of evaluating 1/a0.
    if (d == 0.0f)
        return 1000.0f;
    // With a0=1, a1=0.5, a2=0.25 and d=2, the result is 1/(2·(2·0.25+0.5)+1) = 1/3.
    return 1.0f / (d * (d * light_.Attenuation2 + light_.Attenuation1) + light_.Attenuation0);
}

bool PointLight::TestBox(AxisBox box) const
{
    return AxisBox::Overlaps(box, CubeAround(GetPosition(), 2.0f * GetRange()));
}

bool PointLight::LightingAt(float x, float y, float z, Color& out) const
{
    const float d = Length(Vector3(x, y, z) - GetPosition());
    if (d > GetRange())
        return false;
    out = GetDiffuse().Scale(AttenuationAt(d));
    return true;
}

float PointLight::Contribution(AxisBox box) const
{
    const float largestEdge = std::max({box.size.x, box.size.y, box.size.z});
    // Subtracting the largest edge ranks lights near big boxes higher. The distance may go
    // negative and is then used as is. For example, a centre distance of 10 with a largest edge of
    // 4 gives d=6.
    const float d = Length(box.centre - GetPosition()) - largestEdge;
    if (d > GetRange())
        return 0.0f;
    return GetDiffuse().Scale(AttenuationAt(d)).Intensity();
}

bool PointLight::Cast(int typeId, void*& out)
{
    return CastAs<PointLight>(this, typeId, out) || Light::Cast(typeId, out);
}

bool SpotLight::TestBox(AxisBox box) const
{
    const float range = GetRange();
    const Vector3 direction = GetDirection();
    const float length = Length(direction);
    // A near-zero range or direction returns false before dividing by the direction's length.
    if (std::fabs(range) <= 0.001f || length <= 0.00001f)
        return false;
    const Vector3 axis = direction / length;
    // The cube is centred halfway along the cone's axis.
    const Vector3 centre = GetPosition() + axis * (range / 2.0f);
    const float radius = range * std::tan(GetPhi());
    // The edge is twice the distance from the apex to the rim of the cone's far end. For range 10
    // and Phi 0.5, the radius is about 5.46, the hypotenuse about 11.39 and the edge about 22.8.
    const float edge = 2.0f * std::sqrt(radius * radius + range * range);
    return AxisBox::Overlaps(box, CubeAround(centre, edge));
}

bool SpotLight::LightingAt(float x, float y, float z, Color& out) const
{
    const Vector3 toPoint = Vector3(x, y, z) - GetPosition();
    const float d = Length(toPoint);
    if (d > GetRange())
        return false;
    const float attenuation = AttenuationAt(d);

    Vector3 unitToPoint, unitDirection;
    Vector3::Normalize(unitToPoint, toPoint);
    Vector3::Normalize(unitDirection, GetDirection());
    const float cosAngle = D3DXVec3Dot(&unitToPoint, &unitDirection);
    const float cosInner = std::cos(GetTheta());
    const float cosOuter = std::cos(GetPhi());
    // Cosine falls as the angle grows, so a value below cosOuter means the point is outside the
    // outer cone.
    if (cosAngle < cosOuter)
        return false;
    // The ratio runs from 0 at the outer cone to 1 at the inner cone and is raised to Falloff. For
    // cosInner 0.9, cosOuter 0.7, cosAngle 0.8 and Falloff 2, the result is 0.5² = 0.25.
    const double spot = cosAngle >= cosInner ? 1.0
                                             : std::pow(static_cast<double>((cosAngle - cosOuter) / (cosInner - cosOuter)),
                                                        static_cast<double>(GetFalloff()));
    out = GetDiffuse().Scale(static_cast<float>(spot) * attenuation);
    return true;
}

bool SpotLight::Cast(int typeId, void*& out)
{
    return CastAs<SpotLight>(this, typeId, out) || Light::Cast(typeId, out);
}

bool DirectionalLight::LightingAt(float, float, float, Color& out) const
{
    // Position does not matter, so every point gets the full Diffuse.
    out = GetDiffuse();
    return true;
}

bool DirectionalLight::Cast(int typeId, void*& out)
{
    return CastAs<DirectionalLight>(this, typeId, out) || Light::Cast(typeId, out);
}
