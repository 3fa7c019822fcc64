/*
 * Checks how ParseCommandLineText picks a saver mode from the switch letter after the program
 * name, and which number it writes through its out-parameter. The table covers quoting, case, '-'
 * or '/', an optional colon, and a missing switch. The other tests cover numbers too large for 32
 * bits and a null line. By the table, no switch gives configuration, unknown letters give full
 * screen, and a missing number gives 0.
 */
#include <gtest/gtest.h>

#include "saver/SaverMode.h"

namespace
{

TEST(SaverModeTest, CommandLineTable)
{
    // Each row holds the full command line, the mode expected, and the number expected in the
    // out-parameter.
    const struct
    {
        const char* commandLine;
        SaverMode mode;
        int32_t parameter;
    } cases[] = {
        {"\"C:\\Saver\\varnholm3d.scr\"", SaverModeConfiguration, 0},
        {"varnholm3d", SaverModeConfiguration, 0},
        {"", SaverModeConfiguration, 0},
        {"\"varnholm3d\" /p 1234", SaverModePreview, 1234},
        {"\"varnholm3d\" -P1234", SaverModePreview, 1234},
        {"\"varnholm3d\" /p:1234", SaverModePreview, 1234},
        {"\"varnholm3d\" /p", SaverModePreview, 0},
        {"\"varnholm3d\" /c:5678", SaverModeConfiguration, 5678},
        {"\"varnholm3d\" /c", SaverModeConfiguration, 0},
        {"\"varnholm3d\" /C 12", SaverModeConfiguration, 12},
        {"\"varnholm3d\" /s", SaverModeFullScreen, 0},
        {"\"varnholm3d\" /S", SaverModeFullScreen, 0},
        {"\"varnholm3d\" /x", SaverModeFullScreen, 0},
        {"\"varnholm3d\" /1", SaverModeFullScreen, 0},
        {"\"varnholm3d\" /", SaverModeFullScreen, 0},
        {"\"varnholm3d\" /t", SaverModeFullScreenTest, 0},
        {"\"varnholm3d\" -T", SaverModeFullScreenTest, 0},
        {"\"varnholm3d\" /a 99", SaverModePasswordChange, 99},
        {"\"varnholm3d\" /A", SaverModePasswordChange, 0},
        // The program name is skipped up to its closing quote or first blank only.
        {"\"C:\\My Saver\\a-b.scr\" /s", SaverModeFullScreen, 0},
        {"C:\\saver-x.scr", SaverModeConfiguration, 0},
        {"C:\\saver-x.scr /p 7", SaverModePreview, 7},
        {"\"unterminated", SaverModeConfiguration, 0},
        // The digit search steps over letters and blanks; digits end at the first non-digit.
        {"\"varnholm3d\" /p window 42x7", SaverModePreview, 42},
        // Text before the switch is skipped.
        {"\"varnholm3d\" junk /t", SaverModeFullScreenTest, 0},
    };
    for (const auto& c : cases)
    {
        // Starts at -1, a value no row expects, so a row expecting 0 proves the parser wrote it
        // rather than left it alone.
        int32_t parameter = -1;
        // The command line is streamed after each check so a failing row names itself.
        EXPECT_EQ(ParseCommandLineText(c.commandLine, &parameter), c.mode) << c.commandLine;
        EXPECT_EQ(parameter, c.parameter) << c.commandLine;
    }
}

// 2147483648 is one past the largest int32_t, so the expected result is clamped at 2147483647
// rather than wrapped to a negative number; the forty-digit case checks the same clamp after a
// colon switch.
TEST(SaverModeTest, NumbersBeyondThirtyTwoBitsSaturateInsteadOfOverflowing)
{
    int32_t parameter = 0;
    EXPECT_EQ(ParseCommandLineText("\"s\" /p 2147483647", &parameter), SaverModePreview);
    EXPECT_EQ(parameter, 2147483647);
    EXPECT_EQ(ParseCommandLineText("\"s\" /p 2147483648", &parameter), SaverModePreview);
    EXPECT_EQ(parameter, 2147483647);
    EXPECT_EQ(ParseCommandLineText("\"s\" /c:99999999999999999999999999999999999999", &parameter),
              SaverModeConfiguration);
    EXPECT_EQ(parameter, 2147483647);
}

TEST(SaverModeTest, NullCommandLineMeansConfiguration)
{
    // Starts at 7, so the expected 0 shows a null line still resets the parameter as well as
    // choosing configuration.
    int32_t parameter = 7;
    EXPECT_EQ(ParseCommandLineText(nullptr, &parameter), SaverModeConfiguration);
    EXPECT_EQ(parameter, 0);
}

}  // namespace
