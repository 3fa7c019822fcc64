/*
 * Checks FileRef, a reference whose kinds bit set lets it name a disk path, an archive member
 * reached through a FileProvider, a memory block or a numbered resource, and SearchPath, which
 * turns a relative reference into a concrete one. FakeProvider answers Exists from a fixed list of
 * member names and counts every question; its Open serves a MemoryStream holding "member:" plus
 * the path, so reading a reference shows which route was taken. ReadText reads a reference whole
 * through ReadAll. The SearchPathTest fixture builds folders X, Y and Z and a Media tree, and the
 * search tests resolve against these.
 */
#include "data/FileRef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "data/FileProvider.h"
#include "data/MemoryStream.h"
#include "data/SearchPath.h"
#include "data/Stream.h"
#include "data/TempFolder.h"

namespace
{

// An archive stand-in that holds a fixed set of member paths and counts the questions.
class FakeProvider : public FileProvider
{
public:
    // Only the pointers are kept, so the names must outlive the provider; string literals do.
    explicit FakeProvider(std::initializer_list<const char*> members) : members_(members) {}

    // Nothing to load; the member set is fixed at construction.
    bool Load(FileRef&) override { return true; }
    bool Exists(const String& path) override
    {
        // Counted before the scan, so every call counts once whatever the answer.
        ++questions;
        // A linear scan; the first equal name answers true.
        for (const char* member : members_)
        {
            if (path == member)
                return true;
        }
        return false;
    }
    Stream* Open(const String& path, uint32_t mode) override
    {
        // Open goes through Exists, so each open also adds one to questions.
        if (!Exists(path))
            return nullptr;
        auto stream = std::make_unique<MemoryStream>();
        // The content names the path, so a read shows which member was opened.
        stream->Buffer() = String("member:") + path;
        stream->Open(path, mode);
        // Ownership passes to the caller, which wraps the stream in a unique_ptr.
        return stream.release();
    }

    // Public so tests can read how often the provider was asked.
    int questions = 0;

private:
    std::vector<const char*> members_;
};

FileRef ArchiveRef(const char* path, FileProvider* provider)
{
    FileRef ref(path);
    // Disk and archive kinds together, so a search may resolve the reference either way.
    ref.kinds = FileRef::KindDisk | FileRef::KindArchive;
    ref.provider = provider;
    return ref;
}

FileRef MemoryRef(const char* text)
{
    FileRef ref;
    ref.kinds = FileRef::KindMemory;
    // The block points into text without copying, so text must outlive the reference; strlen
    // leaves out the terminator, so "abc" has size 3.
    ref.block = {reinterpret_cast<const uint8_t*>(text), static_cast<int32_t>(std::strlen(text))};
    return ref;
}

std::string ReadText(FileRef ref)
{
    FileBytes bytes;
    // On return, lend reports whether the bytes are borrowed from the reference rather than owned.
    bool lend = false;
    if (!ref.ReadAll(bytes, lend))
        return "<unreadable>";
    // The bytes are copied into the string, so the result outlives bytes.
    return std::string(reinterpret_cast<const char*>(bytes.Data()), static_cast<size_t>(bytes.Size()));
}

TEST(FileRefTest, EqualityComparesTheSharedKindsOnly)
{
    FakeProvider archive({}), other({});
    EXPECT_TRUE(FileRef("a/b") == FileRef("a/b"));
    EXPECT_FALSE(FileRef("a/b") == FileRef("A/b"));
    EXPECT_TRUE(ArchiveRef("x", &archive) == FileRef("x")) << "they share the disk kind";
    FileRef onlyArchive = ArchiveRef("x", &archive);
    onlyArchive.kinds = FileRef::KindArchive;
    EXPECT_FALSE(onlyArchive == FileRef("x")) << "no kind in common";
    // Same path and kinds but different providers make the references unequal.
    EXPECT_FALSE(ArchiveRef("x", &archive) == ArchiveRef("x", &other));
    EXPECT_TRUE(MemoryRef("abc") == MemoryRef("abc"));
    EXPECT_FALSE(MemoryRef("abc") == MemoryRef("abd"));
    // Blocks of different length differ even when one starts the other.
    EXPECT_FALSE(MemoryRef("abc") == MemoryRef("ab"));
    FileRef resource;
    resource.kinds = FileRef::KindResource;
    // Resource references compare by their id.
    resource.resourceId = 5;
    FileRef sameId = resource;
    EXPECT_TRUE(resource == sameId);
    sameId.resourceId = 6;
    EXPECT_FALSE(resource == sameId);
}

TEST(FileRefTest, CompareFileRefsIsAStrictWeakOrderAgreeingWithTheSameKindRules)
{
    FakeProvider first({}), second({});
    // Provider addresses decide part of the order, so low and high are picked at run time to keep
    // the expected order fixed.
    FakeProvider* low = &first < &second ? &first : &second;
    FakeProvider* high = low == &first ? &second : &first;
    FileRef resource;
    resource.kinds = FileRef::KindResource;
    resource.resourceId = 3;
    FileRef archiveLow = ArchiveRef("b", low), archiveHigh = ArchiveRef("a", high),
            archiveLowA = ArchiveRef("A", low);
    for (FileRef* ref : {&archiveLow, &archiveHigh, &archiveLowA})
        ref->kinds = FileRef::KindArchive;
    // Listed in ascending order: the empty reference, memory, resource, then archive members by
    // provider address and then path ("A" before "b"), then disk paths. Every pair is compared
    // both ways, which checks antisymmetry and that each entry equals only itself.
    const FileRef ordered[] = {FileRef(),  MemoryRef("x"), resource,       archiveLowA,
                               archiveLow, archiveHigh,    FileRef("a/B"), FileRef("a/c")};
    const int count = static_cast<int>(std::size(ordered));
    for (int i = 0; i < count; ++i)
    {
        for (int j = 0; j < count; ++j)
        {
            const int expected = i < j ? -1 : i > j ? 1 : 0;
            EXPECT_EQ(CompareFileRefs(ordered[i], ordered[j]), expected) << i << " vs " << j;
        }
    }
    EXPECT_EQ(CompareFileRefs(FileRef("A/b"), FileRef("a/B")), 0) << "disk paths ignore case";
}

TEST(FileRefTest, GetFolderKeepsTheKindsThatStillMeanSomething)
{
    FakeProvider archive({});
    // Mixed separators: the folder ends at the last separator of either kind, and the provider
    // carries over.
    const FileRef folder = ArchiveRef("Media\\Fonts/a.fs", &archive).GetFolder();
    EXPECT_EQ(folder.kinds, FileRef::KindDisk | FileRef::KindArchive);
    EXPECT_STREQ(folder.path.Text(), "Media\\Fonts");
    EXPECT_EQ(folder.provider, &archive);
    FileRef noPath;
    noPath.kinds = FileRef::KindDisk;
    // With no path there is no folder, so no kind is kept.
    EXPECT_EQ(noPath.GetFolder().kinds, 0u);
}

TEST(FileRefTest, ReadAllReadsDiskFilesWhole)
{
    TempFolder folder;
    const std::string path = folder.Write("a.txt", std::string(70000, 'q'));
    FileBytes bytes;
    // lend starts true, so the check below shows that a disk read turns it off.
    bool lend = true;
    FileRef ref(path.c_str());
    ASSERT_TRUE(ref.ReadAll(bytes, lend));
    EXPECT_FALSE(lend);
    EXPECT_FALSE(bytes.IsLent());
    EXPECT_EQ(bytes.Size(), 70000);
    // An empty file reads as success with zero bytes; a missing file fails.
    EXPECT_EQ(ReadText(FileRef(folder.Write("empty.txt", "").c_str())), "");
    EXPECT_EQ(ReadText(FileRef((folder / "missing.txt").c_str())), "<unreadable>");
}

// A stream that claims more bytes than it can deliver, as a file that shrank would.
class ShortStream : public MemoryStream
{
public:
    // Overstates the size by 10, so a reader that trusts it gets fewer bytes than it asked for.
    int32_t Size() override { return MemoryStream::Size() + 10; }
};

class ShortProvider : public FakeProvider
{
public:
    ShortProvider() : FakeProvider({"short"}) {}
    // Ignores the member list; every open returns a stream over the three bytes "abc".
    Stream* Open(const String& path, uint32_t mode) override
    {
        auto stream = std::make_unique<ShortStream>();
        stream->Buffer() = "abc";
        stream->Open(path, mode);
        return stream.release();
    }
};

TEST(FileRefTest, ReadAllFailsOnAShortRead)
{
    ShortProvider archive;
    FileRef ref = ArchiveRef("short", &archive);
    // Archive kind only, so no disk read is tried instead.
    ref.kinds = FileRef::KindArchive;
    FileBytes bytes;
    bool lend = false;
    EXPECT_FALSE(ref.ReadAll(bytes, lend));
    // A failed read leaves no partial bytes behind.
    EXPECT_EQ(bytes.Size(), 0);
}

TEST(FileRefTest, MemoryReferencesLendOrCopyTheirBlock)
{
    static const char text[] = "memory bytes";
    FileRef ref = MemoryRef(text);
    FileBytes bytes;
    bool lend = true;
    // With lending allowed, a memory reference hands out its own block: the pointer checked below
    // is text itself.
    ASSERT_TRUE(ref.ReadAll(bytes, lend));
    EXPECT_TRUE(lend);
    EXPECT_EQ(bytes.Data(), reinterpret_cast<const uint8_t*>(text));

    // lendFlag on the reference forces a copy even though lend is still true from the read above.
    ref.lendFlag = false;
    ASSERT_TRUE(ref.ReadAll(bytes, lend));
    EXPECT_FALSE(lend);
    EXPECT_NE(bytes.Data(), reinterpret_cast<const uint8_t*>(text));
    EXPECT_EQ(std::memcmp(bytes.Data(), text, 12), 0);

    // The stream covers the 12 characters of "memory bytes"; the terminator is not counted.
    std::unique_ptr<Stream> stream(MemoryRef(text).Open(Stream::ModeRead));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Size(), 12);
}

TEST(FileRefTest, MissingResourceFallsBackToTheDiskPath)
{
    TempFolder folder;
    FileRef ref(folder.Write("fallback.txt", "disk").c_str());
    // Resource 4321 is not found, so Open falls back to the disk path and clears the resource kind
    // on the reference itself.
    ref.kinds |= FileRef::KindResource;
    ref.resourceId = 4321;
    std::unique_ptr<Stream> stream(ref.Open(Stream::ModeRead));
    ASSERT_TRUE(stream);
    EXPECT_EQ(ref.kinds, FileRef::KindDisk);
    EXPECT_EQ(stream->Size(), 4);
}

TEST(FileRefTest, OpenReachesArchiveMembersThroughTheProvider)
{
    FakeProvider archive({"Media/x.txt"});
    FileRef ref = ArchiveRef("Media/x.txt", &archive);
    EXPECT_EQ(ReadText(ref), "member:Media/x.txt");
    FileRef missing = ArchiveRef("Media/y.txt", &archive);
    EXPECT_EQ(std::unique_ptr<Stream>(missing.Open(Stream::ModeRead)), nullptr);
    // After the failed open only the archive kind is left on the reference.
    EXPECT_EQ(missing.kinds, FileRef::KindArchive);
    // A reference with no kinds opens nothing.
    EXPECT_EQ(std::unique_ptr<Stream>(FileRef().Open(Stream::ModeRead)), nullptr);
}

class SearchPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each of X, Y and Z gets a common.txt whose content is the folder's name.
        for (const char* name : {"X", "Y", "Z"})
            folder.Write(std::string(name) + "/common.txt", name);
        folder.Write("Y/only-y.txt", "y");
        folder.Write("Media/Txt/name.txt", "txt");
        folder.Write("Media/Scene.props", "disk scene");
    }

    std::string Root(const char* relative) const { return folder / relative; }

    TempFolder folder;
};

TEST_F(SearchPathTest, ListsAreSearchedFromTheCursorWhichRestsOnTheLastSuccess)
{
    SearchPath path;
    // Added in the order X, Y, Z.
    for (const char* name : {"X", "Y", "Z"})
        path.Add(FileRef(Root(name).c_str()));
    FileRef ref("common.txt");
    ASSERT_TRUE(path.Resolve(ref));
    EXPECT_EQ(ref.path.View(), Root("Z") + "/common.txt") << "the last added entry is tried first";

    // only-y.txt exists only in Y, so resolving it moves the cursor to Y, and the next common.txt
    // is then found in Y, not Z.
    FileRef onlyY("only-y.txt");
    ASSERT_TRUE(path.Resolve(onlyY));
    FileRef again("common.txt");
    ASSERT_TRUE(path.Resolve(again));
    EXPECT_EQ(again.path.View(), Root("Y") + "/common.txt")
        << "the search starts where the last one succeeded";

    FileRef missing("none.txt");
    EXPECT_FALSE(path.Resolve(missing));
    // A failed resolve leaves the path as it was given.
    EXPECT_STREQ(missing.path.Text(), "none.txt");
    FileRef stillY("common.txt");
    ASSERT_TRUE(path.Resolve(stillY));
    EXPECT_EQ(stillY.path.View(), Root("Y") + "/common.txt") << "a failed search leaves the cursor in place";
}

TEST_F(SearchPathTest, TrailingSeparatorsOfAFolderDoNotMatter)
{
    // No separator, '/', '\\' and both; each must give a single '/' between folder and name.
    for (const std::string suffix : {"", "/", "\\", "/\\"})
    {
        SearchPath path;
        path.Add(FileRef((Root("Media/Txt") + suffix).c_str()));
        FileRef ref("name.txt");
        ASSERT_TRUE(path.Resolve(ref)) << suffix;
        EXPECT_EQ(ref.path.View(), Root("Media/Txt") + "/name.txt") << suffix;
    }
}

TEST_F(SearchPathTest, LooseDiskFilesComeBeforeArchiveMembers)
{
    FakeProvider archive({"Media/Scene.props", "Media/Only.props"});
    SearchPath path;
    path.Add(FileRef(folder.Path().string().c_str()));
    // An archive location with an empty prefix, added after the disk folder.
    path.Add(ArchiveRef("", &archive));

    // A leading '/' is accepted, and the loose copy wins, dropping the archive kind.
    FileRef scene = ArchiveRef("/Media/Scene.props", &archive);
    ASSERT_TRUE(path.Resolve(scene));
    EXPECT_EQ(scene.kinds, FileRef::KindDisk);
    EXPECT_EQ(ReadText(scene), "disk scene");

    FileRef only = ArchiveRef("\\Media/Only.props", &archive);
    ASSERT_TRUE(path.Resolve(only));
    EXPECT_EQ(only.kinds, FileRef::KindArchive);
    EXPECT_EQ(only.provider, &archive);
    // The leading backslash is gone from the resolved member path.
    EXPECT_STREQ(only.path.Text(), "Media/Only.props");
    EXPECT_EQ(ReadText(only), "member:Media/Only.props");
}

TEST_F(SearchPathTest, ArchiveLocationsTryPrefixedNamesFirstThenBareNames)
{
    FakeProvider archive({"Media/Fonts/a.fs", "b.fs"});
    SearchPath path;
    FileRef location;
    location.kinds = FileRef::KindArchive;
    location.provider = &archive;
    // A location with a folder prefix inside the archive.
    location.path = "Media/Fonts/";
    path.Add(location);

    FileRef a;
    a.kinds = FileRef::KindArchive;
    a.path = "a.fs";
    // a.fs exists only as "Media/Fonts/a.fs", so the prefixed name is tried; b.fs exists only
    // bare, so the search then falls back to the name alone.
    ASSERT_TRUE(path.Resolve(a));
    EXPECT_STREQ(a.path.Text(), "Media/Fonts/a.fs");
    EXPECT_EQ(a.provider, &archive);

    FileRef b;
    b.kinds = FileRef::KindArchive;
    b.path = "b.fs";
    ASSERT_TRUE(path.Resolve(b));
    EXPECT_STREQ(b.path.Text(), "b.fs");

    FileRef diskOnly("a.fs");
    EXPECT_FALSE(path.Resolve(diskOnly)) << "without the archive kind the archive is not asked";
}

TEST_F(SearchPathTest, AddKeepsOneCopyPerListAndAddAllMerges)
{
    FakeProvider archive({});
    SearchPath path;
    // The same archive location twice and the disk folder Media once: archive locations and disk
    // folders are kept in separate lists, each without duplicates.
    path.Add(ArchiveRef("Media", &archive));
    path.Add(ArchiveRef("Media", &archive));
    path.Add(FileRef("Media"));
    EXPECT_EQ(path.Folders().Count(), 1);
    EXPECT_EQ(path.Locations().Count(), 1);

    SearchPath other;
    other.Add(FileRef("Media"));
    other.Add(FileRef("Other"));
    // AddAll adds only Other, since Media is already in Folders.
    path.AddAll(other);
    EXPECT_EQ(path.Folders().Count(), 2);
    EXPECT_TRUE(SearchPath::Contains(path.Folders(), FileRef("Other")));
    // Contains uses FileRef equality, in which disk paths differ by case.
    EXPECT_FALSE(SearchPath::Contains(path.Folders(), FileRef("other")));
}

TEST_F(SearchPathTest, MemoryAndResourceReferencesResolveToThemselves)
{
    SearchPath path;
    FileRef memory = MemoryRef("m");
    // Adding the disk kind does not send a memory reference to disk; it resolves with only the
    // memory kind left.
    memory.kinds |= FileRef::KindDisk;
    ASSERT_TRUE(path.Resolve(memory));
    EXPECT_EQ(memory.kinds, FileRef::KindMemory);

    path.Add(FileRef(folder.Path().string().c_str()));
    FileRef missingResource("Media/Scene.props");
    missingResource.kinds |= FileRef::KindResource;
    // Resource 999 is not found, so the reference is resolved on disk through the folder added
    // above.
    missingResource.resourceId = 999;
    ASSERT_TRUE(path.Resolve(missingResource));
    EXPECT_EQ(missingResource.kinds, FileRef::KindDisk);
    EXPECT_EQ(missingResource.path.View(), Root("Media/Scene.props"));
}

}  // namespace
