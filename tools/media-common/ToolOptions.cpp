/*
 * Parses a media tool's command line into a list of sources and a map of options, and wraps a
 * tool's entry point so that any std::exception becomes a message on standard error and exit code
 * 1. Every argument that begins with "--" takes the next argument as its value.
 */
#include "ToolOptions.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace varnholm::media
{

ToolOptions::ToolOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument.rfind("--", 0) != 0)
        {
            sources_.push_back(argument);
            continue;
        }
        if (i + 1 >= argc)
            throw std::invalid_argument("option " + argument + " needs a value");
        // A repeated option keeps its last value. A value may itself begin with "--": "--name --x"
        // sets name to "--x".
        options_[argument.substr(2)] = argv[++i];
    }
    stage_ = Get("stage");
    list_ = Get("list");
    if (stage_.empty() || list_.empty())
        throw std::invalid_argument("--stage and --list are required");
    // std::stoi throws on text that is not a number, and the error reaches RunMediaTool's handler.
    // Here the count is only stored.
    threads_ = std::stoi(Get("threads", "0"));
}

std::string ToolOptions::Get(const std::string& name, const std::string& fallback) const
{
    const auto found = options_.find(name);
    return found == options_.end() ? fallback : found->second;
}

int RunMediaTool(const char* name, int argc, char** argv, void (*run)(const ToolOptions& options))
{
    try
    {
        // The options are parsed inside the try, so parsing errors are reported the same way as
        // errors from run.
        run(ToolOptions(argc, argv));
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        return 1;
    }
}

}  // namespace varnholm::media
