/*
 * Combines transforms through a 64-entry table indexed by both operands' kinds, so identity,
 * translation and scale factors take shortcut routines and other pairs the platform's general
 * multiply. Each shortcut copies one operand, patches it with what it read from the other, then
 * clears the "no translation" or "no scale" flag the product may now break. The file also builds a
 * matrix from a frame, takes one apart again, and wraps the platform's inverse and look-at
 * builders.
 */
#include "foundation/Matrix.h"

#include <cmath>

namespace
{

// Clearing a "no X" flag marks that the result may now contain X: kind 5 without KindNoTranslation
// becomes 4.
constexpr std::int32_t WithoutFlag(std::int32_t kind, std::int32_t flag)
{
    return kind & ~flag;
}

float Length(const Vector3& v)
{
    return D3DXVec3Length(&v);
}

// Divides v by its length unless that length is exactly 0.
void NormalizeUnlessZero(Vector3& v)
{
    const float length = Length(v);
    if (length != 0.0f)
    {
        v = v / length;
    }
}

}  // namespace

// Row i is the kind of a, column j the kind of b: a translation a (6) with a general b (0) takes
// entry 48, CombineLeftTranslation.
constinit Matrix::CombineRoutine Matrix::CombineTable[64] = {
#define VARNHOLM_ROW(i)                                                                       \
    RoutineFor(i, 0), RoutineFor(i, 1), RoutineFor(i, 2), RoutineFor(i, 3), RoutineFor(i, 4), \
        RoutineFor(i, 5), RoutineFor(i, 6), RoutineFor(i, 7)
    VARNHOLM_ROW(0), VARNHOLM_ROW(1), VARNHOLM_ROW(2), VARNHOLM_ROW(3),
    VARNHOLM_ROW(4), VARNHOLM_ROW(5), VARNHOLM_ROW(6), VARNHOLM_ROW(7),
#undef VARNHOLM_ROW
};

void Matrix::InitCombineTable()
{
    for (int i = 0; i < 8; ++i)
    {
        for (int j = 0; j < 8; ++j)
        {
            CombineTable[i * 8 + j] = RoutineFor(i, j);
        }
    }
}

namespace
{
// Runs the fill during dynamic initialisation; it writes the same entries the constant initialiser
// already holds.
[[maybe_unused]] const bool combineTableReady = (Matrix::InitCombineTable(), true);
}  // namespace

Matrix Matrix::Multiply(const Matrix& a, const Matrix& b)
{
    Matrix result;
    Combine(result, a, b);
    // Copying routines bring the copied operand's valid along and the general product leaves
    // result's 0, so valid is set here.
    result.valid = 1;
    return result;
}

void Matrix::CombineLeftIdentity(Matrix& out, const Matrix& a, const Matrix& b) { out = b; }

void Matrix::CombineRightIdentity(Matrix& out, const Matrix& a, const Matrix& b) { out = a; }

// Each routine reads what it needs of the operand it does not copy before
// writing out, then works on out itself: out may be either operand.

void Matrix::CombineLeftTranslation(Matrix& out, const Matrix& a, const Matrix& b)
{
    // Read before out = b, since out may be a. For a = [I; t] in row-vector form, rows 0 to 2 of
    // the product are b's and row 3 is t times b's upper rows plus b's row 3, computed for the
    // first three columns.
    const float tx = a.m[3][0], ty = a.m[3][1], tz = a.m[3][2];
    out = b;
    for (int k = 0; k < 3; ++k)
    {
        out.m[3][k] = tx * out.m[0][k] + ty * out.m[1][k] + tz * out.m[2][k] + out.m[3][k];
    }
    out.kind = WithoutFlag(out.kind, KindNoTranslation);
}

void Matrix::CombineRightTranslation(Matrix& out, const Matrix& a, const Matrix& b)
{
    // Adds t to a's row 3, which is the product a x [I; t] when a's fourth column is (0, 0, 0, 1).
    const float tx = b.m[3][0], ty = b.m[3][1], tz = b.m[3][2];
    out = a;
    out.m[3][0] += tx;
    out.m[3][1] += ty;
    out.m[3][2] += tz;
    out.kind = WithoutFlag(out.kind, KindNoTranslation);
}

void Matrix::CombineLeftScale(Matrix& out, const Matrix& a, const Matrix& b)
{
    // A diagonal a multiplies each of b's first three rows, all four elements, by its own diagonal
    // entry.
    const float factors[3] = {a.m[0][0], a.m[1][1], a.m[2][2]};
    out = b;
    for (int row = 0; row < 3; ++row)
    {
        for (float& element : out.m[row])
        {
            element *= factors[row];
        }
    }
    out.kind = WithoutFlag(out.kind, KindNoScale);
}

void Matrix::CombineRightScale(Matrix& out, const Matrix& a, const Matrix& b)
{
    // A diagonal b multiplies columns 0 to 2 of every row of a.
    const float factors[3] = {b.m[0][0], b.m[1][1], b.m[2][2]};
    out = a;
    for (auto& row : out.m)
    {
        for (int column = 0; column < 3; ++column)
        {
            row[column] *= factors[column];
        }
    }
    out.kind = WithoutFlag(out.kind, KindNoScale);
}

void Matrix::CombineGeneral(Matrix& out, const Matrix& a, const Matrix& b)
{
    D3DXMatrixMultiply(&out, &a, &b);
    out.kind = KindGeneral;
}

Matrix Matrix::FromFrame(Vector3 position, Vector3 forward, Vector3 up)
{
    Matrix r = Identity;
    Vector3 f, u, s;
    Vector3::Normalize(f, forward);
    Vector3::Normalize(u, up);
    Vector3::Cross(s, u, f);
    Vector3::Normalize(s, s);
    const Vector3 rows[4] = {s, u, f, position};
    for (int row = 0; row < 4; ++row)
    {
        r.m[row][0] = rows[row].x;
        r.m[row][1] = rows[row].y;
        r.m[row][2] = rows[row].z;
    }
    r.kind = KindGeneral;
    r.valid = 1;
    return r;
}

Matrix Matrix::ScaleRows(const Matrix& m, float sx, float sy, float sz)
{
    Matrix r = m;
    const float factors[3] = {sx, sy, sz};
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            r.m[row][column] *= factors[row];
        }
    }
    r.kind = WithoutFlag(m.kind, KindNoScale);
    return r;
}

bool Matrix::Decompose(const Matrix& m, Vector3& position, Vector3& forward, Vector3& up, Vector3& scale)
{
    Vector3 right(m.m[0][0], m.m[0][1], m.m[0][2]);
    up = Vector3(m.m[1][0], m.m[1][1], m.m[1][2]);
    forward = Vector3(m.m[2][0], m.m[2][1], m.m[2][2]);
    scale = Vector3(Length(right), Length(up), Length(forward));
    NormalizeUnlessZero(right);
    NormalizeUnlessZero(up);
    NormalizeUnlessZero(forward);

    constexpr float kMinimumTotalScale = 0.01f;
    constexpr float kMaximumShearCosine = 0.1f;
    if (std::fabs(scale.x + scale.y + scale.z) <= kMinimumTotalScale)
    {
        return false;
    }
    if (std::fabs(D3DXVec3Dot(&up, &forward)) > kMaximumShearCosine ||
        std::fabs(D3DXVec3Dot(&right, &forward)) > kMaximumShearCosine)
    {
        return false;
    }
    Vector3 unmirroredRight;
    Vector3::Cross(unmirroredRight, up, forward);
    Vector3::Normalize(unmirroredRight, unmirroredRight);
    // A mirrored frame puts its sign on scale.x: ScaleRows with sx = -2 on a FromFrame matrix
    // gives row 0 = -2 times right, length 2, normalised to -right, so scale.x becomes -2.
    if (D3DXVec3Dot(&unmirroredRight, &right) < 0.0f)
    {
        scale.x = -scale.x;
    }
    position = Vector3(m.m[3][0], m.m[3][1], m.m[3][2]);
    return true;
}

Matrix InvertMatrix(const Matrix& m)
{
    Matrix r;
    D3DXMatrixInverse(&r, nullptr, &m);
    r.kind = Matrix::KindGeneral;
    r.valid = 1;
    return r;
}

Matrix BuildLookAtMatrix(Vector3 eye, Vector3 direction, Vector3 up)
{
    const Vector3 target = eye + direction;
    Matrix r;
    D3DXMatrixLookAtLH(&r, &eye, &target, &up);
    r.kind = Matrix::KindGeneral;
    r.valid = 1;
    return r;
}
