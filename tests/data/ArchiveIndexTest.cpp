/*
 * Tests ArchiveIndex against archives built in memory. The cases cover lookups that ignore case
 * and separator direction, whole-name matching only, and the first duplicate winning. Damaged,
 * truncated, foreign or inconsistent members must come out absent without crashing. Each test may
 * change the image bytes before Mount indexes them, and the fixture's default image has four
 * members.
 */
#include "data/ArchiveIndex.h"

#include <gtest/gtest.h>

#include "data/ArchiveTestImages.h"

using namespace archive_test;

namespace
{

// The marker tells a failed extraction apart from an empty member, which extracts as an empty
// string.
std::string Extracted(const ArchiveIndex& index, std::string_view path)
{
    // The span is copied into a string while scratch is still alive, whichever buffer it points
    // into.
    std::vector<uint8_t> scratch;
    std::span<const uint8_t> bytes;
    if (!index.Extract(path, scratch, bytes))
        return "<missing>";
    return std::string(bytes.begin(), bytes.end());
}

class ArchiveIndexTest : public ::testing::Test
{
protected:
    void Mount() { index.Build(image.data(), image.size()); }

    // The members cover a nested folder, an empty member and a 3000-byte one.
    std::vector<uint8_t> image = MakeArchive({{"Media\\Scene.props", "A = 1;"},
                                              {"Media\\Fonts\\Sylfaen.fs", "font"},
                                              {"Media\\Empty.txt", ""},
                                              {"Media\\Paths\\Path01.cam", std::string(3000, 'c')}});
    ArchiveIndex index;
};

TEST_F(ArchiveIndexTest, FindsMembersWithoutRegardToCaseOrSeparator)
{
    Mount();
    EXPECT_EQ(index.MemberCount(), 4);
    for (const char* path :
         {"Media\\Scene.props", "media/scene.props", "MEDIA/SCENE.PROPS", "Media/Scene.props"})
        EXPECT_EQ(Extracted(index, path), "A = 1;") << path;
    EXPECT_EQ(Extracted(index, "media\\fonts/sylfaen.FS"), "font");
    EXPECT_EQ(Extracted(index, "Media/Paths/Path01.cam"), std::string(3000, 'c'));
    EXPECT_TRUE(index.Exists("media/empty.txt"));
    EXPECT_EQ(Extracted(index, "media/empty.txt"), "");
}

TEST_F(ArchiveIndexTest, MissingNamesAndPartialNamesAreAbsent)
{
    Mount();
    for (const char* path : {"", "Media", "Media/", "Scene.props", "Media/Scene.prop", "/Media/Scene.props",
                             "Media/Scene.props ", "Media/Fonts"})
        EXPECT_FALSE(index.Exists(path)) << path;
}

TEST_F(ArchiveIndexTest, FirstMemberInArchiveOrderWins)
{
    image = MakeArchive({{"Media\\a.txt", "first"}, {"MEDIA\\A.TXT", "second"}, {"media/a.txt", "third"}});
    Mount();
    EXPECT_EQ(Extracted(index, "Media/A.txt"), "first");
}

TEST_F(ArchiveIndexTest, MemberWithBadCrcCountsAsMissing)
{
    const size_t header = FileHeaderOffset(image, 1);
    // The header's size sits little-endian in bytes 5 and 6, so header plus headSize is where the
    // member's data starts.
    const size_t headSize = image[header + 5] | (image[header + 6] << 8);
    image[header + headSize] ^= 0x01;  // first data byte of Sylfaen.fs
    Mount();
    EXPECT_FALSE(index.Exists("Media/Fonts/Sylfaen.fs"));
    EXPECT_EQ(Extracted(index, "Media/Fonts/Sylfaen.fs"), "<missing>");
    // A member that failed its check must still be absent on a second lookup.
    EXPECT_FALSE(index.Exists("Media/Fonts/Sylfaen.fs")) << "the result must not change on a second request";
    EXPECT_EQ(Extracted(index, "Media/Scene.props"), "A = 1;");
    EXPECT_EQ(Extracted(index, "Media/Paths/Path01.cam"), std::string(3000, 'c'));
}

TEST_F(ArchiveIndexTest, DamagedHeaderHidesThatMemberAndThoseAfterIt)
{
    // The damaged header belongs to the third member, Empty.txt. It and the fourth member vanish,
    // while the two before it stay.
    image[FileHeaderOffset(image, 2) + 20] ^= 0x40;  // inside the header: its CRC-16 fails
    Mount();
    EXPECT_TRUE(index.Exists("Media/Scene.props"));
    EXPECT_TRUE(index.Exists("Media/Fonts/Sylfaen.fs"));
    EXPECT_FALSE(index.Exists("Media/Empty.txt"));
    EXPECT_FALSE(index.Exists("Media/Paths/Path01.cam"));
}

TEST_F(ArchiveIndexTest, TruncatedImagesNeverCrashAndKeepWholeMembers)
{
    const std::vector<uint8_t> whole = image;
    const size_t lastHeader = FileHeaderOffset(whole, 3);
    // Every prefix shorter than the whole image is tried, so the last member is never complete and
    // must never be found.
    for (size_t length = 0; length < whole.size(); ++length)
    {
        image.assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        Mount();
        EXPECT_FALSE(index.Exists("Media/Paths/Path01.cam")) << length;
        // Once the cut falls at or past the last header, the first member lies wholly inside the
        // image and must still extract intact.
        if (length >= lastHeader)
        {
            EXPECT_EQ(Extracted(index, "Media/Scene.props"), "A = 1;") << length;
        }
    }
}

TEST_F(ArchiveIndexTest, ForeignImagesHaveNoMembers)
{
    // The inputs are plain text, a RAR signature, a ZIP signature and an empty image; each must
    // index no members.
    for (const std::string& text :
         {std::string("not an archive at all"), std::string("Rar!\x1a\x07\x00", 7),
          std::string("PK\x03\x04 zip zip zip zip zip zip zip zip", 36), std::string()})
    {
        image = Bytes(text);
        Mount();
        EXPECT_EQ(index.MemberCount(), 0);
        EXPECT_FALSE(index.Exists("Media/Scene.props"));
    }
}

TEST_F(ArchiveIndexTest, StoredMemberWhoseSizesDisagreeIsMissing)
{
    const size_t header = FileHeaderOffset(image, 0);
    image[header + 11] += 1;  // unpacked size one more than the stored bytes
    // The header CRC is recomputed, so the only fault left is the disagreement between the two
    // sizes.
    ResealHeader(image, header);
    Mount();
    EXPECT_FALSE(index.Exists("Media/Scene.props"));
    EXPECT_TRUE(index.Exists("Media/Fonts/Sylfaen.fs"));
}

TEST_F(ArchiveIndexTest, PackedMemberThatCannotBeUnpackedIsMissing)
{
    const size_t header = FileHeaderOffset(image, 3);
    image[header + 25] = 0x33;  // a compression method; the bytes are not a packed stream
    // Resealed as well, so the member fails when its bytes cannot be unpacked, not at the header
    // check.
    ResealHeader(image, header);
    Mount();
    EXPECT_FALSE(index.Exists("Media/Paths/Path01.cam"));
    EXPECT_EQ(Extracted(index, "Media/Paths/Path01.cam"), "<missing>");
    EXPECT_TRUE(index.Exists("Media/Scene.props"));
}

TEST_F(ArchiveIndexTest, RebuildReplacesTheIndex)
{
    Mount();
    const std::vector<uint8_t> other = MakeArchive({{"Other\\b.txt", "b"}});
    // A second Build on the same index drops the old members without a Clear.
    index.Build(other.data(), other.size());
    EXPECT_FALSE(index.Exists("Media/Scene.props"));
    EXPECT_EQ(Extracted(index, "other/B.TXT"), "b");
    // Clear leaves an index with no members at all.
    index.Clear();
    EXPECT_FALSE(index.Exists("other/b.txt"));
}

}  // namespace
