// The content half of the saver application: the start-up content (media,
// loading screen, scene parameters, camera, fonts, first camera path, scene
// load), the camera step and the frame content around the scene's own, and
// the full-area quads of the loading screen and the fades.

#include <bit>
#include <cstdio>
#include <memory>

#include "data/PropsNode.h"
#include "data/PropsParser.h"
#include "data/Stream.h"
#include "device/DeviceStateCache.h"
#include "foundation/Log.h"
#include "gui/FontManager.h"
#include "gui/TextBox.h"
#include "gui/WindowManager.h"
#include "render/Texture.h"
#include "render/TextureManager.h"
#include "scene/Scene.h"
#include "scene/TraversalContext.h"
#include "saver/OverlayTexts.h"
#include "saver/SaverApplication.h"
#include "saver/ScreenQuads.h"
#include "saver/VillageFrameWatch.h"

namespace
{

using Cache = DeviceStateCache;

// Length of the loading picture's fade-out after the scene loads. At 50 ms the picture is drawn at
// 1 - 50/200 = 0.75 opacity.
constexpr float kLoadingFadeMs = 200.0f;

// A float render state (fog start and end) takes the value's bits.
DWORD FloatBits(float value)
{
    // Direct3D reads a float render state as the float's raw bits. A numeric conversion would
    // store 10.5 as 10.
    return std::bit_cast<DWORD>(value);
}

}  // namespace

SceneLoadOptions SaverSceneLoadOptions()
{
    // A screensaver runs in whatever folder its host starts it in: normal
    // maps made from height maps stay in memory instead of landing there.
    SceneLoadOptions options;
    // Clears only the save flag and keeps every other default.
    options.flags &= ~SceneLoadOptions::SaveNormalMaps;
    return options;
}

FileRef SaverApplication::MediaRef(const String& path)
{
    FileRef ref(path);
    ref.kinds = FileRef::KindDisk | FileRef::KindArchive;
    // The ref points at mediaArchive_, so it must not outlive the application.
    ref.provider = &mediaArchive_;
    return ref;
}

bool SaverApplication::CreateContent()
{
    // The media archive is read from the program's own resource.
    FileRef program;
    program.kinds = FileRef::KindResource;
    program.resourceId = MediaArchive::ResourceId;
    // Without the archive the loose files under the working folder still serve.
    mediaArchive_.Load(program);

    const Rect area = GetRenderArea();
    // The overlays scale against 1024 pixels: an area 1280 wide gives 1.25, and one 800 wide gives
    // 0.78125.
    screenScale_ = static_cast<float>(area.width) * (1.0f / 1024.0f);

    TextureRequest loadingRequest;
    loadingRequest.file = MediaRef(mediaRoot_ + "/loading.jpg");
    Texture* loadingPicture = TheTextureManager.GetTexture(loadingRequest);
    // Drawn at full opacity before the slow work, so the screen shows the picture while the scene
    // loads.
    DrawLoadingScreen(loadingPicture, 1.0f);

    ReadSceneProps();
    // The clear colour is taken only after the props are read. Without a props file it keeps
    // sceneProps_'s own value.
    clearColor_ = sceneProps_.BgColor;

    // Input has to exist before the free camera attaches to it.
    inputDevice_.Init(kInputCooperation, kInputCooperation);
    freeCamera_.AttachInput(&inputDevice_, sceneProps_.CamSpeed, 1.0f);
    // The eye starts at initialEye_, looking down +Z with +Y up, until a camera path moves it.
    freeCamera_.SetPosition(initialEye_.x, initialEye_.y, initialEye_.z);
    freeCamera_.SetDirection(0.0f, 0.0f, 1.0f);
    freeCamera_.SetUp(0.0f, 1.0f, 0.0f);

    const String textFont = mediaRoot_ + "/Fonts/sylfaen.fs";
    // Start-up fails without the text font, and the loading picture is released first. A missing
    // second font is only logged.
    if (!TheFontManager.LoadFont(MediaRef(textFont)).Equals(StatusOk))
    {
        Log("Error: Sylfaen font loading failed\n");
        std::fprintf(stderr, "varnholm3d: the font \"%s\" could not be loaded\n", textFont.Text());
        if (loadingPicture != nullptr)
            loadingPicture->Release();
        return false;
    }
    if (!TheFontManager.LoadFont(MediaRef(mediaRoot_ + "/Fonts/64font.fs")).Equals(StatusOk))
        Log("Error: 64font loading failed\n");

    CreateOverlays();

    // The window manager hears each input event after the application.
    inputDevice_.AddListener(&TheWindowManager);
    inputDevice_.AddListener(this);

    tour_.SetMedia(&mediaArchive_, mediaRoot_);
    // The tour starts before the scene loads. Its clock is restarted afterwards, so the load time
    // does not count as path time.
    tour_.Start();

    if (!LoadScene())
    {
        if (loadingPicture != nullptr)
            loadingPicture->Release();
        return false;
    }
    tour_.RestartClock();
    sinceLoaded_.Restart();

    Stopwatch fade;
    // Redraws the loading screen as fast as possible for 200 ms, with opacity falling linearly
    // from 1. The loop ends before the opacity reaches 0.
    for (auto elapsed = fade.Elapsed(); static_cast<float>(elapsed) < kLoadingFadeMs; elapsed = fade.Elapsed())
        DrawLoadingScreen(loadingPicture, 1.0f - static_cast<float>(elapsed) * (1.0f / kLoadingFadeMs));
    // The loading texture is released on each exit path from here on.
    if (loadingPicture != nullptr)
        loadingPicture->Release();
    Log("Creating successfull\n");
    return true;
}

void SaverApplication::ReadSceneProps()
{
    // A fixed path that does not follow mediaRoot_.
    FileRef file = MediaRef("Media/Scene.props");
    std::unique_ptr<Stream> stream(file.Open(Stream::ModeRead));
    if (!stream)
        return;
    PropsMap document;
    PropsParser::ParseStream(*stream, document, nullptr);
    ::ReadSceneProps(document, sceneProps_);
    // The sky box loads only when one is named, with the saver's load options.
    if (!sceneProps_.Skybox.IsEmpty())
    {
        const SceneLoadOptions options = SaverSceneLoadOptions();
        skyBox_->Load(MediaRef(sceneProps_.Skybox), &options);
    }
    const auto* name = sceneProps_.Animations.First();
    // Walks Count() linked nodes and adds each animation name, in order, as a camera path.
    for (int i = 0; i < sceneProps_.Animations.Count(); ++i, name = name->next)
        tour_.AddPathName(name->value);
    // The overridable overload runs last, on the same parsed document, after the shell's keys.
    ReadSceneProps(document);
}

void SaverApplication::StepCamera()
{
    const Rect area = GetRenderArea();
    // A zero-height area falls back to aspect 1, while 1024x768 gives 1.333.
    const float aspect = area.height > 0 ? static_cast<float>(area.width) / static_cast<float>(area.height) : 1.0f;
    camera_.SetProjection(sceneProps_.NearPlane, sceneProps_.FarPlane, sceneProps_.Fov, aspect);
    // The tour moves freeCamera_ first, so the view set below follows this frame's path position.
    if (tour_.Step())
        OnCameraPathChanged();
    camera_.SetView(freeCamera_.GetPosition(), freeCamera_.GetDirection(), freeCamera_.GetUp());
    const Matrix view = camera_.GetViewMatrix();
    const Matrix projection = camera_.GetProjectionMatrix();
    Cache::SetTransform(D3DTS_VIEW, &view);
    // World is reset to identity, so that drawing starts from world space.
    Cache::SetTransform(D3DTS_WORLD, &Matrix::Identity);
    Cache::SetTransform(D3DTS_PROJECTION, &projection);
}

void SaverApplication::DrawSceneContent()
{
    Cache::SetRenderState(D3DRS_ZENABLE, 1);
    Cache::SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    Cache::SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    Cache::SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    Cache::SetRenderState(D3DRS_AMBIENT, sceneProps_.Ambient.ToArgbPacked());
    // Linear fog between FogStart and FogEnd, measured as distance from the eye (range fog) rather
    // than as depth.
    Cache::SetRenderState(D3DRS_FOGENABLE, fogEnable_ ? 1 : 0);
    Cache::SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    Cache::SetRenderState(D3DRS_FOGCOLOR, sceneProps_.FogColor.ToArgbPacked());
    Cache::SetRenderState(D3DRS_FOGSTART, FloatBits(sceneProps_.FogStart));
    Cache::SetRenderState(D3DRS_FOGEND, FloatBits(sceneProps_.FogEnd));
    Cache::SetRenderState(D3DRS_RANGEFOGENABLE, 1);

    // The sky box stays around the eye: drawn from the origin, at once.
    TraversalContext sky(camera_);
    sky.SetEye(0.0f, 0.0f, 0.0f);
    skyBox_->GetRoot()->Draw(sky);

    RenderSceneContent();

    // The fade stays 0 when the tour reports none, and that 0 is still reported.
    float fade = 0.0f;
    if (tour_.FadeOpacity(fade))
        DrawFade(fade);
    ReportVillageFrame(tour_.GetPathClock(), fade);
    if (IDirect3DDevice9* device = GetDevice())
        device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    TheWindowManager.Draw();
}

void SaverApplication::DrawScreenImage(Texture* texture, float opacity)
{
    DrawScreenImageOver(GetRenderArea(), texture, opacity);
}

void SaverApplication::DrawFade(float opacity)
{
    DrawFadeOver(GetRenderArea(), opacity);
}

void SaverApplication::DrawLoadingScreen(Texture* texture, float opacity)
{
    if (!CheckDevice())
        return;
    IDirect3DDevice9* device = GetDevice();
    // The frame is presented only when it was drawn.
    if (DrawLoadingFrame(device, GetRenderArea(), texture, opacity))
        device->Present(nullptr, nullptr, nullptr, nullptr);
}

void SaverApplication::CreateOverlays()
{
    TextStyle style;
    style.size = 64;
    style.scale = screenScale_;
    style.backgroundColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    // Turns lengths in 1024-wide units into pixels: 400 at scale 1.25 gives 500.
    const auto scaled = [this](float length) { return static_cast<std::int32_t>(screenScale_ * length); };
    if (settings_.ShowFps)
    {
        frameRateBox_->SetDefaultStyle(style);
        // The frame-rate box's rectangle is used as given, while the clock's size is scaled.
        frameRateBox_->SetRect(10, 10, 256, 128);
        frameRateBox_->SetAlphaSource(2);
        // UpdateOverlayTexts replaces this text once the first second of the run has passed.
        frameRateBox_->SetText(WideString::FromNarrowText("100"));
        frameRateBox_->Show();
    }
    if (settings_.ShowTime)
    {
        clockBox_->SetDefaultStyle(style);
        // 300 units wide in 24-hour style, which has no am/pm, and 400 otherwise.
        // UpdateOverlayTexts moves the box every frame.
        clockBox_->SetRect(200, 300, scaled(settings_.TimeStyle ? 300.0f : 400.0f), scaled(74.0f));
        clockBox_->SetAlphaSource(2);
        clockBox_->SetText(WideString::FromNarrowText("11"));
        clockBox_->Show();
    }
}

void SaverApplication::UpdateOverlayTexts(std::uint32_t frameRate)
{
    // IntervalPassed(1000) limits the frame-rate text to one rewrite a second.
    if (settings_.ShowFps && frameRateText_.IntervalPassed(1000))
    {
        frameRateBox_->SetText(WideString::FromString(MakeFrameRateText(frameRate)));
        frameRateBox_->ScheduleUpdate(true, true);
    }
    if (settings_.ShowTime)
    {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        clockBox_->SetText(WideString::FromString(MakeClockText(now, settings_.TimeStyle)));
        const Rect area = GetRenderArea();
        const Point size = clockBox_->GetSize();
        // Keeps the clock in the bottom-right corner. The size is read after the new text is set,
        // so a wider text moves the box left.
        clockBox_->SetPosition(area.width - size.x, area.height - size.y);
        clockBox_->ScheduleUpdate(true, true);
    }
}
