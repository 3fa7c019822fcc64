/*
 * Tests Transform, which builds its matrix from a base matrix, scale, orientation and position and
 * rebuilds it only when a setter marks it dirty, and CameraPath, which sets position and
 * orientation from position and rotation key tracks. CamFile writes keys into a UDF image in
 * memory and LoadCamFile reads them back into a path's tracks, so the path test runs on keys as a
 * file stores them. The path cases check position, direction and up at and between keys and past
 * the last key.
 */
#include "scene/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/DataNode.h"
#include "data/MemoryStream.h"
#include "data/UdfReader.h"
#include "data/UdfTestFiles.h"
#include "scene/CameraPath.h"

namespace
{

void ExpectMatrix(const Matrix& m, const std::vector<float>& expected)
{
    // Element i is compared with row i / 4, column i % 4, so expected lists run row by row.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i / 4][i % 4], expected[i], 1e-5f) << "element " << i / 4 << ", " << i % 4;
}

void ExpectVector(const Vector3& v, const Vector3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

TEST(TransformTest, BuildsItsMatrixFromItsParts)
{
    Transform transform;
    ExpectMatrix(transform.GetMatrix(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    transform.SetPosition(1, 2, 3);
    EXPECT_TRUE(transform.IsDirty());
    Matrix m = transform.GetMatrix();
    ExpectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
    // Setting a position leaves a matrix of the general kind, marked valid.
    EXPECT_EQ(m.kind, Matrix::KindGeneral);
    EXPECT_EQ(m.valid, 1);

    transform.SetPosition(0, 0, 0);
    transform.SetScale(2, 2, 2);
    transform.SetOrientation(Vector3(1, 0, 0), Vector3(0, 1, 0));
    // The direction (1, 0, 0) scaled by 2 fills the z row; the x row is up crossed with direction,
    // (0, 1, 0) x (1, 0, 0) = (0, 0, -1), times 2.
    ExpectMatrix(transform.GetMatrix(), {0, 0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1});

    // The base acts first: the point it moves is then scaled, turned and placed.
    Matrix base = Matrix::Identity;
    base.m[3][0] = 1;
    base.kind = Matrix::KindTranslation;
    transform.SetBaseMatrix(base);
    transform.SetPosition(0, 0, 5);
    Vector3 origin;
    Vector3 moved;
    m = transform.GetMatrix();
    D3DXVec3TransformCoord(&moved, &origin, &m);
    ExpectVector(moved,
                 Vector3(0, 0, 3));  // (1, 0, 0) scaled to (2, 0, 0), turned to (0, 0, -2), moved by 5 in z

    Matrix evaluated;
    // A plain Transform has no keys: any time gives the same matrix as GetMatrix, and there is no
    // time range.
    EXPECT_TRUE(transform.Evaluate(123.0f, evaluated));
    EXPECT_EQ(static_cast<const D3DXMATRIX&>(evaluated), static_cast<const D3DXMATRIX&>(m));
    float start = 0, end = 0;
    EXPECT_FALSE(transform.GetTimeRange(start, end));

    // Reset brings back every part: identity matrix, unit scale, +z direction, +y up and an
    // identity base.
    transform.Reset();
    ExpectMatrix(transform.GetMatrix(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(transform.GetScale(), Vector3(1, 1, 1));
    EXPECT_EQ(transform.GetDirection(), Vector3(0, 0, 1));
    EXPECT_EQ(transform.GetUp(), Vector3(0, 1, 0));
    EXPECT_EQ(transform.GetBaseMatrix().kind, Matrix::KindIdentity);
}

TEST(TransformTest, RebuildsOnlyAfterAChange)
{
    Transform transform;
    transform.SetDirection(0, 0, -1);
    const Matrix first = transform.GetMatrix();
    EXPECT_FALSE(transform.IsDirty());
    const Matrix second = transform.GetMatrix();
    EXPECT_FALSE(transform.IsDirty());
    EXPECT_EQ(static_cast<const D3DXMATRIX&>(first), static_cast<const D3DXMATRIX&>(second));
    // The unary plus turns each captureless lambda into a function pointer, so the list has one
    // element type; setting the same identity base and Reset also count as changes.
    for (auto change : {+[](Transform& t) { t.SetUp(1, 0, 0); }, +[](Transform& t) { t.SetScale(1, 2, 1); },
                        +[](Transform& t) { t.SetBaseMatrix(Matrix::Identity); },
                        +[](Transform& t) { t.SetOrientation(Vector3(0, 0, 1), Vector3(0, 1, 0)); },
                        +[](Transform& t) { t.Reset(); }})
    {
        // Rebuilding first clears the dirty bit, so each change starts from a clean transform.
        transform.GetMatrix();
        change(transform);
        EXPECT_TRUE(transform.IsDirty());
    }
}

AnimationKey PositionKey(float time, float x, float y, float z)
{
    AnimationKey key;
    key.InitPosition(time, x, y, z, 0, 0, 0);
    return key;
}

AnimationKey RotationKeyAboutX(float time, float degrees)
{
    Quaternion q;
    const D3DXVECTOR3 axis(1, 0, 0);
    // The quaternion turns the given number of degrees about +x.
    D3DXQuaternionRotationAxis(&q, &axis, D3DXToRadian(degrees));
    AnimationKey key;
    key.InitRotation(time, q, 0, 0, 0);
    return key;
}

TEST(CameraPathTest, EmptyTracksKeepThePositionAndLookAlongZ)
{
    CameraPath path;
    path.SetPosition(0, 100, 100);
    path.SetOrientation(Vector3(1, 0, 0), Vector3(0, 0, 1));
    Matrix m;
    // With empty tracks evaluation still succeeds and keeps the position, but the direction and up
    // return to +z and +y although the path was turned to look along +x.
    EXPECT_TRUE(path.Evaluate(5.0f, m));
    EXPECT_EQ(path.GetPosition(), Vector3(0, 100, 100));
    ExpectVector(path.GetDirection(), Vector3(0, 0, 1));
    ExpectVector(path.GetUp(), Vector3(0, 1, 0));
    ExpectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 100, 100, 1});
    float start = 0, end = 0;
    EXPECT_FALSE(path.GetTimeRange(start, end));
}

// The range comes from the position keys alone, from the rotation keys alone, or from both
// together: 2 to 12.
TEST(CameraPathTest, TimeRangeComesFromWhicheverTracksHaveKeys)
{
    float start = 0, end = 0;
    CameraPath positions;
    positions.GetPositionTrack().SetKey(PositionKey(2, 0, 0, 0));
    positions.GetPositionTrack().SetKey(PositionKey(9, 0, 0, 0));
    ASSERT_TRUE(positions.GetTimeRange(start, end));
    EXPECT_EQ(start, 2.0f);
    EXPECT_EQ(end, 9.0f);

    CameraPath rotations;
    rotations.GetRotationTrack().SetKey(RotationKeyAboutX(-1, 0));
    rotations.GetRotationTrack().SetKey(RotationKeyAboutX(4, 10));
    ASSERT_TRUE(rotations.GetTimeRange(start, end));
    EXPECT_EQ(start, -1.0f);
    EXPECT_EQ(end, 4.0f);

    positions.GetRotationTrack().SetKey(RotationKeyAboutX(12, 10));
    ASSERT_TRUE(positions.GetTimeRange(start, end));
    EXPECT_EQ(start, 2.0f);
    EXPECT_EQ(end, 12.0f);
}

// A camera-path file as shipped: the root's children "pos0"... then "rot0"...,
// each one 32-byte key, type "pos" for positions and "rot" for rotations.
std::vector<uint8_t> CamFile(const std::vector<AnimationKey>& positions,
                             const std::vector<AnimationKey>& rotations)
{
    using udf_test::Entry;
    using udf_test::UdfImage;
    UdfImage image;
    image.Header();
    std::vector<Entry> entries;
    std::vector<const AnimationKey*> keys;
    for (std::size_t i = 0; i < positions.size(); ++i)
    {
        entries.push_back({"pos" + std::to_string(i), "pos", 0, 0, 0, 32});
        keys.push_back(&positions[i]);
    }
    for (std::size_t i = 0; i < rotations.size(); ++i)
    {
        entries.push_back({"rot" + std::to_string(i), "rot", 0, 0, 0, 32});
        keys.push_back(&rotations[i]);
    }
    // Key data starts right after the directory block; each entry gets the next 32 bytes, in the
    // same order the keys are written below.
    uint32_t offset = image.Here() + UdfImage::BlockSize(entries);
    for (Entry& entry : entries)
    {
        entry.offset = offset;
        offset += 32;
    }
    image.Directory(entries);
    for (const AnimationKey* key : keys)
        image.Raw(std::string(reinterpret_cast<const char*>(key), sizeof(AnimationKey)));
    image.Finish();
    return image.bytes;
}

// Fills an emptied path from a camera-path file, as the tour does.
bool LoadCamFile(const std::vector<uint8_t>& bytes, CameraPath& path)
{
    // Emptying the tracks first keeps keys from an earlier path out of the loaded one.
    path.GetPositionTrack().Clear();
    path.GetRotationTrack().Clear();
    MemoryStream stream;
    stream.Buffer() =
        String::FromBytes(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    stream.Open("", Stream::ModeRead);
    UdfReader reader;
    std::unique_ptr<DataNode> root(reader.Load(&stream));
    // A parse that fails or a root whose data does not load leaves the path with empty tracks.
    if (!root || !root->Load(0, 0))
        return false;
    const DataNode::ChildMap& children = root->GetChildren();
    const auto* entry = children.first;
    // Children are walked from the first; type "pos" goes to the position track and any other type
    // to the rotation track.
    for (int i = 0; i < children.count; ++i, entry = entry->next)
    {
        AnimationKey key;
        entry->value->CopyData(&key, sizeof key);
        if (entry->value->GetTypeName() == "pos")
            path.GetPositionTrack().SetKey(key);
        else
            path.GetRotationTrack().SetKey(key);
    }
    reader.Close();
    return true;
}

TEST(CameraPathTest, FollowsAPathFileAtAndBetweenKeys)
{
    const std::vector<AnimationKey> positions = {PositionKey(0, 0, 0, 0), PositionKey(100, 100, 0, 0),
                                                 PositionKey(200, 100, 0, 100), PositionKey(300, 0, 0, 100)};
    const std::vector<AnimationKey> rotations = {RotationKeyAboutX(0, 0), RotationKeyAboutX(150, 90),
                                                 RotationKeyAboutX(320, 180)};
    CameraPath path;
    path.GetPositionTrack().SetKey(PositionKey(50, 7, 7, 7));  // left from an earlier path
    ASSERT_TRUE(LoadCamFile(CamFile(positions, rotations), path));
    // Four and three keys: the key at time 50 left from the earlier path is gone.
    EXPECT_EQ(path.GetPositionTrack().GetKeyCount(), 4);
    EXPECT_EQ(path.GetRotationTrack().GetKeyCount(), 3);

    float start = 0, end = 0;
    ASSERT_TRUE(path.GetTimeRange(start, end));
    EXPECT_EQ(start, 0.0f);
    // The end is 320, the last rotation key, which comes after the last position key at 300.
    EXPECT_EQ(end, 320.0f);

    // The rotation keys turn about x by angles that lie on a line (0, 90, 180),
    // so the path's angle grows evenly within each segment: 90 f.
    struct Case
    {
        float time;
        Vector3 position;
        float degrees;
    };
    const Case cases[] = {
        {0, {0, 0, 0}, 0},
        {50, {59.375f, 0, -9.375f}, 30},  // the spline of the positions
        {75, {83.203125f, 0, -8.203125f}, 45},
        {100, {100, 0, 0}, 60},
        {150, {112.5f, 0, 50}, 90},
        {300, {0, 0, 100}, 90 + 90 * 150.0f / 170.0f},
        {320, {0, 0, 100}, 180},
        {400, {0, 0, 100}, 180},
    };
    for (const Case& c : cases)
    {
        Matrix m;
        ASSERT_TRUE(path.Evaluate(c.time, m));
        SCOPED_TRACE(testing::Message() << "time " << c.time);
        const float angle = D3DXToRadian(c.degrees);
        // Turning by angle a about x takes +z to (0, -sin a, cos a) and +y to (0, cos a, sin a).
        const Vector3 direction(0, -std::sin(angle), std::cos(angle));
        const Vector3 up(0, std::cos(angle), std::sin(angle));
        ExpectVector(path.GetPosition(), c.position, 1e-3f);
        ExpectVector(path.GetDirection(), direction);
        ExpectVector(path.GetUp(), up);
        // Rows 3, 2 and 1 of the evaluated matrix hold the position, direction and up.
        ExpectVector(Vector3(m.m[3][0], m.m[3][1], m.m[3][2]), c.position, 1e-3f);
        ExpectVector(Vector3(m.m[2][0], m.m[2][1], m.m[2][2]), direction);
        ExpectVector(Vector3(m.m[1][0], m.m[1][1], m.m[1][2]), up);
    }
}

}  // namespace
