#pragma once
// A fresh, empty folder of the test's own for the settings a run writes
// (registry file, XDG_CONFIG_HOME), removed with its contents at the end.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "varnholm-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
        {
            path_ = pattern;
        }
    }
    ~TemporaryFolder()
    {
        if (!path_.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Empty when the folder could not be made.
    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // The environment entry ("NAME=value") that makes a program keep its
    // settings here.
    std::string ConfigHomeEntry() const { return "XDG_CONFIG_HOME=" + path_.string(); }
    // A program started with this keeps its temporary files here, so they go
    // with the folder even when the program is killed before it removes them.
    std::string TemporaryFilesEntry() const { return "TMPDIR=" + path_.string(); }
    // Both entries: a program started with them keeps its settings and its
    // temporary files here.
    std::vector<std::string> ProgramEntries() const { return {ConfigHomeEntry(), TemporaryFilesEntry()}; }
    // The whole text of a file here; empty when there is none.
    std::string Text(const std::string& name) const
    {
        std::ifstream file(path_ / name);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path_;
};
