#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnholm::media
{

// One node of a "UDF Binary 1.0" tree as the media tools build it: a leaf of raw bytes or a
// directory of children, each with a name and a type name.
//
// The writer lays files out the way the engine's reader expects them: no type records, every
// directory block followed directly by its children's data in entry order, a directory's size
// covering its block and all data below it, no shared entries and no two entries at one offset
// (so no leaf may be empty).
class UdfNode
{
public:
    // A directory (the file's root is one; its name and type are not written).
    static UdfNode Directory(std::string name, std::string type);
    static UdfNode Leaf(std::string name, std::string type, std::vector<uint8_t> data);

    // Appends child and returns it, so directories can be filled in place. The reference holds
    // until the next child is added to this node.
    UdfNode& Add(UdfNode child);
    UdfNode& AddDirectory(std::string name, std::string type);
    void AddLeaf(std::string name, std::string type, std::vector<uint8_t> data);

    // Typed leaves as the scene files use them: "int" and "real" 4 bytes, "string" the text
    // without terminator, "color" four floats (a, r, g, b), "matrix" sixteen floats row by row
    // and a kind word 0.
    void AddInt(std::string name, int32_t value);
    void AddReal(std::string name, float value);
    void AddString(std::string name, std::string_view text);
    void AddColor(std::string name, float a, float r, float g, float b);
    void AddMatrix(std::string name, const float (&rows)[16]);
    void AddIdentityMatrix(std::string name);

    // Marks the entry as an array of count elements (flags bit 0 and the element count).
    void SetElementCount(uint32_t count);

    const std::string& Name() const { return name_; }
    const std::string& Type() const { return type_; }
    bool IsDirectory() const { return directory_; }
    const std::vector<UdfNode>& Children() const { return children_; }
    std::vector<UdfNode>& Children() { return children_; }
    const std::vector<uint8_t>& Data() const { return data_; }
    bool HasElementCount() const { return hasElementCount_; }
    uint32_t ElementCount() const { return elementCount_; }
    // The child with exactly that name, or null.
    const UdfNode* Find(std::string_view name) const;
    UdfNode* Find(std::string_view name);

private:
    std::string name_;
    std::string type_;
    bool directory_ = false;
    bool hasElementCount_ = false;
    uint32_t elementCount_ = 0;
    std::vector<uint8_t> data_;
    std::vector<UdfNode> children_;
};

// The file image of a tree whose root is a directory. Throws std::invalid_argument for an empty
// leaf or a tree past the format's 32-bit sizes.
std::vector<uint8_t> EncodeUdf(const UdfNode& root);

// Little-endian byte packing for leaf data.
void AppendUint32(std::vector<uint8_t>& out, uint32_t value);
void AppendFloat(std::vector<uint8_t>& out, float value);
void AppendBytes(std::vector<uint8_t>& out, const void* bytes, size_t count);

}  // namespace varnholm::media
