/*
 * Builds a CPU preview of an exported scene and renders it to a bitmap. The constructor loads each
 * base texture once into a mip chain. It turns ordinary triangles into world-space corners for a
 * solid RayTracer, keeping per-triangle material, UVs and texel density, and puts backdrop
 * triangles into a second RayTracer. It records marker meshes only as glow positions, then loads
 * the six sky faces and the additive glow texture. Render casts supersampled camera rays row by
 * row in parallel through Impl::Trace, which shades the solid hit or the sky, fogs it, and blends
 * any nearer backdrop over it. Glow squares are then added wherever the centre-sample depth buffer
 * does not hide them.
 */
#include "PreviewRenderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "MediaOutput.h"
#include "ParallelFor.h"
#include "platform/d3dx9/image.h"

namespace varnholm::media
{
namespace
{

// A texture with its mip chain (box filtered), sampled bilinearly at the level its footprint
// asks for, as the device would with linear filtering.
struct MipTexture
{
    // Level 0 is the image as given; each later level halves both sides with integer division, so
    // an odd last row or column is left out of the average.
    std::vector<ColorImage> levels;
    bool wrap = true;

    explicit MipTexture(ColorImage image, bool wrap = true) : wrap(wrap)
    {
        levels.push_back(std::move(image));
        // Stops as soon as either side reaches 1, so a non-square texture never reaches 1 x 1. For
        // example, 256 x 64 gives seven levels, ending at 4 x 1.
        while (levels.back().Width() > 1 && levels.back().Height() > 1)
        {
            const ColorImage& above = levels.back();
            ColorImage below(above.Width() / 2, above.Height() / 2);
            for (int y = 0; y < below.Height(); ++y)
                for (int x = 0; x < below.Width(); ++x)
                {
                    // Each texel is the mean of its 2 x 2 block above; colour and alpha are
                    // averaged separately, not premultiplied.
                    below.At(x, y) = (above.At(2 * x, 2 * y) + above.At(2 * x + 1, 2 * y) + above.At(2 * x, 2 * y + 1) +
                                      above.At(2 * x + 1, 2 * y + 1)) *
                                     0.25f;
                    below.AlphaAt(x, y) = (above.AlphaAt(2 * x, 2 * y) + above.AlphaAt(2 * x + 1, 2 * y) +
                                           above.AlphaAt(2 * x, 2 * y + 1) + above.AlphaAt(2 * x + 1, 2 * y + 1)) *
                                          0.25f;
                }
            levels.push_back(std::move(below));
        }
    }

    // texelsPerPixel: how many level-0 texels one pixel covers.
    const ColorImage& Level(float texelsPerPixel) const
    {
        // The level is floor(log2(texels per pixel)). For example, 6 texels gives log2 = 2.58, so
        // level 2 (quarter size); anything up to 1.99 stays at level 0.
        const int level = texelsPerPixel <= 1 ? 0 : int(std::log2(texelsPerPixel));
        // Footprints wider than the chain clamp to its smallest level.
        return levels[size_t(std::min<int>(level, int(levels.size()) - 1))];
    }
};

// texture indexes Impl::textures, page indexes Impl::pages with -1 for none, and lit is false for
// glass. Additive materials keep texture 0 because they are never loaded here.
struct PreviewMaterial
{
    size_t texture = 0;
    int page = -1;
    bool lit = false;
};

struct PreviewTriangle
{
    // Index into Impl::materials, which holds the scene's materials in the same order, so the
    // scene index works directly.
    uint32_t material = 0;
    std::array<Vec2, 3> uv, lightUv;
    Vec3 normal;
    float texelsPerUnit = 1;  // level-0 texels of the base texture per world unit
};

struct Glow
{
    Vec3 position;
};

Vec3 ToVec3(const std::array<float, 3>& a)
{
    return Vec3(a[0], a[1], a[2]);
}

// Treats m as a row-vector matrix with the translation in elements 12 to 14; w is taken as 1 and
// nothing is divided.
Vec3 Transform(const std::array<float, 16>& m, const Vec3& p)
{
    return Vec3(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
}

}  // namespace

// Only the first face's top mip level is used. Bytes are read as B, G, R, A and scaled to [0, 1];
// a decode failure throws with the decoder's message and the path.
ColorImage LoadImageFile(const std::filesystem::path& path)
{
    const std::vector<uint8_t> bytes = ReadWholeFile(path);
    std::string error;
    const auto decoded = d3dx9::DecodeImage(bytes.data(), bytes.size(), &error);
    if (!decoded)
        throw std::runtime_error("cannot decode " + path.string() + ": " + error);
    const d3dx9::Image& image = decoded->faces[0][0];
    ColorImage out(int(image.width), int(image.height));
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
        {
            const uint8_t* bgra = image.At(x, y);
            out.At(int(x), int(y)) = Vec3(bgra[2], bgra[1], bgra[0]) * (1.0f / 255.0f);
            out.AlphaAt(int(x), int(y)) = bgra[3] / 255.0f;
        }
    return out;
}

struct PreviewRenderer::Impl
{
    PreviewSettings settings;
    // Each file is loaded once; materials and backdropTextures both hold indices into this vector.
    std::vector<MipTexture> textures;
    std::vector<ColorImage> pages;
    std::vector<PreviewMaterial> materials;
    // Parallel to the solid tracer's triangles, so Hit::triangle from that tracer indexes it
    // directly.
    std::vector<PreviewTriangle> triangles;
    std::unique_ptr<RayTracer> solid;
    std::vector<size_t> backdropTextures;           // per backdrop triangle
    // Parallel to backdropTextures and to the backdrop tracer's triangles.
    std::vector<std::array<Vec2, 3>> backdropUv;
    std::unique_ptr<RayTracer> backdrop;
    std::vector<ColorImage> sky;                     // in the order of the sky faces
    std::unique_ptr<MipTexture> glowTexture;
    std::vector<Glow> glows;

    // Picks the face whose centre axis has the largest dot product with d, then projects onto that
    // face by dividing by the dot. For a unit direction that dot is at least 1/sqrt(3), so s and t
    // stay within [-1, 1].
    Vec3 SkyColor(const Vec3& d) const
    {
        // The face the direction leaves the cube through, as make-textures laid the faces out.
        struct Face
        {
            int index;
            Vec3 centre, right, up;
        };
        static const Face faces[6] = {{0, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {1, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
                                      {2, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {3, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                                      {4, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {5, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
        const Face* best = &faces[0];
        float along = -1;
        for (const Face& face : faces)
            if (Dot(d, face.centre) > along)
            {
                along = Dot(d, face.centre);
                best = &face;
            }
        const float s = Dot(d, best->right) / along, t = Dot(d, best->up) / along;
        const ColorImage& image = sky[size_t(best->index)];
        const int n = image.Width();
        // Texel i lies at s = 2i / (n - 1) - 1; as texture coordinates, (i + 0.5) / n.
        const float u = ((s + 1) * 0.5f * float(n - 1) + 0.5f) / float(n);
        const float v = ((1 - t) * 0.5f * float(n - 1) + 0.5f) / float(n);
        const Vec3 color = image.Sample(u, v, false);
        // Fogs the sky as a cube whose faces lie 50 units away: 50 straight through a face centre,
        // about 86.6 toward a cube corner.
        return Fog(color, 50.0f / along);
    }

    Vec3 Fog(const Vec3& color, float distance) const
    {
        // Linear fog: f is 1 at fogStart and 0 at fogEnd. With the defaults (-500, 3000), a hit at
        // distance 0 keeps 3000 / 3500 = 0.857 of its colour.
        const float f = Clamp01((settings.fogEnd - distance) / (settings.fogEnd - settings.fogStart));
        return color * f + settings.fogColor * (1 - f);
    }

    // The colour a camera ray sees, and the distance of what it hits (infinite for the sky).
    Vec3 Trace(const Vec3& origin, const Vec3& direction, float pixelAngle, float& depth) const
    {
        RayTracer::Hit hit;
        // Solid geometry is searched out to 1e5 units only.
        const bool hitSolid = solid->Nearest(origin, direction, 1e5f, hit);
        // The sky's depth of 1e30 lets the backdrop test below search every distance, and it means
        // no glow is ever hidden by sky.
        depth = hitSolid ? hit.distance : 1e30f;
        Vec3 color;
        if (hitSolid)
        {
            const PreviewTriangle& tri = triangles[hit.triangle];
            const PreviewMaterial& material = materials[tri.material];
            // w0 weighs the first corner; hit.u and hit.v weigh the second and third, as RayTracer
            // reports them.
            const float w0 = 1 - hit.u - hit.v;
            const Vec2 uv = tri.uv[0] * w0 + tri.uv[1] * hit.u + tri.uv[2] * hit.v;
            // slant is the cosine between the ray and the surface, floored at 0.15 so grazing hits
            // enlarge the footprint at most about 6.7 times. For example, distance 100, pixelAngle
            // 0.002 and slant 0.5 give 0.4 units; at 64 texels per unit that is 25.6 texels, which
            // selects level 4.
            const float slant = std::max(0.15f, std::fabs(Dot(tri.normal, direction)));
            const float footprint = hit.distance * pixelAngle / slant;
            const MipTexture& texture = textures[material.texture];
            color = texture.Level(footprint * tri.texelsPerUnit).Sample(uv.x, uv.y, texture.wrap);
            // The light-map page multiplies the base colour twice over, so a page value of 0.5
            // leaves the base unchanged. Glass and materials without a page skip this step.
            if (material.lit && material.page >= 0)
            {
                const Vec2 lm = tri.lightUv[0] * w0 + tri.lightUv[1] * hit.u + tri.lightUv[2] * hit.v;
                color = color * pages[size_t(material.page)].Sample(lm.x, lm.y, false) * 2.0f;
            }
            // Clamps to white before fogging, so light-map brightening cannot push past 1.
            color = Fog(Min(color, Vec3(1, 1, 1)), hit.distance);
        }
        else
        {
            color = SkyColor(direction);
        }
        // The backdrop, drawn after the village, unfogged, blended by its alpha.
        RayTracer::Hit far;
        // Passing depth as the limit means only backdrop planes in front of the solid hit are
        // drawn; with sky behind, every backdrop along the ray counts.
        if (backdrop->Nearest(origin, direction, depth, far))
        {
            const float w0 = 1 - far.u - far.v;
            const auto& uvs = backdropUv[far.triangle];
            const Vec2 uv = uvs[0] * w0 + uvs[1] * far.u + uvs[2] * far.v;
            const MipTexture& texture = textures[backdropTextures[far.triangle]];
            // The mip level is picked from the hit distance and the texture's level-0 width over
            // 1500, not from the triangle's own texel density.
            const ColorImage& level = texture.Level(far.distance * pixelAngle * float(texture.levels[0].Width()) / 1500);
            const float alpha = level.SampleAlpha(uv.x, uv.y, false);
            color = Lerp(color, level.Sample(uv.x, uv.y, false), alpha);
        }
        return color;
    }
};

PreviewRenderer::PreviewRenderer(const ExportedScene& scene, const std::vector<Bitmap>& pages,
                                 const std::filesystem::path& media, const PreviewSettings& settings)
    : impl_(std::make_unique<Impl>())
{
    Impl& impl = *impl_;
    impl.settings = settings;
    for (const Bitmap& page : pages)
        impl.pages.push_back(ColorImage::FromBitmap(page));
    // Maps file name to texture index. The wrap flag of the first material to load a file applies
    // to every later user of it.
    std::map<std::string, size_t> loaded;
    auto texture = [&](const std::string& file, bool wrap) {
        const auto found = loaded.find(file);
        if (found != loaded.end())
            return found->second;
        impl.textures.emplace_back(LoadImageFile(media / "Txt" / file), wrap);
        loaded[file] = impl.textures.size() - 1;
        return impl.textures.size() - 1;
    };
    for (const ExportedMaterial& m : scene.materials)
    {
        PreviewMaterial material;
        // Additive materials load no texture here; their file becomes glowTexture at the end.
        // Backdrop textures are clamped rather than wrapped.
        if (!m.additive)
            material.texture = texture(m.texture, !m.backdrop);
        material.page = m.page;
        material.lit = m.kind != SurfaceKind::Glass;
        impl.materials.push_back(material);
    }
    std::vector<Vec3> solidCorners, backdropCorners;
    for (const ExportedMesh& mesh : scene.meshes)
    {
        const ExportedMaterial& m = scene.materials[mesh.material];
        // A marker contributes only its node origin (the transformed zero vector) as a glow
        // centre; its quad is never traced.
        if (mesh.marker)
        {
            impl.glows.push_back({Transform(mesh.nodeTM, Vec3())});
            continue;
        }
        // A trailing one or two indices that do not make a full triangle are skipped.
        for (size_t i = 0; i + 2 < mesh.mesh.indices.size(); i += 3)
        {
            std::array<Vec3, 3> p;
            std::array<Vec2, 3> uv, lightUv;
            for (int k = 0; k < 3; ++k)
            {
                const SceneVertex& v = mesh.mesh.vertices[mesh.mesh.indices[i + size_t(k)]];
                p[size_t(k)] = Transform(mesh.nodeTM, ToVec3(v.position));
                uv[size_t(k)] = Vec2(v.uv[0], v.uv[1]);
                lightUv[size_t(k)] = Vec2(v.lightUv[0], v.lightUv[1]);
            }
            // Backdrop corners go to their own list in the same order as backdropUv and
            // backdropTextures, so a backdrop hit's triangle index finds its UVs and texture.
            if (m.backdrop)
            {
                backdropCorners.insert(backdropCorners.end(), p.begin(), p.end());
                impl.backdropUv.push_back(uv);
                impl.backdropTextures.push_back(impl.materials[mesh.material].texture);
                continue;
            }
            PreviewTriangle tri;
            tri.material = uint32_t(mesh.material);
            tri.uv = uv;
            tri.lightUv = lightUv;
            // Both cross products are twice their triangle's area, so their ratio is texel area
            // per world area, and the square root is texels per unit length. For example, a right
            // triangle with 2-unit legs (cross length 4) mapped over UV 0..1 of a 256 x 256
            // texture (65536) gives sqrt(65536 / 4) = 128. A degenerate triangle gets 1.
            const Vec3 cross = Cross(p[1] - p[0], p[2] - p[0]);
            tri.normal = Normalize(cross);
            const float worldArea = Length(cross);
            const ColorImage& base = impl.textures[impl.materials[mesh.material].texture].levels[0];
            const float uvArea = std::fabs(Cross(uv[1] - uv[0], uv[2] - uv[0])) * float(base.Width()) *
                                 float(base.Height());
            tri.texelsPerUnit = worldArea > 0 ? std::sqrt(uvArea / worldArea) : 1;
            impl.triangles.push_back(tri);
            solidCorners.insert(solidCorners.end(), p.begin(), p.end());
        }
    }
    // The tracers are built only after every triangle is collected, keeping their triangle indices
    // aligned with triangles and backdropUv.
    impl.solid = std::make_unique<RayTracer>(std::move(solidCorners));
    impl.backdrop = std::make_unique<RayTracer>(std::move(backdropCorners));
    // Loaded in the order of face indices 0 to 5 used by SkyColor's table.
    for (const char* face : {"sky_front.jpg", "sky_back.jpg", "sky_left.jpg", "sky_right.jpg", "sky_up.jpg",
                             "sky_down.jpg"})
        impl.sky.push_back(LoadImageFile(media / "skybox" / face));
    // When several materials are additive, the last one's texture is kept.
    for (const ExportedMaterial& m : scene.materials)
        if (m.additive)
            impl.glowTexture = std::make_unique<MipTexture>(LoadImageFile(media / "Txt" / m.texture), false);
}

PreviewRenderer::~PreviewRenderer() = default;

Bitmap PreviewRenderer::Render(const PreviewCamera& camera, int supersample) const
{
    const Impl& impl = *impl_;
    const PreviewSettings& s = impl.settings;
    const Vec3 forward = Normalize(camera.direction);
    // right is up cross forward, and up is then rebuilt from forward and right so the three axes
    // are orthogonal even if camera.up is not.
    const Vec3 right = Normalize(Cross(camera.up, forward));
    const Vec3 up = Cross(forward, right);
    // Vertical field of view in degrees; multiplying by pi / 360 gives the half-angle in radians.
    const float tanHalf = std::tan(s.fieldOfView * kPi / 360.0f);
    const float aspect = float(s.width) / float(s.height);
    const int samples = std::max(1, supersample);
    // The height of one sub-sample at unit distance. For example, 75 degrees, height 768 and
    // supersample 2 give 2 * 0.767 / 768 / 2, about 0.001.
    const float pixelAngle = 2 * tanHalf / float(s.height) / float(samples);
    ColorImage image(s.width, s.height);
    std::vector<float> depth(size_t(s.width) * size_t(s.height));
    // Each row writes only its own pixels and depth entries, so rows can run in parallel.
    ParallelFor(size_t(s.height), [&](size_t row) {
        const int y = int(row);
        for (int x = 0; x < s.width; ++x)
        {
            Vec3 sum;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx)
                {
                    // Sub-samples sit at (sx + 0.5) / samples across the pixel; with 2 samples,
                    // those are offsets 0.25 and 0.75.
                    const float px = (float(x) + (float(sx) + 0.5f) / float(samples)) / float(s.width);
                    const float py = (float(y) + (float(sy) + 0.5f) / float(samples)) / float(s.height);
                    // px in [0, 1] maps to [-1, 1] across the width; py is flipped so that row 0
                    // is the top of the picture.
                    const Vec3 ray = Normalize(forward + right * ((2 * px - 1) * tanHalf * aspect) +
                                               up * ((1 - 2 * py) * tanHalf));
                    float hitDepth = 0;
                    sum += impl.Trace(camera.position, ray, pixelAngle, hitDepth);
                    // Depth comes from one sub-sample, the exact pixel centre when samples is odd,
                    // and is stored as distance along forward so it compares with a lamp's z
                    // below.
                    if (sx == samples / 2 && sy == samples / 2)
                        depth[size_t(y) * size_t(s.width) + size_t(x)] = hitDepth * Dot(ray, forward);
                }
            image.At(x, y) = sum / float(samples * samples);
        }
    });
    // The lamps' glows: camera-facing squares added over the picture where nothing hides them.
    if (impl.glowTexture)
    {
        const ColorImage& glow = impl.glowTexture->levels[0];
        for (const Glow& lamp : impl.glows)
        {
            const Vec3 d = lamp.position - camera.position;
            // Lamps behind the camera or within one unit along forward are skipped, which keeps
            // the division by z well-behaved.
            const float z = Dot(d, forward);
            if (z < 1)
                continue;
            // Inverts the ray mapping used above, giving the lamp's centre in pixel coordinates.
            const float sx = (Dot(d, right) / z / (tanHalf * aspect) + 1) * 0.5f * float(s.width);
            const float sy = (1 - Dot(d, up) / z / tanHalf) * 0.5f * float(s.height);
            // Half the glow's side in pixels. For example, glowSize 2 at z 10 with tanHalf 0.767
            // and height 768 gives 1 / 10 / 0.767 * 384, about 50 pixels.
            const float half = s.glowSize / 2 / z / tanHalf * 0.5f * float(s.height);
            for (int y = int(sy - half); y <= int(sy + half); ++y)
                for (int x = int(sx - half); x <= int(sx + half); ++x)
                {
                    if (x < 0 || y < 0 || x >= s.width || y >= s.height)
                        continue;
                    // A pixel is hidden when the scene there lies more than half a unit in front
                    // of the lamp.
                    if (depth[size_t(y) * size_t(s.width) + size_t(x)] < z - 0.5f)
                        continue;
                    const float u = (float(x) + 0.5f - (sx - half)) / (2 * half);
                    const float v = (float(y) + 0.5f - (sy - half)) / (2 * half);
                    if (u < 0 || v < 0 || u > 1 || v > 1)
                        continue;
                    // Added on top of the picture, weighted by alpha, and always sampled from the
                    // full-size level.
                    image.At(x, y) += glow.Sample(u, v, false) * glow.SampleAlpha(u, v, false);
                }
        }
    }
    return image.ToBitmap(3);
}

}  // namespace varnholm::media
