// The media archive as the program carries it: tests/data/media packed by pack-media at build
// time and compiled into this test as resource "MemFile" 127.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "data/MediaArchive.h"
#include "data/SearchPath.h"
#include "data/Stream.h"
#include "data/TempFolder.h"

namespace
{

std::string SourceFile(const std::string& relative)
{
    // Reads the file whole in binary mode, so line endings stay as they are for the byte
    // comparison; a missing file yields an empty string.
    std::ifstream in(std::string(TEST_MEDIA_FOLDER) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ReadAll(FileRef& ref)
{
    std::unique_ptr<Stream> stream(ref.Open(Stream::ModeRead));
    if (!stream)
        return "<unopenable>";
    std::string bytes(static_cast<size_t>(stream->Size()), '\0');
    // An empty member is not read; a read returning 0 for a non-empty member is reported as
    // unreadable.
    if (!bytes.empty() && stream->Read(bytes.data(), static_cast<int32_t>(bytes.size())) == 0)
        return "<unreadable>";
    return bytes;
}

class MediaRoundTripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileRef resource;
        resource.kinds = FileRef::KindResource;
        // The archive is mounted from the compiled-in resource, not from a disk file.
        resource.resourceId = MediaArchive::ResourceId;
        ASSERT_TRUE(archive.Load(resource));

        // A loose Scene.props on disk gives the search a disk candidate for a member the archive
        // also holds.
        loose.Write("Media/Scene.props", "Model = \"Loose.UDF\";");
        // The disk folder is added first, then an archive location with no prefix.
        search.Add(FileRef(loose.Path().string().c_str()));
        FileRef location;
        location.kinds = FileRef::KindArchive;
        location.provider = &archive;
        search.Add(location);
    }

    FileRef MediaRef(const char* path)
    {
        FileRef ref(path);
        // Both kinds, so Resolve may choose either the loose file or the member.
        ref.kinds = FileRef::KindDisk | FileRef::KindArchive;
        ref.provider = &archive;
        return ref;
    }

    MediaArchive archive;
    TempFolder loose;
    SearchPath search;
};

TEST_F(MediaRoundTripTest, TheResourceIsMountedInPlace)
{
    EXPECT_TRUE(archive.IsLent());
    EXPECT_GT(archive.ImageSize(), 0);
    EXPECT_TRUE(archive.Exists("Media/Fonts/Sylfaen.fs"));
    EXPECT_TRUE(archive.Exists("media\\txt\\readme.TXT"));
}

TEST_F(MediaRoundTripTest, ALooseDiskFileComesBeforeTheArchiveMember)
{
    FileRef scene = MediaRef("/Media/Scene.props");
    ASSERT_TRUE(search.Resolve(scene));
    EXPECT_EQ(scene.kinds, FileRef::KindDisk);
    EXPECT_EQ(ReadAll(scene), "Model = \"Loose.UDF\";");

    FileRef packed = MediaRef("Media/Scene.props");
    // With only the archive kind, the loose copy is skipped and the packed member is read.
    packed.kinds = FileRef::KindArchive;
    ASSERT_TRUE(search.Resolve(packed));
    EXPECT_EQ(ReadAll(packed), SourceFile("Media/Scene.props"));
}

TEST_F(MediaRoundTripTest, MembersOnlyInTheArchiveReadBackByteForByte)
{
    // The second path is in other letter cases than the one in the archive.
    for (const char* path : {"Media/Fonts/Sylfaen.fs", "media/txt/readme.txt"})
    {
        FileRef ref = MediaRef(path);
        ASSERT_TRUE(search.Resolve(ref)) << path;
        EXPECT_EQ(ref.kinds, FileRef::KindArchive) << path;
        EXPECT_EQ(ref.provider, &archive);
        // Only non-empty content is checked here; the font is compared byte for byte below.
        EXPECT_FALSE(ReadAll(ref).empty());
    }
    FileRef font = MediaRef("Media/Fonts/Sylfaen.fs");
    ASSERT_TRUE(search.Resolve(font));
    EXPECT_EQ(ReadAll(font), SourceFile("Media/Fonts/Sylfaen.fs"));
    FileRef missing = MediaRef("Media/Fonts/Missing.fs");
    EXPECT_FALSE(search.Resolve(missing));
}

TEST_F(MediaRoundTripTest, TheResourceOpensAsAStreamInPlace)
{
    FileRef resource;
    // The resource is found, so the disk kind is dropped from the reference.
    resource.kinds = FileRef::KindResource | FileRef::KindDisk;
    resource.resourceId = MediaArchive::ResourceId;
    std::unique_ptr<Stream> stream(resource.Open(Stream::ModeRead));
    ASSERT_TRUE(stream);
    EXPECT_EQ(resource.kinds, FileRef::KindResource);
    // The resource stream covers the same bytes that the archive mounted.
    EXPECT_EQ(stream->Size(), archive.ImageSize());
    char marker[4];
    ASSERT_EQ(stream->Read(marker, 4), 4);
    EXPECT_EQ(std::string(marker, 4), "Rar!");
}

}  // namespace
