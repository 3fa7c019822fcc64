#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/PropsNode.h"

namespace varnholm::media
{

// A media source in props text, read with the engine's own parser, with typed look-ups that
// name the file and key when a required value is missing or malformed.
class PropsFile
{
public:
    // Throws std::runtime_error when the file cannot be read or parsed.
    explicit PropsFile(const std::filesystem::path& path);

    const PropsMap& Root() const { return *root_; }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    std::unique_ptr<PropsMap> root_;
};

// Look-ups under a props object (or a file's root). A path is child names joined by ".".
const PropsNode* FindProp(const PropsMap& parent, std::string_view path);
// The children of an object or array, in the order written.
std::vector<const PropsNode*> PropChildren(const PropsMap& node);

double PropNumber(const PropsMap& parent, std::string_view path, double fallback);
std::string PropText(const PropsMap& parent, std::string_view path, const std::string& fallback);
// The numbers of an array value (empty when absent).
std::vector<double> PropNumbers(const PropsMap& parent, std::string_view path);

// Required values: throw std::runtime_error naming the key when it is missing or not a number
// (or, for arrays, not of the given length; 0 accepts any length).
double RequireNumber(const PropsMap& parent, std::string_view path);
std::vector<double> RequireNumbers(const PropsMap& parent, std::string_view path, size_t count = 0);
const PropsNode& RequireProp(const PropsMap& parent, std::string_view path);

}  // namespace varnholm::media
