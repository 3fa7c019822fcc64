/*
 * Checks the registry calls against a settings store kept in a file. Each test makes its own
 * temporary folder and hands a ScopedRegistry the path of a file two folders further down. It then
 * opens one settings key under HKEY_CURRENT_USER and reads and writes values through small
 * helpers. Some tests also look at the backing file on disk: when it is first made, how a damaged
 * copy is read and set aside, that a refused write leaves it as it was, and that a damage report
 * appears once on stderr.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "win32_testing.h"
#include "windows.h"

namespace
{

// The key every test opens; test two shows that opening it by an all-lowercase spelling also
// succeeds.
constexpr const char* settingsKey = "Software\\Orvane Studio\\Varnholm 3D Screensaver";

class RegistryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the six trailing X's in place, so the pattern must be a writable array,
        // not a pointer to a literal.
        char pattern[] = "/tmp/win32-registry-XXXXXX";
        // A fatal failure here makes googletest skip the test body.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // The config folders below the temporary one are not made here: the first test shows
        // nothing reaches disk until a value is written, and the last test makes them itself.
        file_ = folder_ + "/config/varnholm3d/registry";
        registry_ = std::make_unique<varnholm::testing::ScopedRegistry>(file_);
    }
    void TearDown() override
    {
        // The registry is released before its folder is deleted.
        registry_.reset();
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    // RegCreateKeyExA makes the key when missing, so Open never depends on earlier tests;
    // `disposition`, when given, tells REG_CREATED_NEW_KEY from REG_OPENED_EXISTING_KEY.
    HKEY Open(REGSAM access, DWORD* disposition = nullptr)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, settingsKey, 0, nullptr, 0, access, nullptr, &key,
                                  disposition),
                  ERROR_SUCCESS);
        return key;
    }
    LONG Write(HKEY key, const char* name, DWORD value)
    {
        // Four bytes is the size of a DWORD; test five shows that two bytes for REG_DWORD are
        // refused with ERROR_INVALID_PARAMETER.
        return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    }
    LONG Read(HKEY key, const char* name, DWORD& value)
    {
        // `size` is in and out: it says how large the buffer is, and on ERROR_MORE_DATA it is
        // raised to the size needed.
        DWORD size = 4;
        DWORD type = 0;
        // The stored type is read into `type` and then discarded.
        return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    }
    std::string FileText()
    {
        std::ifstream in(file_);
        // Returns the whole file; a missing file gives an empty string, since the stream starts
        // failed.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string folder_;
    std::string file_;
    std::unique_ptr<varnholm::testing::ScopedRegistry> registry_;
};

TEST_F(RegistryTest, AFreshUserGetsAKeyAndNothingIsWrittenUntilAValueIs)
{
    DWORD disposition = 0;
    HKEY key = Open(KEY_READ, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    DWORD value = 123;
    EXPECT_EQ(Read(key, "UseDesktop", value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(value, 123u) << "a failed read leaves the buffer";
    EXPECT_EQ(Write(key, "UseDesktop", 1), ERROR_ACCESS_DENIED) << "opened for reading only";
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // access returns nonzero when the file does not exist: creating the key and failing reads
    // write nothing.
    EXPECT_NE(access(file_.c_str(), F_OK), 0);
}

TEST_F(RegistryTest, FourByteValuesRoundTripAcrossKeysAndLetterCase)
{
    HKEY key = Open(KEY_WRITE);
    EXPECT_EQ(Write(key, "Gamma", static_cast<DWORD>(-100)), ERROR_SUCCESS);
    EXPECT_EQ(Write(key, "Volume", 80), ERROR_SUCCESS);
    EXPECT_EQ(Write(key, "volume", 55), ERROR_SUCCESS) << "same value, other case";
    RegCloseKey(key);

    DWORD disposition = 0;
    key = Open(KEY_READ, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    DWORD value = 0;
    ASSERT_EQ(Read(key, "GAMMA", value), ERROR_SUCCESS);
    EXPECT_EQ(static_cast<LONG>(value), -100);
    ASSERT_EQ(Read(key, "Volume", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 55u);
    DWORD type = 0;
    DWORD size = 0;
    // With a null data buffer only the type and the needed size are reported.
    EXPECT_EQ(RegQueryValueExA(key, "Volume", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    BYTE small[2];
    size = 2;
    // A 2-byte buffer is too small for the 4-byte value: the call reports ERROR_MORE_DATA and sets
    // size to 4.
    EXPECT_EQ(RegQueryValueExA(key, "Volume", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    RegCloseKey(key);
    // A handle stops being valid once it is closed, so closing it again fails.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

    HKEY other = nullptr;
    // RegOpenKeyExA never creates a key, so a path nothing wrote is not found.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Someone Else", 0, KEY_READ, &other),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\orvane studio\\varnholm 3d screensaver", 0,
                            KEY_READ, &other),
              ERROR_SUCCESS);
    RegCloseKey(other);
}

TEST_F(RegistryTest, ADamagedFileReadsAsEmptyAndIsKeptAsideOnWrite)
{
    HKEY key = Open(KEY_WRITE);
    ASSERT_EQ(Write(key, "Music", 1), ERROR_SUCCESS);
    RegCloseKey(key);
    // The first two lines look like a registry file, but the value line breaks off inside its
    // quoted name.
    const std::string damaged = "varnholm3d registry 1\n[Software]\n\"Music 4 zz\n";
    std::ofstream(file_, std::ios::trunc) << damaged;

    key = Open(KEY_READ | KEY_WRITE);
    DWORD value = 7;
    // A file that cannot be parsed reads as an empty store, not as an error.
    EXPECT_EQ(Read(key, "Music", value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Write(key, "Music", 0), ERROR_SUCCESS);
    ASSERT_EQ(Read(key, "Music", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 0u);
    RegCloseKey(key);
    std::ifstream aside(file_ + ".damaged");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), std::istreambuf_iterator<char>()), damaged);

    for (const std::string& garbage :
         {std::string("\x01\x02\xff binary"), std::string(""), std::string("[x]")})
    {
        std::ofstream(file_, std::ios::trunc | std::ios::binary) << garbage;
        key = Open(KEY_READ);
        EXPECT_EQ(Read(key, "Music", value), ERROR_FILE_NOT_FOUND);
        RegCloseKey(key);
    }
}

TEST_F(RegistryTest, AnUnwritableRegistryFailsTheWriteAndKeepsTheOldFile)
{
    HKEY key = Open(KEY_READ | KEY_WRITE);
    ASSERT_EQ(Write(key, "Width", 800), ERROR_SUCCESS);
    // A copy of the file text, taken so the refused write can be shown to leave it unchanged.
    const std::string before = FileText();
    varnholm::testing::SetRegistryWritable(false);
    EXPECT_NE(Write(key, "Width", 1024), ERROR_SUCCESS);
    // Writing is turned back on at once, so a failed ASSERT below cannot leave the store
    // unwritable.
    varnholm::testing::SetRegistryWritable(true);
    DWORD value = 0;
    ASSERT_EQ(Read(key, "Width", value), ERROR_SUCCESS);
    // The refused write also leaves the value as it was.
    EXPECT_EQ(value, 800u);
    EXPECT_EQ(FileText(), before);
    RegCloseKey(key);
}

TEST_F(RegistryTest, NamesWithQuotesAndOtherValueTypesSurvive)
{
    HKEY key = Open(KEY_ALL_ACCESS);
    const char text[] = "a \"quoted\" \\ text";
    // `sizeof text` counts the terminating NUL, so the string comes back terminated and
    // EXPECT_STREQ can compare it.
    ASSERT_EQ(RegSetValueExA(key, "Odd \"name\" \\ here", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                             sizeof text),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "Short", 0, REG_DWORD, reinterpret_cast<const BYTE*>(text), 2),
              ERROR_INVALID_PARAMETER);
    char back[64] = {};
    DWORD size = sizeof back;
    DWORD type = 0;
    // The name is spelled with other letter case; quotes and backslashes in it must survive the
    // file format.
    ASSERT_EQ(
        RegQueryValueExA(key, "odd \"NAME\" \\ here", nullptr, &type, reinterpret_cast<BYTE*>(back), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(back, text);
    EXPECT_EQ(RegDeleteValueA(key, "Odd \"name\" \\ here"), ERROR_SUCCESS);
    // Once a value is deleted, deleting it again finds nothing.
    EXPECT_EQ(RegDeleteValueA(key, "Odd \"name\" \\ here"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

}  // namespace

TEST_F(RegistryTest, ADamagedFileIsReportedOnceHoweverOftenItIsRead)
{
    // Nothing has been written yet, so the folders for the file must be made before it is placed
    // there.
    std::system(("mkdir -p '" + folder_ + "/config/varnholm3d'").c_str());
    std::ofstream(file_, std::ios::trunc) << "not a registry at all\n";
    testing::internal::CaptureStderr();
    // Seven separate opens and reads of the damaged file.
    for (const char* name : {"UseDesktop", "ShowFps", "Width", "Height", "Depth", "Volume", "Music"})
    {
        HKEY key = Open(KEY_READ);
        DWORD value = 0;
        EXPECT_EQ(Read(key, name, value), ERROR_FILE_NOT_FOUND) << name;
        RegCloseKey(key);
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string report = "varnholm3d: the settings file " + file_ + " is damaged; using defaults\n";
    // stderr must hold the report exactly once, naming the file's path.
    EXPECT_EQ(errors, report);
}
