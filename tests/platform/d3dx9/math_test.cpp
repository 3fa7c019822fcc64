// The D3DX maths against hand-computed results: row vectors, left-handed.

#include "d3dx9math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

// Absolute tolerance used by the helpers, tight enough that only rounding differences pass.
constexpr float kTolerance = 1e-5f;

// Compares all sixteen elements and names the one that differs.
void ExpectMatrixNear(const D3DXMATRIX& expected, const D3DXMATRIX& actual, float tolerance = kTolerance)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            EXPECT_NEAR(expected.m[row][column], actual.m[row][column], tolerance)
                << "element [" << row << "][" << column << "]";
        }
    }
}

void ExpectVectorNear(const D3DXVECTOR3& expected, const D3DXVECTOR3& actual, float tolerance = kTolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

void ExpectQuaternionNear(const D3DXQUATERNION& expected, const D3DXQUATERNION& actual)
{
    EXPECT_NEAR(expected.x, actual.x, kTolerance);
    EXPECT_NEAR(expected.y, actual.y, kTolerance);
    EXPECT_NEAR(expected.z, actual.z, kTolerance);
    EXPECT_NEAR(expected.w, actual.w, kTolerance);
}

// Uses TransformCoord, so the result is divided by the transformed w. For affine matrices w stays
// 1.
D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m)
{
    D3DXVECTOR3 r;
    D3DXVec3TransformCoord(&r, &v, &m);
    return r;
}

// Its determinant is 72, which the inverse test checks.
const D3DXMATRIX kSample(1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2);

TEST(D3DXTypes, MatrixHasThePlatformLayout)
{
    static_assert(sizeof(D3DXMATRIX) == 64);
    static_assert(sizeof(D3DXVECTOR3) == 12);
    static_assert(sizeof(D3DXQUATERNION) == 16);
    const D3DXMATRIX m = kSample;
    // _23 is row 1, column 2 counting from zero, which is flat index 1 * 4 + 2 = 6.
    EXPECT_EQ(m._23, 7.0f);
    EXPECT_EQ(m.m[1][2], 7.0f);
    EXPECT_EQ(m(1, 2), 7.0f);
    EXPECT_EQ(static_cast<const float*>(m)[6], 7.0f);
}

TEST(D3DXMatrix, MultiplyAppliesTheLeftOperandFirst)
{
    D3DXMATRIX translate, scale, product;
    D3DXMatrixTranslation(&translate, 1, 2, 3);
    D3DXMatrixScaling(&scale, 2, 3, 4);
    // Row vectors multiply on the left, so the left operand acts first: (0, 0, 0) moves to (1, 2,
    // 3), then scaling by (2, 3, 4) gives (2, 6, 12).
    D3DXMatrixMultiply(&product, &translate, &scale);
    // (0, 0, 0) moved to (1, 2, 3), then scaled.
    ExpectVectorNear({2, 6, 12}, Transform({0, 0, 0}, product));
    // In the other order, (1, 1, 1) is first scaled to (2, 3, 4) and then moved to (3, 5, 7).
    D3DXMatrixMultiply(&product, &scale, &translate);
    ExpectVectorNear({3, 5, 7}, Transform({1, 1, 1}, product));
}

TEST(D3DXMatrix, MultiplyByHandAndIntoItsOwnOperand)
{
    const D3DXMATRIX b(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1);
    // Row 0 of kSample (1, 2, 3, 4) times b = (2 + 4, 1 + 4, 6 + 4, 4).
    const D3DXMATRIX expected(6, 5, 10, 4, 14, 13, 22, 8, 14, 10, 16, 8, 3, 5, 4, 2);
    D3DXMATRIX out;
    // The function returns its output pointer.
    EXPECT_EQ(&out, D3DXMatrixMultiply(&out, &kSample, &b));
    ExpectMatrixNear(expected, out);
    EXPECT_EQ(expected, kSample * b);

    // The output may alias either operand, and the result must still equal the product of the
    // original inputs.
    D3DXMATRIX aliased = kSample;
    D3DXMatrixMultiply(&aliased, &aliased, &b);
    ExpectMatrixNear(expected, aliased);
    aliased = b;
    D3DXMatrixMultiply(&aliased, &kSample, &aliased);
    ExpectMatrixNear(expected, aliased);
}

TEST(D3DXMatrix, InverseTimesMatrixIsIdentity)
{
    D3DXMATRIX inverse;
    float determinant = 0;
    ASSERT_EQ(&inverse, D3DXMatrixInverse(&inverse, &determinant, &kSample));
    EXPECT_NEAR(72.0f, determinant, 1e-4f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The inverse must hold on both sides, within the default tolerance.
    ExpectMatrixNear(identity, kSample * inverse);
    ExpectMatrixNear(identity, inverse * kSample);
    EXPECT_NEAR(determinant, D3DXMatrixDeterminant(&kSample), 1e-4f);
}

TEST(D3DXMatrix, InverseOfARigidTransform)
{
    D3DXMATRIX rotation, translation, world, inverse;
    D3DXMatrixRotationY(&rotation, 0.5f);
    D3DXMatrixTranslation(&translation, 4, -2, 7);
    D3DXMatrixMultiply(&world, &rotation, &translation);
    // A null determinant pointer is accepted.
    ASSERT_NE(nullptr, D3DXMatrixInverse(&inverse, nullptr, &world));
    const D3DXVECTOR3 p(1, 2, 3);
    ExpectVectorNear(p, Transform(Transform(p, world), inverse));
    // In place.
    ASSERT_NE(nullptr, D3DXMatrixInverse(&world, nullptr, &world));
    ExpectMatrixNear(inverse, world);
}

TEST(D3DXMatrix, SingularInverseLeavesTheOutputAndReturnsNull)
{
    // Row 1 is twice row 0, so the determinant is 0.
    const D3DXMATRIX singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 0, 1);
    D3DXMATRIX out = kSample;
    float determinant = 5;
    // A singular input returns null and leaves the output as it was, but still writes the
    // determinant, here replacing 5 with 0.
    EXPECT_EQ(nullptr, D3DXMatrixInverse(&out, &determinant, &singular));
    EXPECT_EQ(kSample, out);
    EXPECT_EQ(0.0f, determinant);

    D3DXMATRIX zero;
    std::memset(&zero, 0, sizeof zero);
    out = kSample;
    EXPECT_EQ(nullptr, D3DXMatrixInverse(&out, nullptr, &zero));
    EXPECT_EQ(kSample, out);
}

TEST(D3DXMatrix, TransposeAndIdentity)
{
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, &kSample);
    // Transposing swaps _23 with _32 and _41 with _14. Doing it twice, here in place, gives back
    // the original.
    EXPECT_EQ(kSample._23, t._32);
    EXPECT_EQ(kSample._41, t._14);
    D3DXMatrixTranspose(&t, &t);
    EXPECT_EQ(kSample, t);

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&identity));
    EXPECT_FALSE(D3DXMatrixIsIdentity(&kSample));
}

struct RotationCase
{
    const char* name;
    D3DXVECTOR3 axis;
    D3DXVECTOR3 point;
    // Each case holds an axis, a point and where that point must land.
    D3DXVECTOR3 expected;  // the point turned by a quarter turn
};

// Left-handed: a quarter turn about +y takes +z to +x, about +x takes +y to +z,
// about +z takes +x to +y.
const RotationCase kQuarterTurns[] = {
    {"x", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"y", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {"z", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
};

TEST(D3DXMatrix, QuarterTurnsAboutEachAxisAgree)
{
    const float angle = D3DX_PI / 2;
    for (const RotationCase& c : kQuarterTurns)
    {
        SCOPED_TRACE(c.name);
        D3DXMATRIX byName, byAxis, byQuaternion;
        // Picks the named rotation function for whichever component of the axis is non-zero.
        if (c.axis.x != 0)
        {
            D3DXMatrixRotationX(&byName, angle);
        }
        else if (c.axis.y != 0)
        {
            D3DXMatrixRotationY(&byName, angle);
        }
        else
        {
            D3DXMatrixRotationZ(&byName, angle);
        }
        const D3DXVECTOR3 longAxis = c.axis * 5.0f;  // the axis need not be unit length
        D3DXMatrixRotationAxis(&byAxis, &longAxis, angle);
        D3DXQUATERNION q;
        D3DXQuaternionRotationAxis(&q, &longAxis, angle);
        D3DXMatrixRotationQuaternion(&byQuaternion, &q);

        ExpectVectorNear(c.expected, Transform(c.point, byName));
        // The named, axis and quaternion routes must give the same whole matrix, not only move the
        // test point alike.
        ExpectMatrixNear(byName, byAxis);
        ExpectMatrixNear(byName, byQuaternion);
    }
}

TEST(D3DXMatrix, RotationAboutADiagonalAxis)
{
    // A third of a turn about (1, 1, 1) cycles the axes: x -> y -> z -> x.
    const D3DXVECTOR3 axis(1, 1, 1);
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &axis, 2 * D3DX_PI / 3);
    ExpectVectorNear({0, 1, 0}, Transform({1, 0, 0}, m));
    ExpectVectorNear({0, 0, 1}, Transform({0, 1, 0}, m));

    // The same third of a turn as a quaternion: w = cos(60°) = 0.5, and each axis part is sin(60°)
    // / sqrt(3) = 0.5.
    const D3DXQUATERNION half(0.5f, 0.5f, 0.5f, 0.5f);
    D3DXMatrixRotationQuaternion(&m, &half);
    ExpectVectorNear({0, 1, 0}, Transform({1, 0, 0}, m));
}

TEST(D3DXMatrix, RotationQuaternionOfIdentityIsIdentity)
{
    D3DXQUATERNION q;
    D3DXQuaternionIdentity(&q);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&m));
}

TEST(D3DXMatrix, LookAtLHFromTheOriginAlongZIsIdentity)
{
    const D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // An eye at the origin looking down +z with +y up is already in view space, so the view matrix
    // is the identity.
    EXPECT_TRUE(D3DXMatrixIsIdentity(&view));
}

TEST(D3DXMatrix, LookAtLHPutsTheTargetOnThePositiveZAxis)
{
    // Eye at (10, 0, 0) looking back at the origin: +z of the view is -x of the
    // world, +x of the view (right) is +z of the world in a left-handed frame.
    const D3DXVECTOR3 eye(10, 0, 0), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    const D3DXMATRIX expected(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 10, 1);
    ExpectMatrixNear(expected, view);
    // The target lies 10 units in front of the eye, so it maps to (0, 0, 10). World (0, 0, 1) lies
    // one unit to the view's right.
    ExpectVectorNear({0, 0, 10}, Transform(at, view));
    ExpectVectorNear({1, 0, 10}, Transform({0, 0, 1}, view));
}

TEST(D3DXMatrix, PerspectiveFovLHMapsNearAndFarToZeroAndOne)
{
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovLH(&p, D3DX_PI / 2, 1.0f, 1.0f, 1000.0f);
    // With a 90 degree field of view, cot(45°) = 1 scales x and y. z is scaled by far / (far -
    // near) = 1000 / 999 and offset by -near * far / (far - near) = -1000 / 999, and w takes the
    // view z.
    const D3DXMATRIX expected(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1000.0f / 999.0f, 1, 0, 0, -1000.0f / 999.0f, 0);
    ExpectMatrixNear(expected, p);
    // z = 1 gives 1000 / 999 - 1000 / 999 = 0. z = 1000 gives (1000000 - 1000) / 999 = 1000, which
    // divided by w = 1000 is 1.
    EXPECT_NEAR(0.0f, Transform({0, 0, 1}, p).z, kTolerance);
    EXPECT_NEAR(1.0f, Transform({0, 0, 1000}, p).z, kTolerance);
    // Aspect narrows x only; at the top edge of a 60 degree view y/w is 1.
    D3DXMatrixPerspectiveFovLH(&p, D3DX_PI / 3, 2.0f, 1.0f, 100.0f);
    // A 60 degree view gives cot(30°) = sqrt(3) for y, and x gets that divided by the aspect of 2.
    EXPECT_NEAR(std::sqrt(3.0f), p._22, kTolerance);
    EXPECT_NEAR(std::sqrt(3.0f) / 2, p._11, kTolerance);
    // y = tan(30°) * 10 at depth 10 becomes sqrt(3) * y = 10, which divided by w = 10 is 1.
    EXPECT_NEAR(1.0f, Transform({0, std::tan(D3DX_PI / 6) * 10, 10}, p).y, kTolerance);
}

TEST(D3DXVector, TransformCoordDividesByWAndTransformNormalIgnoresTranslation)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, 1, 2, 3);
    m._44 = 2;  // w = 2 for every point
    // The translated point (2, 3, 4) is divided by w = 2.
    ExpectVectorNear({1, 1.5f, 2}, Transform({1, 1, 1}, m));

    D3DXMatrixTranslation(&m, 1, 2, 3);
    D3DXVECTOR3 n(1, 1, 1);
    // TransformNormal applies only the upper 3 by 3 part, so translation leaves the vector
    // unchanged, even when written in place.
    D3DXVec3TransformNormal(&n, &n, &m);
    ExpectVectorNear({1, 1, 1}, n);
    D3DXVECTOR3 p(1, 1, 1);
    D3DXVec3TransformCoord(&p, &p, &m);  // in place
    ExpectVectorNear({2, 3, 4}, p);
}

TEST(D3DXVector, NormalizeCrossAndLength)
{
    D3DXVECTOR3 v(3, 0, 4);
    EXPECT_FLOAT_EQ(5.0f, D3DXVec3Length(&v));
    D3DXVec3Normalize(&v, &v);
    ExpectVectorNear({0.6f, 0, 0.8f}, v);
    const D3DXVECTOR3 zero(0, 0, 0);
    D3DXVECTOR3 out(9, 9, 9);
    // A zero vector normalizes to zero rather than NaN, overwriting the 9s in out.
    D3DXVec3Normalize(&out, &zero);
    EXPECT_EQ(zero, out);

    D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
    D3DXVec3Cross(&out, &x, &y);
    EXPECT_EQ(D3DXVECTOR3(0, 0, 1), out);
    D3DXVec3Cross(&x, &x, &y);  // in place
    EXPECT_EQ(D3DXVECTOR3(0, 0, 1), x);
}

TEST(D3DXQuaternion, SlerpHalfwayBetweenTwoRotations)
{
    const D3DXVECTOR3 yAxis(0, 1, 0);
    D3DXQUATERNION from, to, half, expected;
    D3DXQuaternionIdentity(&from);
    D3DXQuaternionRotationAxis(&to, &yAxis, D3DX_PI / 2);
    // Halfway from the identity to a quarter turn about y is an eighth turn about y.
    D3DXQuaternionSlerp(&half, &from, &to, 0.5f);
    D3DXQuaternionRotationAxis(&expected, &yAxis, D3DX_PI / 4);
    ExpectQuaternionNear(expected, half);

    D3DXQUATERNION end;
    // t = 0 and t = 1 must return the two endpoints.
    D3DXQuaternionSlerp(&end, &from, &to, 0.0f);
    ExpectQuaternionNear(from, end);
    D3DXQuaternionSlerp(&end, &from, &to, 1.0f);
    ExpectQuaternionNear(to, end);
}

TEST(D3DXQuaternion, SlerpTakesTheShorterArc)
{
    // -to is the same rotation as to; the result must still be the quarter
    // turn's midpoint, not a path through the long way round.
    const D3DXVECTOR3 yAxis(0, 1, 0);
    D3DXQUATERNION from, to, half, expected;
    D3DXQuaternionIdentity(&from);
    D3DXQuaternionRotationAxis(&to, &yAxis, D3DX_PI / 2);
    const D3DXQUATERNION negated(-to.x, -to.y, -to.z, -to.w);
    D3DXQuaternionSlerp(&half, &from, &negated, 0.5f);
    D3DXQuaternionRotationAxis(&expected, &yAxis, D3DX_PI / 4);
    ExpectQuaternionNear(expected, half);
}

TEST(D3DXQuaternion, SlerpExtrapolatesAndHandlesNearlyEqualInputs)
{
    const D3DXVECTOR3 zAxis(0, 0, 1);
    D3DXQUATERNION from, to, out, expected;
    D3DXQuaternionIdentity(&from);
    D3DXQuaternionRotationAxis(&to, &zAxis, 0.4f);
    // t = -0.5 extrapolates backwards past the start: half of 0.4 radians the other way is -0.2
    // radians.
    D3DXQuaternionSlerp(&out, &from, &to, -0.5f);
    D3DXQuaternionRotationAxis(&expected, &zAxis, -0.2f);
    ExpectQuaternionNear(expected, out);

    // Equal inputs are zero angle apart, and the result must still be the input with no NaN.
    D3DXQuaternionSlerp(&out, &from, &from, 0.3f);
    ExpectQuaternionNear(from, out);
    EXPECT_FALSE(std::isnan(out.w));
}

TEST(D3DXQuaternion, NormalizeKeepsZeroAtZero)
{
    D3DXQUATERNION q(0, 3, 0, 4);
    // (0, 3, 0, 4) has length 5, giving (0, 0.6, 0, 0.8).
    D3DXQuaternionNormalize(&q, &q);
    ExpectQuaternionNear({0, 0.6f, 0, 0.8f}, q);
    const D3DXQUATERNION zero(0, 0, 0, 0);
    // A zero quaternion normalizes to zero rather than NaN.
    D3DXQuaternionNormalize(&q, &zero);
    EXPECT_EQ(zero, q);
}

TEST(D3DXBounds, ComputeBoundingBoxWalksStridedPositions)
{
    // Positions interleaved with a normal: 24-byte vertices.
    const float vertices[] = {
        1,  5,  -2, 0, 0, 1,  //
        -3, 2,  4,  0, 1, 0,  //
        0,  -1, 0,  1, 0, 0,  //
    };
    D3DXVECTOR3 min, max;
    // The 24-byte stride steps over the six floats of each vertex, reading only the first three as
    // the position.
    ASSERT_EQ(S_OK,
              D3DXComputeBoundingBox(reinterpret_cast<const D3DXVECTOR3*>(vertices), 3, 24, &min, &max));
    EXPECT_EQ(D3DXVECTOR3(-3, -1, -2), min);
    EXPECT_EQ(D3DXVECTOR3(1, 5, 4), max);

    // With one vertex, min and max both equal that vertex's position.
    ASSERT_EQ(S_OK,
              D3DXComputeBoundingBox(reinterpret_cast<const D3DXVECTOR3*>(vertices), 1, 24, &min, &max));
    EXPECT_EQ(D3DXVECTOR3(1, 5, -2), min);
    EXPECT_EQ(min, max);
}

TEST(D3DXBounds, ComputeBoundingBoxRejectsBadCalls)
{
    const D3DXVECTOR3 point(1, 2, 3);
    D3DXVECTOR3 min(7, 7, 7), max(8, 8, 8);
    // Null positions, a zero count, or a null min or max each return D3DERR_INVALIDCALL. The
    // checks that follow show min and max are left unchanged.
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXComputeBoundingBox(nullptr, 1, 12, &min, &max));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXComputeBoundingBox(&point, 0, 12, &min, &max));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXComputeBoundingBox(&point, 1, 12, nullptr, &max));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXComputeBoundingBox(&point, 1, 12, &min, nullptr));
    EXPECT_EQ(D3DXVECTOR3(7, 7, 7), min);
    EXPECT_EQ(D3DXVECTOR3(8, 8, 8), max);
    // Pins D3DERR_INVALIDCALL to this literal, so any change to the constant fails here.
    EXPECT_EQ(static_cast<HRESULT>(0x8876086Cu), D3DERR_INVALIDCALL);
}

}  // namespace
