// Linked into the test build of the program only: when
// VARNHOLM_TEST_RESET_REPORT names a file, the program writes there, as it
// ends normally, how often it asked its device to reset. A device reset shows
// in no frame (the textures are made again from memory), so a test of the
// running program learns of one from this report.

#include <cstdlib>
#include <fstream>

#include "d3d9_testing.h"

namespace
{

struct ResetReport
{
    ~ResetReport()
    {
        if (const char* file = std::getenv("VARNHOLM_TEST_RESET_REPORT"))
        {
            std::ofstream(file) << varnholm::testing::DeviceResetCalls() << "\n";
        }
    }
} report;

}  // namespace
