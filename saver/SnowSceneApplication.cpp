#include "saver/SnowSceneApplication.h"

#include <new>

#include "saver/SettingsDialog.h"

namespace
{
SnowSceneApplication* instance = nullptr;
}

SaverApplication* SnowSceneApplication::Instance()
{
    if (!instance)
    {
        instance = new (std::nothrow) SnowSceneApplication();
    }
    return instance;
}

SnowSceneApplication::~SnowSceneApplication()
{
    if (instance == this)
    {
        instance = nullptr;
    }
}

bool SnowSceneApplication::LoadSettings()
{
    snowSettings_.Load();
    return SaverApplication::LoadSettings();
}

bool SnowSceneApplication::SaveSettings()
{
    snowSettings_.Save();
    return SaverApplication::SaveSettings();
}

INT_PTR SnowSceneApplication::SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    SnowSettingsDialog(snowSettings_).HandleMessage(dialog, message, wParam, lParam);
    return SaverApplication::SettingsDialogProc(dialog, message, wParam, lParam);
}
