// The camera-path tour's per-frame work: twenty paths of the shipped shape
// (9 to 22 spline keys per track, ranges 404 to 1678.5) played through at 60
// frames a second (0.01 path units per millisecond) with CameraPath::Evaluate,
// once with the segment cache as it works, once with every segment built
// afresh for each evaluation (the baseline).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "scene/CameraPath.h"

namespace
{

constexpr int kPaths = 20;
constexpr float kFrameStep = 0.01f * 1000.0f / 60.0f;

// A small fixed generator, so that every run plays the same paths.
class Lcg
{
public:
    explicit Lcg(std::uint32_t seed) : state_(seed) {}
    float Next(float lo, float hi)
    {
        state_ = state_ * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
    }

private:
    std::uint32_t state_;
};

// A turn by yaw about an axis tilted from the vertical by pitch.
Quaternion Heading(float yaw, float pitch)
{
    const D3DXVECTOR3 axis(std::cos(yaw), 0.0f, -std::sin(yaw));
    const D3DXVECTOR3 tilted(axis.x * std::sin(pitch), std::cos(pitch), axis.z * std::sin(pitch));
    Quaternion q;
    D3DXQuaternionRotationAxis(&q, &tilted, yaw);
    return q;
}

// Path i: 9 + 13 i / 19 keys per track over [0, 404 + 1274.5 i / 19], key
// times evenly spread with some jitter, positions wandering over the village,
// headings turning less than half a turn between keys.
std::unique_ptr<CameraPath> MakePath(int index)
{
    auto path = std::make_unique<CameraPath>();
    const int keys = 9 + 13 * index / (kPaths - 1);
    const float end = 404.0f + 1274.5f * static_cast<float>(index) / (kPaths - 1);
    Lcg random(0x5eed0000u + static_cast<std::uint32_t>(index));
    Vector3 position(random.Next(-500, 500), random.Next(20, 120), random.Next(-500, 500));
    float yaw = random.Next(-3, 3);
    for (int k = 0; k < keys; ++k)
    {
        float time = end * static_cast<float>(k) / static_cast<float>(keys - 1);
        if (k != 0 && k != keys - 1)
            time += random.Next(-0.2f, 0.2f) * end / static_cast<float>(keys - 1);
        AnimationKey key;
        key.InitPosition(time, position.x, position.y, position.z, 0, 0, 0);
        path->GetPositionTrack().SetKey(key);
        key.InitRotation(time, Heading(yaw, random.Next(-0.3f, 0.3f)), 0, 0, 0);
        path->GetRotationTrack().SetKey(key);
        position += Vector3(random.Next(-150, 150), random.Next(-20, 20), random.Next(-150, 150));
        yaw += random.Next(-1.2f, 1.2f);
    }
    return path;
}

std::vector<std::unique_ptr<CameraPath>> MakePaths()
{
    std::vector<std::unique_ptr<CameraPath>> paths;
    for (int i = 0; i < kPaths; ++i)
        paths.push_back(MakePath(i));
    return paths;
}

// Plays every path from its start to its end, a frame at a time.
template <typename BeforeEach>
std::int64_t PlayAll(std::vector<std::unique_ptr<CameraPath>>& paths, BeforeEach beforeEach)
{
    std::int64_t evaluations = 0;
    for (auto& path : paths)
    {
        float start = 0.0f;
        float end = 0.0f;
        path->GetTimeRange(start, end);
        for (float clock = start; clock <= end; clock += kFrameStep)
        {
            beforeEach(*path);
            Matrix m;
            path->Evaluate(clock, m);
            benchmark::DoNotOptimize(m);
            ++evaluations;
        }
    }
    return evaluations;
}

void CachedSegments(benchmark::State& state)
{
    auto paths = MakePaths();
    std::int64_t evaluations = 0;
    for (auto _ : state)
        evaluations += PlayAll(paths, [](CameraPath&) {});
    state.SetItemsProcessed(evaluations);
}

void FreshSegments(benchmark::State& state)
{
    auto paths = MakePaths();
    std::int64_t evaluations = 0;
    for (auto _ : state)
    {
        evaluations += PlayAll(paths,
                               [](CameraPath& path)
                               {
                                   path.GetPositionTrack().DropSegments();
                                   path.GetRotationTrack().DropSegments();
                               });
    }
    state.SetItemsProcessed(evaluations);
}

BENCHMARK(CachedSegments)->Unit(benchmark::kMillisecond);
BENCHMARK(FreshSegments)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
