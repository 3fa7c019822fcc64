#pragma once

#include <cstdint>
#include <vector>

#include "foundation/OrderedMap.h"
#include "foundation/String.h"

class DataReader;

// Child names of the typed data tree compare byte for byte, letter case included.
struct DataNameOrder
{
    static int Compare(const String& a, const String& b) { return a.Compare(b); }
};

// A node of a typed data tree read from a "UDF Binary 1.0" file: a name, a type name, flags
// and either raw data bytes (a leaf) or named children (a directory node).
//
// Ownership: a node owns its children except those listed as shared (another node owns
// them), and owns its data buffer unless a caller took it over (SetDataDetached). Every
// node has exactly one owner, so destroying the root destroys each node once.
class DataNode
{
public:
    static constexpr uint8_t FlagArray = 1;      // the element count is valid
    static constexpr uint8_t FlagShared = 2;     // in files only: another directory owns the node
    static constexpr uint8_t FlagDirectory = 4;  // the node has children

    using ChildMap = OrderedMap<String, DataNode*, DataNameOrder>;

    DataNode() = default;
    DataNode(const DataNode&) = delete;
    DataNode& operator=(const DataNode&) = delete;
    ~DataNode();

    // The child with exactly that name, or null.
    DataNode* FindChild(const String& name) const;
    // The children in file order; the cursor rests on the first once a directory was read.
    ChildMap& GetChildren() { return children_; }
    const ChildMap& GetChildren() const { return children_; }
    // Copies the smaller of maxBytes and the child's data size; false when there is no
    // such child or it has no data.
    bool GetChildData(const String& name, void* buffer, int32_t maxBytes) const;
    const uint8_t* GetData() const { return data_; }
    int32_t GetDataSize() const { return static_cast<int32_t>(dataSize_); }
    // Copies the smaller of maxBytes and the data size; false when there is no data.
    bool CopyData(void* buffer, int32_t maxBytes) const;
    // Exactly the data bytes as text; empty when there is no data.
    String GetDataAsString() const;
    String GetName() const { return name_; }
    String GetTypeName() const { return typeName_; }
    DataNode* GetParent() const { return parent_; }
    uint32_t GetElementCount() const { return elementCount_; }
    uint8_t GetFlags() const { return flags_; }
    bool IsDirectory() const { return (flags_ & FlagDirectory) != 0; }
    // True when the child of that name is listed here but owned by another node.
    bool IsSharedChild(const String& name) const { return sharedChildren_.Get(name) != 0; }
    // The caller takes over the data buffer (delete[] it when done); the node will not free it.
    void SetDataDetached() { detached_ = true; }
    // Asks the node's reader to load it; false when there is no reader or loading failed.
    bool Load(int32_t flags, int32_t extra);

    // Building, as the reader does it.
    void SetName(const String& name) { name_ = name; }
    void SetTypeName(const String& typeName) { typeName_ = typeName; }
    void SetFlags(uint8_t flags) { flags_ = flags; }
    void AddFlags(uint8_t flags) { flags_ |= flags; }
    void SetArray(bool on) { flags_ = on ? flags_ | FlagArray : flags_ & ~FlagArray; }
    void SetElementCount(uint32_t count) { elementCount_ = count; }
    void SetDataOffset(uint32_t offset) { dataOffset_ = offset; }
    void SetDataSize(uint32_t size) { dataSize_ = size; }
    // Takes a block made with new[] as the node's data (data loaded).
    void SetData(uint8_t* data);
    void SetDirectoryLoaded(bool loaded) { directoryLoaded_ = loaded; }
    void SetReader(DataReader* reader) { reader_ = reader; }
    void SetParent(DataNode* parent) { parent_ = parent; }
    uint32_t GetDataOffset() const { return dataOffset_; }
    bool IsDirectoryLoaded() const { return directoryLoaded_; }
    bool IsDataLoaded() const { return dataLoaded_; }
    bool IsDetached() const { return detached_; }
    DataReader* GetReader() const { return reader_; }

    // Lists child under its name (sets the directory flag). An owned child replaced by
    // another of the same name stays owned here, so it is still destroyed once.
    void AddChild(DataNode* child, bool shared);
    // Lets go of a child this node owns without destroying it, keeping it listed as shared
    // (its new owner takes over). False when this node does not own it.
    bool ReleaseOwnership(DataNode* child);
    // Removes every child (destroying the owned ones) and frees the data when owned.
    void Clear();

private:
    DataNode* parent_ = nullptr;
    DataReader* reader_ = nullptr;  // not owned
    String typeName_;
    String name_;
    uint8_t flags_ = 0;
    uint32_t elementCount_ = 0;
    bool detached_ = false;
    bool directoryLoaded_ = false;
    bool dataLoaded_ = false;
    uint32_t dataOffset_ = 0;
    uint32_t dataSize_ = 0;
    uint8_t* data_ = nullptr;
    ChildMap children_;
    OrderedMap<String, uint8_t, DataNameOrder> sharedChildren_;
    std::vector<DataNode*> replaced_;  // owned children no longer listed under their name
};
