// make-village: the village scene (Media/city.UDF) with its light-map pages
// (Media/LightMap/lm00.png ...), the camera paths (Media/c01.cam ... c20.cam) and the loading
// picture (Media/loading.jpg); beside the build, a plan of the village and stills along the
// paths for a person to look at.
//
//   make-village --stage <folder> --list <file> [--threads <n>] --preview <folder> --font <ttf>
//                layout.props houses.props light.props paths.props preview.props sky.props

#include <chrono>
#include <cstdio>
#include <set>
#include <stdexcept>

#include "CameraPathFile.h"
#include "CameraPaths.h"
#include "ChartPacker.h"
#include "ImageWriter.h"
#include "LightBaker.h"
#include "MediaOutput.h"
#include "ParallelFor.h"
#include "PlanPicture.h"
#include "PreviewRenderer.h"
#include "PropsFile.h"
#include "SceneExport.h"
#include "TitleText.h"
#include "ToolOptions.h"
#include "VillageGeometry.h"

using namespace varnholm::media;

namespace
{

// The limits the saver's frame rate on the software renderer asks for.
constexpr size_t kMaxTriangles = 150000;
constexpr size_t kMaxVertices = 200000;
constexpr size_t kMaxMeshNodes = 1000;
constexpr uint64_t kMaxCacheBytes = 12000000;

// Each Lap returns the seconds since the previous Lap, or since construction, and restarts the
// count. Run keeps two: step, lapped after each stage, and total, lapped once at the end for the
// whole run.
class Stopwatch
{
public:
    double Lap()
    {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        return seconds;
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The default scale turns 0..255 values into 0..1: 255 128 0 gives (1, about 0.502, 0).
Vec3 ColorProp(const PropsMap& props, const char* key, float scale = 1.0f / 255.0f)
{
    const std::vector<double> c = RequireNumbers(props, key, 3);
    return Vec3(float(c[0]), float(c[1]), float(c[2])) * scale;
}

// The members follow the command-line order of the six props files.
struct Sources
{
    PropsFile layout, houses, light, paths, preview, sky;
};

// Most bake settings come from light.props, with its angles in degrees turned into radians. The
// moon's direction comes instead from the Sky entry of sky.props.
BakeSettings ReadBake(const Sources& sources)
{
    BakeSettings bake;
    const PropsMap& light = sources.light.Root();
    const PropsNode& sky = RequireProp(light, "Sky");
    bake.sky = ColorProp(sky, "Color");
    bake.bounce = ColorProp(sky, "Bounce");
    bake.aoSamples = int(RequireNumber(sky, "AoSamples"));
    bake.aoDistance = float(RequireNumber(sky, "AoDistance"));
    bake.shade = float(RequireNumber(sky, "Shade"));
    bake.moon = ColorProp(RequireProp(light, "Moon"), "Color");
    bake.moonSoftness = float(RequireNumber(RequireProp(light, "Moon"), "Softness")) * kPi / 180;
    bake.lampFalloff = float(RequireNumber(RequireProp(light, "Lamp"), "Falloff"));
    bake.windowFalloff = float(RequireNumber(RequireProp(light, "Window"), "Falloff"));
    bake.seed = uint64_t(RequireNumber(light, "Seed"));
    const PropsNode& moon = RequireProp(sources.sky.Root(), "Sky");
    const float azimuth = float(RequireNumber(moon, "MoonAzimuth")) * kPi / 180;
    const float elevation = float(RequireNumber(moon, "MoonElevation")) * kPi / 180;
    // Azimuth is measured from +z toward +x and elevation is measured above the horizon. Azimuth
    // 90 with elevation 0 gives (1, 0, 0), and elevation 90 gives (0, 1, 0), whatever the azimuth.
    bake.moonDirection = Vec3(std::sin(azimuth) * std::cos(elevation), std::sin(elevation),
                              std::cos(azimuth) * std::cos(elevation));
    return bake;
}

// share is a fraction of the path's duration: 0 is its start, 1 its end, and 0.25 samples a
// quarter of the way through.
PreviewCamera CameraAt(const CameraPathKeys& path, float share)
{
    const PathSampler::Frame frame = PathSampler(path.positions, path.rotations).At(path.Duration() * share);
    return {frame.position, frame.direction, frame.up};
}

// A still's camera: at a share of a numbered path, or from a position towards a target.
PreviewCamera StillCamera(const std::vector<CameraPathKeys>& paths, const PropsMap& entry);

// Path numbers in preview.props start at 1, so Path 1 is paths[0]. Any number outside
// 1..paths.size() throws, and the message names that number.
const CameraPathKeys& PathNumbered(const std::vector<CameraPathKeys>& paths, const PropsMap& entry)
{
    const int number = int(RequireNumber(entry, "Path"));
    if (number < 1 || size_t(number) > paths.size())
        throw std::runtime_error("preview.props: no path " + std::to_string(number));
    return paths[size_t(number - 1)];
}

// An entry with Position is a fixed view; any other entry needs Path and At. The fixed view
// becomes a one-key path whose rotation looks from Position toward Target, sampled at time 0. Both
// kinds therefore yield their frame through PathSampler.
PreviewCamera StillCamera(const std::vector<CameraPathKeys>& paths, const PropsMap& entry)
{
    if (!FindProp(entry, "Position"))
        return CameraAt(PathNumbered(paths, entry), float(RequireNumber(entry, "At")));
    const std::vector<double> p = RequireNumbers(entry, "Position", 3), t = RequireNumbers(entry, "Target", 3);
    const Vec3 position = Vec3(float(p[0]), float(p[1]), float(p[2]));
    const Vec3 direction = Vec3(float(t[0]), float(t[1]), float(t[2])) - position;
    const PathSampler::Frame frame =
        PathSampler({PositionKey(0, position)}, {RotationKey(0, QuaternionLookingAlong(direction))}).At(0);
    return {frame.position, frame.direction, frame.up};
}

// Every texture the scene names must be in the stage, and every one there must be named.
void CheckTextures(const ExportedScene& scene, const std::string& snowflake, const std::filesystem::path& media)
{
    // No material names the snowflake texture, since the snow generator uses it, so it is added
    // here.
    std::set<std::string> named = {snowflake};
    for (const ExportedMaterial& m : scene.materials)
    {
        named.insert(m.texture);
        if (!m.bumpTexture.empty())
            named.insert(m.bumpTexture);
    }
    std::set<std::string> present;
    // Only the direct entries of Media/Txt are listed. The check runs both ways, so a missing file
    // and a stray file each stop the run before the media files are written.
    for (const auto& entry : std::filesystem::directory_iterator(media / "Txt"))
        present.insert(entry.path().filename().string());
    for (const std::string& file : named)
        if (!present.count(file))
            throw std::runtime_error("the scene names Media/Txt/" + file + ", which make-textures did not make");
    for (const std::string& file : present)
        if (!named.count(file))
            throw std::runtime_error("Media/Txt/" + file + " is made but the scene never names it");
}

// The stages run in order: plan and geometry, camera paths and the plan picture, chart packing,
// the bake, export with its budget check, the texture check, the stage files, the loading picture,
// and finally the preview stills. Packing comes before the bake and the export because both use
// its page count and charts.
void Run(const ToolOptions& options)
{
    Stopwatch total, step;
    SetWorkerThreads(options.Threads());
    // Exactly six sources are required, in the order the Sources members take them.
    if (options.Sources().size() != 6)
        throw std::invalid_argument("expected layout, houses, light, paths, preview and sky props");
    const auto& s = options.Sources();
    const Sources sources{PropsFile(s[0]), PropsFile(s[1]), PropsFile(s[2]), PropsFile(s[3]), PropsFile(s[4]),
                          PropsFile(s[5])};
    const std::filesystem::path media = std::filesystem::path(options.Stage()) / "Media";
    const std::filesystem::path previewFolder = options.Get("preview");
    if (previewFolder.empty())
        throw std::invalid_argument("--preview is required");

    const VillagePlan plan = BuildPlan(sources.layout.Root(), sources.houses.Root());
    const GeometryStyle style = GeometryStyle::Read(sources.houses.Root(), sources.light.Root());
    VillageModel model = BuildGeometry(plan, style);
    std::printf("make-village: plan and geometry %.2f s\n", step.Lap());

    const std::vector<CameraPathKeys> paths = PlanCameraPaths(plan, sources.paths.Root());
    std::printf("make-village: %zu camera paths %.2f s\n", paths.size(), step.Lap());
    const PropsMap& preview = sources.preview.Root();
    const PropsNode& planProps = RequireProp(preview, "Plan");
    std::filesystem::create_directories(previewFolder);
    // The plan picture goes straight to the preview folder, not through MediaOutput.
    WriteFileAtomically(previewFolder / "plan.png",
                        EncodePng(DrawPlan(plan, paths, int(RequireNumber(planProps, "Size")),
                                           float(RequireNumber(planProps, "Extent")))));

    const PropsNode& pageProps = RequireProp(sources.light.Root(), "Page");
    PackSettings pack;
    pack.pageSize = int(RequireNumber(pageProps, "Size"));
    pack.maxPages = int(RequireNumber(pageProps, "MaxPages"));
    pack.padding = int(RequireNumber(pageProps, "Padding"));
    pack.regionSize = int(RequireNumber(pageProps, "Region"));
    pack.density = style.villageDensity;
    const PackedCharts charts = PackCharts(model, pack);
    std::printf("make-village: %zu charts on %d pages %.2f s\n", charts.charts.size(), charts.pages, step.Lap());

    // The occluders are built once from the whole model and then used for the bake of every page.
    const RayTracer occluders = BuildOccluders(model);
    const std::vector<Bitmap> pages =
        BakeLightMaps(model, charts, occluders, ReadBake(sources), pack.pageSize, pack.padding);
    std::printf("make-village: light maps baked (%zu occluding triangles) %.2f s\n", occluders.Triangles(),
                step.Lap());

    // charts.pages gives export the number of light-map pages, and the Glow texture is passed for
    // the lamps' glow material.
    const ExportedScene scene = ExportScene(model, charts.pages, style.Texture("Glow"));
    const SceneFigures& f = scene.figures;
    std::printf("make-village: %zu triangles, %zu vertices, %zu mesh nodes, %zu materials, %llu cache bytes\n",
                f.triangles, f.vertices, f.meshNodes, f.materials, static_cast<unsigned long long>(f.cacheBytes));
    // Each limit is a strict maximum, so exactly 150,000 triangles still passes. Going over any
    // one limit stops the run before any stage file is written.
    if (f.triangles > kMaxTriangles || f.vertices > kMaxVertices || f.meshNodes > kMaxMeshNodes ||
        f.cacheBytes > kMaxCacheBytes)
        throw std::runtime_error("the village is past its budget (150,000 triangles, 200,000 vertices, 1,000 mesh "
                                 "nodes, 12,000,000 cache bytes)");
    CheckTextures(scene, style.Texture("Snowflake"), media);

    MediaOutput output(options.Stage(), options.List());
    // Removes the previous output before the first write of this run.
    output.RemovePrevious();
    for (size_t p = 0; p < pages.size(); ++p)
    {
        char name[64];
        // Pages get a two-digit index: page 0 is lm00.png and page 12 is lm12.png.
        std::snprintf(name, sizeof name, "Media/LightMap/lm%02zu.png", p);
        output.Write(name, EncodePng(pages[p]));
    }
    SnowSettings snow;
    snow.texture = style.Texture("Snowflake");
    // The four Snow.Color children are kept as text, in the order a, r, g, b, and passed unchanged
    // into the snow generator node.
    const std::vector<const PropsNode*> color = PropChildren(RequireProp(RequireProp(sources.layout.Root(), "Snow"), "Color"));
    if (color.size() != 4)
        throw std::runtime_error("layout.props: Snow.Color needs four numbers (a, r, g, b)");
    for (size_t i = 0; i < 4; ++i)
        snow.startColor[i] = color[i]->value.Text();
    output.Write("Media/city.UDF", EncodeUdf(SceneFileTree(scene, snow)));
    // Each camera path is written under Media with its own file name.
    for (const CameraPathKeys& path : paths)
        output.Write("Media/" + path.file, EncodeUdf(CameraPathTree(path.positions, path.rotations)));
    std::printf("make-village: files written %.2f s\n", step.Lap());

    // Pictures.
    PreviewSettings settings;
    const PropsNode& fog = RequireProp(preview, "Fog");
    settings.fogStart = float(RequireNumber(fog, "Start"));
    settings.fogEnd = float(RequireNumber(fog, "End"));
    settings.fogColor = ColorProp(fog, "Color");
    settings.fieldOfView = float(RequireNumber(preview, "FieldOfView"));
    settings.width = int(RequireNumber(preview, "Width"));
    settings.height = int(RequireNumber(preview, "Height"));
    settings.glowSize = float(RequireNumber(preview, "GlowSize"));
    // The renderer draws from the exported scene and the baked pages, with textures found under
    // the stage's Media folder.
    const PreviewRenderer renderer(scene, pages, media, settings);
    const int supersample = int(RequireNumber(preview, "Supersample"));
    // The loading picture uses Supersample, while the stills below use StillSupersample.
    Bitmap loading = renderer.Render(StillCamera(paths, RequireProp(preview, "Loading")), supersample);
    const std::string font = options.Get("font");
    // --font is checked only here, once the light maps, scene and paths have already been written
    // through output.
    if (font.empty())
        throw std::invalid_argument("--font is required");
    // A missing Title property draws an empty string.
    DrawTitle(loading, PropText(preview, "Title", ""), font, int(RequireNumber(preview, "TitleSize")),
              int(RequireNumber(preview, "TitleBaseline")));
    output.Write("Media/loading.jpg", EncodeJpeg(loading, int(RequireNumber(preview, "Quality"))));
    // Finish comes after the loading picture, the last stage file. Everything after it goes only
    // to the preview folder.
    output.Finish();
    std::printf("make-village: loading picture %.2f s\n", step.Lap());

    // The preview copies have no padding: page 0 is lm0.png.
    for (size_t p = 0; p < pages.size(); ++p)
        WriteFileAtomically(previewFolder / ("lm" + std::to_string(p) + ".png"), EncodePng(pages[p]));
    // The stills are for a person to look at only: fewer rays a pixel do.
    const int stillSupersample = int(RequireNumber(preview, "StillSupersample"));
    int number = 0;
    for (const PropsNode* still : PropChildren(RequireProp(preview, "Stills")))
    {
        const Bitmap picture = renderer.Render(StillCamera(paths, *still), stillSupersample);
        char name[64];
        // Every still takes the next number in order. A still taken on a path adds the first three
        // characters of that path's file name, so c07.cam as the third still gives
        // still_3_c07.png.
        if (FindProp(*still, "Position"))
            std::snprintf(name, sizeof name, "still_%d.png", ++number);
        else
            std::snprintf(name, sizeof name, "still_%d_%s.png", ++number,
                          PathNumbered(paths, *still).file.substr(0, 3).c_str());
        WriteFileAtomically(previewFolder / name, EncodePng(picture));
    }
    std::printf("make-village: plan and %d stills in %s %.2f s\n", number, previewFolder.string().c_str(), step.Lap());
    // total was never lapped before this point, so it reports the whole run.
    std::printf("make-village: %zu files, %.1f MB, %d light-map pages, %.1f s on %d threads\n",
                output.Written().size(), double(output.BytesWritten()) / 1e6, charts.pages, total.Lap(),
                WorkerThreads());
}

}  // namespace

int main(int argc, char** argv)
{
    return RunMediaTool("make-village", argc, argv, Run);
}
