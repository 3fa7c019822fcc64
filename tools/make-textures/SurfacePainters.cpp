// Painters of the tiling surface textures: snow, streets, stone, walls, roofs, wood, trees.
// Every one is drawn from seeded noise and repeats at its edges (u and v wrap).

#include <algorithm>
#include <cmath>
#include <vector>

#include "Noise.h"
#include "TextureRecipe.h"

namespace varnholm::media
{
namespace
{

constexpr Vec3 kSnowWhite(0.925f, 0.945f, 0.975f);

template <typename Shade>
ColorImage Fill(int width, int height, Shade shade)
{
    ColorImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.At(x, y) = shade((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height), x, y);
    return image;
}

// Noise stretched along one axis: frequencyU cells across u, frequencyV across v, tiling.
float Streaks(float u, float v, int frequencyU, int frequencyV, uint32_t seed, int octaves = 3)
{
    return FractalNoise(u * float(frequencyU), v * float(frequencyV), seed, octaves, 0.5f, frequencyU, frequencyV);
}

// A value in [0, 1) from integer coordinates.
float HashUnit(int x, int y, uint32_t seed)
{
    return float(HashCoordinates(x, y, seed) & 0xFFFFFF) / 16777216.0f;
}

// A cell of a running bond (bricks, slates): rows across v, each shifted half a cell from the
// one above; the cell's row and index, and where in it (0..1 each way) the texel lies.
struct BondCell
{
    int row, index;
    float inRow, along;
};

BondCell Bond(float u, float v, int rows, int perRow)
{
    const float at = v * float(rows);
    BondCell cell;
    cell.row = int(at);
    cell.inRow = at - float(cell.row);
    float along = u * float(perRow) + (cell.row % 2 ? 0.5f : 0.0f);
    cell.index = int(std::floor(along)) % perRow;
    cell.along = along - std::floor(along);
    return cell;
}

std::vector<PaintedFile> Single(const TextureRecipe& recipe, const ColorImage& image)
{
    return {{recipe.file, image.ToBitmap(3)}};
}

// The companion height map's name: "cobbles.jpg" -> "cobbles_height.png".
std::string HeightFileName(const std::string& file)
{
    return file.substr(0, file.rfind('.')) + "_height.png";
}

Vec3 SnowAt(float u, float v, uint32_t seed, Vec3 base, int x, int y)
{
    const float drifts = TileNoise(u, v, 4, seed, 4);
    const float grain = TileNoise(u, v, 48, seed + 1, 2);
    Vec3 color = base * (1.0f + 0.045f * drifts + 0.02f * grain);
    color += Vec3(-0.025f, -0.012f, 0.01f) * std::max(0.0f, -drifts);
    if (HashUnit(x, y, seed + 2) < 0.003f)
        color += Vec3(0.05f, 0.05f, 0.05f);
    return color;
}

}  // namespace

std::vector<PaintedFile> PaintSnow(const TextureRecipe& recipe)
{
    const Vec3 base = RecipeColor(recipe, "Color", kSnowWhite);
    return Single(recipe, Fill(recipe.width, recipe.height,
                             [&](float u, float v, int x, int y) { return SnowAt(u, v, recipe.seed, base, x, y); }));
}

// A street of trodden snow: u runs along the street (tiling), v across it from one edge (0) to
// the other (1). The edges, hidden under the snow banks, stay close to the middle's colour, so
// that where two streets cross neither's edge shows on the other.
std::vector<PaintedFile> PaintTrodden(const TextureRecipe& recipe)
{
    const Vec3 snow = RecipeColor(recipe, "Snow", kSnowWhite);
    const Vec3 packed = RecipeColor(recipe, "Packed", Vec3(0.80f, 0.82f, 0.86f));
    const Vec3 rut = RecipeColor(recipe, "Rut", Vec3(0.66f, 0.69f, 0.76f));
    return Single(recipe, Fill(recipe.width, recipe.height, [&](float u, float v, int x, int y) {
        const float across = 0.8f + 0.2f * SmoothStep(0.0f, 0.25f, v) * SmoothStep(1.0f, 0.75f, v);
        const float wobble = 0.03f * Streaks(u, v, 3, 1, recipe.seed + 5, 2);
        const float ruts = std::exp(-std::pow((v - 0.33f + wobble) / 0.07f, 2.0f)) +
                           std::exp(-std::pow((v - 0.67f + wobble) / 0.07f, 2.0f));
        const float streak = 0.5f + 0.5f * Streaks(u, v, 2, 24, recipe.seed + 3);
        // Footprints: small dents, one in some of the cells of a fine grid, in the trodden band.
        const CellSample steps = CellNoise(u * 20, v * 20, recipe.seed + 4, 20, 20);
        const float footprint = (1.0f - SmoothStep(0.1f, 0.22f, steps.nearest)) * across *
                                (HashUnit(int(steps.cell), 0, recipe.seed) < 0.35f ? 1.0f : 0.0f);
        Vec3 color = Lerp(SnowAt(u, v, recipe.seed, snow, x, y), packed, across * 0.85f);
        color = Lerp(color, rut, Clamp01(ruts * (0.2f + 0.3f * streak)) * across);
        color = color * (1.0f - 0.03f * footprint);
        return color * (1.0f + 0.03f * TileNoise(u, v, 64, recipe.seed + 6, 2));
    }));
}

// Cobblestones with snow left in the joints and in swept patches, and their height map.
std::vector<PaintedFile> PaintCobbles(const TextureRecipe& recipe)
{
    const int cells = int(RecipeNumber(recipe, "Stones", 10));
    const Vec3 dark = RecipeColor(recipe, "Dark", Vec3(0.40f, 0.38f, 0.36f));
    const Vec3 light = RecipeColor(recipe, "Light", Vec3(0.60f, 0.56f, 0.50f));
    const Vec3 snow = RecipeColor(recipe, "Snow", kSnowWhite);
    ColorImage height(recipe.width, recipe.height);
    ColorImage color = Fill(recipe.width, recipe.height, [&](float u, float v, int x, int y) {
        const CellSample cell = CellNoise(u * float(cells), v * float(cells), recipe.seed, cells, cells);
        const float border = cell.second - cell.nearest;
        const float stone = SmoothStep(0.05f, 0.2f, border);
        const float dome = stone * (0.55f + 0.45f * Clamp01(1.0f - cell.nearest * 1.3f));
        height.At(x, y) = Vec3(dome, dome, dome);
        const float shade = HashUnit(int(cell.cell), 1, recipe.seed);
        Vec3 rock = Lerp(dark, light, shade) * (1.0f + 0.12f * TileNoise(u, v, 32, recipe.seed + 1, 3));
        rock = rock * (0.8f + 0.2f * dome);
        const float swept = SmoothStep(0.1f, 0.45f, TileNoise(u, v, 3, recipe.seed + 2, 3));
        const float snowCover = Clamp01((1.0f - stone) + swept * (1.0f - dome * 0.7f));
        return Lerp(rock, SnowAt(u, v, recipe.seed + 3, snow, x, y) * 0.97f, snowCover);
    });
    return {{recipe.file, color.ToBitmap(3)}, {HeightFileName(recipe.file), height.ToBitmap(1)}};
}

// Dressed stone blocks in courses of varied length, with recessed mortar, and their height map.
std::vector<PaintedFile> PaintAshlar(const TextureRecipe& recipe)
{
    const int courses = int(RecipeNumber(recipe, "Courses", 8));
    const Vec3 stone = RecipeColor(recipe, "Color", Vec3(0.70f, 0.67f, 0.61f));
    const Vec3 mortar = RecipeColor(recipe, "Mortar", Vec3(0.55f, 0.53f, 0.50f));
    // Each course is cut into blocks of 0.6..1.4 of the mean length, the cuts tiling in u.
    const int blocksPerCourse = int(RecipeNumber(recipe, "Blocks", 4));
    std::vector<std::vector<float>> cuts(static_cast<size_t>(courses));
    for (int c = 0; c < courses; ++c)
    {
        std::vector<float> widths;
        float total = 0;
        for (int b = 0; b < blocksPerCourse; ++b)
        {
            widths.push_back(0.6f + 0.8f * HashUnit(c, b, recipe.seed));
            total += widths.back();
        }
        float at = HashUnit(c, 99, recipe.seed);
        for (float width : widths)
        {
            cuts[size_t(c)].push_back(at - std::floor(at));
            at += width / total;
        }
        std::sort(cuts[size_t(c)].begin(), cuts[size_t(c)].end());
    }
    ColorImage height(recipe.width, recipe.height);
    ColorImage color = Fill(recipe.width, recipe.height, [&](float u, float v, int x, int y) {
        const int course = std::min(courses - 1, int(v * float(courses)));
        const float inCourse = v * float(courses) - float(course);
        const std::vector<float>& courseCuts = cuts[size_t(course)];
        float nearestCut = 1;
        int block = int(courseCuts.size()) - 1;  // before the first cut: the block that wraps round
        for (size_t b = 0; b < courseCuts.size(); ++b)
        {
            const float d = std::fabs(u - courseCuts[b]);
            nearestCut = std::min(nearestCut, std::min(d, 1.0f - d));
            if (u >= courseCuts[b])
                block = int(b);
        }
        const float edge = std::min({nearestCut * float(courses), inCourse, 1.0f - inCourse});
        const float face = SmoothStep(0.03f, 0.09f, edge);
        const float bevel = SmoothStep(0.03f, 0.16f, edge);
        const float h = face * (0.7f + 0.3f * bevel) + 0.05f * TileNoise(u, v, 16, recipe.seed + 3, 3);
        height.At(x, y) = Vec3(h, h, h);
        const float tone = 0.88f + 0.24f * HashUnit(course * 31 + block, 5, recipe.seed);
        Vec3 c = stone * tone * (1.0f + 0.08f * TileNoise(u, v, 24, recipe.seed + 1, 4));
        c = c * (1.0f - 0.12f * SmoothStep(0.6f, 1.0f, inCourse));  // weathered lower edges
        return Lerp(mortar * (1.0f + 0.05f * TileNoise(u, v, 64, recipe.seed + 2, 2)), c, face);
    });
    return {{recipe.file, color.ToBitmap(3)}, {HeightFileName(recipe.file), height.ToBitmap(1)}};
}

std::vector<PaintedFile> PaintPlaster(const TextureRecipe& recipe)
{
    const Vec3 base = RecipeColor(recipe, "Color", Vec3(0.80f, 0.70f, 0.50f));
    return Single(recipe, Fill(recipe.width, recipe.height, [&](float u, float v, int, int) {
        const float stains = TileNoise(u, v, 3, recipe.seed, 4);
        const float grain = TileNoise(u, v, 96, recipe.seed + 1, 2);
        const float rain = Streaks(u, v, 48, 2, recipe.seed + 2);
        Vec3 color = base * (1.0f + 0.07f * stains + 0.035f * grain - 0.03f * std::max(0.0f, rain));
        return color;
    }));
}

// Horizontal boards: v crosses Boards boards per repeat; grain runs along u.
std::vector<PaintedFile> PaintPlanks(const TextureRecipe& recipe)
{
    const Vec3 base = RecipeColor(recipe, "Color", Vec3(0.55f, 0.20f, 0.14f));
    const int boards = int(RecipeNumber(recipe, "Boards", 8));
    return Single(recipe, Fill(recipe.width, recipe.height, [&](float u, float v, int, int) {
        const float at = v * float(boards);
        const int board = int(at);
        const float inBoard = at - float(board);
        const float gap = SmoothStep(0.0f, 0.06f, inBoard) * (1.0f - 0.35f * SmoothStep(0.85f, 1.0f, inBoard));
        const float tone = 0.9f + 0.2f * HashUnit(board, 3, recipe.seed);
        const float grain = Streaks(u, v, 4, boards * 12, recipe.seed + board);
        Vec3 color = base * tone * (1.0f + 0.1f * grain + 0.04f * TileNoise(u, v, 8, recipe.seed + 1, 3));
        return color * (0.35f + 0.65f * gap);
    }));
}

// Weathered dark wood for posts, rails, eaves and frames: grain along v.
std::vector<PaintedFile> PaintWood(const TextureRecipe& recipe)
{
    const Vec3 base = RecipeColor(recipe, "Color", Vec3(0.30f, 0.24f, 0.19f));
    return Single(recipe, Fill(recipe.width, recipe.height, [&](float u, float v, int, int) {
        const float grain = Streaks(u, v, 24, 3, recipe.seed, 4);
        const float knots = TileNoise(u, v, 6, recipe.seed + 1, 2);
        return base * (1.0f + 0.14f * grain - 0.1f * std::max(0.0f, knots - 0.4f));
    }));
}

std::vector<PaintedFile> PaintBrick(const TextureRecipe& recipe)
{
    const Vec3 brick = RecipeColor(recipe, "Color", Vec3(0.45f, 0.20f, 0.15f));
    const Vec3 mortar = RecipeColor(recipe, "Mortar", Vec3(0.62f, 0.60f, 0.56f));
    const int rows = int(RecipeNumber(recipe, "Rows", 16));
    const int perRow = int(RecipeNumber(recipe, "Bricks", 4));
    return Single(recipe, Fill(recipe.width, recipe.height, [&](float u, float v, int, int) {
        const auto [row, index, inRow, along] = Bond(u, v, rows, perRow);
        const float edge = std::min({inRow, 1.0f - inRow, along * float(rows) / float(perRow) * 0.5f,
                                     (1.0f - along) * float(rows) / float(perRow) * 0.5f});
        const float face = SmoothStep(0.06f, 0.14f, edge);
        const float tone = 0.8f + 0.35f * HashUnit(row, index, recipe.seed);
        const Vec3 c = brick * tone * (1.0f + 0.1f * TileNoise(u, v, 32, recipe.seed + 1, 3));
        return Lerp(mortar, c, face);
    }));
}

// Overlapping slate scales with rounded lower edges and a little snow caught below each row.
std::vector<PaintedFile> PaintShingles(const TextureRecipe& recipe)
{
    const Vec3 slate = RecipeColor(recipe, "Color", Vec3(0.28f, 0.30f, 0.35f));
    const Vec3 snow = RecipeColor(recipe, "Snow", kSnowWhite);
    const int rows = int(RecipeNumber(recipe, "Rows", 12));
    const int perRow = int(RecipeNumber(recipe, "Scales", 8));
    return Single(recipe, Fill(recipe.width, recipe.height, [&](float u, float v, int x, int y) {
        const auto [row, index, inRow, along] = Bond(u, v, rows, perRow);
        // The rounded tongue of each scale: its lower edge dips at the middle.
        const float tongue = 0.82f + 0.16f * std::sqrt(std::max(0.0f, 1.0f - std::pow(2 * along - 1, 2.0f)));
        const float body = 1.0f - SmoothStep(tongue - 0.05f, tongue, inRow);
        const float side = SmoothStep(0.0f, 0.06f, along) * SmoothStep(1.0f, 0.94f, along);
        const float tone = 0.85f + 0.3f * HashUnit(row, index, recipe.seed);
        const Vec3 scale = slate * tone * (0.75f + 0.25f * body * side) *
                           (1.0f + 0.08f * TileNoise(u, v, 32, recipe.seed + 1, 2));
        const float caught = (1.0f - body) * SmoothStep(0.0f, 0.4f, TileNoise(u, v, 8, recipe.seed + 2, 3) + 0.2f);
        return Lerp(scale, SnowAt(u, v, recipe.seed + 3, snow, x, y) * 0.9f, Clamp01(caught * 0.9f));
    }));
}

std::vector<PaintedFile> PaintMetal(const TextureRecipe& recipe)
{
    const Vec3 base = RecipeColor(recipe, "Color", Vec3(0.16f, 0.17f, 0.19f));
    return Single(recipe, Fill(recipe.width, recipe.height, [&](float u, float v, int, int) {
        return base * (1.0f + 0.12f * TileNoise(u, v, 16, recipe.seed, 4) + 0.05f * Streaks(u, v, 64, 4, recipe.seed + 1));
    }));
}

// The needles of one tier of a pine: u runs around the tier, v from its tip (0) down to its
// rim (1). Snow lies thick on the upper part and thins out in clumps towards the green fringe.
std::vector<PaintedFile> PaintPineNeedles(const TextureRecipe& recipe)
{
    const Vec3 needles = RecipeColor(recipe, "Color", Vec3(0.11f, 0.21f, 0.14f));
    const Vec3 snow = RecipeColor(recipe, "Snow", kSnowWhite);
    const float snowLine = RecipeNumber(recipe, "SnowLine", 0.72f);
    return Single(recipe, Fill(recipe.width, recipe.height, [&](float u, float v, int x, int y) {
        const float strands = Streaks(u, v, 64, 4, recipe.seed, 3);
        const float depth = 0.5f + 0.5f * Streaks(u, v, 16, 2, recipe.seed + 1, 3);
        Vec3 green = needles * (0.6f + 0.5f * depth + 0.25f * strands);
        green = green * (1.0f - 0.35f * SmoothStep(0.85f, 1.0f, v));
        if (snowLine <= 0)
            return green;
        const float lumps = TileNoise(u, v, 12, recipe.seed + 2, 4);
        const float cover = 1.0f - SmoothStep(snowLine - 0.06f, snowLine + 0.06f, v + 0.22f * lumps);
        const float clumps = SmoothStep(0.25f, 0.45f, TileNoise(u, v, 24, recipe.seed + 3, 3)) *
                             (1.0f - SmoothStep(0.8f, 0.95f, v));
        const Vec3 white = SnowAt(u, v, recipe.seed + 4, snow, x, y) * (0.9f + 0.1f * lumps);
        return Lerp(green, white, Clamp01(cover + clumps * 0.8f));
    }));
}

std::vector<PaintedFile> PaintBark(const TextureRecipe& recipe)
{
    const Vec3 base = RecipeColor(recipe, "Color", Vec3(0.30f, 0.23f, 0.18f));
    return Single(recipe, Fill(recipe.width, recipe.height, [&](float u, float v, int, int) {
        const float ridges = Streaks(u, v, 16, 2, recipe.seed, 4);
        const float plates = CellNoise(u * 8, v * 4, recipe.seed + 1, 8, 4).second;
        return base * (0.85f + 0.25f * ridges + 0.15f * Clamp01(plates - 0.5f));
    }));
}

}  // namespace varnholm::media
