#pragma once

#include <cstdint>

#include "data/DataNode.h"
#include "foundation/OrderedMap.h"
#include "foundation/String.h"

class Stream;

// Type names of a data file's type table compare without regard to letter case.
struct TypeNameOrder
{
    static int Compare(const String& a, const String& b) { return String::CompareNoCase(a, b); }
};

// One field of a stored structure type.
struct DataType
{
    String typeName;
    uint8_t isArray = 0;
    uint32_t elementCount = 0;
};

// One entry of a data file's type table: a structure type and its fields by name.
struct StructType
{
    StructType() = default;

    String name;
    OrderedMap<String, DataType, DataNameOrder> fields;
};

// A reader of typed data trees from a stream.
class DataReader
{
public:
    DataReader() = default;
    DataReader(const DataReader&) = delete;
    DataReader& operator=(const DataReader&) = delete;

    // Closes the stream, deletes it when owned, and forgets it.
    virtual void Close();
    // Reads the file's header and returns its root node (the caller owns it), or null.
    virtual DataNode* Open() = 0;
    // Loads a node (and what lies below it); false when the file is damaged.
    virtual bool LoadNode(DataNode* node, int32_t flags) = 0;
    virtual bool ReadTypeTable() = 0;
    virtual ~DataReader();

    // Takes the stream (not owned) and returns Open().
    DataNode* Load(Stream* stream);

    const OrderedMap<String, StructType, TypeNameOrder>& Types() const { return types_; }

protected:
    bool ownsStream_ = false;
    Stream* stream_ = nullptr;
    OrderedMap<String, StructType, TypeNameOrder> types_;
};
