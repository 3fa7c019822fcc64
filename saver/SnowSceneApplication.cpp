/*
 * Fits the snow scene into the saver shell as a lazily made singleton. Its overrides do the
 * snow-specific work first and then hand settings, dialog messages and input to SaverApplication.
 * LoadScene adds the media folders before loading the village, then starts sound and takes input
 * again. A file-scope flag that F4 toggles is read through OcclusionSwitch by the render pass.
 */
#include "saver/SnowSceneApplication.h"

#include <new>

#include "foundation/Log.h"
#include "gui/FontManager.h"
#include "render/EffectManager.h"
#include "render/TextureManager.h"
#include "saver/SettingsDialog.h"
#include "saver/Sound.h"

namespace
{
SnowSceneApplication* instance = nullptr;
// Starts on, so occlusion tests run until F4 is first released.
bool occlusionSwitch = true;
constexpr std::int32_t kF4ScanCode = 62;
}  // namespace

bool OcclusionSwitch()
{
    return occlusionSwitch;
}

SnowSceneApplication::SnowSceneApplication()
{
    initialEye_ = Vector3(0.0f, 100.0f, 100.0f);
}

SaverApplication* SnowSceneApplication::Instance()
{
    if (!instance)
    {
        // With nothrow new, a failed allocation leaves instance null, and the next call tries
        // again.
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
    // A temporary dialog object is made for each message. It holds only a reference to
    // snowSettings_, so edits persist between messages.
    SnowSettingsDialog(snowSettings_).HandleMessage(dialog, message, wParam, lParam);
    return SaverApplication::SettingsDialogProc(dialog, message, wParam, lParam);
}

void SnowSceneApplication::OnInputEvent(InputEvent event)
{
    // Toggled on key-up only, so one press flips it once; the event still reaches the shell.
    if (event.kind == InputKeyUp && event.value == kF4ScanCode)
        occlusionSwitch = !occlusionSwitch;
    SaverApplication::OnInputEvent(event);
}

void SnowSceneApplication::ReadSceneProps(const PropsMap& root)
{
    ReadSnowSceneProps(root, snowProps_);
    fogEnable_ = snowProps_.FogEnable;
    // Every emitter's step, the village's own and the snow's, runs at this rate.
    ParticleTimeFactor = snowProps_.DT;
}

bool SnowSceneApplication::LoadScene()
{
    TheEffectManager.GetSearchPath().Add(MediaRef("Media/Shaders"));
    TheTextureManager.Add(MediaRef("Media/Txt"));
    TheTextureManager.Add(MediaRef("Media/LightMap"));
    // Materials load only when the snow settings allow shaders; the folders are added either way.
    if (snowSettings_.UseShaders)
        TheEffectManager.LoadMaterials();

    LoadVillage();
    music_ = StartSound(Window(), settings_.Music, &mediaArchive_);
    SetUpVillageContent();

    // The first Init ran before the scene: the devices are taken again now
    // that the window has its device and full-screen mode.
    inputDevice_.Init(kInputCooperation, kInputCooperation);
    // A failed font load is only logged, and LoadScene still returns true.
    if (!TheFontManager.LoadFont(MediaRef("media/fonts/sylfaen.fs")).Equals(StatusOk))
        Log("Error: Sylfaen font loading failed\n");
    // Restarted last, so the music fade-in counts from the end of loading.
    musicFade_.Restart();
    return true;
}

void SnowSceneApplication::Shutdown()
{
    ShutdownSound(Mode());
}
