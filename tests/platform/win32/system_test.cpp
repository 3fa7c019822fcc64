/*
 * Checks the command line, shell opening, system parameters, thread priority, the system folder
 * and screen size. The command line is tested both as the process gives it and as set through a
 * testing seam. A recorder lists the addresses ShellExecuteA opened.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "win32_testing.h"
#include "windows.h"

namespace
{

TEST(CommandLine, TheProcessLineQuotesTheProgramName)
{
    const std::string line = GetCommandLineA();
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line[0], '"');
    // The program's name appears inside quotes, right before the closing quote.
    EXPECT_NE(line.find("win32_system_test\""), std::string::npos) << line;
}

TEST(CommandLine, TheTestSeamSetsTheText)
{
    varnholm::testing::SetCommandLine("\"C:\\varnholm3d.scr\" /p 1234");
    EXPECT_STREQ(GetCommandLineA(), "\"C:\\varnholm3d.scr\" /p 1234");
    // After the reset, the process's own quoted line is back.
    varnholm::testing::ResetCommandLine();
    EXPECT_EQ(GetCommandLineA()[0], '"');
}

TEST(Shell, OpensTheAddressWithoutTrailingBlanks)
{
    varnholm::testing::ShellOpenRecorder recorder;
    const std::string padded = "https://www.example.com/   " + std::string(100, ' ');
    // A ShellExecuteA result above 32 means success, and 32 or below means failure. The blanks
    // after the address are dropped before it is opened.
    EXPECT_GT(reinterpret_cast<INT_PTR>(
                  ShellExecuteA(nullptr, "open", padded.c_str(), nullptr, nullptr, SW_SHOWNORMAL)),
              32);
    EXPECT_LE(
        reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", "    ", nullptr, nullptr, SW_SHOWNORMAL)),
        32);
    EXPECT_LE(
        reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "print", "x.txt", nullptr, nullptr, SW_SHOWNORMAL)),
        32);
    // Only the trimmed address was opened: the all-blank address and the "print" verb were
    // refused.
    EXPECT_EQ(recorder.Opened(), std::vector<std::string>{"https://www.example.com/"});
}

TEST(System, ScreensaverRunningFlagReportsThePreviousState)
{
    // Starts at 7, so the check below shows the call really wrote FALSE.
    BOOL previous = 7;
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, &previous, 0));
    EXPECT_EQ(previous, FALSE);
    BOOL running = FALSE;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0));
    EXPECT_EQ(running, TRUE);
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, &previous, 0));
    EXPECT_EQ(previous, TRUE);
    // A null pointer for the previous state is accepted.
    EXPECT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0));
    // An action that is not known fails.
    EXPECT_FALSE(SystemParametersInfoA(0x1234, 0, nullptr, 0));
}

TEST(System, LoweringTheThreadPriorityAffectsOnlyThatThread)
{
    BOOL lowered = FALSE;
    int seen = 0;
    std::thread(
        [&]
        {
            lowered = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
            seen = GetThreadPriority(GetCurrentThread());
        })
        .join();
    EXPECT_TRUE(lowered);
    EXPECT_EQ(seen, THREAD_PRIORITY_IDLE);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    // 3 is not one of the priority levels, so it is refused.
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 3)) << "not a priority level";
    EXPECT_FALSE(SetThreadPriority(reinterpret_cast<HANDLE>(0x1234), THREAD_PRIORITY_IDLE));
}

TEST(System, SystemDirectoryAndDesktopSize)
{
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::strlen(folder), length);
    // A 1-byte buffer is too small: the call returns the size needed including the terminator,
    // which is length + 1.
    EXPECT_EQ(GetSystemDirectoryA(folder, 1), length + 1);
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
    // An unknown metric gives 0.
    EXPECT_EQ(GetSystemMetrics(9999), 0);
}

}  // namespace
