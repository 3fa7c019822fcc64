#pragma once

#include <string>
#include <vector>

#include "TextureRecipe.h"
#include "UdfWriter.h"
#include "data/PropsNode.h"

namespace varnholm::media
{

// The night sky as sky.props describes it: a gradient from deep blue overhead to near the fog
// colour at the horizon, stars, a faint band of the galaxy, and the moon with its halo.
struct SkyDescription
{
    Vec3 zenith, middle, horizon, below;
    int stars = 1500;
    uint32_t seed = 1;
    Vec3 moonDirection;  // unit vector towards the moon
    float moonRadius = 0;  // radians
    float haloRadius = 0;  // radians
    Vec3 moonColor, haloColor;
    int faceSize = 1024;
    int quality = 92;

    static SkyDescription Read(const PropsMap& sky);
    // The sky's colour in a direction (unit vector), stars and moon included.
};

// The six faces: "sky_front.jpg" (+z), "sky_back.jpg" (-z), "sky_left.jpg" (-x),
// "sky_right.jpg" (+x), "sky_up.jpg" (+y), "sky_down.jpg" (-y), each seen from the inside with
// up towards +y (towards -z for the top face, +z for the bottom face).
struct SkyFace
{
    const char* file;
    Vec3 centre, right, up;
};
const std::vector<SkyFace>& SkyFaces();

// Texel (i, j) of a face of size n looks along centre + right * (2i / (n - 1) - 1) +
// up * (1 - 2j / (n - 1)): the outermost texels lie exactly on the cube's edges, so adjacent
// faces share their edge texels.
Vec3 SkyFaceDirection(const SkyFace& face, int i, int j, int size);
Bitmap PaintSkyFace(const SkyDescription& sky, const SkyFace& face);

// "skybox.UDF": six inward quads of half-size 50 around the eye, each with its face texture
// (mirror addressing), unlit and without depth writes.
UdfNode SkyBoxScene(int faceSize);

// The backdrop: a panorama of hills and forest silhouettes cut into pieces (RGBA, transparent
// above the silhouettes), piece n covering azimuths n * 360 / pieces to (n + 1) * 360 / pieces.
std::vector<PaintedFile> PaintBackdrop(const PropsMap& backdrop, uint32_t seed);

}  // namespace varnholm::media
