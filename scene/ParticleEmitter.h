#pragma once
// A particle system on a scene node: it spawns particles at random intervals
// around the node, moves them under a constant acceleration, expires them
// after their lifetime and draws them, all in world space. Emission and
// motion happen when it is drawn: an emitter that is not drawn stands still.
//
// Node properties it is built from ("NodeType" = "ParticleEmitter"):
//   "Texture"            image file of the particles
//   "MaxParticles"       int: capacity (below 0: 0)
//   "IterationAccuracy"  float: the least time step that moves the particles
//   "EmitDir", "Acceleration"  vectors (object space, per time unit squared)
//   "DirDeviation", "ParticleSize", "ParticleLife" (ms), "SpawnArea",
//   "StartSpeed", "GenPeriod" (ms between births): random values
//   "StartColor", "EndColor"   colours (particles keep the start colour)
//   "SpawnType"          int: 1 spawns on a horizontal circle, else on a sphere
//   "TexGen"             frame name -> integer weight
// Emitter time runs in units of ParticleTimeFactor (0.1: 10 ms) x time scale.

#include <cstdint>

#include "foundation/EventGenerator.h"
#include "foundation/List.h"
#include "foundation/OrderedMap.h"
#include "foundation/RandomValue.h"
#include "foundation/String.h"
#include "scene/ParticleRenderer.h"

class SceneNode;
class SearchPath;

// Emitter time units per elapsed millisecond, for every emitter.
extern float ParticleTimeFactor;

// The vector (0, 0, radius) turned about the x axis by a, then about the y
// axis by b, added to centre.
Vector3 PointOnSphere(const Vector3& centre, float radius, float a, float b);
// axis tilted by angle about a perpendicular, then turned about axis by a
// random angle. A zero axis stays zero.
Vector3 RandomConeDirection(const Vector3& axis, float angle);

class ParticleEmitter : public ParticleRenderer
{
public:
    using FrameWeights = OrderedMap<String, std::int32_t>;
    using FrameTable = OrderedMap<std::int32_t, String>;

    // The last step is now, so that the first particles do not move by the
    // whole time since the clock started.
    ParticleEmitter();
    ~ParticleEmitter() override;

    // Builds the node's emitter from its properties (texture through the
    // search path), gives the node's material the particle texture, sets the
    // node's "NoCull" and makes the emitter the node's renderable (the one it
    // held is destroyed). Returns the emitter.
    static ParticleEmitter* SetUp(SceneNode& node, const SearchPath& searchPath);

    // Emission, motion and expiry up to now, then the particles are drawn.
    Status Draw(MaterialSet& materials) override;
    bool Cast(int typeId, void*& out) override;

    // Births due up to now (at most 1000 in one call, never beyond the
    // maximum), placed by the draw context's world matrix.
    void Emit(const MaterialSet& materials);
    // Moves the particles by the time since the last step, once that exceeds
    // the iteration accuracy, and drops the expired ones.
    void Step();
    void SpawnParticle(const MaterialSet& materials, Particle& out);

    // Frame names: the running sums of the weights in map order, each naming
    // the frame whose weight brought the sum there.
    void BuildFrameTable();
    // Weight 10 for every animation of the material's base texture, or for
    // every sub-texture when it has no animations.
    void DefaultFrameWeights(const MaterialSet& materials);
    // A frame name drawn by the weights; empty without frames.
    String RandomFrameName() const;

    void BeginParticles() override { particles_.Rewind(); }
    Particle& NextParticle() override;
    std::int32_t ParticleCount() const override { return particles_.Count(); }

    // The live particles in emission order; the application pre-fills and culls them.
    List<Particle>& GetParticles() { return particles_; }
    // Clock milliseconds of the last motion step.
    std::uint64_t GetLastStepTime() const { return lastStepTime_; }
    void SetLastStepTime(std::uint64_t time) { lastStepTime_ = time; }
    FrameWeights& GetFrameWeights() { return frameWeights_; }
    const FrameTable& GetFrameTable() const { return frameTable_; }
    EventGenerator& GetGenerator() { return generator_; }

    float iterationAccuracy = 0.0f;
    Vector3 spawnCentre;
    Vector3 emitDirection{0.0f, 1.0f, 0.0f};
    Vector3 acceleration;
    RandomValue spawnArea;
    std::int32_t spawnType = 0;
    RandomValue particleLife;
    RandomValue particleSize;
    RandomValue directionDeviation;
    RandomValue startSpeed;
    Color startColor;
    Color endColor;
    float timeScale = 1.0f;

private:
    void ReadProperties(const PropertyNode& properties);

    std::uint64_t lastStepTime_;
    List<Particle> particles_;
    EventGenerator generator_;
    FrameWeights frameWeights_;
    FrameTable frameTable_{true};
    List<std::uint64_t> dueTimes_;
};
