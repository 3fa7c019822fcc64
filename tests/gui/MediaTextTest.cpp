// The saver's own fonts, as the media build wrote them, drawn by a text box
// with markup on the offscreen device. With VARNHOLM_FRAME_DIR set the frame
// is written there as "media_text.png" for a person to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "d3d9_testing.h"
#include "device/CurrentDevice.h"
#include "gui/FontManager.h"
#include "gui/TextBox.h"
#include "gui/WindowManager.h"
#include "platform/d3dx9/image_fixtures.h"
#include "render/OffscreenApplication.h"

namespace
{

constexpr int kWidth = 256;
constexpr int kHeight = 96;
// Any read-back pixel equal to this colour, made opaque, counts as background, and every other
// pixel counts as ink.
constexpr D3DCOLOR kClear = D3DCOLOR_XRGB(20, 30, 60);

TEST(MediaTextTest, MarkupInTheSaversFontsShowsInsideItsBox)
{
    OffscreenApplication offscreen(kWidth, kHeight);
    ASSERT_TRUE(offscreen.Ready());
    SearchPath media;
    // The media search path is rooted at the build's MEDIA_STAGE directory, and the font files are
    // looked up relative to it.
    media.Add(FileRef((std::filesystem::path(MEDIA_STAGE)).string().c_str()));
    ASSERT_TRUE(TheFontManager.LoadFont(FileRef("Media/Fonts/sylfaen.fs"), &media).Succeeded());
    ASSERT_TRUE(TheFontManager.LoadFont(FileRef("Media/Fonts/64font.fs"), &media).Succeeded());

    TextBox box;
    TextStyle style;
    // A fully transparent background keeps the box itself from colouring pixels, so only glyphs
    // differ from the clear colour.
    style.backgroundColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    box.SetDefaultStyle(style);
    // The box covers x 8 to 247 and y 8 to 87, the same bounds as the inBox test below.
    box.SetRect(8, 8, 240, 80);
    ASSERT_TRUE(box.SetMarkup(WideString(
        u"Snow over <B>Varnholm</B>, <Font Color=\"4294950912\">lamps</Font> at night\n"
        u"<Font Size=64 Color=\"4288269567\">12:05</Font>")));
    box.Show();

    ASSERT_TRUE(offscreen.App().CheckDevice());
    CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
    CurrentDevice->BeginScene();
    ASSERT_TRUE(TheWindowManager.Draw().Succeeded());
    CurrentDevice->EndScene();
    UINT width = 0;
    UINT height = 0;
    // Pixels are read as four bytes each: blue at i*4, green at i*4+1 and red at i*4+2; the fourth
    // byte is ignored.
    const std::vector<std::uint8_t> pixels = varnholm::testing::ReadBackBuffer(CurrentDevice, width, height);
    ASSERT_EQ(width, static_cast<UINT>(kWidth));

    int inside = 0;
    int outside = 0;
    std::vector<std::uint32_t> argb(pixels.size() / 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const std::size_t i = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
            // Alpha is forced opaque so the comparison with kClear depends on the colour channels
            // only.
            const std::uint32_t colour = 0xFF000000u | (std::uint32_t{pixels[i * 4 + 2]} << 16) |
                                         (std::uint32_t{pixels[i * 4 + 1]} << 8) | pixels[i * 4];
            argb[i] = colour;
            if (colour == (kClear | 0xFF000000u))
                continue;
            const bool inBox = x >= 8 && x < 248 && y >= 8 && y < 88;
            (inBox ? inside : outside) += 1;
        }
    // Both lines show: a good share of the box is ink, and nothing is outside it.
    EXPECT_GT(inside, 400);
    EXPECT_EQ(outside, 0);
    ASSERT_GE(box.Lines().size(), 2u);

    // The frame is written only when the variable is set, so normal runs leave no file behind.
    if (const char* folder = std::getenv("VARNHOLM_FRAME_DIR"))
    {
        const std::vector<std::uint8_t> png = varnholm::d3dx9::fixtures::MakePng(kWidth, kHeight, argb, false);
        std::ofstream(std::string(folder) + "/media_text.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
}

}  // namespace
