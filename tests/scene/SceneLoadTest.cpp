// Scenes written with the media tools' writer and loaded without a device:
// the root keys, lights, nodes and their transforms, materials and the
// states nodes set, shapes, animation keys and bones.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SceneFiles.h"
#include "foundation/StringPrinter.h"
#include "render/Light.h"
#include "scene/AnimationController.h"
#include "scene/Scene.h"

using namespace scene_test;

namespace
{

// Each Load encodes a root, keeps the encoded bytes in images until the fixture is destroyed, and
// loads those bytes into the one scene. Several Loads in one test therefore add to the same scene.
class SceneLoadTest : public ::testing::Test
{
protected:
    // Writes the root and loads it into the scene.
    bool Load(const UdfNode& root, const SceneLoadOptions* options = nullptr)
    {
        // Loads from the last pushed buffer, not from a temporary, so the bytes handed to InMemory
        // stay owned by the fixture.
        images.push_back(Encode(root));
        return scene.Load(InMemory(images.back()), options);
    }
    // An unnamed, untyped directory is the top of every file these tests write. Keys added to it
    // become the scene's lights, nodes, cameras and materials.
    static UdfNode Root() { return UdfNode::Directory("", ""); }

    // Searches the whole tree under the scene root and returns null when no node has the name,
    // which is why callers assert before they dereference. Lookups match names regardless of
    // letter case, so "church" finds "Church".
    SceneNode* Node(const char* name) { return scene.GetRoot()->FindByName(String(name)); }

    std::vector<std::vector<uint8_t>> images;
    Scene scene;
};

// With no keys, nothing is created and the default material still has a lit first layer.
TEST_F(SceneLoadTest, ARootWithoutKeysLoadsAnEmptyScene)
{
    ASSERT_TRUE(Load(Root()));
    EXPECT_EQ(scene.GetRoot()->GetChildren().count, 0);
    EXPECT_EQ(scene.GetLights().Count(), 0);
    EXPECT_EQ(scene.GetMaterialLibrary().count, 0);
    EXPECT_TRUE(scene.GetDefaultMaterial().layers[0].lit);
}

// Neither a buffer that lacks the file format nor a path that does not exist loads, and the root
// gains no children from either attempt.
TEST_F(SceneLoadTest, AFileThatIsNoSceneFileFailsAndChangesNothing)
{
    const std::vector<uint8_t> text{'n', 'o', 't', ' ', 'U', 'D', 'F'};
    EXPECT_FALSE(scene.Load(InMemory(text), nullptr));
    EXPECT_FALSE(scene.Load(FileRef("/nonexistent/village.UDF"), nullptr));
    EXPECT_EQ(scene.GetRoot()->GetChildren().count, 0);
}

// Before any load the flags are OptimizeMeshes and SaveNormalMaps. Passing options replaces them
// whole rather than adding to them, so only SkipReflectAndBump remains.
TEST_F(SceneLoadTest, TheLoadOptionsReplaceTheScenesOwn)
{
    EXPECT_EQ(scene.GetLoadOptions().flags, SceneLoadOptions::OptimizeMeshes | SceneLoadOptions::SaveNormalMaps);
    SceneLoadOptions options;
    options.animationName = "Tour";
    options.flags = SceneLoadOptions::SkipReflectAndBump;
    ASSERT_TRUE(Load(Root(), &options));
    EXPECT_EQ(scene.GetLoadOptions().animationName, "Tour");
    EXPECT_EQ(scene.GetLoadOptions().flags, SceneLoadOptions::SkipReflectAndBump);
}

// The directory's type word (PointLight, SpotLight and so on) chooses the light type. The white
// Specular written here is checked later to show it is not carried onto the light.
UdfNode LightDefinition(const std::string& name, const std::string& type, const Rows& nodeTM)
{
    UdfNode light = UdfNode::Directory(name, type);
    AddMatrix(light, "NodeTM", nodeTM);
    AddMatrix(light, "ObjectTM", Identity());
    light.AddInt("Active", 1);
    light.AddColor("Specular", 1, 1, 1, 1);
    return light;
}

// AddColor's arguments read as alpha, red, green, blue, so the ambient's green is 0.2 and the
// lamp's diffuse green is 0.5. Five definitions give three lights: the OmniLight type is not
// recognised, and reading stops there, so "After" never loads.
TEST_F(SceneLoadTest, LightsArePlacedAndEndAtAnUnknownType)
{
    UdfNode root = Root();
    root.AddColor("AmbColor", 1.0f, 0.1f, 0.2f, 0.3f);
    UdfNode& lights = root.AddDirectory("Lights", "");
    UdfNode& lamp = lights.Add(LightDefinition("Lamp", "PointLight", Translation(1, 2, 3)));
    lamp.AddColor("Diffuse", 1.0f, 1.0f, 0.5f, 0.25f);
    lamp.AddReal("AttStart", 4.0f);
    lamp.AddReal("AttEnd", 50.0f);
    // Turned a quarter about x: the light's downward axis points along -z.
    const Rows quarterAboutX{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 5, 6, 7, 1};
    UdfNode& spot = lights.Add(LightDefinition("Spot", "SpotLight", quarterAboutX));
    spot.AddReal("AttStart", 0.0f);
    spot.AddReal("HotSpot", 0.5f);
    spot.AddReal("FallOff", 0.7f);
    lights.Add(LightDefinition("Sun", "DirLight", Identity()));
    lights.Add(LightDefinition("Glow", "OmniLight", Identity()));
    lights.Add(LightDefinition("After", "PointLight", Identity()));
    ASSERT_TRUE(Load(root));

    const LightSet& set = scene.GetLights();
    EXPECT_EQ(set.GetAmbient().g, 0.2f);
    ASSERT_EQ(set.Count(), 3);
    // Lights() is a linked list in file order: Lamp, then Spot, then Sun.
    const auto* entry = set.Lights().first;
    const Light& point = *entry->key;
    EXPECT_EQ(point.GetName(), "Lamp");
    EXPECT_EQ(point.GetType(), D3DLIGHT_POINT);
    EXPECT_EQ(point.GetPosition(), Vector3(1, 2, 3));
    // AttStart 4 becomes a linear factor of 1/4 = 0.25 with no constant or squared term, and
    // AttEnd 50 becomes the range.
    EXPECT_EQ(point.GetAttenuation(), Vector3(0, 0.25f, 0));
    EXPECT_EQ(point.GetRange(), 50.0f);
    EXPECT_EQ(point.GetDiffuse().g, 0.5f);
    EXPECT_EQ(point.GetSpecular().r, 0.0f) << "a light definition's specular colour does not reach the light";

    const Light& spotLight = *entry->next->key;
    EXPECT_EQ(spotLight.GetType(), D3DLIGHT_SPOT);
    EXPECT_EQ(spotLight.GetPosition(), Vector3(5, 6, 7));
    // The matrix's second row, (0, 0, 1), is where y goes, so the light's -y axis becomes (0, 0,
    // -1).
    EXPECT_NEAR(spotLight.GetDirection().z, -1.0f, 1e-6f);
    EXPECT_EQ(spotLight.GetTheta(), 0.5f);
    EXPECT_EQ(spotLight.GetPhi(), 0.7f);
    // With no AttEnd the range stays 0.
    EXPECT_EQ(spotLight.GetAttenuation(), PointLight().GetAttenuation()) << "AttStart 0 keeps the default";
    EXPECT_EQ(spotLight.GetRange(), 0.0f);

    const Light& sun = *entry->next->next->key;
    EXPECT_EQ(sun.GetType(), D3DLIGHT_DIRECTIONAL);
    // With identity matrices a directional light points down -y.
    EXPECT_NEAR(sun.GetDirection().y, -1.0f, 1e-6f);
}

// Props set the node's own material states and are kept as properties, and a child definition
// inherits its parent's Props. Nodes under "Cameras" go to a separate cameras root.
TEST_F(SceneLoadTest, NodesTakeTheirNamesTypesPropsBoundsAndChildren)
{
    UdfNode root = Root();
    UdfNode& children = root.AddDirectory("Children", "");
    UdfNode& house = children.Add(NodeDefinition("House", "Node", {{"Lit", "0"}, {"AlphaOrder", "7"}}));
    // Six floats: the first three are the box centre, the last three its size. A Bounds leaf also
    // sets OptionExplicitBounds.
    house.AddLeaf("Bounds", "", [] {
        std::vector<uint8_t> bytes;
        for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
            varnholm::media::AppendFloat(bytes, v);
        return bytes;
    }());
    house.AddDirectory("Children", "").Add(NodeDefinition("~Window", "Dummy", {{"Glass", "1"}}));
    house.Find("Children")->Add(NodeDefinition("Door", "Dummy"));
    root.AddDirectory("Cameras", "").Add(NodeDefinition("Camera01", "Camera"));
    ASSERT_TRUE(Load(root));

    SceneNode* loaded = Node("House");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetTypeName(), "Node");
    EXPECT_TRUE(loaded->GetOptions().Test(SceneNode::OptionExplicitBounds));
    EXPECT_EQ(loaded->GetExplicitBounds().centre, Vector3(1, 2, 3));
    EXPECT_EQ(loaded->GetExplicitBounds().size, Vector3(4, 5, 6));
    EXPECT_FALSE(loaded->GetMaterial().layers[0].lit) << "a plain node's material takes its Props states";
    // AlphaOrder "7", a number, becomes the node's user value.
    EXPECT_EQ(loaded->GetUserData(), 7);
    String lit;
    // Property names match without regard to case: "LIT" finds "Lit".
    EXPECT_TRUE(loaded->GetProperties().GetChildValue(String("LIT"), lit));

    // FindChild also ignores case, while GetName keeps the spelling from the file.
    SceneNode* window = loaded->FindChild(String("~window"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetName(), "~Window");
    EXPECT_TRUE(window->GetOptions().Test(SceneNode::OptionOcclusionCandidate));
    EXPECT_FALSE(loaded->GetOptions().Test(SceneNode::OptionOcclusionCandidate));
    EXPECT_FALSE(window->GetMaterial().layers[0].lit) << "inherited from the house's Props";
    SceneNode* door = loaded->FindChild(String("Door"));
    ASSERT_NE(door, nullptr);
    // Door and Window share the house as parent, yet only Window carries Props of its own. Door
    // keeps the default lit layer.
    EXPECT_TRUE(door->GetMaterial().layers[0].lit) << "a definition without Props inherits nothing";

    EXPECT_NE(scene.GetCamerasRoot()->FindChild(String("Camera01")), nullptr);
    // A camera is reachable from the cameras root only, never by searching the main tree.
    EXPECT_EQ(scene.GetRoot()->FindByName(String("Camera01")), nullptr);
}

// Church and CHURCH collapse into one node. The first keeps its name and type, the second adds its
// Props and children, and its pose replaces the first's, leaving a single pose.
TEST_F(SceneLoadTest, SiblingsDifferingInCaseGiveOneNodeThatStillReadsItsOwnKeys)
{
    UdfNode root = Root();
    UdfNode& children = root.AddDirectory("Children", "");
    children.Add(NodeDefinition("Church", "Node", {{"Face", "XY"}}));
    UdfNode& second = children.Add(NodeDefinition("CHURCH", "Dummy", {{"Bell", "1"}}, Translation(0, 9, 0)));
    second.AddDirectory("Children", "").Add(NodeDefinition("Tower", "Node"));
    ASSERT_TRUE(Load(root));

    ASSERT_EQ(scene.GetRoot()->GetChildren().count, 1);
    SceneNode* church = Node("church");
    EXPECT_EQ(church->GetName(), "Church");
    EXPECT_EQ(church->GetTypeName(), "Node");
    String bell;
    EXPECT_TRUE(church->GetProperties().GetChildValue(String("Bell"), bell));
    EXPECT_EQ(church->GetTransform(false).GetPosition(), Vector3(0, 9, 0))
        << "the second definition's pose replaces the first and, still the only one, is applied";
    EXPECT_EQ(church->GetPoses().count, 1);
    EXPECT_NE(church->FindChild(String("Tower")), nullptr);
}

// Each case adds its offset to the y-scale entry (m[1][1]) of an otherwise identity ObjectTM. An
// offset of 0.01 still counts as identity and no object transform is kept, while 0.02 is kept.
TEST_F(SceneLoadTest, AnObjectTransformNeedsADifferenceAboveAHundredth)
{
    const struct
    {
        float offset;
        bool hasObjectTransform;
    } cases[] = {{0.0f, false}, {0.01f, false}, {0.02f, true}};
    UdfNode root = Root();
    UdfNode& children = root.AddDirectory("Children", "");
    for (const auto& c : cases)
    {
        // std::to_string gives "0.000000", "0.010000" and "0.020000", so each case gets its own
        // node name.
        UdfNode node = UdfNode::Directory("Offset" + std::to_string(c.offset), "Node");
        AddMatrix(node, "NodeTM", Translation(1, 0, 0));
        Rows objectTM = Identity();
        objectTM[5] += c.offset;
        AddMatrix(node, "ObjectTM", objectTM);
        children.Add(node);
    }
    ASSERT_TRUE(Load(root));
    for (const auto& c : cases)
    {
        SceneNode* node = Node(("Offset" + std::to_string(c.offset)).c_str());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetTransform(false).GetPosition(), Vector3(1, 0, 0));
        const Matrix& objectBase = node->GetObjectTransform(false).GetBaseMatrix();
        // An object base still at 1 on m[1][1] means the loader kept no object transform for that
        // node.
        EXPECT_EQ(objectBase.m[1][1] != 1.0f, c.hasObjectTransform) << c.offset;
    }
}

// Claimed's sixteen floats scale by 2, followed by a kind word. Short gets only the first 60
// bytes, that is fifteen floats.
TEST_F(SceneLoadTest, FileMatricesAreTakenAsGeneralMatricesWhateverTheirKindWord)
{
    UdfNode root = Root();
    UdfNode node = UdfNode::Directory("Claimed", "Node");
    // A scale by 2 whose kind word claims "identity".
    std::vector<uint8_t> bytes;
    for (float v : {2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        varnholm::media::AppendFloat(bytes, v);
    varnholm::media::AppendUint32(bytes, 7);
    node.AddLeaf("NodeTM", "matrix", bytes);
    node.AddLeaf("ObjectTM", "matrix", bytes);
    UdfNode shortMatrix = UdfNode::Directory("Short", "Node");
    // Fifteen floats are too few, so this NodeTM counts as absent and the node gets no pose at
    // all.
    shortMatrix.AddLeaf("NodeTM", "matrix", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 60));
    AddMatrix(shortMatrix, "ObjectTM", Identity());
    root.AddDirectory("Children", "").Add(node);
    root.Find("Children")->Add(shortMatrix);
    ASSERT_TRUE(Load(root));

    SceneNode* claimed = Node("Claimed");
    // The scale comes from the floats, not from the kind word that follows them.
    EXPECT_EQ(claimed->GetTransform(false).GetScale(), Vector3(2, 2, 2));
    const Matrix objectBase = claimed->GetObjectTransform(false).GetBaseMatrix();
    EXPECT_EQ(objectBase.kind, Matrix::KindGeneral);
    // Multiplying by the identity must still give 2 at m[0][0]. If the product trusted a claimed
    // identity kind, it would return the other operand and lose the scale.
    const Matrix product = Matrix::Multiply(objectBase, Matrix::Identity);
    EXPECT_EQ(product.m[0][0], 2.0f) << "a product does not skip the matrix";
    EXPECT_EQ(Node("Short")->GetPoses().count, 0) << "a matrix of fewer than sixteen floats is absent";
}

// The second colour argument is red, given the alpha-first order, so each material is told apart
// by its diffuse red.
UdfNode MaterialDefinition(const std::string& name, float red)
{
    UdfNode material = UdfNode::Directory(name, "Material");
    material.AddColor("Diffuse", 1.0f, red, 0.0f, 0.0f);
    return material;
}

// Plaster has one layer. Roof's sub-materials place layers by MaterialSubId: 0 is the base, 1 is a
// light map, and 8 falls outside the eight layer slots.
TEST_F(SceneLoadTest, MaterialsFillOneLayerOrOneLayerPerSubMaterial)
{
    UdfNode root = Root();
    UdfNode& materials = root.AddDirectory("Materials", "");
    UdfNode& single = materials.Add(MaterialDefinition("Plaster", 0.5f));
    single.AddString("TwoSided", "x");
    single.AddReal("Opacity", 0.25f);
    UdfNode& layered = materials.AddDirectory("Roof", "Material");
    UdfNode& subs = layered.AddDirectory("Materials", "Material");
    UdfNode& base = subs.Add(MaterialDefinition("Base", 0.75f));
    base.AddInt("MaterialSubId", 0);
    UdfNode& lightMap = subs.Add(MaterialDefinition("LightMap", 0.125f));
    lightMap.AddInt("MaterialSubId", 1);
    UdfNode& stray = subs.Add(MaterialDefinition("Stray", 0.875f));
    stray.AddInt("MaterialSubId", 8);
    ASSERT_TRUE(Load(root));
    // A later file's definition of a name the library holds is skipped.
    UdfNode again = Root();
    again.AddDirectory("Materials", "").Add(MaterialDefinition("Plaster", 0.0f));
    // The second file redefines Plaster with red 0. The library keeps the first definition, so red
    // stays 0.5.
    ASSERT_TRUE(Load(again));

    MaterialSet plaster;
    ASSERT_TRUE(scene.GetMaterialLibrary().Find(String("Plaster"), plaster));
    EXPECT_EQ(plaster.layerCount, 1);
    EXPECT_EQ(plaster.layers[0].colors.GetDiffuse().r, 0.5f);
    // Any TwoSided string turns culling off. Roof has no TwoSided key and keeps counter-clockwise
    // culling.
    EXPECT_EQ(plaster.layers[0].cullMode, D3DCULL_NONE);
    EXPECT_EQ(plaster.layers[0].alpha, 0.25f);
    // The blend operation takes the material's own name.
    EXPECT_EQ(plaster.layers[0].blendOperation, "Plaster");
    EXPECT_TRUE(plaster.layers[0].lit);

    MaterialSet roof;
    ASSERT_TRUE(scene.GetMaterialLibrary().Find(String("Roof"), roof));
    // The light map folds into the base layer as its second stage.
    EXPECT_EQ(roof.layerCount, 1);
    EXPECT_EQ(roof.layers[0].colors.GetDiffuse().r, 0.75f);
    EXPECT_EQ(roof.layers[0].cullMode, D3DCULL_CCW);
    EXPECT_EQ(roof.layers[0].stages[1].colorOp, D3DTOP_MODULATE2X);
    EXPECT_EQ(roof.layers[0].stages[1].texCoordIndex, 1u);
    for (const Material& layer : roof.layers)
        EXPECT_NE(layer.colors.GetDiffuse().r, 0.875f) << "a sub-material past the eighth layer goes nowhere";
}

// Plain nodes whose Props hold the states, and each node's layer 0 after loading.
class MaterialStatesTest : public SceneLoadTest
{
protected:
    const Material& LoadStates(const PropList& props)
    {
        const std::string name = "Node" + std::to_string(serial++);
        UdfNode root = Root();
        root.AddDirectory("Children", "").Add(NodeDefinition(name, "Node", props));
        EXPECT_TRUE(Load(root));
        node = Node(name.c_str());
        // The reference points into the node's material inside the scene. node is kept so tests
        // can read the node's other members.
        return node->GetMaterial().layers[0];
    }
    SceneNode* node = nullptr;
    int serial = 0;
};

TEST_F(MaterialStatesTest, DepthLightingAndOrderStatesTakeOnlyOne)
{
    // ZEnable "true" reads as false because only the text "1" counts as true. AlphaTest 128 sets
    // the reference value and allows alpha testing. EffectQuality is loaded but not checked here.
    const Material& layer = LoadStates({{"zWrite", "0"},
                                        {"ZEnable", "true"},
                                        {"SpecularEnable", "1"},
                                        {"LocalViewer", "1"},
                                        {"Lit", "0"},
                                        {"AlphaTest", "128"},
                                        {"AlphaOrder", "front"},
                                        {"EffectQuality", "high"}});
    EXPECT_EQ(layer.zWrite, 0u);
    EXPECT_EQ(layer.zEnable, 0u) << "any text but 1 means false";
    EXPECT_TRUE(layer.specularEnable);
    EXPECT_TRUE(layer.localViewer);
    EXPECT_FALSE(layer.lit);
    EXPECT_EQ(layer.alphaRef, 128u);
    EXPECT_TRUE(node->GetMaterial().alphaTestAllowed);
    // "front" is not a number, so the user value keeps its default of 0.
    EXPECT_EQ(node->GetUserData(), 0) << "an order that is no number leaves the user value";
}

TEST_F(MaterialStatesTest, FilterAndAddressWordsSetTheBaseMapAndUnknownWordsKeepIt)
{
    // Only stage 0's binding is affected. Words must match exactly, including letter case.
    const Material& layer = LoadStates({{"MinFilter", "point"},
                                        {"MagFilter", "guasquad"},
                                        {"MipFilter", "Point"},
                                        {"TexAddrU", "mirror"},
                                        {"TexAddrV", "clamp"},
                                        {"Blend", "additive"}});
    const TextureBinding& base = layer.stages[0].binding;
    EXPECT_EQ(base.minFilter, D3DTEXF_POINT);
    // The word is spelled "guasquad" here, and that spelling is the one that maps to the Gaussian
    // quad filter.
    EXPECT_EQ(base.magFilter, D3DTEXF_GAUSSIANQUAD);
    EXPECT_EQ(base.mipFilter, D3DTEXF_LINEAR) << "words match with their letter case";
    EXPECT_EQ(base.addressU, D3DTADDRESS_MIRROR);
    // "clamp" is not a recognised address word, so V keeps the default wrap.
    EXPECT_EQ(base.addressV, D3DTADDRESS_WRAP);
    // Blending comes from the material names: combining the layers overrides "Blend".
    EXPECT_FALSE(layer.alphaBlend);
}

// Each row lists the AlphaUse words and the expected stage 0 alpha operation, arguments and layer
// alpha. Two sources modulate, one source is selected as argument 1, and unknown words disable
// alpha. Any factor word makes the alpha 0.5.
TEST_F(MaterialStatesTest, AlphaUseSetsStageZerosAlphaSourceAfterTheLayersAreCombined)
{
    const struct
    {
        std::vector<std::string> words;
        D3DTEXTUREOP alphaOp;
        DWORD arg1;
        DWORD arg2;
        float alpha;
    } cases[] = {
        {{"texture", "diffuse"}, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 1.0f},
        {{"texture", "diffuse", "factor"}, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR, 0.5f},
        {{"DIFFUSE", "factor"}, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0.5f},
        {{"factor"}, D3DTOP_SELECTARG1, D3DTA_TFACTOR, 0, 0.5f},
        {{"diffuse"}, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0, 1.0f},
        {{"texture"}, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0, 1.0f},
        {{"nothing"}, D3DTOP_DISABLE, 0, 0, 1.0f},
    };
    for (const auto& c : cases)
    {
        const Material& layer = LoadStates({{"AlphaUse", PropValue(c.words)}});
        const TextureStage& stage = layer.stages[0];
        EXPECT_EQ(stage.alphaOp, c.alphaOp) << c.words.front() << " of " << c.words.size();
        // A zero in the table means that argument is not checked.
        if (c.arg1 != 0)
        {
            EXPECT_EQ(stage.alphaArgs[1], c.arg1) << c.words.front() << " of " << c.words.size();
        }
        if (c.arg2 != 0)
        {
            EXPECT_EQ(stage.alphaArgs[2], c.arg2) << c.words.front() << " of " << c.words.size();
        }
        EXPECT_EQ(layer.alpha, c.alpha) << c.words.front() << " of " << c.words.size();
    }
    // An explicit Alpha of 0.75 overrides the 0.5 that "factor" gives otherwise.
    EXPECT_EQ(LoadStates({{"AlphaUse", "factor"}, {"Alpha", "0.75"}}).alpha, 0.75f);
}

// LineNumVerts claims a million points, but the Line leaf holds six floats, two points, and only
// those two are stored. The one-byte LineClosed leaf reads back as the integer 1.
TEST_F(SceneLoadTest, AShapeKeepsOnlyThePointsItsLinesHold)
{
    UdfNode root = Root();
    UdfNode& shape = root.AddDirectory("Children", "").Add(NodeDefinition("Path", "Shape"));
    UdfNode& line = shape.AddDirectory("Lines", "").AddDirectory("Line01", "");
    line.AddInt("LineNumVerts", 1000000);
    std::vector<uint8_t> points;
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        varnholm::media::AppendFloat(points, v);
    line.AddLeaf("Line", "", points);
    line.AddLeaf("LineClosed", "", {1});
    ASSERT_TRUE(Load(root));

    Array<Vector3> stored;
    ASSERT_TRUE(Node("Path")->GetProperties().GetChildValue(String("ShapeLine"), stored));
    ASSERT_EQ(stored.Count(), 2);
    EXPECT_EQ(stored[1], Vector3(4, 5, 6));
    std::int32_t closed = 0;
    EXPECT_TRUE(Node("Path")->GetProperties().GetChildValue(String("LineClosed"), closed));
    EXPECT_EQ(closed, 1);
}

// A key is eight floats (32 bytes): time, x, y, z, then four zeros. Resizing cuts the tail, so a
// size of 28 drops the last float.
std::vector<uint8_t> KeyBytes(float time, float x, float y, float z, std::size_t size = 32)
{
    std::vector<uint8_t> bytes;
    for (float v : {time, x, y, z, 0.0f, 0.0f, 0.0f, 0.0f})
        varnholm::media::AppendFloat(bytes, v);
    bytes.resize(size);
    return bytes;
}

// Keys at times 0 and 10 are read. A second key at time 10 replaces the first, and the 28-byte key
// at time 20 stops reading, so the key at 30 is never reached.
TEST_F(SceneLoadTest, AnimationKeysFillTheirTracksUntilAShortKey)
{
    UdfNode root = Root();
    UdfNode& node = root.AddDirectory("Children", "").Add(NodeDefinition("Lamp", "Node"));
    UdfNode& animation = node.AddDirectory("Animation", "");
    // The directory type matters: "Sample" tracks are linear, and the "Bezier" scale track is not.
    UdfNode& position = animation.AddDirectory("Position", "Sample");
    position.AddLeaf("0", "", KeyBytes(0, 0, 0, 0));
    position.AddLeaf("1", "", KeyBytes(10, 1, 0, 0));
    position.AddLeaf("2", "", KeyBytes(10, 2, 0, 0));  // the same time: replaces
    position.AddLeaf("3", "", KeyBytes(20, 3, 0, 0, 28));
    position.AddLeaf("4", "", KeyBytes(30, 4, 0, 0));
    UdfNode& scale = animation.AddDirectory("Scale", "Bezier");
    scale.AddLeaf("0", "", KeyBytes(0, 1, 1, 1));
    SceneLoadOptions options;
    options.animationName = "Idle";
    ASSERT_TRUE(Load(root, &options));

    SceneNode* lamp = Node("Lamp");
    // The animation is loaded under the name given in the options, "Idle", and is found by that
    // name when bound.
    lamp->BindAnimation(1, String("Idle"), false);
    AnimationTrack* track = lamp->GetTracks().Find(1);
    ASSERT_NE(track, nullptr);
    auto* controller = dynamic_cast<AnimationController*>(track->GetSource().Get());
    ASSERT_NE(controller, nullptr);
    PositionTrack& positions = controller->GetPositionTrack();
    ASSERT_EQ(positions.GetKeyCount(), 2) << "the 28-byte key ends the track";
    Vector3 at;
    ASSERT_TRUE(positions.EvaluateVector(10.0f, at));
    // At time 10 the replacing key's x of 2 wins over the replaced key's 1.
    EXPECT_EQ(at.x, 2.0f);
    EXPECT_EQ(positions.GetFlags() & PositionTrack::FlagLinear, PositionTrack::FlagLinear);
    EXPECT_EQ(controller->GetScaleTrack().GetKeyCount(), 1);
    EXPECT_EQ(controller->GetScaleTrack().GetFlags() & ScaleTrack::FlagLinear, 0u);
    EXPECT_EQ(controller->GetRotationTrack().GetKeyCount(), 0);
}

// Rig holds a Bone, so the whole Rig subtree moves under the bones root. The main root keeps
// Ground and Tree, and Arm stays Rig's child.
TEST_F(SceneLoadTest, SubtreesWithBonesMoveToTheBonesRootWithTheirOffsets)
{
    UdfNode root = Root();
    UdfNode& children = root.AddDirectory("Children", "");
    children.Add(NodeDefinition("Ground", "Node"));
    UdfNode& rig = children.Add(NodeDefinition("Rig", "Node", {}, Translation(0, 1, 0)));
    rig.AddDirectory("Children", "").Add(NodeDefinition("Arm", "Bone", {}, Translation(2, 0, 0)));
    children.Add(NodeDefinition("Tree", "Node"));
    ASSERT_TRUE(Load(root));

    EXPECT_EQ(scene.GetRoot()->GetChildren().count, 2);
    EXPECT_EQ(Node("Rig"), nullptr);
    SceneNode* arm = scene.GetBonesRoot()->FindByName(String("Arm"));
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->GetParent()->GetName(), "Rig");
    EXPECT_EQ(scene.GetBonesRoot()->FindChild(String("Rig"))->GetParent(), scene.GetBonesRoot());
}

}  // namespace
