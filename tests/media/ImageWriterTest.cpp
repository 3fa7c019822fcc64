/*
 * Encodes a 16×8 gradient with the writer's PNG, JPEG or TGA encoder and decodes the bytes with
 * the engine's d3dx9 image decoder. It then checks the decoded file format, source pixel format
 * and size, and that every channel is within each case's tolerance. A value-parameterised suite
 * runs six cases through one test body. A separate test expects std::runtime_error for channel
 * counts a format cannot hold and for a pixel buffer shorter than the bitmap's size.
 */
#include "ImageWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "platform/d3dx9/image.h"

using varnholm::media::Bitmap;
namespace d3dx = varnholm::d3dx9;

namespace
{

// A bitmap whose every channel differs from pixel to pixel.
Bitmap Gradient(int width, int height, int channels)
{
    // Each value is x*8 + y*3 + c*50, truncated to uint8_t, so neighbouring pixels and channels
    // differ. For x=15, y=7, c=3 that is 120+21+150 = 291, which wraps to 35.
    Bitmap bitmap(width, height, channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                bitmap.At(x, y)[c] = uint8_t(x * 8 + y * 3 + c * 50);
    return bitmap;
}

// The decoded pixel's channel c (R, G, B, A order) as the engine's loader reads it.
int Channel(const d3dx::Image& image, int x, int y, int c)
{
    // The decoded image holds its channels as B, G, R, A, so an R, G, B, A index c maps through
    // this table: R reads byte 2 and alpha reads byte 3.
    static constexpr int kBgraIndex[4] = {2, 1, 0, 3};
    return image.At(uint32_t(x), uint32_t(y))[kBgraIndex[c]];
}

// The name becomes the instance's test name. The file field picks the encoder and is the expected
// decoded file format. The format field is the expected source pixel format. The tolerance is the
// largest allowed per-channel difference, non-zero only for the lossy JPEG cases.
struct Case
{
    const char* name;
    int channels;
    d3dx::ImageFileFormat file;
    uint32_t format;
    int tolerance;
};

class ImageWriterTest : public testing::TestWithParam<Case>
{
};

TEST_P(ImageWriterTest, EngineLoaderReadsItBack)
{
    const Case& test = GetParam();
    const Bitmap bitmap = Gradient(16, 8, test.channels);
    std::vector<uint8_t> bytes;
    // Any file format other than PNG and JPG falls through to the TGA encoder. JPEG uses quality
    // 100 to keep the error within the case's tolerance.
    if (test.file == d3dx::ImageFileFormat::Png)
        bytes = varnholm::media::EncodePng(bitmap);
    else if (test.file == d3dx::ImageFileFormat::Jpg)
        bytes = varnholm::media::EncodeJpeg(bitmap, 100);
    else
        bytes = varnholm::media::EncodeTga(bitmap);
    std::string error;
    const std::optional<d3dx::DecodedImage> decoded = d3dx::DecodeImage(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->fileFormat, test.file);
    EXPECT_EQ(decoded->sourceFormat, test.format);
    ASSERT_EQ(decoded->Width(), 16u);
    ASSERT_EQ(decoded->Height(), 8u);
    const d3dx::Image& image = decoded->faces[0][0];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < test.channels; ++c)
            {
                const int expected = bitmap.At(x, y)[c];
                // A grey image is compared through the decoded red channel alone, against the
                // single source channel.
                const int actual = test.channels == 1 ? Channel(image, x, y, 0) : Channel(image, x, y, c);
                EXPECT_LE(std::abs(actual - expected), test.tolerance) << x << "," << y << " channel " << c;
            }
}

// The lambda names each instance after Case::name, for example
// Formats/ImageWriterTest.EngineLoaderReadsItBack/PngGrey.
INSTANTIATE_TEST_SUITE_P(
    Formats, ImageWriterTest,
    testing::Values(Case{"PngGrey", 1, d3dx::ImageFileFormat::Png, d3dx::format::kL8, 0},
                    Case{"PngRgbHasNoAlpha", 3, d3dx::ImageFileFormat::Png, d3dx::format::kX8R8G8B8, 0},
                    Case{"PngRgba", 4, d3dx::ImageFileFormat::Png, d3dx::format::kA8R8G8B8, 0},
                    Case{"JpegRgbHasNoAlpha", 3, d3dx::ImageFileFormat::Jpg, d3dx::format::kX8R8G8B8, 6},
                    Case{"JpegGrey", 1, d3dx::ImageFileFormat::Jpg, d3dx::format::kL8, 3},
                    Case{"Tga32", 4, d3dx::ImageFileFormat::Tga, d3dx::format::kA8R8G8B8, 0}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ImageWriterRefusals, ChannelCountsTheFormatCannotHold)
{
    EXPECT_THROW(varnholm::media::EncodeJpeg(Gradient(4, 4, 4), 90), std::runtime_error);
    EXPECT_THROW(varnholm::media::EncodeTga(Gradient(4, 4, 3)), std::runtime_error);
    EXPECT_THROW(varnholm::media::EncodePng(Gradient(4, 4, 2)), std::runtime_error);
    Bitmap wrong(4, 4, 3);
    // Dropping one element leaves the buffer one short of width*height*channels, which PNG
    // encoding must refuse even though three channels are allowed.
    wrong.pixels.pop_back();
    EXPECT_THROW(varnholm::media::EncodePng(wrong), std::runtime_error);
}

}  // namespace
