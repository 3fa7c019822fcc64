/*
 * Loads a props text file through the engine's FileStream and PropsParser into a PropsMap tree
 * owned by the PropsFile. The free functions look up values in any such tree by dotted path.
 * FindProp splits the path at each dot and descends one child at a time. The Prop functions return
 * a fallback when the key is missing or has the wrong kind, while the Require functions throw
 * std::runtime_error naming the key.
 */
#include "PropsFile.h"

#include <stdexcept>

#include "data/FileStream.h"
#include "data/PropsParser.h"

namespace varnholm::media
{
namespace
{

bool IsNumber(const PropsNode& node)
{
    // Only a plain value whose text the parser accepts as a number counts; objects and arrays
    // never do.
    return node.kind == PropsNode::KindValue && PropsParser::IsNumber(node.value);
}

}  // namespace

PropsFile::PropsFile(const std::filesystem::path& path) : name_(path.string()), root_(std::make_unique<PropsMap>())
{
    FileStream stream;
    if (!stream.Open(String(name_.c_str()), Stream::ModeRead))
        throw std::runtime_error("cannot open " + name_);
    const bool parsed = PropsParser::ParseStream(stream, *root_, nullptr);
    // The stream is closed before the parse result is checked, so it is closed on both paths.
    stream.Close();
    if (!parsed)
        throw std::runtime_error("cannot parse " + name_);
}

const PropsNode* FindProp(const PropsMap& parent, std::string_view path)
{
    const PropsMap* map = &parent;
    const PropsNode* node = nullptr;
    // "a.b.c" looks up child a, then b under it, then c. An empty path skips the loop and returns
    // null.
    while (!path.empty())
    {
        const size_t dot = path.find('.');
        const std::string name(path.substr(0, dot));
        node = map->FindChild(String(name.c_str()));
        if (!node)
            return nullptr;
        // A found node is itself a map, so the next name is looked up among its children.
        map = node;
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    }
    return node;
}

std::vector<const PropsNode*> PropChildren(const PropsMap& node)
{
    std::vector<const PropsNode*> children;
    auto* entry = node.first;
    // Walks count entries of the node's linked list from first, in the order they were written.
    for (int i = 0; i < node.count; ++i, entry = entry->next)
        children.push_back(entry->value.Get());
    return children;
}

double PropNumber(const PropsMap& parent, std::string_view path, double fallback)
{
    const PropsNode* node = FindProp(parent, path);
    // The fallback is also returned when the key exists but does not hold a number.
    return node && IsNumber(*node) ? node->GetFloat() : fallback;
}

std::string PropText(const PropsMap& parent, std::string_view path, const std::string& fallback)
{
    const PropsNode* node = FindProp(parent, path);
    // Any plain value gives its text as written, numbers included; objects and arrays give the
    // fallback.
    return node && node->kind == PropsNode::KindValue ? std::string(node->value.Text()) : fallback;
}

std::vector<double> PropNumbers(const PropsMap& parent, std::string_view path)
{
    std::vector<double> numbers;
    const PropsNode* node = FindProp(parent, path);
    if (!node)
        return numbers;
    for (const PropsNode* element : PropChildren(*node))
        numbers.push_back(element->GetFloat());
    return numbers;
}

const PropsNode& RequireProp(const PropsMap& parent, std::string_view path)
{
    const PropsNode* node = FindProp(parent, path);
    if (!node)
        throw std::runtime_error("missing key " + std::string(path));
    return *node;
}

double RequireNumber(const PropsMap& parent, std::string_view path)
{
    const PropsNode& node = RequireProp(parent, path);
    if (!IsNumber(node))
        throw std::runtime_error("key " + std::string(path) + " is not a number");
    return node.GetFloat();
}

std::vector<double> RequireNumbers(const PropsMap& parent, std::string_view path, size_t count)
{
    const PropsNode& node = RequireProp(parent, path);
    std::vector<double> numbers;
    for (const PropsNode* element : PropChildren(node))
    {
        // Each element is checked before any length check, so an array holding text throws the
        // non-number message even when its length is wrong.
        if (!IsNumber(*element))
            throw std::runtime_error("key " + std::string(path) + " holds a non-number");
        numbers.push_back(element->GetFloat());
    }
    // A plain value at the key is rejected even though it yields no elements. With count 3, the
    // array [1, 2] fails here.
    if (node.kind == PropsNode::KindValue || (count != 0 && numbers.size() != count))
        throw std::runtime_error("key " + std::string(path) + " needs " + std::to_string(count) + " numbers");
    return numbers;
}

}  // namespace varnholm::media
