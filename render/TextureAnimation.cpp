// Playing texture animations.

#include "render/TextureAnimation.h"

#include "foundation/Clock.h"
#include "render/Texture.h"

namespace
{

// Rounds the quotient toward negative infinity where C++ division truncates toward zero. For
// example, -7 divided by 3 gives -3 here rather than -2.
int64_t FloorDivide(int64_t value, int64_t divisor)
{
    int64_t quotient = value / divisor;
    if (value % divisor != 0 && (value < 0) != (divisor < 0))
        --quotient;
    return quotient;
}

}  // namespace

// Returns true only when the shown frame changed, in which case texture and uvRect are updated.
bool TextureAnimationState::Advance(uint64_t now)
{
    // A total of zero or less (negative delays) would never let the time catch up.
    if (frameList == nullptr || frame == nullptr || frameList->totalTime <= 0)
        return false;
    const int64_t total = frameList->totalTime;
    const auto time = static_cast<int64_t>(now);
    auto begin = static_cast<int64_t>(start);
    // Whole cycles are skipped; the current frame stays.
    begin += FloorDivide(time - begin, total) * total;
    start = static_cast<uint64_t>(begin);
    if (time < begin + delay)
        return false;
    // Steps through frames, adding each delay to begin, until the time falls inside one frame; the
    // list must be circular for next to stay valid.
    do
    {
        frame = frame->next;
        begin += delay;
        delay = frame->value->GetFrameDelay();
    } while (time >= begin + delay);
    start = static_cast<uint64_t>(begin);
    texture = frame->value;
    uvRect = texture->GetUvRect();
    return true;
}

// Each list's total is the sum of its frames' delays, the cycle length Advance skips by.
void TextureAnimationState::ComputeTotals(TextureAnimationMap& animations)
{
    auto* animation = animations.first;
    for (int i = 0; i < animations.count; ++i, animation = animation->next)
    {
        TextureFrameList& list = animation->value;
        list.totalTime = 0;
        const auto* frame = list.frames.first;
        for (int j = 0; j < list.frames.count; ++j, frame = frame->next)
            list.totalTime += frame->value->GetFrameDelay();
    }
}

bool Texture::BeginAnimation(TextureAnimationState& state, const String& name)
{
    if (name.IsEmpty())
    {
        // With an empty name or a sub-texture name, frameList and frame are left as they were in
        // state.
        state.texture = this;
    }
    else if (auto* animation = animations_.Find(name))
    {
        const TextureFrameList& list = animation->value;
        state.frameList = &list;
        state.frame = list.frames.first;
        state.start = Clock::Now();
        state.texture = state.frame->value;
        state.delay = state.texture->GetFrameDelay();
    }
    else if (Texture* sub = FindSubTexture(name))
    {
        state.texture = sub;
    }
    else
    {
        return false;
    }
    state.uvRect = state.texture->GetUvRect();
    return true;
}

bool Texture::BeginAnimationInstance(Texture* parent, const String& name)
{
    animationInstance_ = true;
    // Sets parent_ without attaching this texture to the parent's sub-texture list. The result
    // only reports whether the name was found.
    parent_ = parent;
    return parent->BeginAnimation(animationState_, name);
}
