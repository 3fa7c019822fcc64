// Texture animations: frame timing by the clock, frame lists read from
// descriptions, and animation instances drawing only their current frame.

#include <string>
#include <utility>

#include "TextureTest.h"

namespace
{

// Clock value set before each animation begins; cases add their offsets to it, so every time an
// animation sees is measured from one fixed start.
constexpr uint32_t Start = 100000;

class TextureAnimationTest : public TextureTest
{
protected:
    // Writes the text to disk under the given name and loads it through the fixture's manager; the
    // result is null when the description does not load.
    Texture* LoadDescription(const std::string& name, const std::string& text)
    {
        WriteText(name, text);
        return Get(name);
    }

    // Frames of 100, 100 and 200 ms, and animations naming them.
    Texture* Walk()
    {
        // With a and b at the default 100 ms and c at 200 ms, walk runs 400 ms: a covers 0–99, b
        // 100–199 and c 200–399. ghost names only a missing sub-texture and gaps names one missing
        // out of three, which the next test relies on.
        return LoadDescription("walk.ts", "Empty = 1; Subs = object("
                                          "  a = object(Empty = 1),"
                                          "  b = object(Empty = 1),"
                                          "  c = object(Empty = 1, Delay = 200));"
                                          "Animation = object("
                                          "  walk = array(\"a\", \"b\", \"c\"),"
                                          "  ghost = array(\"nobody\"),"
                                          "  gaps = array(\"a\", \"nobody\", \"c\"));");
    }
};

}  // namespace

TEST_F(TextureAnimationTest, FramesFollowTheirDelaysRoundTheCycle)
{
    Texture* walk = Walk();
    ASSERT_NE(walk, nullptr);
    struct Case
    {
        int32_t at;  // ms after the start
        const char* frame;
        bool changed;
    };
    // Worked times on the 400 ms cycle: 250 falls in c's 200–399; 650 mod 400 is 250, c again; -50
    // wraps to 350, also c. At 400 and 450 the frame is a, the same as at the start, so Advance
    // reports no change.
    const Case cases[] = {
        {0, "a", false},    {99, "a", false},  {100, "b", true}, {250, "c", true},
        {399, "c", true},   {400, "a", false},  // a whole cycle later: the first frame again
        {450, "a", false},  // total 400: 50 ms into the cycle
        {650, "c", true},   {-50, "c", true},  // a clock that went back finds its place too
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.at);
        // Each case begins a fresh state at the same start, so every offset counts from the first
        // frame, not from the previous case.
        SetTime(Start);
        TextureAnimationState state;
        ASSERT_TRUE(walk->BeginAnimation(state, "walk"));
        EXPECT_EQ(state.texture->GetId(), "a");
        // Advance returns whether the current frame changed since the last call, not whether time
        // passed.
        EXPECT_EQ(state.Advance(Start + c.at), c.changed);
        EXPECT_EQ(state.texture->GetId(), c.frame);
        EXPECT_FALSE(state.Advance(Start + c.at)) << "the same time again changes nothing";
        EXPECT_EQ(state.texture->GetId(), c.frame);
    }
}

TEST_F(TextureAnimationTest, FramesNamingNoSubTextureAreLeftOut)
{
    Texture* walk = Walk();
    ASSERT_NE(walk, nullptr);
    const TextureAnimationMap& animations = walk->Animations();
    // ghost loses its only frame and is not kept at all, leaving walk and gaps.
    EXPECT_EQ(animations.count, 2);
    EXPECT_FALSE(animations.Contains("ghost"));
    const TextureFrameList& gaps = animations.Find("gaps")->value;
    // nobody is dropped from gaps, leaving a at 100 ms and c at 200 ms: two frames totalling 300.
    EXPECT_EQ(gaps.frames.count, 2);
    EXPECT_EQ(gaps.totalTime, 300);
    EXPECT_EQ(animations.Find("walk")->value.totalTime, 400);

    SetTime(Start);
    TextureAnimationState state;
    ASSERT_TRUE(walk->BeginAnimation(state, "gaps"));
    // In gaps, 150 ms is past a's 100 ms, so the next frame is c rather than the missing one.
    EXPECT_TRUE(state.Advance(Start + 150));
    EXPECT_EQ(state.texture->GetId(), "c");

    // Beginning on a sub-texture or on the whole texture; an unknown name fails.
    TextureAnimationState still;
    // Beginning on a sub-texture's id gives a state that stays on it; 1000 ms later it still
    // reports no change.
    ASSERT_TRUE(walk->BeginAnimation(still, "b"));
    EXPECT_EQ(still.texture->GetId(), "b");
    EXPECT_FALSE(still.Advance(Start + 1000));
    // An empty name begins on the texture itself.
    ASSERT_TRUE(walk->BeginAnimation(still, ""));
    EXPECT_EQ(still.texture, walk);
    // ghost is not among the animations, as checked above, so beginning it fails.
    EXPECT_FALSE(walk->BeginAnimation(still, "ghost"));
}

TEST_F(TextureAnimationTest, DelaysAddingUpToNothingNeverAdvance)
{
    // Delays -100 + 50 total -50, and 0 + 0 total 0; with no positive cycle length the state stays
    // on its first frame however far the clock runs.
    for (const char* delays : {"Delay = -100), b = object(Empty = 1, Delay = 50)",
                               "Delay = 0), b = object(Empty = 1, Delay = 0)"})
    {
        SCOPED_TRACE(delays);
        // A manager of its own per case, gone at the end of each iteration, so nothing loaded for
        // the first case is held in it when spin.ts is rewritten.
        TextureManager own;
        WriteText("spin.ts", std::string("Empty = 1; Subs = object(a = object(Empty = 1, ") + delays +
                                 "); Animation = object(spin = array(\"a\", \"b\"));");
        TextureRequest request = DiskRequest("spin.ts");
        Texture* spin = own.GetTexture(request);
        ASSERT_NE(spin, nullptr);
        SetTime(Start);
        TextureAnimationState state;
        ASSERT_TRUE(spin->BeginAnimation(state, "spin"));
        EXPECT_FALSE(state.Advance(Start + 1000));
        EXPECT_EQ(state.texture->GetId(), "a");
    }
}

TEST_F(TextureAnimationTest, AnAnimatedAtlasDrawsOnlyTheFrameOfTheMoment)
{
    WriteFile("blink.tga", SolidTga(8, 8, Blue));
    WriteFile("off.tga", SolidTga(8, 8, Red));
    WriteFile("on.tga", SolidTga(8, 8, Green));
    // off and on each take one 8-pixel-wide half of the 16×8 atlas through ParentSpace; at the
    // default 100 ms per frame the cycle is 200 ms.
    WriteText("blink.ts", "Width = 16; Height = 8; Format = \"D3DFMT_A8R8G8B8\"; Subs = object("
                          "  off = object(FileName = \"off.tga\", ParentSpace = 1),"
                          "  on = object(FileName = \"on.tga\", ParentSpace = 1));"
                          "Animation = object(blink = array(\"off\", \"on\"));");
    SetTime(Start);
    // Asked for by the image's name, the description beside it plays its animation.
    TextureRequest request = DiskRequest("blink.tga");
    Texture* lamp = manager.GetTexture(request);
    ASSERT_NE(lamp, nullptr);
    ASSERT_TRUE(lamp->IsAnimationInstance());
    // GetTexture leaves the ReqAnimation flag off the caller's request even though the result
    // plays an animation.
    EXPECT_FALSE(request.Has(ReqAnimation)) << "the caller's request names the image";
    Texture* atlas = lamp->Parent();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->GetSize().width, 16);
    // The instance answers for its frame, not for an empty record.
    EXPECT_EQ(lamp->GetFormat(), D3DFMT_A8R8G8B8);
    EXPECT_TRUE(lamp->HasAlpha());

    // The second round runs after a device reset: the atlas must be rebuilt from its sub-images
    // and the instance must keep its original start.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "loaded" : "after a reset");
        // At 50 ms the frame is off (red), at 150 on (green), and 250 mod 200 is 50, so off again.
        // Blue, blink.tga's own colour, never shows.
        const std::pair<uint32_t, uint32_t> frames[] = {{50, 0xFF0000}, {150, 0x00FF00}, {250, 0xFF0000}};
        for (const auto& [at, colour] : frames)
        {
            SetTime(Start + at);
            app.DrawTexture(lamp->GetD3DTexture(), lamp->GetTextureTransform());
            const std::pair<int, int> points[] = {{1, 1}, {62, 1}, {1, 62}, {62, 62}};
            for (const auto& [x, y] : points)
                EXPECT_EQ(RgbOf(app.PixelAt(x, y)), colour) << at << " ms at " << x << "," << y;
        }
        if (round == 0)
        {
            ASSERT_TRUE(app.LoseAndReset());
        }
    }

    // Each request plays its own instance, from its own start.
    SetTime(Start + 1000);
    // A request at 1000 ms gets a new instance over the same atlas, beginning on the first frame
    // instead of lamp's current one.
    Texture* another = Get("blink.tga");
    ASSERT_NE(another, nullptr);
    EXPECT_NE(another, lamp);
    EXPECT_EQ(another->Parent(), atlas);
    EXPECT_EQ(another->AnimationState().texture->GetId(), "off");
}

TEST_F(TextureAnimationTest, AnInstanceLeavingItsTextureTakesNoOtherSubTextureWithIt)
{
    // a is the only named sub-texture, and wave has it as its single frame.
    WriteText("flag.ts", "Width = 8; Height = 8; Subs = object(a = object(Empty = 1, x1 = 0, y1 = 0, w = 4, h = 4));"
                         "Animation = object(wave = array(\"a\"));");
    Texture* flag = Get("flag.ts");
    ASSERT_NE(flag, nullptr);
    TextureRequest piece;
    // A rectangle cut directly from flag gets the empty id, so FindSubTexture("") finds it.
    piece.flags = ReqDirect | ReqSubRect;
    piece.directTexture = flag;
    piece.rect = Rect(4, 4, 8, 8);
    Texture* corner = manager.GetTexture(piece);
    ASSERT_NE(corner, nullptr);
    ASSERT_EQ(flag->FindSubTexture(""), corner);

    TextureRequest wave;
    wave.flags = ReqDirect | ReqAnimation;
    wave.directTexture = flag;
    wave.id = "wave";
    // The instance's id is empty too, the same as corner's.
    Texture* instance = manager.GetTexture(wave);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->IsAnimationInstance());
    EXPECT_EQ(instance->GetId(), "");
    // Deleting the instance must leave corner among flag's sub-textures: it is still found by the
    // shared empty id, and a repeated request for the same piece returns it.
    delete instance;
    EXPECT_EQ(flag->FindSubTexture(""), corner);
    EXPECT_EQ(manager.GetTexture(piece), corner);
}
