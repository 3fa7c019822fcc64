#pragma once
// The process entry function the screensaver host starts.

#include "windows.h"

// Checks for DirectX 9, reads the host's switch, creates and runs the
// application and returns the exit code: 1 after the DirectX dialog, the
// settings dialog or a run; 0 when the application could not be created.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
