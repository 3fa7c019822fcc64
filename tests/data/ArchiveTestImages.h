#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "rar_writer.h"

// Archive images for tests, made by the media packer's writer, and the few surgical
// changes tests make to them.
namespace archive_test
{

inline std::vector<uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

inline std::vector<uint8_t> MakeArchive(const std::vector<std::pair<std::string, std::string>>& members)
{
    varnholm::pack::RarWriter writer;
    for (const auto& [name, text] : members)
        writer.AddMember(name, Bytes(text));
    return writer.Image();
}

// Offset of the file header of the index-th member (archives from MakeArchive only).
inline size_t FileHeaderOffset(const std::vector<uint8_t>& image, int index)
{
    size_t position = 7 + 13;  // marker, archive header
    for (int i = 0; i < index; ++i)
    {
        const size_t headSize = image[position + 5] | (image[position + 6] << 8);
        const size_t packSize = image[position + 7] | (image[position + 8] << 8) |
                                (image[position + 9] << 16) |
                                (static_cast<size_t>(image[position + 10]) << 24);
        position += headSize + packSize;
    }
    return position;
}

// Recomputes the header CRC-16 of the file header at offset after a test changed it.
inline void ResealHeader(std::vector<uint8_t>& image, size_t offset)
{
    const size_t headSize = image[offset + 5] | (image[offset + 6] << 8);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), image.data() + offset + 2, static_cast<uInt>(headSize - 2));
    image[offset] = static_cast<uint8_t>(crc);
    image[offset + 1] = static_cast<uint8_t>(crc >> 8);
}

}  // namespace archive_test
