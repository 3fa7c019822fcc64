#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The member index of a RAR 2.0 archive image held in memory, built once when the image is
// mounted, so that looking a member up never walks the archive.
//
// libarchive walks and checks the archive's blocks (marker, archive header, file headers
// with their header CRC-16) and extracts packed members. libarchive does not check the
// CRC-32 of stored members and does not report it, so the index also reads each file
// header itself to take the stored CRC-32 and where the data lies:
//
//   file header  HEAD_CRC(2) HEAD_TYPE=0x74(1) HEAD_FLAGS(2) HEAD_SIZE(2)
//                PACK_SIZE(4) UNP_SIZE(4) HOST_OS(1) FILE_CRC(4) FTIME(4) UNP_VER(1)
//                METHOD(1) NAME_SIZE(2) ATTR(4) [HIGH_PACK_SIZE(4) HIGH_UNP_SIZE(4)]
//                FILE_NAME ... ; the member data follows the header (HEAD_SIZE bytes)
//
// Matching: member names compare without regard to letter case (A-Z folded), with '/' and
// '\' alike; the first member in archive order wins. A member behind damage the walk could
// not pass is simply absent; a member whose bytes fail the CRC-32 check counts as missing.
class ArchiveIndex
{
public:
    // Replaces the index with the members of the image. The image must stay valid and
    // unchanged until the next Build or Clear. A damaged or foreign image gives the members
    // that could be read before the damage (none for a foreign image).
    void Build(const uint8_t* image, size_t size);
    void Clear();

    int32_t MemberCount() const { return static_cast<int32_t>(members_.size()); }

    // True when the member exists and its bytes match their CRC-32.
    bool Exists(std::string_view path) const;

    // The whole member. For a stored member the bytes are read in place from the image
    // (valid as long as the image); a packed member is unpacked into scratch, which the
    // result then points into. False for a missing, unsupported or damaged member.
    bool Extract(std::string_view path, std::vector<uint8_t>& scratch, std::span<const uint8_t>& bytes) const;

    // The key under which a name is indexed: A-Z folded to a-z and '\' turned into '/'.
    static std::string FoldName(std::string_view name);

private:
    enum class Check : uint8_t
    {
        Unknown,
        Good,
        Bad
    };

    struct Member
    {
        size_t ordinal = 0;  // position among libarchive's entries
        uint64_t dataOffset = 0;
        uint32_t packedSize = 0;
        uint32_t size = 0;
        uint32_t crc = 0;
        uint8_t method = 0;
        bool readable = false;
        mutable Check check = Check::Unknown;  // the CRC-32 result, kept once known
    };

    const Member* Find(std::string_view path) const;
    bool ReadMember(const Member& member, std::vector<uint8_t>& scratch,
                    std::span<const uint8_t>& bytes) const;
    bool UnpackMember(const Member& member, std::vector<uint8_t>& scratch) const;

    const uint8_t* image_ = nullptr;
    size_t size_ = 0;
    std::vector<Member> members_;
    std::unordered_map<std::string, size_t> byName_;
};
