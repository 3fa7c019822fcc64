// Image decoders, DDS, filters, colour keys and normal maps on the CPU image model.

#include "image_fixtures.h"
#include "platform/d3dx9/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

using namespace varnholm::d3dx9;
using namespace varnholm::d3dx9::fixtures;

namespace
{

// Checks the byte count first (four bytes per texel), then each 8-bit channel of every texel
// within tolerance. Index i maps to x = i % width and y = i / width, so argb lists rows from the
// top. The ASSERT returns only from this helper.
void ExpectPixels(const Image& image, const std::vector<uint32_t>& argb, int tolerance)
{
    ASSERT_EQ(image.pixels.size(), argb.size() * 4);
    for (uint32_t i = 0; i < argb.size(); ++i)
    {
        uint32_t got = image.Argb(i % image.width, i / image.width);
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(int((got >> shift) & 255), int((argb[i] >> shift) & 255), tolerance)
                << "pixel " << i << " got " << std::hex << got << " want " << argb[i];
    }
}

// A 3 by 2 image whose alpha values include 0xFF, 0x80, 0x00 and 0x7F, so changed alpha, or colour
// lost under zero alpha, shows up as a mismatch.
const std::vector<uint32_t> kSixPixels = {0xFFFF0000, 0x8000FF00, 0x000000FF,
                                          0xFFFFFFFF, 0xFF102030, 0x7F405060};

}  // namespace

TEST(ImageDecode, PngWithAlphaGivesExactTexelsAndItsFormat)
{
    auto file = MakePng(3, 2, kSixPixels, true);
    std::string error;
    auto decoded = DecodeImage(file.data(), file.size(), &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->fileFormat, ImageFileFormat::Png);
    EXPECT_EQ(decoded->sourceFormat, format::kA8R8G8B8);
    EXPECT_EQ(decoded->Width(), 3u);
    EXPECT_EQ(decoded->Height(), 2u);
    EXPECT_EQ(decoded->Levels(), 1u);
    ExpectPixels(decoded->faces[0][0], kSixPixels, 0);
}

TEST(ImageDecode, OpaqueFormatsReadAlphaAsOpaque)
{
    // Files without alpha must read back with alpha forced to 0xFF and the colour bytes untouched,
    // e.g. 0x000000FF becomes 0xFF0000FF.
    std::vector<uint32_t> opaque;
    for (uint32_t p : kSixPixels)
        opaque.push_back(p | 0xFF000000);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        ImageFileFormat kind;
    } cases[] = {
        {"png", MakePng(3, 2, kSixPixels, false), ImageFileFormat::Png},
        {"bmp", MakeBmp(3, 2, kSixPixels), ImageFileFormat::Bmp},
    };
    for (const Case& c : cases)
    {
        std::string error;
        auto decoded = DecodeImage(c.file.data(), c.file.size(), &error);
        ASSERT_TRUE(decoded) << c.name << ": " << error;
        EXPECT_EQ(decoded->fileFormat, c.kind) << c.name;
        EXPECT_EQ(decoded->sourceFormat, format::kX8R8G8B8) << c.name;
        ExpectPixels(decoded->faces[0][0], opaque, 0);
    }
}

TEST(ImageDecode, TgaKeepsAlphaAndOrientation)
{
    // The fixture writes a top-left origin, so decoded rows must come out in the given order, not
    // flipped.
    auto file = MakeTga(3, 2, kSixPixels);
    std::string error;
    auto decoded = DecodeImage(file.data(), file.size(), &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->fileFormat, ImageFileFormat::Tga);
    EXPECT_EQ(decoded->sourceFormat, format::kA8R8G8B8);
    ExpectPixels(decoded->faces[0][0], kSixPixels, 0);
}

TEST(ImageDecode, JpegGivesTheColoursWithinCompressionError)
{
    // The left eight columns hold one colour and the right eight another. Compression error
    // gathers near the edge between columns 7 and 8, so the checks sample columns 2 and 13, with a
    // tolerance of 12 per channel.
    std::vector<uint32_t> pixels(16 * 16);
    for (uint32_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (i % 16) < 8 ? 0xFFC02010 : 0xFF1040E0;
    auto file = MakeJpeg(16, 16, pixels);
    std::string error;
    auto decoded = DecodeImage(file.data(), file.size(), &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->fileFormat, ImageFileFormat::Jpg);
    EXPECT_EQ(decoded->Width(), 16u);
    // Texels away from the colour edge.
    const Image& image = decoded->faces[0][0];
    for (uint32_t y : {2u, 13u})
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            EXPECT_NEAR(int((image.Argb(2, y) >> shift) & 255), int((0xFFC02010u >> shift) & 255), 12);
            EXPECT_NEAR(int((image.Argb(13, y) >> shift) & 255), int((0xFF1040E0u >> shift) & 255), 12);
        }
    }
}

TEST(ImageDecode, BadFilesFailWithAReason)
{
    auto png = MakePng(3, 2, kSixPixels, true);
    auto jpeg = MakeJpeg(16, 16, std::vector<uint32_t>(256, 0xFF808080));
    auto bmp = MakeBmp(3, 2, kSixPixels);
    auto tga = MakeTga(3, 2, kSixPixels);
    // MakeTga puts the low and high width bytes at offsets 12 and 13.
    std::vector<uint8_t> hugeTga = tga;
    hugeTga[12] = 0xFF;
    hugeTga[13] = 0xFF;  // width 65535 with two pixels of data
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"wrong magic", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"truncated png", std::vector<uint8_t>(png.begin(), png.begin() + ptrdiff_t(png.size() / 2))},
        {"png magic only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
        {"truncated jpeg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20)},
        {"truncated bmp", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 30)},
        {"truncated tga", std::vector<uint8_t>(tga.begin(), tga.begin() + 18)},
        {"tga missing a pixel", std::vector<uint8_t>(tga.begin(), tga.end() - 4)},
        {"bmp missing a row", std::vector<uint8_t>(bmp.begin(), bmp.end() - 12)},
        {"absurd tga", hugeTga},
    };
    // Every case must fail and also leave a non-empty reason. The cut sizes follow the fixtures:
    // 18 bytes is a bare TGA header, 30 bytes stops inside the 54-byte BMP header, 4 bytes is one
    // 32-bit TGA texel and 12 bytes is one padded 3-texel BMP row.
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_FALSE(DecodeImage(c.bytes.data(), c.bytes.size(), &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(Dds, SaveAndReloadKeepsLevelsFacesAndTexels)
{
    // Texel i is 0x10203040 * (i + 1), wrapping in 32 bits, so every texel differs. Texel 1 at (1,
    // 0) is 0x20406080, which the last check uses again.
    std::vector<Image> chain = {Image(4, 2)};
    for (uint32_t i = 0; i < 8; ++i)
        chain[0].SetArgb(i % 4, i / 4, 0x10203040u * (i + 1));
    // A 4 by 2 chain has three levels: 4x2, 2x1 and 1x1.
    BuildMipChain(chain, FullChainLength(4, 2), filter::kBox);
    ASSERT_EQ(chain.size(), 3u);

    for (bool cube : {false, true})
    {
        // The cube case stores six copies of the same chain, one per face.
        std::vector<std::vector<Image>> faces(cube ? 6 : 1, chain);
        auto file = EncodeDds(faces, true);
        std::string error;
        auto decoded = DecodeImage(file.data(), file.size(), &error);
        ASSERT_TRUE(decoded) << error;
        EXPECT_EQ(decoded->fileFormat, ImageFileFormat::Dds);
        EXPECT_EQ(decoded->sourceFormat, format::kA8R8G8B8);
        EXPECT_EQ(decoded->cube, cube);
        ASSERT_EQ(decoded->faces.size(), faces.size());
        for (const auto& face : decoded->faces)
        {
            ASSERT_EQ(face.size(), 3u);
            for (size_t level = 0; level < 3; ++level)
            {
                EXPECT_EQ(face[level].width, chain[level].width);
                // Pixels are compared byte for byte, so saving with alpha and reloading must be
                // lossless.
                EXPECT_EQ(face[level].pixels, chain[level].pixels);
            }
        }
    }
    // Without alpha the file reads back opaque as X8R8G8B8.
    auto opaque = EncodeDds({chain}, false);
    auto decoded = DecodeImage(opaque.data(), opaque.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->sourceFormat, format::kX8R8G8B8);
    // Written without alpha, 0x20406080 keeps its colour bytes and gets alpha 0xFF.
    EXPECT_EQ(decoded->faces[0][0].Argb(1, 0), (0x20406080u & 0xFFFFFF) | 0xFF000000);
}

namespace
{

// Writes the 4-byte magic and a 124-byte header in field order: size, flags, height, width, two
// zero words, mip count, eleven reserved words, a 32-byte pixel format (size, flags, FourCC, bit
// count, four masks), two caps words and three reserved words. That makes 128 bytes, with no texel
// data, so each test appends its own. The mip-count flag bit is set only when mips is above 1.
std::vector<uint8_t> DdsHeader(uint32_t width, uint32_t height, uint32_t mips, uint32_t pfFlags,
                               uint32_t fourCc, uint32_t bits, std::array<uint32_t, 4> masks,
                               uint32_t caps2 = 0)
{
    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    PutU32(out, 124);
    PutU32(out, 0x1007 | (mips > 1 ? 0x20000 : 0));
    PutU32(out, height);
    PutU32(out, width);
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, mips);
    for (int i = 0; i < 11; ++i)
        PutU32(out, 0);
    PutU32(out, 32);
    PutU32(out, pfFlags);
    PutU32(out, fourCc);
    PutU32(out, bits);
    for (uint32_t m : masks)
        PutU32(out, m);
    PutU32(out, 0x1000);
    PutU32(out, caps2);
    for (int i = 0; i < 3; ++i)
        PutU32(out, 0);
    return out;
}

}  // namespace

TEST(Dds, CompressedBlocksDecode)
{
    // DXT1: colour 0 pure red, colour 1 pure blue; rows use indices 0, 1, 2 (2/3 red), 3 (1/3 red).
    std::vector<uint8_t> dxt1 = DdsHeader(4, 4, 1, 0x4, format::kDxt1, 0, {});
    dxt1.insert(dxt1.end(), {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4});
    auto decoded = DecodeImage(dxt1.data(), dxt1.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->sourceFormat, format::kDxt1);
    const Image& image = decoded->faces[0][0];
    EXPECT_EQ(image.Argb(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image.Argb(1, 0), 0xFF0000FFu);
    // Two thirds red and one third blue give 255 * 2 / 3 = 170 = 0xAA and 255 / 3 = 85 = 0x55.
    EXPECT_EQ(image.Argb(2, 0), 0xFFAA0055u);
    EXPECT_EQ(image.Argb(3, 3), 0xFF5500AAu);

    // DXT1 with colour 0 <= colour 1: index 3 is transparent black.
    std::vector<uint8_t> punch = DdsHeader(4, 4, 1, 0x4, format::kDxt1, 0, {});
    punch.insert(punch.end(), {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF});
    decoded = DecodeImage(punch.data(), punch.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->faces[0][0].Argb(0, 0), 0u);

    // DXT3: explicit alpha nibbles 0 and 15 alternating; DXT5: alpha 255..0 ramp endpoints.
    std::vector<uint8_t> dxt3 = DdsHeader(4, 4, 1, 0x4, format::kDxt3, 0, {});
    for (int i = 0; i < 8; ++i)
        dxt3.push_back(0xF0);
    dxt3.insert(dxt3.end(), {0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0});
    decoded = DecodeImage(dxt3.data(), dxt3.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->faces[0][0].Argb(0, 0), 0x0000FF00u);
    EXPECT_EQ(decoded->faces[0][0].Argb(1, 0), 0xFF00FF00u);

    std::vector<uint8_t> dxt5 = DdsHeader(4, 4, 1, 0x4, format::kDxt5, 0, {});
    dxt5.insert(dxt5.end(),
                {255, 0, 0x08, 0, 0, 0, 0, 0});  // texel 1 uses alpha index 1 (0), the rest index 0
    dxt5.insert(dxt5.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
    decoded = DecodeImage(dxt5.data(), dxt5.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->faces[0][0].Argb(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(decoded->faces[0][0].Argb(1, 0), 0x00FFFFFFu);
}

TEST(Dds, MaskedAndLuminanceFormatsDecode)
{
    // 16-bit texels described by masks. Full red 0xF800 and full green 0x07E0 must widen to 0xFF,
    // not stop at 0xF8 or 0xFC.
    std::vector<uint8_t> r5g6b5 = DdsHeader(2, 1, 1, 0x40, 0, 16, {0xF800, 0x07E0, 0x001F, 0});
    PutU16(r5g6b5, 0xF800);
    PutU16(r5g6b5, 0x07E0);
    auto decoded = DecodeImage(r5g6b5.data(), r5g6b5.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->sourceFormat, format::kR5G6B5);
    EXPECT_EQ(decoded->faces[0][0].Argb(0, 0), 0xFFFF0000u);
    EXPECT_EQ(decoded->faces[0][0].Argb(1, 0), 0xFF00FF00u);

    std::vector<uint8_t> l8 = DdsHeader(2, 1, 1, 0x20000, 0, 8, {0xFF, 0, 0, 0});
    l8.insert(l8.end(), {0x40, 0xC0});
    decoded = DecodeImage(l8.data(), l8.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->sourceFormat, format::kL8);
    // A luminance texel is copied into red, green and blue with opaque alpha, so 0xC0 becomes
    // 0xFFC0C0C0.
    EXPECT_EQ(decoded->faces[0][0].Argb(1, 0), 0xFFC0C0C0u);
}

TEST(Dds, DamagedFilesFail)
{
    auto good = EncodeDds({{Image(4, 4)}}, true);
    // Overwrites the height at byte 12 and the width at byte 16, which come after the magic,
    // header size and flags. The values are copied in host byte order.
    auto withSize = [&](uint32_t w, uint32_t h)
    {
        auto bytes = good;
        std::memcpy(bytes.data() + 12, &h, 4);
        std::memcpy(bytes.data() + 16, &w, 4);
        return bytes;
    };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"truncated data", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 128)},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 60)},
        {"zero width", withSize(0, 4)},
        {"absurd size", withSize(0x40000000, 0x40000000)},
        {"partial cube", DdsHeader(1, 1, 1, 0x40, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0}, 0x200 | 0x400)},
        {"too many mips", DdsHeader(4, 4, 9, 0x40, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0})},
        {"unknown fourcc", DdsHeader(4, 4, 1, 0x4, format::FourCc('A', 'T', 'I', '2'), 0, {})},
        {"odd bit count", DdsHeader(4, 4, 1, 0x40, 0, 12, {0xF00, 0xF0, 0xF, 0})},
        {"volume", DdsHeader(1, 1, 1, 0x40, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0}, 0x200000)},
    };
    // Each case must fail with an error that names DDS. "header only" keeps the 128 header bytes
    // and no texels. "too many mips" asks for 9 levels where a 4 by 4 chain has at most 3.
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_FALSE(DecodeImage(c.bytes.data(), c.bytes.size(), &error)) << c.name;
        EXPECT_NE(error.find("DDS"), std::string::npos) << c.name << ": " << error;
    }
}

TEST(ImageOps, FiltersScaleAsNamed)
{
    // The left two columns are opaque black and the right two opaque white.
    Image source(4, 4);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            source.SetArgb(x, y, x < 2 ? 0xFF000000 : 0xFFFFFFFF);
    Image box = Resize(source, 2, 2, filter::kBox);
    EXPECT_EQ(box.Argb(0, 0), 0xFF000000u);
    // Box halving averages each 2 by 2 block, and each block here is one colour, so the results
    // are exact.
    EXPECT_EQ(box.Argb(1, 1), 0xFFFFFFFFu);
    Image one = Resize(source, 1, 1, filter::kLinear);
    // A single linear texel is the mean of black and white, about 128 in the blue byte.
    EXPECT_NEAR(int(one.Argb(0, 0) & 255), 128, 1);
    Image point = Resize(source, 8, 8, filter::kPoint);
    // Doubling with point sampling maps output column x to source column x / 2, so column 3 reads
    // column 1 (black) and column 4 reads column 2 (white).
    EXPECT_EQ(point.Argb(3, 0), 0xFF000000u);
    EXPECT_EQ(point.Argb(4, 0), 0xFFFFFFFFu);
    Image none = Resize(source, 8, 2, filter::kNone);
    // kNone copies texels at the same coordinates without scaling, so (3, 1) is source texel (3,
    // 1).
    EXPECT_EQ(none.Argb(3, 1), 0xFFFFFFFFu);
    EXPECT_EQ(none.Argb(5, 1), 0u);  // outside the source stays transparent black
    Image grown = Resize(source, 8, 4, filter::kLinear);
    uint32_t middle = grown.Argb(3, 0) & 255, inner = grown.Argb(4, 0) & 255;
    EXPECT_GT(middle, 0u);
    // Linear growth blends across the edge, so column 3 lies strictly between black and the
    // brighter column 4.
    EXPECT_LT(middle, inner);
}

TEST(ImageOps, MipChainsHalveDownToOneTexel)
{
    EXPECT_EQ(FullChainLength(1, 1), 1u);
    // Halving 256 to 1 takes eight steps, plus the top level, for 9. The shorter side stops at 1
    // while the longer keeps halving, so 5 by 3 gives 5x3, 2x1 and 1x1.
    EXPECT_EQ(FullChainLength(256, 16), 9u);
    EXPECT_EQ(FullChainLength(5, 3), 3u);
    EXPECT_EQ(NextPowerOfTwo(1), 1u);
    EXPECT_EQ(NextPowerOfTwo(100), 128u);
    EXPECT_EQ(NextPowerOfTwo(256), 256u);

    std::vector<Image> chain = {Image(8, 2)};
    for (uint32_t x = 0; x < 8; ++x)
        for (uint32_t y = 0; y < 2; ++y)
            chain[0].SetArgb(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
    // The 8 by 2 checkerboard halves to 4x1, 2x1 and 1x1.
    BuildMipChain(chain, FullChainLength(8, 2), filter::kDefault);
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_EQ(chain[1].width, 4u);
    EXPECT_EQ(chain[1].height, 1u);
    EXPECT_EQ(chain[3].width, 1u);
    EXPECT_NEAR(int(chain[3].Argb(0, 0) & 255), 128, 1);  // a box chain keeps the average
}

TEST(ImageOps, HalvingAveragesEachBlockOfTexelsRoundingHalvesUp)
{
    // Sizes that halve both sides, and ones that keep a side of 1.
    struct Case
    {
        uint32_t width, height;
    };
    for (const Case c : {Case{6, 4}, Case{1, 4}, Case{6, 1}})
    {
        Image source(c.width, c.height);
        // A fixed linear congruential seed gives the same pseudo-random bytes on every run.
        uint32_t seed = 12345;
        for (uint8_t& byte : source.pixels)
        {
            seed = seed * 1103515245u + 12345u;
            byte = uint8_t(seed >> 16);
        }
        // Each output texel covers a bw by bh block. 6x4 gives 3x2 with 2 by 2 blocks, 1x4 gives
        // 1x2 with 1 by 2 blocks, and 6x1 gives 3x1 with 2 by 1 blocks.
        const uint32_t w = std::max(1u, c.width / 2), h = std::max(1u, c.height / 2);
        const uint32_t bw = c.width / w, bh = c.height / h;
        Image half = Resize(source, w, h, filter::kBox);
        ASSERT_EQ(half.width, w);
        ASSERT_EQ(half.height, h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (int channel = 0; channel < 4; ++channel)
                {
                    uint32_t sum = 0;
                    for (uint32_t j = 0; j < bh; ++j)
                        for (uint32_t i = 0; i < bw; ++i)
                            sum += source.At(x * bw + i, y * bh + j)[channel];
                    const uint32_t n = bw * bh;
                    // Adding n / 2 before dividing rounds halves up: a sum of 3 over n = 2 gives
                    // (3 + 1) / 2 = 2.
                    EXPECT_EQ(half.At(x, y)[channel], (sum + n / 2) / n)
                        << c.width << "x" << c.height << " at " << x << "," << y;
                }
    }
}

TEST(ImageOps, ColorKeyMakesMatchingTexelsTransparentBlack)
{
    Image image(2, 1);
    image.SetArgb(0, 0, 0xFFFF00FF);
    image.SetArgb(1, 0, 0xFFFF00FE);
    // Only an exact match on all 32 bits is keyed, so 0xFFFF00FE, one bit away, is kept.
    ApplyColorKey(image, 0xFFFF00FF);
    EXPECT_EQ(image.Argb(0, 0), 0u);
    EXPECT_EQ(image.Argb(1, 0), 0xFFFF00FEu);
    ApplyColorKey(image, 0);  // no key
    EXPECT_EQ(image.Argb(1, 0), 0xFFFF00FEu);
}

TEST(NormalMap, RampsTiltTheNormalAwayFromTheRise)
{
    // Both grey ramps rise by 32 per texel, rampU along x and rampV along y, so red and luminance
    // read the same height.
    Image rampU(8, 8), rampV(8, 8);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
        {
            uint8_t u = uint8_t(x * 32), v = uint8_t(y * 32);
            rampU.SetArgb(x, y, 0xFF000000u | u << 16 | u << 8 | u);
            rampV.SetArgb(x, y, 0xFF000000u | v << 16 | v << 8 | v);
        }
    // Byte 2 is red, 1 green and 0 blue, matching the ARGB value checked for the flat map below.
    auto red = [](const Image& i) { return int(i.At(3, 3)[2]); };
    auto green = [](const Image& i) { return int(i.At(3, 3)[1]); };
    auto blue = [](const Image& i) { return int(i.At(3, 3)[0]); };

    // A rise along x tilts the normal toward -x, so red drops below 128 while green stays at the
    // flat value of 128.
    Image u = ComputeNormalMap(rampU, 0, normalmap::kChannelRed, 4.0f);
    EXPECT_LT(red(u), 100);  // x points down the slope
    EXPECT_NEAR(green(u), 128, 1);
    EXPECT_GT(blue(u), 128);  // still facing out of the surface
    EXPECT_EQ(u.At(3, 3)[3], 255);
    Image v = ComputeNormalMap(rampV, 0, normalmap::kChannelLuminance, 4.0f);
    EXPECT_LT(green(v), 100);
    EXPECT_NEAR(red(v), 128, 1);
    Image inverted = ComputeNormalMap(rampU, normalmap::kInvertSign, normalmap::kChannelRed, 4.0f);
    // kInvertSign flips the tilt, so red rises above 128 instead.
    EXPECT_GT(red(inverted), 156);

    // At the edge a wrapped ramp sees the drop back to 0; a mirrored one does not.
    Image wrapped = ComputeNormalMap(rampU, 0, normalmap::kChannelRed, 4.0f);
    // Flags 0 is the wrapped case, the same call that produced u above.
    Image mirrored = ComputeNormalMap(rampU, normalmap::kMirrorU, normalmap::kChannelRed, 4.0f);
    EXPECT_GT(int(wrapped.At(7, 0)[2]), 128);
    EXPECT_NEAR(int(mirrored.At(7, 0)[2]), 128, 1);

    Image flat(4, 4);
    Image n = ComputeNormalMap(flat, 0, normalmap::kChannelRed, 10.0f);
    // A flat height field gives the normal (0, 0, 1), stored as 0x80 in red and green and 0xFF in
    // blue.
    EXPECT_EQ(n.Argb(1, 1), 0xFF8080FFu);
}
