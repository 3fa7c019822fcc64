#pragma once
// The snowy village screensaver: the one application the program makes.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/List.h"
#include "render/DrawContext.h"
#include "render/Light.h"
#include "saver/SaverApplication.h"
#include "saver/SceneProps.h"
#include "saver/Sound.h"
#include "saver/VillageParts.h"
#include "scene/ParticleEmitter.h"
#include "scene/RenderQueue.h"
#include "scene/Scene.h"
#include "scene/TraversalContext.h"
#include "saver/Settings.h"

class SnowSceneApplication : public SaverApplication
{
public:
    // The one application, made on the first call and the same on later ones;
    // null when memory runs out. Deleting it lets a later call make a new one.
    static SaverApplication* Instance();
    ~SnowSceneApplication() override;

    // F4's release switches the village pass's occlusion tests on and off.
    void OnInputEvent(InputEvent event) override;

protected:
    SnowSceneApplication();

    // The shell's reader stays visible beside the scene's own keys.
    using SaverApplication::ReadSceneProps;
    void ReadSceneProps(const PropsMap& root) override;
    // Search folders, effects, the sound start-up, input again, the text
    // font again. Always true: a missing medium only loses what it gives.
    bool LoadScene() override;
    // Before each frame: the music fades in, the snow follows the camera and
    // drops what has fallen too far, the lamps blink.
    bool UpdateScene() override;
    // Inside the frame: the village through the render queue, the planes,
    // the lamp glows and the snow.
    bool RenderSceneContent() override;
    void OnCameraPathChanged() override { SetupSnow(); }
    void Shutdown() override;

    // Places the snow generator ahead of the camera and fills it with half its
    // budget of flakes; nothing without a generator.
    void SetupSnow();

    // The snow scene's own settings first, then the shell's.
    bool LoadSettings() override;
    bool SaveSettings() override;
    // The snow scene's controls first; then always the shell's part, whose
    // result this is.
    INT_PTR SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;

    SnowSettings snowSettings_;
    SnowSceneProps snowProps_;
    // Started when the scene has loaded; the music's volume follows it.
    Stopwatch musicFade_;
    // The playing music; 0 when none plays.
    HSAMPLE music_ = 0;

private:
    // The emitter that holds and draws the lamp glows; it never spawns.
    class LampEmitter : public ParticleEmitter
    {
    public:
        void Reset();
    };

    // The village from Scene.props' Model, updated once, materials prepared.
    void LoadVillage();
    // The light, the lamp emitter, planes, lamps and snow taken apart, the
    // snow set up and the animations started.
    void SetUpVillageContent();
    // The village's materials: two-layer materials get the fog-tinted colour
    // and the specular power.
    void PrepareMaterials(SceneNode& node);
    ParticleEmitter* SnowEmitter() const;
    void FollowCamera();
    void CullSnow();
    void BlinkLamps();

    Scene village_;
    // Nodes taken out of the village, owned here: the snow generator, the
    // planes (drawn after the village) and the lamps (whose material the
    // glows use), with each glow's blink group.
    std::unique_ptr<SceneNode> snowGenerator_;
    VillageParts villageParts_;
    LampEmitter lampEmitter_;
    // The snow's spawn frame: the world matrix at the camera.
    DrawContext snowSpawnContext_;
    // The frame's light and pass context, made once. The render queue is the
    // frame's own: clearing a queue keeps the items it sorted by effect or
    // texture (with occlusion switched off) until the queue dies.
    SharedPtr<Light> specularLight_;
    TraversalContext villagePass_;
    std::uint64_t lastCull_ = ~std::uint64_t{0};
    bool firstFrame_ = true;
};

// Whether the village pass runs its occlusion tests; F4 switches it.
bool OcclusionSwitch();
