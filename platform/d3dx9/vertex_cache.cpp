// Linear-time greedy vertex-cache ordering. Each vertex has a score from its position in a modelled
// LRU cache (the three vertices of the last face score a little less than the next few, so that
// strips turn instead of doubling back) plus a bonus that grows as its remaining face count falls,
// which finishes off islands instead of leaving lone faces for later. The face with the best
// vertex-score sum is emitted next; only faces touching the cache are rescored.

#include "platform/d3dx9/vertex_cache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>

namespace varnholm::d3dx9
{
namespace
{

constexpr int kModelledCacheSize = 32;
constexpr float kLastFaceScore = 0.75f;
constexpr float kCacheDecayPower = 1.5f;
constexpr float kValenceBoostScale = 2.0f;
constexpr float kValenceBoostPower = 0.5f;

float ComputeVertexScore(int cachePosition, uint32_t remainingFaces)
{
    if (remainingFaces == 0)
        return -1.0f;
    float score = 0.0f;
    if (cachePosition >= 0)
    {
        if (cachePosition < 3)
        {
            score = kLastFaceScore;
        }
        else
        {
            float scaler = 1.0f / (kModelledCacheSize - 3);
            score = std::pow(1.0f - (cachePosition - 3) * scaler, kCacheDecayPower);
        }
    }
    return score + kValenceBoostScale * std::pow(float(remainingFaces), -kValenceBoostPower);
}

// The same scores from tables for the common cases: scoring runs for every
// vertex of the modelled cache after every face, and pow is most of its cost.
constexpr uint32_t kTabulatedFaces = 64;

struct ScoreTable
{
    ScoreTable()
    {
        for (int position = -1; position < kModelledCacheSize; ++position)
            for (uint32_t faces = 0; faces < kTabulatedFaces; ++faces)
                scores[size_t(position + 1)][faces] = ComputeVertexScore(position, faces);
    }
    std::array<std::array<float, kTabulatedFaces>, kModelledCacheSize + 1> scores;
};

float VertexScore(int cachePosition, uint32_t remainingFaces)
{
    static const ScoreTable table;
    if (remainingFaces < kTabulatedFaces && cachePosition >= -1 && cachePosition < kModelledCacheSize)
        return table.scores[size_t(cachePosition + 1)][remainingFaces];
    return ComputeVertexScore(cachePosition, remainingFaces);
}

}  // namespace

std::vector<uint32_t> OptimizeFaceOrder(const uint32_t* indices, size_t faceCount, uint32_t vertexCount)
{
    // Out-of-range indices get their own slots past the real vertices so that nothing is lost.
    uint32_t slots = vertexCount;
    for (size_t i = 0; i < faceCount * 3; ++i)
        slots = std::max(slots, indices[i] + 1);

    std::vector<uint32_t> remaining(slots, 0), offsets(size_t(slots) + 1, 0);
    for (size_t i = 0; i < faceCount * 3; ++i)
        ++remaining[indices[i]];
    for (uint32_t v = 0; v < slots; ++v)
        offsets[v + 1] = offsets[v] + remaining[v];
    std::vector<uint32_t> facesOf(faceCount * 3), fill(offsets.begin(), offsets.end() - 1);
    for (size_t f = 0; f < faceCount; ++f)
        for (int k = 0; k < 3; ++k)
            facesOf[fill[indices[f * 3 + k]]++] = uint32_t(f);

    std::vector<int> cachePosition(slots, -1);
    std::vector<float> vertexScore(slots), faceScore(faceCount);
    std::vector<bool> emitted(faceCount, false);
    for (uint32_t v = 0; v < slots; ++v)
        vertexScore[v] = VertexScore(-1, remaining[v]);
    for (size_t f = 0; f < faceCount; ++f)
        faceScore[f] =
            vertexScore[indices[f * 3]] + vertexScore[indices[f * 3 + 1]] + vertexScore[indices[f * 3 + 2]];

    // Faces still to emit whose removal from facesOf lists is deferred: each vertex keeps its list,
    // and a list entry is skipped once emitted.
    std::vector<uint32_t> order;
    order.reserve(faceCount);
    std::vector<uint32_t> cache;
    size_t scanCursor = 0;
    int64_t best = -1;
    auto pickByScan = [&]() -> int64_t
    {
        while (scanCursor < faceCount && emitted[scanCursor])
            ++scanCursor;
        if (scanCursor == faceCount)
            return -1;
        // A full scan finds the best fresh face; it only runs when the cache holds no live face.
        int64_t found = -1;
        float bestScore = -std::numeric_limits<float>::infinity();
        for (size_t f = scanCursor; f < faceCount; ++f)
            if (!emitted[f] && faceScore[f] > bestScore)
            {
                bestScore = faceScore[f];
                found = int64_t(f);
            }
        return found;
    };

    best = pickByScan();
    // Reused for every face, so that the loop does not allocate.
    std::vector<uint32_t> next;
    std::vector<uint32_t> touched;
    next.reserve(kModelledCacheSize + 3);
    touched.reserve(kModelledCacheSize + 3);
    cache.reserve(kModelledCacheSize + 3);
    while (best >= 0)
    {
        auto face = size_t(best);
        emitted[face] = true;
        order.push_back(uint32_t(face));

        // Move the face's vertices to the front of the modelled cache.
        next.clear();
        for (int k = 0; k < 3; ++k)
        {
            uint32_t v = indices[face * 3 + k];
            if (std::find(next.begin(), next.end(), v) == next.end())
                next.push_back(v);
            --remaining[v];
        }
        // The cache's entries are distinct, so only the face's own vertices can repeat one.
        const auto faceVertices = std::ptrdiff_t(next.size());
        for (uint32_t v : cache)
            if (std::find(next.begin(), next.begin() + faceVertices, v) == next.begin() + faceVertices)
                next.push_back(v);
        // Every vertex gets a new score; those past the modelled size drop out of the cache.
        touched.assign(next.begin(), next.end());
        for (size_t i = kModelledCacheSize; i < next.size(); ++i)
            cachePosition[next[i]] = -1;
        if (next.size() > kModelledCacheSize)
            next.resize(kModelledCacheSize);
        cache.swap(next);
        for (size_t i = 0; i < cache.size(); ++i)
            cachePosition[cache[i]] = int(i);

        for (uint32_t v : touched)
            vertexScore[v] = VertexScore(cachePosition[v], remaining[v]);
        best = -1;
        float bestScore = -std::numeric_limits<float>::infinity();
        for (uint32_t v : touched)
        {
            for (uint32_t i = offsets[v]; i < offsets[v + 1]; ++i)
            {
                uint32_t f = facesOf[i];
                if (emitted[f])
                    continue;
                float score = vertexScore[indices[f * 3]] + vertexScore[indices[f * 3 + 1]] +
                              vertexScore[indices[f * 3 + 2]];
                faceScore[f] = score;
                if (score > bestScore)
                {
                    bestScore = score;
                    best = f;
                }
            }
        }
        if (best < 0)
            best = pickByScan();
    }
    return order;
}

std::vector<uint32_t> VertexOrderOfFirstUse(const uint32_t* indices, size_t faceCount, uint32_t vertexCount)
{
    constexpr uint32_t kUnset = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> remap(vertexCount, kUnset);
    uint32_t next = 0;
    for (size_t i = 0; i < faceCount * 3; ++i)
        if (indices[i] < vertexCount && remap[indices[i]] == kUnset)
            remap[indices[i]] = next++;
    for (uint32_t v = 0; v < vertexCount; ++v)
        if (remap[v] == kUnset)
            remap[v] = next++;
    return remap;
}

double AverageCacheMissRatio(const uint32_t* indices, size_t faceCount, uint32_t cacheSize)
{
    if (faceCount == 0)
        return 0.0;
    std::deque<uint32_t> fifo;
    size_t misses = 0;
    for (size_t i = 0; i < faceCount * 3; ++i)
    {
        if (std::find(fifo.begin(), fifo.end(), indices[i]) != fifo.end())
            continue;
        ++misses;
        fifo.push_back(indices[i]);
        if (fifo.size() > cacheSize)
            fifo.pop_front();
    }
    return double(misses) / double(faceCount);
}

}  // namespace varnholm::d3dx9
