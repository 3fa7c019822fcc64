// The village and sky box as the engine's scene loader makes them on a device, their textures
// looked for where the saver looks: whatever the files say, what counts is the material each node
// ends with once the loader has loaded its textures, combined its layers by their names and
// applied the node's own states.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "FreshProcess.h"
#include "RenderDevice.h"
#include "data/FileRef.h"
#include "media/StageFiles.h"
#include "render/Camera.h"
#include "render/DrawContext.h"
#include "render/EffectManager.h"
#include "render/Light.h"
#include "scene/MeshRenderable.h"
#include "scene/Scene.h"
#include "scene/SceneLoadOptions.h"

namespace
{

class LoadedSceneTest : public RenderDeviceTest
{
protected:
    // Loading fills the engine's global texture and effect managers, which nothing empties: what
    // an earlier test of the process left there (textures of its device, which has gone, or the
    // effect materials) changes what these tests see.
    void SetUp() override
    {
        if (!fresh_process::FirstTestOfTheProcess())
            GTEST_SKIP() << fresh_process::SkipReason("the global texture and effect managers start empty");
        RenderDeviceTest::SetUp();
    }
    void TearDown() override
    {
        // The scene's buffers go while the device is still there.
        scene.reset();
        RenderDeviceTest::TearDown();
    }

    // Loads a scene of the stage, with the stage's folders the saver adds to the search path
    // before the village loads.
    bool Load(const std::string& file, const std::vector<std::string>& folders,
              const SceneLoadOptions* options = nullptr)
    {
        scene = std::make_unique<Scene>();
        for (const std::string& folder : folders)
            scene->GetSearchPath().Add(StageFolder(folder));
        return scene->Load(FileRef(String((stage::Media() / file).string().c_str())), options);
    }

    static FileRef StageFolder(const std::string& folder)
    {
        return FileRef(String((stage::Media() / folder).string().c_str()));
    }

    // Draws one node's mesh alone, through a copy of its material, in a light set whose one light
    // gives nothing and whose ambient colour is pure red: a layer drawn through the effect takes
    // the ambient colour, an unlit fixed-function layer ignores it. The camera looks at the mesh's
    // box from above one corner; both faces are drawn so that the side it sees does not matter.
    void DrawInRedAmbient(SceneNode& node, const std::string& frame)
    {
        auto* mesh = dynamic_cast<MeshRenderable*>(node.GetRenderable());
        ASSERT_NE(mesh, nullptr);
        const AxisBox& box = mesh->GetBox();
        Vector3 towards(-1.0f, -1.2f, -1.4f);
        Vector3::Normalize(towards, towards);
        const float radius =
            0.5f * std::sqrt(box.size.x * box.size.x + box.size.y * box.size.y + box.size.z * box.size.z);
        const float distance = radius * 1.3f;
        const Vector3 eye(box.centre.x - towards.x * distance, box.centre.y - towards.y * distance,
                          box.centre.z - towards.z * distance);
        Camera camera;
        camera.SetProjection(distance * 0.05f, distance * 3.0f, 1.5707964f, 1.0f);
        camera.SetView(eye, towards, Vector3(0.0f, 1.0f, 0.0f));

        DrawContext context;
        context.SetCamera(camera);
        context.SetWorld(Matrix::Identity);
        context.worldBox = box;
        auto* light = new DirectionalLight();
        light->SetDirection(0.0f, -1.0f, 0.0f);
        light->SetDiffuse(1.0f, 0.0f, 0.0f, 0.0f);
        light->SetSpecular(1.0f, 0.0f, 0.0f, 0.0f);
        context.lights.Add(SharedPtr<Light>(light));
        context.lights.SetAmbient(Color::FromRgb(1.0f, 0.0f, 0.0f));

        MaterialSet material = node.GetMaterial();
        material.drawContext = &context;
        for (int layer = 0; layer < material.layerCount; ++layer)
            material.layers[layer].cullMode = D3DCULL_NONE;
        BeginFrame(D3DCOLOR_XRGB(0, 0, 0));
        EXPECT_TRUE(mesh->Draw(material).Equals(StatusOk));
        EndFrame(frame.c_str());
    }

    // Pixels the last frame covered, and how many of them show any green or blue.
    struct Coverage
    {
        int drawn = 0;
        int coloured = 0;
    };
    Coverage Covered() const
    {
        Coverage coverage;
        for (int y = 0; y < static_cast<int>(height); ++y)
            for (int x = 0; x < static_cast<int>(width); ++x)
            {
                const Pixel p = At(x, y);
                coverage.drawn += p.Brightness() > 12 ? 1 : 0;
                coverage.coloured += p.g > 12 || p.b > 12 ? 1 : 0;
            }
        return coverage;
    }

    std::unique_ptr<Scene> scene;
};

// Every node below the root with a renderable, by name.
void DrawnNodes(SceneNode& node, std::map<std::string, SceneNode*>& out)
{
    SceneNode::ChildMap& children = node.GetChildren();
    auto* entry = children.first;
    for (int i = 0; i < children.count; ++i, entry = entry->next)
    {
        if (entry->value->GetRenderable() != nullptr)
            out[entry->value->GetName().Text()] = entry->value;
        DrawnNodes(*entry->value, out);
    }
}

// What a node of the village is for, by its name.
enum class Role
{
    LightMapped,  // base texture times its light-map page
    Glow,         // a lamp marker: the additive glow
    Backdrop,     // the ring of hills and forest
    Plain,        // one texture, unlit (glass, snow on the sills...)
};

Role RoleOf(const std::string& name, const Material& layer)
{
    if (std::regex_match(name, std::regex("Lamp(A|B)?_[0-9]+")))
        return Role::Glow;
    if (std::regex_match(name, std::regex("BackdropPlane_[0-9]+")))
        return Role::Backdrop;
    return layer.stages[1].colorOp != D3DTOP_DISABLE ? Role::LightMapped : Role::Plain;
}

TEST_F(LoadedSceneTest, VillageNodesEndWithTheMaterialsTheirRolesNeed)
{
    ASSERT_TRUE(Load("city.UDF", {"Txt", "LightMap"}));
    std::map<std::string, SceneNode*> nodes;
    DrawnNodes(*scene->GetRoot(), nodes);
    std::map<Role, int> counts;
    int bumped = 0;
    for (const auto& [name, node] : nodes)
    {
        if (name == "SnowGenerator")
            continue;
        SCOPED_TRACE(name);
        const MaterialSet& material = node->GetMaterial();
        ASSERT_EQ(material.layerCount, 1) << "the layers fold into one pass";
        const Material& layer = material.layers[0];
        EXPECT_FALSE(layer.lit);
        EXPECT_EQ(layer.stages[0].texCoordIndex, 0u);
        EXPECT_TRUE(layer.stages[0].HasTexture()) << "its texture is found where the saver looks";
        const Role role = RoleOf(name, layer);
        ++counts[role];
        switch (role)
        {
            case Role::LightMapped:
                // The page on the second coordinate set, doubled: grey 128 keeps the base.
                EXPECT_EQ(layer.stages[1].colorOp, D3DTOP_MODULATE2X);
                EXPECT_EQ(layer.stages[1].texCoordIndex, 1u);
                EXPECT_TRUE(layer.stages[1].HasTexture());
                EXPECT_EQ(layer.stages[2].colorOp, D3DTOP_DISABLE);
                EXPECT_FALSE(layer.alphaBlend) << "an opaque surface must not blend";
                EXPECT_FALSE(material.IsLayerTransparent(0)) << "its images carry no alpha";
                EXPECT_EQ(layer.zWrite, 1u);
                EXPECT_EQ(layer.cullMode, D3DCULL_CCW);
                EXPECT_EQ(node->GetUserData(), 0);
                // Cobbles and church stone: a normal map made from their height image.
                bumped += layer.maps[BumpMap].texture != nullptr;
                break;
            case Role::Glow:
                EXPECT_TRUE(layer.alphaBlend);
                EXPECT_EQ(layer.srcBlend, D3DBLEND_SRCALPHA);
                EXPECT_EQ(layer.destBlend, D3DBLEND_ONE);
                EXPECT_EQ(layer.zWrite, 0u);
                break;
            case Role::Backdrop:
                EXPECT_EQ(node->GetUserData(), 1) << "marks the plane the saver draws after the village";
                EXPECT_EQ(layer.zWrite, 0u);
                EXPECT_EQ(layer.cullMode, D3DCULL_NONE);
                EXPECT_TRUE(material.IsLayerTransparent(0)) << "the silhouette's edge fades out";
                break;
            case Role::Plain:
                EXPECT_EQ(node->GetUserData(), 0);
                EXPECT_FALSE(material.IsLayerTransparent(0));
                EXPECT_EQ(layer.zWrite, 1u);
                break;
        }
    }
    EXPECT_GT(counts[Role::LightMapped], 500);
    EXPECT_GE(counts[Role::Glow], 30);
    EXPECT_EQ(counts[Role::Backdrop], 12);
    EXPECT_GE(bumped, 2);
    // The light-mapped surfaces make the village; the rest are a handful of kinds.
    EXPECT_LT(counts[Role::Plain], counts[Role::LightMapped] / 4);
}

// The square's and the church's surfaces whose base carries a height map: the saver draws them
// through the parallax effect when its UseShaders setting is on.
std::vector<std::pair<std::string, SceneNode*>> BumpedSquareAndChurch(SceneNode& root)
{
    std::map<std::string, SceneNode*> nodes;
    DrawnNodes(root, nodes);
    std::vector<std::pair<std::string, SceneNode*>> bumped;
    for (const auto& [name, node] : nodes)
    {
        const bool squareOrChurch = name.starts_with("Square_") || name.starts_with("Church_");
        if (squareOrChurch && node->GetMaterial().layers[0].maps[BumpMap].texture != nullptr)
            bumped.emplace_back(name, node);
    }
    return bumped;
}

TEST_F(LoadedSceneTest, BumpedSurfacesDrawThroughTheParallaxEffectOnlyWithUseShaders)
{
    // The saver loads its effect materials before the village when UseShaders is set and not
    // at all otherwise. Once loaded they stay for the process, so the case without them goes
    // first, and the test holds only in a process of its own (see SetUp).
    struct Case
    {
        bool useShaders;
        const char* name;
    };
    const Case cases[] = {{false, "UseShaders 0"}, {true, "UseShaders 1"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EffectMaterial* bump = nullptr;
        if (c.useShaders)
        {
            TheEffectManager.GetSearchPath().Add(StageFolder("Shaders"));
            ASSERT_TRUE(TheEffectManager.LoadMaterials());
            bump = TheEffectManager.FindMaterial(String("Bump"), 200);
            ASSERT_NE(bump, nullptr) << "the parallax material loads from the shipped compiled effects";
        }
        ASSERT_EQ(TheEffectManager.FindMaterial(String("Bump"), 200), bump);
        // As the saver loads it: normal maps stay in memory.
        SceneLoadOptions options;
        options.flags &= ~SceneLoadOptions::SaveNormalMaps;
        ASSERT_TRUE(Load("city.UDF", {"Txt", "LightMap"}, &options));

        const auto bumped = BumpedSquareAndChurch(*scene->GetRoot());
        EXPECT_TRUE(
            std::ranges::any_of(bumped, [](const auto& n) { return n.first.starts_with("Square_"); }));
        EXPECT_TRUE(
            std::ranges::any_of(bumped, [](const auto& n) { return n.first.starts_with("Church_"); }));
        for (const auto& [name, node] : bumped)
        {
            SCOPED_TRACE(name);
            const MaterialSet& material = node->GetMaterial();
            if (c.useShaders)
            {
                // The effect layer, then the light-map page doubled over it.
                ASSERT_EQ(material.layerCount, 2);
                EXPECT_EQ(material.layers[0].effect, bump);
                const Material& page = material.layers[1];
                EXPECT_EQ(page.effect, nullptr);
                EXPECT_TRUE(page.alphaBlend);
                EXPECT_EQ(page.srcBlend, D3DBLEND_DESTCOLOR);
                EXPECT_EQ(page.destBlend, D3DBLEND_SRCCOLOR);
                EXPECT_TRUE(page.stages[0].HasTexture());
                EXPECT_EQ(page.stages[0].texCoordIndex, 1u);
            }
            else
            {
                // Base and page folded into one fixed-function pass.
                ASSERT_EQ(material.layerCount, 1);
                EXPECT_EQ(material.layers[0].effect, nullptr);
                EXPECT_EQ(material.layers[0].stages[1].colorOp, D3DTOP_MODULATE2X);
                EXPECT_TRUE(material.layers[0].stages[1].HasTexture());
            }

            ASSERT_NO_FATAL_FAILURE(DrawInRedAmbient(*node, (c.useShaders ? "shaders-" : "fixed-") + name));
            const Coverage coverage = Covered();
            EXPECT_GT(coverage.drawn, kWidth * kHeight / 10) << "the camera sees the surface";
            if (c.useShaders)
                EXPECT_EQ(coverage.coloured, 0) << "the effect lights it with the red ambient alone";
            else
                EXPECT_GT(coverage.coloured, coverage.drawn / 2) << "its own colours, unlit";
        }
    }
}

TEST_F(LoadedSceneTest, SkyBoxFacesAreUnlitMirroredAndLeaveTheDepthAlone)
{
    // The sky box loads before the saver adds Media/Txt: its faces lie beside it.
    ASSERT_TRUE(Load("skybox/skybox.UDF", {}));
    std::map<std::string, SceneNode*> nodes;
    DrawnNodes(*scene->GetRoot(), nodes);
    ASSERT_EQ(nodes.size(), 6u);
    for (const auto& [name, node] : nodes)
    {
        SCOPED_TRACE(name);
        const MaterialSet& material = node->GetMaterial();
        ASSERT_EQ(material.layerCount, 1);
        const Material& layer = material.layers[0];
        EXPECT_FALSE(layer.lit);
        EXPECT_FALSE(layer.alphaBlend);
        EXPECT_EQ(layer.zWrite, 0u);
        EXPECT_EQ(layer.stages[1].colorOp, D3DTOP_DISABLE);
        EXPECT_TRUE(layer.stages[0].HasTexture());
        EXPECT_FALSE(material.IsLayerTransparent(0));
        EXPECT_EQ(layer.stages[0].binding.addressU, D3DTADDRESS_MIRROR);
        EXPECT_EQ(layer.stages[0].binding.addressV, D3DTADDRESS_MIRROR);
    }
}

}  // namespace
