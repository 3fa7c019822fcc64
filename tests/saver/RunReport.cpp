// Linked into the test build of the program only: when the report's variable
// names a file, the program writes its run report there as it ends normally
// (RunReport.h). Its first village frames are kept as they are drawn, in
// memory held from the start, without any allocation in the frame loop.

#include "RunReport.h"

#include <array>
#include <cstdlib>
#include <fstream>

#include "d3d9_testing.h"
#include "saver/VillageFrameWatch.h"

namespace
{

std::array<run_report::VillageFrame, run_report::ReportedFrames> frames;
std::size_t frameCount = 0;

void KeepFrame(float pathClock, float fadeOpacity)
{
    if (frameCount < frames.size())
        frames[frameCount++] = {pathClock, fadeOpacity};
}

struct RunReportWriter
{
    RunReportWriter() { WatchVillageFrames(&KeepFrame); }
    ~RunReportWriter()
    {
        const char* file = std::getenv(run_report::Variable);
        if (file == nullptr)
            return;
        std::ofstream report(file);
        report << "resets " << varnholm::testing::DeviceResetCalls() << "\n";
        for (std::size_t i = 0; i < frameCount; ++i)
            report << "frame " << frames[i].pathClock << " " << frames[i].fadeOpacity << "\n";
    }
} writer;

}  // namespace
