/*
 * Tests the media packer. CollectFolder gathers files under a root into named entries, PackEntries
 * turns them into an archive image, and ArchiveIndex reads that image back. The fixture gives each
 * process its own temporary folder and removes it before and after each test. Further tests pin
 * down the packed DOS timestamps, the rejection of case-only name clashes, missing folders and
 * empty member names.
 */
#include "rar_writer.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "data/ArchiveIndex.h"

namespace fs = std::filesystem;
using varnholm::pack::PackEntry;

namespace
{

class PackMediaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps parallel test processes from sharing one folder; remove_all first
        // clears anything an earlier run left behind.
        root = fs::temp_directory_path() / ("pack-media-test-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    void Write(const fs::path& relative, const std::string& text)
    {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << text;
    }

    fs::path root;
};

TEST_F(PackMediaTest, PacksEveryFileWithBackslashNamesThatReadBack)
{
    Write("Media/Scene.props", "Model = \"Media/Village.UDF\";");
    // A member longer than 65535 bytes, filled with one repeated byte.
    Write("Media/Fonts/Sylfaen.fs", std::string(70000, '\x5a'));
    Write("Media/Empty", "");
    // A folder with no files yields no entry: only the three files appear in the list below.
    fs::create_directories(root / "Media/NoFiles");

    std::vector<PackEntry> entries;
    std::string error;
    ASSERT_TRUE(varnholm::pack::CollectFolder(root, entries, error)) << error;
    std::vector<std::string> names;
    for (const PackEntry& entry : entries)
        names.push_back(entry.name);
    // Entries come out sorted with backslash separators, whatever the host's path separator is.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Media\\Empty", "Media\\Fonts\\Sylfaen.fs", "Media\\Scene.props"}));

    std::vector<uint8_t> image;
    ASSERT_TRUE(varnholm::pack::PackEntries(entries, image, error)) << error;
    ArchiveIndex index;
    index.Build(image.data(), image.size());
    EXPECT_EQ(index.MemberCount(), 3);
    std::vector<uint8_t> scratch;
    std::span<const uint8_t> bytes;
    // Lookup by a lower-case name with forward slashes succeeds, so the index matches names
    // regardless of case and separator.
    ASSERT_TRUE(index.Extract("media/fonts/sylfaen.fs", scratch, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(70000, '\x5a'));
    EXPECT_TRUE(index.Exists("Media/Empty"));
}

TEST_F(PackMediaTest, AFixedTimeMakesTheArchiveDependOnTheContentsAlone)
{
    Write("Media/Scene.props", "Fov = 75;");
    Write("Media/Music.ogg", "OggS");
    std::vector<PackEntry> entries;
    std::string error;
    ASSERT_TRUE(varnholm::pack::CollectFolder(root, entries, error)) << error;
    // With a fixed time, PackEntries does not take member times from the files.
    const auto fixed = varnholm::pack::ParseDosDateTime("2024-12-21T18:30:00");
    ASSERT_TRUE(fixed.has_value());
    std::vector<uint8_t> first, second;
    ASSERT_TRUE(varnholm::pack::PackEntries(entries, first, error, fixed)) << error;
    // Touching the files changes nothing.
    fs::last_write_time(root / "Media/Scene.props", fs::file_time_type::clock::now() - std::chrono::hours(50));
    ASSERT_TRUE(varnholm::pack::PackEntries(entries, second, error, fixed)) << error;
    EXPECT_EQ(first, second);

    // Every member header carries the time (FTIME at offset 20 of a file header).
    constexpr size_t kFirstMember = 7 + 13;
    uint32_t stored = 0;
    std::memcpy(&stored, first.data() + kFirstMember + 20, 4);
    EXPECT_EQ(stored, *fixed);
}

TEST(RarWriterTest, FixedTimesAreReadAsWritten)
{
    // DOS date: year minus 1980 (44), month 12, day 21; DOS time: hour 18, minute 30, seconds
    // halved (14 / 2 = 7).
    EXPECT_EQ(varnholm::pack::ParseDosDateTime("2024-12-21T18:30:14"),
              ((44u << 9 | 12u << 5 | 21u) << 16) | (18u << 11 | 30u << 5 | 7u));
    EXPECT_EQ(varnholm::pack::ParseDosDateTime("1980-01-01T00:00:00"), (1u << 5 | 1u) << 16);
    // Rejected: years before 1980 or past 2107 (the seven-bit year field ends at 1980 + 127),
    // month 13, hour 24, a blank instead of T, a zone suffix, empty text and a word.
    for (const char* wrong : {"1979-12-31T23:59:59", "2108-01-01T00:00:00", "2024-13-01T00:00:00",
                              "2024-12-21T24:00:00", "2024-12-21 18:30:00", "2024-12-21T18:30:00Z", "", "now"})
        EXPECT_FALSE(varnholm::pack::ParseDosDateTime(wrong).has_value()) << wrong;
}

TEST_F(PackMediaTest, RefusesNamesThatDifferOnlyInLetterCase)
{
    Write("Media/a.txt", "1");
    // These differ only in letter case; on a case-insensitive file system the second write goes
    // into the first file instead of adding one.
    Write("media/A.TXT", "2");
    std::vector<PackEntry> entries;
    std::string error;
    EXPECT_FALSE(varnholm::pack::CollectFolder(root, entries, error));
    EXPECT_NE(error.find("letter case"), std::string::npos) << error;
}

TEST_F(PackMediaTest, RefusesAMissingFolder)
{
    std::vector<PackEntry> entries;
    std::string error;
    EXPECT_FALSE(varnholm::pack::CollectFolder(root / "none", entries, error));
    EXPECT_FALSE(error.empty());
}

TEST(RarWriterTest, RefusesAnEmptyName)
{
    varnholm::pack::RarWriter writer;
    const size_t before = writer.Image().size();
    EXPECT_FALSE(writer.AddMember("", {1, 2, 3}));
    // A refused member must leave the image exactly as it was.
    EXPECT_EQ(writer.Image().size(), before);
}

TEST(RarWriterTest, DosDateTimePacksTheLocalTime)
{
    std::tm local{};
    local.tm_year = 2006 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 24;
    local.tm_hour = 21;
    local.tm_min = 30;
    local.tm_sec = 15;
    // -1 lets mktime decide whether daylight saving applies, so the packed local time comes out as
    // 21:30.
    local.tm_isdst = -1;
    const uint32_t packed = varnholm::pack::DosDateTime(std::mktime(&local));
    // tm_year 106 gives 2006, stored as 2006 - 1980 = 26; tm_mon counts from 0, so 11 is month 12.
    EXPECT_EQ(packed >> 16, (26u << 9) | (12u << 5) | 24u);
    // 15 seconds are stored halved and truncated: 7.
    EXPECT_EQ(packed & 0xFFFF, (21u << 11) | (30u << 5) | 7u);
}

}  // namespace
