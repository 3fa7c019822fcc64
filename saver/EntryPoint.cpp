/*
 * Runs the screensaver process. It logs a start line, checks for DirectX 9, reads the mode from
 * the command line, then creates the single application object and runs it unless in configuration
 * mode. The system's screensaver-running flag is set before Create and cleared on every path after
 * it, and the application is deleted before the closing log line.
 */
#include "saver/EntryPoint.h"

#include <cstdio>

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/String.h"
#include "saver/DirectXCheck.h"
#include "saver/SaverMode.h"
#include "saver/SaverStrings.h"
#include "saver/SnowSceneApplication.h"

namespace
{

constexpr int kDirectXDialogId = 107;

String LogStartLine()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[64];
    std::snprintf(text, sizeof(text), "\n>>Log started %u/%u/%u, %u:%02u:%02u", now.wDay, now.wMonth,
                  now.wYear, now.wHour, now.wMinute, now.wSecond);
    return String(text);
}

void SetScreensaverRunning(bool running)
{
    BOOL previous = FALSE;
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, running ? TRUE : FALSE, &previous, 0);
}

// True when DirectX 9 is there; otherwise the DirectX dialog has been shown.
bool CheckDirectX(HINSTANCE instance)
{
    uint32_t version = 0;
    char text[10];
    // The packed value must be at least 9.0; for example, 8.1 with letter b packs to 0x80102,
    // which is below 0x90000.
    if (SUCCEEDED(DetectDirectXVersion(&version, text, sizeof(text))) && version >= PackedDirectX9)
    {
        Log("DX version ok\n");
        return true;
    }
    Log("DX version < 9 \n");
    if (DialogBoxParamA(instance, MAKEINTRESOURCEA(kDirectXDialogId), nullptr, &DirectXDialogProc, 0) == IDOK)
    {
        OpenWebPage(DirectXDownloadLink);
    }
    return false;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    Log(LogStartLine());
    MainSiteLink = StripPlaceholderTag(MainSiteLink);
    if (!CheckDirectX(instance))
    {
        Log("\n<<Log closed");
        return 1;
    }
    int32_t parameter = 0;
    const SaverMode mode = ParseCommandLine(&parameter);
    Log(String("Running in mode: ") + String::FromInt(mode) + "\n");

    SaverApplication* application = SnowSceneApplication::Instance();
    if (!application)
    {
        return 0;
    }
    SetScreensaverRunning(true);
    // Seeds rand() with a clock value from 0 to 32767, so the random choices differ from run to
    // run.
    srand(static_cast<unsigned>(Clock::Now() % 32768));
    if (!application->Create(instance, mode, parameter))
    {
        SetScreensaverRunning(false);
        delete application;
        Log("\n<<Log closed");
        return 0;
    }
    // In configuration mode Run is not called, and the exit code is 1.
    const int result = mode == SaverModeConfiguration ? 1 : application->Run();
    SetScreensaverRunning(false);
    delete application;
    Log("\n<<Log closed");
    return result;
}
