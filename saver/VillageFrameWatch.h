#pragma once
// Who hears of each village frame the saver draws: the path clock at which
// the frame was made and the black fade drawn over it. A test build of the
// program installs a watcher to judge the fades on the program's own clock,
// which no screenshot can place; the program itself installs none, and a
// frame then costs one test of a null pointer.

// The path clock (path time units) of a frame, and the opacity of the black
// fade drawn over it: 0 when there was none.
using VillageFrameWatcher = void (*)(float pathClock, float fadeOpacity);

// Installs the watcher (null: none). Install it before the run starts: the
// frame loop reads it without a lock.
void WatchVillageFrames(VillageFrameWatcher watcher);

// Tells the watcher, when there is one, of a frame drawn.
void ReportVillageFrame(float pathClock, float fadeOpacity);
