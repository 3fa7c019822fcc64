/*
 * Tests the UDF encoder by writing a sample scene-shaped tree and reading the bytes back. It
 * checks the result three ways: through the engine's UdfReader, through the independent
 * UdfLayoutCheck, and by raw inspection of one matrix entry. SampleTree is the shared input, and
 * EncodeUdf is expected to reject a leaf with no data. ExpectSame walks the written and read trees
 * side by side, matching them by child order and name.
 */
#include "UdfWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "data/DataNode.h"
#include "data/UdfReader.h"
#include "media/StageFiles.h"
#include "media/UdfLayoutCheck.h"

using varnholm::media::EncodeUdf;
using varnholm::media::UdfNode;

namespace
{

// Compares a written node with what the engine's reader made of it, children in order.
void ExpectSame(const UdfNode& written, DataNode& read)
{
    SCOPED_TRACE(written.Name());
    EXPECT_EQ(std::string(read.GetTypeName().Text()), written.Type());
    EXPECT_EQ(read.IsDirectory(), written.IsDirectory());
    // Only nodes given an element count should come back marked as arrays with that count.
    EXPECT_EQ((read.GetFlags() & DataNode::FlagArray) != 0, written.HasElementCount());
    if (written.HasElementCount())
    {
        EXPECT_EQ(read.GetElementCount(), written.ElementCount());
    }
    // Leaves must match byte for byte. Directories are compared child by child.
    if (!written.IsDirectory())
    {
        ASSERT_EQ(read.GetDataSize(), int32_t(written.Data().size()));
        EXPECT_EQ(std::memcmp(read.GetData(), written.Data().data(), written.Data().size()), 0);
        return;
    }
    ASSERT_EQ(read.GetChildren().count, int(written.Children().size()));
    auto* entry = read.GetChildren().first;
    for (const UdfNode& child : written.Children())
    {
        EXPECT_EQ(std::string(entry->key.Text()), child.Name());
        ExpectSame(child, *entry->value);
        entry = entry->next;
    }
}

// A scene-shaped tree: typed leaves, nested directories, an array entry, raw bytes.
UdfNode SampleTree()
{
    UdfNode root = UdfNode::Directory("", "");
    UdfNode& materials = root.AddDirectory("Materials", "");
    UdfNode& material = materials.AddDirectory("M01_plaster", "Material");
    UdfNode& layers = material.AddDirectory("Materials", "Material");
    // Marks this directory as a two-element array.
    layers.SetElementCount(2);
    layers.AddDirectory("Base", "Material").AddInt("MaterialSubId", 0);
    UdfNode& lightMap = layers.AddDirectory("LightMap", "Material");
    lightMap.AddInt("MaterialSubId", 1);
    lightMap.AddDirectory("Textures", "").AddDirectory("Diffuse", "Diffuse").AddString("FileName", "lm00.png");
    UdfNode& children = root.AddDirectory("Children", "");
    UdfNode& house = children.AddDirectory("House_1", "Mesh");
    house.AddIdentityMatrix("NodeTM");
    house.AddReal("Amount", 0.5f);
    house.AddColor("AmbColor", 1, 0.25f, 0.5f, 0.75f);
    house.AddLeaf("Verts", "", std::vector<uint8_t>(400, 7));
    house.AddDirectory("Props", "").AddString("Lit", "0");
    // A directory with no children, which is still a valid entry because its block is not empty.
    children.AddDirectory("Empty", "Node");
    return root;
}

TEST(UdfWriterTest, EngineReaderReadsBackEveryNode)
{
    const UdfNode tree = SampleTree();
    const std::vector<uint8_t> bytes = EncodeUdf(tree);
    const std::unique_ptr<DataNode> root = stage::ParseUdf(bytes);
    ASSERT_TRUE(root);
    // The root's own name and type are the reader's; its children are the file's.
    UdfNode rootAsRead = UdfNode::Directory("", std::string(root->GetTypeName().Text()));
    for (const UdfNode& child : tree.Children())
        rootAsRead.Add(child);
    ExpectSame(rootAsRead, *root);
}

TEST(UdfWriterTest, LayoutFollowsTheFileRules)
{
    const std::vector<uint8_t> bytes = EncodeUdf(SampleTree());
    UdfLayoutCheck check(bytes);
    EXPECT_EQ(check.Run(), "");
    // 19 is every node under the root. Materials holds 10 (M01_plaster, its Materials array, Base,
    // LightMap and their descendants), and Children holds 8 under it plus itself.
    EXPECT_EQ(check.Entries(), 19u);
}

TEST(UdfWriterTest, MatrixIsSixteenFloatsAndKindZero)
{
    const std::unique_ptr<DataNode> root = stage::ParseUdf(EncodeUdf(SampleTree()));
    ASSERT_TRUE(root);
    const DataNode* matrix = root->FindChild("Children")->FindChild("House_1")->FindChild("NodeTM");
    ASSERT_TRUE(matrix);
    // The matrix entry is 16 floats followed by a four-byte kind, 68 bytes in all.
    ASSERT_EQ(matrix->GetDataSize(), 68);
    float rows[16];
    // Starts kind at 1 so a pass proves the 0 came from the file.
    uint32_t kind = 1;
    std::memcpy(rows, matrix->GetData(), sizeof rows);
    std::memcpy(&kind, matrix->GetData() + 64, 4);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(rows[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(kind, 0u);
}

TEST(UdfWriterTest, RefusesAnEmptyLeaf)
{
    UdfNode root = UdfNode::Directory("", "");
    // An empty string value makes a leaf with no data, which the layout rules forbid.
    root.AddString("Name", "");
    EXPECT_THROW(EncodeUdf(root), std::invalid_argument);
}

}  // namespace
