/*
 * Tests the file calls on the POSIX system they run on, checking results both through the Win32
 * calls and with access and stat. Each FilesTest gets its own folder from mkdtemp, which TearDown
 * removes with its contents. The cases cover the temp path and temp names, and create, write,
 * read, close and delete with the GetLastError code left on each failure. They also cover
 * directory creation and, without the fixture, events and wide to narrow text conversion.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "windows.h"

namespace
{

class FilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so pattern then names the created folder.
        char pattern[] = "/tmp/win32-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
    std::string folder_;
};

TEST_F(FilesTest, TempPathEndsWithASeparatorAndReportsTheSizeNeeded)
{
    char buffer[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, buffer);
    ASSERT_GT(length, 0u);
    // length excludes the terminator, so the last character sits at length - 1.
    EXPECT_EQ(buffer[length - 1], '/');
    // A buffer that is too small returns the size needed, which counts the terminator.
    EXPECT_EQ(GetTempPathA(1, buffer), length + 1);
}

TEST_F(FilesTest, TempFileNamesAreCreatedUniqueWithThePrefix)
{
    char first[MAX_PATH];
    char second[MAX_PATH];
    const UINT a = GetTempFileNameA(folder_.c_str(), "bass", 0, first);
    // The folder is given once without and once with a trailing separator; both calls succeed with
    // different names.
    const UINT b = GetTempFileNameA((folder_ + "/").c_str(), "bas", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_STRNE(first, second);
    const std::string name = first;
    // The name starts with the folder, one '/', and "bas", and it ends in ".tmp".
    EXPECT_EQ(name.rfind(folder_ + "/bas", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    EXPECT_EQ(access(first, F_OK), 0) << "unique 0 creates the file";
    char given[MAX_PATH];
    // A nonzero unique number is returned as given and written in upper-case hex after the prefix,
    // so 0xABC gives "xABC.tmp".
    EXPECT_EQ(GetTempFileNameA(folder_.c_str(), "x", 0xABC, given), 0xABCu);
    EXPECT_EQ(std::string(given), folder_ + "/xABC.tmp");
    EXPECT_NE(access(given, F_OK), 0) << "a given number creates nothing";
    // A 300-character folder cannot fit in MAX_PATH, so the call returns 0.
    EXPECT_EQ(GetTempFileNameA(std::string(300, 'a').c_str(), "x", 0, given), 0u) << "too long for MAX_PATH";
}

TEST_F(FilesTest, WriteReadAndDeleteAFile)
{
    const std::string path = folder_ + "\\data.bin";  // '\' separates as on the platform
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "hello", 5, &written, nullptr));
    EXPECT_EQ(written, 5u);
    ASSERT_TRUE(CloseHandle(file));
    // Closing twice fails with ERROR_INVALID_HANDLE, and the closed handle no longer writes.
    EXPECT_FALSE(CloseHandle(file)) << "a closed handle is refused";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));

    file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[16] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "hello");
    // A read at end of file still succeeds, reporting 0 bytes.
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 0u) << "end of file";
    CloseHandle(file);

    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    // The second delete finds nothing and sets ERROR_FILE_NOT_FOUND; OPEN_EXISTING then fails too.
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
}

TEST_F(FilesTest, CreateDirectoryReportsExistingAndMissingParents)
{
    const std::string folder = folder_ + "/Effects";
    EXPECT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    struct stat info
    {
    };
    EXPECT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_FALSE(CreateDirectoryA(folder.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Parents are not created, so a missing one gives ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(CreateDirectoryA((folder_ + "/missing/child").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(CreateDirectoryA(nullptr, nullptr));
}

TEST(Events, AutoResetEventsWakeOneWaitAndTheLowestSignalledWins)
{
    HANDLE keyboard = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE mouse = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(keyboard, nullptr);
    const HANDLE both[] = {keyboard, mouse};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(mouse);
    SetEvent(keyboard);
    // The mouse event was set first, yet the keyboard event at index 0 wins.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0) << "keyboard first";
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1) << "only the keyboard was reset";
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);

    HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0) << "manual reset stays signalled";
    ResetEvent(manual);
    const DWORD start = timeGetTime();
    EXPECT_EQ(WaitForSingleObject(manual, 30), WAIT_TIMEOUT);
    // The elapsed time is checked against 29, one below the 30 ms timeout.
    EXPECT_GE(timeGetTime() - start, 29u);

    // Named events are refused with nullptr.
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "named"), nullptr);
    for (HANDLE h : {keyboard, mouse, manual})
    {
        EXPECT_TRUE(CloseHandle(h));
    }
    // Waiting on a closed handle fails.
    EXPECT_EQ(WaitForSingleObject(keyboard, 0), WAIT_FAILED);
}

TEST(Text, WideAndNarrowConversions)
{
    const char16_t wide[] = u"c\u00e9\u4e2d";
    char narrow[16] = {};
    // With length -1 the terminator is converted too. The output is 'c', 0xE9, '?' for U+4E2D
    // (which the narrow page lacks), then NUL, for 4 bytes.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const WCHAR*>(wide), -1, narrow, 10, nullptr,
                                  nullptr),
              4);
    EXPECT_EQ(std::string(narrow, 4), std::string("c\xE9?\0", 4));
    // A null output with size 0 asks for the size. The three characters need 1 + 2 + 3 = 6 UTF-8
    // bytes, with no terminator since the length is 3.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const WCHAR*>(wide), 3, nullptr, 0, nullptr,
                                  nullptr),
              6);
    char tooSmall[2];
    // Two bytes cannot hold the four needed, so the call returns 0 and sets
    // ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const WCHAR*>(wide), -1, tooSmall, 2, nullptr,
                                  nullptr),
              0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    WCHAR back[8] = {};
    // The three UTF-8 bytes decode to two characters, the second being U+00E9.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "c\xC3\xA9", 3, back, 8), 2);
    EXPECT_EQ(back[1], 0xE9);
}

}  // namespace
