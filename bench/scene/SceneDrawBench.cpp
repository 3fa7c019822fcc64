// Frame cost of drawing a large scene tree with frustum and occlusion culling
// against drawing all of it: 10,000 mesh nodes sharing one small box mesh, in
// 100 groups of 100, each group an occlusion candidate (a plate, the box
// flattened by the group's object transform, under 99 boxes: the plate is
// drawn inside the group's query, the group's box once it is hidden). About
// a tenth of the groups lie inside the view, four of those behind a wall. A
// frame is the draw pass into a new render queue, the queue drawn with
// occlusion queries, cleared, and the frame finished by reading one pixel
// back. The reference frame draws the same tree in the same run with pass
// flags 0x2 | 0x40 (no frustum culling, no occlusion tests).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "OffscreenApplication.h"
#include "SceneMeshes.h"
#include "bench/BackBufferPixel.h"
#include "bench/KeepScratchMemory.h"
#include "d3d9.h"
#include "device/DeviceStateCache.h"
#include "foundation/Color.h"
#include "render/Camera.h"
#include "render/MaterialSet.h"
#include "render/MeshData.h"
#include "render/RenderStats.h"
#include "scene/MeshRenderable.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "scene/TraversalContext.h"

namespace
{

constexpr int kSize = 256;
constexpr int kGroupsPerRow = 10;
constexpr int kBoxesPerRow = 10;
constexpr float kGroupSpacing = 20.0f;
constexpr float kBoxSpacing = 1.5f;

// The device, the tree and the camera, shared by both benchmarks.
struct World
{
    bool Create()
    {
        offscreen = std::make_unique<OffscreenApplication>(kSize, kSize);
        if (!offscreen->Ready())
            return false;
        box = BoxMesh();
        BuildTree();
        // A narrow view from above the front edge of the field, looking a
        // little down: two columns of groups up to the far plane, about a
        // tenth of them.
        camera.SetProjection(1.0f, 100.0f, 0.3926991f, 1.0f);
        camera.SetView(Vector3(0.0f, 3.0f, 0.0f), Vector3(0.0f, -0.05f, 1.0f), Vector3(0.0f, 1.0f, 0.0f));
        pixel = std::make_unique<BackBufferPixel>(kSize, kSize);
        return pixel->Ready();
    }

    static MeshRenderable* NewMesh(MeshData& mesh)
    {
        std::unique_ptr<MeshRenderable> renderable = RenderableOf(mesh);
        // As the scene loader describes static meshes.
        GeometryDesc& desc = renderable->GetGeometryDesc();
        desc.streams[0].usage = desc.indices.usage = D3DUSAGE_WRITEONLY;
        desc.streams[0].options |= BufferDesc::OptionUsage;
        desc.indices.options |= BufferDesc::OptionUsage;
        return renderable.release();
    }

    // A solid colour under the ambient light alone, so that a saved frame
    // shows which node covers which pixels.
    static void Paint(SceneNode& node, Color colour)
    {
        Material& layer = node.GetMaterial().layers[0];
        layer.lit = true;
        layer.colors.SetAmbient(colour);
        layer.colors.SetDiffuse(Color(1.0f, 0.0f, 0.0f, 0.0f));
        layer.colors.SetSpecular(Color(1.0f, 0.0f, 0.0f, 0.0f));
    }

    static SceneNode* NewNode(const std::string& name, float x, float y, float z)
    {
        auto* node = new SceneNode;
        node->SetName(String(name.c_str()));
        node->GetTransform(true).SetPosition(x, y, z);
        return node;
    }

    void BuildTree()
    {
        root = std::make_unique<SceneNode>();
        for (int row = 0; row < kGroupsPerRow; ++row)
            for (int column = 0; column < kGroupsPerRow; ++column)
            {
                const float gx = (static_cast<float>(column) - 4.5f) * kGroupSpacing;
                const float gz = static_cast<float>(row) * kGroupSpacing + 10.0f;
                SceneNode* group = NewNode("~group " + std::to_string(row * kGroupsPerRow + column), gx, 0.0f, gz);
                group->GetOptions().Add(SceneNode::OptionOcclusionCandidate);
                // The plate is the box flattened under the group's boxes by
                // the group's object transform, which leaves its children alone.
                Transform& plate = group->GetObjectTransform(true);
                plate.SetScale(15.0f, 0.1f, 15.0f);
                plate.SetPosition(0.0f, -0.6f, 0.0f);
                group->SetRenderable(NewMesh(*box));
                Paint(*group, Color::FromRgb(0.2f, 0.5f, 0.2f));
                for (int i = 1; i < kBoxesPerRow * kBoxesPerRow; ++i)
                {
                    const float bx = (static_cast<float>(i % kBoxesPerRow) - 4.5f) * kBoxSpacing;
                    const float bz = (static_cast<float>(i / kBoxesPerRow) - 4.5f) * kBoxSpacing;
                    SceneNode* node = NewNode("box " + std::to_string(i), bx, 0.0f, bz);
                    node->SetRenderable(NewMesh(*box));
                    const float shade = 0.4f + 0.06f * static_cast<float>(i % 10);
                    Paint(*node, Color::FromRgb(shade, 0.3f * shade, 0.1f));
                    group->AddChild(node);
                }
                root->AddChild(group);
            }
        // Across the view, in front of the two farthest rows it reaches.
        SceneNode* wall = NewNode("wall", 0.0f, 0.0f, 60.0f);
        wall->GetTransform(true).SetScale(40.0f, 40.0f, 1.0f);
        wall->SetRenderable(NewMesh(*box));
        Paint(*wall, Color::FromRgb(0.5f, 0.5f, 0.7f));
        root->AddChild(wall);
        root->UpdateSubtree();
    }

    void Destroy()
    {
        pixel.reset();
        // The tree and its meshes hold device buffers: they go before the device.
        root.reset();
        box.reset();
        offscreen.reset();
    }

    // One frame; returns the draw pass's share of it in seconds.
    double Frame(std::uint32_t flags)
    {
        RenderStats::Instance().Current().Clear();
        BeginClearedFrame();
        TraversalContext context(camera);
        context.flags = flags;
        RenderQueue queue(&context);
        context.queue = &queue;
        const auto start = std::chrono::steady_clock::now();
        root->Draw(context);
        const auto drawn = std::chrono::steady_clock::now();
        queue.DrawWithOcclusion();
        queue.Clear();
        CurrentDevice->EndScene();
        // Reading a pixel back finishes the frame.
        benchmark::DoNotOptimize(pixel->Read(kSize / 2, kSize / 2));
        return std::chrono::duration<double>(drawn - start).count();
    }

    // The whole back buffer as rows of B, G, R, A bytes.
    std::vector<std::uint8_t> ReadPicture()
    {
        offscreen->ReadBack();
        return offscreen->Picture();
    }

    static std::int32_t Statistic(const String& key)
    {
        std::int32_t value = 0;
        RenderStats::Instance().Current().GetChildValue(key, value);
        return value;
    }

    std::unique_ptr<OffscreenApplication> offscreen;
    std::unique_ptr<MeshData> box;
    std::unique_ptr<SceneNode> root;
    Camera camera;
    std::unique_ptr<BackBufferPixel> pixel;
};

World* world = nullptr;

void SavePicture(const std::vector<std::uint8_t>& picture, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fprintf(file, "P6\n%d %d\n255\n", kSize, kSize);
    for (std::size_t i = 0; i + 3 < picture.size(); i += 4)
    {
        const std::uint8_t rgb[3] = {picture[i + 2], picture[i + 1], picture[i]};
        std::fwrite(rgb, 1, 3, file);
    }
    std::fclose(file);
}

// Culling must not change the picture: once the occlusion results have
// settled, both frames should show the same pixels. Prints how many differ
// and, with VARNHOLM_FRAME_DIR set, saves both frames to look at.
void ComparePictures(std::uint32_t unculledFlags)
{
    for (int i = 0; i < 3; ++i)
        world->Frame(0);
    const std::vector<std::uint8_t> culled = world->ReadPicture();
    world->Frame(unculledFlags);
    const std::vector<std::uint8_t> unculled = world->ReadPicture();
    int differing = 0;
    for (std::size_t i = 0; i + 3 < culled.size() && i + 3 < unculled.size(); i += 4)
        differing += std::memcmp(&culled[i], &unculled[i], 3) != 0 ? 1 : 0;
    std::printf("pixels differing between the culled and the unculled frame: %d of %d\n", differing, kSize * kSize);
    if (const char* folder = std::getenv("VARNHOLM_FRAME_DIR"))
    {
        SavePicture(culled, std::string(folder) + "/scene-draw-culled.ppm");
        SavePicture(unculled, std::string(folder) + "/scene-draw-unculled.ppm");
    }
}

void RunFrames(benchmark::State& state, std::uint32_t flags)
{
    // The occlusion results of earlier frames decide culling: let them settle.
    for (int i = 0; i < 3; ++i)
        world->Frame(flags);
    double drawPass = 0.0;
    for (auto _ : state)
        drawPass += world->Frame(flags);
    const auto frames = static_cast<double>(state.iterations());
    state.counters["draw_pass_ms"] = drawPass / frames * 1000.0;
    state.counters["tris"] = World::Statistic(StatTriangles);
    state.counters["clipped"] = World::Statistic(StatClipped);
    state.counters["occluded"] = World::Statistic(StatOccluded);
}

void BM_CulledFrame(benchmark::State& state)
{
    RunFrames(state, 0);
}

void BM_UnculledFrame(benchmark::State& state)
{
    RunFrames(state, TraversalContext::FlagNoCulling | TraversalContext::FlagNoOcclusion);
}

}  // namespace

int main(int argc, char** argv)
{
    KeepScratchMemory();
    benchmark::Initialize(&argc, argv);
    World shared;
    world = &shared;
    if (!shared.Create())
    {
        std::fprintf(stderr, "scene_draw_bench: no offscreen device\n");
        shared.Destroy();
        return 1;
    }
    benchmark::RegisterBenchmark("CulledFrame", BM_CulledFrame)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("UnculledFrame", BM_UnculledFrame)->Unit(benchmark::kMillisecond);
    ComparePictures(TraversalContext::FlagNoCulling | TraversalContext::FlagNoOcclusion);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.Destroy();
    return 0;
}
