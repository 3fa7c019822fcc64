// Image file decoders: PNG (libpng), JPEG (libjpeg), TGA and BMP (stb_image), and the dispatch by
// content. DDS has its own reader in dds.cpp.

#include "platform/d3dx9/image.h"

#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <stb_image.h>

namespace varnholm::d3dx9
{
namespace
{

// The error text is optional; passing null discards it.
void SetError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// Both sides must be between 1 and kMaxImageSide. The parameters are 64-bit, so any header value a
// decoder reads is compared without narrowing.
bool SizeAcceptable(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}

// Wraps a single image as one face with one mip level.
DecodedImage SingleImage(ImageFileFormat fileFormat, uint32_t sourceFormat, Image image)
{
    DecodedImage decoded;
    decoded.fileFormat = fileFormat;
    decoded.sourceFormat = sourceFormat;
    // Not through a braced list: that would copy the image.
    decoded.faces.emplace_back().push_back(std::move(image));
    return decoded;
}

// base must stay the first member: libjpeg holds only a jpeg_error_mgr pointer, which
// JpegErrorExit casts back to the whole struct to reach jump and message.
struct JpegErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's fatal-error exit: it formats the message into the manager and jumps back into
// DecodeJpegInto's setjmp instead of ending the process.
void JpegErrorExit(j_common_ptr info)
{
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    info->err->format_message(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// Swallows warnings and trace messages so decoding prints nothing.
void JpegSilence(j_common_ptr, int) {}

// Runs libjpeg between setjmp and longjmp: nothing in this frame has a destructor; the output
// image lives in the caller's frame and is only resized here before further libjpeg calls.
bool DecodeJpegInto(const uint8_t* data, size_t size, Image* image, bool* gray, char* message)
{
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegErrorExit;
    errors.base.emit_message = JpegSilence;
    errors.message[0] = 0;
    // A nonzero return means JpegErrorExit jumped here. The formatted message is copied out and
    // libjpeg's state is released before failing.
    if (setjmp(errors.jump))
    {
        std::strncpy(message, errors.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    // The header is read first so that the dimensions can be checked before any pixel memory is
    // allocated.
    jpeg_read_header(&info, TRUE);
    if (!SizeAcceptable(info.image_width, info.image_height))
    {
        std::strncpy(message, "image size out of range", JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&info);
        return false;
    }
    *gray = info.jpeg_color_space == JCS_GRAYSCALE;
    // Forcing RGB makes libjpeg expand grayscale to three samples, so one row loop serves both
    // kinds of file.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image->width = info.output_width;
    image->height = info.output_height;
    // Every byte is prefilled with 255, which leaves alpha opaque because the loop writes only B,
    // G and R.
    image->pixels.assign(size_t(image->width) * image->height * 4, 255);
    // One row at the widest accepted size: 16384 * 3 = 49152 bytes on the stack.
    uint8_t row[kMaxImageSide * 3];
    while (info.output_scanline < info.output_height)
    {
        uint32_t y = info.output_scanline;
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&info, rows, 1);
        uint8_t* out = image->At(0, y);
        for (uint32_t x = 0; x < image->width; ++x)
        {
            // Swaps libjpeg's R, G, B order into the image's B, G, R order.
            out[x * 4 + 0] = row[x * 3 + 2];
            out[x * 4 + 1] = row[x * 3 + 1];
            out[x * 4 + 2] = row[x * 3 + 0];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// TGA has no magic number, so this is a heuristic: a full 18-byte header, a colour map type of 0
// or 1, and an image type among the colour-mapped, true-colour and greyscale kinds or their
// run-length variants.
bool LooksLikeTga(const uint8_t* data, size_t size)
{
    if (size < 18)
        return false;
    uint8_t colorMapType = data[1];
    uint8_t imageType = data[2];
    bool knownType = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 ||
                     imageType == 10 || imageType == 11;
    return colorMapType <= 1 && knownType;
}

uint32_t Le16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t Le32(const uint8_t* p)
{
    return Le16(p) | Le16(p + 2) << 16;
}

// The stb readers fill missing bytes of a truncated file with zeros; these checks make sure the
// pixel data is all there first. Uncompressed TGA: header, id, colour map, then width x height
// pixels; run-length TGA: packets are walked until every pixel is covered.
bool TgaPayloadComplete(const uint8_t* data, size_t size)
{
    uint32_t idLength = data[0], imageType = data[2];
    uint32_t mapEntries = data[1] ? Le16(data + 5) : 0, mapBits = data[1] ? data[7] : 0;
    // Bits per pixel round up to whole bytes: 15 or 16 bits give 2, and 24 gives 3.
    uint64_t width = Le16(data + 12), height = Le16(data + 14), pixelBytes = (uint64_t(data[16]) + 7) / 8;
    // Pixel data follows the header, the id field and the colour map. An empty id with 256 entries
    // of 24 bits gives 18 + 768 = 786.
    uint64_t offset = 18 + idLength + (uint64_t(mapEntries) * mapBits + 7) / 8;
    uint64_t pixels = width * height;
    // A pixel depth of 0 would make every size check pass trivially, so it is rejected.
    if (pixelBytes == 0)
        return false;
    // Types below 9 are uncompressed and need exactly width x height pixels.
    if (imageType < 9)
        return offset + pixels * pixelBytes <= size;
    // The high bit of each packet header marks a run (one pixel repeated); otherwise the packet
    // holds count literal pixels. count is 1 to 128.
    for (uint64_t covered = 0; covered < pixels;)
    {
        if (offset >= size)
            return false;
        uint8_t packet = data[offset++];
        uint64_t count = (packet & 0x7F) + 1u;
        offset += (packet & 0x80) ? pixelBytes : count * pixelBytes;
        covered += count;
    }
    // The last packet can run past the end of the data, so the final offset is checked as well.
    return offset <= size;
}

// Uncompressed BMP: rows padded to four bytes from the pixel-data offset; other kinds (run-length,
// bit fields) are left to the reader.
bool BmpPayloadComplete(const uint8_t* data, size_t size)
{
    // 34 bytes cover every header field read here, up to the compression field at 30.
    if (size < 34)
        return false;
    uint64_t offset = Le32(data + 10);
    uint32_t headerSize = Le32(data + 14);
    // A header smaller than 40 bytes does not carry the fields read below.
    if (headerSize < 40)
        return true;  // the old core header: the reader checks it
    // A negative height marks a top-down image, hence the absolute value. Widening to 64 bits
    // first keeps abs of INT32_MIN from overflowing.
    auto width = uint64_t(std::abs(int64_t(int32_t(Le32(data + 18)))));
    auto height = uint64_t(std::abs(int64_t(int32_t(Le32(data + 22)))));
    uint64_t bits = Le16(data + 28), compression = Le32(data + 30);
    if (compression != 0)
        return true;
    // Rows are padded to 32 bits: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes.
    uint64_t pitch = (width * bits + 31) / 32 * 4;
    return offset + pitch * height <= size;
}

}  // namespace

// Reading the B, G, R, A bytes as a little-endian word yields 0xAARRGGBB.
uint32_t Image::Argb(uint32_t x, uint32_t y) const
{
    const uint8_t* p = At(x, y);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Image::SetArgb(uint32_t x, uint32_t y, uint32_t argb)
{
    uint8_t* p = At(x, y);
    p[0] = uint8_t(argb);
    p[1] = uint8_t(argb >> 8);
    p[2] = uint8_t(argb >> 16);
    p[3] = uint8_t(argb >> 24);
}

std::optional<DecodedImage> DecodePng(const uint8_t* data, size_t size, std::string* error)
{
    png_image png;
    // The simplified libpng API requires a zeroed struct with its version set before beginning.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
    {
        SetError(error, std::string("PNG: ") + png.message);
        return std::nullopt;
    }
    if (!SizeAcceptable(png.width, png.height))
    {
        png_image_free(&png);
        SetError(error, "PNG: image size out of range");
        return std::nullopt;
    }
    // The file's own format is derived from its flags before they are overwritten below: grey
    // gives L8 or A8L8, colour with alpha gives A8R8G8B8, and otherwise X8R8G8B8.
    uint32_t sourceFormat = format::kX8R8G8B8;
    bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    if ((png.format & PNG_FORMAT_FLAG_COLOR) == 0)
        sourceFormat = alpha ? format::kA8L8 : format::kL8;
    else if (alpha)
        sourceFormat = format::kA8R8G8B8;
    // Asks libpng to convert to B, G, R, A, which is exactly the Image layout.
    png.format = PNG_FORMAT_BGRA;
    // The image is left uninitialised because the finish call writes every byte.
    Image image = Image::ToOverwrite(png.width, png.height);
    // A row stride of 0 lets libpng use packed rows, which matches pitch = width * 4.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr))
    {
        SetError(error, std::string("PNG: ") + png.message);
        png_image_free(&png);
        return std::nullopt;
    }
    return SingleImage(ImageFileFormat::Png, sourceFormat, std::move(image));
}

// The image lives in this frame, outside the setjmp region, as DecodeJpegInto requires.
std::optional<DecodedImage> DecodeJpeg(const uint8_t* data, size_t size, std::string* error)
{
    Image image;
    bool gray = false;
    char message[JMSG_LENGTH_MAX] = {};
    if (!DecodeJpegInto(data, size, &image, &gray, message))
    {
        SetError(error, std::string("JPEG: ") + message);
        return std::nullopt;
    }
    return SingleImage(ImageFileFormat::Jpg, gray ? format::kL8 : format::kX8R8G8B8, std::move(image));
}

std::optional<DecodedImage> DecodeTgaOrBmp(const uint8_t* data, size_t size, ImageFileFormat kind,
                                           std::string* error)
{
    const char* name = kind == ImageFileFormat::Bmp ? "BMP: " : "TGA: ";
    // The completeness check runs before stb, because stb pads a truncated file with zeros instead
    // of failing.
    bool complete =
        kind == ImageFileFormat::Bmp ? BmpPayloadComplete(data, size) : TgaPayloadComplete(data, size);
    if (!complete)
    {
        SetError(error, std::string(name) + "file is truncated");
        return std::nullopt;
    }
    int width = 0, height = 0, channels = 0;
    // stb takes int sizes, so larger inputs are rejected rather than truncated.
    if (size > size_t(INT32_MAX) || !stbi_info_from_memory(data, int(size), &width, &height, &channels))
    {
        SetError(error, std::string(name) + "not a readable image");
        return std::nullopt;
    }
    // The size is checked from the header alone, before the full decode allocates anything.
    if (!SizeAcceptable(uint64_t(width), uint64_t(height)))
    {
        SetError(error, std::string(name) + "image size out of range");
        return std::nullopt;
    }
    // Asking for 4 channels makes stb always return RGBA; channels still receives the file's own
    // count.
    stbi_uc* rgba = stbi_load_from_memory(data, int(size), &width, &height, &channels, 4);
    if (!rgba)
    {
        SetError(error, std::string(name) + (stbi_failure_reason() ? stbi_failure_reason() : "damaged file"));
        return std::nullopt;
    }
    Image image{uint32_t(width), uint32_t(height)};
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
    {
        // Swaps stb's R, G, B, A order into B, G, R, A.
        image.pixels[i * 4 + 0] = rgba[i * 4 + 2];
        image.pixels[i * 4 + 1] = rgba[i * 4 + 1];
        image.pixels[i * 4 + 2] = rgba[i * 4 + 0];
        image.pixels[i * 4 + 3] = rgba[i * 4 + 3];
    }
    stbi_image_free(rgba);
    // Indexed by the file's channel count: 1 is grey (L8), 2 is grey with alpha (A8L8), 3 is
    // X8R8G8B8 and 4 is A8R8G8B8. Index 0 doubles as the fallback for an out-of-range count.
    static constexpr uint32_t kByChannels[5] = {format::kA8R8G8B8, format::kL8, format::kA8L8,
                                                format::kX8R8G8B8, format::kA8R8G8B8};
    return SingleImage(kind, kByChannels[channels >= 0 && channels <= 4 ? channels : 0], std::move(image));
}

// Formats with a magic number are tried first; TGA comes last because it is recognised only by
// plausible header fields.
std::optional<DecodedImage> DecodeImage(const uint8_t* data, size_t size, std::string* error)
{
    if (!data || size == 0)
    {
        SetError(error, "empty image data");
        return std::nullopt;
    }
    static constexpr uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0)
        return DecodeDds(data, size, error);
    if (size >= 8 && std::memcmp(data, kPngMagic, 8) == 0)
        return DecodePng(data, size, error);
    // A JPEG starts with the start-of-image marker FF D8, followed by the FF of the next marker.
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return DecodeJpeg(data, size, error);
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return DecodeTgaOrBmp(data, size, ImageFileFormat::Bmp, error);
    if (LooksLikeTga(data, size))
        return DecodeTgaOrBmp(data, size, ImageFileFormat::Tga, error);
    SetError(error, "unknown image file format");
    return std::nullopt;
}

}  // namespace varnholm::d3dx9
