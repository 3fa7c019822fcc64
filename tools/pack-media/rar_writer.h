#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Writes archives in the RAR 2.0 block format with stored (uncompressed) members,
// the form in which the program carries its media.
//
// Layout written (all integers little-endian):
//   marker block   "Rar!" 0x1A 0x07 0x00
//   archive header HEAD_CRC(2) HEAD_TYPE=0x73(1) HEAD_FLAGS=0(2) HEAD_SIZE=13(2) RESERVED(6)
//   per member     HEAD_CRC(2) HEAD_TYPE=0x74(1) HEAD_FLAGS=0x8000(2) HEAD_SIZE(2)
//                  PACK_SIZE(4) UNP_SIZE(4) HOST_OS=2(1) FILE_CRC(4) FTIME(4, DOS date and time)
//                  UNP_VER=20(1) METHOD=0x30(1) NAME_SIZE(2) ATTR=0x20(4) FILE_NAME
//                  then PACK_SIZE bytes of member data
// HEAD_CRC is the low 16 bits of the CRC-32 of the header from HEAD_TYPE to its end;
// FILE_CRC is the CRC-32 of the member's bytes.
namespace varnholm::pack
{

// MS-DOS date and time word of a point in local time (2-second resolution).
uint32_t DosDateTime(std::time_t time);
// The same of a calendar date and time written "YYYY-MM-DDTHH:MM:SS" (1980 to 2107), taken as
// it stands, whatever the machine's time zone; empty for anything else.
std::optional<uint32_t> ParseDosDateTime(std::string_view text);

class RarWriter
{
public:
    RarWriter();

    // Appends one stored member. The name is written as given (callers use '\' separators).
    // False (and nothing appended) when the name is empty, too long for a header, or the
    // data is 4 GiB or more.
    bool AddMember(std::string_view name, const std::vector<uint8_t>& bytes, uint32_t dosTime = 0);

    // The archive image so far; a complete archive after any number of AddMember calls.
    const std::vector<uint8_t>& Image() const { return image_; }

private:
    std::vector<uint8_t> image_;
};

// One member to pack: its archive name ('\' separators) and the file it comes from.
struct PackEntry
{
    std::string name;
    std::filesystem::path source;
};

// Lists every regular file under root (recursively, sorted by name), named relative to root
// with '\' separators. False with a message when the folder cannot be read or two names are
// equal when letter case is ignored (the program looks members up without regard to case).
bool CollectFolder(const std::filesystem::path& root, std::vector<PackEntry>& entries, std::string& error);

// Packs the listed files into one archive image, each member dated with its file's time or,
// when given, the fixed time (so the archive's bytes depend on the files' contents alone).
// False with a message on a read error.
bool PackEntries(const std::vector<PackEntry>& entries, std::vector<uint8_t>& image, std::string& error,
                 std::optional<uint32_t> fixedTime = std::nullopt);

}  // namespace varnholm::pack
