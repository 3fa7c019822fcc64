#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace varnholm::media
{

// Writes a tool's files into the media stage and keeps the list of what it wrote, so that the
// next run first removes them all: a renamed or dropped output leaves nothing stale behind.
// The list file is written last and is the build's mark that the tool finished.
class MediaOutput
{
public:
    // stage: the folder the engine sees as the working folder ("Media/..." lies below it);
    // list: the file naming what the last run wrote (outside the stage).
    MediaOutput(std::filesystem::path stage, std::filesystem::path list);

    // Deletes every file the last run listed (paths outside the stage are ignored).
    void RemovePrevious();
    // Writes bytes to stage/relative (folders made as needed) through a temporary file, so a
    // failed run never leaves half a file. Throws std::runtime_error on failure.
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes);
    // Writes the list of files written by this run.
    void Finish();

    const std::filesystem::path& Stage() const { return stage_; }
    const std::vector<std::string>& Written() const { return written_; }
    uint64_t BytesWritten() const { return bytes_; }

private:
    std::filesystem::path stage_;
    std::filesystem::path list_;
    std::vector<std::string> written_;
    uint64_t bytes_ = 0;
};

// Writes bytes to path through a temporary file beside it. Throws std::runtime_error on failure.
void WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
// The whole file; throws std::runtime_error when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);

}  // namespace varnholm::media
