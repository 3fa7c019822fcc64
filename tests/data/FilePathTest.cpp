/*
 * Checks the path helpers: splitting a path into name, folder, extension and title at either slash
 * or backslash, FileExists accepting only regular files, and FindDiskPath matching each path
 * component against the disk without regard to case while preferring an exact spelling. The disk
 * tests build their trees in a TempFolder, so each test starts from fresh folders. One test waits
 * until folder listings are kept between lookups, then adds, removes and swaps folders to check
 * that later lookups still see each change.
 */
#include "data/FilePath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "data/TempFolder.h"

namespace
{

TEST(FilePathTest, SplitsPathsAtEitherSeparator)
{
    // Each case pairs a path with the four parts expected of it.
    struct Case
    {
        const char* path;
        const char* name;
        const char* directory;
        const char* extension;
        const char* title;
    };
    // The cases cover a dotted name ("b.c.d" gives extension "d" and title "b.c"), a leading dot
    // where the whole name is the extension and the title is empty, a dot only in the folder part
    // (no extension), a trailing separator (empty name) and the empty path.
    const Case cases[] = {
        {"a/b.c.d", "b.c.d", "a", "d", "b.c"},
        {"Media\\Fonts\\Sylfaen.fs", "Sylfaen.fs", "Media\\Fonts", "fs", "Sylfaen"},
        {"/x", "x", "", "", "x"},
        {"a/", "", "a", "", ""},
        {".svn", ".svn", "", "svn", ""},
        {"dir.d/name", "name", "dir.d", "", "name"},
        {"plain", "plain", "", "", "plain"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        // The path is streamed into each failure message, so a failing case names itself.
        EXPECT_STREQ(GetFileName(c.path).Text(), c.name) << c.path;
        EXPECT_STREQ(GetDirectory(c.path).Text(), c.directory) << c.path;
        EXPECT_STREQ(GetExtension(c.path).Text(), c.extension) << c.path;
        EXPECT_STREQ(GetFileTitle(c.path).Text(), c.title) << c.path;
    }
    // The folder keeps its own separators and gains a '/', so "a\\b\\c" gives "a\\b/"; a path with
    // no folder gives "" rather than "/".
    EXPECT_STREQ(GetDirectoryWithSlash("a\\b\\c").Text(), "a\\b/");
    EXPECT_STREQ(GetDirectoryWithSlash("c").Text(), "");
}

TEST(FilePathTest, FileExistsOnlyForRegularReadableFiles)
{
    TempFolder folder;
    const std::string file = folder.Write("Media/Scene.props", "x");
    EXPECT_TRUE(FileExists(file.c_str()));
    EXPECT_FALSE(FileExists(folder.Path().string().c_str())) << "a folder is not a file";
    EXPECT_FALSE(FileExists((folder / "Media").c_str()));
    // A trailing separator after a folder still does not make it count as a file.
    EXPECT_FALSE(FileExists((folder / "Media/").c_str()));
    EXPECT_FALSE(FileExists((folder / "Media/None.props").c_str()));
    EXPECT_FALSE(FileExists(""));
}

TEST(FilePathTest, FindsFilesWithoutRegardToCaseComponentByComponent)
{
    TempFolder folder;
    folder.Write("Media/Fonts/a.fs", "a");
    const std::string root = folder.Path().string();
    // Both separator kinds and any letter case reach the file, because each component is matched
    // on its own.
    EXPECT_TRUE(FileExists((root + "/media/fonts/a.fs").c_str()));
    EXPECT_TRUE(FileExists((root + "\\MEDIA\\Fonts\\A.FS").c_str()));
    // The result spells every component as it is on disk.
    EXPECT_EQ(FindDiskPath(root + "/media/fonts/A.fs"), root + "/Media/Fonts/a.fs");
    EXPECT_FALSE(FileExists((root + "/media/fonts/b.fs").c_str()));
    // A path that matches a folder is still not a file.
    EXPECT_FALSE(FileExists((root + "/media/fonts").c_str()));
}

TEST(FilePathTest, ExactSpellingWinsAndWritingKeepsANewName)
{
    TempFolder folder;
    // Two folders that differ only in case; this needs a file system that keeps them apart.
    folder.Write("Data/x.txt", "upper");
    folder.Write("data/x.txt", "lower");
    const std::string root = folder.Path().string();
    EXPECT_EQ(FindDiskPath(root + "/data/x.txt"), root + "/data/x.txt");
    EXPECT_EQ(FindDiskPath(root + "/Data/x.txt"), root + "/Data/x.txt");
    EXPECT_EQ(FindDiskPath(root + "/DATA/x.txt"), root + "/Data/x.txt") << "the smallest match is taken";
    // With the second argument true, the missing last component is kept as written while the
    // folder before it is still matched on disk.
    EXPECT_EQ(FindDiskPath(root + "/DATA/New.txt", true), root + "/Data/New.txt");
}

// Listings of folders that have not changed for a while are kept between lookups; every
// change to such a folder after a lookup is still seen by the next one.
TEST(FilePathTest, LookupsSeeEveryChangeToAFolderTheyReadBefore)
{
    TempFolder folder;
    folder.Write("Media/Old.txt", "old");
    folder.Write("Other/Swapped.txt", "other");
    const std::string root = folder.Path().string();
    // Long enough for both folders to count as settled, so that their listings are kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    // This first lookup reads the listings of the root and of Media.
    EXPECT_EQ(FindDiskPath(root + "/media/old.TXT"), root + "/Media/Old.txt");
    folder.Write("Media/New.txt", "new");
    EXPECT_EQ(FindDiskPath(root + "/media/NEW.txt"), root + "/Media/New.txt") << "a file added after a lookup";
    std::filesystem::remove(folder / "Media/Old.txt");
    EXPECT_FALSE(FileExists((root + "/media/old.txt").c_str())) << "a file removed after a lookup";

    EXPECT_EQ(FindDiskPath(root + "/other/swapped.txt"), root + "/Other/Swapped.txt");
    // Media moves away and Other takes its name, so the path Media now leads to the folder that
    // was read as Other.
    std::filesystem::rename(folder / "Media", folder / "Gone");
    std::filesystem::rename(folder / "Other", folder / "Media");
    EXPECT_EQ(FindDiskPath(root + "/media/swapped.txt"), root + "/Media/Swapped.txt")
        << "another folder moved into the place of one read before";
    // New.txt went with the old Media to Gone, so it must not be found under the new Media.
    EXPECT_FALSE(FileExists((root + "/media/new.txt").c_str()));
}

TEST(FilePathTest, FileLengthWithoutAHandleIsZero)
{
    // A null handle gives a length of zero rather than a fault.
    EXPECT_EQ(FileLength(nullptr), 0);
}

}  // namespace
