/*
 * Loads a whole binary data tree from a stream at once and checks it as it goes. Every read goes
 * through ReadBytes, which refuses any count beyond the bytes left in the file, so counts read
 * from the file are checked before they size an allocation or a loop. Open checks the header and
 * type table, then LoadTree walks the tree depth first. In that walk ReadDirectory turns blocks
 * into child nodes, ReadLeaf loads leaf bytes and AdoptEntry settles nodes listed twice. offsets_,
 * visits_, provisional_ and bytesLoaded_ carry the state of one walk.
 */
#include "data/UdfReader.h"

#include <memory>

#include "data/Stream.h"

namespace
{

constexpr char kMagic[] = "UDF Binary 1.0";
// 14 bytes; after the two leading uint32 fields the type count starts at 4 + 4 + 14 = 22.
constexpr uint32_t kMagicLength = sizeof kMagic - 1;
constexpr uint32_t kDirectoryHeaderSize = 8;
// Shortest entry: two empty strings (4 + 4), flags (1), offset (4), size (4).
constexpr uint32_t kMinEntrySize = 17;
// Shortest type record field: two empty strings and the array flag.
constexpr uint32_t kMinFieldSize = 9;
// Shortest type record: an empty name (4) and its field count (4).
constexpr uint32_t kMinTypeSize = 8;

}  // namespace

UdfReader::~UdfReader()
{
    offsets_.Clear();
    types_.Clear();
}

// Zero when the position is unknown (Tell gives -1) or past the end, so every non-empty read then
// fails; a 100-byte file at position 96 leaves 4.
uint32_t UdfReader::Remaining()
{
    const int32_t position = stream_->Tell();
    if (position < 0 || static_cast<uint32_t>(position) > fileSize_)
        return 0;
    return fileSize_ - static_cast<uint32_t>(position);
}

bool UdfReader::ReadBytes(void* buffer, uint32_t count)
{
    if (count == 0)
        return true;
    if (count > Remaining())
        return false;
    // Both the result and the moved position are checked, since a file stream returns 1 and a
    // memory stream a byte count; only the position shows a short read.
    const int32_t start = stream_->Tell();
    return stream_->Read(buffer, static_cast<int32_t>(count)) != 0 &&
           stream_->Tell() - start == static_cast<int32_t>(count);
}

bool UdfReader::ReadUint32(uint32_t& value)
{
    uint8_t bytes[4];
    if (!ReadBytes(bytes, 4))
        return false;
    // Little-endian: bytes 01 02 00 00 give 0x0201, 513.
    value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
            (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool UdfReader::ReadUint8(uint8_t& value)
{
    return ReadBytes(&value, 1);
}

bool UdfReader::ReadString(String& text)
{
    uint32_t length = 0;
    // The length is checked against the bytes left before anything is allocated for it.
    if (!ReadUint32(length) || length > Remaining())
        return false;
    std::unique_ptr<char[]> bytes(new char[length + 1]);
    if (!ReadBytes(bytes.get(), length))
        return false;
    text = String::FromBytes(bytes.get(), static_cast<int32_t>(length));
    return true;
}

DataNode* UdfReader::Open()
{
    offsets_.Clear();
    visits_.clear();
    provisional_.clear();
    bytesLoaded_ = 0;
    if (!stream_)
        return nullptr;
    const int32_t size = stream_->Size();
    // A non-positive size becomes 0, after which Remaining is 0 and every read fails.
    fileSize_ = size > 0 ? static_cast<uint32_t>(size) : 0;
    uint32_t totalSize = 0;
    uint32_t magicLength = 0;
    char magic[kMagicLength] = {};
    if (!stream_->Seek(0, Stream::SeekStart) || !ReadUint32(totalSize) || !ReadUint32(magicLength) ||
        magicLength != kMagicLength || !ReadBytes(magic, kMagicLength) ||
        std::string_view(magic, kMagicLength) != kMagic || !ReadTypeTable())
    {
        Close();
        return nullptr;
    }
    uint32_t rootSize = 0;
    if (!ReadUint32(rootSize))
    {
        Close();
        return nullptr;
    }
    auto root = std::make_unique<DataNode>();
    root->SetName("_root");
    root->SetTypeName("_roottype");
    root->SetFlags(DataNode::FlagDirectory);
    root->SetReader(this);
    root->SetDataSize(rootSize);
    // The root block begins right after the R field, and R bounds the block's size.
    root->SetDataOffset(static_cast<uint32_t>(stream_->Tell()));
    // The whole tree is read here, so that a damaged file yields no root at all.
    if (!LoadNode(root.get(), 0))
    {
        Close();
        return nullptr;
    }
    return root.release();
}

bool UdfReader::ReadTypeTable()
{
    uint32_t typeCount = 0;
    // Counts are bounded by what the remaining bytes could hold: with 80 bytes left at most 10
    // types. fieldCount is bounded likewise by 9-byte fields, so a forged count cannot start a
    // long loop.
    if (!ReadUint32(typeCount) || typeCount > Remaining() / kMinTypeSize)
        return false;
    for (uint32_t t = 0; t < typeCount; ++t)
    {
        StructType type;
        uint32_t fieldCount = 0;
        if (!ReadString(type.name) || !ReadUint32(fieldCount) || fieldCount > Remaining() / kMinFieldSize)
            return false;
        for (uint32_t f = 0; f < fieldCount; ++f)
        {
            String fieldName;
            DataType field;
            if (!ReadString(fieldName) || !ReadString(field.typeName) || !ReadUint8(field.isArray))
                return false;
            if (field.isArray && !ReadUint32(field.elementCount))
                return false;
            type.fields.Insert(fieldName, field);
        }
        types_.Insert(type.name, type);
    }
    return true;
}

bool UdfReader::LoadNode(DataNode* node, int32_t flags)
{
    if (!node)
        return false;
    if (!stream_)  // closed: only a node that is already loaded is fine
        return node->IsDirectory() ? node->IsDirectoryLoaded() : node->IsDataLoaded();
    return LoadTree(node, 0);
}

bool UdfReader::LoadTree(DataNode* node, int depth)
{
    // The root is depth 0, so at most MaxDepth + 1 levels load.
    if (depth > MaxDepth)
        return false;
    node->SetReader(this);
    if (node->IsDirectory())
    {
        if (!node->IsDirectoryLoaded() && !ReadDirectory(node))
            return false;
    }
    else if (!node->IsDataLoaded())
    {
        return ReadLeaf(node);
    }
    if (!node->IsDirectory())
        return true;
    // Open marks the node as on the current path until its children are done. visits_ lasts until
    // the next Open, so a node reached again through another lister is skipped rather than read
    // twice.
    visits_[node] = Visit::Open;
    auto& children = node->GetChildren();
    auto* entry = children.first;
    for (int i = 0; i < children.count; ++i, entry = entry->next)
    {
        DataNode* child = entry->value;
        const auto visit = visits_.find(child);
        if (visit != visits_.end() && visit->second == Visit::Open)
            return false;  // the node lists itself or one of its ancestors
        if (visit == visits_.end() && !LoadTree(child, depth + 1))
            return false;
    }
    visits_[node] = Visit::Done;
    return true;
}

bool UdfReader::ReadDirectory(DataNode* node)
{
    const uint32_t offset = node->GetDataOffset();
    uint32_t blockSize = 0;
    uint32_t entryCount = 0;
    // offset is checked against the file size before the int32 cast for Seek.
    if (offset > fileSize_ || !stream_->Seek(static_cast<int32_t>(offset), Stream::SeekStart) ||
        !ReadUint32(blockSize) || !ReadUint32(entryCount))
        return false;
    // The block lies within the node's data and the file, and holds its entries.
    if (blockSize < kDirectoryHeaderSize || blockSize > fileSize_ - offset ||
        blockSize > static_cast<uint32_t>(node->GetDataSize()) ||
        entryCount > (blockSize - kDirectoryHeaderSize) / kMinEntrySize)
        return false;
    // blockSize is at least 8 here, so a 42-byte block allows (42 - 8) / 17 = 2 entries. Every
    // block and leaf adds its length to one running total.
    bytesLoaded_ += blockSize;
    // In a 100-byte file, blocks of 60 and 50 add up to 110 and fail.
    if (bytesLoaded_ > fileSize_)
        return false;  // blocks overlap: the same bytes would be read again and again
    const uint32_t blockEnd = offset + blockSize;
    for (uint32_t i = 0; i < entryCount; ++i)
    {
        String name;
        String typeName;
        uint8_t flags = 0;
        uint32_t elementCount = 0;
        uint32_t dataOffset = 0;
        uint32_t dataSize = 0;
        if (!ReadString(name) || !ReadString(typeName) || !ReadUint8(flags))
            return false;
        if ((flags & DataNode::FlagArray) && !ReadUint32(elementCount))
            return false;
        if (!ReadUint32(dataOffset) || !ReadUint32(dataSize))
            return false;
        // Each entry must end inside the block; a Tell of -1 becomes a huge unsigned value and
        // fails as well.
        if (static_cast<uint32_t>(stream_->Tell()) > blockEnd)
            return false;
        const bool shared = (flags & DataNode::FlagShared) != 0;
        // Zero-sized entries are never looked up or recorded, so each one makes its own node.
        DataNode* child = dataSize != 0 ? offsets_.Get(dataOffset) : nullptr;
        if (child)
        {
            if (!AdoptEntry(node, child, shared))
                return false;
            continue;
        }
        child = new DataNode();
        child->SetName(name);
        child->SetTypeName(typeName);
        // The shared bit is kept out of the node's flags; for a shared entry, provisional_ records
        // it instead.
        child->SetFlags(flags & ~DataNode::FlagShared);
        child->SetElementCount(elementCount);
        child->SetDataOffset(dataOffset);
        child->SetDataSize(dataSize);
        child->SetReader(this);
        // A new node belongs to the directory that lists it first; when that listing is a
        // shared one, the node's owning entry may still come and take it over.
        child->SetParent(node);
        node->AddChild(child, false);
        if (shared)
            provisional_.insert(child);
        if (dataSize != 0)
            offsets_.Insert(dataOffset, child);
    }
    node->SetDirectoryLoaded(true);
    auto& children = node->GetChildren();
    children.cursor = children.first;
    return true;
}

bool UdfReader::AdoptEntry(DataNode* directory, DataNode* child, bool shared)
{
    // A directory listing itself is refused before it could become its own child.
    if (child == directory)
        return false;
    if (shared)
    {
        // A shared listing only adds the node under this directory; its parent stays.
        directory->AddChild(child, true);
        return true;
    }
    // The owning entry: only a node whose owner so far was a shared listing may move.
    if (!provisional_.count(child) || !child->GetParent() || !child->GetParent()->ReleaseOwnership(child))
        return false;
    // Once owned, the node leaves provisional_, so any further owning entry fails the check above.
    provisional_.erase(child);
    child->SetParent(directory);
    directory->AddChild(child, false);
    return true;
}

bool UdfReader::ReadLeaf(DataNode* node)
{
    const uint32_t offset = node->GetDataOffset();
    const auto size = static_cast<uint32_t>(node->GetDataSize());
    // Written as size > fileSize_ - offset so offset + size cannot wrap: a 100-byte file with
    // offset 90 and size 20 fails.
    if (offset > fileSize_ || size > fileSize_ - offset)
        return false;
    bytesLoaded_ += size;
    if (bytesLoaded_ > fileSize_)
        return false;
    // An empty leaf gets no buffer and no seek.
    if (size == 0)
    {
        node->SetData(nullptr);
        return true;
    }
    if (!stream_->Seek(static_cast<int32_t>(offset), Stream::SeekStart))
        return false;
    // The buffer is freed on a short read and handed to the node only after a full one.
    std::unique_ptr<uint8_t[]> data(new uint8_t[size]);
    if (!ReadBytes(data.get(), size))
        return false;
    node->SetData(data.release());
    return true;
}
