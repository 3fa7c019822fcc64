// Painters of textures mapped once across one object: doors, windows, stained glass, and the
// sprites (lamp glow, snowflake). u runs left to right, v top to bottom.

#include <algorithm>
#include <cmath>
#include <vector>

#include "Noise.h"
#include "TextureRecipe.h"

namespace varnholm::media
{
namespace
{

template <typename Shade>
ColorImage Fill(int width, int height, Shade shade)
{
    ColorImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.At(x, y) = shade((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height));
    return image;
}

// Distance (in u/v units) from a point to the inside edge of the box [x0, x1] x [y0, y1];
// negative outside.
float InsideBy(float u, float v, float x0, float y0, float x1, float y1)
{
    return std::min({u - x0, x1 - u, v - y0, y1 - v});
}

// 1 on a bar of the given half width around position, smoothed over one texel.
float Bar(float at, float position, float halfWidth, float texel)
{
    return 1.0f - SmoothStep(halfWidth, halfWidth + texel, std::fabs(at - position));
}

// How far pixel (x, y)'s centre lies from the image's centre: 0 there, 1 at the middle of an edge.
float RadiusFromCentre(int x, int y, const TextureRecipe& recipe)
{
    return std::hypot((float(x) + 0.5f) / float(recipe.width) - 0.5f, (float(y) + 0.5f) / float(recipe.height) - 0.5f) *
           2.0f;
}

}  // namespace

// A wooden door with six recessed panels and a brass handle.
std::vector<PaintedFile> PaintDoor(const TextureRecipe& recipe)
{
    const Vec3 paint = RecipeColor(recipe, "Color", Vec3(0.22f, 0.30f, 0.22f));
    const Vec3 frame = RecipeColor(recipe, "Frame", Vec3(0.33f, 0.26f, 0.20f));
    const Vec3 brass(0.62f, 0.50f, 0.25f);
    ColorImage image = Fill(recipe.width, recipe.height, [&](float u, float v) {
        const float grain = FractalNoise(u * 6, v * 40, recipe.seed, 3);
        Vec3 color = paint * (1.0f + 0.08f * grain);
        if (InsideBy(u, v, 0.07f, 0.04f, 0.93f, 1.0f) < 0)
            return frame * (1.0f + 0.1f * grain);
        // Three rows of two panels; each panel's bevel is darker at its top and left edge.
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 2; ++column)
            {
                const float x0 = 0.17f + 0.35f * float(column), x1 = x0 + 0.28f;
                const float y0 = 0.1f + 0.29f * float(row), y1 = y0 + (row == 1 ? 0.2f : 0.24f);
                const float inside = InsideBy(u, v, x0, y0, x1, y1);
                if (inside >= 0)
                {
                    const float bevel = 1.0f - SmoothStep(0.0f, 0.03f, inside);
                    const bool shadowed = (u - x0) < (v - y0) ? (u - x0) < 0.03f : (v - y0) < 0.03f;
                    color = color * (1.0f - bevel * (shadowed ? 0.35f : -0.12f));
                }
            }
        }
        const float handle = std::hypot((u - 0.8f) * 1.0f, (v - 0.55f) * 2.0f);
        if (handle < 0.035f)
            color = brass * (1.2f - handle * 12);
        return color;
    });
    return {{recipe.file, image.ToBitmap(3)}};
}

// A window of four panes in a painted frame. Lit windows glow warm from within, with curtains
// at the sides; dark ones show the night sky faintly in their glass.
std::vector<PaintedFile> PaintWindow(const TextureRecipe& recipe)
{
    const bool lit = RecipeNumber(recipe, "Lit", 1) != 0;
    const Vec3 frame = RecipeColor(recipe, "Frame", Vec3(0.30f, 0.27f, 0.24f));
    const Vec3 light = RecipeColor(recipe, "Light", Vec3(1.0f, 0.78f, 0.45f));
    const Vec3 curtain = RecipeColor(recipe, "Curtain", Vec3(0.70f, 0.30f, 0.18f));
    const float curtains = RecipeNumber(recipe, "Curtains", 0.22f);
    const float texel = 1.0f / float(recipe.width);
    ColorImage image = Fill(recipe.width, recipe.height, [&](float u, float v) {
        const float border = InsideBy(u, v, 0.07f, 0.07f, 0.93f, 0.93f);
        const float bars = std::max(Bar(u, 0.5f, 0.025f, texel), Bar(v, 0.42f, 0.025f, texel));
        const float frameShare = std::max(1.0f - SmoothStep(0.0f, texel, border), bars);
        Vec3 glass;
        if (lit)
        {
            const float glowAt = std::hypot((u - 0.5f) * 1.1f, (v - 0.62f) * 0.9f);
            glass = light * (1.05f - 0.55f * SmoothStep(0.0f, 0.75f, glowAt));
            // Curtains hang at both sides, gathered in soft vertical folds.
            const float side = std::min(u, 1.0f - u) - 0.07f;
            if (curtains > 0 && side < curtains)
            {
                const float folds = 0.75f + 0.25f * std::sin(u * 90.0f);
                const float edge = SmoothStep(curtains - 0.02f, curtains, side);
                glass = Lerp(curtain * folds * (0.7f + 0.3f * light.y), glass, edge);
            }
        }
        else
        {
            const float reflection = SmoothStep(0.15f, 0.0f, std::fabs(u + v * 0.6f - 0.75f));
            glass = Vec3(0.07f, 0.09f, 0.15f) + Vec3(0.08f, 0.09f, 0.12f) * reflection;
        }
        const Vec3 wood = frame * (1.0f + 0.1f * FractalNoise(u * 20, v * 20, recipe.seed, 2));
        return Lerp(glass, wood, frameShare);
    });
    return {{recipe.file, image.ToBitmap(3)}};
}

// Church glass: coloured pieces in lead, lit from inside, for a window with a pointed arch
// (the arch is the geometry's; the whole square is painted).
std::vector<PaintedFile> PaintStainedGlass(const TextureRecipe& recipe)
{
    static const Vec3 kPalette[] = {{0.15f, 0.25f, 0.85f}, {0.85f, 0.15f, 0.12f}, {0.95f, 0.72f, 0.20f},
                                    {0.20f, 0.65f, 0.30f}, {0.55f, 0.25f, 0.75f}, {0.20f, 0.50f, 0.90f}};
    const float texel = 1.0f / float(recipe.width);
    ColorImage image = Fill(recipe.width, recipe.height, [&](float u, float v) {
        // Diamond quarries: the lead runs on two diagonal families of lines.
        const float a = (u + v * 0.5f) * 8.0f;
        const float b = (u - v * 0.5f) * 8.0f;
        const float leadA = std::fabs(a - std::round(a));
        const float leadB = std::fabs(b - std::round(b));
        const int pieceA = int(std::floor(a));
        const int pieceB = int(std::floor(b));
        const uint32_t hash = HashCoordinates(pieceA, pieceB, recipe.seed);
        // A round medallion in the middle of the light.
        const float medallion = std::hypot(u - 0.5f, (v - 0.45f) * 0.8f);
        Vec3 color = kPalette[hash % 6];
        if (medallion < 0.2f)
            color = medallion < 0.08f ? Vec3(0.98f, 0.85f, 0.35f) : kPalette[(hash >> 4) % 3];
        const float ring = std::fabs(medallion - 0.2f);
        const float lead = std::max({1.0f - SmoothStep(0.03f, 0.03f + 8 * texel, leadA),
                                     1.0f - SmoothStep(0.03f, 0.03f + 8 * texel, leadB),
                                     1.0f - SmoothStep(0.008f, 0.008f + texel, ring)});
        const float glow = 0.8f + 0.25f * FractalNoise(u * 6, v * 6, recipe.seed + 1, 3) -
                           0.3f * SmoothStep(0.3f, 0.7f, std::fabs(u - 0.5f));
        return Lerp(color * glow, Vec3(0.05f, 0.05f, 0.06f), lead);
    });
    return {{recipe.file, image.ToBitmap(3)}};
}

// The lamp glow: a warm, soft, round sprite, brightest in the middle; symmetric, since it is
// drawn turned half a turn.
std::vector<PaintedFile> PaintGlow(const TextureRecipe& recipe)
{
    const Vec3 color = RecipeColor(recipe, "Color", Vec3(1.0f, 0.82f, 0.55f));
    ColorImage image(recipe.width, recipe.height);
    for (int y = 0; y < recipe.height; ++y)
    {
        for (int x = 0; x < recipe.width; ++x)
        {
            const float r = RadiusFromCentre(x, y, recipe);
            // The sprite is barely wider than the lantern's cage, so the light fills most of it
            // rather than a small spot in the middle.
            const float halo = std::exp(-r * r * 2.5f) * (1.0f - SmoothStep(0.7f, 1.0f, r));
            const float core = std::exp(-r * r * 12.0f);
            image.At(x, y) = Lerp(color, Vec3(1, 1, 1), core);
            image.AlphaAt(x, y) = Clamp01(halo + core * 0.3f);
        }
    }
    return {{recipe.file, image.ToBitmap(4)}};
}

// A snowflake sprite: a soft white disc, slightly cool.
std::vector<PaintedFile> PaintSnowflake(const TextureRecipe& recipe)
{
    ColorImage image(recipe.width, recipe.height, Vec3(0.96f, 0.97f, 1.0f));
    for (int y = 0; y < recipe.height; ++y)
    {
        for (int x = 0; x < recipe.width; ++x)
        {
            const float r = RadiusFromCentre(x, y, recipe);
            image.AlphaAt(x, y) = 0.95f * (1.0f - SmoothStep(0.35f, 1.0f, r));
        }
    }
    return {{recipe.file, image.ToBitmap(4)}};
}

}  // namespace varnholm::media
