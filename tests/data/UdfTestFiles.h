#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds "UDF Binary 1.0" images for tests, with full control over every field so that
// damaged files can be made as easily as sound ones.
namespace udf_test
{

struct Entry
{
    std::string name;
    std::string type;
    uint8_t flags = 0;
    uint32_t elementCount = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
};

class UdfImage
{
public:
    void U32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
    void U8(uint8_t value) { bytes.push_back(value); }
    void Str(const std::string& text)
    {
        U32(static_cast<uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    void Raw(const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }
    uint32_t Here() const { return static_cast<uint32_t>(bytes.size()); }

    // Header with no type records; the root directory starts at offset 30.
    void Header(const std::string& magic = "UDF Binary 1.0")
    {
        U32(0);  // total size, patched by Finish
        Str(magic);
        U32(0);
        U32(0);  // R, patched by Finish
    }

    static uint32_t EntrySize(const Entry& entry)
    {
        return 4 + static_cast<uint32_t>(entry.name.size()) + 4 + static_cast<uint32_t>(entry.type.size()) +
               1 + ((entry.flags & 1) ? 4 : 0) + 8;
    }
    static uint32_t BlockSize(const std::vector<Entry>& entries)
    {
        uint32_t size = 8;
        for (const Entry& entry : entries)
            size += EntrySize(entry);
        return size;
    }

    void Directory(const std::vector<Entry>& entries, uint32_t blockSize = 0)
    {
        U32(blockSize ? blockSize : BlockSize(entries));
        U32(static_cast<uint32_t>(entries.size()));
        for (const Entry& entry : entries)
        {
            Str(entry.name);
            Str(entry.type);
            U8(entry.flags);
            if (entry.flags & 1)
                U32(entry.elementCount);
            U32(entry.offset);
            U32(entry.size);
        }
    }

    // Patches the total size and R for a file without type records.
    void Finish()
    {
        Patch(0, Here());
        Patch(26, Here() - 26);
    }
    void Patch(size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }

    std::vector<uint8_t> bytes;
};

}  // namespace udf_test
