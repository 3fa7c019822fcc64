// The village and sky-box scenes as the build wrote them, checked against the rules the engine's
// scene loader and the saver rely on.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <regex>
#include <set>

#include "media/StageFiles.h"
#include "media/UdfLayoutCheck.h"

namespace
{

using stage::Children;
using stage::Mesh;
using stage::Name;
using stage::Text;
using stage::Type;

// One loaded scene file with its meshes, held in the shared cache below.
struct Scene
{
    std::string file;
    std::unique_ptr<DataNode> root;
    std::vector<Mesh> meshes;
};

class SceneFilesTest : public testing::TestWithParam<const char*>
{
public:
    static Scene& Get(const std::string& file)
    {
        // A function-local static map caches scenes across every test of both fixtures, so each
        // file is parsed and split into meshes once; entries live until the program exits.
        static std::map<std::string, Scene> scenes;
        Scene& scene = scenes[file];
        // A failed load leaves root null, so the next call loads again; meshes are filled only
        // from a loaded root.
        if (!scene.root)
        {
            scene.file = file;
            scene.root = stage::LoadUdf(stage::Media() / file);
            if (scene.root)
                scene.meshes = stage::Meshes(*scene.root);
        }
        return scene;
    }

protected:
    // Each parameterised test reaches its scene through the cache, keyed by the file parameter.
    Scene& scene() { return Get(GetParam()); }
};

std::string Lower(std::string text)
{
    // tolower gets the character as unsigned char, since a negative char value is undefined
    // behaviour for it.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every node definition of the file (children of "Children", recursively).
void Definitions(const DataNode* children, std::vector<const DataNode*>& out)
{
    // Depth first, each parent listed before its children.
    for (const DataNode* node : Children(children))
    {
        out.push_back(node);
        Definitions(node->FindChild("Children"), out);
    }
}

std::vector<const DataNode*> Definitions(const DataNode& root)
{
    std::vector<const DataNode*> out;
    Definitions(root.FindChild("Children"), out);
    return out;
}

TEST_P(SceneFilesTest, FileFollowsTheLayoutRulesAndTheEngineReadsIt)
{
    const std::vector<uint8_t> bytes = stage::ReadFile(stage::Media() / GetParam());
    ASSERT_FALSE(bytes.empty());
    // An empty report means the layout rules hold; any other text becomes the failure message.
    EXPECT_EQ(UdfLayoutCheck(bytes).Run(), "");
    ASSERT_TRUE(scene().root);
    std::set<std::string> keys;
    for (const DataNode* child : Children(scene().root.get()))
        keys.insert(Name(*child));
    // The root must have exactly these two children, no more and no fewer.
    EXPECT_EQ(keys, (std::set<std::string>{"Children", "Materials"}));
}

TEST_P(SceneFilesTest, MeshesAgreeWithTheirDeclarationAndCounts)
{
    ASSERT_TRUE(scene().root);
    ASSERT_FALSE(scene().meshes.empty());
    for (const Mesh& mesh : scene().meshes)
    {
        SCOPED_TRACE(mesh.name);
        const DataNode& node = *mesh.node;
        // Indices are 16-bit, so a mesh may have at most 65535 vertices.
        EXPECT_EQ(stage::Int(node, "IndexSize"), 2);
        const int32_t vertices = stage::Int(node, "NumVerts");
        const int32_t indices = stage::Int(node, "NumIndexes");
        ASSERT_GT(vertices, 0);
        ASSERT_LE(vertices, 65535);
        ASSERT_GT(indices, 0);
        // The index count must be whole triangles.
        EXPECT_EQ(indices % 3, 0);
        const DataNode* decl = node.FindChild("DECL");
        ASSERT_TRUE(decl);
        ASSERT_EQ(decl->GetDataSize(), 256);
        // Position, normal, two texture coordinate sets, and for bump meshes tangent and
        // binormal; then the end marker and zeros.
        const bool bump = mesh.stride == 64;
        // Stride decides the layout: 40 for plain meshes, 64 for bump meshes; any other stride
        // fails.
        ASSERT_TRUE(mesh.stride == 40 || bump) << mesh.stride;
        const uint8_t expected[][8] = {{0, 0, 0, 0, 2, 0, 0, 0},   {0, 0, 12, 0, 2, 0, 3, 0}, {0, 0, 24, 0, 1, 0, 5, 0},
                                       {0, 0, 32, 0, 1, 0, 5, 1},  {0, 0, 40, 0, 2, 0, 6, 0}, {0, 0, 52, 0, 2, 0, 7, 0}};
        // The first four or six rows of expected, then the end marker, then zeros to byte 256. A
        // bump mesh has six elements, so the marker fills bytes 48 to 55 and zeros run from 56.
        const int elements = bump ? 6 : 4;
        for (int e = 0; e < elements; ++e)
            EXPECT_EQ(std::memcmp(decl->GetData() + e * 8, expected[e], 8), 0) << "element " << e;
        const uint8_t end[8] = {0xFF, 0, 0, 0, 17, 0, 0, 0};
        EXPECT_EQ(std::memcmp(decl->GetData() + elements * 8, end, 8), 0);
        for (int i = (elements + 1) * 8; i < 256; ++i)
            ASSERT_EQ(decl->GetData()[i], 0) << i;
        // Vertex data must be exactly count times stride: 100 bump vertices need 6400 bytes.
        EXPECT_EQ(node.FindChild("Verts")->GetDataSize(), vertices * mesh.stride);
        EXPECT_EQ(node.FindChild("Indexes")->GetDataSize(), indices * 2);
        // Every index must name an existing vertex.
        for (uint16_t index : mesh.indices)
            ASSERT_LT(index, vertices);
    }
}

TEST_P(SceneFilesTest, AdjacencyIsSymmetricAndWindingAgreesWithNormals)
{
    ASSERT_TRUE(scene().root);
    for (const Mesh& mesh : scene().meshes)
    {
        SCOPED_TRACE(mesh.name);
        const size_t triangles = mesh.indices.size() / 3;
        // Three neighbour entries per triangle, one per edge.
        ASSERT_EQ(mesh.adjacency.size(), triangles * 3);
        for (size_t t = 0; t < triangles; ++t)
        {
            for (int e = 0; e < 3; ++e)
            {
                const uint32_t other = mesh.adjacency[t * 3 + size_t(e)];
                // 0xFFFFFFFF marks an edge without a neighbour.
                if (other == 0xFFFFFFFFu)
                    continue;
                ASSERT_LT(other, triangles);
                // Counts the neighbour's entries that point back; at least one is required, and
                // two shared edges are allowed.
                int back = 0;
                for (int f = 0; f < 3; ++f)
                    back += mesh.adjacency[size_t(other) * 3 + size_t(f)] == t;
                ASSERT_GE(back, 1) << "triangle " << t << " lists " << other << ", which does not list it";
            }
            // cross(v1 - v0, v2 - v0) points to the side the vertex normals point to.
            float p[3][3], n[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k)
            {
                const uint16_t v = mesh.indices[t * 3 + size_t(k)];
                for (int c = 0; c < 3; ++c)
                {
                    p[k][c] = mesh.At(v, c);
                    // Floats 3 to 5 are the normal; the three are summed without normalising,
                    // since only the sign of the dot product below matters.
                    n[c] += mesh.At(v, 3 + c);
                }
            }
            const float a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const float b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const float cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            const float area = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
            // Triangles whose cross product is shorter than 1e-4 are skipped, as their direction
            // is unreliable.
            if (area < 1e-4f)
                continue;
            ASSERT_GT(cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2], 0) << "triangle " << t;
        }
    }
}

TEST_P(SceneFilesTest, NodesCarryTransformsAndTheirOwnUnlitProps)
{
    ASSERT_TRUE(scene().root);
    std::set<std::string> names;
    for (const DataNode* node : Definitions(*scene().root))
    {
        const std::string name = Name(*node);
        SCOPED_TRACE(name);
        // Names go in lowercased; insert reports false on a repeat, so "Wall" and "wall" collide.
        EXPECT_TRUE(names.insert(Lower(name)).second) << "names are unique without regard to letter case";
        EXPECT_NE(name[0], '~');
        EXPECT_FALSE(node->FindChild("Bounds"));
        EXPECT_TRUE(Type(*node) == "Mesh" || Type(*node) == "Node") << Type(*node);
        for (const char* key : {"NodeTM", "ObjectTM"})
        {
            const DataNode* matrix = node->FindChild(key);
            ASSERT_TRUE(matrix) << key;
            // 68 bytes: sixteen floats, then a 4-byte value at offset 64 that must be zero.
            ASSERT_EQ(matrix->GetDataSize(), 68);
            EXPECT_EQ(Type(*matrix), "matrix");
            uint32_t kind = 1;
            std::memcpy(&kind, matrix->GetData() + 64, 4);
            EXPECT_EQ(kind, 0u);
        }
        // Vertices lie in world space: both transforms are the identity, except the placement
        // (a translation) of lamp markers and planes.
        const std::array<float, 16> nodeTM = stage::Matrix(*node, "NodeTM");
        const std::array<float, 16> objectTM = stage::Matrix(*node, "ObjectTM");
        const bool placed = name.find("Lamp") != std::string::npos || name.find("Plane") != std::string::npos;
        for (int i = 0; i < 16; ++i)
        {
            // Row-major 4 x 4 identity has its ones at 0, 5, 10 and 15, which is i % 5 == 0.
            const float identity = i % 5 == 0 ? 1.0f : 0.0f;
            EXPECT_EQ(objectTM[size_t(i)], identity) << "ObjectTM " << i;
            // Nodes whose names contain Lamp or Plane may differ only in the last four entries,
            // where their translation sits.
            if (!placed || i < 12)
            {
                EXPECT_EQ(nodeTM[size_t(i)], identity) << "NodeTM " << i;
            }
        }
        const DataNode* props = node->FindChild("Props");
        ASSERT_TRUE(props);
        EXPECT_EQ(Text(props->FindChild("Lit")), "0");
        for (const DataNode* prop : Children(props))
        {
            // Array props hold string items named by position: "0", "1", "2" and on.
            if (Type(*prop) == "array")
            {
                const std::vector<DataNode*> items = Children(prop);
                for (size_t i = 0; i < items.size(); ++i)
                {
                    EXPECT_EQ(Name(*items[i]), std::to_string(i));
                    EXPECT_EQ(Type(*items[i]), "string");
                }
            }
            else
            {
                EXPECT_EQ(Type(*prop), "string") << Name(*prop);
            }
        }
    }
}

TEST_P(SceneFilesTest, MaterialsAreNamedAndLaidOutAsTheLoaderReadsThem)
{
    ASSERT_TRUE(scene().root);
    // "M07_wood" and "M123_stone" match; "M7_wood" and "M07_Wood" do not.
    const std::regex named("M[0-9]{2,3}_[a-z]+");
    std::set<std::string> defined;
    for (const DataNode* material : Children(scene().root->FindChild("Materials")))
    {
        const std::string name = Name(*material);
        SCOPED_TRACE(name);
        defined.insert(name);
        EXPECT_EQ(Type(*material), "Material");
        // A name is read as a blend operation: only the glow's may contain such a word.
        const std::string lower = Lower(name);
        // Substrings are matched without case, so a name such as "M01_padding" contains "add" and
        // fails as well.
        const bool blends = lower.find("lightmap") != std::string::npos || lower.find("modulate") != std::string::npos ||
                            lower.find("add") != std::string::npos || lower.find("chrome") != std::string::npos;
        EXPECT_EQ(blends, name == "GlowAdd");
        EXPECT_TRUE(name == "GlowAdd" || std::regex_match(name, named));
        if (const DataNode* layers = material->FindChild("Materials"))
        {
            const std::vector<DataNode*> sub = Children(layers);
            // A two-layer material must be Base with sub id 0 followed by LightMap with sub id 1.
            ASSERT_EQ(sub.size(), 2u);
            EXPECT_EQ(Name(*sub[0]), "Base");
            EXPECT_EQ(stage::Int(*sub[0], "MaterialSubId"), 0);
            EXPECT_EQ(Name(*sub[1]), "LightMap");
            EXPECT_EQ(stage::Int(*sub[1], "MaterialSubId"), 1);
            const DataNode* page = sub[1]->FindChild("Textures")->FindChild("Diffuse");
            ASSERT_TRUE(page);
            EXPECT_TRUE(std::regex_match(Text(page->FindChild("FileName")), std::regex("lm0[0-7]\\.png")));
            const DataNode* bump = sub[0]->FindChild("Textures")->FindChild("Bump");
            if (bump)
            {
                float amount = 0;
                // Amount is read as a 4-byte float and must be from 0.3 to 1; a base layer with a
                // bump map may not also have Reflect.
                ASSERT_TRUE(bump->GetChildData("Amount", &amount, 4));
                EXPECT_GE(amount, 0.3f);
                EXPECT_LE(amount, 1.0f);
                EXPECT_FALSE(sub[0]->FindChild("Textures")->FindChild("Reflect"));
            }
        }
        else
        {
            // A single-layer material must have its diffuse map directly under Textures.
            ASSERT_TRUE(material->FindChild("Textures"));
            ASSERT_TRUE(material->FindChild("Textures")->FindChild("Diffuse"));
        }
    }
    // Every mesh must name a material defined in the file.
    for (const Mesh& mesh : scene().meshes)
        EXPECT_TRUE(defined.count(Text(mesh.node->FindChild("MaterialName")))) << mesh.name;
}

// Where the engine finds a scene's texture: the scene's own folder first, then (for the
// village, loaded after the saver has added them) Media/Txt and Media/LightMap.
std::filesystem::path Find(const std::string& sceneFile, const std::string& fileName)
{
    // For city.UDF the scene's own folder is Media itself. An empty path means the file is in none
    // of the folders.
    std::vector<std::filesystem::path> folders = {(stage::Media() / sceneFile).parent_path()};
    if (sceneFile == "city.UDF")
    {
        folders.push_back(stage::Media() / "Txt");
        folders.push_back(stage::Media() / "LightMap");
    }
    for (const std::filesystem::path& folder : folders)
        if (std::filesystem::exists(folder / fileName))
            return folder / fileName;
    return {};
}

// Collects every FileName at any depth below node, in depth-first order.
void FileNames(const DataNode* node, std::vector<std::string>& out)
{
    for (const DataNode* child : Children(node))
    {
        if (Name(*child) == "FileName")
            out.push_back(Text(child));
        FileNames(child, out);
    }
}

TEST_P(SceneFilesTest, EveryFileNameIsFoundWhereTheEngineSearches)
{
    ASSERT_TRUE(scene().root);
    std::vector<std::string> files;
    FileNames(scene().root->FindChild("Materials"), files);
    for (const DataNode* node : Definitions(*scene().root))
        if (const DataNode* props = node->FindChild("Props"))
            if (const DataNode* texture = props->FindChild("Texture"))
                files.push_back(Text(texture));
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files)
    {
        // Names must be bare, with no folder part.
        EXPECT_EQ(file.find('/'), std::string::npos) << file << ": a bare name";
        EXPECT_FALSE(Find(GetParam(), file).empty()) << file;
        // "glow.png" gives "glow.ts"; that file in any searched folder would be loaded instead.
        const std::filesystem::path ts = std::filesystem::path(file).replace_extension(".ts");
        EXPECT_TRUE(Find(GetParam(), ts.string()).empty()) << ts << " would replace " << file;
    }
}

// The suffix is SkyBox when the path contains "sky" and Village otherwise.
INSTANTIATE_TEST_SUITE_P(Scenes, SceneFilesTest, testing::Values("city.UDF", "skybox/skybox.UDF"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).find("sky") != std::string::npos ? "SkyBox" : "Village";
                         });

class VillageSceneTest : public testing::Test
{
protected:
    // Uses the same cache as SceneFilesTest, so the village is loaded once for both suites.
    Scene& village() { return SceneFilesTest::Get("city.UDF"); }
};

TEST_F(VillageSceneTest, LampsPlanesAndSnowAreWhereTheSaverLooks)
{
    ASSERT_TRUE(village().root);
    int lamps = 0, planes = 0;
    std::map<std::string, int> groups;
    for (const Mesh& mesh : village().meshes)
    {
        SCOPED_TRACE(mesh.name);
        const DataNode& props = *mesh.node->FindChild("Props");
        if (mesh.name.find("Lamp") != std::string::npos)
        {
            ++lamps;
            EXPECT_TRUE(mesh.rootChild);
            // Names such as Lamp_4, LampA_12 and LampB_3; the group is the text before the first
            // underscore.
            EXPECT_TRUE(std::regex_match(mesh.name, std::regex("Lamp(A|B)?_[0-9]+")));
            ++groups[mesh.name.substr(0, mesh.name.find('_'))];
            EXPECT_EQ(Text(mesh.node->FindChild("MaterialName")), "GlowAdd");
            EXPECT_EQ(Text(props.FindChild("ZWrite")), "0");
            EXPECT_EQ(Text(props.FindChild("Blend")), "additive");
            EXPECT_EQ(mesh.vertices, 4u);
            // The glow stands above the ground, where a lantern hangs.
            EXPECT_GT(mesh.nodeTM[13], 20);
        }
        if (mesh.name.find("Plane") != std::string::npos)
        {
            ++planes;
            EXPECT_TRUE(mesh.rootChild);
            EXPECT_TRUE(std::regex_match(mesh.name, std::regex("BackdropPlane_[0-9]+")));
            EXPECT_EQ(Text(props.FindChild("AlphaOrder")), "1");
            EXPECT_EQ(Text(props.FindChild("ZWrite")), "0");
            // Horizontal distance from the origin, from entries 12 and 14 (x and z); it must lie
            // between 2600 and 3200.
            const float distance = std::hypot(mesh.nodeTM[12], mesh.nodeTM[14]);
            EXPECT_GT(distance, 2600);
            EXPECT_LT(distance, 3200);
            const DataNode* material = village().root->FindChild("Materials")->FindChild(
                String(Text(mesh.node->FindChild("MaterialName")).c_str()));
            ASSERT_TRUE(material);
            EXPECT_TRUE(material->FindChild("TwoSided"));
        }
    }
    EXPECT_GE(lamps, 30);
    EXPECT_LE(lamps, 50);
    EXPECT_GT(groups["LampA"], 5);
    EXPECT_GT(groups["LampB"], 5);
    // The "Lamp" group counts names with no letter, such as Lamp_5.
    EXPECT_GE(groups["Lamp"], 1);
    EXPECT_EQ(planes, 12);

    int snow = 0;
    for (const DataNode* node : Definitions(*village().root))
    {
        // Matched without case, so a node named in other letter case is still found and then fails
        // the exact name check.
        if (Lower(Name(*node)) != "snowgenerator")
            continue;
        ++snow;
        EXPECT_EQ(Name(*node), "SnowGenerator");
        EXPECT_EQ(Type(*node), "Node");
        const DataNode& props = *node->FindChild("Props");
        EXPECT_EQ(Text(props.FindChild("NodeType")), "ParticleEmitter");
        EXPECT_EQ(Text(props.FindChild("Texture")), "snowflake.png");
        EXPECT_EQ(Text(props.FindChild("ZWrite")), "0");
        EXPECT_EQ(Text(props.FindChild("ParticleLife")), "20000");
        EXPECT_EQ(Text(props.FindChild("IterationAccuracy")), "1");
        const std::vector<DataNode*> emit = Children(props.FindChild("EmitDir"));
        ASSERT_EQ(emit.size(), 3u);
        // The second of EmitDir's three components must be -1.
        EXPECT_EQ(Text(emit[1]), "-1");
        std::vector<std::string> start, end;
        for (const DataNode* c : Children(props.FindChild("StartColor")))
            start.push_back(Text(c));
        for (const DataNode* c : Children(props.FindChild("EndColor")))
            end.push_back(Text(c));
        EXPECT_EQ(start.size(), 4u);
        // Start and end colours must be the same four values.
        EXPECT_EQ(start, end);
    }
    EXPECT_EQ(snow, 1);
}

TEST_F(VillageSceneTest, StaysWithinTheFrameRateBudgets)
{
    ASSERT_TRUE(village().root);
    size_t triangles = 0, vertices = 0;
    uint64_t bytes = 0;
    for (const Mesh& mesh : village().meshes)
    {
        triangles += mesh.indices.size() / 3;
        vertices += mesh.vertices;
        // 40 bytes per vertex for every mesh, 72 more for bump meshes, and 4 bytes per index once
        // a mesh reaches 32768 vertices, otherwise 2. A 1000-vertex bump mesh with 3000 indices
        // gives 40000 + 72000 + 6000 = 118000 bytes.
        bytes += uint64_t(mesh.vertices) * 40 + (mesh.stride == 64 ? uint64_t(mesh.vertices) * 72 : 0) +
                 mesh.indices.size() * (mesh.vertices >= 32768 ? 4 : 2);
    }
    EXPECT_LE(triangles, 150000u);
    EXPECT_LE(vertices, 200000u);
    EXPECT_LE(village().meshes.size(), 1000u);
    EXPECT_LE(bytes, 12000000u);
    // And it is a village, not a placeholder.
    EXPECT_GT(triangles, 40000u);
}

TEST_F(VillageSceneTest, SkyBoxIsSixInwardFacesAroundTheEye)
{
    Scene& sky = SceneFilesTest::Get("skybox/skybox.UDF");
    ASSERT_TRUE(sky.root);
    ASSERT_EQ(sky.meshes.size(), 6u);
    for (const Mesh& mesh : sky.meshes)
    {
        SCOPED_TRACE(mesh.name);
        const DataNode& props = *mesh.node->FindChild("Props");
        EXPECT_EQ(Text(props.FindChild("ZWrite")), "0");
        for (uint32_t v = 0; v < mesh.vertices; ++v)
        {
            const auto p = mesh.Position(v);
            // Every vertex lies on the cube of half-size 50: its largest absolute coordinate is
            // exactly 50.
            EXPECT_FLOAT_EQ(std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])}), 50.0f);
            // Normals face the eye at the middle.
            EXPECT_LT(p[0] * mesh.At(v, 3) + p[1] * mesh.At(v, 4) + p[2] * mesh.At(v, 5), 0);
        }
        const DataNode* material = sky.root->FindChild("Materials")->FindChild(
            String(Text(mesh.node->FindChild("MaterialName")).c_str()));
        ASSERT_TRUE(material);
        const DataNode* map = material->FindChild("Textures")->FindChild("Diffuse");
        // Diffuse maps use Mirror addressing in both directions.
        EXPECT_EQ(Text(map->FindChild("TexAddrU")), "Mirror");
        EXPECT_EQ(Text(map->FindChild("TexAddrV")), "Mirror");
    }
}

}  // namespace
