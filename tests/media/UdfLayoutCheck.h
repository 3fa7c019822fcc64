/*
 * Parses a UDF file byte by byte and checks its structure. Run validates the fixed header, then
 * Directory recurses from the root block at offset 30. Each Directory call reads its entries into
 * a list, checks where their data sits, and only then descends into child directories. offsets_ is
 * shared across all recursion levels, so duplicate offsets are caught file-wide. fault_ keeps the
 * message of whichever check failed.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// Checks the layout rules the media follow, straight from a file's bytes (independently of the
// engine's reader): no type records; every directory block followed directly by its children's
// data in entry order; a directory's size = its block + its children's sizes; no shared entry;
// no empty leaf; no two entries at one offset. Returns the first fault, or "" when none.
class UdfLayoutCheck
{
public:
    // Holds a reference only, so the byte vector must outlive the check.
    explicit UdfLayoutCheck(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    std::string Run()
    {
        // The header is the total size at 0, the length 14 at 4, then the 14-byte signature. The
        // type-record count follows at 22 and the root size at 26, and the root block starts at
        // 30. For a 100-byte file the word at 26 must be 74.
        if (bytes_.size() < 30 || U32(0) != bytes_.size() || U32(4) != 14 ||
            std::memcmp(bytes_.data() + 8, "UDF Binary 1.0", 14) != 0)
            return "bad header";
        if (U32(22) != 0)
            return "type records present";
        if (U32(26) != bytes_.size() - 26)
            return "root size is not the file size - 26";
        uint32_t size = 0;
        if (!Directory(30, bytes_.size() - 30, "root", size))
            return fault_;
        // The root's covered size must reach exactly the end of the file.
        if (30 + size != bytes_.size())
            return "root data does not end the file";
        return "";
    }

    // Counts every entry found below the root, not including the root itself.
    size_t Entries() const { return offsets_.size(); }

private:
    uint32_t U32(size_t at) const
    {
        uint32_t value = 0;
        std::memcpy(&value, bytes_.data() + at, 4);
        return value;
    }

    // Returns false so a check can record its message and bail out in one return.
    bool Fail(const std::string& what)
    {
        fault_ = what;
        return false;
    }

    bool ReadString(size_t& at, std::string& text)
    {
        // Strings are a four-byte length followed by that many bytes. Both the length field and
        // the text must fit in the file.
        if (at + 4 > bytes_.size() || at + 4 + U32(at) > bytes_.size())
            return Fail("string past the end");
        text.assign(reinterpret_cast<const char*>(bytes_.data()) + at + 4, U32(at));
        at += 4 + text.size();
        return true;
    }

    // A directory at offset whose data may take up to limit bytes; size gets what it covers.
    bool Directory(size_t offset, size_t limit, const std::string& name, uint32_t& size)
    {
        if (offset + 8 > bytes_.size())
            return Fail(name + ": block past the end");
        // The block holds its own length, the entry count, and then the entries.
        const uint32_t block = U32(offset);
        const uint32_t count = U32(offset + 4);
        size_t at = offset + 8;
        // The first child's data must start right after this block, and each later child right
        // after the previous one.
        size_t expected = offset + block;
        struct Child
        {
            std::string name;
            bool directory;
            uint32_t offset, size;
        };
        std::vector<Child> children;
        for (uint32_t i = 0; i < count; ++i)
        {
            Child child;
            std::string type;
            if (!ReadString(at, child.name) || !ReadString(at, type))
                return false;
            if (at + 1 > bytes_.size())
                return Fail(name + ": entry past the end");
            const uint8_t flags = bytes_[at++];
            // Flag bit 2 marks a shared entry and bit 4 marks a directory. Bit 1 adds a four-byte
            // field, which is skipped. Any other bit is rejected.
            if (flags & 2)
                return Fail(name + "/" + child.name + ": shared entry");
            if (flags & ~7)
                return Fail(name + "/" + child.name + ": unknown flag bits");
            if (flags & 1)
                at += 4;
            if (at + 8 > bytes_.size())
                return Fail(name + ": entry past the end");
            child.directory = (flags & 4) != 0;
            child.offset = U32(at);
            child.size = U32(at + 4);
            at += 8;
            if (child.offset != expected)
                return Fail(name + "/" + child.name + ": data not where the previous entry's ends");
            if (child.size == 0)
                return Fail(name + "/" + child.name + ": empty entry");
            // A directory with no children still has an 8-byte block, so the zero-size check only
            // rejects truly empty data.
            if (!offsets_.insert(child.offset).second)
                return Fail(name + "/" + child.name + ": two entries at one offset");
            expected += child.size;
            children.push_back(child);
        }
        if (at != offset + block)
            return Fail(name + ": block length does not match its entries");
        for (const Child& child : children)
        {
            if (!child.directory)
                continue;
            // A child directory's data is checked only after all of this block's entries have been
            // read.
            uint32_t covered = 0;
            if (!Directory(child.offset, child.size, name + "/" + child.name, covered))
                return false;
            if (covered != child.size)
                return Fail(name + "/" + child.name + ": size does not cover its block and children");
        }
        // The covered size is the block plus all child data. A 40-byte block with children of 10
        // and 20 bytes covers 70.
        size = uint32_t(expected - offset);
        if (size > limit)
            return Fail(name + ": data past its parent's");
        return true;
    }

    const std::vector<uint8_t>& bytes_;
    std::set<uint32_t> offsets_;
    std::string fault_;
};
