#pragma once
// Reading and measuring what SDL's disk audio driver wrote: raw interleaved
// stereo signed 16-bit frames.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace varnholm::audio::testing
{

// A fresh folder under the system's temporary folder, removed afterwards;
// points SDL's disk driver at a file inside it (and D-Bus at no bus). SDL is
// shut down at the end.
class DiskOutput
{
public:
    DiskOutput();
    ~DiskOutput();
    DiskOutput(const DiskOutput&) = delete;
    DiskOutput& operator=(const DiskOutput&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    std::vector<std::int16_t> ReadFrames() const;

    // Waits until the driver (which writes in real time) has written
    // `frameCount` frames more than it had at the call; false after ten
    // seconds.
    bool WaitForMoreFrames(std::size_t frameCount) const;

private:
    std::uintmax_t FileSize() const;

    std::filesystem::path folder_;
    std::filesystem::path file_;
};

// The frames of a file the disk driver wrote.
std::vector<std::int16_t> ReadFrames(const std::filesystem::path& file);

// Index of the first frame whose left or right value exceeds `threshold` in
// magnitude; frames.size() / 2 when there is none.
std::size_t FirstLoudFrame(const std::vector<std::int16_t>& frames, int threshold);

// Root mean square of frames [begin, end) over both channels.
double Rms(const std::vector<std::int16_t>& frames, std::size_t begin, std::size_t end);

int Peak(const std::vector<std::int16_t>& frames);

void Sleep(std::chrono::milliseconds time);

}  // namespace varnholm::audio::testing
