// The village and sky-box scenes the media build wrote, loaded by the scene
// loader without a device: every mesh, light and the snow emitter arrive.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/FileRef.h"
#include "foundation/TypeRegistry.h"
#include "render/MeshData.h"
#include "scene/ParticleEmitter.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"

namespace
{

std::filesystem::path Media()
{
    return std::filesystem::path(MEDIA_STAGE) / "Media";
}

// Counts the nodes of a subtree whose type name is type, and those of them
// holding a renderable.
void CountNodes(SceneNode& node, const char* type, int& nodes, int& withRenderable)
{
    if (node.GetTypeName() == type)
    {
        ++nodes;
        if (node.GetRenderable() != nullptr)
            ++withRenderable;
    }
    SceneNode::ChildMap& children = node.GetChildren();
    auto* entry = children.first;
    for (int i = 0; i < children.count; ++i, entry = entry->next)
        CountNodes(*entry->value, type, nodes, withRenderable);
}

TEST(VillageLoadTest, TheVillageLoadsWholeWithItsSnowEmitter)
{
    const std::filesystem::path file = Media() / "city.UDF";
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    Scene scene;
    ASSERT_TRUE(scene.Load(FileRef(String(file.string().c_str())), nullptr));

    int meshNodes = 0;
    int drawn = 0;
    CountNodes(*scene.GetRoot(), "Mesh", meshNodes, drawn);
    EXPECT_GT(meshNodes, 100);
    EXPECT_EQ(drawn, meshNodes) << "every mesh of the village is sound";
    EXPECT_EQ(scene.GetMeshes().count, meshNodes);
    EXPECT_GT(scene.GetMaterialLibrary().count, 0);

    SceneNode* snow = scene.GetRoot()->FindByName(String("SnowGenerator"));
    ASSERT_NE(snow, nullptr);
    void* emitter = nullptr;
    ASSERT_NE(snow->GetRenderable(), nullptr);
    EXPECT_TRUE(snow->GetRenderable()->Cast(TypeRegistry::TypeId<ParticleEmitter>(), emitter));
    // Its capacity comes from the program's scene settings, not the file.
    EXPECT_EQ(static_cast<ParticleEmitter*>(emitter)->GetMaxParticles(), 0);
    EXPECT_EQ(GetPropertyInt(snow->GetProperties().FindChild(String("NoCull"))), 1);
}

TEST(VillageLoadTest, TheSkyBoxLoads)
{
    const std::filesystem::path file = Media() / "skybox" / "skybox.UDF";
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    Scene scene;
    ASSERT_TRUE(scene.Load(FileRef(String(file.string().c_str())), nullptr));
    int meshNodes = 0;
    int drawn = 0;
    CountNodes(*scene.GetRoot(), "Mesh", meshNodes, drawn);
    EXPECT_GT(meshNodes, 0);
    EXPECT_EQ(drawn, meshNodes);
}

}  // namespace
