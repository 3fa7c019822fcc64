/*
 * Gives painters typed access to their recipe's props entry, tileable noise, and a table from
 * painter name to painter function. Each Recipe* helper reads from the PropsNode that recipe.props
 * points to, so props must be set before any call; ReadRecipes in main.cpp sets it. FindPainter
 * yields nullptr for an unknown name, and the caller rejects that name before any painting starts.
 */
#include "TextureRecipe.h"

#include <map>
#include <stdexcept>

#include "Noise.h"
#include "PropsFile.h"

namespace varnholm::media
{

Vec3 RecipeColor(const TextureRecipe& recipe, const char* key, Vec3 fallback)
{
    const std::vector<double> numbers = PropNumbers(*recipe.props, key);
    if (numbers.empty())
        return fallback;
    // An absent key gives the fallback, but a key that is present with the wrong count throws;
    // "255 128 0" becomes about (1, 0.502, 0).
    if (numbers.size() != 3)
        throw std::runtime_error(recipe.file + ": " + key + " needs three numbers 0..255");
    return Vec3(float(numbers[0]), float(numbers[1]), float(numbers[2])) * (1.0f / 255.0f);
}

float RecipeNumber(const TextureRecipe& recipe, const char* key, float fallback)
{
    return float(PropNumber(*recipe.props, key, fallback));
}

std::string RecipeText(const TextureRecipe& recipe, const char* key, const std::string& fallback)
{
    return PropText(*recipe.props, key, fallback);
}

float TileNoise(float u, float v, int frequency, uint32_t seed, int octaves, float gain)
{
    // Multiplying by frequency maps u in [0, 1) onto [0, frequency), so u = 0.25 at frequency 8
    // gives 2; frequency is passed again for each axis.
    return FractalNoise(u * float(frequency), v * float(frequency), seed, octaves, gain, frequency, frequency);
}

Painter FindPainter(const std::string& name)
{
    // A function-local static, built on the first call and shared by every later call.
    static const std::map<std::string, Painter> painters = {
        {"snow", PaintSnow},          {"trodden", PaintTrodden},
        {"cobbles", PaintCobbles},    {"ashlar", PaintAshlar},
        {"plaster", PaintPlaster},    {"planks", PaintPlanks},
        {"wood", PaintWood},          {"brick", PaintBrick},
        {"shingles", PaintShingles},  {"metal", PaintMetal},
        {"pine", PaintPineNeedles},   {"bark", PaintBark},
        {"door", PaintDoor},          {"window", PaintWindow},
        {"stained", PaintStainedGlass},
        {"glow", PaintGlow},          {"snowflake", PaintSnowflake},
    };
    const auto found = painters.find(name);
    return found == painters.end() ? nullptr : found->second;
}

}  // namespace varnholm::media
