#pragma once
// A fresh, empty folder of the test's own for the settings a run writes
// (registry file, XDG_CONFIG_HOME), removed with its contents at the end.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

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

private:
    std::filesystem::path path_;
};
