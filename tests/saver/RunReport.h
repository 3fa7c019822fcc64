#pragma once
// What the test build of the program (RunReport.cpp) reports as it ends
// normally, to the file that the environment variable VARNHOLM_TEST_RUN_REPORT
// names: what a test cannot learn from the screen. Text lines:
//   "resets <n>"            how often the program asked its device to reset
//                           (a reset shows in no frame: the textures are made
//                           again from memory);
//   "frame <clock> <fade>"  one line for each of its first village frames, in
//                           order: the path clock the frame was made at and
//                           the opacity of the black fade drawn over it (0
//                           when none was).

#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace run_report
{

inline constexpr const char* Variable = "VARNHOLM_TEST_RUN_REPORT";

// How many of the first village frames are reported: at the 200 frames a
// second the small scene runs at, some 40 s of the tour.
inline constexpr std::size_t ReportedFrames = 8192;

struct VillageFrame
{
    float pathClock = 0.0f;
    float fadeOpacity = 0.0f;
};

struct Report
{
    std::optional<int> resets;  // none when the report has no such line
    std::vector<VillageFrame> frames;
};

// The report of that text; lines it does not know are left out.
inline Report Parse(const std::string& text)
{
    Report report;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        int resets = 0;
        VillageFrame frame;
        if (key == "resets" && fields >> resets)
            report.resets = resets;
        else if (key == "frame" && fields >> frame.pathClock >> frame.fadeOpacity)
            report.frames.push_back(frame);
    }
    return report;
}

}  // namespace run_report
