// The twenty camera paths: their keys as the tour loads them, and the camera the engine's own
// camera path gives from them, keeping clear of the village's own triangles.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>

#include "foundation/Matrix.h"
#include "media/StageFiles.h"
#include "scene/AnimationKey.h"
#include "scene/CameraPath.h"
#include "VectorMath.h"

namespace
{

using varnholm::media::Vec3;

// One camera file's keys, split by node type into a position track and a rotation track, each kept
// in file order.
struct Path
{
    std::string file;
    std::vector<AnimationKey> positions, rotations;
    // A path counts as a walk when every position key's height (values[1]) is within 0.01 of 17;
    // any other height makes it a flight. A path with no position keys also counts as a walk.
    bool Walk() const
    {
        for (const AnimationKey& key : positions)
            if (std::fabs(key.values[1] - 17) > 0.01f)
                return false;
        return true;
    }
};

// The file name is zero-padded to two digits, so 7 gives "c07.cam". If the file does not load, the
// path keeps its name but has empty tracks; the key test reloads the file and asserts on that.
Path LoadPath(int number)
{
    char name[16];
    std::snprintf(name, sizeof name, "c%02d.cam", number);
    Path path;
    path.file = name;
    const auto root = stage::LoadUdf(stage::Media() / name);
    if (!root)
        return path;
    for (const DataNode* key : stage::Children(root.get()))
    {
        AnimationKey record;
        // Only 32-byte children are copied, because memcpy fills the record with exactly 32 bytes.
        // A child of any type other than "pos" lands in the rotation track.
        if (key->GetDataSize() != 32)
            continue;
        std::memcpy(&record, key->GetData(), 32);
        (stage::Type(*key) == "pos" ? path.positions : path.rotations).push_back(record);
    }
    return path;
}

// The twenty paths are loaded once, on the first call, into a function-local static that both
// tests share; element i-1 holds file i.
const std::vector<Path>& Paths()
{
    static const std::vector<Path> paths = [] {
        std::vector<Path> all;
        for (int i = 1; i <= 20; ++i)
            all.push_back(LoadPath(i));
        return all;
    }();
    return paths;
}

// The village's triangles in a grid of cells seen from above, for distance queries.
class TriangleGrid
{
public:
    // Cells are squares in x and z only, so each one is a column spanning all heights.
    static constexpr float kCell = 50;

    // Each consecutive index triple is one triangle, and a trailing one or two indices are dropped
    // by the t + 2 bound. A triangle is listed in every cell its xz bounding box touches: x from
    // 40 to 110 covers cells 0, 1 and 2.
    explicit TriangleGrid(const DataNode& root)
    {
        for (const stage::Mesh& mesh : stage::Meshes(root))
            for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
            {
                Triangle tri;
                for (int k = 0; k < 3; ++k)
                {
                    const auto p = mesh.Position(mesh.indices[t + size_t(k)]);
                    tri.p[k] = Vec3(p[0], p[1], p[2]);
                }
                const size_t index = triangles_.size();
                triangles_.push_back(tri);
                const float x0 = std::min({tri.p[0].x, tri.p[1].x, tri.p[2].x});
                const float x1 = std::max({tri.p[0].x, tri.p[1].x, tri.p[2].x});
                const float z0 = std::min({tri.p[0].z, tri.p[1].z, tri.p[2].z});
                const float z1 = std::max({tri.p[0].z, tri.p[1].z, tri.p[2].z});
                for (int z = Cell(z0); z <= Cell(z1); ++z)
                    for (int x = Cell(x0); x <= Cell(x1); ++x)
                        cells_[{x, z}].push_back(index);
            }
    }

    // The distance from p to the nearest triangle, looking no further than reach.
    float Nearest(const Vec3& p, float reach) const
    {
        // The result starts at reach, so when no triangle lies closer the caller gets reach back.
        float best = reach;
        // Every cell overlapping the square p ± reach is scanned. A triangle listed in several
        // cells is measured more than once, which leaves the minimum unchanged.
        for (int z = Cell(p.z - reach); z <= Cell(p.z + reach); ++z)
            for (int x = Cell(p.x - reach); x <= Cell(p.x + reach); ++x)
            {
                const auto found = cells_.find({x, z});
                if (found == cells_.end())
                    continue;
                for (size_t index : found->second)
                    best = std::min(best, Distance(p, triangles_[index]));
            }
        return best;
    }

private:
    struct Triangle
    {
        Vec3 p[3];
    };

    // floor rounds negative coordinates down: with kCell 50, 75 gives cell 1 and -0.1 gives cell
    // -1, not 0.
    static int Cell(float v) { return int(std::floor(v / kCell)); }

    // Point to triangle distance (the nearest of the inside projection and the three edges).
    static float Distance(const Vec3& p, const Triangle& t)
    {
        using varnholm::media::Cross;
        using varnholm::media::Dot;
        using varnholm::media::Length;
        const Vec3 e0 = t.p[1] - t.p[0], e1 = t.p[2] - t.p[0];
        const Vec3 n = Cross(e0, e1);
        // The cross product's length is twice the triangle's area. A near-zero length means a
        // degenerate triangle, which skips the face test and is measured by its edges alone.
        const float area = Length(n);
        float best = 1e30f;
        if (area > 1e-6f)
        {
            const Vec3 unit = n / area;
            const float height = Dot(p - t.p[0], unit);
            const Vec3 q = p - unit * height;
            // a, b and c are signed areas of the three sub-triangles around q, the point's
            // projection onto the plane. All three are non-negative only when q lies inside or on
            // the triangle, and then the distance is the height above the plane.
            const float a = Dot(Cross(t.p[1] - q, t.p[2] - q), unit);
            const float b = Dot(Cross(t.p[2] - q, t.p[0] - q), unit);
            const float c = Dot(Cross(t.p[0] - q, t.p[1] - q), unit);
            if (a >= 0 && b >= 0 && c >= 0)
                best = std::fabs(height);
        }
        for (int k = 0; k < 3; ++k)
        {
            const Vec3 a = t.p[k], b = t.p[(k + 1) % 3];
            const Vec3 d = b - a;
            // s is the closest point's position along the edge, clamped to the segment. The 1e-12
            // floor stops a zero-length edge dividing by zero.
            const float s = std::clamp(Dot(p - a, d) / std::max(1e-12f, Dot(d, d)), 0.0f, 1.0f);
            best = std::min(best, Length(p - (a + d * s)));
        }
        return best;
    }

    std::vector<Triangle> triangles_;
    // Maps (x cell, z cell) to indices into triangles_; only cells that some triangle touches have
    // an entry.
    std::map<std::pair<int, int>, std::vector<size_t>> cells_;
};

TEST(CameraPathsTest, KeysFollowTheTourRules)
{
    int walks = 0, flights = 0;
    for (const Path& path : Paths())
    {
        SCOPED_TRACE(path.file);
        const auto root = stage::LoadUdf(stage::Media() / path.file);
        ASSERT_TRUE(root);
        // Children "pos<i>" and "rot<i>" of types "pos" and "rot", one 32-byte key each.
        int pos = 0, rot = 0;
        for (const DataNode* key : stage::Children(root.get()))
        {
            const std::string type = stage::Type(*key);
            ASSERT_TRUE(type == "pos" || type == "rot");
            // pos and rot are counted separately, so the children must be named pos0, pos1, … and
            // rot0, rot1, … in order within each type.
            EXPECT_EQ(stage::Name(*key), type + std::to_string(type == "pos" ? pos++ : rot++));
            EXPECT_EQ(key->GetDataSize(), 32);
        }
        ASSERT_EQ(path.positions.size(), path.rotations.size());
        ASSERT_GE(path.positions.size(), 3u);
        // The step is read from the second key; the loop checks it against every key, starting
        // with key 0 at time 0.
        const float step = path.positions[1].time;
        EXPECT_GT(step, 0);
        for (size_t k = 0; k < path.positions.size(); ++k)
        {
            const AnimationKey& p = path.positions[k];
            const AnimationKey& r = path.rotations[k];
            // Both tracks on the same times, from 0 at equal steps.
            EXPECT_FLOAT_EQ(p.time, step * float(k));
            EXPECT_FLOAT_EQ(r.time, p.time);
            for (const AnimationKey* key : {&p, &r})
            {
                EXPECT_EQ(key->continuity, 0);
                EXPECT_EQ(key->tension, 0);
                EXPECT_EQ(key->bias, 0);
            }
            const float* q = r.values;
            // The four rotation values must form a unit quaternion.
            EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-4f);
            if (k > 0)
            {
                const float* before = path.rotations[k - 1].values;
                // A positive dot product keeps neighbouring rotation keys on the same hemisphere,
                // so interpolating between them never takes the long way round.
                EXPECT_GT(before[0] * q[0] + before[1] * q[1] + before[2] * q[2] + before[3] * q[3], 0);
            }
        }
        const float end = path.positions.back().time;
        EXPECT_GE(end, 400);
        EXPECT_LE(end, 1700);
        // Equal spacing along the route: the engine does not scale tangents by the key step.
        std::vector<float> spacing;
        for (size_t k = 1; k < path.positions.size(); ++k)
        {
            const float* a = path.positions[k - 1].values;
            const float* b = path.positions[k].values;
            spacing.push_back(std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]));
        }
        // At least two spacings exist, since three or more keys were asserted.
        const float mean = std::accumulate(spacing.begin(), spacing.end(), 0.0f) / float(spacing.size());
        for (float s : spacing)
            EXPECT_NEAR(s, mean, mean * 0.06f);
        if (path.Walk())
        {
            ++walks;
            // About 12 units a second, path time running at 10 units a second.
            EXPECT_NEAR(mean / step * 10, 12, 2);
        }
        else
        {
            ++flights;
            for (const AnimationKey& key : path.positions)
            {
                EXPECT_GE(key.values[1], 150);
                EXPECT_LE(key.values[1], 500);
            }
        }
    }
    EXPECT_EQ(walks, 15);
    EXPECT_EQ(flights, 5);
}

TEST(CameraPathsTest, CamerasLookAheadUprightAndKeepClearOfTheVillage)
{
    const auto village = stage::LoadUdf(stage::Media() / "city.UDF");
    ASSERT_TRUE(village);
    const TriangleGrid grid(*village);
    for (const Path& path : Paths())
    {
        SCOPED_TRACE(path.file);
        // Played as the tour plays it: the engine's camera path, its keys set one by one.
        CameraPath camera;
        for (const AnimationKey& key : path.positions)
            camera.GetPositionTrack().SetKey(key);
        for (const AnimationKey& key : path.rotations)
            camera.GetRotationTrack().SetKey(key);
        // Evaluate's matrix is discarded; the position, direction and up are read back from the
        // camera after the call.
        auto place = [&](float t) {
            Matrix matrix;
            camera.Evaluate(t, matrix);
            const Vector3& p = camera.GetPosition();
            return Vec3(p.x, p.y, p.z);
        };
        const bool walk = path.Walk();
        // reach is clearance + 1, so when no triangle is within reach Nearest returns a value
        // above clearance and the check passes.
        const float clearance = walk ? 8 : 40;
        float nearest = 1e30f, widest = 0, lowestUp = 1;
        const float end = path.positions.back().time;
        for (float t = 0; t <= end; t += 1)
        {
            // The travel direction is the change over ±0.5 time units, clamped at both ends.
            // place(t) is evaluated after it, so the direction and up read next belong to time t.
            const Vec3 travel = place(std::min(end, t + 0.5f)) - place(std::max(0.0f, t - 0.5f));
            const Vec3 p = place(t);
            nearest = std::min(nearest, grid.Nearest(p, clearance + 1));
            const Vector3& d = camera.GetDirection();
            const Vector3& u = camera.GetUp();
            lowestUp = std::min(lowestUp, u.y);
            if (!walk)
                continue;
            const float cosine = varnholm::media::Dot(varnholm::media::Normalize(travel),
                                                      varnholm::media::Normalize(Vec3(d.x, d.y, d.z)));
            // The cosine is clamped because rounding can push it slightly past ±1, where acos
            // returns NaN.
            widest = std::max(widest, std::acos(std::clamp(cosine, -1.0f, 1.0f)) * 180 / 3.14159265f);
        }
        EXPECT_GE(nearest, clearance);
        EXPECT_GT(lowestUp, 0.9f);
        if (walk)
        {
            EXPECT_LE(widest, 35) << "degrees between the view and the way";
        }
    }
}

}  // namespace
