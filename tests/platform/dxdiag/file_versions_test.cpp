/*
 * Checks GetFileVersionInfoSizeA, GetFileVersionInfoA and VerQueryValueA against version data
 * injected through ReportNoDxDiag and ReportDirectX. Read makes the same three calls in turn and
 * ends at the root VS_FIXEDFILEINFO block. The tests cover how version parts are packed, names
 * matched without regard to letter case, the rule that only files directly in the system folder
 * answer, and the refusal of short buffers and queries other than the root. TearDown restores the
 * injected DirectX state after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows.h"
#include "winver.h"
#include "testing_directx.h"

namespace
{

struct Version
{
    // ms packs the major and minor parts into its high and low words, and ls packs the build and
    // revision; for example 5.1.2600.881 gives ms 0x00050001 and ls (2600 << 16) | 881.
    DWORD ms = 0;
    DWORD ls = 0;
};

class FileVersionsTest : public ::testing::Test
{
protected:
    void TearDown() override { varnholm::testing::RestoreDirectX(); }

    static std::string SystemFile(const char* name)
    {
        char folder[MAX_PATH];
        const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
        EXPECT_GT(length, 0u);
        EXPECT_LT(length, MAX_PATH);
        // The result is the system folder joined to the name, the form the injected files are
        // matched against.
        return std::string(folder) + "\\" + name;
    }

    // The fixed version of a file, read as a version check reads it.
    static bool Read(const std::string& path, Version& version)
    {
        // The handle starts at 1, so the check below shows that the size call writes zero into it.
        DWORD handle = 1;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
        EXPECT_EQ(handle, 0u);
        if (size == 0)
        {
            return false;
        }
        std::vector<BYTE> block(size);
        if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data()))
        {
            return false;
        }
        void* fixed = nullptr;
        UINT length = 0;
        // "\\" asks for the root block; the length check keeps a shorter block from being read as
        // a VS_FIXEDFILEINFO.
        if (!VerQueryValueA(block.data(), "\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO))
        {
            return false;
        }
        const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
        EXPECT_EQ(info->dwSignature, VS_FFI_SIGNATURE);
        version = {info->dwFileVersionMS, info->dwFileVersionLS};
        return true;
    }
};

TEST_F(FileVersionsTest, InjectedSystemFilesReportTheirVersions)
{
    // Each entry gives a file name and then four version parts, major, minor, build and revision.
    varnholm::testing::ReportNoDxDiag({{"d3d8.dll", 5, 1, 2600, 881}, {"DDRAW.DLL", 4, 8, 0, 400}});
    Version version;
    ASSERT_TRUE(Read(SystemFile("d3d8.dll"), version));
    EXPECT_EQ(version.ms, 0x00050001u);
    EXPECT_EQ(version.ls, (2600u << 16) | 881u);
    ASSERT_TRUE(Read(SystemFile("ddraw.dll"), version)) << "names ignore letter case";
    EXPECT_EQ(version.ms, 0x00040008u);
    // d3d9.dll was not injected in this test, so the lookup fails and leaves
    // ERROR_RESOURCE_TYPE_NOT_FOUND.
    EXPECT_FALSE(Read(SystemFile("d3d9.dll"), version));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

TEST_F(FileVersionsTest, OnlyTheSystemFolderHasVersionInformation)
{
    varnholm::testing::ReportDirectX(9, 0, 'c', {{"d3d9.dll", 5, 3, 2600, 2180}});
    Version version;
    EXPECT_TRUE(Read(SystemFile("d3d9.dll"), version));
    EXPECT_FALSE(Read("d3d9.dll", version));
    EXPECT_FALSE(Read("C:\\Other\\d3d9.dll", version));
    // A file in a subfolder of the system folder gets no version either.
    EXPECT_FALSE(Read(SystemFile("sub\\d3d9.dll"), version));
    EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, nullptr), 0u);
}

TEST_F(FileVersionsTest, SmallBuffersAndUnknownValuesAreRefused)
{
    varnholm::testing::ReportDirectX(9, 0, 'c', {{"d3d9.dll", 5, 3, 2600, 2180}});
    const std::string path = SystemFile("d3d9.dll");
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    std::vector<BYTE> block(size);
    // A buffer one byte short of the reported size is refused; the exact size is accepted.
    EXPECT_FALSE(GetFileVersionInfoA(path.c_str(), 0, size - 1, block.data()));
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
    void* value = nullptr;
    UINT length = 0;
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\FileVersion", &value, &length));
    std::vector<BYTE> garbage(size, 0xAB);
    // A block that GetFileVersionInfoA did not fill is refused, even at the right size.
    EXPECT_FALSE(VerQueryValueA(garbage.data(), "\\", &value, &length));
}

}  // namespace
