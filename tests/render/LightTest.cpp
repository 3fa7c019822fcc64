/*
 * Tests how point, spot and directional lights report their type, colours and attenuation, whether
 * they reach a box, and how much light they give at a point or to a box. It also tests how
 * LightSet keeps, selects and ranks its members. Lights are built by MakeLight from a position,
 * range and diffuse colour, and boxes by BoxAt as cubes. Colour constructors and SetDiffuse both
 * take channels as (a, r, g, b). Set members are read back by walking the set's list, so the
 * checks cover member order as well as membership.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/TypeRegistry.h"
#include "render/Light.h"
#include "render/LightSet.h"

namespace
{

// A cube centred at (x, y, z) whose size on every axis is edge.
AxisBox BoxAt(float x, float y, float z, float edge = 1.0f)
{
    AxisBox box;
    box.centre = Vector3(x, y, z);
    box.size = Vector3(edge, edge, edge);
    return box;
}

// Lets each test pick the light class while setting position, range and diffuse colour the same
// way; the SharedPtr lets sets share the light.
template <typename T>
SharedPtr<Light> MakeLight(Vector3 position, float range, Color diffuse = Color(1.0f, 0.5f, 0.25f, 1.0f))
{
    SharedPtr<Light> light(new T);
    light->SetPosition(position.x, position.y, position.z);
    light->SetRange(range);
    light->SetDiffuse(diffuse.a, diffuse.r, diffuse.g, diffuse.b);
    return light;
}

// Compares channel by channel within 1e-4, since scaled and attenuated colours come out of float
// arithmetic.
void ExpectColorNear(const Color& actual, const Color& expected)
{
    EXPECT_NEAR(actual.a, expected.a, 1e-4f);
    EXPECT_NEAR(actual.r, expected.r, 1e-4f);
    EXPECT_NEAR(actual.g, expected.g, 1e-4f);
    EXPECT_NEAR(actual.b, expected.b, 1e-4f);
}

// Walks Count() nodes from the first, so members come back in the set's stored order.
std::vector<const Light*> Members(const LightSet& set)
{
    std::vector<const Light*> members;
    const LightSet::LightMap::Node* entry = set.Lights().first;
    for (int i = 0; i < set.Count(); ++i, entry = entry->next)
        members.push_back(entry->key.Get());
    return members;
}

}  // namespace

TEST(LightTest, NewLightsCarryTheirTypeAndNoSlot)
{
    PointLight point;
    SpotLight spot;
    DirectionalLight directional;
    EXPECT_EQ(point.GetType(), D3DLIGHT_POINT);
    EXPECT_EQ(spot.GetType(), D3DLIGHT_SPOT);
    EXPECT_EQ(directional.GetType(), D3DLIGHT_DIRECTIONAL);
    // A new light holds no device index (-1), is not enabled, has range 0 and a zero diffuse
    // colour.
    EXPECT_EQ(point.GetDeviceIndex(), -1);
    EXPECT_FALSE(point.IsEnabled());
    EXPECT_EQ(point.GetRange(), 0.0f);
    ExpectColorNear(point.GetDiffuse(), Color(0.0f, 0.0f, 0.0f, 0.0f));

    // Colours go in as (a, r, g, b) and sit in the record as (r, g, b, a).
    point.SetDiffuse(0.5f, 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(point.GetRecord().Diffuse.r, 0.1f);
    EXPECT_EQ(point.GetRecord().Diffuse.a, 0.5f);
    ExpectColorNear(point.GetDiffuse(), Color(0.5f, 0.1f, 0.2f, 0.3f));
    // The three attenuation factors are stored and returned together as one Vector3.
    point.SetAttenuation(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(point.GetAttenuation(), Vector3(1.0f, 2.0f, 3.0f));
}

TEST(LightTest, EachClassAnswersItsOwnIdAndTheLightId)
{
    PointLight point;
    SpotLight spot;
    DirectionalLight directional;
    Light* lights[] = {&point, &spot, &directional};
    // Ids are listed in the same order as the lights, so only the diagonal i == j should cast.
    const int ids[] = {TypeRegistry::TypeId<PointLight>(), TypeRegistry::TypeId<SpotLight>(),
                       TypeRegistry::TypeId<DirectionalLight>()};
    for (int i = 0; i < 3; ++i)
    {
        void* out = nullptr;
        // Casting to the Light base gives back the light's own address in out.
        EXPECT_TRUE(lights[i]->Cast(TypeRegistry::TypeId<Light>(), out));
        EXPECT_EQ(out, lights[i]);
        EXPECT_TRUE(lights[i]->Cast(TypeRegistry::TypeId<Object>(), out));
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(lights[i]->Cast(ids[j], out), i == j) << i << " as " << j;
    }
}

TEST(LightTest, BoxTests)
{
    const SharedPtr<Light> point = MakeLight<PointLight>(Vector3(0, 0, 0), 10.0f);
    const SharedPtr<Light> spot = MakeLight<SpotLight>(Vector3(0, 0, 0), 10.0f);
    // The direction (0, 0, 2) is not unit length; the spot is still expected to reach boxes along
    // +z and miss those behind it.
    spot->SetDirection(0.0f, 0.0f, 2.0f);
    spot->SetPhi(0.5f);
    // Range 0, and below it a spot whose direction is never set: neither should reach even a box
    // that encloses the light.
    const SharedPtr<Light> noRange = MakeLight<SpotLight>(Vector3(0, 0, 0), 0.0f);
    noRange->SetDirection(0.0f, 0.0f, 1.0f);
    const SharedPtr<Light> noDirection = MakeLight<SpotLight>(Vector3(0, 0, 0), 10.0f);
    // A directional light gets no range, and its reach ignores distance.
    const SharedPtr<Light> directional = MakeLight<DirectionalLight>(Vector3(0, 0, 0), 0.0f);
    struct Case
    {
        const char* name;
        const Light* light;
        AxisBox box;
        bool reaches;
    };
    // With range 10, a unit box centred 10.4 away is reached on either axis and sign, while one
    // 11.6 away is not.
    const Case cases[] = {
        {"point, box within range", point.Get(), BoxAt(10.4f, 0, 0), true},
        {"point, box beyond range", point.Get(), BoxAt(11.6f, 0, 0), false},
        {"point, box on another axis", point.Get(), BoxAt(0, -10.4f, 0), true},
        {"spot, box down its axis", spot.Get(), BoxAt(0, 0, 8.0f), true},
        {"spot, box behind it", spot.Get(), BoxAt(0, 0, -8.0f), false},
        {"spot without range", noRange.Get(), BoxAt(0, 0, 0.0f, 5.0f), false},
        {"spot without direction", noDirection.Get(), BoxAt(0, 0, 0.0f, 5.0f), false},
        {"directional, anywhere", directional.Get(), BoxAt(1e6f, -1e6f, 3.0f), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.light->TestBox(c.box), c.reaches) << c.name;
}

TEST(LightTest, LightingAtAPoint)
{
    // (a, r, g, b) = (1, 0.5, 0.25, 1).
    const Color diffuse(1.0f, 0.5f, 0.25f, 1.0f);
    const SharedPtr<Light> point = MakeLight<PointLight>(Vector3(1, 2, 3), 10.0f, diffuse);
    Color out;
    // At its own position: the diffuse colour times 1000.
    ASSERT_TRUE(point->LightingAt(1, 2, 3, out));
    ExpectColorNear(out, Color(1000.0f, 500.0f, 250.0f, 1000.0f));

    // Constant attenuation: the diffuse colour up to the range, nothing beyond.
    point->SetAttenuation(1.0f, 0.0f, 0.0f);
    // Range 10 from (1, 2, 3): z = 12.9 is 9.9 away and lit, while z = 13.1 is 10.1 away and
    // unlit.
    ASSERT_TRUE(point->LightingAt(1, 2, 12.9f, out));
    ExpectColorNear(out, diffuse);
    // Reset so the next check shows that a miss leaves out untouched.
    out = Color(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(point->LightingAt(1, 2, 13.1f, out));
    ExpectColorNear(out, Color(0.0f, 0.0f, 0.0f, 0.0f));

    // Linear attenuation: 1 / (d a1) at distance d = 4.
    point->SetAttenuation(0.0f, 0.5f, 0.0f);
    // (5, 2, 3) is d = 4 from the light, so the factor is 1 / (4 × 0.5) = 0.5, halving every
    // channel of the diffuse colour.
    ASSERT_TRUE(point->LightingAt(5, 2, 3, out));
    ExpectColorNear(out, Color(0.5f, 0.25f, 0.125f, 0.5f));

    const SharedPtr<Light> directional = MakeLight<DirectionalLight>(Vector3(0, 0, 0), 0.0f, diffuse);
    // A directional light gives its plain diffuse colour at any distance.
    ASSERT_TRUE(directional->LightingAt(1e5f, 0, 0, out));
    ExpectColorNear(out, diffuse);
}

TEST(LightTest, SpotConesUseTheirAnglesAsStored)
{
    // Constant attenuation below keeps the distance out of it, so only the cone changes the
    // result.
    const SharedPtr<Light> spot = MakeLight<SpotLight>(Vector3(0, 0, 0), 100.0f, Color(1, 1, 1, 1));
    spot->SetAttenuation(1.0f, 0.0f, 0.0f);
    spot->SetDirection(0.0f, 0.0f, 1.0f);
    spot->SetTheta(0.2f);  // inner cone, measured from the axis as stored
    spot->SetPhi(0.4f);
    // Read through the const Light interface, a spot whose falloff was never set reports 0.
    EXPECT_EQ(static_cast<const Light&>(*spot).GetFalloff(), 0.0f);
    Color out;
    // Inside the inner cone: full light.
    ASSERT_TRUE(spot->LightingAt(std::tan(0.1f) * 10.0f, 0, 10.0f, out));
    EXPECT_NEAR(out.r, 1.0f, 1e-4f);
    // Beyond the outer angle: nothing (0.45 rad from the axis; a halved cone would have cut at 0.2).
    EXPECT_FALSE(spot->LightingAt(std::tan(0.45f) * 10.0f, 0, 10.0f, out));
    // Between the cones with falloff 0: ((ca - cp) / (ct - cp))^0 = 1.
    ASSERT_TRUE(spot->LightingAt(std::tan(0.3f) * 10.0f, 0, 10.0f, out));
    EXPECT_NEAR(out.r, 1.0f, 1e-4f);
    // Beyond the range.
    EXPECT_FALSE(spot->LightingAt(0, 0, 101.0f, out));
}

TEST(LightTest, Contributions)
{
    // As (a, r, g, b), the rgb part has length 1, since 0.6² + 0.8² = 1, which matches the
    // expected contribution of 1.
    const Color diffuse(1.0f, 0.6f, 0.0f, 0.8f);  // intensity 1
    const SharedPtr<Light> point = MakeLight<PointLight>(Vector3(0, 0, 0), 10.0f, diffuse);
    point->SetAttenuation(1.0f, 0.0f, 0.0f);
    // The distance less the largest edge: 12 - 4 = 8 lies within the range.
    EXPECT_NEAR(point->Contribution(BoxAt(12.0f, 0, 0, 4.0f)), 1.0f, 1e-5f);
    // 15 - 4 = 11 lies past range 10, so the contribution is 0.
    EXPECT_EQ(point->Contribution(BoxAt(15.0f, 0, 0, 4.0f)), 0.0f);

    const SharedPtr<Light> spot = MakeLight<SpotLight>(Vector3(0, 0, 0), 10.0f, diffuse);
    // This spot's direction is never set, so it gives nothing even to a nearby box.
    EXPECT_EQ(spot->Contribution(BoxAt(1.0f, 0, 0)), 0.0f);
    const SharedPtr<Light> directional = MakeLight<DirectionalLight>(Vector3(0, 0, 0), 0.0f, diffuse);
    // A directional light gives its full intensity to a box however far away it is.
    EXPECT_NEAR(directional->Contribution(BoxAt(1e4f, 0, 0)), 1.0f, 1e-5f);
}

TEST(LightSetTest, SelectForBoxKeepsAmbientAndOrderAndNeverAddsTwice)
{
    const SharedPtr<Light> near = MakeLight<PointLight>(Vector3(0, 0, 0), 5.0f);
    const SharedPtr<Light> far = MakeLight<PointLight>(Vector3(100, 0, 0), 5.0f);
    const SharedPtr<Light> sun = MakeLight<DirectionalLight>(Vector3(0, 0, 0), 0.0f);
    LightSet scene;
    // A new set's ambient red channel is 1.
    EXPECT_EQ(scene.GetAmbient().r, 1.0f);
    scene.SetAmbient(Color(1.0f, 0.1f, 0.2f, 0.3f));
    scene.Add(sun);
    scene.Add(far);
    scene.Add(near);
    scene.Add(sun, String("DIR"));  // already held: keeps its place
    EXPECT_EQ(scene.Count(), 3);

    LightSet selected;
    selected.Add(far);  // whatever out held is dropped
    // Only sun and near reach the box at x = 1; far stands about 99 units off with range 5.
    scene.SelectForBox(BoxAt(1.0f, 0, 0), selected);
    EXPECT_EQ(Members(selected), (std::vector<const Light*>{sun.Get(), near.Get()}));
    // The scene's ambient (a, r, g, b) = (1, 0.1, 0.2, 0.3) is copied over, so green is 0.2.
    EXPECT_EQ(selected.GetAmbient().g, 0.2f);
    // The second Add replaced sun's value with "DIR" but kept its place, and the selection copies
    // that value.
    EXPECT_EQ(selected.Lights().first->value, String("DIR"));
    EXPECT_EQ(sun.UseCount(), 3);  // the caller, scene and selected

    selected.Clear();
    // Clearing releases the selection's reference, so the count drops by one.
    EXPECT_EQ(sun.UseCount(), 2);
    EXPECT_TRUE(scene.Remove(sun));
    // A second Remove finds nothing and returns false.
    EXPECT_FALSE(scene.Remove(sun));
    EXPECT_EQ(Members(scene), (std::vector<const Light*>{far.Get(), near.Get()}));
}

TEST(LightSetTest, SelectStrongestKeepsGroupsOfEqualContributionInFirstMetOrder)
{
    // Contributions 1, 0 (a spot), 2, 1, 0 in set order: groups {a, d}, {b, e}, {c}.
    const auto directional = [](float intensity) {
        // Red carries the intensity while green and blue stay 0, so the rgb length, and with it
        // the contribution, equals the intensity.
        return MakeLight<DirectionalLight>(Vector3(0, 0, 0), 0.0f, Color(1.0f, intensity, 0.0f, 0.0f));
    };
    const SharedPtr<Light> a = directional(1.0f);
    // Spots whose direction is never set contribute 0, like e below.
    const SharedPtr<Light> b = MakeLight<SpotLight>(Vector3(0, 0, 0), 10.0f);
    const SharedPtr<Light> c = directional(2.0f);
    const SharedPtr<Light> d = directional(1.0f);
    const SharedPtr<Light> e = MakeLight<SpotLight>(Vector3(1, 0, 0), 10.0f);
    const AxisBox box = BoxAt(0, 0, 0);
    struct Case
    {
        std::int32_t maximum;
        std::vector<const Light*> kept;
    };
    // Maximum -1 keeps all five, regrouped in first-met order. A maximum of 2 keeps the first
    // group whole, 3 adds b from the next group, and 0 keeps none.
    const Case cases[] = {
        {-1, {a.Get(), d.Get(), b.Get(), e.Get(), c.Get()}},
        {2, {a.Get(), d.Get()}},
        {3, {a.Get(), d.Get(), b.Get()}},
        {0, {}},
    };
    for (const Case& test : cases)
    {
        // A fresh set for each case, because SelectStrongest cuts the set in place.
        LightSet set;
        for (const SharedPtr<Light>& light : {a, b, c, d, e})
            set.Add(light);
        set.SelectStrongest(box, test.maximum);
        EXPECT_EQ(Members(set), test.kept) << "maximum " << test.maximum;
    }

    // Three lights, a maximum of two: two are kept.
    LightSet three;
    for (const SharedPtr<Light>& light : {a, c, d})
        three.Add(light);
    // a and d share contribution 1 and c has 2; only the count is fixed here, not which two stay.
    three.SelectStrongest(box, 2);
    EXPECT_EQ(three.Count(), 2);
}
