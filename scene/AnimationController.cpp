/*
 * AnimationGroup evaluates its children in the order they were added and multiplies their samples,
 * skipping any child that gives none. AnimationController adds its own three tracks as scale,
 * rotation, position, so its sample is scale x rotation x translation.
 */
#include "scene/AnimationController.h"

#include "foundation/TypeRegistry.h"

bool AnimationGroup::Evaluate(float time, Matrix& out)
{
    bool sampled = false;
    Matrix product;
    auto* entry = children_.First();
    for (int i = 0; i < children_.Count(); ++i, entry = entry->next)
    {
        Matrix sample;
        if (!entry->value->Evaluate(time, sample))
            continue;
        // The first sample seeds the product and later ones multiply on the right: samples A, B
        // and C give A x B x C.
        product = sampled ? Matrix::Multiply(product, sample) : sample;
        sampled = true;
    }
    if (sampled)
    {
        out = product;
        out.valid = 1;
    }
    return sampled;
}

bool AnimationGroup::GetTimeRange(float& start, float& end)
{
    bool found = false;
    auto* entry = children_.First();
    for (int i = 0; i < children_.Count(); ++i, entry = entry->next)
    {
        float childStart = 0.0f;
        float childEnd = 0.0f;
        if (entry->value->GetTimeRange(childStart, childEnd))
            UniteTimeRanges(found, start, end, childStart, childEnd);
    }
    return found;
}

bool AnimationGroup::Cast(int typeId, void*& out)
{
    // The cast tries this exact type first, then falls back to the base chain.
    return CastIfType(this, typeId, out) || Object::Cast(typeId, out);
}

AnimationController::AnimationController()
{
    // The order of these Add calls sets the product order, so reordering them changes the node's
    // matrix.
    Add(&scale_);
    Add(&rotation_);
    Add(&position_);
}

bool AnimationController::Cast(int typeId, void*& out)
{
    return CastIfType(this, typeId, out) || AnimationGroup::Cast(typeId, out);
}
