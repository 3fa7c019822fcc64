/*
 * Checks MediaArchive, a FileProvider that mounts an archive image built by MakeArchive and
 * answers Exists and Open for its members. An image is lent when loaded from a memory reference
 * that points at a vector the test keeps, and owned when read from a disk file; Unload drops an
 * owned image but leaves a lent one mounted. Further tests damage one member of an image or feed
 * text that is no archive, and check that loading still succeeds with only intact members listed.
 */
#include "data/MediaArchive.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/ArchiveTestImages.h"
#include "data/Stream.h"
#include "data/TempFolder.h"

using namespace archive_test;

namespace
{

// Points at image without copying, so the vector must live as long as the archive mounts it.
FileRef MemoryRef(const std::vector<uint8_t>& image)
{
    FileRef ref;
    ref.kinds = FileRef::KindMemory;
    ref.block = {image.data(), static_cast<int32_t>(image.size())};
    return ref;
}

std::string ReadMember(MediaArchive& archive, const char* path)
{
    std::unique_ptr<Stream> stream(archive.Open(path, Stream::ModeRead));
    if (!stream)
        return "<missing>";
    // Sized from the stream and filled by one Read whose count is not checked, so a short read
    // would leave zero bytes at the end.
    std::string bytes(static_cast<size_t>(stream->Size()), '\0');
    if (!bytes.empty())
        stream->Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

TEST(MediaArchiveTest, AnswersForMembersWhateverTheCaseAndSeparator)
{
    // Members are written with backslashes and mixed case; the lookups below use slashes and other
    // cases.
    const auto image = MakeArchive({{"Media\\Scene.props", "scene"}, {"Media\\Fonts\\A.fs", "font"}});
    MediaArchive archive;
    FileRef ref = MemoryRef(image);
    ASSERT_TRUE(archive.Load(ref));
    // Loaded from memory, the image is lent, not copied.
    EXPECT_TRUE(archive.IsLent());
    EXPECT_TRUE(archive.Exists("media/scene.props"));
    EXPECT_EQ(ReadMember(archive, "Media/Scene.props"), "scene");
    EXPECT_EQ(ReadMember(archive, "MEDIA\\FONTS\\a.FS"), "font");
    EXPECT_FALSE(archive.Exists("Media/Nothing"));
    EXPECT_EQ(ReadMember(archive, "Media/Nothing"), "<missing>");
}

TEST(MediaArchiveTest, OpenedMemberStreamsOwnTheirBytes)
{
    auto image = MakeArchive({{"Media\\a", "member"}});
    MediaArchive archive;
    FileRef ref = MemoryRef(image);
    ASSERT_TRUE(archive.Load(ref));
    std::unique_ptr<Stream> stream(archive.Open("Media/a", Stream::ModeRead));
    ASSERT_TRUE(stream);
    // Zeroing the image after Open shows that the stream holds its own copy of the member's bytes.
    std::fill(image.begin(), image.end(), 0);
    char bytes[6];
    ASSERT_EQ(stream->Read(bytes, 6), 6);
    EXPECT_EQ(std::string(bytes, 6), "member");
}

TEST(MediaArchiveTest, DiskImagesAreOwnedAndFreedOnUnload)
{
    TempFolder folder;
    const auto image = MakeArchive({{"Media\\a", "A"}});
    const std::string path = folder.Write("media.rar", std::string(image.begin(), image.end()));
    MediaArchive archive;
    FileRef ref(path.c_str());
    ASSERT_TRUE(archive.Load(ref));
    EXPECT_FALSE(archive.IsLent());
    // An owned image holds the whole file, so its size equals that of the written image.
    EXPECT_EQ(archive.ImageSize(), static_cast<int32_t>(image.size()));
    EXPECT_TRUE(archive.Exists("Media/a"));
    archive.Unload();
    EXPECT_EQ(archive.ImageSize(), 0);
    EXPECT_FALSE(archive.Exists("Media/a"));
}

TEST(MediaArchiveTest, LoadingASecondArchiveReplacesTheFirst)
{
    const auto first = MakeArchive({{"Media\\first", "1"}});
    const auto second = MakeArchive({{"Media\\second", "2"}});
    MediaArchive archive;
    FileRef ref = MemoryRef(first);
    ASSERT_TRUE(archive.Load(ref));
    // ref is reused; the second Load drops the members of the first image.
    ref = MemoryRef(second);
    ASSERT_TRUE(archive.Load(ref));
    EXPECT_FALSE(archive.Exists("Media/first"));
    EXPECT_EQ(ReadMember(archive, "Media/second"), "2");
    archive.Unload();
    EXPECT_TRUE(archive.Exists("Media/second")) << "a lent image stays mounted";
}

TEST(MediaArchiveTest, UnreadableFilesFailToLoad)
{
    TempFolder folder;
    MediaArchive archive;
    FileRef missing((folder / "none.rar").c_str());
    EXPECT_FALSE(archive.Load(missing));
    // A folder cannot be read as an image.
    FileRef aFolder(folder.Path().string().c_str());
    EXPECT_FALSE(archive.Load(aFolder));
}

TEST(MediaArchiveTest, DamagedOrForeignImagesLoadWithoutTheirDamagedMembers)
{
    auto image = MakeArchive({{"Media\\good", "good"}, {"Media\\bad", "bad!"}});
    // Only the damaged member is dropped; the other still reads back.
    image.back() ^= 0x20;  // the last byte of Media\bad
    MediaArchive archive;
    FileRef ref = MemoryRef(image);
    ASSERT_TRUE(archive.Load(ref));
    EXPECT_EQ(ReadMember(archive, "Media/good"), "good");
    EXPECT_FALSE(archive.Exists("Media/bad"));
    EXPECT_EQ(ReadMember(archive, "Media/bad"), "<missing>");

    const std::vector<uint8_t> text = Bytes("this is no archive");
    ref = MemoryRef(text);
    // Text with no archive in it still loads, but none of the earlier members stay listed.
    EXPECT_TRUE(archive.Load(ref));
    EXPECT_FALSE(archive.Exists("Media/good"));
}

}  // namespace
