#include "data/FilePath.h"

#include <gtest/gtest.h>

#include "data/TempFolder.h"

namespace
{

TEST(FilePathTest, SplitsPathsAtEitherSeparator)
{
    struct Case
    {
        const char* path;
        const char* name;
        const char* directory;
        const char* extension;
        const char* title;
    };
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
        EXPECT_STREQ(GetFileName(c.path).Text(), c.name) << c.path;
        EXPECT_STREQ(GetDirectory(c.path).Text(), c.directory) << c.path;
        EXPECT_STREQ(GetExtension(c.path).Text(), c.extension) << c.path;
        EXPECT_STREQ(GetFileTitle(c.path).Text(), c.title) << c.path;
    }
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
    EXPECT_FALSE(FileExists((folder / "Media/").c_str()));
    EXPECT_FALSE(FileExists((folder / "Media/None.props").c_str()));
    EXPECT_FALSE(FileExists(""));
}

TEST(FilePathTest, FindsFilesWithoutRegardToCaseComponentByComponent)
{
    TempFolder folder;
    folder.Write("Media/Fonts/a.fs", "a");
    const std::string root = folder.Path().string();
    EXPECT_TRUE(FileExists((root + "/media/fonts/a.fs").c_str()));
    EXPECT_TRUE(FileExists((root + "\\MEDIA\\Fonts\\A.FS").c_str()));
    EXPECT_EQ(FindDiskPath(root + "/media/fonts/A.fs"), root + "/Media/Fonts/a.fs");
    EXPECT_FALSE(FileExists((root + "/media/fonts/b.fs").c_str()));
    EXPECT_FALSE(FileExists((root + "/media/fonts").c_str()));
}

TEST(FilePathTest, ExactSpellingWinsAndWritingKeepsANewName)
{
    TempFolder folder;
    folder.Write("Data/x.txt", "upper");
    folder.Write("data/x.txt", "lower");
    const std::string root = folder.Path().string();
    EXPECT_EQ(FindDiskPath(root + "/data/x.txt"), root + "/data/x.txt");
    EXPECT_EQ(FindDiskPath(root + "/Data/x.txt"), root + "/Data/x.txt");
    EXPECT_EQ(FindDiskPath(root + "/DATA/x.txt"), root + "/Data/x.txt") << "the smallest match is taken";
    EXPECT_EQ(FindDiskPath(root + "/DATA/New.txt", true), root + "/Data/New.txt");
}

TEST(FilePathTest, FileLengthWithoutAHandleIsZero)
{
    EXPECT_EQ(FileLength(nullptr), 0);
}

}  // namespace
