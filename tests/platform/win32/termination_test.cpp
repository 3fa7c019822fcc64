// Every way the platform layer starts SDL leaves SIGTERM and SIGINT alone: a
// program that has opened its window or its Direct3D object still ends when
// it is told to, instead of turning the signal into an event no one reads.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "d3d9.h"
#include "windows.h"

namespace
{

struct Start
{
    const char* name;
    std::function<bool()> run;
};

const Start starts[] = {
    {"screen metrics", [] { return GetSystemMetrics(SM_CXSCREEN) > 0; }},
    {"Direct3D",
     []
     {
         IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
         return direct3d != nullptr;  // kept: the process ends by the signal
     }},
};

// Runs `start` in a child, then sends the child `signal`; returns how it ended.
int EndingOfChild(const Start& start, int signal)
{
    const pid_t child = fork();
    if (child == 0)
    {
        if (!start.run())
            _exit(2);
        raise(signal);
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

class TerminationTest : public testing::TestWithParam<int>
{
};

TEST_P(TerminationTest, TheSignalEndsTheProcessAfterEveryStart)
{
    for (const Start& start : starts)
    {
        const int status = EndingOfChild(start, GetParam());
        ASSERT_NE(status, 2 << 8) << start.name << " could not start";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam())
            << start.name << ": the signal was swallowed (exit status " << status << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationTest, testing::Values(SIGTERM, SIGINT));

}  // namespace
