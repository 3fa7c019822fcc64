// Taking a small village tree apart, without a device: which children of the
// root become planes, which become lamp glows, which node is the snow
// generator, what stays, and who owns what was taken out.

#include "saver/VillageParts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/SearchPath.h"
#include "scene/CountedRenderable.h"

namespace
{

// The names of node's direct children, in the order ChildrenOf gives them, so a comparison checks
// order as well as membership.
std::vector<std::string> ChildNames(SceneNode& node)
{
    std::vector<std::string> names;
    for (SceneNode* child : ChildrenOf(node))
        names.emplace_back(child->GetName().Text());
    return names;
}

// Walks the entries by their next links for Count() steps from First(), since a const list cannot
// be rewound the way the by-value Names of StringListNames.h does it.
std::vector<std::string> Names(const List<SceneNode*>& nodes)
{
    std::vector<std::string> names;
    const auto* entry = nodes.First();
    for (int i = 0; i < nodes.Count(); ++i, entry = entry->next)
        names.emplace_back(entry->value->GetName().Text());
    return names;
}

// The names of the nodes the caller owns, in vector order.
std::vector<std::string> Names(const std::vector<std::unique_ptr<SceneNode>>& nodes)
{
    std::vector<std::string> names;
    for (const auto& node : nodes)
        names.emplace_back(node->GetName().Text());
    return names;
}

using NameList = std::vector<std::string>;

// Each test builds its tree under root. destroyed is declared before root, so it is still alive
// when root's end destroys the children that stayed and their CountedRenderables bump it.
class VillagePartsTest : public ::testing::Test
{
protected:
    // A child of parent (the root when null), at a position, with a user
    // value (the file's AlphaOrder) and a counted renderable.
    SceneNode* Add(const char* name, int userValue = 0, Vector3 position = Vector3(0, 0, 0),
                   SceneNode* parent = nullptr)
    {
        // The raw node goes to AddChild below and nothing in the fixture deletes it, so it dies
        // with whichever parent or owner it ends up with.
        auto* node = new SceneNode;
        node->SetName(String(name));
        node->SetUserData(userValue);
        node->GetTransform(true).SetPosition(position.x, position.y, position.z);
        // Each node's renderable counts its own destruction into destroyed, which is how the
        // ownership test counts dead nodes.
        node->SetRenderable(new CountedRenderable(&destroyed));
        (parent != nullptr ? parent : &root)->AddChild(node);
        return node;
    }

    // A node whose "NodeType" makes it a particle emitter that may use point
    // sprites.
    SceneNode* AddEmitter(const char* name, SceneNode* parent)
    {
        auto* node = new SceneNode;
        node->SetName(String(name));
        // Setting the NodeType property and then calling SetupFromProperties gives the node an
        // emitter renderable, which AsEmitter then reaches.
        node->GetProperties().SetChildValue(String("NodeType"), String("ParticleEmitter"));
        node->SetupFromProperties(SearchPath());
        // Point sprites start allowed, so a false argument to TakeOutSnowGenerator shows up as a
        // change on the emitter that is taken out.
        AsEmitter(node->GetRenderable())->SetPointSpritesAllowed(true);
        parent->AddChild(node);
        return node;
    }

    // The village of the tests, in child-map order.
    void BuildVillage()
    {
        // House1 has a Chimney grandchild, which must stay with its house. The other children mix
        // names and user values that are taken out with near misses that stay, as the first test
        // lists.
        SceneNode* house = Add("House1");
        Add("Chimney", 0, Vector3(0, 0, 0), house);
        Add("Plane01", 1, Vector3(0, -1, 0));
        Add("PlaneNoOrder", 0);
        Add("LampA1", 0, Vector3(1, 2, 3));
        Add("lampC3", 0);
        Add("LampB2", 5, Vector3(4, 5, 6));
        Add("StreetLamp", 0, Vector3(-7, 8, -9));
        Add("Plane02", -3);
        Add("House2");
    }

    // Renderable destructions, counted by every CountedRenderable made through Add.
    int destroyed = 0;
    SceneNode root;
    // Receives one glow per lamp from TakeApartVillage.
    ParticleEmitter lampEmitter;
};

TEST_F(VillagePartsTest, PlanesAndLampsLeaveTheRootAndTheRestStays)
{
    BuildVillage();
    VillageParts parts;
    TakeApartVillage(root, lampEmitter, parts);

    // Four of the nine children stay, in their old order.
    EXPECT_EQ(ChildNames(root), (NameList{"House1", "PlaneNoOrder", "lampC3", "House2"}));
    EXPECT_EQ(ChildNames(*root.FindChild(String("House1"))), NameList{"Chimney"});
    EXPECT_EQ(Names(parts.planes), (NameList{"Plane01", "Plane02"}));
    // ownedNodes keeps child-map order with planes and lamps interleaved, and the next test's
    // index checks rely on it: [0] is Plane01 and [1] to [3] are the three lamps.
    EXPECT_EQ(Names(parts.ownedNodes), (NameList{"Plane01", "LampA1", "LampB2", "StreetLamp", "Plane02"}));
    for (const auto& node : parts.ownedNodes)
    {
        EXPECT_EQ(node->GetParent(), nullptr) << node->GetName().Text();
        // Only the first material layer is checked; every node taken out is set to skip fog.
        EXPECT_TRUE(node->GetMaterial().layers[0].noFog) << node->GetName().Text();
    }
    // What stays is drawn by the village pass, fogged.
    for (SceneNode* node : ChildrenOf(root))
        EXPECT_FALSE(node->GetMaterial().layers[0].noFog) << node->GetName().Text();
}

TEST_F(VillagePartsTest, EachLampBecomesANeverEndingTwoByTwoGlowAtItsPosition)
{
    BuildVillage();
    VillageParts parts;
    TakeApartVillage(root, lampEmitter, parts);

    struct Expected
    {
        Vector3 position;
        int group;
    };
    // Positions are in lamp order. LampB2 has user value 5 yet group 1, so here the groups follow
    // the lamps' order rather than their user values.
    const std::vector<Expected> expected = {{{1, 2, 3}, 0}, {{4, 5, 6}, 1}, {{-7, 8, -9}, 2}};
    ASSERT_EQ(lampEmitter.GetParticles().Count(), 3);
    // The emitter's capacity is set to exactly the number of lamps.
    EXPECT_EQ(lampEmitter.GetMaxParticles(), 3);
    EXPECT_EQ(parts.lampGroups, (std::vector<int>{0, 1, 2}));
    const auto* glow = lampEmitter.GetParticles().First();
    for (std::size_t i = 0; i < expected.size(); ++i, glow = glow->next)
    {
        const Particle& p = glow->value;
        EXPECT_EQ(p.position.x, expected[i].position.x) << i;
        EXPECT_EQ(p.position.y, expected[i].position.y) << i;
        EXPECT_EQ(p.position.z, expected[i].position.z) << i;
        EXPECT_EQ(p.width, 2.0f);
        EXPECT_EQ(p.height, 2.0f);
        EXPECT_LT(p.lifetime, 0) << "a glow never expires";
        EXPECT_EQ(p.color.a, 1.0f);
        // Checks only that the velocity components sum to zero.
        EXPECT_EQ(p.velocity.x + p.velocity.y + p.velocity.z, 0.0f);
        // Each glow's texture rectangle spans a full unit in u and in v.
        EXPECT_EQ(p.textureRect.u2 - p.textureRect.u1, 1.0f);
        EXPECT_EQ(p.textureRect.v2 - p.textureRect.v1, 1.0f);
    }

    // Every glow is drawn with the first lamp's material, its alpha from
    // the glow texture times the glow's colour.
    ASSERT_EQ(parts.lampMaterial, &parts.ownedNodes[1]->GetMaterial());
    // A default stage given the same alpha source serves as the reference, so the op and arguments
    // are compared without spelling out their values.
    TextureStage textureTimesDiffuse;
    textureTimesDiffuse.SetAlphaSource(6);
    // Indices 1 to 3 of ownedNodes are the lamps. lampMaterial points into the first of them, so
    // it is valid only while parts owns that node.
    for (std::size_t i : {1u, 2u, 3u})
    {
        const TextureStage& stage = parts.ownedNodes[i]->GetMaterial().layers[0].stages[0];
        EXPECT_EQ(stage.alphaOp, textureTimesDiffuse.alphaOp) << i;
        EXPECT_EQ(stage.alphaArgs, textureTimesDiffuse.alphaArgs) << i;
    }
    // Index 0 is Plane01.
    EXPECT_NE(parts.ownedNodes[0]->GetMaterial().layers[0].stages[0].alphaOp, textureTimesDiffuse.alphaOp)
        << "a plane keeps its own alpha";
}

// None of these children qualifies, so the tree is untouched and every output stays empty,
// including an emitter capacity of 0.
TEST_F(VillagePartsTest, AVillageWithoutLampsOrPlanesIsLeftWhole)
{
    Add("House1");
    Add("lampPost");
    Add("plane", 1);
    VillageParts parts;
    TakeApartVillage(root, lampEmitter, parts);
    EXPECT_EQ(ChildNames(root), (NameList{"House1", "lampPost", "plane"}));
    EXPECT_TRUE(parts.ownedNodes.empty());
    EXPECT_EQ(parts.planes.Count(), 0);
    EXPECT_EQ(parts.lampMaterial, nullptr);
    EXPECT_EQ(lampEmitter.GetParticles().Count(), 0);
    EXPECT_EQ(lampEmitter.GetMaxParticles(), 0);
}

TEST_F(VillagePartsTest, WhatWasTakenOutIsOwnedByTheCallerAndDiesOnceWithIt)
{
    BuildVillage();
    {
        VillageParts parts;
        TakeApartVillage(root, lampEmitter, parts);
        // While parts is alive, the nodes taken out live on, detached from the root.
        EXPECT_EQ(destroyed, 0);
    }
    // Five renderables die when parts goes out of scope: those of Plane01, Plane02 and the three
    // lamps.
    EXPECT_EQ(destroyed, 5) << "the planes and lamps die with their owner";
    // The root no longer lists them: its own end destroys only what stayed.
    EXPECT_EQ(root.GetChildren().count, 4);
}

TEST_F(VillagePartsTest, ExactlyTheSnowGeneratorIsTakenOutWhereverItIs)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> generators;  // names of emitters, under House1 then House2
        int takenOut;  // index into generators; -1: none; -2: either one (the walk starts at the cursor)
        bool pointSprites;
    };
    // Emitters alternate between the houses, so the second name in each case sits under House2.
    const std::vector<Case> cases = {
        {"one deep in the tree", {"SnowGeneratorX", "SnowGenerator"}, 1, false},
        {"letter case ignored", {"snowgenerator"}, 0, true},
        {"only one of two", {"snowgenerator", "SnowGenerator"}, -2, false},
        {"whole name only", {"SnowGeneratorX", "MySnowGenerator"}, -1, false},
        {"none", {}, -1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh local tree for each case, so nothing taken out in one case affects the next.
        SceneNode village;
        std::vector<SceneNode*> houses;
        for (const char* name : {"House1", "House2"})
        {
            houses.push_back(new SceneNode);
            houses.back()->SetName(String(name));
            village.AddChild(houses.back());
        }
        std::vector<SceneNode*> emitters;
        for (std::size_t i = 0; i < c.generators.size(); ++i)
            emitters.push_back(AddEmitter(c.generators[i].c_str(), houses[i % 2]));

        // The caller owns the node returned; the unique_ptr destroys it at the end of each
        // iteration.
        const std::unique_ptr<SceneNode> generator = TakeOutSnowGenerator(village, c.pointSprites);
        if (c.takenOut == -1)
        {
            EXPECT_EQ(generator, nullptr);
            for (SceneNode* emitter : emitters)
                EXPECT_NE(emitter->GetParent(), nullptr);
            continue;
        }
        const auto found = std::find(emitters.begin(), emitters.end(), generator.get());
        ASSERT_NE(found, emitters.end());
        // The position of the returned node among the emitters, which also gives its house as
        // taken % 2.
        const auto taken = static_cast<std::size_t>(found - emitters.begin());
        if (c.takenOut >= 0)
        {
            EXPECT_EQ(taken, static_cast<std::size_t>(c.takenOut));
        }
        EXPECT_EQ(generator->GetParent(), nullptr);
        // Its house no longer finds it by name.
        EXPECT_EQ(houses[taken % 2]->FindChild(generator->GetName()), nullptr);
        EXPECT_TRUE(generator->GetMaterial().layers[0].noFog);
        // The point-sprite flag ends up equal to the argument, whatever it was before.
        EXPECT_EQ(AsEmitter(generator->GetRenderable())->GetPointSpritesAllowed(), c.pointSprites);
        for (std::size_t i = 0; i < emitters.size(); ++i)
        {
            if (i != taken)
            {
                EXPECT_EQ(emitters[i]->GetParent(), houses[i % 2]) << "the rest stays";
            }
        }
    }
}

TEST_F(VillagePartsTest, TheRootItselfIsNeverTakenOut)
{
    // Only descendants are candidates: a root that is itself named SnowGenerator yields nothing
    // and keeps its one child.
    root.SetName(String("SnowGenerator"));
    Add("House1");
    EXPECT_EQ(TakeOutSnowGenerator(root, false), nullptr);
    EXPECT_EQ(root.GetChildren().count, 1);
}

}  // namespace
