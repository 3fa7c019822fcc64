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
struct TextureSpec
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
Vec3 SpecColor(const TextureSpec& spec, const char* key, Vec3 fallback);
float SpecNumber(const TextureSpec& spec, const char* key, float fallback);
std::string SpecText(const TextureSpec& spec, const char* key, const std::string& fallback);

// Tileable fractal noise over texture coordinates u, v in [0, 1): frequency cells across the
// texture, repeating at its edges.
float TileNoise(float u, float v, int frequency, uint32_t seed, int octaves = 4, float gain = 0.5f);

// The painters, by the name textures.props gives them. Each returns its files: the base texture
// first, then any companion (a height map).
using Painter = std::vector<PaintedFile> (*)(const TextureSpec& spec);
Painter FindPainter(const std::string& name);

std::vector<PaintedFile> PaintSnow(const TextureSpec& spec);
std::vector<PaintedFile> PaintTrodden(const TextureSpec& spec);
std::vector<PaintedFile> PaintCobbles(const TextureSpec& spec);
std::vector<PaintedFile> PaintAshlar(const TextureSpec& spec);
std::vector<PaintedFile> PaintPlaster(const TextureSpec& spec);
std::vector<PaintedFile> PaintPlanks(const TextureSpec& spec);
std::vector<PaintedFile> PaintWood(const TextureSpec& spec);
std::vector<PaintedFile> PaintBrick(const TextureSpec& spec);
std::vector<PaintedFile> PaintShingles(const TextureSpec& spec);
std::vector<PaintedFile> PaintMetal(const TextureSpec& spec);
std::vector<PaintedFile> PaintPineNeedles(const TextureSpec& spec);
std::vector<PaintedFile> PaintBark(const TextureSpec& spec);
std::vector<PaintedFile> PaintDoor(const TextureSpec& spec);
std::vector<PaintedFile> PaintWindow(const TextureSpec& spec);
std::vector<PaintedFile> PaintStainedGlass(const TextureSpec& spec);
std::vector<PaintedFile> PaintGlow(const TextureSpec& spec);
std::vector<PaintedFile> PaintSnowflake(const TextureSpec& spec);

}  // namespace varnholm::media
