#pragma once
// A mesh renderable whose geometry is a set of particles: the interface the
// particle renderer fills its vertices from.

#include <cstdint>

#include "foundation/Color.h"
#include "foundation/Vector3.h"
#include "render/TextureAnimation.h"
#include "scene/MeshRenderable.h"

// One particle, in world space.
struct Particle
{
    Vector3 position;
    float width = 0.0f;
    float height = 0.0f;
    Color color;
    // The frame's rectangle in texture coordinates (left, top, right, bottom).
    UvRect textureRect;
    // World units per emitter time unit.
    Vector3 velocity;
    // Milliseconds; negative: the particle never expires.
    std::int32_t lifetime = 0;
    // Clock milliseconds.
    std::uint64_t birthTime = 0;
    TextureAnimationState animation;
};

class ParticleMesh : public MeshRenderable
{
public:
    std::int32_t GetMaxParticles() const { return maxParticles_; }
    // Negative counts are 0.
    void SetMaxParticles(std::int32_t count) { maxParticles_ = count > 0 ? count : 0; }

    // Walks the particles: BeginParticles, then ParticleCount calls of NextParticle.
    virtual void BeginParticles() = 0;
    virtual Particle& NextParticle() = 0;
    virtual std::int32_t ParticleCount() const = 0;

private:
    std::int32_t maxParticles_ = 0;
};
