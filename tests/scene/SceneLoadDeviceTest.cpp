// Written scenes loaded on the offscreen device and drawn through traversal
// and the render queue: meshes where their file puts them, optimised meshes
// keeping their triangles and skin, and particle emitters on a fake clock
// drawn as point sprites and as camera-facing quads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ImageWriter.h"
#include "RenderDevice.h"
#include "SceneFiles.h"
#include "foundation/Clock.h"
#include "render/Camera.h"
#include "render/MeshData.h"
#include "render/RenderStats.h"
#include "render/Texture.h"
#include "unistd.h"
#include "scene/MeshRenderable.h"
#include "scene/ParticleEmitter.h"
#include "scene/RenderQueue.h"
#include "scene/Scene.h"
#include "scene/SkinRecord.h"
#include "scene/TraversalContext.h"

using namespace scene_test;

namespace
{

using varnholm::media::SceneMeshNode;

// The clock value the scene sees while a test runs. SetUp sets it to 100000 and tests only move it
// forward by set steps before a frame, so emitter births and ages depend on those steps alone and
// never on how long a frame really took.
std::uint32_t fakeNow = 0;
// A free function so that it fits Clock::TimeSource. It returns fakeNow as it stands, so time does
// not pass between the test's own steps.
std::uint32_t FakeTime()
{
    return fakeNow;
}

// BeginFrame clears to this colour. Tests recognise an untouched pixel by r == 0 and b == 64.
constexpr D3DCOLOR kClear = D3DCOLOR_XRGB(0, 0, 64);

// Only the ambient colour carries r, g, b; diffuse and specular are black.
UdfNode ColourMaterial(const std::string& name, float r, float g, float b)
{
    UdfNode material = UdfNode::Directory(name, "Material");
    material.AddColor("Ambient", 1.0f, r, g, b);
    material.AddColor("Diffuse", 1.0f, 0.0f, 0.0f, 0.0f);
    material.AddColor("Specular", 1.0f, 0.0f, 0.0f, 0.0f);
    return material;
}

// A snow emitter: white flakes falling from a point, without spread.
UdfNode SnowEmitter(const std::string& name, const Rows& placement, const PropList& extra)
{
    // Fixed emitter keys. They aim flakes straight down (0, -1, 0) from one point, with no
    // deviation and no spawn area, so each frame's picture follows from the fake clock alone.
    PropList props = {{"NodeType", "ParticleEmitter"},
                      {"Lit", "0"},
                      {"EmitDir", std::vector<std::string>{"0", "-1", "0"}},
                      {"DirDeviation", "0"},
                      {"SpawnArea", "0"}};
    // The extra keys go after the fixed ones. No test repeats a fixed key, so no test depends on
    // which copy the loader keeps.
    props.insert(props.end(), extra.begin(), extra.end());
    // The placement becomes the node's NodeTM. The emitter kind comes from the NodeType key, not
    // from the definition's type.
    return NodeDefinition(name, "Node", props, placement);
}

class SceneLoadDeviceTest : public RenderDeviceTest
{
protected:
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        fakeNow = 100000;
        previous = Clock::SetTimeSource(&FakeTime);
        // Near plane 1, far plane 100, a 90 degree field of view and aspect 1. At distance d the
        // 64-pixel view spans 2d units. At d = 10 that is 3.2 pixels a unit, which is the basis of
        // the flake-size estimates below.
        camera.SetProjection(1.0f, 100.0f, 1.5707964f, 1.0f);
        // The eye sits at the origin and looks down +z with y up, so scene x grows to the right of
        // the picture.
        camera.SetView(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0));
    }
    void TearDown() override
    {
        // The scene's buffers go while the device is still there.
        scene.reset();
        // Puts back the clock source that SetUp replaced, so later tests see the real time again.
        Clock::SetTimeSource(previous);
        RenderDeviceTest::TearDown();
    }

    bool Load(const UdfNode& root)
    {
        // Kept as a member because InMemory only points at these bytes. They must outlive the
        // load.
        image = Encode(root);
        // Each load builds a fresh Scene. Any earlier one is freed here while the device still
        // exists, and pointers into it become invalid.
        scene = std::make_unique<Scene>();
        return scene->Load(InMemory(image), nullptr);
    }

    // One frame as the application draws the village: traversal into a
    // queue, the queue drawn with occlusion, read back.
    void DrawFrame(const char* name)
    {
        BeginFrame(kClear);
        // A new context is built from the camera each frame, so camera changes between frames take
        // effect.
        TraversalContext context(camera);
        RenderQueue queue(&context);
        // The context and queue point at each other: traversal puts renderables into the queue
        // through the context.
        context.queue = &queue;
        scene->GetRoot()->Draw(context);
        queue.DrawWithOcclusion();
        // Empties the queue before it goes out of scope at the end of the frame.
        queue.Clear();
        EndFrame(name);
    }

    template <typename T>
    T* RenderableOf(const char* name)
    {
        // Searches from the root by name. The dynamic_cast yields nullptr when the renderable is
        // of another type, and some tests dereference the result without checking.
        SceneNode* node = scene->GetRoot()->FindByName(String(name));
        return node != nullptr ? dynamic_cast<T*>(node->GetRenderable()) : nullptr;
    }

    // The lit (near white) pixels: their count, and the mean row and the
    // widest row span of them.
    struct Bright
    {
        int count = 0;
        float meanRow = 0;
        // The last row with any lit pixel, which is the lowest on screen. It stays -1 when nothing
        // is lit.
        int lowestRow = -1;
        // The span from the leftmost to the rightmost lit pixel of one row, gaps included,
        // maximised over the rows.
        int width = 0;
    };
    Bright BrightPixels() const
    {
        Bright bright;
        // The sum of the lit pixels' row numbers. It is at most 64 x 64 x 63, so it cannot
        // overflow.
        long rows = 0;
        for (int y = 0; y < kHeight; ++y)
        {
            int left = kWidth;
            int right = -1;
            for (int x = 0; x < kWidth; ++x)
            {
                if (At(x, y).Brightness() < 600)
                    continue;
                ++bright.count;
                rows += y;
                bright.lowestRow = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
            // A row with no lit pixel gives -1 - 64 + 1 = -64, so the max leaves the width
            // unchanged.
            bright.width = std::max(bright.width, right - left + 1);
        }
        // With no lit pixel the mean row is 0, which avoids a division by zero.
        bright.meanRow = bright.count > 0 ? static_cast<float>(rows) / static_cast<float>(bright.count) : 0.0f;
        return bright;
    }

    Clock::TimeSource previous = nullptr;
    Camera camera;
    std::vector<uint8_t> image;
    std::unique_ptr<Scene> scene;
};

TEST_F(SceneLoadDeviceTest, ALoadedMeshIsDrawnWhereItsFilePutsIt)
{
    UdfNode root = UdfNode::Directory("", "");
    root.AddDirectory("Materials", "").Add(ColourMaterial("Red", 1, 0, 0));
    UdfNode& children = root.AddDirectory("Children", "");
    // Translation puts x, y, z in elements 12..14. The box's node matrix therefore moves it 3
    // units right and 5 ahead of the eye.
    children.Add(SceneMeshNode("Box", "Red", BoxMesh(0, 0, 0, 2, 2, 2), {}, Translation(3, 0, 5).data()));
    ASSERT_TRUE(Load(root));
    DrawFrame("loaded_box");
    // At x = 3, z = 5 the box spans columns 54..64 of the 64-pixel view.
    EXPECT_GT(At(60, 32).r, 200);
    EXPECT_LT(At(60, 32).g, 40);
    // The middle of the view is untouched: the clear colour kClear.
    EXPECT_EQ(At(32, 32).r, 0);
    EXPECT_EQ(At(32, 32).b, 64);
}

TEST_F(SceneLoadDeviceTest, AHiddenOcclusionCandidateIsSkippedTheNextFrame)
{
    UdfNode root = UdfNode::Directory("", "");
    UdfNode& materials = root.AddDirectory("Materials", "");
    materials.Add(ColourMaterial("Red", 1, 0, 0));
    materials.Add(ColourMaterial("Green", 0, 1, 0));
    UdfNode& children = root.AddDirectory("Children", "");
    // A 30 x 30 wall at z = 5 stands between the eye and the red box at z = 12.
    children.Add(SceneMeshNode("Wall", "Green", BoxMesh(0, 0, 5, 30, 30, 1), {}));
    // Differs from the wall only in name, mesh and material. The check below expects it to load as
    // an occlusion candidate.
    children.Add(SceneMeshNode("~Hidden", "Red", BoxMesh(0, 0, 12, 2, 2, 2), {}));
    ASSERT_TRUE(Load(root));
    SceneNode* hidden = scene->GetRoot()->FindChild(String("~Hidden"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->GetOptions().Test(SceneNode::OptionOcclusionCandidate));

    DrawFrame("walled_1");
    EXPECT_GT(At(32, 32).g, 200);
    // Clears the counters so the occluded count read below covers the second frame only.
    RenderStats::Instance().Current().Clear();
    DrawFrame("walled_2");
    std::int32_t occluded = 0;
    // The return value is ignored. If the counter is absent, occluded stays 0 and the expectation
    // below fails.
    RenderStats::Instance().Current().GetChildValue(StatOccluded, occluded);
    EXPECT_GE(occluded, 1) << "the wall hid the box in the first frame's query";
    EXPECT_GT(At(32, 32).g, 200);
}

TEST_F(SceneLoadDeviceTest, MovingTheBoneMovesTheSkinnedMesh)
{
    UdfNode root = UdfNode::Directory("", "");
    root.AddDirectory("Materials", "").Add(ColourMaterial("Red", 1, 0, 0));
    UdfNode& children = root.AddDirectory("Children", "");
    // Rig gets one child bone, Arm, the only name the skin below refers to.
    children.Add(NodeDefinition("Rig", "Node")).AddDirectory("Children", "").Add(NodeDefinition("Arm", "Bone"));
    const SceneMesh box = BoxMesh(0, 0, 0, 1, 1, 1);
    UdfNode strip = SceneMeshNode("Strip", "Red", box, {}, Translation(0, 0, 5).data());
    // Every vertex hangs on bone index 0, which is Arm, with weight 1.
    AddSkin(strip, box, {"Arm"}, [](const SceneVertex&) { return 0u; });
    children.Add(strip);
    ASSERT_TRUE(Load(root));
    ASSERT_EQ(scene->GetSkinnedRenderables().Count(), 1);

    DrawFrame("bone_rest");
    EXPECT_GT(At(32, 32).r, 200) << "the mesh in its bind pose, where its node put it";
    // Bones are looked up under the bones root, not the scene root.
    SceneNode* arm = scene->GetBonesRoot()->FindByName(String("Arm"));
    ASSERT_NE(arm, nullptr);
    // The cube's front face is at z = 4.5, where half the view spans 4.5 units. Its x range of
    // 2.5..3.5 maps to columns of about 49.8..56.9, so column 51 turns red.
    arm->GetTransform(true).SetPosition(3, 0, 0);
    DrawFrame("bone_moved");
    EXPECT_EQ(At(32, 32).b, 64) << "the mesh left the middle";
    EXPECT_GT(At(51, 32).r, 200) << "and follows the bone three units to the right";
}

// The mesh's triangles as position triples, whichever corner comes first.
std::multiset<std::array<float, 9>> Triangles(const MeshData& mesh)
{
    std::multiset<std::array<float, 9>> triangles;
    const VertexData& vertices = mesh.Vertices();
    // The byte step between vertices in stream 0.
    const std::int32_t stride = vertices.GetFormat().GetStride(0);
    // Stops once fewer than three indices remain, so a trailing partial triangle is ignored.
    for (std::int32_t face = 0; face + 2 < mesh.Indices().GetCount(); face += 3)
    {
        std::array<std::array<float, 3>, 3> corners;
        for (int c = 0; c < 3; ++c)
            std::memcpy(corners[c].data(), vertices.GetStream(0) + mesh.Indices().GetIndex(face + c) * stride, 12);
        // Rotating so the smallest corner comes first makes cyclic shifts of a triangle compare
        // equal while keeping its winding. A reversed triangle still differs. The multiset keeps
        // duplicates.
        std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
        std::array<float, 9> flat;
        for (int c = 0; c < 3; ++c)
            std::copy(corners[c].begin(), corners[c].end(), flat.begin() + 3 * c);
        triangles.insert(flat);
    }
    return triangles;
}

TEST_F(SceneLoadDeviceTest, AnOptimisedMeshKeepsItsTrianglesAndItsSkinFollowsItsVertices)
{
    // A grid whose vertices are stored out of order, so that optimising moves them.
    SceneMesh grid;
    constexpr int kSide = 8;
    std::vector<uint32_t> slotOf(kSide * kSide);
    for (int i = 0; i < kSide * kSide; ++i)
    {
        // 37 has no factor in common with 64, so i -> 37i mod 64 visits every cell once. For
        // example, i = 1 stores cell 37 (x 5, y 4) as vertex 1.
        const int cell = (i * 37) % (kSide * kSide);
        // Maps each grid cell back to the vertex slot that holds it.
        slotOf[cell] = static_cast<uint32_t>(i);
        SceneVertex vertex;
        // x runs from -3.5 to 3.5 in steps of 1, so no vertex lies at x = 0 and each one is
        // clearly left or right.
        vertex.position = {static_cast<float>(cell % kSide) - 3.5f, static_cast<float>(cell / kSide), 0};
        vertex.normal = {0, 0, -1};
        grid.vertices.push_back(vertex);
    }
    auto at = [&](int x, int y) { return slotOf[y * kSide + x]; };
    // 7 x 7 cells with two triangles each: 98 triangles, 294 indices.
    for (int y = 0; y + 1 < kSide; ++y)
    {
        for (int x = 0; x + 1 < kSide; ++x)
            grid.indices.insert(grid.indices.end(),
                                {at(x, y), at(x, y + 1), at(x + 1, y), at(x + 1, y), at(x, y + 1), at(x + 1, y + 1)});
    }

    UdfNode root = UdfNode::Directory("", "");
    UdfNode& children = root.AddDirectory("Children", "");
    UdfNode& rig = children.Add(NodeDefinition("Rig", "Node"));
    rig.AddDirectory("Children", "").Add(NodeDefinition("Left", "Bone"));
    rig.Find("Children")->Add(NodeDefinition("Right", "Bone"));
    // The same grid without optimisation, the reference for the optimised copy's triangles and
    // index order.
    children.Add(SceneMeshNode("Plain", "None", grid, {{"OptimizeMesh", "0"}}));
    UdfNode optimised = SceneMeshNode("Optimised", "None", grid, {{"OptimizeMesh", "1"}});
    // Each vertex hangs wholly on "Left" (x < 0) or "Right", its weight pair at its own index.
    AddSkin(optimised, grid, {"Left", "Right"},
            [](const SceneVertex& vertex) { return vertex.position[0] < 0 ? 0u : 1u; });
    children.Add(optimised);
    ASSERT_TRUE(Load(root));

    const MeshData* before = RenderableOf<MeshRenderable>("Plain")->GetMeshData();
    const MeshData* after = RenderableOf<MeshRenderable>("Optimised")->GetMeshData();
    EXPECT_EQ(Triangles(*after), Triangles(*before));
    // Compares 294 x 2 bytes, which treats both index buffers as 16-bit.
    EXPECT_NE(std::memcmp(after->Indices().GetData(), before->Indices().GetData(), grid.indices.size() * 2), 0)
        << "optimising reordered the mesh";
    // Only the optimised mesh has skin keys, so exactly one skin record is expected.
    ASSERT_EQ(scene->GetSkins().size(), 1u);
    const SkinRecord& skin = *scene->GetSkins().front();
    const VertexData& vertices = after->Vertices();
    const std::int32_t stride = vertices.GetFormat().GetStride(0);
    for (std::int32_t v = 0; v < vertices.GetCount(); ++v)
    {
        float x = 0;
        std::memcpy(&x, vertices.GetStream(0) + v * stride, 4);
        // After optimising, vertex v's first weight must still name the bone its position calls
        // for. This holds only if the skin was reordered along with the vertices.
        EXPECT_EQ(skin.boneWeights[skin.vertexBoneOffsets[v]].bone, x < 0 ? 0 : 1) << "vertex " << v;
    }
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded. Write errors are not checked.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

UdfNode TextureMap(const std::string& name, const std::string& type, const std::string& file)
{
    UdfNode map = UdfNode::Directory(name, type);
    // With an empty name no FileName key is written, for the map-without-a-file case.
    if (!file.empty())
        map.AddString("FileName", file);
    return map;
}

// Texture files beside a scene file in a folder of their own, which is also
// the working folder while the test runs: a bare normal-map name is saved there.
class SceneTextureTest : public SceneLoadDeviceTest
{
protected:
    void SetUp() override
    {
        SceneLoadDeviceTest::SetUp();
        // The process id in the name keeps concurrent runs out of each other's folders.
        folder = std::filesystem::temp_directory_path() / ("varnholm_scene_maps_" + std::to_string(getpid()));
        // Clears leftovers from an earlier run, so any cached normal map checked later was written
        // by this test.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        working = std::filesystem::current_path();
        // Makes the folder the working folder, where a bare normal-map name is saved.
        std::filesystem::current_path(folder);
        varnholm::media::Bitmap base(8, 8, 3);
        varnholm::media::Bitmap heights(8, 8, 4);
        for (int y = 0; y < 8; ++y)
        {
            for (int x = 0; x < 8; ++x)
            {
                base.At(x, y)[0] = 200;
                // A grey ramp across x (0, 30, ..., 210) with full alpha, so the height map is not
                // flat.
                std::fill_n(heights.At(x, y), 3, static_cast<uint8_t>(x * 30));
                heights.At(x, y)[3] = 255;
            }
        }
        WriteFile(folder / "base.png", varnholm::media::EncodePng(base));
        WriteFile(folder / "rock.tga", varnholm::media::EncodeTga(heights));
    }
    void TearDown() override
    {
        // Goes back to the earlier working folder before the folder is removed.
        std::filesystem::current_path(working);
        std::filesystem::remove_all(folder);
        SceneLoadDeviceTest::TearDown();
    }

    // Loads a scene file of the root written into the folder.
    bool LoadFromFolder(const UdfNode& root, const SceneLoadOptions* options = nullptr)
    {
        // Each call overwrites the same file and replaces the scene.
        const std::filesystem::path file = folder / "maps.UDF";
        WriteFile(file, Encode(root));
        scene = std::make_unique<Scene>();
        return scene->Load(FileRef(String(file.string().c_str())), options);
    }
    Material Layer(const char* material)
    {
        MaterialSet set;
        scene->GetMaterialLibrary().Find(String(material), set);
        // Takes the first layer of the material's set. Find's result is not checked.
        return set.layers[0];
    }

    std::filesystem::path folder;
    std::filesystem::path working;
};

TEST_F(SceneTextureTest, TextureMapsLoadAndBumpMapsBecomeCachedNormalMaps)
{
    UdfNode root = UdfNode::Directory("", "");
    UdfNode& material = root.AddDirectory("Materials", "").AddDirectory("Rocky", "Material");
    UdfNode& maps = material.AddDirectory("Textures", "");
    UdfNode base = TextureMap("Base", "Diffuse", "base.png");
    base.AddString("TexAddrU", "Clamp");
    base.AddString("TexAddrV", "Mirror");
    maps.Add(base);
    maps.Add(TextureMap("Shine", "Reflect", "base.png"));
    // No file of this name is written in SetUp.
    maps.Add(TextureMap("Gloss", "Specular", "missing.png"));
    maps.Add(TextureMap("Nameless", "Refract", ""));
    maps.Add(TextureMap("Glow", "SelfIllum", "base.png"));
    UdfNode relief = TextureMap("Relief", "Bump", "rock.tga");
    // The cache name below turns this amount into 0.7 x 10 = 7.
    relief.AddReal("Amount", 0.7f);
    maps.Add(relief);
    ASSERT_TRUE(LoadFromFolder(root));

    const Material layer = Layer("Rocky");
    EXPECT_NE(layer.maps[BaseMap].texture, nullptr);
    EXPECT_EQ(layer.maps[BaseMap].addressU, D3DTADDRESS_BORDER) << "an unknown address word is border";
    EXPECT_EQ(layer.maps[BaseMap].addressV, D3DTADDRESS_MIRROR);
    EXPECT_EQ(layer.maps[BaseMap].amount, 100.0f);
    EXPECT_NE(layer.maps[ReflectionMap].texture, nullptr) << "a plain texture when no cube map loads";
    EXPECT_EQ(layer.maps[SpecularMap].texture, nullptr) << "a missing file leaves the map empty";
    EXPECT_EQ(layer.maps[RefractionMap].texture, nullptr) << "a map without a file name is skipped";
    ASSERT_NE(layer.maps[BumpMap].texture, nullptr);
    EXPECT_FLOAT_EQ(layer.maps[BumpMap].amount, 0.7f);
    // A bare height-map name saves its normal map in the working folder, not the filesystem root.
    EXPECT_TRUE(std::filesystem::exists(folder / "rock.nhm7.dds"));
    EXPECT_FALSE(std::filesystem::exists("/rock.nhm7.dds"));

    // Without the height map, the saved normal map is still found.
    std::filesystem::remove(folder / "rock.tga");
    ASSERT_TRUE(LoadFromFolder(root));
    EXPECT_NE(Layer("Rocky").maps[BumpMap].texture, nullptr);

    // Skipping reflection and bump maps leaves the rest.
    SceneLoadOptions skip;
    skip.flags = SceneLoadOptions::SkipReflectAndBump;
    ASSERT_TRUE(LoadFromFolder(root, &skip));
    const Material skipped = Layer("Rocky");
    EXPECT_NE(skipped.maps[BaseMap].texture, nullptr);
    EXPECT_EQ(skipped.maps[ReflectionMap].texture, nullptr);
    EXPECT_EQ(skipped.maps[BumpMap].texture, nullptr);
}

TEST_F(SceneTextureTest, ANormalMapCacheNameTakesTheStrengthFromTheAmount)
{
    UdfNode root = UdfNode::Directory("", "");
    UdfNode& materials = root.AddDirectory("Materials", "");
    UdfNode& strong = materials.AddDirectory("Strong", "Material").AddDirectory("Textures", "");
    strong.Add(TextureMap("Relief", "Bump", "rock.tga"));
    ASSERT_TRUE(LoadFromFolder(root));
    EXPECT_NE(Layer("Strong").maps[BumpMap].texture, nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder / "rock.nhm1000.dds")) << "no Amount: 100 x 10";

    SceneLoadOptions keep;
    // Options that lack the save flag. With no options at all, the first load did save its normal
    // map. With 0.3 x 10 = 3, this load would name the file rock.nhm3.dds.
    keep.flags = SceneLoadOptions::OptimizeMeshes;
    UdfNode other = UdfNode::Directory("", "");
    UdfNode& weak = other.AddDirectory("Materials", "").AddDirectory("Weak", "Material").AddDirectory("Textures", "");
    UdfNode relief = TextureMap("Relief", "Bump", "rock.tga");
    relief.AddReal("Amount", 0.3f);
    weak.Add(relief);
    ASSERT_TRUE(LoadFromFolder(other, &keep));
    EXPECT_NE(Layer("Weak").maps[BumpMap].texture, nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder / "rock.nhm3.dds")) << "saved only with the save flag";
}

TEST_F(SceneLoadDeviceTest, SnowFallsOnLaterFramesAndIsGoneAfterItsLife)
{
    UdfNode root = UdfNode::Directory("", "");
    root.AddDirectory("Children", "")
        .Add(SnowEmitter("Snow", Translation(0, 4, 10),
                         {{"MaxParticles", "200"},
                          {"GenPeriod", "20"},
                          {"ParticleLife", "600"},
                          {"StartSpeed", "0.08"},
                          {"ParticleSize", "0.5"}}));
    ASSERT_TRUE(Load(root));
    auto* snow = RenderableOf<ParticleEmitter>("Snow");
    ASSERT_NE(snow, nullptr);
    // Forces camera-facing quads instead of point sprites.
    snow->SetPointSpritesAllowed(false);

    std::vector<float> rows;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Moves the fake clock on by the same step before every frame, so each frame ages the
        // flakes equally.
        fakeNow += 100;
        DrawFrame(("snow_" + std::to_string(frame)).c_str());
        const Bright bright = BrightPixels();
        EXPECT_GT(bright.count, 0) << "frame " << frame;
        // The lowest lit row follows the oldest flakes, which have fallen furthest.
        rows.push_back(static_cast<float>(bright.lowestRow));
    }
    EXPECT_FALSE(snow->DrawsPointSprites());
    // The first flakes, lowest on the screen, fall by 0.8 units (2.5 pixels) a frame.
    EXPECT_GT(rows[1], rows[0] + 1.0f) << "the flakes fall";
    EXPECT_GT(rows[2], rows[1] + 1.0f);

    // Ten seconds on, the births a draw can take are long past their life.
    fakeNow += 10000;
    DrawFrame("snow_later");
    EXPECT_EQ(snow->ParticleCount(), 0);
    EXPECT_EQ(BrightPixels().count, 0);
}

TEST_F(SceneLoadDeviceTest, PointSpritesAndQuadsShowAFlakeAtAboutItsSize)
{
    UdfNode root = UdfNode::Directory("", "");
    UdfNode& children = root.AddDirectory("Children", "");
    // One flake of size 2 with no speed, so it stays at the emitter in the middle of the view.
    const PropList still = {{"MaxParticles", "1"}, {"GenPeriod", "1"}, {"ParticleLife", "-1"},
                            {"StartSpeed", "0"},   {"ParticleSize", "2"}};
    children.Add(SnowEmitter("Sprite", Translation(0, 0, 10), still));
    ASSERT_TRUE(Load(root));
    fakeNow += 10;
    DrawFrame("point_sprite");
    auto* sprite = RenderableOf<ParticleEmitter>("Sprite");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->DrawsPointSprites());
    // Two units at ten units' distance through a 90 degree view of 64 pixels: 6.4 pixels.
    const Bright asSprite = BrightPixels();
    EXPECT_NEAR(asSprite.width, 6.4, 2.0);
    // The emitter is at y = 0, which is the middle of rows 0..63.
    EXPECT_NEAR(asSprite.meanRow, 31.5, 2.0);

    // Reloading replaces the scene, so the emitter is fetched again rather than through the old
    // pointer.
    ASSERT_TRUE(Load(root));
    RenderableOf<ParticleEmitter>("Sprite")->SetPointSpritesAllowed(false);
    fakeNow += 10;
    DrawFrame("quad");
    EXPECT_FALSE(RenderableOf<ParticleEmitter>("Sprite")->DrawsPointSprites());
    const Bright asQuad = BrightPixels();
    EXPECT_NEAR(asQuad.width, 6.4, 2.0);
    // Both ways of drawing should light about as many pixels, within half the sprite count.
    EXPECT_NEAR(asQuad.count, asSprite.count, asSprite.count / 2);
}

TEST_F(SceneLoadDeviceTest, AnEmitterWithoutParticlesOrWithATooLargeBufferDrawsNothing)
{
    UdfNode root = UdfNode::Directory("", "");
    UdfNode& children = root.AddDirectory("Children", "");
    // A generation period far beyond the 10 steps of fake time this test allows, so no flake is
    // born.
    children.Add(SnowEmitter("Idle", Translation(0, 0, 10), {{"MaxParticles", "10"}, {"GenPeriod", "100000"}}));
    // Asks for a buffer of a hundred million particles, which the test expects the device to
    // refuse.
    children.Add(SnowEmitter("Huge", Translation(0, 0, 10),
                             {{"MaxParticles", "100000000"}, {"GenPeriod", "1"}, {"ParticleSize", "2"}}));
    ASSERT_TRUE(Load(root));
    auto* huge = RenderableOf<ParticleEmitter>("Huge");
    huge->SetPointSpritesAllowed(false);
    fakeNow += 10;
    DrawFrame("idle_and_huge");
    EXPECT_EQ(BrightPixels().count, 0);

    auto* idle = RenderableOf<ParticleEmitter>("Idle");
    EXPECT_EQ(idle->ParticleCount(), 0);
    EXPECT_FALSE(idle->GetGeometry()) << "nothing is made, locked or drawn without particles";
    EXPECT_TRUE(huge->IsDisabled()) << "a buffer no device can hold is not asked for again";
    EXPECT_FALSE(huge->GetGeometry());
    fakeNow += 10;
    // A second frame checks that the disabled emitter stays disabled and still draws nothing.
    DrawFrame("idle_and_huge_again");
    EXPECT_EQ(BrightPixels().count, 0);
}

}  // namespace
