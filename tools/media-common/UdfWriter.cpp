/*
 * Turns a UdfNode tree into one byte image. EncodeUdf sizes the whole tree first, writes the fixed
 * header, then WriteDirectory writes each directory's entry block followed by its children's data,
 * going depth-first. EntrySize, BlockSize and DataSize must agree byte for byte with what
 * WriteDirectory writes, because entry offsets are worked out from those sizes before the data is
 * written. Offsets count from the file's first byte. Every length and offset goes through Narrow,
 * so values past 32 bits throw instead of wrapping. The UdfNode builders only assemble the tree
 * and the typed leaf bytes.
 */
#include "UdfWriter.h"

#include <bit>
#include <limits>
#include <stdexcept>

namespace varnholm::media
{
namespace
{

constexpr std::string_view kMagic = "UDF Binary 1.0";
constexpr uint8_t kFlagArray = 1;
constexpr uint8_t kFlagDirectory = 4;
// Bytes before the root block: 4 total size, 4 magic length, 14 magic characters, 4 type-record
// count and 4 for R, which makes 30.
constexpr uint64_t kHeaderSize = 4 + 4 + kMagic.size() + 4 + 4;  // size, magic, T, R

uint64_t EntrySize(const UdfNode& node)
{
    // Follows the field order of WriteDirectory: length-prefixed name and type, one flag byte, the
    // optional element count, then offset and size. A child "a" of type "int" with no count takes
    // 4+1+4+3+1+8 = 21 bytes.
    return 4 + node.Name().size() + 4 + node.Type().size() + 1 + (node.HasElementCount() ? 4 : 0) + 8;
}

uint64_t BlockSize(const UdfNode& directory)
{
    // The 8 covers the block's size word and child count, so a directory holding just that child
    // has a 29-byte block.
    uint64_t size = 8;
    for (const UdfNode& child : directory.Children())
        size += EntrySize(child);
    return size;
}

// Bytes a node's data occupies: a leaf's bytes, or a directory's block and everything below it.
uint64_t DataSize(const UdfNode& node)
{
    if (!node.IsDirectory())
    {
        if (node.Data().empty())
            throw std::invalid_argument("empty UDF leaf \"" + node.Name() + "\"");
        return node.Data().size();
    }
    // A directory never counts as empty here, because even with no children its block takes 8
    // bytes.
    uint64_t size = BlockSize(node);
    for (const UdfNode& child : node.Children())
        size += DataSize(child);
    return size;
}

uint32_t Narrow(uint64_t value)
{
    if (value > std::numeric_limits<uint32_t>::max())
        throw std::invalid_argument("UDF file past 4 GiB");
    return static_cast<uint32_t>(value);
}

void AppendString(std::vector<uint8_t>& out, std::string_view text)
{
    // The length prefix is narrowed, so a string over 4 GiB throws instead of writing a cut-down
    // count.
    AppendUint32(out, Narrow(text.size()));
    AppendBytes(out, text.data(), text.size());
}

// Writes the directory block at the current end of out, then each child's data in entry order.
void WriteDirectory(std::vector<uint8_t>& out, const UdfNode& directory)
{
    const uint64_t block = BlockSize(directory);
    // Offsets are absolute. With the root block starting at byte 30 and 29 bytes long, its first
    // child's data starts at 59.
    uint64_t childOffset = out.size() + block;
    AppendUint32(out, Narrow(block));
    AppendUint32(out, Narrow(directory.Children().size()));
    for (const UdfNode& child : directory.Children())
    {
        // Computed per child, so each entry's size and the running offset grow by exactly what the
        // second loop writes for that child.
        const uint64_t size = DataSize(child);
        AppendString(out, child.Name());
        AppendString(out, child.Type());
        out.push_back(static_cast<uint8_t>((child.IsDirectory() ? kFlagDirectory : 0) |
                                           (child.HasElementCount() ? kFlagArray : 0)));
        if (child.HasElementCount())
            AppendUint32(out, child.ElementCount());
        AppendUint32(out, Narrow(childOffset));
        AppendUint32(out, Narrow(size));
        childOffset += size;
    }
    // Data goes out in the same order as the entries, which is what makes the offsets from the
    // first loop correct.
    for (const UdfNode& child : directory.Children())
    {
        if (child.IsDirectory())
            WriteDirectory(out, child);
        else
            AppendBytes(out, child.Data().data(), child.Data().size());
    }
}

}  // namespace

UdfNode UdfNode::Directory(std::string name, std::string type)
{
    UdfNode node;
    node.name_ = std::move(name);
    node.type_ = std::move(type);
    node.directory_ = true;
    return node;
}

UdfNode UdfNode::Leaf(std::string name, std::string type, std::vector<uint8_t> data)
{
    UdfNode node;
    node.name_ = std::move(name);
    node.type_ = std::move(type);
    node.data_ = std::move(data);
    return node;
}

UdfNode& UdfNode::Add(UdfNode child)
{
    // Adding a child makes any node a directory. A leaf that gets a child is written as a
    // directory, and its data bytes are left out.
    directory_ = true;
    children_.push_back(std::move(child));
    return children_.back();
}

UdfNode& UdfNode::AddDirectory(std::string name, std::string type)
{
    return Add(Directory(std::move(name), std::move(type)));
}

void UdfNode::AddLeaf(std::string name, std::string type, std::vector<uint8_t> data)
{
    Add(Leaf(std::move(name), std::move(type), std::move(data)));
}

void UdfNode::AddInt(std::string name, int32_t value)
{
    std::vector<uint8_t> data;
    // Two's complement bits, little-endian, so -1 becomes FF FF FF FF.
    AppendUint32(data, static_cast<uint32_t>(value));
    AddLeaf(std::move(name), "int", std::move(data));
}

void UdfNode::AddReal(std::string name, float value)
{
    std::vector<uint8_t> data;
    AppendFloat(data, value);
    AddLeaf(std::move(name), "real", std::move(data));
}

void UdfNode::AddString(std::string name, std::string_view text)
{
    AddLeaf(std::move(name), "string", std::vector<uint8_t>(text.begin(), text.end()));
}

void UdfNode::AddColor(std::string name, float a, float r, float g, float b)
{
    std::vector<uint8_t> data;
    for (float value : {a, r, g, b})
        AppendFloat(data, value);
    AddLeaf(std::move(name), "color", std::move(data));
}

void UdfNode::AddMatrix(std::string name, const float (&rows)[16])
{
    std::vector<uint8_t> data;
    for (float value : rows)
        AppendFloat(data, value);
    AppendUint32(data, 0);  // the kind word: the engine works the matrix's kind out itself
    AddLeaf(std::move(name), "matrix", std::move(data));
}

void UdfNode::AddIdentityMatrix(std::string name)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    AddMatrix(std::move(name), identity);
}

void UdfNode::SetElementCount(uint32_t count)
{
    hasElementCount_ = true;
    elementCount_ = count;
}

const UdfNode* UdfNode::Find(std::string_view name) const
{
    for (const UdfNode& child : children_)
        if (child.name_ == name)
            return &child;
    return nullptr;
}

UdfNode* UdfNode::Find(std::string_view name)
{
    // Reuses the const lookup. The cast removes const only from a child of this non-const node.
    return const_cast<UdfNode*>(static_cast<const UdfNode*>(this)->Find(name));
}

std::vector<uint8_t> EncodeUdf(const UdfNode& root)
{
    // DataSize walks the whole tree before any byte is written, so an empty leaf throws while out
    // is still unallocated. For a root with one int leaf, total is 30 + 33 = 63.
    const uint64_t total = kHeaderSize + DataSize(root);
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(total));
    AppendUint32(out, Narrow(total));
    AppendString(out, kMagic);
    AppendUint32(out, 0);                                // no type records
    // R starts at byte 26, so in that example it holds 63 - 26 = 37.
    AppendUint32(out, Narrow(total - (kHeaderSize - 4)));  // R: from this field to the end
    WriteDirectory(out, root);
    return out;
}

void AppendUint32(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first, so 0x12345678 is written 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendFloat(std::vector<uint8_t>& out, float value)
{
    // Writes the float's IEEE bit pattern, so 1.0f becomes 00 00 80 3F.
    AppendUint32(out, std::bit_cast<uint32_t>(value));
}

void AppendBytes(std::vector<uint8_t>& out, const void* bytes, size_t count)
{
    const auto* first = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), first, first + count);
}

}  // namespace varnholm::media
