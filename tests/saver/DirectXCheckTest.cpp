/*
 * Checks how DetectDirectXVersion turns a reported DirectX version into a packed number and a
 * text. It uses the fakes from testing_directx.h: ReportDirectX answers as the diagnostics
 * provider would, and ReportNoDxDiag leaves only the listed system files to decide. As the
 * expectations show, the major number sits from bit 16, the minor from bit 8, and the letter's
 * place in the alphabet in the low byte, so 9.0c is 0x90003 and 8.1b is 0x80102. Each test sets
 * its reports first, and TearDown restores the platform afterwards so no report leaks into the
 * next test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "saver/DirectXCheck.h"
#include "testing_directx.h"

namespace
{

using varnholm::testing::ReportDirectX;
using varnholm::testing::ReportNoDxDiag;

class DirectXCheckTest : public ::testing::Test
{
protected:
    void TearDown() override { varnholm::testing::RestoreDirectX(); }

    struct Detected
    {
        HRESULT result;
        uint32_t packed;
        std::string text;
    };
    static Detected Detect()
    {
        // Both outputs start with values the call must overwrite, so a matching result cannot be
        // left over from the setup.
        uint32_t packed = 0xDEAD;
        char text[10] = "garbage";
        const HRESULT result = DetectDirectXVersion(&packed, text, sizeof(text));
        return {result, packed, text};
    }
};

TEST_F(DirectXCheckTest, DxDiagVersionIsPackedWithItsLetter)
{
    ReportDirectX(9, 0, 'c');
    const Detected detected = Detect();
    EXPECT_EQ(detected.result, S_OK);
    EXPECT_EQ(detected.packed, 0x90003u);
    EXPECT_EQ(detected.text, "9.0c");
    // 9.0c must come out at or above PackedDirectX9, the threshold the packed value is compared
    // against.
    EXPECT_GE(detected.packed, PackedDirectX9);
}

TEST_F(DirectXCheckTest, UpperCaseLetterIsPackedLowerAndShownAsReported)
{
    // 'C' and 'c' pack to the same 3, while the text keeps the letter as it was reported.
    ReportDirectX(9, 0, 'C');
    const Detected detected = Detect();
    EXPECT_EQ(detected.packed, 0x90003u);
    EXPECT_EQ(detected.text, "9.0C");
}

TEST_F(DirectXCheckTest, OlderDxDiagVersionIsBelowNine)
{
    // A letter of 0 means none: the low byte stays 0 and the text ends after the minor number.
    ReportDirectX(8, 1, 0);
    const Detected detected = Detect();
    EXPECT_EQ(detected.result, S_OK);
    EXPECT_EQ(detected.packed, 0x80100u);
    EXPECT_EQ(detected.text, "8.1");
    EXPECT_LT(detected.packed, PackedDirectX9);
}

TEST_F(DirectXCheckTest, WithoutDxDiagTheSystemFilesDecide)
{
    using File = varnholm::testing::SystemFile;
    const File ddraw7 = {"ddraw.dll", 4, 7, 0, 700};
    const struct
    {
        std::vector<File> files;
        uint32_t packed;
        const char* text;
    } cases[] = {
        {{{"ddraw.dll", 4, 2, 0, 95}}, 0x10000, "1.0"},
        {{{"ddraw.dll", 4, 2, 0, 94}}, 0, "0.0"},
        {{{"ddraw.dll", 4, 4, 0, 68}, {"d3drg8x.dll", 4, 4, 0, 70}}, 0x30001, "3.0a"},
        {{ddraw7}, 0x70000, "7.0"},
        {{{"ddraw.dll", 4, 8, 0, 400}}, 0x80000, "8.0"},
        {{{"ddraw.dll", 5, 1, 2258, 400}}, 0x80000, "8.0"},
        {{{"ddraw.dll", 5, 1, 2258, 399}}, 0x70000, "7.0"},
        {{ddraw7, {"d3d8.dll", 4, 8, 1, 881}}, 0x80100, "8.1"},
        {{ddraw7, {"d3d8.dll", 5, 1, 2600, 881}}, 0x80100, "8.1"},
        {{ddraw7, {"d3d8.dll", 5, 1, 2600, 901}}, 0x80101, "8.1a"},
        // A major word other than 4 or 5 meets neither minimum.
        {{ddraw7, {"d3d8.dll", 6, 0, 0, 0}}, 0x70000, "7.0"},
        {{ddraw7, {"mpg2splt.ax", 6, 3, 1, 885}}, 0x80102, "8.1b"},
        {{ddraw7, {"dpnet.dll", 5, 2, 3677, 134}}, 0x80200, "8.2"},
        // A later row overrides an earlier one even when its version is lower.
        {{{"d3d8.dll", 5, 1, 2600, 901}, {"mpg2splt.ax", 6, 3, 1, 885}, {"dpnet.dll", 5, 2, 3677, 134}},
         0x80200,
         "8.2"},
        {{ddraw7, {"d3d9.dll", 0, 0, 0, 1}}, 0x90000, "9.0"},
    };
    // Each row replaces the whole set of reported files, so no row sees another row's files; the
    // text doubles as the failure label.
    for (const auto& c : cases)
    {
        ReportNoDxDiag(c.files);
        const Detected detected = Detect();
        EXPECT_EQ(detected.result, S_OK) << c.text;
        EXPECT_EQ(detected.packed, c.packed) << c.text;
        EXPECT_EQ(detected.text, c.text);
    }
}

TEST_F(DirectXCheckTest, NoVersionInformationAtAllGivesZeroAndSucceeds)
{
    // With neither the provider nor any file, the call still succeeds and gives 0 packed, shown as
    // 0.0.
    ReportNoDxDiag();
    const Detected detected = Detect();
    EXPECT_EQ(detected.result, S_OK);
    EXPECT_EQ(detected.packed, 0u);
    EXPECT_EQ(detected.text, "0.0");
}

TEST_F(DirectXCheckTest, TextIsTruncatedToItsCapacityAndOutputsMayBeAbsent)
{
    ReportDirectX(9, 0, 'c');
    // The three bytes hold no terminator at the start; the expected "9." shows the call writes at
    // most two characters and then a terminator.
    char text[3] = {'x', 'x', 'x'};
    EXPECT_EQ(DetectDirectXVersion(nullptr, text, sizeof(text)), S_OK);
    EXPECT_STREQ(text, "9.");
    uint32_t packed = 0;
    // Each output may be null on its own, and a null text with capacity 0 still gets packed filled
    // in.
    EXPECT_EQ(DetectDirectXVersion(&packed, nullptr, 0), S_OK);
    EXPECT_EQ(packed, 0x90003u);
}

TEST_F(DirectXCheckTest, DxDiagProbeNeedsAllThreeValues)
{
    ReportNoDxDiag({{"d3d9.dll", 5, 3, 2600, 2180}});
    // The preset values show that the failed provider query leaves its outputs alone, while the
    // file probe finds d3d9.dll and answers 9.0.
    DWORD major = 7;
    DWORD minor = 7;
    char letter = 'x';
    EXPECT_TRUE(FAILED(QueryDxDiagVersion(&major, &minor, &letter)));
    EXPECT_EQ(major, 7u);
    EXPECT_EQ(QueryDllVersions(&major, &minor, &letter), S_OK);
    EXPECT_EQ(major, 9u);
    EXPECT_EQ(minor, 0u);
}

}  // namespace
