// The scene parameters read from props text: defaults, the shipped file's
// values, and values that would break the picture.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "data/MemoryStream.h"
#include "data/PropsParser.h"
#include "saver/SceneProps.h"
#include "saver/SnowSceneApplication.h"
#include "saver/StringListNames.h"
#include "scene/ParticleEmitter.h"

namespace
{

// Single precision, matching the float Fov the tests compare; degree values become radians as
// degrees / 180 * kPi.
constexpr float kPi = 3.14159265f;

// The document of a props text (an empty one for no text).
std::unique_ptr<PropsNode> Parse(const std::string& text)
{
    auto root = std::make_unique<PropsNode>();
    // An empty text skips the parser and returns the bare root, a document with no keys.
    if (text.empty())
        return root;
    MemoryStream stream;
    // The buffer is filled before Open is called in read mode, so the parser reads exactly these
    // bytes.
    stream.Buffer() = String::FromBytes(text.data(), static_cast<int32_t>(text.size()));
    stream.Open("", Stream::ModeRead);
    // A parse failure is recorded with its text, but the root is still returned so the caller's
    // checks run and report too.
    EXPECT_TRUE(PropsParser::ParseStream(stream, *root, nullptr)) << text;
    return root;
}

// Colours are held as floats in 0 to 1, so each expected 8-bit channel is divided by 255; alpha
// must be fully opaque.
void ExpectColor(const Color& color, int r, int g, int b)
{
    EXPECT_FLOAT_EQ(color.a, 1.0f);
    EXPECT_FLOAT_EQ(color.r, r / 255.0f);
    EXPECT_FLOAT_EQ(color.g, g / 255.0f);
    EXPECT_FLOAT_EQ(color.b, b / 255.0f);
}

}  // namespace

TEST(ScenePropsTest, AnEmptyDocumentKeepsEveryDefault)
{
    SceneProps props;
    SnowSceneProps snow;
    const auto root = Parse("");
    ReadSceneProps(*root, props);
    ReadSnowSceneProps(*root, snow);

    EXPECT_TRUE(props.Skybox.IsEmpty());
    ExpectColor(props.Ambient, 128, 128, 128);
    ExpectColor(props.BgColor, 100, 0, 0);
    ExpectColor(props.FogColor, 128, 128, 128);
    EXPECT_EQ(props.NearPlane, 1.0f);
    EXPECT_EQ(props.FarPlane, 1500.0f);
    // Both fog distances lie beyond the default far plane of 1500.
    EXPECT_EQ(props.FogStart, 10000.0f);
    EXPECT_EQ(props.FogEnd, 10000.0f);
    // 60 degrees, that is kPi / 3 radians.
    EXPECT_NEAR(props.Fov, kPi / 3, 1e-6);
    EXPECT_EQ(props.CamSpeed, 2.0f);
    EXPECT_EQ(props.Animations.Count(), 0);

    EXPECT_STREQ(snow.Model.Text(), "media/1.udf");
    EXPECT_FALSE(snow.FogEnable);
    EXPECT_EQ(snow.BlinkPeriod, 5000);
    EXPECT_EQ(snow.SpecularDir.y, -1.0f);
    EXPECT_EQ(snow.SpecularPower, 40.0f);
    EXPECT_FLOAT_EQ(snow.DT, 0.1f);
}

TEST(ScenePropsTest, TheShippedValuesAreTakenAsWritten)
{
    SceneProps props;
    SnowSceneProps snow;
    // Props syntax: key = value;, strings quoted, lists written as array(...).
    const auto root = Parse(R"(Model = "media/city.UDF"; Skybox = "media/skybox/skybox.UDF";
        Ambient = array(225, 225, 225); BgColor = array(120, 120, 150); FogColor = array(120, 121, 150);
        NearPlane = 1; FarPlane = 5500; FogEnable = 1; FogStart = -500; FogEnd = 3000; Fov = 75;
        BlinkPeriod = 2000.7; UseShaders = 0; SpecularDir = array(0.5, -1, 0); SpecularPower = 60;
        CamSpeed = 3; DT = 0.05; Animations = array("c01.cam", "c02.cam", "c03.cam");)");
    ReadSceneProps(*root, props);
    ReadSnowSceneProps(*root, snow);

    EXPECT_STREQ(props.Skybox.Text(), "media/skybox/skybox.UDF");
    ExpectColor(props.Ambient, 225, 225, 225);
    ExpectColor(props.BgColor, 120, 120, 150);
    ExpectColor(props.FogColor, 120, 121, 150);
    EXPECT_EQ(props.NearPlane, 1.0f);
    EXPECT_EQ(props.FarPlane, 5500.0f);
    EXPECT_EQ(props.FogStart, -500.0f);
    EXPECT_EQ(props.FogEnd, 3000.0f);
    // 75 / 180 * kPi is about 1.309 radians.
    EXPECT_NEAR(props.Fov, 75.0f / 180.0f * kPi, 1e-6);
    EXPECT_EQ(props.CamSpeed, 3.0f);
    EXPECT_EQ(Names(props.Animations), (std::vector<std::string>{"c01.cam", "c02.cam", "c03.cam"}));

    EXPECT_STREQ(snow.Model.Text(), "media/city.UDF");
    EXPECT_TRUE(snow.FogEnable);
    EXPECT_EQ(snow.BlinkPeriod, 2000);  // truncated
    EXPECT_EQ(snow.SpecularDir.x, 0.5f);
    EXPECT_EQ(snow.SpecularDir.y, -1.0f);
    EXPECT_EQ(snow.SpecularPower, 60.0f);
    EXPECT_FLOAT_EQ(snow.DT, 0.05f);
}

TEST(ScenePropsTest, AnimationsAreAppendedToNamesAlreadyHeld)
{
    SceneProps props;
    ReadSceneProps(*Parse(R"(Animations = array("a.cam", "b.cam");)"), props);
    // The second read adds c.cam after the two names already held rather than replacing them, so
    // reading the same document twice would list each name twice.
    ReadSceneProps(*Parse(R"(Animations = array("c.cam");)"), props);
    EXPECT_EQ(Names(props.Animations), (std::vector<std::string>{"a.cam", "b.cam", "c.cam"}));
}

TEST(ScenePropsTest, FogIsOnOnlyForExactlyOne)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"1", true}, {"2", false}, {"0", false}, {"-1", false}, {"\"yes\"", false}};
    for (const auto& [value, on] : cases)
    {
        SnowSceneProps snow;
        ReadSnowSceneProps(*Parse("FogEnable = " + value + ";"), snow);
        EXPECT_EQ(snow.FogEnable, on) << value;
    }
}

TEST(ScenePropsTest, ProjectionValuesThatShowNothingKeepTheDefaults)
{
    struct Case
    {
        std::string text;
        float nearPlane;
        float farPlane;
    };
    // A pair is kept only when NearPlane is above zero, FarPlane is above NearPlane, and both fit
    // a float (1e39 does not). Otherwise both keep their defaults: "NearPlane = 10; FarPlane = 5"
    // gives 1 and 1500, not 10. "FarPlane = 0.5" fails against the default near plane of 1.
    const std::vector<Case> cases = {
        {"NearPlane = 2; FarPlane = 900;", 2.0f, 900.0f},
        {"NearPlane = 0; FarPlane = 900;", 1.0f, 1500.0f},
        {"NearPlane = -5;", 1.0f, 1500.0f},
        {"NearPlane = 10; FarPlane = 10;", 1.0f, 1500.0f},
        {"NearPlane = 10; FarPlane = 5;", 1.0f, 1500.0f},
        {"FarPlane = 0.5;", 1.0f, 1500.0f},
        {"NearPlane = 1e39; FarPlane = 2e39;", 1.0f, 1500.0f},
        {"FarPlane = 1e39;", 1.0f, 1500.0f},
        {"NearPlane = 0.1;", 0.1f, 1500.0f},
    };
    for (const Case& c : cases)
    {
        SceneProps props;
        ReadSceneProps(*Parse(c.text), props);
        EXPECT_EQ(props.NearPlane, c.nearPlane) << c.text;
        EXPECT_EQ(props.FarPlane, c.farPlane) << c.text;
    }
}

TEST(ScenePropsTest, AFieldOfViewOutsideZeroTo180DegreesKeeps60)
{
    const std::vector<std::pair<std::string, float>> cases = {
        {"90", 90.0f}, {"179", 179.0f}, {"0.5", 0.5f}, {"0", 60.0f}, {"-30", 60.0f}, {"180", 60.0f}, {"400", 60.0f}};
    for (const auto& [value, degrees] : cases)
    {
        SceneProps props;
        ReadSceneProps(*Parse("Fov = " + value + ";"), props);
        EXPECT_NEAR(props.Fov, degrees / 180.0f * kPi, 1e-5) << value;
    }
}

TEST(ScenePropsTest, ABlinkPeriodOutsideOneMillisecondTo31BitsKeeps5000)
{
    // Fractions are truncated: 1.9 becomes 1, while 0.5 lies below one millisecond and falls back.
    // 2147483648 is 2^31, one past the int32_t maximum, so it falls back too, as does a string.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"1", 1},           {"1.9", 1},       {"2147483647", 2147483647}, {"0", 5000},
        {"0.5", 5000},      {"-2000", 5000},  {"2147483648", 5000},       {"1e12", 5000},
        {"\"fast\"", 5000},
    };
    for (const auto& [value, period] : cases)
    {
        SnowSceneProps snow;
        ReadSnowSceneProps(*Parse("BlinkPeriod = " + value + ";"), snow);
        EXPECT_EQ(snow.BlinkPeriod, period) << value;
    }
}

TEST(ScenePropsTest, AZeroOrEndlessSpecularDirectionKeepsStraightDown)
{
    // A zero vector, an empty list, a component beyond float range and a string all keep the
    // default (0, -1, 0).
    const std::vector<std::string> unusable = {"array(0, 0, 0)", "array()", "array(1e39, 0, 0)", "\"up\""};
    for (const std::string& value : unusable)
    {
        SnowSceneProps snow;
        ReadSnowSceneProps(*Parse("SpecularDir = " + value + ";"), snow);
        EXPECT_EQ(snow.SpecularDir.x, 0.0f) << value;
        EXPECT_EQ(snow.SpecularDir.y, -1.0f) << value;
        EXPECT_EQ(snow.SpecularDir.z, 0.0f) << value;
    }
    SnowSceneProps snow;
    // A non-unit vector is taken as written: z stays 2, so the direction is not normalised on
    // read.
    ReadSnowSceneProps(*Parse("SpecularDir = array(0, 0, 2);"), snow);
    EXPECT_EQ(snow.SpecularDir.z, 2.0f);
}

TEST(ScenePropsTest, ADtThatIsNoFiniteNumberAboveZeroKeepsATenthOfAMillisecond)
{
    // 0.001 is accepted, since any finite value above zero is kept; zero, negatives, 1e39 beyond
    // float range and a string give 0.1.
    const std::vector<std::pair<std::string, float>> cases = {
        {"0.5", 0.5f}, {"2", 2.0f},   {"0.001", 0.001f}, {"0", 0.1f},
        {"-0.1", 0.1f}, {"1e39", 0.1f}, {"\"fast\"", 0.1f},
    };
    for (const auto& [value, factor] : cases)
    {
        SnowSceneProps snow;
        ReadSnowSceneProps(*Parse("DT = " + value + ";"), snow);
        EXPECT_FLOAT_EQ(snow.DT, factor) << value;
    }
}

namespace
{

// The snow scene as Create leaves it after reading Scene.props.
class PropsReadingSaver : public SnowSceneApplication
{
public:
    using SnowSceneApplication::ReadSceneProps;
};

// Puts the process-wide particle time factor back when the test ends.
class ParticleTimeFactorGuard
{
public:
    // The destructor writes the saved value back however the test ends, since a failed EXPECT does
    // not leave the scope early.
    ~ParticleTimeFactorGuard() { ParticleTimeFactor = saved_; }

private:
    // Captured when the guard is constructed, before the test changes the factor.
    float saved_ = ParticleTimeFactor;
};

}  // namespace

TEST(ScenePropsTest, TheSnowScenesDtBecomesEveryEmittersParticleTimeFactor)
{
    // Made before the loop, so it saves the value the process held before any case wrote 7.
    const ParticleTimeFactorGuard guard;
    const std::vector<std::pair<std::string, float>> cases = {
        {"DT = 0.5;", 0.5f},
        {"DT = 0.02; BlinkPeriod = 3000;", 0.02f},
        {"BlinkPeriod = 3000;", 0.1f},
        {"DT = -1;", 0.1f},
    };
    for (const auto& [text, factor] : cases)
    {
        // A factor no case expects: a file without DT must put 0.1 back, not
        // leave whatever the factor held.
        ParticleTimeFactor = 7.0f;
        PropsReadingSaver saver;
        // Calls the application's member, made public by PropsReadingSaver's using-declaration.
        // Unlike the free function, it also sets the process-wide factor from the checked DT: -1
        // is refused, giving 0.1.
        saver.ReadSceneProps(*Parse(text));
        EXPECT_FLOAT_EQ(ParticleTimeFactor, factor) << text;
    }
}
