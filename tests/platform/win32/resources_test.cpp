/*
 * Checks resource lookup in the running program. Resources are found by number or by name and
 * type, then loaded, locked and sized. Their bytes are compared with a file from the test
 * resources folder or with a known text, and the tests also show which lookups must find nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "windows.h"

namespace
{

std::string ReadFile(const std::string& name)
{
    // VARNHOLM_TEST_RESOURCES is a folder path given as a macro. Binary mode keeps every byte as
    // stored.
    std::ifstream in(std::string(VARNHOLM_TEST_RESOURCES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ResourceText(HRSRC resource)
{
    // A null module means the program itself. The string takes exactly SizeofResource bytes, so
    // embedded zero bytes are kept and no terminator is needed.
    const void* bytes = LockResource(LoadResource(nullptr, resource));
    return {static_cast<const char*>(bytes), SizeofResource(nullptr, resource)};
}

TEST(Resources, RawDataIsTheListedFileByteForByte)
{
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(127), "MemFile");
    ASSERT_NE(resource, nullptr);
    const std::string expected = ReadFile("random.bin");
    // This confirms the file was actually read before the comparison.
    ASSERT_EQ(expected.size(), 3000u);
    EXPECT_EQ(ResourceText(resource), expected);
}

TEST(Resources, LookupFormsThatFindTheSameResource)
{
    const struct
    {
        LPCSTR name;
        LPCSTR type;
    } cases[] = {
        {MAKEINTRESOURCEA(123), "BASS"},
        {MAKEINTRESOURCEA(123), "bass"},              // type names ignore letter case
        {"#123", "BASS"},                             // "#n" is the number n
        {"greeting", RT_RCDATA},                      // names too
        {MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(77)},  // numeric type
    };
    // Every lookup form in the table must find the same resource with the same text.
    for (const auto& c : cases)
    {
        HRSRC resource = FindResourceA(GetModuleHandleA(nullptr), c.name, c.type);
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(ResourceText(resource), "Hello, resources");
    }
}

TEST(Resources, TextResourcesAreFollowedByATerminator)
{
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(123), "BASS");
    ASSERT_NE(resource, nullptr);
    // EXPECT_STREQ reads until a zero byte, so this passes only if one follows the resource's
    // bytes.
    const char* text = static_cast<const char*>(LockResource(LoadResource(nullptr, resource)));
    EXPECT_STREQ(text, "Hello, resources");
}

TEST(Resources, MissingResourcesAndForeignModulesFindNothing)
{
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(128), "MemFile"), nullptr);
    // A failed lookup also sets the last error.
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(127), "MemFil"), nullptr);
    // "#12x" is not a valid "#n" number, so it is not read as resource 12.
    EXPECT_EQ(FindResourceA(nullptr, "#12x", "BASS"), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, nullptr, "BASS"), nullptr);
    // A module handle that is not the program's finds none of its resources.
    HINSTANCE__ other{};
    EXPECT_EQ(FindResourceA(&other, MAKEINTRESOURCEA(127), "MemFile"), nullptr);
    // A null resource gives a null pointer and a size of 0, not a crash.
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

}  // namespace
