/*
 * Tests two tool-side helpers. One is ParallelFor, which must run every index exactly once
 * whatever the worker count and pass an item's exception back to its caller. The other is
 * MediaOutput, which records the files it writes in a list file. On the next run it removes only
 * those files, and only inside its stage folder. The thread tests change a process-wide worker
 * setting and set it back to 0 afterwards, so later tests do not run with their counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "MediaOutput.h"
#include "ParallelFor.h"
#include "data/TempFolder.h"

using varnholm::media::MediaOutput;

namespace
{

TEST(ParallelForTest, RunsEveryItemOnceOnAnyThreadCount)
{
    for (const int threads : {1, 3, 8})
    {
        varnholm::media::SetWorkerThreads(threads);
        // Atomic counters, because items may run concurrently on different threads.
        std::vector<std::atomic<int>> runs(1000);
        varnholm::media::ParallelFor(runs.size(), [&](size_t i) { ++runs[i]; });
        for (size_t i = 0; i < runs.size(); ++i)
            ASSERT_EQ(runs[i], 1) << "item " << i << " with " << threads << " threads";
    }
    varnholm::media::SetWorkerThreads(0);
}

TEST(ParallelForTest, AnItemsExceptionReachesTheCaller)
{
    varnholm::media::SetWorkerThreads(4);
    EXPECT_THROW(varnholm::media::ParallelFor(100,
                                              [](size_t i) {
                                                  if (i == 37)
                                                      throw std::runtime_error("item 37");
                                              }),
                 std::runtime_error);
    varnholm::media::SetWorkerThreads(0);
}

TEST(MediaOutputTest, NextRunRemovesWhatTheLastWroteAndNothingElse)
{
    TempFolder folder;
    const std::filesystem::path stage = folder.Path() / "stage";
    const std::filesystem::path list = folder.Path() / "tool.files";
    const std::string outside = folder.Write("keep.txt", "mine");
    const std::string beside = folder.Write("stage/Media/other.txt", "another tool's");
    {
        MediaOutput output(stage, list);
        output.RemovePrevious();
        output.Write("Media/Txt/a.png", {1, 2, 3});
        output.Write("Media/b.UDF", {4});
        output.Finish();
        // 3 bytes for a.png plus 1 for b.UDF.
        EXPECT_EQ(output.BytesWritten(), 4u);
    }
    EXPECT_TRUE(std::filesystem::exists(stage / "Media/Txt/a.png"));
    // Finished files keep no .part temporary beside them.
    EXPECT_FALSE(std::filesystem::exists(stage / "Media/Txt/a.png.part"));
    // A list naming a file outside the stage (a damaged or foreign list) removes nothing there.
    folder.Write("tool.files", "Media/Txt/a.png\n../keep.txt\nMedia/b.UDF\n");
    MediaOutput second(stage, list);
    second.RemovePrevious();
    // Both listed files inside the stage are removed, and so is the list itself.
    EXPECT_FALSE(std::filesystem::exists(stage / "Media/Txt/a.png"));
    EXPECT_FALSE(std::filesystem::exists(stage / "Media/b.UDF"));
    EXPECT_FALSE(std::filesystem::exists(list));
    EXPECT_TRUE(std::filesystem::exists(outside));
    // Neither the out-of-stage entry nor a file this tool never wrote is touched.
    EXPECT_TRUE(std::filesystem::exists(beside));
}

}  // namespace
