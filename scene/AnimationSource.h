#pragma once
// Everything that can move a node: an object that yields a Matrix for a time.
// Key tracks, controllers, transforms and camera paths are sources.

#include "foundation/Matrix.h"
#include "foundation/Object.h"

class AnimationSource : public virtual Object
{
public:
    ~AnimationSource() override = default;

    // The source's matrix at time; false when it has nothing to give.
    virtual bool Evaluate(float time, Matrix& out) = 0;
    // The times the source covers; the base covers none and returns false (start and end untouched).
    virtual bool GetTimeRange(float& start, float& end);
};

// Merges the range first..last into start..end: taken as it is while found is
// false (then found becomes true), else the union of the two.
void UniteTimeRanges(bool& found, float& start, float& end, float first, float last);
