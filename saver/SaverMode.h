#pragma once
// The screensaver's modes and the command line that selects them.

#include <cstdint>

using SaverMode = int32_t;

constexpr SaverMode SaverModeFullScreen = 0;
constexpr SaverMode SaverModePreview = 1;
constexpr SaverMode SaverModeFullScreenTest = 2;
constexpr SaverMode SaverModeConfiguration = 3;
constexpr SaverMode SaverModePasswordChange = 4;

// Reads the host's switch from GetCommandLineA: "/s" (any letter but a, c, p,
// t) full screen, "/p <window>" preview, "/t" full screen, "/c[:<window>]" or
// no switch configuration, "/a <window>" password change; "-" works as "/"
// and letters in either case. parameter receives the number after the
// switch, 0 when there is none.
SaverMode ParseCommandLine(int32_t* parameter);

// The same on a given command line (the program name first).
SaverMode ParseCommandLineText(const char* commandLine, int32_t* parameter);
