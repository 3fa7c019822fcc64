/*
 * Builds a name index over a RAR archive image in memory and serves member bytes from it. Build
 * lets libarchive walk the entries. For each entry, ReadFileHeaderFrom parses the same file header
 * from the raw image at libarchive's reported position to get the data offset, sizes, method and
 * CRC-32. Find maps a folded name to a Member. ReadMember returns stored data as a span into the
 * image, or has UnpackMember reopen the image and walk back to the member's ordinal. Each Member
 * caches its CRC-32 outcome, and the image must stay valid while the index is used.
 */
#include "data/ArchiveIndex.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

namespace
{

constexpr uint8_t kMarker[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr uint8_t kFileHeaderType = 0x74;
constexpr uint16_t kLongBlock = 0x8000;  // ADD_SIZE (for file headers PACK_SIZE) follows
constexpr uint16_t kSplitBefore = 0x0001;
constexpr uint16_t kSplitAfter = 0x0002;
constexpr uint16_t kEncrypted = 0x0004;
constexpr uint16_t kLargeSizes = 0x0100;  // HIGH_PACK_SIZE and HIGH_UNP_SIZE present
constexpr uint16_t kDirectoryMask = 0x00E0;
constexpr uint8_t kMethodStore = 0x30;
constexpr size_t kBlockHeaderSize = 7;
constexpr size_t kFileHeaderFixedSize = 32;

// Little-endian 16-bit read: bytes 0x34 0x12 give 0x1234.
uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t Crc32(const uint8_t* data, size_t size)
{
    // crc32_z takes the whole size_t length.
    return static_cast<uint32_t>(crc32_z(0L, data, size));
}

struct ArchiveDeleter
{
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

// Null when libarchive cannot allocate a reader or does not accept the image as RAR; each call
// starts a fresh walk from the image's start.
ArchivePtr OpenImage(const uint8_t* image, size_t size)
{
    ArchivePtr reader(archive_read_new());
    if (!reader)
        return nullptr;
    if (archive_read_support_format_rar(reader.get()) != ARCHIVE_OK ||
        archive_read_open_memory(reader.get(), image, size) != ARCHIVE_OK)
        return nullptr;
    return reader;
}

// What the index needs from one file header.
struct FileHeader
{
    std::string name;
    uint16_t flags = 0;
    uint64_t dataOffset = 0;
    uint32_t packedSize = 0;
    uint32_t size = 0;
    uint32_t crc = 0;
    uint8_t method = 0;
    bool largeSizes = false;
};

// Reads the first file header at or after position, stepping over the marker and any other
// blocks. libarchive reports an entry's position as where its walk started, which for the
// first member is the start of the image. False when no intact file header is found.
bool ReadFileHeaderFrom(const uint8_t* image, size_t size, size_t position, FileHeader& header)
{
    // The position <= size test comes first so the subtraction cannot wrap; fewer than 7 bytes
    // left ends the search.
    while (position <= size && size - position >= kBlockHeaderSize)
    {
        const uint8_t* block = image + position;
        // The marker is stepped over by its length rather than parsed as a block header.
        if (std::memcmp(block, kMarker, sizeof kMarker) == 0)
        {
            position += sizeof kMarker;
            continue;
        }
        const uint8_t type = block[2];
        const uint16_t flags = Get16(block + 3);
        const uint16_t headSize = Get16(block + 5);
        // A head size below the 7-byte common header or past the image end means damage, so the
        // search stops instead of stepping by a bad length.
        if (headSize < kBlockHeaderSize || headSize > size - position)
            return false;
        if (type != kFileHeaderType)
        {
            uint64_t total = headSize;
            // A block flagged with kLongBlock carries a 32-bit extra size right after the common
            // header, read only when the header can hold it; headSize 13 with extra size 100 steps
            // 113 bytes, clamped to what remains so a bogus size ends the loop.
            if ((flags & kLongBlock) && headSize >= kBlockHeaderSize + 4)
                total += Get32(block + 7);
            position += static_cast<size_t>(std::min<uint64_t>(total, size - position));
            continue;
        }
        // The stored header CRC is the low 16 bits of the CRC-32 over the header from byte 2 to
        // its end.
        if (headSize < kFileHeaderFixedSize ||
            static_cast<uint16_t>(Crc32(block + 2, headSize - 2u)) != Get16(block))
            return false;
        const uint16_t nameSize = Get16(block + 26);
        size_t nameStart = kFileHeaderFixedSize;
        header.largeSizes = (flags & kLargeSizes) != 0;
        if (header.largeSizes)
        {
            if (Get32(block + 32) != 0 || Get32(block + 36) != 0)
                return false;  // members of 4 GiB and more are beyond this reader
            // The two high size words take 8 bytes, moving the name from offset 32 to 40.
            nameStart += 8;
        }
        // Example: headSize 45 and nameSize 13 fit at offset 32 (32 + 13 = 45) but not at 40.
        if (nameStart + nameSize > headSize)
            return false;
        const char* name = reinterpret_cast<const char*>(block + nameStart);
        // A Unicode name is stored as "plain name\0encoded name"; the plain part is the name.
        header.name.assign(name, strnlen(name, nameSize));
        header.flags = flags;
        header.packedSize = Get32(block + 7);
        header.size = Get32(block + 11);
        header.crc = Get32(block + 16);
        header.method = block[25];
        header.dataOffset = position + headSize;
        return true;
    }
    return false;
}

}  // namespace

std::string ArchiveIndex::FoldName(std::string_view name)
{
    // Only ASCII A-Z is folded, byte by byte: "Data\Tex.BMP" becomes "data/tex.bmp".
    std::string folded(name);
    for (char& c : folded)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '\\')
            c = '/';
    }
    return folded;
}

void ArchiveIndex::Clear()
{
    image_ = nullptr;
    size_ = 0;
    members_.clear();
    byName_.clear();
}

void ArchiveIndex::Build(const uint8_t* image, size_t size)
{
    // Clear runs first, so an early return leaves an empty index; the image pointer is kept even
    // when libarchive rejects the image.
    Clear();
    if (!image || size == 0)
        return;
    image_ = image;
    size_ = size;
    ArchivePtr reader = OpenImage(image, size);
    if (!reader)
        return;
    archive_entry* entry = nullptr;
    // ordinal counts every libarchive entry, directories included, so UnpackMember can skip
    // exactly that many headers; it differs from the member's index in members_.
    for (size_t ordinal = 0;; ++ordinal)
    {
        const int result = archive_read_next_header(reader.get(), &entry);
        if (result != ARCHIVE_OK && result != ARCHIVE_WARN)
            break;  // the end, or damage that the walk cannot pass
        FileHeader header;
        const auto position = archive_read_header_position(reader.get());
        if (position < 0 || !ReadFileHeaderFrom(image, size, static_cast<size_t>(position), header))
            break;
        const bool directory =
            archive_entry_filetype(entry) == AE_IFDIR || (header.flags & kDirectoryMask) == kDirectoryMask;
        if (!directory)
        {
            Member member;
            member.ordinal = ordinal;
            member.dataOffset = header.dataOffset;
            member.packedSize = header.packedSize;
            member.size = header.size;
            member.crc = header.crc;
            member.method = header.method;
            // Split, encrypted or out-of-bounds members stay indexed but unreadable, so lookups
            // find them and then fail; a stored member also needs equal packed and unpacked sizes
            // because its bytes are served in place.
            member.readable = !(header.flags & (kSplitBefore | kSplitAfter | kEncrypted)) &&
                              !archive_entry_is_encrypted(entry) && header.dataOffset <= size &&
                              header.packedSize <= size - header.dataOffset &&
                              (header.method != kMethodStore || header.packedSize == header.size);
            // try_emplace keeps the first member under a folded name; members_.size() before the
            // push is the new member's index.
            byName_.try_emplace(FoldName(header.name), members_.size());
            members_.push_back(member);
        }
        // Stored data is skipped without reading it; a truncated member ends the walk here.
        if (archive_read_data_skip(reader.get()) != ARCHIVE_OK)
            break;
    }
}

const ArchiveIndex::Member* ArchiveIndex::Find(std::string_view path) const
{
    const auto found = byName_.find(FoldName(path));
    return found == byName_.end() ? nullptr : &members_[found->second];
}

bool ArchiveIndex::Exists(std::string_view path) const
{
    const Member* member = Find(path);
    if (!member)
        return false;
    // The scratch bytes are discarded; the call is made for the CRC-32 check, whose result stays
    // cached in the member.
    std::vector<uint8_t> scratch;
    std::span<const uint8_t> bytes;
    return ReadMember(*member, scratch, bytes);
}

bool ArchiveIndex::Extract(std::string_view path, std::vector<uint8_t>& scratch,
                           std::span<const uint8_t>& bytes) const
{
    const Member* member = Find(path);
    return member && ReadMember(*member, scratch, bytes);
}

bool ArchiveIndex::ReadMember(const Member& member, std::vector<uint8_t>& scratch,
                              std::span<const uint8_t>& bytes) const
{
    // A cached Bad result answers at once, with no repeated unpack or CRC.
    if (!member.readable || member.check == Check::Bad)
        return false;
    if (member.method == kMethodStore)
    {
        bytes = std::span<const uint8_t>(image_ + member.dataOffset, member.size);
    }
    else
    {
        if (!UnpackMember(member, scratch))
        {
            // The failure is cached through the mutable field, so later lookups do not unpack
            // again.
            member.check = Check::Bad;
            return false;
        }
        bytes = std::span<const uint8_t>(scratch.data(), scratch.size());
    }
    if (member.check == Check::Unknown)
        member.check = Crc32(bytes.data(), bytes.size()) == member.crc ? Check::Good : Check::Bad;
    return member.check == Check::Good;
}

bool ArchiveIndex::UnpackMember(const Member& member, std::vector<uint8_t>& scratch) const
{
    // A fresh reader is needed because libarchive reads forward only; advancing ordinal + 1
    // headers leaves it at this member's data.
    ArchivePtr reader = OpenImage(image_, size_);
    if (!reader)
        return false;
    archive_entry* entry = nullptr;
    for (size_t ordinal = 0; ordinal <= member.ordinal; ++ordinal)
    {
        const int result = archive_read_next_header(reader.get(), &entry);
        if (result != ARCHIVE_OK && result != ARCHIVE_WARN)
            return false;
    }
    // Exactly member.size bytes are read; archive_read_data may return fewer per call, and zero or
    // a negative count before the buffer is full means early end or error.
    scratch.resize(member.size);
    size_t filled = 0;
    while (filled < scratch.size())
    {
        const la_ssize_t got =
            archive_read_data(reader.get(), scratch.data() + filled, scratch.size() - filled);
        if (got <= 0)
            return false;
        filled += static_cast<size_t>(got);
    }
    return true;
}
