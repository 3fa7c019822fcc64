// The village and sky box as the engine's scene loader makes them on a device, their textures
// looked for where the saver looks: whatever the files say, what counts is the material each node
// ends with once the loader has loaded its textures, combined its layers by their names and
// applied the node's own states.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "RenderDevice.h"
#include "data/FileRef.h"
#include "media/StageFiles.h"
#include "scene/Scene.h"

namespace
{

class LoadedSceneTest : public RenderDeviceTest
{
protected:
    void TearDown() override
    {
        // The scene's buffers go while the device is still there.
        scene.reset();
        RenderDeviceTest::TearDown();
    }

    // Loads a scene of the stage, with the stage's folders the saver adds to the search path
    // before the village loads.
    bool Load(const std::string& file, const std::vector<std::string>& folders)
    {
        scene = std::make_unique<Scene>();
        for (const std::string& folder : folders)
            scene->GetSearchPath().Add(FileRef(String((stage::Media() / folder).string().c_str())));
        return scene->Load(FileRef(String((stage::Media() / file).string().c_str())), nullptr);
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
