#pragma once
// What the texture tests share: an offscreen application, a texture manager
// of their own, a fresh working folder to write images and descriptions into
// (file names in the tests are relative to it), a fake clock, and small
// helpers to make image files and look at texels.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OffscreenApplication.h"
#include "data/TempFolder.h"
#include "render/Texture.h"
#include "render/TextureManager.h"
#include "render/TextureRequest.h"

class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file (and its folders) under the working folder.
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
    void WriteText(const std::string& name, const std::string& text) const;
    // A width x height image of one ARGB colour as a 32-bit TGA.
    static std::vector<uint8_t> SolidTga(uint32_t width, uint32_t height, uint32_t argb);
    // The image file of the extension's format ("tga", "png", "jpg" or "bmp").
    static std::vector<uint8_t> SolidImage(const std::string& extension, uint32_t width, uint32_t height,
                                           uint32_t argb);
    // Writes a cube DDS file of one level whose six faces are size x size; the
    // texels of face f are the ARGB 0xFF000000 | 40 f. Fails the test when it cannot.
    void WriteCube(const std::string& name, UINT size) const;

    // A request for a disk file, as the program makes it.
    static TextureRequest DiskRequest(const std::string& name, uint32_t flags = 0);
    Texture* Get(const std::string& name, uint32_t flags = 0);

    // A texel of level 0 of the texture's own or shared 2D texture, as ARGB (0 when it cannot be read).
    static uint32_t Texel(Texture* texture, UINT x, UINT y, UINT level = 0);

    // Writes the last picture drawn as a PNG file, to look at while a test is written.
    bool SavePicture(const std::string& path) const;

    // The fake clock's time in milliseconds.
    static void SetTime(uint32_t milliseconds);

    OffscreenApplication app;
    TextureManager manager;
    TempFolder folder;

private:
    std::string previousFolder_;
};

// Colours with an exact 8-bit representation in every format the tests use.
inline constexpr uint32_t Red = 0xFFFF0000;
inline constexpr uint32_t Green = 0xFF00FF00;
inline constexpr uint32_t Blue = 0xFF0000FF;
inline constexpr uint32_t White = 0xFFFFFFFF;
inline constexpr uint32_t Yellow = 0xFFFFFF00;

// The RGB of a pixel drawn on the screen, as 0xRRGGBB.
inline uint32_t RgbOf(const Rgba& pixel)
{
    return static_cast<uint32_t>(pixel.r) << 16 | static_cast<uint32_t>(pixel.g) << 8 |
           static_cast<uint32_t>(pixel.b);
}
