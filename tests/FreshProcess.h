#pragma once
// Some tests build or read process-wide state that the engine never takes
// down (effect materials once loaded, the global statistics, caches that hold
// the first test's device): they hold only as the first test of a process of
// their own, as ctest runs every test. A plain run of the whole test program,
// --gtest_repeat or --gtest_shuffle runs them after others; they ask
// FirstTestOfTheProcess and skip, saying so, instead of failing there.

#include <gtest/gtest.h>

#include <string>

namespace fresh_process
{
namespace detail
{

inline int testsStarted = 0;

class StartCounter final : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { ++testsStarted; }
};

// Listeners may be added before the tests run: this one counts from the
// process's first test on. Google Test owns and deletes it.
inline const bool counting = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new StartCounter);
    return true;
}();

}  // namespace detail

// Whether the running test is the first this process started.
inline bool FirstTestOfTheProcess()
{
    return detail::testsStarted <= 1;
}

// Why such a test skipped: `need` says what it needs the process fresh for.
inline std::string SkipReason(const std::string& need)
{
    return "needs a process of its own, as ctest runs it (" + need + "); other tests ran before it here";
}

}  // namespace fresh_process
