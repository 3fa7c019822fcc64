#include "saver/SaverApplication.h"

#include "foundation/Log.h"

namespace
{

SaverApplication* currentApplication = nullptr;

}  // namespace

SaverApplication* CurrentSaverApplication()
{
    return currentApplication;
}

SaverApplication::SaverApplication()
{
    currentApplication = this;
}

SaverApplication::~SaverApplication()
{
    if (currentApplication == this)
    {
        currentApplication = nullptr;
    }
}

INT_PTR CALLBACK SaverApplication::ForwardSettingsDialog(HWND dialog, UINT message, WPARAM wParam,
                                                         LPARAM lParam)
{
    return currentApplication ? currentApplication->SettingsDialogProc(dialog, message, wParam, lParam)
                              : FALSE;
}

bool SaverApplication::CreateSaverWindow()
{
    // Full screen and preview draw into the saver window, which comes with the
    // device framework; until then those modes cannot start.
    return mode_ == SaverModeConfiguration;
}

bool SaverApplication::Create(HINSTANCE instance, SaverMode mode, int32_t parameter)
{
    Log("Create function entered\n");
    parameter_ = parameter;
    mode_ = mode;
    instance_ = instance;
    LoadSettings();
    if (!CreateSaverWindow())
    {
        return false;
    }
    if (mode_ == SaverModeConfiguration)
    {
        RunSettingsDialog();
        return true;
    }
    return true;
}

int SaverApplication::Run()
{
    return 1;
}
