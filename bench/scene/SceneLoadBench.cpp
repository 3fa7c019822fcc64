// Scene::Load of a generated village-sized scene file (about 9 MB and 17,600
// entries: 1,000 lit meshes with adjacency under 20 groups, 10 materials)
// against, in the same run, reading the same file into a data tree alone.
// Loading runs on the offscreen device, so meshes are optimised for the
// vertex cache as the program loads them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OffscreenApplication.h"
#include "SceneWriter.h"
#include "UdfWriter.h"
#include "data/DataNode.h"
#include "data/FileRef.h"
#include "data/Stream.h"
#include "data/UdfReader.h"
#include "scene/Scene.h"

namespace
{

using varnholm::media::SceneMesh;
using varnholm::media::SceneVertex;
using varnholm::media::UdfNode;

constexpr int kGroups = 20;
// Twenty groups of 50 give 1,000 meshes.
constexpr int kMeshesPerGroup = 50;
constexpr int kMaterials = 10;
// 11 × 11 = 121 vertices and 10 × 10 cells of two triangles each, which makes 200 triangles.
constexpr int kGridSide = 11;

// A wavy grid of kGridSide x kGridSide vertices: 200 triangles.
SceneMesh Grid(int seed)
{
    SceneMesh mesh;
    for (int y = 0; y < kGridSide; ++y)
    {
        for (int x = 0; x < kGridSide; ++x)
        {
            SceneVertex vertex;
            // The height is (x·y + seed) mod 7 tenths, between 0 and 0.6; for example x=3, y=4,
            // seed=5 gives 17 mod 7 = 3, so 0.3.
            vertex.position = {static_cast<float>(x), static_cast<float>((x * y + seed) % 7) * 0.1f,
                               static_cast<float>(y)};
            vertex.normal = {0, 1, 0};
            // Dividing by kGridSide puts the coordinates between 0 and 10/11.
            vertex.uv = {static_cast<float>(x) / kGridSide, static_cast<float>(y) / kGridSide};
            vertex.lightUv = vertex.uv;
            mesh.vertices.push_back(vertex);
        }
    }
    for (int y = 0; y + 1 < kGridSide; ++y)
    {
        for (int x = 0; x + 1 < kGridSide; ++x)
        {
            // Row-major index of vertex (cx, cy).
            const auto at = [](int cx, int cy) { return static_cast<std::uint32_t>(cy * kGridSide + cx); };
            // Each cell becomes two triangles sharing its diagonal from (x, y+1) to (x+1, y).
            mesh.indices.insert(mesh.indices.end(),
                                {at(x, y), at(x, y + 1), at(x + 1, y), at(x + 1, y), at(x, y + 1), at(x + 1, y + 1)});
        }
    }
    return mesh;
}

std::filesystem::path WriteScene()
{
    UdfNode root = UdfNode::Directory("", "");
    root.AddColor("AmbColor", 1, 0.2f, 0.2f, 0.3f);
    UdfNode& materials = root.AddDirectory("Materials", "");
    for (int m = 0; m < kMaterials; ++m)
    {
        UdfNode material = UdfNode::Directory("Material" + std::to_string(m), "Material");
        material.AddColor("Diffuse", 1, 0.8f, 0.8f, 0.8f);
        materials.Add(std::move(material));
    }
    UdfNode& children = root.AddDirectory("Children", "");
    for (int g = 0; g < kGroups; ++g)
    {
        UdfNode group = varnholm::media::SceneGroupNode("Group" + std::to_string(g), {{"Lit", "0"}});
        UdfNode& list = group.AddDirectory("Children", "");
        for (int i = 0; i < kMeshesPerGroup; ++i)
        {
            const int index = g * kMeshesPerGroup + i;
            // Meshes are laid out 40 to a row, 15 units apart, over 25 rows; for example index 85
            // goes to x = 75, z = 30.
            const auto placement = varnholm::media::TranslationMatrix(static_cast<float>(index % 40) * 15.0f, 0,
                                                                      static_cast<float>(index / 40) * 15.0f);
            // index mod 10 cycles through the ten materials written above, so each material is
            // used by 100 meshes.
            list.Add(varnholm::media::SceneMeshNode("Mesh" + std::to_string(index),
                                                    "Material" + std::to_string(index % kMaterials), Grid(index),
                                                    {{"Lit", "0"}, {"ZWrite", "1"}, {"AlphaOrder", "1"}, {"Usage", "static"}, {"OptimizeMesh", "1"}},
                                                    placement.data()));
        }
        children.Add(std::move(group));
    }
    // The whole tree is encoded in memory first and then written in one call.
    const std::vector<std::uint8_t> bytes = varnholm::media::EncodeUdf(root);
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "varnholm_scene_load_bench.UDF";
    if (std::FILE* file = std::fopen(path.string().c_str(), "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

// Set once in main before any benchmark runs, and the file is removed after they finish.
std::filesystem::path scenePath;

FileRef SceneFile()
{
    return FileRef(String(scenePath.string().c_str()));
}

void SceneLoad(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The Scene is built and destroyed inside the timed part of the loop, so its teardown
        // counts in the time along with the load.
        Scene scene;
        benchmark::DoNotOptimize(scene.Load(SceneFile(), nullptr));
        // Timing is paused so that reading the mesh count is not measured.
        state.PauseTiming();
        state.counters["meshes"] = static_cast<double>(scene.GetMeshes().count);
        state.ResumeTiming();
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(scenePath)) / 1e6;
}
BENCHMARK(SceneLoad)->Unit(benchmark::kMillisecond);

// Counts every descendant below the node, but not the node itself, by following the child list's
// next links children.count times and recursing into each child.
std::int64_t CountEntries(const DataNode& node)
{
    std::int64_t count = 0;
    const DataNode::ChildMap& children = node.GetChildren();
    auto* entry = children.first;
    for (int i = 0; i < children.count; ++i, entry = entry->next)
        count += 1 + CountEntries(*entry->value);
    return count;
}

void DataTreeOnly(benchmark::State& state)
{
    std::int64_t entries = 0;
    for (auto _ : state)
    {
        const std::unique_ptr<Stream> stream(SceneFile().Open(1));
        UdfReader reader;
        const std::unique_ptr<DataNode> root(reader.Load(stream.get()));
        // Short-circuits when the reader returned no tree, so Load is called only on a real root.
        benchmark::DoNotOptimize(root != nullptr && root->Load(0, 0));
        state.PauseTiming();
        // Counting walks the whole tree again, so it runs with the timer paused.
        entries = root != nullptr ? CountEntries(*root) : 0;
        state.ResumeTiming();
        reader.Close();
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(DataTreeOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The device has to exist while scenes load, because mesh optimisation happens on it.
    OffscreenApplication offscreen;
    if (!offscreen.Ready())
        return 1;
    // Written once, so both benchmarks read the identical file.
    scenePath = WriteScene();
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove(scenePath);
    benchmark::Shutdown();
    return 0;
}
