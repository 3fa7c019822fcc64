#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "ColorImage.h"
#include "data/PropsNode.h"

namespace varnholm::media
{

// One texture to make, as its entry in textures.props describes it.
struct TextureRecipe
{
    std::string file;       // the file name written under Media/Txt ("snow.jpg")
    std::string generator;  // the painter that makes it
    const PropsNode* props = nullptr;
    uint32_t seed = 0;
    int width = 0;
    int height = 0;
};

// A file a painter made: its name and its pixels (encoded by the name's extension).
struct PaintedFile
{
    std::string file;
    Bitmap bitmap;
};

// Entry values, with the entry named in the error when a required one is missing.
Vec3 RecipeColor(const TextureRecipe& recipe, const char* key, Vec3 fallback);
float RecipeNumber(const TextureRecipe& recipe, const char* key, float fallback);
std::string RecipeText(const TextureRecipe& recipe, const char* key, const std::string& fallback);

// Tileable fractal noise over texture coordinates u, v in [0, 1): frequency cells across the
// texture, repeating at its edges.
float TileNoise(float u, float v, int frequency, uint32_t seed, int octaves = 4, float gain = 0.5f);

// The painters, by the name textures.props gives them. Each returns its files: the base texture
// first, then any companion (a height map).
using Painter = std::vector<PaintedFile> (*)(const TextureRecipe& recipe);
Painter FindPainter(const std::string& name);

std::vector<PaintedFile> PaintSnow(const TextureRecipe& recipe);
std::vector<PaintedFile> PaintTrodden(const TextureRecipe& recipe);
std::vector<PaintedFile> PaintCobbles(const TextureRecipe& recipe);
std::vector<PaintedFile> PaintAshlar(const TextureRecipe& recipe);
std::vector<PaintedFile> PaintPlaster(const TextureRecipe& recipe);
std::vector<PaintedFile> PaintPlanks(const TextureRecipe& recipe);
std::vector<PaintedFile> PaintWood(const TextureRecipe& recipe);
std::vector<PaintedFile> PaintBrick(const TextureRecipe& recipe);
std::vector<PaintedFile> PaintShingles(const TextureRecipe& recipe);
std::vector<PaintedFile> PaintMetal(const TextureRecipe& recipe);
std::vector<PaintedFile> PaintPineNeedles(const TextureRecipe& recipe);
std::vector<PaintedFile> PaintBark(const TextureRecipe& recipe);
std::vector<PaintedFile> PaintDoor(const TextureRecipe& recipe);
std::vector<PaintedFile> PaintWindow(const TextureRecipe& recipe);
std::vector<PaintedFile> PaintStainedGlass(const TextureRecipe& recipe);
std::vector<PaintedFile> PaintGlow(const TextureRecipe& recipe);
std::vector<PaintedFile> PaintSnowflake(const TextureRecipe& recipe);

}  // namespace varnholm::media
