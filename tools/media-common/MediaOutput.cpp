/*
 * Keeps a tool's outputs under a stage folder and records their relative paths in a list file, so
 * the next run can delete them before writing again. A run calls RemovePrevious, then Write once
 * per file, then Finish. Finish builds the list only from what Write recorded in written_, and
 * RemovePrevious deletes the old list, so a run that throws before Finish leaves no list behind.
 * Every file, the list included, goes through WriteFileAtomically, which writes a ".part" file
 * beside the target and renames it over the target.
 */
#include "MediaOutput.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace varnholm::media
{

MediaOutput::MediaOutput(std::filesystem::path stage, std::filesystem::path list)
    : stage_(std::move(stage)), list_(std::move(list))
{
}

void MediaOutput::RemovePrevious()
{
    std::ifstream in(list_);
    std::string relative;
    while (std::getline(in, relative))
    {
        // Normalising and then taking the path relative to the stage exposes escapes: with stage
        // "out", the entry "Media/../../x" becomes "x", which is "../x" relative to "out", so it
        // is skipped; an absolute entry gives an empty relative path and is skipped too.
        const std::filesystem::path path = (stage_ / relative).lexically_normal();
        const std::filesystem::path inside = path.lexically_relative(stage_.lexically_normal());
        if (relative.empty() || inside.empty() || *inside.begin() == "..")
            continue;
        // Errors are ignored, so a listed file that is already gone does not stop the loop.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    // The stream is closed before the list is deleted, so the list is no longer held open when it
    // is removed.
    in.close();
    std::error_code ignored;
    std::filesystem::remove(list_, ignored);
}

void MediaOutput::Write(const std::string& relative, const std::vector<uint8_t>& bytes)
{
    // The path is recorded only after WriteFileAtomically returns, because it throws on failure; a
    // file that failed is never listed.
    WriteFileAtomically(stage_ / relative, bytes);
    written_.push_back(relative);
    bytes_ += bytes.size();
}

void MediaOutput::Finish()
{
    std::string text;
    for (const std::string& relative : written_)
        text += relative + "\n";
    // One relative path per line, the form RemovePrevious reads back with getline.
    WriteFileAtomically(list_, std::vector<uint8_t>(text.begin(), text.end()));
}

void WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::error_code error;
    // A failure to create folders is not reported here; it shows up when the stream below cannot
    // be written.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    std::filesystem::path temporary = path;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // A stream that failed to open or to write tests false here, so both cases throw.
        if (!out.flush())
            throw std::runtime_error("cannot write " + temporary.string());
    }
    // The rename replaces the target in one step, so readers see either the old contents or the
    // new ones, never a partly written file.
    std::filesystem::rename(temporary, path, error);
    if (error)
    {
        std::filesystem::remove(temporary, error);
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    // istreambuf_iterator copies raw bytes without skipping whitespace; an empty file gives an
    // empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace varnholm::media
