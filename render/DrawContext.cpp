/*
 * Copies the camera's matrices and eye into the per-draw fields, and inverts the world matrix only
 * when the cached inverse was marked stale.
 */
#include "render/DrawContext.h"

void DrawContext::SetCamera(Camera& camera)
{
    view = camera.GetViewMatrix();
    projection = camera.GetProjectionMatrix();
    viewProjection = camera.GetViewProjectionMatrix();
    eye = camera.GetEye();
}

const Matrix& DrawContext::GetInverseWorld() const
{
    if (!inverseWorldValid_)
    {
        inverseWorld_ = InvertMatrix(world_);
        inverseWorldValid_ = true;
    }
    return inverseWorld_;
}
