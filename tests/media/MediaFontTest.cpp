// The program's two fonts loaded the program's way: from the media archive (this test's own
// resource 127, as in the program) through the font manager and the texture manager on an
// offscreen device.

#include <gtest/gtest.h>

#include <string>

#include "RenderDevice.h"
#include "data/MediaArchive.h"
#include "gui/FontManager.h"
#include "render/Texture.h"

namespace
{

class MediaFontTest : public RenderDeviceTest
{
protected:
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        FileRef resource;
        resource.kinds = FileRef::KindResource;
        resource.resourceId = MediaArchive::ResourceId;
        ASSERT_TRUE(archive.Load(resource));
    }

    // A media file as the saver names it: a loose disk file first, else the archive member.
    FileRef MediaRef(const char* path)
    {
        FileRef ref(path);
        ref.kinds = FileRef::KindDisk | FileRef::KindArchive;
        ref.provider = &archive;
        return ref;
    }

    static TextStyle StyleOfSize(int size)
    {
        TextStyle style;
        style.size = size;
        return style;
    }

    MediaArchive archive;
};

TEST_F(MediaFontTest, BothFontsLoadAndTheClockFontCoversEveryClockCharacter)
{
    FontManager fonts;
    ASSERT_EQ(fonts.LoadFont(MediaRef("Media/Fonts/sylfaen.fs")), StatusOk);
    ASSERT_EQ(fonts.LoadFont(MediaRef("Media/Fonts/64font.fs")), StatusOk);

    const TextStyle clock = StyleOfSize(64);
    for (const char c : std::string("0123456789:amp "))
    {
        const Charset* charset = fonts.FindCharset(static_cast<unsigned char>(c), clock);
        ASSERT_NE(charset, nullptr) << c;
        ASSERT_NE(charset->GetTexture(), nullptr) << c;
        EXPECT_EQ(charset->GetTexture()->GetImageInfo().Width, 256u);
        const Point size = charset->GetCharSize(static_cast<unsigned char>(c));
        EXPECT_GT(size.x, 5) << c;
        EXPECT_EQ(size.y, 64) << c;
        const UvRect rect = charset->GetGlyphRect(static_cast<unsigned char>(c));
        EXPECT_GT(rect.u2, rect.u1) << c;
        EXPECT_GT(rect.v2, rect.v1) << c;
    }
    // Digits share one width, so a ticking clock stands still.
    const Charset* digits = fonts.FindCharset('0', clock);
    for (char digit = '1'; digit <= '9'; ++digit)
        EXPECT_EQ(digits->GetCharSize(digit).x, digits->GetCharSize('0').x) << digit;

    // The text font: the smaller of the two, every Latin-1 letter at most a cell wide.
    const Charset* text = fonts.GetDefaultCharset();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(fonts.FindCharset('A', StyleOfSize(14)), text);
    ASSERT_NE(text->GetTexture(), nullptr);
    EXPECT_EQ(text->GetCharHeight(), 14);
    for (int code : {int('A'), int('W'), int('g'), 0xC5, 0xFF})
    {
        EXPECT_GT(text->GetCharSize(code).x, 0) << code;
        EXPECT_LE(text->GetCharSize(code).x, 14) << code;
    }
    EXPECT_EQ(text->GetCharSize('\n').x, 0);
}

}  // namespace
