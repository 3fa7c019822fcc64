// The backdrop panorama: far hills and a nearer forested ridge, as silhouettes tinted towards
// the fog colour (the planes are drawn unfogged), transparent above them.

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "Noise.h"
#include "PropsFile.h"
#include "SeededRandom.h"
#include "SkyPainter.h"

namespace varnholm::media
{
namespace
{

Vec3 ColorFrom(const PropsMap& props, const char* key)
{
    const std::vector<double> c = RequireNumbers(props, key, 3);
    return Vec3(float(c[0]), float(c[1]), float(c[2])) * (1.0f / 255.0f);
}

// Height of a periodic ridge line at panorama position x in [0, 1), in image heights.
float Ridge(float x, float base, float amplitude, int frequency, uint32_t seed)
{
    return base + amplitude * FractalNoise(x * float(frequency), 0.37f, seed, 5, 0.5f, frequency, 0);
}

struct Tree
{
    float x;       // panorama position of the trunk
    float height;  // in image heights
    float width;   // half width at the foot, in panorama units
};

// The height (image heights above the ridge) of a pine's silhouette at horizontal offset dx
// from its trunk: a narrow spire over drooping tiers.
float PineProfile(const Tree& tree, float dx)
{
    const float side = std::fabs(dx) / tree.width;  // 0 at the trunk, 1 at the widest tier's tip
    if (side >= 1)
        return 0;
    const float tiers = 4;
    const float tier = std::fmod(side * tiers + 0.0f, 1.0f);
    return tree.height * (1.0f - side) * (0.88f + 0.12f * tier);
}

}  // namespace

std::vector<PaintedFile> PaintBackdrop(const PropsMap& props, uint32_t seed)
{
    const int pieces = int(RequireNumber(props, "Pieces"));
    const int width = int(RequireNumber(props, "Width"));
    const int height = int(RequireNumber(props, "Height"));
    const Vec3 hills = ColorFrom(props, "Hills");
    const Vec3 forest = ColorFrom(props, "Forest");
    const Vec3 haze = ColorFrom(props, "Haze");
    const int trees = int(RequireNumber(props, "Trees"));
    if (pieces < 1 || width < 8 || height < 8)
        throw std::runtime_error("backdrop: bad size");
    const int total = pieces * width;

    Random random(seed);
    std::vector<Tree> forestTrees;
    for (int i = 0; i < trees; ++i)
        forestTrees.push_back({random.Uniform(0, 1), random.Uniform(0.06f, 0.2f), 0});
    for (Tree& tree : forestTrees)
        tree.width = tree.height * float(height) / float(total) * random.Uniform(0.28f, 0.4f);

    // Per panorama column: the hill line and the forest line (ridge plus the tallest pine).
    std::vector<float> hillTop(static_cast<size_t>(total)), forestTop(static_cast<size_t>(total));
    for (int column = 0; column < total; ++column)
    {
        const float x = (float(column) + 0.5f) / float(total);
        hillTop[size_t(column)] = Ridge(x, 0.46f, 0.5f, 5, seed + 1);
        forestTop[size_t(column)] = Ridge(x, 0.2f, 0.16f, 13, seed + 2);
    }
    for (const Tree& tree : forestTrees)
    {
        const int first = int((tree.x - tree.width) * float(total)) - 1;
        const int last = int((tree.x + tree.width) * float(total)) + 1;
        for (int c = first; c <= last; ++c)
        {
            const int column = ((c % total) + total) % total;
            const float dx = (float(c) + 0.5f) / float(total) - tree.x;
            const float foot = Ridge(tree.x - std::floor(tree.x), 0.2f, 0.16f, 13, seed + 2) - 0.01f;
            forestTop[size_t(column)] = std::max(forestTop[size_t(column)], foot + PineProfile(tree, dx));
        }
    }

    std::vector<PaintedFile> files;
    for (int piece = 0; piece < pieces; ++piece)
    {
        ColorImage image(width, height, Vec3(), 0);
        for (int x = 0; x < width; ++x)
        {
            const int column = piece * width + x;
            const float u = (float(column) + 0.5f) / float(total);
            for (int y = 0; y < height; ++y)
            {
                const float up = 1.0f - (float(y) + 0.5f) / float(height);  // 0 bottom, 1 top
                const float texel = 1.0f / float(height);
                const float inForest = Clamp01((forestTop[size_t(column)] - up) / texel + 0.5f);
                const float inHills = Clamp01((hillTop[size_t(column)] - up) / texel + 0.5f);
                // Hills fade into the haze towards their feet; the forest is darker, with a faint
                // moonlit edge along its top.
                const float grain = 0.03f * FractalNoise(u * 900, up * 40, seed + 3, 3);
                const Vec3 hill = Lerp(hills, haze, SmoothStep(hillTop[size_t(column)], 0.0f, up) * 0.6f);
                const Vec3 trees = forest * (1.0f + grain) *
                                   (1.0f + 0.12f * SmoothStep(forestTop[size_t(column)] - 0.02f,
                                                               forestTop[size_t(column)], up));
                image.At(x, y) = Lerp(hill * (1.0f + grain), trees, inForest);
                image.AlphaAt(x, y) = std::max(inForest, inHills);
            }
        }
        char file[32];
        std::snprintf(file, sizeof file, "backdrop_%02d.png", piece);
        files.push_back({file, image.ToBitmap(4)});
    }
    return files;
}

}  // namespace varnholm::media
