/*
 * Encodes Bitmaps as PNG, JPEG or TGA bytes in memory. Each public encoder first checks the buffer
 * with RequireSize, then the channel count for its format. PNG and JPEG go through libpng and
 * libjpeg helpers. Those libraries report errors by longjmp back to a setjmp in the helper, which
 * cleans up and returns false, and the caller turns that into std::runtime_error. TGA bytes are
 * assembled by hand.
 */
#include "ImageWriter.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <jpeglib.h>
#include <png.h>

namespace varnholm::media
{
namespace
{

// Rejects zero or negative sides and any pixel buffer whose length is not width × height ×
// channels. The encoders index rows through At on the strength of this check.
void RequireSize(const Bitmap& bitmap)
{
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.pixels.size() != size_t(bitmap.width) * bitmap.height * bitmap.channels)
        throw std::runtime_error("bitmap size does not match its pixels");
}

// Installed by png_set_write_fn: appends each piece of output libpng produces to the vector passed
// as the I/O pointer.
void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Flushing has nothing to do because the output is a vector.
void PngFlush(png_structp) {}

// libpng reports errors by longjmp (its default handler): nothing in this frame has a
// destructor; the output vector lives in the caller's frame.
bool CompressPng(const Bitmap& bitmap, int colorType, std::vector<uint8_t>* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Either struct failing to allocate ends the encode with false.
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // The jump target must be set before any libpng call that can fail. On error, control returns
    // here with a nonzero value and both structs are released.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, PngWrite, PngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.width), static_cast<png_uint_32>(bitmap.height), 8,
                 colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    for (int y = 0; y < bitmap.height; ++y)
        png_write_row(png, const_cast<png_bytep>(bitmap.At(0, y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// base must stay first: info->err points at it, and JpegErrorExit casts that pointer back to the
// whole struct to reach jump.
struct JpegErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Replaces the standard handler, which would end the process, with a jump back into CompressJpeg.
void JpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// libjpeg reports errors by longjmp: nothing in this frame has a destructor; the output buffer
// is malloc'ed by libjpeg and copied out by the caller.
bool CompressJpeg(const Bitmap& bitmap, int quality, unsigned char** buffer, unsigned long* size)
{
    jpeg_compress_struct info;
    JpegErrorManager errors;
    // jpeg_std_error fills in every handler, so error_exit has to be overridden after it.
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegErrorExit;
    if (setjmp(errors.jump))
    {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    // jpeg_mem_dest has libjpeg grow a malloc'ed buffer and report its address and size through
    // buffer and size.
    jpeg_mem_dest(&info, buffer, size);
    info.image_width = static_cast<JDIMENSION>(bitmap.width);
    info.image_height = static_cast<JDIMENSION>(bitmap.height);
    info.input_components = bitmap.channels;
    info.in_color_space = bitmap.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour fields must be set first. Quality then
    // rescales the quantisation tables, and TRUE keeps them within baseline limits.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Overrides the default 2×2 luma sampling so that no component is subsampled, which gives
    // 4:4:4.
    for (int i = 0; i < info.num_components; ++i)
    {
        info.comp_info[i].h_samp_factor = 1;
        info.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    // next_scanline advances by one for each row written, so this loop feeds rows top to bottom
    // until all are consumed.
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(bitmap.At(0, static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Bitmap& bitmap)
{
    RequireSize(bitmap);
    int colorType = 0;
    switch (bitmap.channels)
    {
    case 1: colorType = PNG_COLOR_TYPE_GRAY; break;
    case 3: colorType = PNG_COLOR_TYPE_RGB; break;
    case 4: colorType = PNG_COLOR_TYPE_RGB_ALPHA; break;
    default: throw std::runtime_error("PNG needs 1, 3 or 4 channels");
    }
    std::vector<uint8_t> out;
    if (!CompressPng(bitmap, colorType, &out))
        throw std::runtime_error("PNG encoder failed");
    return out;
}

std::vector<uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality)
{
    RequireSize(bitmap);
    if (bitmap.channels != 1 && bitmap.channels != 3)
        throw std::runtime_error("JPEG needs 1 or 3 channels");
    // buffer is allocated inside libjpeg. It is copied into the vector only on success, and freed
    // on both paths because it may exist even after a failure.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool done = CompressJpeg(bitmap, quality, &buffer, &size);
    std::vector<uint8_t> out;
    if (done)
        out.assign(buffer, buffer + size);
    std::free(buffer);
    if (!done)
        throw std::runtime_error("JPEG encoder failed");
    return out;
}

std::vector<uint8_t> EncodeTga(const Bitmap& bitmap)
{
    RequireSize(bitmap);
    if (bitmap.channels != 4)
        throw std::runtime_error("TGA needs 4 channels");
    // The TGA header stores each side in 16 bits, low byte first.
    if (bitmap.width > 0xFFFF || bitmap.height > 0xFFFF)
        throw std::runtime_error("TGA side past 65535");
    // The 18-byte header starts zeroed, which means no image ID and no colour map.
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;  // uncompressed true colour
    out[12] = static_cast<uint8_t>(bitmap.width);
    out[13] = static_cast<uint8_t>(bitmap.width >> 8);
    out[14] = static_cast<uint8_t>(bitmap.height);
    out[15] = static_cast<uint8_t>(bitmap.height >> 8);
    out[16] = 32;
    out[17] = 0x28;  // 8 alpha bits, rows stored top first
    out.reserve(out.size() + bitmap.pixels.size());
    for (size_t i = 0; i < bitmap.pixels.size(); i += 4)
    {
        const uint8_t* rgba = bitmap.pixels.data() + i;
        // Swaps RGBA to the BGRA order TGA stores. For example, the pixel (10, 20, 30, 255) is
        // written as 30, 20, 10, 255.
        out.insert(out.end(), {rgba[2], rgba[1], rgba[0], rgba[3]});
    }
    return out;
}

}  // namespace varnholm::media
