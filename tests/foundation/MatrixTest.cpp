// Matrix kinds, the product table and the frame builders.

#include "foundation/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Absolute tolerance for float comparisons in this file.
constexpr float kTolerance = 1e-5f;

// D3DXMatrixTranslation writes only the sixteen elements, so kind and valid, which the combine
// table dispatches on, are set here.
Matrix MakeTranslation(float x, float y, float z)
{
    Matrix m;
    D3DXMatrixTranslation(&m, x, y, z);
    m.kind = Matrix::KindTranslation;
    m.valid = 1;
    return m;
}

// The scale builder sets its kind and valid by hand as well.
Matrix MakeScale(float x, float y, float z)
{
    Matrix m;
    D3DXMatrixScaling(&m, x, y, z);
    m.kind = Matrix::KindScale;
    m.valid = 1;
    return m;
}

// A rotation about y followed by a translation: kind 0.
Matrix MakeGeneral(float angle, float tx)
{
    Matrix rotation, translation, m;
    D3DXMatrixRotationY(&rotation, angle);
    D3DXMatrixTranslation(&translation, tx, -2.0f, 0.5f);
    D3DXMatrixMultiply(&m, &rotation, &translation);
    m.kind = Matrix::KindGeneral;
    m.valid = 1;
    return m;
}

// Compares all sixteen elements and names the failing element in the message.
void ExpectElementsNear(const D3DXMATRIX& expected, const D3DXMATRIX& actual, float tolerance = kTolerance)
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

void ExpectVectorNear(const Vector3& expected, const Vector3& actual, float tolerance = kTolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(MatrixIdentity, IsConstantInitialisedWithKindSeven)
{
    // Identity is a compile-time constant with kind 7 and valid 1. A default matrix is all zero,
    // element [3][3] included, with kind 0 and valid 0.
    static_assert(Matrix::Identity.kind == Matrix::KindIdentity);
    static_assert(Matrix::Identity.valid == 1);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&Matrix::Identity));
    const Matrix cleared;
    EXPECT_EQ(0, cleared.kind);
    EXPECT_EQ(0, cleared.valid);
    EXPECT_EQ(0.0f, cleared.ElementAt(3, 3));
}

TEST(MatrixCombineTable, FirstMatchingRuleWins)
{
    // Filling the table again must give the same entries.
    Matrix::InitCombineTable();  // refilling changes nothing
    struct Case
    {
        int a, b;
        Matrix::CombineRoutine expected;
    };
    // The table is indexed a*8+b, and the rules are tried in order: left identity, right identity,
    // left translation, right translation, left scale, right scale, and otherwise the general
    // product. So 7x0 uses the left identity, 6x5 the left translation, and 1x2 the general
    // product.
    const Case cases[] = {
        {7, 7, &Matrix::CombineLeftIdentity},     {7, 0, &Matrix::CombineLeftIdentity},
        {6, 7, &Matrix::CombineRightIdentity},    {0, 7, &Matrix::CombineRightIdentity},
        {6, 6, &Matrix::CombineLeftTranslation},  {6, 5, &Matrix::CombineLeftTranslation},
        {5, 6, &Matrix::CombineRightTranslation}, {0, 6, &Matrix::CombineRightTranslation},
        {5, 5, &Matrix::CombineLeftScale},        {5, 0, &Matrix::CombineLeftScale},
        {4, 5, &Matrix::CombineRightScale},       {0, 5, &Matrix::CombineRightScale},
        {0, 0, &Matrix::CombineGeneral},          {3, 4, &Matrix::CombineGeneral},
        {1, 2, &Matrix::CombineGeneral},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, Matrix::CombineTable[c.a * 8 + c.b]) << c.a << " x " << c.b;
    }
}

// Whatever routine the kinds select, the elements must equal the full product.
TEST(MatrixMultiply, EveryKindPairGivesTheFullProduct)
{
    // The samples cover kinds 7, 6, 5 and 0.
    const Matrix samples[] = {Matrix::Identity, MakeTranslation(1, 2, 3), MakeScale(2, -3, 0.5f),
                              MakeGeneral(0.7f, 4)};
    for (const Matrix& a : samples)
    {
        for (const Matrix& b : samples)
        {
            SCOPED_TRACE(testing::Message() << "kinds " << a.kind << " x " << b.kind);
            D3DXMATRIX full;
            // D3DXMatrixMultiply gives the reference product for any kind pair.
            D3DXMatrixMultiply(&full, &a, &b);
            const Matrix product = Matrix::Multiply(a, b);
            ExpectElementsNear(full, product);
            EXPECT_EQ(1, product.valid);
        }
    }
}

TEST(MatrixMultiply, ResultingKindsOfCommonChains)
{
    const Matrix t = MakeTranslation(1, 2, 3);
    const Matrix s = MakeScale(2, 3, 4);
    const Matrix g = MakeGeneral(0.3f, 1);
    // A translation times a translation and a scale times a scale keep their kinds, and any
    // product with a general matrix is kind 0.
    EXPECT_EQ(Matrix::KindTranslation, Matrix::Multiply(t, t).kind);
    EXPECT_EQ(Matrix::KindScale, Matrix::Multiply(s, s).kind);
    EXPECT_EQ(0, Matrix::Multiply(g, g).kind);
    EXPECT_EQ(0, Matrix::Multiply(g, t).kind);
    EXPECT_EQ(0, Matrix::Multiply(s, g).kind);

    // Translation (1,2,3) then scale (2,3,4) gives (2,6,12), while scale then translation leaves
    // (1,2,3) unscaled. Both products are marked KindNoRotation.
    const Matrix ts = Matrix::Multiply(t, s);
    EXPECT_EQ(Matrix::KindNoRotation, ts.kind);
    EXPECT_EQ(Vector3(2, 6, 12), Vector3(ts._41, ts._42, ts._43));
    EXPECT_EQ(Vector3(2, 3, 4), Vector3(ts._11, ts._22, ts._33));
    const Matrix st = Matrix::Multiply(s, t);
    EXPECT_EQ(Matrix::KindNoRotation, st.kind);
    EXPECT_EQ(Vector3(1, 2, 3), Vector3(st._41, st._42, st._43));
}

TEST(MatrixMultiply, IdentityOperandsReturnTheOtherUnchanged)
{
    Matrix partial = MakeGeneral(0.4f, 2);
    // An identity operand returns the other's elements and kind as given, 3 here, but the result's
    // valid is 1 even though the input's was 0.
    partial.kind = 3;
    partial.valid = 0;
    const Matrix left = Matrix::Multiply(Matrix::Identity, partial);
    EXPECT_EQ(static_cast<const D3DXMATRIX&>(partial), static_cast<const D3DXMATRIX&>(left));
    EXPECT_EQ(3, left.kind);
    EXPECT_EQ(1, left.valid);

    const Matrix t = MakeTranslation(5, 6, 7);
    const Matrix right = Matrix::Multiply(t, Matrix::Identity);
    EXPECT_EQ(static_cast<const D3DXMATRIX&>(t), static_cast<const D3DXMATRIX&>(right));
    EXPECT_EQ(Matrix::KindTranslation, right.kind);
}

TEST(MatrixCombine, WritingOverAnOperandMatchesAFreshResult)
{
    const Matrix samples[] = {Matrix::Identity, MakeTranslation(1, 2, 3), MakeScale(2, -3, 0.5f),
                              MakeGeneral(0.7f, 4)};
    for (const Matrix& a : samples)
    {
        for (const Matrix& b : samples)
        {
            SCOPED_TRACE(testing::Message() << "kinds " << a.kind << " x " << b.kind);
            Matrix fresh;
            Matrix::Combine(fresh, a, b);
            // The output may alias either operand and must still match a fresh result exactly,
            // with a tolerance of 0.
            Matrix overLeft = a;
            Matrix::Combine(overLeft, overLeft, b);
            Matrix overRight = b;
            Matrix::Combine(overRight, a, overRight);
            ExpectElementsNear(fresh, overLeft, 0.0f);
            ExpectElementsNear(fresh, overRight, 0.0f);
            EXPECT_EQ(fresh.kind, overLeft.kind);
            EXPECT_EQ(fresh.kind, overRight.kind);
        }
    }
}

TEST(MatrixCombine, GeneralProductLeavesTheValidWordOfItsOutput)
{
    // Called directly, the general product sets kind to 0 but leaves valid as the output had it,
    // 0.
    Matrix out;
    out.valid = 0;
    Matrix::CombineGeneral(out, MakeGeneral(0.1f, 1), MakeGeneral(0.2f, 2));
    EXPECT_EQ(0, out.valid);
    EXPECT_EQ(0, out.kind);
}

TEST(MatrixCombine, AnOutOfRangeKindTakesTheGeneralProduct)
{
    // An unknown kind such as 15 must still give the full product.
    Matrix a = MakeGeneral(0.5f, 1);
    a.kind = 15;  // would read past the table
    const Matrix b = MakeTranslation(1, 1, 1);
    D3DXMATRIX full;
    D3DXMatrixMultiply(&full, &a, &b);
    ExpectElementsNear(full, Matrix::Multiply(a, b));
}

TEST(MatrixFrame, DecomposeInvertsFromFrameAndScaleRows)
{
    const Vector3 position(1, -2, 3);
    const Vector3 forward(0, 0, 5);
    const Vector3 up(0, 2, 0);
    // forward (0,0,5) and up (0,2,0) are normalised into rows. Right (1,0,0) goes in row 0, up in
    // row 1, forward in row 2 and the position in row 3, with kind 0 and valid 1.
    const Matrix frame = Matrix::FromFrame(position, forward, up);
    EXPECT_EQ(0, frame.kind);
    EXPECT_EQ(1, frame.valid);
    ExpectElementsNear(Matrix(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, -2, 3, 1), 0, 1), frame);

    // ScaleRows multiplies rows 0, 1 and 2 by 2, 3 and 4. Decompose recovers the position, the
    // unit forward and up, and those scales.
    const Matrix scaled = Matrix::ScaleRows(frame, 2, 3, 4);
    Vector3 p, f, u, s;
    ASSERT_TRUE(Matrix::Decompose(scaled, p, f, u, s));
    ExpectVectorNear(position, p);
    ExpectVectorNear({0, 0, 1}, f);
    ExpectVectorNear({0, 1, 0}, u);
    ExpectVectorNear({2, 3, 4}, s);
}

TEST(MatrixFrame, DecomposeOfATurnedFrame)
{
    const Vector3 forward(1, 0, 1), up(0, 1, 0);
    // forward (1,0,1) normalises to (h,0,h), and the doubled third row shows up as a scale of 2.
    const Matrix frame = Matrix::ScaleRows(Matrix::FromFrame({4, 5, 6}, forward, up), 1, 1, 2);
    Vector3 p, f, u, s;
    ASSERT_TRUE(Matrix::Decompose(frame, p, f, u, s));
    const float h = std::sqrt(0.5f);
    ExpectVectorNear({h, 0, h}, f);
    ExpectVectorNear({1, 1, 2}, s);
}

TEST(MatrixFrame, MirroredAxisDecomposesWithNegativeXScale)
{
    // A row scaled by -1 decomposes with a negative scale rather than failing.
    const Matrix mirrored = Matrix::ScaleRows(Matrix::FromFrame({0, 0, 0}, {0, 0, 1}, {0, 1, 0}), -1, 1, 1);
    Vector3 p, f, u, s;
    ASSERT_TRUE(Matrix::Decompose(mirrored, p, f, u, s));
    ExpectVectorNear({-1, 1, 1}, s);
}

TEST(MatrixFrame, DecomposeRejectsDegenerateAndShearedFrames)
{
    const Vector3 untouched(9, 9, 9);
    Vector3 p = untouched, f, u, s;
    // Scales near zero are rejected, and on failure the outputs keep their 9s.
    EXPECT_FALSE(Matrix::Decompose(Matrix::ScaleRows(Matrix::Identity, 0, 0, 0.005f), p, f, u, s));
    EXPECT_EQ(untouched, p);

    // Rows 1 and 2 at a cosine of 0.2.
    Matrix sheared = Matrix::Identity;
    // Row 1 stays unit length but has a cosine of 0.2 to row 2.
    sheared._21 = 0.0f;
    sheared._22 = std::sqrt(1.0f - 0.04f);
    sheared._23 = 0.2f;
    EXPECT_FALSE(Matrix::Decompose(sheared, p, f, u, s));
    EXPECT_EQ(untouched, p);

    // Row 0 against row 2 at a cosine of 0.2.
    Matrix shearedRight = Matrix::Identity;
    shearedRight._11 = std::sqrt(1.0f - 0.04f);
    shearedRight._13 = 0.2f;
    EXPECT_FALSE(Matrix::Decompose(shearedRight, p, f, u, s));

    // Up against row 0 is not tested.
    Matrix upLeaning = Matrix::Identity;
    // Row 1 leans toward row 0, yet the decomposition succeeds.
    upLeaning._21 = 0.5f;
    EXPECT_TRUE(Matrix::Decompose(upLeaning, p, f, u, s));
}

TEST(MatrixFrame, ZeroUpGivesZeroRowsZeroAndOne)
{
    // A zero up gives zero rows 0 and 1, while row 2 still holds the normalised forward.
    const Matrix m = Matrix::FromFrame({1, 2, 3}, {0, 0, 1}, {0, 0, 0});
    for (int column = 0; column < 3; ++column)
    {
        EXPECT_EQ(0.0f, m.ElementAt(0, column));
        EXPECT_EQ(0.0f, m.ElementAt(1, column));
    }
    EXPECT_EQ(1.0f, m.ElementAt(2, 2));
}

TEST(MatrixFrame, UpIsNotReorthogonalised)
{
    // up (0,1,1) is normalised to (0,h,h) but left at 45 degrees to forward. The right row still
    // comes out as the unit (1,0,0).
    const Matrix m = Matrix::FromFrame({0, 0, 0}, {0, 0, 1}, {0, 1, 1});
    const float h = std::sqrt(0.5f);
    ExpectVectorNear({0, h, h}, Vector3(m._21, m._22, m._23));
    ExpectVectorNear({1, 0, 0}, Vector3(m._11, m._12, m._13));
}

TEST(MatrixScaleRows, ScalesTheUpperRowsAndClearsNoScale)
{
    // Scaling a translation yields KindNoRotation, keeps the input's valid (0) and leaves the
    // translation row as it was.
    Matrix m = MakeTranslation(1, 2, 3);
    m.valid = 0;
    const Matrix r = Matrix::ScaleRows(m, 2, 3, 4);
    EXPECT_EQ(Matrix::KindNoRotation, r.kind);
    EXPECT_EQ(0, r.valid);
    ExpectElementsNear(D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1), r, 0.0f);
}

TEST(MatrixInverse, InvertsAndMarksTheResultGeneral)
{
    // The inverse is marked kind 0 and valid 1, and m times it is close to identity.
    const Matrix m = Matrix::Multiply(MakeScale(2, 2, 2), MakeGeneral(1.1f, 3));
    const Matrix inverse = InvertMatrix(m);
    EXPECT_EQ(0, inverse.kind);
    EXPECT_EQ(1, inverse.valid);
    ExpectElementsNear(Matrix::Identity, Matrix::Multiply(m, inverse));

    // A singular matrix gives all-zero elements, still marked kind 0 and valid 1.
    const Matrix singular = InvertMatrix(MakeScale(1, 0, 1));
    EXPECT_EQ(0, singular.kind);
    EXPECT_EQ(1, singular.valid);
    ExpectElementsNear(Matrix(), singular, 0.0f);
}

TEST(MatrixLookAt, DirectionIsAnOffsetFromTheEye)
{
    // The second argument is a direction, not a target. From the origin looking along +z with up
    // +y the view is identity.
    const Matrix view = BuildLookAtMatrix({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    EXPECT_TRUE(D3DXMatrixIsIdentity(&view));
    EXPECT_EQ(0, view.kind);
    EXPECT_EQ(1, view.valid);

    // Moving the eye to (1,2,3) with the same direction only adds the negated eye as the
    // translation row.
    const Matrix moved = BuildLookAtMatrix({1, 2, 3}, {0, 0, 2}, {0, 1, 0});
    ExpectElementsNear(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1), moved);
}

}  // namespace
