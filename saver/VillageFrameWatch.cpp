/*
 * Keeps one process-wide watcher pointer: WatchVillageFrames sets it, and each ReportVillageFrame
 * calls it when it is not null.
 */
#include "saver/VillageFrameWatch.h"

namespace
{

VillageFrameWatcher installed = nullptr;

}  // namespace

void WatchVillageFrames(VillageFrameWatcher watcher)
{
    installed = watcher;
}

void ReportVillageFrame(float pathClock, float fadeOpacity)
{
    if (installed != nullptr)
        installed(pathClock, fadeOpacity);
}
