// Image file fixtures for the D3DX tests.

#include "image_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace varnholm::d3dx9::fixtures
{

std::vector<uint8_t> MakePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, bool alpha)
{
    // Repacks each ARGB texel into the byte order the libpng simplified API reads: R, G, B, then A
    // only when alpha is asked for, so RGB files drop every alpha byte.
    std::vector<uint8_t> rgba;
    for (uint32_t p : argb)
    {
        rgba.push_back(uint8_t(p >> 16));
        rgba.push_back(uint8_t(p >> 8));
        rgba.push_back(uint8_t(p));
        if (alpha)
            rgba.push_back(uint8_t(p >> 24));
    }
    png_image png;
    // The simplified API needs a zeroed png_image with its version set before any write call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // A null buffer makes libpng only report the byte count it needs in size; the second call
    // writes into a buffer of that size. The resize then keeps only the bytes actually written. A
    // row stride of 0 lets libpng work out the stride from width and format.
    EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr));
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr));
    out.resize(size);
    return out;
}

std::vector<uint8_t> MakeJpeg(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the buffer itself and sets size when compression finishes, which is
    // why the bytes are copied out and the buffer released with free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The colour space and component count must be set before jpeg_set_defaults, which reads them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One packed RGB row is reused for every scanline, and alpha is dropped. argb must hold width
    // * height texels, rows from the top.
    std::vector<uint8_t> row(width * 3);
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            uint32_t p = argb[y * width + x];
            row[x * 3] = uint8_t(p >> 16);
            row[x * 3 + 1] = uint8_t(p >> 8);
            row[x * 3 + 2] = uint8_t(p);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    free(buffer);
    return out;
}

// Little-endian: PutU32 of 0x11223344 appends 44 33 22 11.
void PutU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

std::vector<uint8_t> MakeBmp(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    // Rows are padded to a multiple of four bytes: width 3 gives 9 bytes, rounded up to 12.
    uint32_t pitch = (width * 3 + 3) & ~3u;
    // A 14-byte file header (magic, total size, reserved, pixel offset 54) is followed by a
    // 40-byte info header, so pixel data starts at byte 54.
    std::vector<uint8_t> out = {'B', 'M'};
    PutU32(out, 54 + pitch * height);
    PutU32(out, 0);
    PutU32(out, 54);
    PutU32(out, 40);
    PutU32(out, width);
    PutU32(out, height);
    PutU16(out, 1);
    PutU16(out, 24);
    for (int i = 0; i < 6; ++i)
        PutU32(out, 0);
    // A positive height marks a bottom-up file, so rows are written from the last to the first,
    // each texel as B, G, R.
    for (uint32_t y = height; y-- > 0;)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            uint32_t p = argb[y * width + x];
            out.insert(out.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
        }
        out.resize(out.size() + (pitch - width * 3), 0);
    }
    return out;
}

std::vector<uint8_t> MakeTga(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb)
{
    // Twelve fixed bytes, then width, height, bit depth and descriptor, make an 18-byte header
    // with the width in bytes 12 and 13.
    std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutU16(out, width);
    PutU16(out, height);
    out.push_back(32);
    out.push_back(0x28);  // 8 alpha bits, top-left origin
    // PutU32 writes each texel little-endian, so the file holds B, G, R, A.
    for (uint32_t p : argb)
        PutU32(out, p);
    return out;
}

}  // namespace varnholm::d3dx9::fixtures
