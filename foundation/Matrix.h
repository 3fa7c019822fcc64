#pragma once
// The engine's 4x4 transform: the platform's row-vector matrix plus a kind
// word telling which parts of an affine transform it lacks, so that products
// of identity, translation and scale matrices take cheap routines.

#include <cstdint>

#include "d3dx9math.h"
#include "foundation/Vector3.h"

struct Matrix : D3DXMATRIX
{
    // Or-ed flags of what the matrix does NOT contain.
    enum Kind : std::int32_t
    {
        KindGeneral = 0,
        KindNoTranslation = 1,
        KindNoScale = 2,
        KindNoRotation = 4,
        KindScale = KindNoTranslation | KindNoRotation,                   // 5: diagonal
        KindTranslation = KindNoScale | KindNoRotation,                   // 6: upper 3x3 is the identity
        KindIdentity = KindNoTranslation | KindNoScale | KindNoRotation,  // 7
    };

    // A product routine: writes the whole of out (elements, kind and, except
    // for the general product, valid). out may be a or b.
    using CombineRoutine = void (*)(Matrix& out, const Matrix& a, const Matrix& b);

    // A cleared holder: all elements 0, kind 0, valid 0.
    constexpr Matrix() : D3DXMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) {}
    constexpr Matrix(const D3DXMATRIX& elements, std::int32_t matrixKind, std::int32_t isValid)
        : D3DXMATRIX(elements), kind(matrixKind), valid(isValid)
    {
    }

    float& ElementAt(int row, int column) { return m[row][column]; }
    float ElementAt(int row, int column) const { return m[row][column]; }

    // a x b (a applied first), through the product table; valid 1.
    static Matrix Multiply(const Matrix& a, const Matrix& b);
    // Runs the table routine for (kind(a), kind(b)) into out; does not set valid.
    static void Combine(Matrix& out, const Matrix& a, const Matrix& b)
    {
        CombineTable[TableIndex(a.kind, b.kind)](out, a, b);
    }

    static void CombineLeftIdentity(Matrix& out, const Matrix& a, const Matrix& b);
    static void CombineRightIdentity(Matrix& out, const Matrix& a, const Matrix& b);
    static void CombineLeftTranslation(Matrix& out, const Matrix& a, const Matrix& b);
    static void CombineRightTranslation(Matrix& out, const Matrix& a, const Matrix& b);
    static void CombineLeftScale(Matrix& out, const Matrix& a, const Matrix& b);
    static void CombineRightScale(Matrix& out, const Matrix& a, const Matrix& b);
    static void CombineGeneral(Matrix& out, const Matrix& a, const Matrix& b);

    // The routine for an ordered pair of kinds, by the table's rules.
    static constexpr CombineRoutine RoutineFor(int kindA, int kindB)
    {
        if (kindA == KindIdentity)
        {
            return &CombineLeftIdentity;
        }
        if (kindB == KindIdentity)
        {
            return &CombineRightIdentity;
        }
        if (kindA == KindTranslation)
        {
            return &CombineLeftTranslation;
        }
        if (kindB == KindTranslation)
        {
            return &CombineRightTranslation;
        }
        if (kindA == KindScale)
        {
            return &CombineLeftScale;
        }
        if (kindB == KindScale)
        {
            return &CombineRightScale;
        }
        return &CombineGeneral;
    }
    // Fills the table; it is also constant-initialised, so products formed by
    // other static initialisers never see an empty table.
    static void InitCombineTable();

    // Rows: right = normalise(up x forward), up, forward, then position; up is
    // not re-orthogonalised against forward. Kind 0, valid 1.
    static Matrix FromFrame(Vector3 position, Vector3 forward, Vector3 up);
    // m with rows 0, 1, 2 (first three elements) scaled by sx, sy, sz.
    static Matrix ScaleRows(const Matrix& m, float sx, float sy, float sz);
    // The inverse of FromFrame followed by ScaleRows. False for a degenerate
    // (total scale within 0.01 of zero) or sheared frame; position is then not
    // written and the other outputs may hold intermediate values.
    static bool Decompose(const Matrix& m, Vector3& position, Vector3& forward, Vector3& up, Vector3& scale);

    static const Matrix Identity;
    static CombineRoutine CombineTable[64];

    std::int32_t kind = KindGeneral;
    std::int32_t valid = 0;

private:
    // Kinds outside 0..7 never arise; should one appear, it takes the general
    // product rather than reading past the table.
    static constexpr int TableIndex(std::int32_t kindA, std::int32_t kindB)
    {
        const auto a = static_cast<std::uint32_t>(kindA) < 8 ? kindA : 0;
        const auto b = static_cast<std::uint32_t>(kindB) < 8 ? kindB : 0;
        return a * 8 + b;
    }
};

inline constexpr Matrix Matrix::Identity{D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
                                         Matrix::KindIdentity, 1};

// The inverse of m (kind 0, valid 1). A singular m gives the zero matrix.
Matrix InvertMatrix(const Matrix& m);

// Left-handed view matrix from eye looking along direction (an offset from the
// eye, not a target point). Kind 0, valid 1.
Matrix BuildLookAtMatrix(Vector3 eye, Vector3 direction, Vector3 up);
