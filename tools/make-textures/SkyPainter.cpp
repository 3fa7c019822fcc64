/*
 * Renders a night-sky cube map from a props description and builds the scene of six quads that
 * shows it. SkyDescription::Read parses and checks the props once; PaintSkyFace is then called for
 * each entry of SkyFaces, turning every texel into a direction with SkyFaceDirection, summing the
 * gradient, galaxy band and moon there, then adding stars on top. The stars come from a generator
 * seeded by the description, so each face regenerates the same set and a star near a cube edge
 * appears on both faces. SkyBoxScene uses the same face table and face size, so its quads' texture
 * coordinates land on the painted texel centres.
 */
#include "SkyPainter.h"

#include <cmath>
#include <stdexcept>

#include "Noise.h"
#include "PropsFile.h"
#include "SceneWriter.h"
#include "SeededRandom.h"

namespace varnholm::media
{
namespace
{

Vec3 ColorFrom(const PropsMap& props, const char* key)
{
    // Props give colours as three 0..255 numbers; for example 255, 128, 0 becomes (1.0, about
    // 0.502, 0.0).
    const std::vector<double> c = RequireNumbers(props, key, 3);
    return Vec3(float(c[0]), float(c[1]), float(c[2])) * (1.0f / 255.0f);
}

float Radians(double degrees)
{
    return float(degrees) * kPi / 180.0f;
}

struct Star
{
    Vec3 direction;
    Vec3 color;
    // Sigma runs from 0.0011 for the dimmest stars to 0.0022 radians for the brightest.
    float sigma;  // angular radius of the gaussian, radians
};

std::vector<Star> MakeStars(const SkyDescription& sky)
{
    Random random(sky.seed);
    std::vector<Star> stars;
    for (int i = 0; i < sky.stars; ++i)
    {
        // Uniform over the sky above 3 degrees below the horizon.
        const float y = random.Uniform(-0.05f, 1.0f);
        const float angle = random.Uniform(0, 2 * kPi);
        const float flat = std::sqrt(std::max(0.0f, 1 - y * y));
        // The fifth power leaves most stars near magnitude 0, which keeps bright, large stars
        // rare.
        const float magnitude = float(std::pow(random.Unit(), 5.0));
        const float warmth = random.Uniform(0, 1);
        // Stars fade out over the lowest 0.3 of height, so those near or under the horizon add
        // little or nothing.
        const float brightness = (0.22f + 1.6f * magnitude) * SmoothStep(0.0f, 0.3f, y);
        const Vec3 tint = Lerp(Vec3(0.82f, 0.88f, 1.0f), Vec3(1.0f, 0.9f, 0.76f), warmth);
        stars.push_back({Vec3(flat * std::sin(angle), y, flat * std::cos(angle)), tint * brightness,
                         0.0011f + 0.0011f * magnitude});
    }
    return stars;
}

Vec3 BaseSky(const SkyDescription& sky, const Vec3& d)
{
    // Below the horizon the colour moves from horizon to below over 0.3 of downward height.
    if (d.y < 0)
        return Lerp(sky.horizon, sky.below, SmoothStep(0.0f, 0.3f, -d.y));
    // The square root makes the middle colour take over quickly just above the horizon.
    const float low = std::sqrt(SmoothStep(0.0f, 0.5f, d.y));
    const float high = SmoothStep(0.2f, 1.0f, d.y);
    Vec3 color = Lerp(Lerp(sky.horizon, sky.middle, low), sky.zenith, high);
    // A faint band of distant stars across the sky, patchy.
    const Vec3 bandNormal = Normalize(Vec3(0.55f, 0.35f, -0.76f));
    // A gaussian in the distance from a plane through the eye, so the band follows a great circle
    // about 0.16 wide.
    const float band = std::exp(-std::pow(Dot(d, bandNormal) / 0.16f, 2.0f));
    const float patches = 0.5f + 0.5f * FractalNoise(d.x * 9 + d.y * 3, d.z * 9 - d.y * 5, sky.seed + 7, 4);
    color += Vec3(0.05f, 0.055f, 0.07f) * band * patches * SmoothStep(0.05f, 0.4f, d.y);
    return color;
}

Vec3 Moonlight(const SkyDescription& sky, const Vec3& d, float texelAngle)
{
    const float angle = std::acos(std::clamp(Dot(d, sky.moonDirection), -1.0f, 1.0f));
    // Two exponential falloffs: a tight bright one at 0.18 of the halo radius and a wide faint one
    // at the full radius.
    Vec3 color = sky.haloColor * (0.55f * std::exp(-angle / (sky.haloRadius * 0.18f)) +
                                  0.35f * std::exp(-angle / sky.haloRadius));
    // Only directions within the disc plus two texels of margin need the disc work below.
    if (angle > sky.moonRadius + 2 * texelAngle)
        return color;
    const Vec3 east = Normalize(Cross(Vec3(0, 1, 0), sky.moonDirection));
    const Vec3 north = Cross(sky.moonDirection, east);
    // px and py place the direction on the disc in moon radii, which also scales the maria noise
    // to the disc.
    const float px = Dot(d, east) / sky.moonRadius;
    const float py = Dot(d, north) / sky.moonRadius;
    const float r2 = std::min(1.0f, px * px + py * py);
    const float maria = SmoothStep(0.1f, 0.5f, FractalNoise(px * 1.7f + 3, py * 1.7f + 5, sky.seed + 11, 4));
    // Limb darkening: brightness goes from 1.0 at the centre to 0.8 at the rim.
    const Vec3 disc = sky.moonColor * (1.0f - 0.28f * maria) * (0.8f + 0.2f * std::sqrt(1 - r2));
    // Spreads the disc edge over two texel angles to keep it from stairstepping.
    const float cover = 1.0f - SmoothStep(sky.moonRadius - texelAngle, sky.moonRadius + texelAngle, angle);
    return Lerp(color, disc, cover);
}

}  // namespace

SkyDescription SkyDescription::Read(const PropsMap& props)
{
    SkyDescription sky;
    sky.zenith = ColorFrom(props, "Zenith");
    sky.middle = ColorFrom(props, "Middle");
    sky.horizon = ColorFrom(props, "Horizon");
    sky.below = ColorFrom(props, "Below");
    sky.stars = int(RequireNumber(props, "Stars"));
    sky.seed = uint32_t(RequireNumber(props, "Seed"));
    const float azimuth = Radians(RequireNumber(props, "MoonAzimuth"));
    const float elevation = Radians(RequireNumber(props, "MoonElevation"));
    // Azimuth 0 and elevation 0 give (0, 0, 1), the centre of the front face; azimuth 90 degrees
    // gives +x.
    sky.moonDirection = Vec3(std::sin(azimuth) * std::cos(elevation), std::sin(elevation),
                             std::cos(azimuth) * std::cos(elevation));
    sky.moonRadius = Radians(RequireNumber(props, "MoonRadius"));
    sky.haloRadius = Radians(RequireNumber(props, "HaloRadius"));
    sky.moonColor = ColorFrom(props, "MoonColor");
    sky.haloColor = ColorFrom(props, "HaloColor");
    sky.faceSize = int(RequireNumber(props, "FaceSize"));
    sky.quality = int(PropNumber(props, "Quality", 92));
    // n & (n - 1) clears the lowest set bit, so it is zero only for powers of two: 1024 passes, 48
    // leaves 32 and throws.
    if (sky.faceSize < 16 || (sky.faceSize & (sky.faceSize - 1)) != 0)
        throw std::runtime_error("sky: FaceSize must be a power of two from 16");
    return sky;
}

const std::vector<SkyFace>& SkyFaces()
{
    static const std::vector<SkyFace> faces = {
        {"sky_front.jpg", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {"sky_back.jpg", {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {"sky_left.jpg", {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {"sky_right.jpg", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"sky_up.jpg", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},     {"sky_down.jpg", {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    return faces;
}

Vec3 SkyFaceDirection(const SkyFace& face, int i, int j, int size)
{
    // s runs from -1 at i = 0 to 1 at i = size - 1, matching the face's edges.
    const float s = 2.0f * float(i) / float(size - 1) - 1.0f;
    const float t = 1.0f - 2.0f * float(j) / float(size - 1);
    return Normalize(face.centre + face.right * s + face.up * t);
}

Bitmap PaintSkyFace(const SkyDescription& sky, const SkyFace& face)
{
    const int n = sky.faceSize;
    // Texel spacing in s at the face centre, where it matches the angle; for n = 1024 about
    // 0.00196 radians.
    const float texelAngle = 2.0f / float(n - 1);  // at the face's centre
    ColorImage image(n, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            const Vec3 d = SkyFaceDirection(face, i, j, n);
            image.At(i, j) = BaseSky(sky, d) + Moonlight(sky, d, texelAngle);
        }
    // Each star is added to every texel within three of its radii: its footprint on this face,
    // found by projecting it onto the face plane, widened to cover texels on the face's edges.
    for (const Star& star : MakeStars(sky))
    {
        const float along = Dot(star.direction, face.centre);
        // Face corners sit at along = 1/sqrt(3), about 0.577, so stars at 0.3 or below are well
        // off this face and the division below stays clear of zero.
        if (along <= 0.3f)
            continue;
        const float s = Dot(star.direction, face.right) / along;
        const float t = Dot(star.direction, face.up) / along;
        // Three sigmas in texels plus two spare texels; a star with sigma 0.0022 at n = 1024
        // reaches about 5.4 texels.
        const float reach = 3.0f * star.sigma / texelAngle + 2.0f;
        // Inverts SkyFaceDirection's mapping to get the star's texel position.
        const float ci = (s + 1.0f) * 0.5f * float(n - 1);
        const float cj = (1.0f - t) * 0.5f * float(n - 1);
        for (int j = std::max(0, int(cj - reach)); j <= std::min(n - 1, int(cj + reach)); ++j)
            for (int i = std::max(0, int(ci - reach)); i <= std::min(n - 1, int(ci + reach)); ++i)
            {
                const Vec3 d = SkyFaceDirection(face, i, j, n);
                // Chord length stands in for the angle, which is close at these small distances.
                const float angle = Length(d - star.direction);
                image.At(i, j) += star.color * std::exp(-0.5f * std::pow(angle / star.sigma, 2.0f));
            }
    }
    return image.ToBitmap(3);
}

UdfNode SkyBoxScene(int faceSize)
{
    constexpr float kHalf = 50.0f;
    // Texture coordinates reach the outermost texels' centres exactly at the quad's corners.
    const float inset = 0.5f / float(faceSize);
    UdfNode materials = UdfNode::Directory("Materials", "");
    UdfNode children = UdfNode::Directory("Children", "");
    int number = 1;
    for (const SkyFace& face : SkyFaces())
    {
        // "sky_front.jpg" gives the stem "front", later named "Sky_Front".
        const std::string stem = std::string(face.file).substr(4, std::string(face.file).find('.') - 4);
        char materialName[16];
        // Numbers 1 to 6 give M01_sky to M06_sky, well within the buffer.
        std::snprintf(materialName, sizeof materialName, "M%02d_sky", number++);
        materials.Add(SingleLayerMaterial(materialName, face.file, false, true));
        SceneMesh mesh;
        const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};  // s, t: clockwise from inside
        for (const auto& corner : corners)
        {
            SceneVertex v;
            const Vec3 p = (face.centre + face.right * corner[0] + face.up * corner[1]) * kHalf;
            v.position = {p.x, p.y, p.z};
            // Normals point inward, towards the eye at the centre.
            v.normal = {-face.centre.x, -face.centre.y, -face.centre.z};
            // The top edge (t > 0) takes the small v, matching image rows that run downwards.
            v.uv = {corner[0] < 0 ? inset : 1 - inset, corner[1] > 0 ? inset : 1 - inset};
            mesh.vertices.push_back(v);
        }
        // Two triangles, 0-1-2 and 0-2-3, keep the corners' winding order.
        mesh.indices = {0, 1, 2, 0, 2, 3};
        std::string name = "Sky_" + stem;
        name[4] = char(std::toupper(name[4]));
        children.Add(SceneMeshNode(name, materialName, mesh, {{"Lit", "0"}, {"ZWrite", "0"}}));
    }
    UdfNode root = UdfNode::Directory("", "");
    root.Add(std::move(materials));
    root.Add(std::move(children));
    return root;
}

}  // namespace varnholm::media
