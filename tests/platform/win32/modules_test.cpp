/*
 * Tests module loading in two ways. A shared library carried as a resource is written to a
 * temporary file, loaded, searched for exports, freed and deleted. A platform library name is
 * served from functions registered in process: the lookup ignores the folder and letter case, and
 * each load takes a reference that one FreeLibrary gives back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/win32/module_registry.h"
#include "windows.h"

namespace
{

// Returns 9, not the 42 of the embedded library, so a result shows which of the two answered the
// call.
int StandInAnswer()
{
    return 9;
}

TEST(Modules, AnEmbeddedLibraryIsWrittenOutLoadedCalledAndRemoved)
{
    // The path the program takes with its audio library.
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(1), "PLUGIN");
    ASSERT_NE(resource, nullptr);
    const DWORD size = SizeofResource(nullptr, resource);
    const void* bytes = LockResource(LoadResource(nullptr, resource));
    char folder[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
    char name[MAX_PATH];
    // With a unique value of 0, GetTempFileNameA makes up a new name and creates the empty file,
    // so CREATE_ALWAYS below overwrites a file that already exists.
    ASSERT_NE(GetTempFileNameA(folder, "bas", 0, name), 0u);
    HANDLE file =
        CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes, size, &written, nullptr));
    CloseHandle(file);

    HMODULE library = LoadLibraryA(name);
    ASSERT_NE(library, nullptr);
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(library, "Answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(library, "NoSuchFunction"), nullptr);
    // A failed export lookup leaves its reason for GetLastError.
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(library));
    // The only load was released above, so the handle no longer names a module and a second free
    // is refused.
    EXPECT_FALSE(FreeLibrary(library)) << "a freed module is refused";
    EXPECT_EQ(GetProcAddress(library, "Answer"), nullptr);
    EXPECT_TRUE(DeleteFileA(name));
    EXPECT_NE(access(name, F_OK), 0);
}

TEST(Modules, PlatformLibraryNamesResolveToRegisteredStandIns)
{
    EXPECT_EQ(LoadLibraryA("test-standin.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    varnholm::win32::RegisterInProcessLibrary("test-standin.dll",
                                              {{"Answer", varnholm::win32::AsFarProc(StandInAnswer)}});
    // A full system path in upper case finds the same registration as the bare lower-case name, so
    // both loads return one handle.
    HMODULE first = LoadLibraryA("C:\\WINDOWS\\system32\\TEST-STANDIN.DLL");
    HMODULE second = LoadLibraryA("test-standin.dll");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(GetModuleHandleA("test-standin.dll"), first);
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(first, "Answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 9);
    // The registration gives only names, so a lookup by ordinal finds nothing.
    EXPECT_EQ(GetProcAddress(first, MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_TRUE(FreeLibrary(first));
    // Each of the two loads counted a reference: two frees succeed and a third is refused.
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_FALSE(FreeLibrary(second));
    varnholm::win32::UnregisterInProcessLibrary("test-standin.dll");
    // Once unregistered, the name fails to load just as it did before registration.
    EXPECT_EQ(LoadLibraryA("test-standin.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleA(nullptr));
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}

}  // namespace
