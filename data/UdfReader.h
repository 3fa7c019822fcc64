#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "data/DataNode.h"
#include "data/DataReader.h"
#include "foundation/OrderedMap.h"

// Reads "UDF Binary 1.0" files into DataNode trees.
//
// File layout (integers are little-endian uint32 unless noted; a string is a uint32 byte
// count and that many bytes, no terminator; offsets are absolute):
//   0   total file size
//   4   string "UDF Binary 1.0"
//   22  T, then T type records: string name, uint32 field count F, then F times: string
//       field name, string field type, uint8 array flag, uint32 element count (only when the
//       array flag is non-zero)
//   R   bytes from this field to the end of the file; the root directory block follows it
// Directory block: uint32 D (block length, these two fields included), uint32 N, then N
// entries: string name, string type name, uint8 flags (1 array: a uint32 element count
// follows; 2 shared: another directory owns the node; 4 directory), uint32 data offset,
// uint32 data size. A directory's children's data follows its block in entry order. Nodes
// with a non-zero size are identified by their data offset: a second entry at the same
// offset lists the same node.
//
// Nothing in a file is trusted. Open reads and checks the whole tree before it hands out
// the root: every count, string, offset and size is checked against the file's length before
// anything is allocated or read; each node gets exactly one owner (the entry not flagged
// shared; a node first met through a shared entry belongs to its lister until its owner's
// entry comes); a directory that lists itself or one of its ancestors, a second owning
// entry, nesting deeper than MaxDepth, or more data than the file holds makes the file
// damaged: Open then closes the reader and returns null.
class UdfReader : public DataReader
{
public:
    static constexpr int MaxDepth = 256;

    UdfReader() = default;
    ~UdfReader() override;

    // Reads the header, the type table and the whole tree; the root (owned by the caller,
    // already loaded), or null for a foreign or damaged file (the reader is then closed).
    DataNode* Open() override;
    // Loads node and everything below it that is not loaded yet; false on damage.
    bool LoadNode(DataNode* node, int32_t flags) override;
    bool ReadTypeTable() override;

private:
    enum class Visit : uint8_t
    {
        Open,  // being loaded: on the path from the root
        Done
    };

    bool LoadTree(DataNode* node, int depth);
    bool ReadDirectory(DataNode* node);
    bool ReadLeaf(DataNode* node);
    bool AdoptEntry(DataNode* directory, DataNode* child, bool shared);

    bool ReadBytes(void* buffer, uint32_t count);
    bool ReadUint32(uint32_t& value);
    bool ReadUint8(uint8_t& value);
    bool ReadString(String& text);
    uint32_t Remaining();

    OrderedMap<uint32_t, DataNode*> offsets_;
    std::unordered_map<const DataNode*, Visit> visits_;
    std::unordered_set<const DataNode*> provisional_;  // owned by a lister until the owner comes
    uint32_t fileSize_ = 0;
    uint64_t bytesLoaded_ = 0;  // directory blocks and leaf data read so far
};
