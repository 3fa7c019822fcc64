/*
 * Renders a top-down picture of a village plan into a bitmap. An internal Canvas maps world (x, z)
 * coordinates onto a square pixel image. It draws anti-aliased shapes by measuring each nearby
 * pixel centre's distance to the shape, in pixels, and blending by coverage. DrawPlan paints in a
 * fixed order: streets, square, church, houses with ridge lines, fences, pines, camera paths with
 * start dots, then lamps. Later layers therefore cover earlier ones.
 */
#include "PlanPicture.h"

#include <algorithm>
#include <cmath>

#include "ColorImage.h"

namespace varnholm::media
{
namespace
{

class Canvas
{
public:
    // The image is size by size pixels on a pale background. extent is the world half-width that
    // maps onto half the image.
    Canvas(int size, float extent) : image_(size, size, Vec3(0.86f, 0.89f, 0.93f)), size_(size), extent_(extent) {}

    // World (x, z) to pixel coordinates, north (+z) up.
    Vec2 ToPixel(Vec2 p) const
    {
        // Example with size 512 and extent 100: world (0, 0) maps to pixel (256, 256), and (100,
        // 100) maps to (512, 0). The y term is flipped so that +z runs up the picture.
        return Vec2((p.x / extent_ + 1) * 0.5f * float(size_), (1 - p.y / extent_) * 0.5f * float(size_));
    }
    // Pixels per world unit; with size 512 and extent 100 this is 2.56.
    float Scale() const { return float(size_) / (2 * extent_); }

    // Blends colour into the pixels whose centres lie within width/2 pixels of a shape, given
    // as a distance function of the pixel centre over a bounding box in pixels.
    template <typename Distance>
    void Paint(Vec2 low, Vec2 high, Vec3 color, float opacity, Distance distance)
    {
        // The box is padded by one pixel and clamped to the image, so shapes partly or wholly off
        // the canvas are clipped and raise no error.
        const int x0 = std::max(0, int(low.x) - 1), x1 = std::min(size_ - 1, int(high.x) + 1);
        const int y0 = std::max(0, int(low.y) - 1), y1 = std::min(size_ - 1, int(high.y) + 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                const float d = distance(Vec2(float(x) + 0.5f, float(y) + 0.5f));
                // Coverage ramps linearly over one pixel: a distance of -0.5 or less gives full
                // opacity, 0 gives half, and 0.5 or more gives nothing.
                const float cover = Clamp01(0.5f - d) * opacity;
                if (cover > 0)
                    image_.At(x, y) = Lerp(image_.At(x, y), color, cover);
            }
    }

    void Polygon(const std::vector<Vec2>& world, Vec3 color)
    {
        // Vertices are converted to pixels first, because Paint's distance function works in pixel
        // units.
        std::vector<Vec2> pixels;
        // With no points the box stays inverted, so Paint visits no pixel.
        Vec2 low(1e9f, 1e9f), high(-1e9f, -1e9f);
        for (const Vec2& p : world)
        {
            pixels.push_back(ToPixel(p));
            low = Vec2(std::min(low.x, pixels.back().x), std::min(low.y, pixels.back().y));
            high = Vec2(std::max(high.x, pixels.back().x), std::max(high.y, pixels.back().y));
        }
        Paint(low, high, color, 1, [&](Vec2 p) { return DistanceToPolygon(p, pixels); });
    }

    void Circle(Vec2 world, float radius, Vec3 color, float opacity = 1)
    {
        const Vec2 c = ToPixel(world);
        // The radius is at least one pixel, so small objects stay visible at any scale.
        const float r = std::max(1.0f, radius * Scale());
        Paint(c - Vec2(r, r), c + Vec2(r, r), color, opacity, [&](Vec2 p) { return Length(p - c) - r; });
    }

    void Line(Vec2 a, Vec2 b, float width, Vec3 color, float opacity = 1)
    {
        const Vec2 pa = ToPixel(a), pb = ToPixel(b);
        // width is in pixels, not world units. The half-width is kept at 0.6 or more so thin
        // strokes do not vanish.
        const float half = std::max(0.6f, width * 0.5f);
        const Vec2 low(std::min(pa.x, pb.x) - half, std::min(pa.y, pb.y) - half);
        const Vec2 high(std::max(pa.x, pb.x) + half, std::max(pa.y, pb.y) + half);
        Paint(low, high, color, opacity, [&](Vec2 p) {
            const Vec2 d = pb - pa;
            const float length = Dot(d, d);
            // A zero-length segment uses t = 0 and draws a dot of radius half around pa.
            const float t = length > 0 ? Clamp01(Dot(p - pa, d) / length) : 0;
            return Length(p - (pa + d * t)) - half;
        });
    }

    const ColorImage& Image() const { return image_; }

private:
    ColorImage image_;
    int size_;
    float extent_;
};

// Keywords are tested in this order and the first match wins, so "red-ochre" yields the ochre
// colour. A name with no keyword gets the brown fallback.
Vec3 WallColor(const std::string& texture)
{
    if (texture.find("ochre") != std::string::npos)
        return Vec3(0.80f, 0.65f, 0.40f);
    if (texture.find("red") != std::string::npos)
        return Vec3(0.65f, 0.30f, 0.24f);
    if (texture.find("cream") != std::string::npos)
        return Vec3(0.86f, 0.80f, 0.68f);
    if (texture.find("blue") != std::string::npos)
        return Vec3(0.50f, 0.60f, 0.70f);
    if (texture.find("green") != std::string::npos)
        return Vec3(0.54f, 0.62f, 0.46f);
    return Vec3(0.46f, 0.33f, 0.23f);
}

// Steps the hue by 0.61803 per index and keeps the fractional part. h then picks one of six
// hue-wheel sextants, and f interpolates within it. Index 0 gives h = 0, which is red. Index 1
// gives h ≈ 3.71, so table[3] = (0, 0.29, 1), a blue. The result is scaled by 0.85.
Vec3 PathColor(size_t index)
{
    const float hue = float(index) * 0.61803f;
    const float h = (hue - std::floor(hue)) * 6;
    const float f = h - std::floor(h);
    const Vec3 table[6] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
    return table[int(h) % 6] * 0.85f;
}

}  // namespace

Bitmap DrawPlan(const VillagePlan& plan, const std::vector<CameraPathKeys>& paths, int size, float extent)
{
    Canvas canvas(size, extent);
    for (const Street& street : plan.streets)
    {
        const std::vector<Vec2>& points = street.line.Points();
        // An open street has one segment fewer than its points, while a closed one wraps to its
        // first point through the modulo. Street width is in world units, so it is multiplied by
        // Scale() for Line.
        const size_t segments = street.line.Closed() ? points.size() : points.size() - 1;
        for (size_t i = 0; i < segments; ++i)
            canvas.Line(points[i], points[(i + 1) % points.size()], street.width * canvas.Scale(),
                        Vec3(0.64f, 0.67f, 0.74f));
    }
    canvas.Polygon(plan.square, Vec3(0.55f, 0.52f, 0.50f));
    const Church& church = plan.church;
    // At angle 0, forward is +z (north) and right is +x.
    const Vec2 forward(std::sin(church.angle), std::cos(church.angle));
    const Vec2 right(forward.y, -forward.x);
    auto box = [&](Vec2 centre, float halfRight, float halfForward) {
        return std::vector<Vec2>{centre - right * halfRight - forward * halfForward,
                                 centre + right * halfRight - forward * halfForward,
                                 centre + right * halfRight + forward * halfForward,
                                 centre - right * halfRight + forward * halfForward};
    };
    // The tower spans 0 to towerSize ahead of church.front and the nave starts at 0.6 × towerSize.
    // With towerSize 10, the nave begins 6 units in. The tower is drawn after the nave, so it
    // covers the overlap.
    canvas.Polygon(box(church.front + forward * (church.towerSize * 0.6f + church.naveLength / 2), church.naveWidth / 2,
                       church.naveLength / 2),
                   Vec3(0.42f, 0.42f, 0.46f));
    canvas.Polygon(box(church.front + forward * (church.towerSize / 2), church.towerSize / 2, church.towerSize / 2),
                   Vec3(0.3f, 0.3f, 0.34f));
    for (const House& house : plan.houses)
    {
        // The house axes are the x and z directions rotated by house.angle. width runs along x and
        // depth along z.
        const Vec2 x(std::cos(house.angle), std::sin(house.angle));
        const Vec2 z(-std::sin(house.angle), std::cos(house.angle));
        const float hx = house.width / 2, hz = house.depth / 2;
        canvas.Polygon({house.centre - x * hx - z * hz, house.centre + x * hx - z * hz, house.centre + x * hx + z * hz,
                        house.centre - x * hx + z * hz},
                       WallColor(house.walls));
        // The ridge line, to show how each roof lies.
        const Vec2 ridge = house.ridgeAlongWidth ? x * hx : z * hz;
        // The ridge spans the full width or the full depth through the centre, with a fixed
        // 1.2-pixel stroke.
        canvas.Line(house.centre - ridge, house.centre + ridge, 1.2f, Vec3(0.25f, 0.22f, 0.2f), 0.7f);
    }
    for (const Fence& fence : plan.fences)
        canvas.Line(fence.line[0], fence.line[1], 1.5f, Vec3(0.4f, 0.27f, 0.16f));
    for (const Pine& pine : plan.pines)
        canvas.Circle(pine.position, pine.radius, pine.forest ? Vec3(0.12f, 0.3f, 0.18f) : Vec3(0.2f, 0.45f, 0.26f),
                      0.9f);
    for (const CameraPathKeys& path : paths)
    {
        // The position within paths gives each path a stable colour.
        const size_t index = size_t(&path - paths.data());
        const PathSampler sampler(path.positions, path.rotations);
        Vec3 last = sampler.At(0).position;
        // Samples every 2 time units from the start. With a duration of 7, the polyline joins the
        // positions at t = 0, 2, 4 and 6.
        for (float t = 2; t <= path.Duration(); t += 2)
        {
            const Vec3 p = sampler.At(t).position;
            canvas.Line(Vec2(last.x, last.z), Vec2(p.x, p.z), path.walk ? 2.4f : 1.4f, PathColor(index), 0.9f);
            last = p;
        }
        const Vec3 start = sampler.At(0).position;
        // The start dot has a radius of 9 world units, drawn opaque in the path's colour.
        canvas.Circle(Vec2(start.x, start.z), 9, PathColor(index));
    }
    // Lamps are drawn last, so they sit on top of everything else.
    for (const LampPost& lamp : plan.lamps)
        canvas.Circle(lamp.position, 7, Vec3(1.0f, 0.8f, 0.15f));
    return canvas.Image().ToBitmap(3);
}

}  // namespace varnholm::media
