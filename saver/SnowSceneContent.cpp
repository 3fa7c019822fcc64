// The snow scene's village: taken apart after loading (planes, lamps, snow
// generator), its materials and animations prepared, then each frame the
// snow following the camera, the lamps blinking and the village, planes,
// glows and snow drawn.

#include <cmath>
#include <cstdlib>

#include "foundation/Clock.h"
#include "render/RenderStats.h"
#include "saver/SnowSceneApplication.h"
#include "saver/SnowSceneRules.h"
#include "saver/VillageParts.h"

namespace
{

// Binds and starts the first animation, with every track at speed 1 and, when the node reports a
// range, limited to that range. It is called for both the village root and the bones root.
void StartSceneAnimations(SceneNode& node)
{
    node.BindAnimation(0, String(), true);
    node.StartTracks(0, true);
    node.SetTrackSpeed(AnimationTrackSet::AllTracks, 1.0f, true);
    node.SetTrackFlags(AnimationTrackSet::AllTracks, 4, true);
    node.SetTrackTolerance(0, 0.0f, true);
    float start = 0.0f;
    float end = 0.0f;
    if (node.GetAnimationRange(start, end))
        node.SetTrackRange(AnimationTrackSet::AllTracks, start, end, true);
    node.UpdateAnimationFlags();
}

// A pure translation: the position goes into _41.._43 of an identity matrix, and the kind and
// valid fields are set to match.
Matrix TranslationTo(const Vector3& p)
{
    Matrix m = Matrix::Identity;
    m._41 = p.x;
    m._42 = p.y;
    m._43 = p.z;
    m.kind = Matrix::KindTranslation;
    m.valid = 1;
    return m;
}

}  // namespace

void SnowSceneApplication::LampEmitter::Reset()
{
    // With zero max particles and no acceleration, the emitter neither makes nor moves glows of
    // its own. White start and end colours leave BlinkLamps' alpha as the only change.
    SetMaxParticles(0);
    uniformSize_ = true;
    singleFrame_ = true;
    uniformColor_ = false;
    iterationAccuracy = 1.0f;
    acceleration = Vector3(0.0f, 0.0f, 0.0f);
    startColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    endColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
}

void SnowSceneApplication::LoadVillage()
{
    const SceneLoadOptions options = SaverSceneLoadOptions();
    village_.Load(MediaRef(snowProps_.Model), &options);
    SceneNode& root = *village_.GetRoot();
    // The subtree is updated once, right after loading and before the materials are prepared.
    root.UpdateSubtree();
    PrepareMaterials(root);
}

void SnowSceneApplication::SetUpVillageContent()
{
    auto* light = new DirectionalLight();
    const Vector3& direction = snowProps_.SpecularDir;
    light->SetDirection(direction.x, direction.y, direction.z);
    // The colour channels after the leading alpha are 0, so this light gives no diffuse colour,
    // only the white specular.
    light->SetDiffuse(1.0f, 0.0f, 0.0f, 0.0f);
    light->SetSpecular(1.0f, 1.0f, 1.0f, 1.0f);
    specularLight_ = SharedPtr<Light>(light);
    villagePass_.lights.Add(specularLight_, String());
    // The ambient colour as the device takes it: 8 bits a channel.
    villagePass_.lights.SetAmbient(Color::FromArgbPacked(sceneProps_.Ambient.ToArgbPacked()));

    // Order matters here. The emitter is reset before TakeApartVillage adds the glows, and the
    // generator must be taken out before SetupSnow, which does nothing without it.
    lampEmitter_.Reset();
    TakeApartVillage(*village_.GetRoot(), lampEmitter_, villageParts_);
    snowGenerator_ = TakeOutSnowGenerator(*village_.GetRoot(), SnowMayUsePointSprites(snowSettings_.SnowQuality));
    SetupSnow();
    StartSceneAnimations(*village_.GetRoot());
    StartSceneAnimations(*village_.GetBonesRoot());
}

void SnowSceneApplication::PrepareMaterials(SceneNode& node)
{
    MaterialSet& material = node.GetMaterial();
    if (material.layerCount == 2)
    {
        const Color& fog = sceneProps_.FogColor;
        // Each channel becomes sqrt(fog / 2): fog 0.5 gives 0.5, and fog 1.0 gives about 0.71.
        // Alpha stays 1.
        const Color tinted(1.0f, std::sqrt(0.5f * fog.r), std::sqrt(0.5f * fog.g), std::sqrt(0.5f * fog.b));
        for (int layer = 0; layer < 2; ++layer)
        {
            material.layers[layer].ownFogColor = false;
            material.layers[layer].fogColor = tinted.ToArgbPacked();
        }
        // Only the first layer gets the specular power.
        material.layers[0].colors.SetPower(snowProps_.SpecularPower);
    }
    // Recurses over every child, so two-layer materials at any depth are prepared.
    for (SceneNode* child : ChildrenOf(node))
        PrepareMaterials(*child);
}

ParticleEmitter* SnowSceneApplication::SnowEmitter() const
{
    if (!snowGenerator_)
        return nullptr;
    return AsEmitter(snowGenerator_->GetRenderable());
}

void SnowSceneApplication::SetupSnow()
{
    if (!snowGenerator_)
        return;
    FollowCamera();
    // The generator moves ahead of the camera, while its spawn frame sits at the camera itself.
    // snowSpawnContext_ is a member, so the material's pointer to it stays valid.
    snowSpawnContext_.SetWorld(TranslationTo(freeCamera_.GetPosition()));
    MaterialSet& material = snowGenerator_->GetMaterial();
    material.drawContext = &snowSpawnContext_;

    ParticleEmitter* emitter = SnowEmitter();
    if (emitter == nullptr)
        return;
    const SnowBudget budget = SnowBudgetFor(snowSettings_.SnowQuality);
    emitter->SetMaxParticles(budget.MaxParticles);
    emitter->GetGenerator().SetIntervalShape(RandomValue::FromConstant(budget.Interval));
    // Old flakes are cleared, so a camera path change restarts the snow from scratch.
    emitter->GetParticles().Clear();
    emitter->spawnType = 0;
    const std::uint64_t now = Clock::Now();
    // Half the budget is made up front; at quality 1 that is 6000 of 12000 flakes.
    for (std::int32_t i = 0; i < budget.MaxParticles / 2; ++i)
    {
        Particle flake;
        emitter->SpawnParticle(material, flake);
        const auto life = static_cast<std::int64_t>(emitter->particleLife.Sample());
        // Each birth is moved back by 0 to 99 percent of a sampled life. For example, life 5000
        // with rand() % 100 = 40 gives 2000, so the first flakes do not all age together. A life
        // of 0 or less gives 0.
        const auto back = static_cast<std::uint64_t>(static_cast<double>(std::rand() % 100) * 0.01 *
                                                     static_cast<double>(life > 0 ? life : 0));
        flake.birthTime = now - back;
        emitter->GetParticles().Push(flake);
    }
}

void SnowSceneApplication::FollowCamera()
{
    // Dereferences the generator unchecked; SetupSnow and UpdateScene test it before calling.
    const Vector3 at = SnowGeneratorPosition(freeCamera_.GetPosition(), freeCamera_.GetDirection());
    snowGenerator_->GetTransform(true).SetPosition(at.x, at.y, at.z);
}

void SnowSceneApplication::CullSnow()
{
    const std::uint64_t now = Clock::Now();
    // The first call only records the time, so the earliest cull comes more than 10 ms later.
    if (lastCull_ == ~std::uint64_t{0})
        lastCull_ = now;
    if (static_cast<std::int64_t>(now - lastCull_) <= SnowCullInterval)
        return;
    if (ParticleEmitter* emitter = SnowEmitter())
        emitter->GetParticles().RemoveIf([](const Particle& flake)
                                         { return SnowFlakeHasFallenTooFar(flake.position.y); });
    // Advances even without an emitter, which keeps the spacing between culls.
    lastCull_ = now;
}

void SnowSceneApplication::BlinkLamps()
{
    const std::uint64_t now = Clock::Now();
    List<Particle>& glows = lampEmitter_.GetParticles();
    auto* glow = glows.First();
    const std::vector<int>& groups = villageParts_.lampGroups;
    // Glows and groups are walked in step and stop at the shorter list, so any extra glow keeps
    // its last colour.
    for (std::size_t i = 0; i < groups.size() && glow != nullptr; ++i, glow = glow->next)
    {
        const float alpha = LampBlinkAlpha(now, snowProps_.BlinkPeriod, groups[i]);
        glow->value.color = Color(alpha, 1.0f, 1.0f, 1.0f);
    }
}

bool SnowSceneApplication::UpdateScene()
{
    FadeInMusic(Mode(), settings_.Music, settings_.Volume, musicFade_.Elapsed());
    if (snowGenerator_)
    {
        FollowCamera();
        CullSnow();
    }
    BlinkLamps();
    return true;
}

bool SnowSceneApplication::RenderSceneContent()
{
    // On the first frame only, the emitter's last step time is set to now, so its steps are
    // measured from this frame.
    if (firstFrame_)
    {
        if (ParticleEmitter* emitter = SnowEmitter())
            emitter->SetLastStepTime(Clock::Now());
        firstFrame_ = false;
    }

    RenderQueue queue(&camera_);
    TraversalContext& pass = villagePass_;
    pass.SetCamera(camera_);
    pass.parentWorld = Matrix::Identity;
    pass.flags = OcclusionSwitch() ? 0u : static_cast<std::uint32_t>(TraversalContext::FlagNoOcclusion);
    pass.queue = &queue;
    pass.updateFirst = true;
    pass.StartNewPass();

    PropertyNode& statistics = RenderStats::Instance().Current();
    statistics.Clear();
    // The clock stays frozen for the village traversal only and is unfrozen before the queue
    // draws.
    Clock::SetFrozen(true);
    village_.GetRoot()->Draw(pass);
    Clock::SetFrozen(false);
    queue.DrawWithOcclusion();
    queue.Clear();

    // The same pass and queue are reused for the planes with culling off. parentWorld and
    // updateFirst are reset before each plane.
    pass.flags = TraversalContext::FlagNoCulling;
    auto* plane = villageParts_.planes.First();
    for (int i = 0; i < villageParts_.planes.Count(); ++i, plane = plane->next)
    {
        pass.parentWorld = Matrix::Identity;
        pass.updateFirst = true;
        plane->value->Draw(pass);
    }
    queue.DrawWithOcclusion();
    queue.Clear();

    // The glows draw only when the lamps gave a material, and they use that material.
    if (MaterialSet* lampMaterial = villageParts_.lampMaterial)
    {
        DrawContext glowContext;
        glowContext.SetCamera(camera_);
        // The glows stand in world space.
        glowContext.SetWorld(Matrix::Identity);
        DrawWithContext(lampEmitter_, *lampMaterial, glowContext);
    }

    if (snowGenerator_)
    {
        // The snow gets its own pass with just the camera, so the village pass's flags and queue
        // do not apply; it draws last.
        TraversalContext snowPass(camera_);
        snowGenerator_->Draw(snowPass);
    }
    statistics.Clear();
    // The queue is a local that dies on return, so the member pass must not keep pointing at it.
    pass.queue = nullptr;
    return true;
}
