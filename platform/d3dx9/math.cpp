// The D3DX maths: plain CPU routines on row-vector, left-handed matrices.

#include "d3dx9math.h"

#include <cmath>
#include <cstring>

namespace varnholm::d3dx9
{
namespace
{

// Row-vector order: a point v transformed by the result equals (v·a)·b, so a's transform applies
// first and b's second. Each element is the dot product of row `row` of a with column `column` of
// b. The result is built in r, so either operand may be the destination's source.
D3DXMATRIX Product(const D3DXMATRIX& a, const D3DXMATRIX& b)
{
    D3DXMATRIX r;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            r.m[row][column] = a.m[row][0] * b.m[0][column] + a.m[row][1] * b.m[1][column] +
                               a.m[row][2] * b.m[2][column] + a.m[row][3] * b.m[3][column];
        }
    }
    return r;
}

// The cofactor matrix's transpose (the adjugate) and the determinant, by
// expansion over the 2x2 minors of the upper and lower row pairs.
struct Adjugate
{
    // Not yet divided by the determinant; D3DXMatrixInverse does that scaling.
    D3DXMATRIX adjugate;
    // Exactly 0 for a singular matrix; ComputeAdjugate itself never checks it.
    FLOAT determinant;
};

// Computes each 2x2 minor once and reuses it. Every adjugate element is a 3x3 cofactor built from
// three of these minors. For the identity, s0 = c5 = 1 and every other minor is 0, so the
// determinant is 1 and r[0][0] = m[1][1] * c5 = 1.
Adjugate ComputeAdjugate(const D3DXMATRIX& matrix)
{
    const auto& m = matrix.m;
    // Minors of rows 0 and 1 (s) and of rows 2 and 3 (c), columns (i, j).
    const FLOAT s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    const FLOAT s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    const FLOAT s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    const FLOAT s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    const FLOAT s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    const FLOAT s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    const FLOAT c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    const FLOAT c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    const FLOAT c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    const FLOAT c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    const FLOAT c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    const FLOAT c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];

    Adjugate result;
    // Each term pairs the minor on columns (i, j) of the upper rows with the minor on the other
    // two columns of the lower rows, for example s0 (columns 0,1) with c5 (columns 2,3). Its sign
    // comes from that column split.
    result.determinant = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    auto& r = result.adjugate.m;
    // Adjugate columns 0 and 1 expand along rows 1 and 0 of m with the lower minors c. Columns 2
    // and 3 expand along rows 3 and 2 with the upper minors s.
    r[0][0] = m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3;
    r[0][1] = -m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3;
    r[0][2] = m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3;
    r[0][3] = -m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3;
    r[1][0] = -m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1;
    r[1][1] = m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1;
    r[1][2] = -m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1;
    r[1][3] = m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1;
    r[2][0] = m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0;
    r[2][1] = -m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0;
    r[2][2] = m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0;
    r[2][3] = -m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0;
    r[3][0] = -m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0;
    r[3][1] = m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0;
    r[3][2] = -m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0;
    r[3][3] = m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0;
    return result;
}

}  // namespace
}  // namespace varnholm::d3dx9

using namespace varnholm::d3dx9;

// M *= N appends N's transform after M's. *this is only overwritten once Product has finished
// reading it.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& other)
{
    *this = Product(*this, other);
    return *this;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const
{
    return Product(*this, other);
}

// Exact element-wise comparison with no tolerance: a value off by one rounding step, or any NaN,
// makes the matrices unequal.
bool D3DXMATRIX::operator==(const D3DXMATRIX& other) const
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            if (m[row][column] != other.m[row][column])
            {
                return false;
            }
        }
    }
    return true;
}

FLOAT WINAPI D3DXVec3Length(const D3DXVECTOR3* v)
{
    return std::sqrt(D3DXVec3LengthSq(v));
}

// Built in a local before writing, so out may be v1 or v2. Example: (1,0,0) x (0,1,0) = (0,0,1).
D3DXVECTOR3* WINAPI D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2)
{
    const D3DXVECTOR3 r(v1->y * v2->z - v1->z * v2->y, v1->z * v2->x - v1->x * v2->z,
                        v1->x * v2->y - v1->y * v2->x);
    *out = r;
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    const FLOAT length = D3DXVec3Length(v);
    // A zero-length vector yields the zero vector instead of NaNs; D3DXMatrixRotationAxis relies
    // on this to detect a zero axis.
    if (length == 0.0f)
    {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    else
    {
        *out = *v / length;
    }
    return out;
}

// Treats v as (x, y, z, 1) and divides by the resulting w. With a translation matrix w is e[3][3]
// = 1, so the result is v plus row 3. With D3DXMatrixPerspectiveFovLH, w is the view-space z.
D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    const auto& e = m->m;
    const FLOAT w = v->x * e[0][3] + v->y * e[1][3] + v->z * e[2][3] + e[3][3];
    const D3DXVECTOR3 r(v->x * e[0][0] + v->y * e[1][0] + v->z * e[2][0] + e[3][0],
                        v->x * e[0][1] + v->y * e[1][1] + v->z * e[2][1] + e[3][1],
                        v->x * e[0][2] + v->y * e[1][2] + v->z * e[2][2] + e[3][2]);
    *out = r / w;
    return out;
}

// Treats v as (x, y, z, 0): only the upper 3x3 block is used, so translation has no effect. For
// example, (1,0,0) under any translation stays (1,0,0).
D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    const auto& e = m->m;
    const D3DXVECTOR3 r(v->x * e[0][0] + v->y * e[1][0] + v->z * e[2][0],
                        v->x * e[0][1] + v->y * e[1][1] + v->z * e[2][1],
                        v->x * e[0][2] + v->y * e[1][2] + v->z * e[2][2]);
    *out = r;
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixIdentity(D3DXMATRIX* out)
{
    *out = D3DXMATRIX(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                      0.0f, 1.0f);
    return out;
}

// Exact comparison through operator==, so a product that rounds to 0.9999999 on the diagonal is
// not the identity.
BOOL WINAPI D3DXMatrixIsIdentity(const D3DXMATRIX* m)
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    return *m == identity ? TRUE : FALSE;
}

D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2)
{
    *out = Product(*m1, *m2);
    return out;
}

// Built in r, so out may be m itself.
D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m)
{
    D3DXMATRIX r;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            r.m[row][column] = m->m[column][row];
        }
    }
    *out = r;
    return out;
}

// The full adjugate is computed as well and then discarded.
FLOAT WINAPI D3DXMatrixDeterminant(const D3DXMATRIX* m)
{
    return ComputeAdjugate(*m).determinant;
}

// The determinant is reported before the singular check, so a caller gets 0 even when nullptr is
// returned. In that case *out is left untouched. Only an exactly-zero determinant is refused.
// Example: a scaling by (2,4,1) has determinant 8, and its inverse has diagonal (0.5, 0.25, 1).
D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* out, FLOAT* determinant, const D3DXMATRIX* m)
{
    Adjugate result = ComputeAdjugate(*m);
    if (determinant != nullptr)
    {
        *determinant = result.determinant;
    }
    if (result.determinant == 0.0f)
    {
        return nullptr;
    }
    const FLOAT scale = 1.0f / result.determinant;
    for (auto& row : result.adjugate.m)
    {
        for (FLOAT& element : row)
        {
            element *= scale;
        }
    }
    *out = result.adjugate;
    return out;
}

// Translation lives in row 3 because points are row vectors: (x0, y0, z0, 1) times this matrix
// adds (x, y, z).
D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* out, FLOAT x, FLOAT y, FLOAT z)
{
    D3DXMatrixIdentity(out);
    out->_41 = x;
    out->_42 = y;
    out->_43 = z;
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* out, FLOAT sx, FLOAT sy, FLOAT sz)
{
    D3DXMatrixIdentity(out);
    out->_11 = sx;
    out->_22 = sy;
    out->_33 = sz;
    return out;
}

// At angle pi/2 this maps (0,1,0) to (0,0,1).
D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* out, FLOAT angle)
{
    const FLOAT c = std::cos(angle);
    const FLOAT s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->_22 = c;
    out->_23 = s;
    out->_32 = -s;
    out->_33 = c;
    return out;
}

// The sign of s sits opposite to the X and Z rotations. At pi/2, (1,0,0) maps to (0,0,-1) and
// (0,0,1) maps to (1,0,0).
D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* out, FLOAT angle)
{
    const FLOAT c = std::cos(angle);
    const FLOAT s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->_11 = c;
    out->_13 = -s;
    out->_31 = s;
    out->_33 = c;
    return out;
}

// At angle pi/2 this maps (1,0,0) to (0,1,0).
D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* out, FLOAT angle)
{
    const FLOAT c = std::cos(angle);
    const FLOAT s = std::sin(angle);
    D3DXMatrixIdentity(out);
    out->_11 = c;
    out->_12 = s;
    out->_21 = -s;
    out->_22 = c;
    return out;
}

// The axis is normalised first, so its length does not scale the result. A zero axis leaves the
// identity. With axis (0,0,1) the terms reduce exactly to D3DXMatrixRotationZ.
D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, FLOAT angle)
{
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    const FLOAT c = std::cos(angle);
    const FLOAT s = std::sin(angle);
    const FLOAT t = 1.0f - c;
    D3DXMatrixIdentity(out);
    if (v == D3DXVECTOR3(0.0f, 0.0f, 0.0f))
    {
        return out;
    }
    out->_11 = t * v.x * v.x + c;
    out->_12 = t * v.x * v.y + s * v.z;
    out->_13 = t * v.x * v.z - s * v.y;
    out->_21 = t * v.x * v.y - s * v.z;
    out->_22 = t * v.y * v.y + c;
    out->_23 = t * v.y * v.z + s * v.x;
    out->_31 = t * v.x * v.z + s * v.y;
    out->_32 = t * v.y * v.z - s * v.x;
    out->_33 = t * v.z * v.z + c;
    return out;
}

// The formula is only a pure rotation for a unit quaternion, and q is not normalised here.
// Example: for axis z and angle a, _12 = 2wz = sin a, matching D3DXMatrixRotationZ.
D3DXMATRIX* WINAPI D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q)
{
    const FLOAT xx = q->x * q->x, yy = q->y * q->y, zz = q->z * q->z;
    const FLOAT xy = q->x * q->y, xz = q->x * q->z, yz = q->y * q->z;
    const FLOAT wx = q->w * q->x, wy = q->w * q->y, wz = q->w * q->z;
    D3DXMatrixIdentity(out);
    out->_11 = 1.0f - 2.0f * (yy + zz);
    out->_12 = 2.0f * (xy + wz);
    out->_13 = 2.0f * (xz - wy);
    out->_21 = 2.0f * (xy - wz);
    out->_22 = 1.0f - 2.0f * (xx + zz);
    out->_23 = 2.0f * (yz + wx);
    out->_31 = 2.0f * (xz + wy);
    out->_32 = 2.0f * (yz - wx);
    out->_33 = 1.0f - 2.0f * (xx + yy);
    return out;
}

// z points from eye to at, x = up x z, and y = z x x. y needs no normalising because z and x are
// unit and perpendicular. Example: eye (0,0,-5), at the origin and up (0,1,0) give the axes x, y,
// z, and row 3 is (0,0,5), which sends eye to the origin. If up is parallel to z, x normalises to
// zero.
D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                                      const D3DXVECTOR3* up)
{
    D3DXVECTOR3 zAxis = *at - *eye;
    D3DXVec3Normalize(&zAxis, &zAxis);
    D3DXVECTOR3 xAxis;
    D3DXVec3Cross(&xAxis, up, &zAxis);
    D3DXVec3Normalize(&xAxis, &xAxis);
    D3DXVECTOR3 yAxis;
    D3DXVec3Cross(&yAxis, &zAxis, &xAxis);

    *out = D3DXMATRIX(xAxis.x, yAxis.x, zAxis.x, 0.0f, xAxis.y, yAxis.y, zAxis.y, 0.0f, xAxis.z, yAxis.z,
                      zAxis.z, 0.0f, -D3DXVec3Dot(&xAxis, eye), -D3DXVec3Dot(&yAxis, eye),
                      -D3DXVec3Dot(&zAxis, eye), 1.0f);
    return out;
}

// yScale is cot(fovy/2). Column 3 copies view z into w for the divide. Example: zn = 1 and zf =
// 101 give depth = 1.01. z = 1 maps to 0/1 = 0, and z = 101 maps to 101/101 = 1.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf)
{
    const FLOAT yScale = std::cos(fovy / 2.0f) / std::sin(fovy / 2.0f);
    const FLOAT xScale = yScale / aspect;
    const FLOAT depth = zf / (zf - zn);
    *out = D3DXMATRIX(xScale, 0.0f, 0.0f, 0.0f, 0.0f, yScale, 0.0f, 0.0f, 0.0f, 0.0f, depth, 1.0f, 0.0f, 0.0f,
                      -zn * depth, 0.0f);
    return out;
}

D3DXQUATERNION* WINAPI D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q)
{
    const FLOAT length = std::sqrt(D3DXQuaternionDot(q, q));
    // A zero quaternion stays zero rather than dividing by zero.
    if (length == 0.0f)
    {
        *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
    }
    else
    {
        *out = D3DXQUATERNION(q->x / length, q->y / length, q->z / length, q->w / length);
    }
    return out;
}

// A zero axis gives (0, 0, 0, cos(angle/2)), which is not unit length. Example: axis z with angle
// pi gives (0,0,1,0).
D3DXQUATERNION* WINAPI D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, FLOAT angle)
{
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    const FLOAT s = std::sin(angle / 2.0f);
    *out = D3DXQUATERNION(v.x * s, v.y * s, v.z * s, std::cos(angle / 2.0f));
    return out;
}

D3DXQUATERNION* WINAPI D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                           const D3DXQUATERNION* q2, FLOAT t)
{
    // Below this distance from 1 the cosine of the angle is too close to 1 for
    // sin(angle) to divide by safely, and linear weights are as good.
    constexpr FLOAT kLinearThreshold = 0.001f;

    FLOAT cosine = D3DXQuaternionDot(q1, q2);
    // q and -q are the same rotation: take the one on the shorter arc.
    FLOAT sign = 1.0f;
    if (cosine < 0.0f)
    {
        cosine = -cosine;
        sign = -1.0f;
    }
    // Linear weights by default; these are kept when q1 and q2 nearly coincide. In that case the
    // result is only approximately unit length.
    FLOAT weight1 = 1.0f - t;
    FLOAT weight2 = t;
    if (1.0f - cosine > kLinearThreshold)
    {
        const FLOAT angle = std::acos(cosine);
        const FLOAT sine = std::sin(angle);
        weight1 = std::sin(angle * (1.0f - t)) / sine;
        weight2 = std::sin(angle * t) / sine;
    }
    // The sign goes on q2's weight alone, which replaces q2 by -q2. Example: t = 0.5 with cosine 0
    // gives angle pi/2, and both weights become sin(pi/4) = 0.7071.
    weight2 *= sign;
    *out = D3DXQUATERNION(weight1 * q1->x + weight2 * q2->x, weight1 * q1->y + weight2 * q2->y,
                          weight1 * q1->z + weight2 * q2->z, weight1 * q1->w + weight2 * q2->w);
    return out;
}

// stride is the byte distance between successive positions. The box starts at the first point, not
// at infinities. fmin and fmax prefer the non-NaN operand, so a NaN component is passed over.
HRESULT WINAPI D3DXComputeBoundingBox(const D3DXVECTOR3* firstPosition, DWORD count, DWORD stride,
                                      D3DXVECTOR3* min, D3DXVECTOR3* max)
{
    if (firstPosition == nullptr || min == nullptr || max == nullptr || count == 0)
    {
        return D3DERR_INVALIDCALL;
    }
    // Positions sit inside caller-defined vertex records, so they are read
    // byte-wise rather than through a possibly misaligned pointer.
    const auto* bytes = reinterpret_cast<const unsigned char*>(firstPosition);
    D3DXVECTOR3 lower;
    std::memcpy(&lower, bytes, sizeof lower);
    D3DXVECTOR3 upper = lower;
    for (DWORD i = 1; i < count; ++i)
    {
        D3DXVECTOR3 p;
        // i is widened before multiplying, so a large index times stride cannot wrap in 32 bits.
        std::memcpy(&p, bytes + static_cast<std::size_t>(i) * stride, sizeof p);
        lower = D3DXVECTOR3(std::fmin(lower.x, p.x), std::fmin(lower.y, p.y), std::fmin(lower.z, p.z));
        upper = D3DXVECTOR3(std::fmax(upper.x, p.x), std::fmax(upper.y, p.y), std::fmax(upper.z, p.z));
    }
    *min = lower;
    *max = upper;
    return S_OK;
}
