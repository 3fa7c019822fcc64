#pragma once
// A random quantity described by up to three (value, weight) points: a
// constant, a linear density between two values, or two linear segments
// joined at the middle value. A weight of exactly -1.0 marks a point that is
// not used.

class RandomValue
{
public:
    // The constant 0.
    RandomValue() = default;

    static RandomValue FromConstant(float x0);
    static RandomValue FromTwoPoints(float x0, float w0, float x1, float w1);
    static RandomValue FromThreePoints(float x0, float w0, float x1, float w1, float x2, float w2);

    // True when neither the second nor the third point is used.
    bool IsConstant() const;
    // A sample drawn with the runtime's rand(): none for a constant, two for a
    // two-point shape, three for a three-point shape (one to pick the segment).
    float Sample() const;

    // A uniform number in [0, 1] (both ends reachable) from one rand() call.
    static float Uniform();

    float x0 = 0.0f;
    float w0 = 1.0f;
    float x1 = 0.0f;
    float w1 = -1.0f;
    float x2 = 0.0f;
    float w2 = -1.0f;

private:
    float SampleTwoPoints() const;
};

// True when weight is the "not used" mark: the exact bit pattern of -1.0.
bool IsUnusedWeight(float weight);
