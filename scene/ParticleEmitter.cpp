/*
 * SetUp reads a node's properties into a new emitter, prepares the node's first material layer and
 * the frame weights, and installs the emitter as the node's renderable. Each Draw first runs Emit,
 * which turns the event generator's due times into particles placed through the draw context's
 * world matrix. It then runs Step, which advances each particle's animation, applies acceleration
 * and velocity over the scaled elapsed time and removes expired particles. Only after that does
 * the particle renderer write them out. Frame names are sampled from a table of running weight
 * sums that BuildFrameTable derives from the weight map.
 */
#include "scene/ParticleEmitter.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "d3dx9math.h"
#include "data/SearchPath.h"
#include "foundation/Clock.h"
#include "foundation/MathUtil.h"
#include "foundation/PropertyNode.h"
#include "foundation/TypeRegistry.h"
#include "render/DrawContext.h"
#include "render/MaterialSet.h"
#include "render/Texture.h"
#include "render/TextureManager.h"
#include "scene/SceneNode.h"

// Shared by every emitter, so a change rescales the time of all of them from their next step.
float ParticleTimeFactor = 0.1f;

namespace
{

constexpr int kMaximumBirthsPerDraw = 1000;
constexpr std::int32_t kDefaultFrameWeight = 10;
constexpr int kAlphaTextureTimesDiffuse = 6;

// A random angle in [0, 2 pi] from one rand() call.
float RandomTurn()
{
    // rand() % 32767 lies in 0..32766, so 0 maps to 0, 16383 to pi and 32766 to exactly 2 pi.
    return static_cast<float>(std::rand() % 32767) * kTwoPi / 32766.0f;
}

Vector3 Transformed(const Vector3& v, const Matrix& m, bool asPoint)
{
    Vector3 out;
    // As a point the matrix's translation is applied; as a direction only its rotation and scale
    // are applied.
    if (asPoint)
        D3DXVec3TransformCoord(&out, &v, &m);
    else
        D3DXVec3TransformNormal(&out, &v, &m);
    return out;
}

Vector3 Turned(const Vector3& v, const Vector3& axis, float angle)
{
    D3DXMATRIX rotation;
    D3DXMatrixRotationAxis(&rotation, &axis, angle);
    Vector3 out;
    D3DXVec3TransformNormal(&out, &v, &rotation);
    return out;
}

const PropertyNode* Child(const PropertyNode& properties, const char* name)
{
    return properties.FindChild(String(name));
}

Texture* LoadParticleTexture(const PropertyNode& properties, const SearchPath& searchPath)
{
    String fileName;
    if (!properties.GetChildValue(String("Texture"), fileName))
        return nullptr;
    TextureRequest request;
    request.file = FileRef(fileName);
    request.file.kinds = FileRef::KindDisk | FileRef::KindArchive;
    SearchPath path = searchPath;
    return TheTextureManager.GetTexture(request, &path);
}

}  // namespace

Vector3 PointOnSphere(const Vector3& centre, float radius, float a, float b)
{
    D3DXMATRIX aboutX;
    D3DXMATRIX aboutY;
    D3DXMatrixRotationX(&aboutX, a);
    D3DXMatrixRotationY(&aboutY, b);
    // With a = 0 there is no tilt, so the point stays in the horizontal plane at the given radius
    // around centre; SpawnType 1 relies on this.
    const Vector3 start(0.0f, 0.0f, radius);
    Vector3 tilted;
    Vector3 turned;
    D3DXVec3TransformNormal(&tilted, &start, &aboutX);
    D3DXVec3TransformNormal(&turned, &tilted, &aboutY);
    return centre + turned;
}

Vector3 RandomConeDirection(const Vector3& axis, float angle)
{
    Vector3 unitAxis;
    Vector3::Normalize(unitAxis, axis);
    // A zero axis has no perpendicular to tilt about, so it is returned as given.
    if (unitAxis.x == 0.0f && unitAxis.y == 0.0f && unitAxis.z == 0.0f)
        return axis;
    // Any perpendicular will do: the turn about the axis that follows makes
    // every tilt direction equally likely.
    const Vector3 reference = std::fabs(unitAxis.x) < 0.9f ? Vector3(1.0f, 0.0f, 0.0f) : Vector3(0.0f, 1.0f, 0.0f);
    Vector3 perpendicular;
    Vector3::Cross(perpendicular, unitAxis, reference);
    Vector3::Normalize(perpendicular, perpendicular);
    // The original axis is turned, not the unit one, so the result keeps the axis length;
    // rotations never change it.
    const Vector3 tilted = Turned(axis, perpendicular, angle);
    return Turned(tilted, unitAxis, RandomTurn());
}

ParticleEmitter::ParticleEmitter() : lastStepTime_(Clock::Now()) {}

ParticleEmitter::~ParticleEmitter() = default;

ParticleEmitter* ParticleEmitter::SetUp(SceneNode& node, const SearchPath& searchPath)
{
    PropertyNode& properties = node.GetProperties();
    // Null when there is no "Texture" property or the file does not load; the layer then gets no
    // base texture and SetUp goes on without one.
    Texture* texture = LoadParticleTexture(properties, searchPath);
    auto* emitter = new ParticleEmitter;
    emitter->ReadProperties(properties);
    emitter->generator_.Start();
    emitter->generator_.SetIntervalShape(GetPropertyRandomValue(Child(properties, "GenPeriod")));

    // Only the first layer of the node's material is set up: the texture becomes both its base map
    // and its stage 0 binding, and vertex alpha is turned on.
    Material& layer = node.GetMaterial().layers[0];
    layer.maps[BaseMap].texture = texture;
    layer.stages[0].binding.texture = texture;
    layer.vertexAlpha = true;
    layer.stages[0].SetAlphaSource(kAlphaTextureTimesDiffuse);

    if (const PropertyNode* texGen = Child(properties, "TexGen"))
    {
        auto* entry = texGen->first;
        for (int i = 0; i < texGen->count; ++i, entry = entry->next)
        {
            String weight;
            std::int32_t value = 0;
            // An entry without a string value keeps weight 0. It still enters the map, but it adds
            // nothing to the running sum.
            if (entry->value->Value().Get(weight))
                weight.ToInt(&value);
            emitter->frameWeights_.Insert(entry->key, value);
        }
        emitter->BuildFrameTable();
    }
    else
    {
        emitter->DefaultFrameWeights(node.GetMaterial());
    }
    // These flags steer the renderer's choice between point sprites and quads, and which
    // per-particle values it reads again. The frame is single with fewer than two weights, the
    // size uniform when it is constant, and the colour uniform when the start and end colours are
    // equal.
    emitter->pointSpritesAllowed_ = true;
    emitter->uniformSize_ = emitter->particleSize.IsConstant();
    emitter->singleFrame_ = emitter->frameWeights_.count < 2;
    emitter->uniformColor_ = emitter->startColor.Equals(emitter->endColor);

    properties.SetChildValue(String("NoCull"), String("1"));
    // The node holds the emitter before the old renderable is deleted, so it never points at a
    // destroyed object.
    SceneObject* previous = node.GetRenderable();
    node.SetRenderable(emitter);
    delete previous;
    return emitter;
}

void ParticleEmitter::ReadProperties(const PropertyNode& properties)
{
    // Only these properties are read here; spawnCentre and timeScale keep their defaults.
    SetMaxParticles(GetPropertyInt(Child(properties, "MaxParticles")));
    iterationAccuracy = GetPropertyFloat(Child(properties, "IterationAccuracy"));
    directionDeviation = GetPropertyRandomValue(Child(properties, "DirDeviation"));
    emitDirection = GetPropertyVector3(Child(properties, "EmitDir"));
    acceleration = GetPropertyVector3(Child(properties, "Acceleration"));
    particleSize = GetPropertyRandomValue(Child(properties, "ParticleSize"));
    particleLife = GetPropertyRandomValue(Child(properties, "ParticleLife"));
    startColor = GetPropertyColor(Child(properties, "StartColor"));
    endColor = GetPropertyColor(Child(properties, "EndColor"));
    spawnArea = GetPropertyRandomValue(Child(properties, "SpawnArea"));
    spawnType = GetPropertyInt(Child(properties, "SpawnType"));
    startSpeed = GetPropertyRandomValue(Child(properties, "StartSpeed"));
}

void ParticleEmitter::BuildFrameTable()
{
    frameTable_.Clear();
    // Negative weights count as none, and the sum stays where rand() mod
    // (sum + 1) can still be taken.
    constexpr std::int64_t kLargestSum = std::numeric_limits<std::int32_t>::max() - 1;
    std::int64_t sum = 0;
    auto* entry = frameWeights_.first;
    for (int i = 0; i < frameWeights_.count; ++i, entry = entry->next)
    {
        // The sum is kept in 64 bits, so adding a weight cannot overflow before the cap. A
        // negative weight adds 0 and repeats the previous sum.
        sum = std::min(sum + std::max(entry->value, 0), kLargestSum);
        frameTable_.Insert(static_cast<std::int32_t>(sum), entry->key);
    }
}

void ParticleEmitter::DefaultFrameWeights(const MaterialSet& materials)
{
    frameWeights_.Clear();
    if (const Texture* texture = materials.layers[0].maps[BaseMap].texture)
    {
        auto addNames = [&](const auto& map)
        {
            auto* entry = map.first;
            for (int i = 0; i < map.count; ++i, entry = entry->next)
                frameWeights_.Insert(entry->key, kDefaultFrameWeight);
        };
        if (texture->HasAnimations())
            addNames(texture->Animations());
        else
            addNames(texture->SubTextures());
    }
    BuildFrameTable();
}

String ParticleEmitter::RandomFrameName() const
{
    if (frameTable_.count == 0)
        return String();
    // The table is ordered by sum, and the first node's prev is the last node, so its key is the
    // total. With sums 3 and 8, r falls in 0..8.
    const std::int32_t lastSum = frameTable_.first->prev->key;
    const std::int32_t r = std::rand() % (lastSum + 1);
    FrameTable::Node* floor = nullptr;
    FrameTable::Node* ceiling = nullptr;
    frameTable_.FindBounds(r, floor, ceiling);
    // Without a ceiling node the result is the empty name.
    return ceiling != nullptr ? ceiling->value : String();
}

Particle& ParticleEmitter::NextParticle()
{
    // The particle is taken at the cursor before the cursor moves on, so successive calls walk the
    // list in order.
    Particle& particle = particles_.Current();
    particles_.Next();
    return particle;
}

void ParticleEmitter::SpawnParticle(const MaterialSet& materials, Particle& out)
{
    // Needs a draw context; Draw checks it before Emit gets here.
    const Matrix& world = materials.drawContext->GetWorld();
    const Vector3 origin = Transformed(spawnCentre, world, true);
    const float radius = spawnArea.Sample();
    float a = RandomTurn();
    const float b = RandomTurn();
    // SpawnType 1 removes the tilt, so particles start on a horizontal circle of the sampled
    // radius around the transformed centre.
    if (spawnType == 1)
        a = 0.0f;
    out.position = PointOnSphere(origin, radius, a, b);
    out.width = out.height = particleSize.Sample();
    out.color = startColor;
    // The sampled life is truncated to whole milliseconds; a negative value gives a particle that
    // never expires.
    out.lifetime = TruncateToInt32(particleLife.Sample());

    // The emit direction is transformed without translation, then deviated inside a cone of the
    // sampled angle.
    const Vector3 direction = RandomConeDirection(Transformed(emitDirection, world, false),
                                                  directionDeviation.Sample());
    Vector3 unit;
    Vector3::Normalize(unit, direction);
    const float speed = startSpeed.Sample();
    out.velocity = unit * speed;

    // Reset first, so a particle without a texture keeps an empty animation and frame rectangle.
    out.animation = TextureAnimationState();
    out.textureRect = UvRect();
    if (Texture* texture = materials.layers[0].maps[BaseMap].texture)
    {
        texture->BeginAnimation(out.animation, RandomFrameName());
        out.textureRect = out.animation.uvRect;
    }
}

void ParticleEmitter::Emit(const MaterialSet& materials)
{
    // Collects the birth times due up to now, at most 1000 per call.
    generator_.Update(dueTimes_, kMaximumBirthsPerDraw);
    dueTimes_.Rewind();
    while (!dueTimes_.IsEmpty() && particles_.Count() < GetMaxParticles())
    {
        const std::uint64_t birth = dueTimes_.TakeCurrent();
        if (!particles_.IsEmpty())
            particles_.SetCursor(particles_.First()->prev);
        Particle& particle = particles_.Push(Particle())->value;
        SpawnParticle(materials, particle);
        particle.birthTime = birth;
    }
    // Due times left when capacity was reached are dropped, not kept for the next draw.
    dueTimes_.Clear();
}

void ParticleEmitter::Step()
{
    const std::uint64_t now = Clock::Now();
    // In double, so that ten 1 ms steps of factor 0.1 make a whole unit.
    const double elapsed = static_cast<double>(static_cast<std::int64_t>(now - lastStepTime_)) * timeScale *
                           static_cast<double>(ParticleTimeFactor);
    // Below the accuracy, lastStepTime_ stays put, so the elapsed time keeps growing until a step
    // is taken. Written as !(>) so that a NaN also returns.
    if (!(elapsed > iterationAccuracy))
        return;
    lastStepTime_ = now;
    const auto e = static_cast<float>(elapsed);
    particles_.RemoveIf(
        [&](Particle& particle)
        {
            if (particle.animation.Advance(now))
                particle.textureRect = particle.animation.uvRect;
            // Expiry compares clock milliseconds directly, unscaled: a lifetime of 2000 ends 2000
            // ms after birth whatever the time scale.
            const bool alive = particle.lifetime < 0 ||
                               now < particle.birthTime + static_cast<std::uint64_t>(particle.lifetime);
            if (!alive)
                return true;
            // Velocity is updated first, and the position then moves by the new velocity. Example:
            // acceleration (0, -10, 0) with e = 1 lowers the velocity's y by 10 before the move.
            particle.velocity += acceleration * e;
            particle.position += particle.velocity * e;
            return false;
        });
}

Status ParticleEmitter::Draw(MaterialSet& materials)
{
    if (materials.drawContext == nullptr)
        return StatusFail;
    if (IsDisabled())
        return StatusOk;
    // Emit runs before Step, so particles born in this draw are moved by the full elapsed time of
    // this step.
    Emit(materials);
    Step();
    return ParticleRenderer::Draw(materials);
}

bool ParticleEmitter::Cast(int typeId, void*& out)
{
    // Its own type is tried first, then the renderer's.
    return CastIfType(this, typeId, out) || ParticleRenderer::Cast(typeId, out);
}
