#pragma once
// Draws the particles of a particle mesh in world space, refilling a dynamic
// vertex buffer with a discarding lock on every draw: as point sprites when
// every particle shows the whole of one texture frame and the device can size
// them, else as camera-facing quads of two triangles each. The choice is
// made on the first draw that has particles and kept.

#include <cstdint>

#include "scene/ParticleMesh.h"

class ParticleRenderer : public ParticleMesh
{
public:
    // Fills and draws up to the maximum number of particles. Nothing is
    // locked or drawn without particles (success). A vertex buffer no device
    // can hold disables the renderer for good (failure, then nothing more).
    Status Draw(MaterialSet& materials) override;

    // Point sprites may be chosen at the first draw only when allowed.
    void SetPointSpritesAllowed(bool allowed) { pointSpritesAllowed_ = allowed; }
    bool GetPointSpritesAllowed() const { return pointSpritesAllowed_; }
    // Whether the particles went out as point sprites (valid once geometry exists).
    bool DrawsPointSprites() const { return pointSprites_; }

protected:
    bool pointSpritesAllowed_ = false;
    bool uniformSize_ = false;   // every particle has the same size
    bool singleFrame_ = false;   // at most one texture frame name
    bool uniformColor_ = false;  // start and end colours are equal

private:
    bool UsePointSprites() const;
    bool CreateParticleGeometry(bool pointSprites);
    void FillPointSprites(std::uint8_t* vertices, std::int32_t count, const Vector3& normal);
    void FillQuads(std::uint8_t* vertices, std::int32_t count, const Vector3& normal, const Vector3& side,
                   const Vector3& up);
    void SetPointSpriteStates(float uniformSize) const;

    bool pointSprites_ = false;
};
