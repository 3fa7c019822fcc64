#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "ColorImage.h"
#include "RayTracer.h"
#include "SceneExport.h"

namespace varnholm::media
{

// What the engine's frame does to a picture that the preview imitates: fog and its colour,
// the projection's vertical field of view, and the size of a lamp's glow.
struct PreviewSettings
{
    int width = 1024, height = 768;
    float fieldOfView = 75;  // degrees, vertical
    float fogStart = -500, fogEnd = 3000;
    Vec3 fogColor;
    float glowSize = 2;
};

// A camera for the preview: where it stands and which way it looks.
struct PreviewCamera
{
    Vec3 position, direction, up;
};

// A CPU ray caster that draws the village as the engine would: base textures times light maps
// (doubled), one-layer glass, range fog per pixel, the sky box behind everything (fogged as at
// its distance), the backdrop planes unfogged over the far ground, and the lamps' glows.
class PreviewRenderer
{
public:
    // textures: the stage's Media folder (Txt and skybox are read from it); pages: the baked
    // light-map pages.
    PreviewRenderer(const ExportedScene& scene, const std::vector<Bitmap>& pages, const std::filesystem::path& media,
                    const PreviewSettings& settings);
    ~PreviewRenderer();

    // An RGB picture from the camera (rows in parallel), supersample x supersample rays a pixel.
    Bitmap Render(const PreviewCamera& camera, int supersample) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Reads an image file with the D3DX stand-in's decoder, as the engine would load it.
ColorImage LoadImageFile(const std::filesystem::path& path);

}  // namespace varnholm::media
