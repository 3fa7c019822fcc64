/*
 * Builds UDF binary images with UdfImage, loads them through UdfReader from a memory stream, and
 * checks the DataNode tree that comes back. The cases cover leaf order and data, shared entries
 * that list a node owned elsewhere, zero-size children, and type records. Damaged, truncated and
 * too-deep files must yield no root. The Read helper drives every load the same way; the DataNode
 * tests then build nodes by hand to check who owns children and data.
 */
#include "data/UdfReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "data/DataNode.h"
#include "data/MemoryStream.h"
#include "data/UdfTestFiles.h"

using udf_test::Entry;
using udf_test::UdfImage;

namespace
{

// Counts Close calls without closing anything, so a test can see whether the reader closed its
// stream even when loading failed.
class CountingStream : public MemoryStream
{
public:
    void Close() override { ++closes; }
    int closes = 0;
};

struct Loaded
{
    std::unique_ptr<DataNode> root;
    int closes = 0;
};

// Copies the image into a CountingStream and loads it; any root returned must also succeed in
// Load(0, 0). The stream is destroyed at return, yet tests read node data afterwards, so they rely
// on that data being held by the nodes.
Loaded Read(const std::vector<uint8_t>& bytes)
{
    CountingStream stream;
    stream.Buffer() =
        String::FromBytes(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    stream.Open("", Stream::ModeRead);
    UdfReader reader;
    Loaded loaded;
    loaded.root.reset(reader.Load(&stream));
    if (loaded.root)
    {
        EXPECT_TRUE(loaded.root->Load(0, 0));
    }
    reader.Close();
    loaded.closes = stream.closes;
    return loaded;
}

// A camera path: 40 leaves "pos"/"rot" of 32 bytes each.
std::vector<uint8_t> CameraPath()
{
    UdfImage image;
    image.Header();
    std::vector<Entry> entries;
    for (int i = 0; i < 40; ++i)
        entries.push_back({"Key" + std::to_string(i), i % 2 ? "rot" : "pos", 0, 0, 0, 32});
    // Leaf data begins right after the root directory block, which starts at 30, so leaf i lies at
    // that block's end plus 32 times i and holds 32 copies of 'A' + i % 26.
    uint32_t offset = image.Here() + UdfImage::BlockSize(entries);
    for (Entry& entry : entries)
    {
        entry.offset = offset;
        offset += 32;
    }
    image.Directory(entries);
    for (int i = 0; i < 40; ++i)
        image.Raw(std::string(32, static_cast<char>('A' + i % 26)));
    image.Finish();
    return image.bytes;
}

TEST(UdfReaderTest, ReadsEveryLeafInFileOrder)
{
    const auto bytes = CameraPath();
    Loaded loaded = Read(bytes);
    ASSERT_TRUE(loaded.root);
    DataNode& root = *loaded.root;
    EXPECT_STREQ(root.GetName().Text(), "_root");
    EXPECT_STREQ(root.GetTypeName().Text(), "_roottype");
    // The root directory starts at byte 30, after the size, magic, type count and R fields. Its
    // size is R, which Finish sets to the file length minus 26.
    EXPECT_EQ(root.GetDataOffset(), 30u);
    EXPECT_EQ(static_cast<uint32_t>(root.GetDataSize()), bytes.size() - 26);
    auto& children = root.GetChildren();
    ASSERT_EQ(children.count, 40);
    auto* entry = children.cursor;
    for (int i = 0; i < 40; ++i, entry = entry->next)
    {
        EXPECT_EQ(entry->key.View(), "Key" + std::to_string(i));
        EXPECT_EQ(entry->value->GetDataSize(), 32);
        EXPECT_EQ(entry->value->GetParent(), &root);
        EXPECT_EQ(entry->value->GetData()[0], 'A' + i % 26);
    }
    EXPECT_STREQ(root.FindChild("Key1")->GetTypeName().Text(), "rot");
}

TEST(UdfReaderTest, AnyDifferenceInTheMagicTextGivesNoRoot)
{
    // Only the exact magic is accepted. The variants differ in letter case or in a digit, are one
    // character short or long, or are empty. Even for a refused file, the stream must be closed at
    // least once.
    for (const char* magic : {"UDF binary 1.0", "UDF Binary 1.1", "UDF Binary 1.", "UDF Binary 1.00", ""})
    {
        UdfImage image;
        image.Header(magic);
        image.Directory({});
        image.Finish();
        Loaded loaded = Read(image.bytes);
        EXPECT_FALSE(loaded.root) << magic;
        EXPECT_GE(loaded.closes, 1) << magic;
    }
}

// Root: A (directory) owning X, B (directory) listing X as shared; with ownerFirst false the
// sharing directory B comes first in the file.
std::vector<uint8_t> SharedFile(bool ownerFirst)
{
    UdfImage image;
    image.Header();
    std::vector<Entry> owner = {{"X", "int", 0, 0, 0, 4}};
    std::vector<Entry> sharer = {{"X", "int", 2, 0, 0, 4}};
    const uint32_t blockA = UdfImage::BlockSize(owner);
    const uint32_t blockB = UdfImage::BlockSize(sharer);
    // first is where the sub-blocks begin, after the root block listing A and B. Flags 4 mark a
    // directory, and offsets and sizes do not change a block's length. With the header ending at
    // 30, the root block is 52 bytes, so first is 82, and blockA and blockB are 29 bytes each.
    const uint32_t first =
        image.Here() + UdfImage::BlockSize({{"A", "Node", 4, 0, 0, 0}, {"B", "Node", 4, 0, 0, 0}});
    // With the owner first, A is at 82, X's bytes follow A's block at 111, and B is at 115. With
    // the sharer first, B is at 82, A at 111 and X at 140. Only the sharer's entry carries flag 2.
    const uint32_t offsetA = ownerFirst ? first : first + blockB;
    const uint32_t offsetB = ownerFirst ? first + blockA + 4 : first;
    owner[0].offset = sharer[0].offset = offsetA + blockA;
    const Entry a = {"A", "Node", 4, 0, offsetA, blockA + 4};
    const Entry b = {"B", "Node", 4, 0, offsetB, blockB};
    image.Directory(ownerFirst ? std::vector<Entry>{a, b} : std::vector<Entry>{b, a});
    if (!ownerFirst)
        image.Directory(sharer);
    image.Directory(owner);
    image.Raw(std::string("\x2a\0\0\0", 4));
    if (ownerFirst)
        image.Directory(sharer);
    image.Finish();
    return image.bytes;
}

TEST(UdfReaderTest, ASharedEntryListsTheNodeItsOwnerHolds)
{
    for (const bool ownerFirst : {true, false})
    {
        Loaded loaded = Read(SharedFile(ownerFirst));
        ASSERT_TRUE(loaded.root) << ownerFirst;
        DataNode* a = loaded.root->FindChild("A");
        DataNode* b = loaded.root->FindChild("B");
        ASSERT_TRUE(a && b);
        DataNode* x = a->FindChild("X");
        ASSERT_NE(x, nullptr);
        // Whichever directory comes first in the file, X must be one node whose parent is its
        // owner A. Only B marks it as shared; the node's own flags do not.
        EXPECT_EQ(b->FindChild("X"), x) << "one node listed in both";
        EXPECT_EQ(x->GetParent(), a) << ownerFirst;
        EXPECT_FALSE(a->IsSharedChild("X"));
        EXPECT_TRUE(b->IsSharedChild("X"));
        EXPECT_EQ((x->GetFlags() & DataNode::FlagShared), 0);
        EXPECT_EQ(x->GetData()[0], 0x2a);
    }
}

TEST(UdfReaderTest, ZeroSizeChildrenAreNeverShared)
{
    UdfImage image;
    image.Header();
    std::vector<Entry> entries = {
        {"Data", "int", 0, 0, 0, 4}, {"Empty", "string", 0, 0, 0, 0}, {"Counted", "Material", 1, 108, 0, 0}};
    const uint32_t data = image.Here() + UdfImage::BlockSize(entries);
    for (Entry& entry : entries)
        entry.offset = data;
    image.Directory(entries);
    image.Raw("abcd");
    image.Finish();
    Loaded loaded = Read(image.bytes);
    ASSERT_TRUE(loaded.root);
    DataNode* empty = loaded.root->FindChild("Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty, loaded.root->FindChild("Data"));
    EXPECT_EQ(empty->GetDataSize(), 0);
    EXPECT_EQ(loaded.root->FindChild("Counted")->GetElementCount(), 108u);
    EXPECT_EQ(loaded.root->FindChild("Data")->GetDataAsString().View(), "abcd");
}

TEST(UdfReaderTest, TypeRecordsAreKeptByName)
{
    UdfImage image;
    // The header is written by hand to hold one type record, Vertex, with two fields. Each field
    // has a name, a type and a flag byte, followed by an element count only when the flag is 1, as
    // with 3 for pos.
    image.U32(0);
    image.Str("UDF Binary 1.0");
    image.U32(1);
    image.Str("Vertex");
    image.U32(2);
    image.Str("pos");
    image.Str("float");
    image.U8(1);
    image.U32(3);
    image.Str("id");
    image.Str("int");
    image.U8(0);
    // R is patched to the length from its own field to the end, the same span Finish uses for a
    // file without types.
    const uint32_t rField = image.Here();
    image.U32(0);
    image.Directory({});
    image.Patch(rField, image.Here() - rField);
    image.Patch(0, image.Here());
    CountingStream stream;
    stream.Buffer() = String::FromBytes(reinterpret_cast<const char*>(image.bytes.data()),
                                        static_cast<int32_t>(image.bytes.size()));
    UdfReader reader;
    std::unique_ptr<DataNode> root(reader.Load(&stream));
    ASSERT_TRUE(root);
    // The type is stored as Vertex but looked up as VERTEX, so type lookup ignores letter case,
    // unlike FindChild.
    const auto* vertex = reader.Types().Find("VERTEX");
    ASSERT_NE(vertex, nullptr);
    EXPECT_EQ(vertex->value.fields.count, 2);
    EXPECT_EQ(vertex->value.fields.Get("pos").elementCount, 3u);
    EXPECT_EQ(root->GetChildren().count, 0);
}

// Damaged files: each must give no root, and nothing may leak or be freed twice.
TEST(UdfReaderTest, DamagedFilesGiveNoRoot)
{
    std::vector<std::pair<const char*, std::vector<uint8_t>>> files;
    {
        UdfImage image;  // a second owning entry for one node
        image.Header();
        std::vector<Entry> entries = {{"X", "int", 0, 0, 0, 4}, {"Y", "int", 0, 0, 0, 4}};
        const uint32_t data = image.Here() + UdfImage::BlockSize(entries);
        // Two plain entries claim the same four bytes. Unlike the zero-size case, this must fail.
        entries[0].offset = entries[1].offset = data;
        image.Directory(entries);
        image.Raw("abcd");
        image.Finish();
        files.emplace_back("second owner", image.bytes);
    }
    {
        UdfImage image;  // a directory listing its ancestor through a shared entry
        image.Header();
        const std::vector<Entry> inner = {{"Up", "Node", 6, 0, 0, 0}};
        const uint32_t dir = image.Here() + UdfImage::BlockSize({{"D", "Node", 4, 0, 0, 0}});
        auto innerEntries = inner;
        // dir is where the inner block starts, so D points there, and the inner entry Up, with
        // flags 6 for a shared directory, points back at that same block.
        innerEntries[0].offset = dir;
        innerEntries[0].size = UdfImage::BlockSize(inner);
        image.Directory({{"D", "Node", 4, 0, dir, UdfImage::BlockSize(inner)}});
        image.Directory(innerEntries);
        image.Finish();
        files.emplace_back("cycle", image.bytes);
    }
    {
        UdfImage image;  // an entry count far beyond the block
        image.Header();
        // A block size of 8 leaves no room for entries, yet the count claims 0xFFFFFFFF.
        image.U32(8);
        image.U32(0xFFFFFFFF);
        image.Finish();
        files.emplace_back("count", image.bytes);
    }
    {
        UdfImage image;  // a leaf past the end of the file
        image.Header();
        image.Directory({{"X", "int", 0, 0, 10, 0x7FFFFFF0}});
        image.Finish();
        files.emplace_back("leaf size", image.bytes);
    }
    {
        UdfImage image;  // a name longer than the file
        image.Header();
        image.U32(30);
        image.U32(1);
        // A block of 30 bytes with one entry whose name length is 0xFFFFFF00.
        image.U32(0xFFFFFF00);
        image.Finish();
        files.emplace_back("name length", image.bytes);
    }
    {
        UdfImage image;  // overlapping leaves that would read the file many times over
        image.Header();
        std::vector<Entry> entries;
        for (int i = 0; i < 50; ++i)
            entries.push_back({"L" + std::to_string(i), "", 0, 0, static_cast<uint32_t>(i), 0});
        const uint32_t end = image.Here() + UdfImage::BlockSize(entries);
        for (Entry& entry : entries)
            entry.size = end - entry.offset;
        image.Directory(entries);
        image.Finish();
        files.emplace_back("overlap", image.bytes);
    }
    {
        UdfImage image;  // a type table count beyond the file
        image.U32(0);
        image.Str("UDF Binary 1.0");
        // The type count is huge and no records follow. Finish is not called, so the total size
        // stays 0.
        image.U32(0x10000000);
        files.emplace_back("types", image.bytes);
    }
    for (const auto& [what, bytes] : files)
    {
        Loaded loaded = Read(bytes);
        EXPECT_FALSE(loaded.root) << what;
    }
}

TEST(UdfReaderTest, TruncatedFilesNeverCrash)
{
    const auto whole = SharedFile(false);
    // Every prefix shorter than the whole file, down to zero bytes, must yield no root.
    for (size_t length = 0; length < whole.size(); ++length)
    {
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        Loaded loaded = Read(part);
        EXPECT_FALSE(loaded.root) << length;
    }
}

TEST(UdfReaderTest, NestingBeyondTheLimitIsRefused)
{
    UdfImage image;
    image.Header();
    const int depth = UdfReader::MaxDepth + 5;
    const uint32_t entrySize = UdfImage::EntrySize({"d", "Node", 4, 0, 0, 0});
    // Each single-entry block is 30 bytes, 8 plus a 22-byte entry. Directory i starts at 30 + 30 i
    // and points at the next block, with a size covering every block after it, for MaxDepth + 5
    // levels.
    const uint32_t block = 8 + entrySize;
    const uint32_t start = image.Here();
    for (int i = 0; i < depth; ++i)
    {
        const uint32_t next = start + block * static_cast<uint32_t>(i + 1);
        image.Directory({{"d", "Node", 4, 0, next, block * static_cast<uint32_t>(depth - i)}});
    }
    image.Directory({});
    image.Finish();
    EXPECT_FALSE(Read(image.bytes).root);
}

TEST(DataNodeTest, ChildrenAndData)
{
    auto parent = std::make_unique<DataNode>();
    auto* mesh = new DataNode();
    mesh->SetName("Mesh");
    mesh->SetData(new uint8_t[3]{1, 2, 3});
    mesh->SetDataSize(3);
    // With false, the parent takes mesh as an owned child, and the test never deletes it.
    // FindChild matches exact names. GetChildData copies only the child's 3 bytes, leaving out[3]
    // at 0. A parent with no data of its own fails CopyData, and a node not made by a reader
    // cannot Load.
    parent->AddChild(mesh, false);
    EXPECT_TRUE(parent->IsDirectory());
    EXPECT_EQ(parent->FindChild("mesh"), nullptr);
    EXPECT_EQ(parent->FindChild("Mesh"), mesh);
    uint8_t out[8] = {};
    EXPECT_TRUE(parent->GetChildData("Mesh", out, 8));
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 0);
    EXPECT_FALSE(parent->GetChildData("None", out, 8));
    EXPECT_FALSE(parent->CopyData(out, 8));
    EXPECT_FALSE(parent->Load(0, 0)) << "no reader";
}

TEST(DataNodeTest, DetachedDataAndSharedChildrenOutliveTheNode)
{
    auto owner = std::make_unique<DataNode>();
    auto* shared = new DataNode();
    shared->SetName("S");
    owner->AddChild(shared, false);
    uint8_t* block = new uint8_t[4]{9, 8, 7, 6};
    {
        DataNode lister;
        lister.AddChild(shared, true);
        auto* leaf = new DataNode();
        leaf->SetName("Leaf");
        leaf->SetData(block);
        leaf->SetDataSize(4);
        // SetDataDetached leaves block with the caller, so it stays readable after lister is
        // destroyed. The shared child, added with true, survives lister and stays with owner.
        leaf->SetDataDetached();
        lister.AddChild(leaf, false);
    }
    EXPECT_EQ(block[3], 6) << "the detached buffer stays valid";
    delete[] block;
    EXPECT_EQ(owner->FindChild("S"), shared) << "the shared child survived its lister";
}

TEST(DataNodeTest, AReplacedOwnedChildIsStillDestroyedOnce)
{
    DataNode parent;
    auto* first = new DataNode();
    first->SetName("Twin");
    auto* second = new DataNode();
    second->SetName("Twin");
    parent.AddChild(first, false);
    // A second child with the same name replaces the first, keeping the count at 1, and the first
    // owned child must still be destroyed only once.
    parent.AddChild(second, false);
    EXPECT_EQ(parent.FindChild("Twin"), second);
    EXPECT_EQ(parent.GetChildren().count, 1);
}

}  // namespace
