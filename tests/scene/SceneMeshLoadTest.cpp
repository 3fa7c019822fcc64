// Mesh definitions as scene loading reads them, without a device: damaged
// keys skip only their mesh, data listed twice in the file is copied, and a
// mesh that cannot be optimised is kept as it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SceneFiles.h"
#include "render/MeshData.h"
#include "scene/MeshRenderable.h"
#include "scene/ParticleEmitter.h"
#include "scene/Scene.h"
#include "scene/SkinRecord.h"
#include "scene/SkinnedMeshRenderable.h"

using namespace scene_test;

namespace
{

using varnholm::media::AppendUint32;

// Each value becomes four bytes through AppendUint32. Negative values go through their unsigned
// form, so -24 keeps its sign bit, in the top byte.
std::vector<uint8_t> Ints(const std::vector<int32_t>& values)
{
    std::vector<uint8_t> bytes;
    for (int32_t value : values)
        AppendUint32(bytes, static_cast<uint32_t>(value));
    return bytes;
}

// Replaces (or adds) the leaf called name.
void SetLeaf(UdfNode& node, const std::string& name, std::vector<uint8_t> data)
{
    auto& children = node.Children();
    // Every child with the name is removed before the new leaf is added, so the replaced leaf ends
    // up last among the children.
    std::erase_if(children, [&](const UdfNode& child) { return child.Name() == name; });
    node.AddLeaf(name, "", std::move(data));
}

void Remove(UdfNode& node, const std::string& name)
{
    std::erase_if(node.Children(), [&](const UdfNode& child) { return child.Name() == name; });
}

std::vector<uint8_t>& LeafData(UdfNode& node, const std::string& name)
{
    // Find must succeed. The bytes are returned for editing in place, so a damage lambda changes
    // the definition it was handed.
    return const_cast<std::vector<uint8_t>&>(node.Find(name)->Data());
}

// Every vertex hangs wholly on "Left" (x < 0) or "Right".
void AddSkin(UdfNode& definition, const SceneMesh& mesh)
{
    // Bone index 0 names Left and 1 names Right. Each vertex's whole weight goes to the bone on
    // its side of x = 0.
    scene_test::AddSkin(definition, mesh, {"Left", "Right"},
                        [](const SceneVertex& vertex) { return vertex.position[0] < 0 ? 0u : 1u; });
}

// Two bones under a rig, for skinned meshes to bind to.
void AddBones(UdfNode& children)
{
    // Bone subtrees are moved under the scene's bones root on load, and skinned meshes must find
    // these two names there to bind.
    UdfNode& rig = children.Add(NodeDefinition("Rig", "Node"));
    UdfNode& bones = rig.AddDirectory("Children", "");
    bones.Add(NodeDefinition("Left", "Bone", {}, Translation(-1, 0, 0)));
    bones.Add(NodeDefinition("Right", "Bone", {}, Translation(1, 0, 0)));
}

// The fixture matches SceneLoadTest's, with Renderable added. Renderable returns null when the
// node or a mesh renderable is missing, so a node whose mesh was skipped gives null.
class SceneMeshLoadTest : public ::testing::Test
{
protected:
    bool Load(const UdfNode& root)
    {
        images.push_back(Encode(root));
        return scene.Load(InMemory(images.back()), nullptr);
    }
    MeshRenderable* Renderable(const char* name)
    {
        SceneNode* node = scene.GetRoot()->FindByName(String(name));
        return node != nullptr ? dynamic_cast<MeshRenderable*>(node->GetRenderable()) : nullptr;
    }

    std::vector<std::vector<uint8_t>> images;
    Scene scene;
};

// what labels failures, and apply edits a mesh definition built just for that case. skinned cases
// first get bones and a skin, so the skin keys exist to damage.
struct Damage
{
    const char* what;
    std::function<void(UdfNode&)> apply;
    bool skinned = false;
};

// One element of a declaration at slot.
void SetElement(std::vector<uint8_t>& declaration, int slot, const D3DVERTEXELEMENT9& element)
{
    // The declaration is a packed array of D3DVERTEXELEMENT9 records. Nothing checks slot against
    // the leaf's size, so callers keep it inside the declaration.
    std::memcpy(declaration.data() + slot * sizeof(D3DVERTEXELEMENT9), &element, sizeof(element));
}

// Each entry breaks one key of a 24-vertex, 36-index box: counts of zero, negatives or sizes whose
// byte counts pass 32 bits, leaves one byte short, bad declarations and bad skin data.
const Damage kDamages[] = {
    {"no IndexSize", [](UdfNode& m) { Remove(m, "IndexSize"); }},
    {"IndexSize 3", [](UdfNode& m) { SetLeaf(m, "IndexSize", Ints({3})); }},
    {"NumVerts 0", [](UdfNode& m) { SetLeaf(m, "NumVerts", Ints({0})); }},
    {"NumVerts negative", [](UdfNode& m) { SetLeaf(m, "NumVerts", Ints({-24})); }},
    {"NumIndexes 0", [](UdfNode& m) { SetLeaf(m, "NumIndexes", Ints({0})); }},
    {"NumIndexes negative", [](UdfNode& m) { SetLeaf(m, "NumIndexes", Ints({-36})); }},
    {"Verts missing", [](UdfNode& m) { Remove(m, "Verts"); }},
    {"Indexes missing", [](UdfNode& m) { Remove(m, "Indexes"); }},
    {"DECL missing", [](UdfNode& m) { Remove(m, "DECL"); }},
    {"Verts a byte short", [](UdfNode& m) { LeafData(m, "Verts").pop_back(); }},
    {"Indexes a byte short", [](UdfNode& m) { LeafData(m, "Indexes").pop_back(); }},
    {"NumVerts past the 32-bit byte count",
     [](UdfNode& m) { SetLeaf(m, "NumVerts", Ints({0x7FFFFFFF})); }},
    {"NumIndexes past the 32-bit byte count",
     [](UdfNode& m) { SetLeaf(m, "NumIndexes", Ints({0x7FFFFFFF})); }},
    {"an index past NumVerts", [](UdfNode& m) { LeafData(m, "Indexes")[4] = 24; }},
    {"DECL without its end",
     [](UdfNode& m)
     {
         std::vector<uint8_t>& declaration = LeafData(m, "DECL");
         // Every slot from 4 to 31 becomes a real element, so the end marker is gone from all 32
         // slots the loop covers.
         for (int slot = 4; slot < 32; ++slot)
             SetElement(declaration, slot, {0, 0, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_PSIZE, 0});
     }},
    {"DECL cut before its end", [](UdfNode& m) { LeafData(m, "DECL").resize(4 * 8); }},
    {"DECL element on stream 1",
     [](UdfNode& m) { SetElement(LeafData(m, "DECL"), 3, {1, 32, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1}); }},
    {"DECL element of an unknown type",
     [](UdfNode& m) { SetElement(LeafData(m, "DECL"), 3, {0, 32, 40, 0, D3DDECLUSAGE_TEXCOORD, 1}); }},
    {"DECL position of two floats",
     [](UdfNode& m) { SetElement(LeafData(m, "DECL"), 0, {0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0}); }},
    {"DECL without a position",
     [](UdfNode& m) { SetElement(LeafData(m, "DECL"), 0, {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 1}); }},
    {"a bone name missing",
     [](UdfNode& m)
     {
         // Name "1" is removed and "2" added, so the names leave a gap at index 1.
         UdfNode* names = m.Find("BoneNames");
         Remove(*names, "1");
         names->AddString("2", "Right");
     },
     true},
    {"VertBoneOffs short", [](UdfNode& m) { LeafData(m, "VertBoneOffs").resize(4 * 23); }, true},
    {"VertBoneNums short", [](UdfNode& m) { LeafData(m, "VertBoneNums").resize(4 * 23); }, true},
    {"VertBoneOffs missing", [](UdfNode& m) { Remove(m, "VertBoneOffs"); }, true},
    {"BoneWeights missing", [](UdfNode& m) { Remove(m, "BoneWeights"); }, true},
    {"a vertex's weights past BoneWeights",
     [](UdfNode& m)
     {
         std::vector<uint8_t>& counts = LeafData(m, "VertBoneNums");
         // The last vertex's weight count becomes 2, which runs its weights past the end of
         // BoneWeights.
         counts[23 * 4] = 2;
     },
     true},
    {"a negative weight offset", [](UdfNode& m) { LeafData(m, "VertBoneOffs")[3] = 0x80; }, true},
    {"a weight offset near the int limit",
     [](UdfNode& m)
     {
         std::vector<uint8_t>& offsets = LeafData(m, "VertBoneOffs");
         // Little-endian bytes FF FF FF 7F make the first offset 0x7FFFFFFF.
         offsets[0] = offsets[1] = offsets[2] = 0xFF;
         offsets[3] = 0x7F;
     },
     true},
    {"a bone index past the names", [](UdfNode& m) { LeafData(m, "BoneWeights")[0] = 2; }, true},
    {"a negative bone index", [](UdfNode& m) { LeafData(m, "BoneWeights")[3] = 0x80; }, true},
};

// Each damage loads into a fresh scene, and the load still reports success. The damaged node
// exists but has no renderable and no registered mesh, the intact sibling "Sound" still renders,
// and no skinned renderable is left behind.
TEST_F(SceneMeshLoadTest, AMeshWithADamagedKeyIsSkippedAndTheRestLoads)
{
    const SceneMesh box = BoxMesh(0, 0, 0, 2, 2, 2);
    for (const Damage& damage : kDamages)
    {
        Scene fresh;
        UdfNode root = UdfNode::Directory("", "");
        UdfNode& children = root.AddDirectory("Children", "");
        UdfNode damaged = varnholm::media::SceneMeshNode("Damaged", "None", box, {});
        if (damage.skinned)
        {
            AddBones(children);
            AddSkin(damaged, box);
        }
        damage.apply(damaged);
        children.Add(damaged);
        children.Add(varnholm::media::SceneMeshNode("Sound", "None", box, {}));
        const std::vector<uint8_t> image = Encode(root);
        EXPECT_TRUE(fresh.Load(InMemory(image), nullptr)) << damage.what;

        SceneNode* skipped = fresh.GetRoot()->FindByName(String("Damaged"));
        ASSERT_NE(skipped, nullptr) << damage.what;
        EXPECT_EQ(skipped->GetRenderable(), nullptr) << damage.what;
        EXPECT_EQ(fresh.GetMeshes().Find(String("Damaged")), nullptr) << damage.what;
        SceneNode* sound = fresh.GetRoot()->FindByName(String("Sound"));
        ASSERT_NE(sound, nullptr) << damage.what;
        EXPECT_NE(sound->GetRenderable(), nullptr) << damage.what;
        EXPECT_TRUE(fresh.GetSkinnedRenderables().IsEmpty()) << damage.what;
    }
}

TEST_F(SceneMeshLoadTest, TheUndamagedSkinnedMeshLoadsAndBindsItsBones)
{
    const SceneMesh box = BoxMesh(0, 0, 0, 2, 2, 2);
    UdfNode root = UdfNode::Directory("", "");
    UdfNode& children = root.AddDirectory("Children", "");
    AddBones(children);
    UdfNode skinned = varnholm::media::SceneMeshNode("Skinned", "None", box, {});
    AddSkin(skinned, box);
    children.Add(skinned);
    ASSERT_TRUE(Load(root));
    ASSERT_EQ(scene.GetSkinnedRenderables().Count(), 1);
    // Both names, Left and Right, bind.
    EXPECT_EQ(scene.GetSkinnedRenderables().First()->value->GetBoneCount(), 2);
}

TEST_F(SceneMeshLoadTest, ASkinnedMeshsBoxIsWhereItsBindPoseVerticesAre)
{
    // The vertices move into bind-pose world space and the node's transforms are reset, so
    // the box the culling uses must be taken from the moved vertices, not the file's.
    const SceneMesh box = BoxMesh(0, 0, 0, 2, 2, 2);
    UdfNode root = UdfNode::Directory("", "");
    UdfNode& children = root.AddDirectory("Children", "");
    AddBones(children);
    const Rows placed = Translation(10, 0, 0);
    UdfNode skinned = varnholm::media::SceneMeshNode("Skinned", "None", box, {}, placed.data());
    AddSkin(skinned, box);
    children.Add(skinned);
    ASSERT_TRUE(Load(root));

    MeshRenderable* renderable = Renderable("Skinned");
    ASSERT_NE(renderable, nullptr);
    const VertexData& vertices = renderable->GetMeshData()->Vertices();
    const std::int32_t stride = vertices.GetFormat().GetStride(0);
    for (std::int32_t v = 0; v < vertices.GetCount(); ++v)
    {
        const auto* position = reinterpret_cast<const float*>(vertices.GetStream(0) + v * stride);
        // The box spans 9 to 11 in x after the move, so every x lies within 1 of 10.
        EXPECT_NEAR(position[0], 10.0f, 1.0f + 1e-4f) << "vertex " << v << " moved with its node";
    }
    ASSERT_TRUE(renderable->IsValid());
    const AxisBox& bounds = renderable->GetBox();
    EXPECT_NEAR(bounds.centre.x, 10.0f, 1e-4f);
    EXPECT_NEAR(bounds.centre.y, 0.0f, 1e-4f);
    EXPECT_NEAR(bounds.centre.z, 0.0f, 1e-4f);
    EXPECT_NEAR(bounds.size.x, 2.0f, 1e-4f);
}

// Without bones, binding fails and Load returns false, yet both meshes keep their renderables.
TEST_F(SceneMeshLoadTest, AnUnboundBoneNameFailsTheLoadAndKeepsTheRest)
{
    const SceneMesh box = BoxMesh(0, 0, 0, 2, 2, 2);
    UdfNode root = UdfNode::Directory("", "");
    UdfNode& children = root.AddDirectory("Children", "");
    UdfNode skinned = varnholm::media::SceneMeshNode("Skinned", "None", box, {});
    AddSkin(skinned, box);
    children.Add(skinned);
    children.Add(varnholm::media::SceneMeshNode("Sound", "None", box, {}));
    EXPECT_FALSE(Load(root)) << "no bone named Left or Right";
    EXPECT_NE(Renderable("Sound"), nullptr);
    EXPECT_NE(Renderable("Skinned"), nullptr);
}

// The file image with the second listing of "Verts" turned into a shared
// listing of the first one's bytes.
std::vector<uint8_t> ShareSecondVerts(std::vector<uint8_t> image)
{
    // Every match records where the header of a Verts leaf ends. A file with both meshes should
    // hold exactly two.
    const std::string entry = std::string("\x05\0\0\0Verts", 9) + std::string("\0\0\0\0", 4);
    std::vector<std::size_t> at;
    for (auto it = image.begin(); (it = std::search(it, image.end(), entry.begin(), entry.end())) != image.end(); ++it)
        at.push_back(static_cast<std::size_t>(it - image.begin()) + entry.size());
    // Any other count returns an empty image, which the caller's ASSERT on empty catches.
    if (at.size() != 2)
        return {};
    // The byte after the second match takes the shared flag, and the four bytes after it are
    // copied from the first match's. The second listing then points at the first one's data.
    image[at[1]] |= DataNode::FlagShared;
    std::memcpy(&image[at[1] + 1], &image[at[0] + 1], 4);
    return image;
}

// Both meshes are written with OptimizeMesh 0.
TEST_F(SceneMeshLoadTest, VerticesListedByTwoMeshesAreCopiedForOne)
{
    const SceneMesh box = BoxMesh(0, 0, 0, 2, 2, 2);
    UdfNode root = UdfNode::Directory("", "");
    UdfNode& children = root.AddDirectory("Children", "");
    children.Add(varnholm::media::SceneMeshNode("First", "None", box, {{"OptimizeMesh", "0"}}));
    children.Add(varnholm::media::SceneMeshNode("Second", "None", box, {{"OptimizeMesh", "0"}}));
    images.push_back(ShareSecondVerts(Encode(root)));
    ASSERT_FALSE(images.back().empty());
    ASSERT_TRUE(scene.Load(InMemory(images.back()), nullptr));

    MeshRenderable* first = Renderable("First");
    MeshRenderable* second = Renderable("Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const VertexData& a = first->GetMeshData()->Vertices();
    const VertexData& b = second->GetMeshData()->Vertices();
    EXPECT_NE(a.GetStream(0), b.GetStream(0));
    // The loaded buffers must differ in address but match in content over count × 40 bytes, 40
    // being the vertex stride.
    EXPECT_EQ(std::memcmp(a.GetStream(0), b.GetStream(0), static_cast<std::size_t>(a.GetCount()) * 40), 0);
}

// All three ask for optimisation but cannot be optimised: Adjacency is missing, Adjacency is cut
// to 8 bytes, or there are 35 indices, which is not a whole number of triangles. Each mesh keeps
// its indices exactly as the file wrote them.
TEST_F(SceneMeshLoadTest, AMeshThatCannotBeOptimisedIsKeptAsItStands)
{
    const SceneMesh box = BoxMesh(0, 0, 0, 2, 2, 2);
    UdfNode root = UdfNode::Directory("", "");
    UdfNode& children = root.AddDirectory("Children", "");
    UdfNode noAdjacency = varnholm::media::SceneMeshNode("NoAdjacency", "None", box, {{"OptimizeMesh", "1"}});
    Remove(noAdjacency, "Adjacency");
    UdfNode shortAdjacency = varnholm::media::SceneMeshNode("ShortAdjacency", "None", box, {{"OptimizeMesh", "1"}});
    LeafData(shortAdjacency, "Adjacency").resize(8);
    UdfNode partFace = varnholm::media::SceneMeshNode("PartFace", "None", box, {{"OptimizeMesh", "1"}});
    SetLeaf(partFace, "NumIndexes", Ints({35}));
    // The indices are copied out before the definitions are copied into the tree. All three boxes
    // were written with the same indices.
    const std::vector<uint8_t> indices = LeafData(partFace, "Indexes");
    children.Add(noAdjacency);
    children.Add(shortAdjacency);
    children.Add(partFace);
    ASSERT_TRUE(Load(root));
    for (const char* name : {"NoAdjacency", "ShortAdjacency", "PartFace"})
    {
        MeshRenderable* renderable = Renderable(name);
        ASSERT_NE(renderable, nullptr) << name;
        const IndexData& kept = renderable->GetMeshData()->Indices();
        EXPECT_EQ(std::memcmp(kept.GetData(), indices.data(), static_cast<std::size_t>(kept.GetCount()) * 2), 0)
            << name;
    }
    EXPECT_EQ(Renderable("PartFace")->GetMeshData()->Indices().GetCount(), 35);
}

// Without a Usage key, vertices get write-only, or dynamic when skinned. "dynamic" affects both
// buffers, while "vb_dynamic" affects only vertices. A word not recognised leaves both usages 0.
// VertexAlign32 rounds the 40-byte stride up to 64.
TEST_F(SceneMeshLoadTest, UsageWordsSetTheBufferUsages)
{
    const struct
    {
        const char* name;
        PropList props;
        bool skinned;
        DWORD vertices;
        DWORD indices;
        std::int32_t stride;
    } cases[] = {
        {"Default", {}, false, D3DUSAGE_WRITEONLY, D3DUSAGE_WRITEONLY, 40},
        {"SkinnedDefault", {}, true, D3DUSAGE_DYNAMIC, D3DUSAGE_WRITEONLY, 40},
        {"Static", {{"Usage", "static"}}, false, D3DUSAGE_WRITEONLY, D3DUSAGE_WRITEONLY, 40},
        {"Dynamic", {{"Usage", std::vector<std::string>{"dynamic", "ib_writeonly"}}}, false, D3DUSAGE_DYNAMIC,
         D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 40},
        {"Both", {{"Usage", "DYNAMIC_WRITEONLY"}}, false, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
         D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 40},
        {"Bits", {{"Usage", std::vector<std::string>{"vb_dynamic", "ib_writeonly"}}}, false, D3DUSAGE_DYNAMIC,
         D3DUSAGE_WRITEONLY, 40},
        {"Unknown", {{"Usage", "fast"}}, false, 0, 0, 40},
        {"Aligned", {{"VertexAlign32", "1"}}, false, D3DUSAGE_WRITEONLY, D3DUSAGE_WRITEONLY, 64},
    };
    const SceneMesh box = BoxMesh(0, 0, 0, 2, 2, 2);
    UdfNode root = UdfNode::Directory("", "");
    UdfNode& children = root.AddDirectory("Children", "");
    AddBones(children);
    for (const auto& c : cases)
    {
        UdfNode mesh = varnholm::media::SceneMeshNode(c.name, "None", box, c.props);
        if (c.skinned)
            AddSkin(mesh, box);
        children.Add(mesh);
    }
    ASSERT_TRUE(Load(root));
    for (const auto& c : cases)
    {
        MeshRenderable* renderable = Renderable(c.name);
        ASSERT_NE(renderable, nullptr) << c.name;
        const GeometryDesc& desc = renderable->GetGeometryDesc();
        EXPECT_EQ(desc.streams[0].usage, c.vertices) << c.name;
        EXPECT_EQ(desc.indices.usage, c.indices) << c.name;
        EXPECT_NE(desc.streams[0].options & BufferDesc::OptionUsage, 0) << c.name;
        EXPECT_EQ(desc.streams[0].stride, c.stride) << c.name;
        // The buffer size is 24 vertices times the stride: 960 bytes at 40, 1536 at 64.
        EXPECT_EQ(desc.streams[0].size, 24 * c.stride) << c.name;
    }
}

// A renderable set up earlier is replaced when a later definition makes another one. A skinned one
// leaves the skinned list when it is replaced.
TEST_F(SceneMeshLoadTest, ARenderableReplacedWhileLoadingIsDestroyed)
{
    const SceneMesh box = BoxMesh(0, 0, 0, 2, 2, 2);
    UdfNode root = UdfNode::Directory("", "");
    UdfNode& children = root.AddDirectory("Children", "");
    AddBones(children);
    // A mesh that also says it is an emitter: the mesh, made after set-up, wins.
    children.Add(varnholm::media::SceneMeshNode("Both", "None", box, {{"NodeType", "ParticleEmitter"}}));
    // A skinned mesh whose name a later emitter definition reuses: the emitter
    // replaces it, and it leaves the skinned list before it goes.
    UdfNode skinned = varnholm::media::SceneMeshNode("Strip", "None", box, {});
    AddSkin(skinned, box);
    children.Add(skinned);
    children.Add(NodeDefinition("STRIP", "Node", {{"NodeType", "ParticleEmitter"}, {"MaxParticles", "5"}}));
    // An emitter set up again by a second definition.
    children.Add(NodeDefinition("Snow", "Node", {{"NodeType", "ParticleEmitter"}, {"MaxParticles", "3"}}));
    children.Add(NodeDefinition("SNOW", "Node", {{"NodeType", "ParticleEmitter"}, {"MaxParticles", "8"}}));
    ASSERT_TRUE(Load(root));

    EXPECT_NE(Renderable("Both"), nullptr);
    SceneNode* strip = scene.GetRoot()->FindByName(String("Strip"));
    ASSERT_NE(strip, nullptr);
    EXPECT_NE(dynamic_cast<ParticleEmitter*>(strip->GetRenderable()), nullptr);
    EXPECT_TRUE(scene.GetSkinnedRenderables().IsEmpty());
    auto* snow = dynamic_cast<ParticleEmitter*>(scene.GetRoot()->FindByName(String("Snow"))->GetRenderable());
    ASSERT_NE(snow, nullptr);
    // Snow and SNOW merge into one node. The emitter keeps 3 from the first definition, not 8.
    EXPECT_EQ(snow->GetMaxParticles(), 3) << "the first definition's value stays: nearer entries are not replaced";
}

TEST_F(SceneMeshLoadTest, AHundredAndTwentyNestedNodesLoadAndGo)
{
    UdfNode root = UdfNode::Directory("", "");
    UdfNode innermost = varnholm::media::SceneMeshNode("Box", "None", BoxMesh(0, 0, 0, 1, 1, 1), {});
    // The nesting is built from the inside out: depth 119 wraps the box first, and depth 0 ends
    // outermost.
    for (int depth = 119; depth >= 0; --depth)
    {
        UdfNode outer = NodeDefinition("Level" + std::to_string(depth), "Node", {}, Translation(0, 0.01f, 0));
        outer.AddDirectory("Children", "").Add(std::move(innermost));
        innermost = std::move(outer);
    }
    root.AddDirectory("Children", "").Add(std::move(innermost));
    ASSERT_TRUE(Load(root));
    EXPECT_NE(Renderable("Box"), nullptr);
    // The 120 Level nodes and the box make up 121 of the 122 counted.
    EXPECT_EQ(scene.GetRoot()->CountNodes(false, false, true), 122);
}

}  // namespace
