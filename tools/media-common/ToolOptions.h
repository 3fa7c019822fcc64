#pragma once

#include <map>
#include <string>
#include <vector>

namespace varnholm::media
{

// The command line every media tool takes:
//   <tool> --stage <folder> --list <file> [--threads <n>] [--<name> <value>]... [<source>...]
// Options take one value each; other arguments are the source files, in order.
class ToolOptions
{
public:
    // Throws std::invalid_argument on an option without a value or a missing --stage/--list.
    ToolOptions(int argc, char** argv);

    const std::string& Stage() const { return stage_; }
    const std::string& List() const { return list_; }
    int Threads() const { return threads_; }
    const std::vector<std::string>& Sources() const { return sources_; }
    // An option's value, or fallback when it was not given.
    std::string Get(const std::string& name, const std::string& fallback = std::string()) const;

private:
    std::string stage_;
    std::string list_;
    int threads_ = 0;
    std::vector<std::string> sources_;
    std::map<std::string, std::string> options_;
};

// A tool's main: runs run with the parsed command line; an exception becomes a line on standard
// error naming the tool, and exit code 1.
int RunMediaTool(const char* name, int argc, char** argv, void (*run)(const ToolOptions& options));

}  // namespace varnholm::media
