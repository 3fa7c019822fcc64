/*
 * Drives WinMain end to end through faked platform answers: the command line, the DirectX report,
 * the dialogs and message boxes, the registry and the clock are all set by the fixture or the
 * test. Each test runs one or more modes by their switches. It then checks the exit code, which
 * dialog templates were shown and where, what the shell was asked to open, and whether the
 * screen-saver-running flag was cleared. SetUp makes DirectX 9.0c the default, so the version
 * check passes unless a test reports otherwise. TearDown undoes every fake so the tests stay
 * independent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "platform/d3d9/in_process_library.h"
#include "saver/EntryPoint.h"
#include "saver/SaverStrings.h"
#include "saver/TemporaryFolder.h"
#include "testing_directx.h"
#include "win32_testing.h"

namespace
{

using varnholm::testing::ReportDirectX;

// Runs WinMain as the host starts the program, with the platform's answers
// set by each test and restored after it.
class EntryPointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ReportDirectX(9, 0, 'c');
        // Configuration mode reads the settings and asks Direct3D for the
        // display modes; a message box that would wait for a user is answered.
        ASSERT_FALSE(folder_.Path().empty());
        varnholm::testing::AnswerMessageBoxes(IDOK);
        varnholm::d3d9::RegisterInProcessLibrary();
    }
    void TearDown() override
    {
        varnholm::testing::ResetMessageBoxes();
        varnholm::testing::ResetDialogDriver();
        varnholm::testing::ResetCommandLine();
        varnholm::testing::RestoreDirectX();
        Clock::SetTimeSource(nullptr);
    }

    static int Run(const std::string& arguments)
    {
        // WinMain gets an empty lpCmdLine, so the switches reach it only through the faked process
        // command line, after a quoted program name.
        varnholm::testing::SetCommandLine("\"varnholm3d\" " + arguments);
        return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWNORMAL);
    }

    static BOOL ScreensaverRunning()
    {
        // Starts as TRUE so that a failed query reads as still running, and the EXPECT_FALSE
        // checks cannot pass by accident.
        BOOL running = TRUE;
        SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
        return running;
    }

    // The dialogs WinMain shows, each answered with the given button (or, with
    // 0, by closing its window).
    std::vector<int> AnswerDialogs(int button)
    {
        varnholm::testing::SetDialogDriver(
            [this, button](HWND dialog, int templateId)
            {
                // The template and the window's place are recorded before answering, because
                // answering ends the dialog.
                shown_.push_back(templateId);
                RECT placed{};
                GetWindowRect(dialog, &placed);
                placements_.push_back(placed);
                if (button == 0)
                {
                    varnholm::testing::CloseDialogWindow(dialog);
                }
                else
                {
                    varnholm::testing::ClickDialogControl(dialog, button);
                }
            });
        return shown_;
    }

    std::vector<int> shown_;
    std::vector<RECT> placements_;
    // folder_ must stay declared before registry_, whose initializer calls folder_.File; members
    // are built in declaration order.
    TemporaryFolder folder_;
    varnholm::testing::ScopedRegistry registry_{folder_.File("registry")};
};

TEST_F(EntryPointTest, PasswordChangeEndsAtOnceWithZeroAndClearsTheScreensaverFlag)
{
    // Both a large and a small number after /a end at once with 0.
    EXPECT_EQ(Run("/a 99"), 0);
    EXPECT_FALSE(ScreensaverRunning());
    EXPECT_EQ(Run("/a 1"), 0);
}

TEST_F(EntryPointTest, DirectX81ShowsTheDialogAndEndsWithOneWhicheverButton)
{
    ReportDirectX(8, 1, 0);
    const struct
    {
        int button;
        bool opensPage;
    } cases[] = {{IDOK, true}, {IDCANCEL, false}, {0, false}};
    for (const auto& c : cases)
    {
        // The records are cleared for each case because the driver appends to them across runs.
        shown_.clear();
        placements_.clear();
        AnswerDialogs(c.button);
        varnholm::testing::ShellOpenRecorder opened;
        EXPECT_EQ(Run("/s"), 1) << c.button;
        ASSERT_EQ(shown_, std::vector<int>{107}) << c.button;
        // Dialog 107 is expected at (300, 300), 390 by 131 pixels, whichever way it is closed.
        EXPECT_EQ(placements_[0].left, 300);
        EXPECT_EQ(placements_[0].top, 300);
        EXPECT_EQ(placements_[0].right - placements_[0].left, 390);
        EXPECT_EQ(placements_[0].bottom - placements_[0].top, 131);
        // Only OK asks the shell to open the download link; Cancel and closing the window open
        // nothing.
        const std::vector<std::string> expected =
            c.opensPage ? std::vector<std::string>{std::string(DirectXDownloadLink.Text())}
                        : std::vector<std::string>{};
        EXPECT_EQ(opened.Opened(), expected) << c.button;
        EXPECT_FALSE(ScreensaverRunning());
    }
}

TEST_F(EntryPointTest, UndeterminableVersionShowsTheDialogToo)
{
    varnholm::testing::ReportNoDxDiag();
    AnswerDialogs(IDCANCEL);
    // With nothing reported, the version counts as too old: the preview switch shows the same
    // dialog and ends with 1.
    EXPECT_EQ(Run("/p 1234"), 1);
    EXPECT_EQ(shown_, std::vector<int>{107});
}

TEST_F(EntryPointTest, SecondProbeFindsDirectX9WhenTheProviderTellsNothing)
{
    // The provider fails, but the second probe finds d3d9.dll, so /a runs normally and no dialog
    // appears.
    varnholm::testing::ReportNoDxDiag({{"d3d9.dll", 5, 3, 2600, 2180}});
    AnswerDialogs(IDCANCEL);
    EXPECT_EQ(Run("/a 5"), 0);
    EXPECT_TRUE(shown_.empty());
}

TEST_F(EntryPointTest, ConfigurationEndsWithOneAfterTheSettingsDialog)
{
    AnswerDialogs(IDCANCEL);
    // An empty command line and /c with a colon-joined handle both open template 113 and end with
    // 1.
    EXPECT_EQ(Run(""), 1);
    EXPECT_EQ(Run("/c:5678"), 1);
    EXPECT_EQ(shown_, (std::vector<int>{113, 113}));
    EXPECT_FALSE(ScreensaverRunning());
}

TEST_F(EntryPointTest, RandomGeneratorIsSeededWithTheClockModulo32768)
{
    // 40000 % 32768 is 7232, so the first rand() after the run must equal the first value after
    // srand(7232).
    Clock::SetTimeSource([]() -> std::uint32_t { return 40000; });
    EXPECT_EQ(Run("/a 1"), 0);
    const int first = std::rand();
    std::srand(40000 % 32768);
    EXPECT_EQ(first, std::rand());
}

TEST_F(EntryPointTest, MainSiteLinkLosesItsTagOnce)
{
    EXPECT_EQ(Run("/a 1"), 0);
    EXPECT_EQ(MainSiteLink.View().find('%'), std::string_view::npos);
    EXPECT_EQ(MainSiteLink.Length(), 155);
}

}  // namespace
