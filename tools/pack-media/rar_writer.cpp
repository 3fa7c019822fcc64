/*
 * Builds a RAR 2.0 archive image in memory from a folder. CollectFolder turns each regular file's
 * relative path into a '\'-separated member name, rejects names that differ only in case, and
 * returns the entries sorted. PackEntries reads each file and hands its bytes to a RarWriter. The
 * RarWriter starts with the marker and archive header, then appends one sealed stored-member
 * header plus the raw bytes for each member.
 */
#include "rar_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <system_error>

#include <sys/stat.h>
#include <zlib.h>

namespace varnholm::pack
{
namespace
{

constexpr uint8_t kMarker[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr uint8_t kArchiveHeaderType = 0x73;
constexpr uint8_t kFileHeaderType = 0x74;
constexpr uint16_t kLongBlock = 0x8000;  // the block is followed by PACK_SIZE data bytes
constexpr uint8_t kHostWin32 = 2;
constexpr uint8_t kUnpackVersion20 = 20;
constexpr uint8_t kMethodStore = 0x30;
constexpr uint32_t kAttributeArchive = 0x20;
constexpr size_t kFileHeaderFixedSize = 32;

// Both helpers write little-endian, lowest byte first.
void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t Crc32(const uint8_t* data, size_t size)
{
    // crc32_z takes the whole size_t length.
    return static_cast<uint32_t>(crc32_z(0L, data, size));
}

// Fills in HEAD_CRC of the header that starts at `start` and runs to the end of `out`.
void SealHeader(std::vector<uint8_t>& out, size_t start)
{
    // Skips the two HEAD_CRC bytes and covers everything appended after them. It must therefore
    // run after a header's last field and before any member data is added.
    const uint32_t crc = Crc32(out.data() + start + 2, out.size() - start - 2);
    out[start] = static_cast<uint8_t>(crc);
    out[start + 1] = static_cast<uint8_t>(crc >> 8);
}

std::string FoldName(std::string_view name)
{
    std::string folded(name);
    // Lowercases the name and turns '/' into '\', so "Media/Scene.props" and "media\SCENE.props"
    // fold to one key.
    for (char& c : folded)
        c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

bool ReadFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0)
        return false;
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

}  // namespace

namespace
{

uint32_t PackDosDateTime(const std::tm& t)
{
    if (t.tm_year < 80)
        return (1u << 5) | 1u;  // 1980-01-01, the earliest date the format holds
    // The date word holds years since 1980 in bits 9-15, month in bits 5-8 and day in bits 0-4.
    // The clock word holds hour in bits 11-15, minute in bits 5-10 and halved seconds in bits 0-4.
    // 2000-06-15 12:30:45 packs to 0x28CF63D6, with the odd second dropped.
    const uint32_t date = static_cast<uint32_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    const uint32_t clock = static_cast<uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    return (date << 16) | clock;
}

}  // namespace

uint32_t DosDateTime(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    return PackDosDateTime(local);
}

std::optional<uint32_t> ParseDosDateTime(std::string_view text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    const std::string terminated(text);
    // A trailing character is caught by %c and raises the count to 7. The length check rejects
    // one-digit fields such as "2000-6-15", which %2d would accept.
    if (std::sscanf(terminated.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second,
                    &tail) != 6 ||
        terminated.size() != 19)
        return std::nullopt;
    if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 59 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return PackDosDateTime(t);
}

RarWriter::RarWriter()
{
    image_.assign(std::begin(kMarker), std::end(kMarker));
    const size_t start = image_.size();
    // Placeholder for HEAD_CRC, overwritten by SealHeader once the rest of the header is in place.
    Put16(image_, 0);
    image_.push_back(kArchiveHeaderType);
    Put16(image_, 0);
    // 13 is the whole header: 2 CRC, 1 type, 2 flags, 2 size and 6 reserved bytes.
    Put16(image_, 13);
    Put16(image_, 0);
    Put32(image_, 0);
    SealHeader(image_, start);
}

bool RarWriter::AddMember(std::string_view name, const std::vector<uint8_t>& bytes, uint32_t dosTime)
{
    // All checks run before the first byte is appended, so a refused member leaves the image
    // unchanged. The name limit keeps HEAD_SIZE, which is 32 plus the name length, within 16 bits.
    if (name.empty() || name.size() > 0xFFFF - kFileHeaderFixedSize || bytes.size() > 0xFFFFFFFFu)
        return false;
    const auto size = static_cast<uint32_t>(bytes.size());
    const size_t start = image_.size();
    Put16(image_, 0);
    image_.push_back(kFileHeaderType);
    Put16(image_, kLongBlock);
    Put16(image_, static_cast<uint16_t>(kFileHeaderFixedSize + name.size()));
    Put32(image_, size);  // packed size: stored members are their own packing
    Put32(image_, size);
    image_.push_back(kHostWin32);
    Put32(image_, Crc32(bytes.data(), bytes.size()));
    Put32(image_, dosTime);
    image_.push_back(kUnpackVersion20);
    image_.push_back(kMethodStore);
    Put16(image_, static_cast<uint16_t>(name.size()));
    Put32(image_, kAttributeArchive);
    image_.insert(image_.end(), name.begin(), name.end());
    SealHeader(image_, start);
    // The member's bytes follow the sealed header unchanged, and both size fields above hold their
    // length.
    image_.insert(image_.end(), bytes.begin(), bytes.end());
    return true;
}

bool CollectFolder(const std::filesystem::path& root, std::vector<PackEntry>& entries, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(root, ec))
    {
        error = "not a folder: " + root.string();
        return false;
    }
    std::map<std::string, PackEntry> byName;  // sorted, so archives are reproducible
    std::map<std::string, std::string> folded;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    {
        if (!it->is_regular_file(ec))
            continue;
        std::string name = it->path().lexically_relative(root).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        // The first spelling seen for a folded key is kept, so the error names both spellings.
        const auto [clash, inserted] = folded.emplace(FoldName(name), name);
        if (!inserted)
        {
            error = "names differ only in letter case: " + clash->second + " and " + name;
            return false;
        }
        byName.emplace(name, PackEntry{name, it->path()});
    }
    if (ec)
    {
        error = "cannot read " + root.string() + ": " + ec.message();
        return false;
    }
    entries.clear();
    // The map orders names byte by byte, so "B.txt" comes before "a.txt". entries is replaced only
    // when the walk succeeds.
    for (auto& [name, entry] : byName)
        entries.push_back(std::move(entry));
    return true;
}

bool PackEntries(const std::vector<PackEntry>& entries, std::vector<uint8_t>& image, std::string& error,
                 std::optional<uint32_t> fixedTime)
{
    RarWriter writer;
    for (const PackEntry& entry : entries)
    {
        std::vector<uint8_t> bytes;
        if (!ReadFile(entry.source, bytes))
        {
            error = "cannot read " + entry.source.string();
            return false;
        }
        uint32_t time = 0;
        if (fixedTime)
        {
            time = *fixedTime;
        }
        else
        {
            struct stat status
            {
            };
            // A failed stat dates the member from time 0 instead of failing the pack.
            time = DosDateTime(stat(entry.source.c_str(), &status) == 0 ? status.st_mtime : 0);
        }
        if (!writer.AddMember(entry.name, bytes, time))
        {
            error = "cannot store " + entry.name + " (name or size beyond the format's limits)";
            return false;
        }
    }
    // image is assigned only after every member is in, so a failed run leaves it unchanged.
    image = writer.Image();
    return true;
}

}  // namespace varnholm::pack
