#pragma once
// The per-draw state that travels with one drawn item from the traversal to
// the material and effect code: the item's world matrix and box, the camera's
// matrices and eye, the lights chosen for the item, the effect override and
// the pass's flags and time.

#include <cstdint>

#include "foundation/AxisBox.h"
#include "foundation/Matrix.h"
#include "foundation/Vector3.h"
#include "render/Camera.h"
#include "render/LightSet.h"

class EffectMaterial;

class DrawContext
{
public:
    // No override, flags and time 0, no lights with the default ambient colour, every matrix
    // with kind 0 and not valid.
    DrawContext() = default;

    // View, projection and view-projection from the camera's getters (which bring it up to
    // date), and the camera's eye.
    void SetCamera(Camera& camera);

    // The object-to-world matrix. Setting it makes the cached inverse stale.
    void SetWorld(const Matrix& world)
    {
        world_ = world;
        inverseWorldValid_ = false;
    }
    const Matrix& GetWorld() const { return world_; }
    // The inverse of the world matrix, computed on first use after the world changed.
    const Matrix& GetInverseWorld() const;
    // Forces the next GetInverseWorld to recompute (for callers that changed the world in place).
    void InvalidateInverseWorld() { inverseWorldValid_ = false; }

    // world x view-projection and world x view, through the matrix kind table; valid 1.
    Matrix GetWorldViewProjection() const { return Matrix::Multiply(world_, viewProjection); }
    Matrix GetWorldView() const { return Matrix::Multiply(world_, view); }

    // When set, every layer of the item is drawn with this effect material.
    EffectMaterial* effectOverride = nullptr;
    // The traversal flags of the pass that made the item.
    std::uint32_t flags = 0;
    // The traversal's animation time.
    std::int32_t time = 0;
    LightSet lights;
    // The item's bounding box in world space.
    AxisBox worldBox;
    Matrix view;
    Matrix projection;
    Matrix viewProjection;
    Vector3 eye;

private:
    Matrix world_;
    mutable Matrix inverseWorld_;
    mutable bool inverseWorldValid_ = false;
};
