#include "disk_output.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace varnholm::audio::testing
{

DiskOutput::DiskOutput()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "audio-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    file_ = folder_ / "output.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    // SDL asks the session bus for real-time priority of its audio thread;
    // under a bare X server libdbus would try to start a bus of its own (and
    // leak on the way). Tests stay off the user's bus anyway.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
}

DiskOutput::~DiskOutput()
{
    // The program shuts SDL down last, after the audio library has gone; so
    // does the test, which releases what SDL keeps for the process.
    SDL_Quit();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::int16_t> DiskOutput::ReadFrames() const
{
    return testing::ReadFrames(file_);
}

std::vector<std::int16_t> ReadFrames(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> values(bytes.size() / 4 * 2);
    std::copy_n(bytes.data(), values.size() * sizeof(std::int16_t), reinterpret_cast<char*>(values.data()));
    return values;
}

std::size_t FirstLoudFrame(const std::vector<std::int16_t>& frames, int threshold)
{
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        if (std::abs(frames[i]) > threshold)
            return i / 2;
    }
    return frames.size() / 2;
}

double Rms(const std::vector<std::int16_t>& frames, std::size_t begin, std::size_t end)
{
    end = std::min(end, frames.size() / 2);
    if (begin >= end)
        return 0;
    double sum = 0;
    for (std::size_t i = begin * 2; i < end * 2; ++i)
        sum += static_cast<double>(frames[i]) * frames[i];
    return std::sqrt(sum / static_cast<double>((end - begin) * 2));
}

int Peak(const std::vector<std::int16_t>& frames)
{
    int peak = 0;
    for (const std::int16_t value : frames)
        peak = std::max(peak, std::abs(static_cast<int>(value)));
    return peak;
}

std::uintmax_t DiskOutput::FileSize() const
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file_, error);
    return error ? 0 : size;
}

bool DiskOutput::WaitForMoreFrames(std::size_t frameCount) const
{
    // The file is written through a buffer: wait for a little more.
    const std::uintmax_t wantedBytes = FileSize() + (frameCount + 4096) * 2 * sizeof(std::int16_t);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (FileSize() < wantedBytes)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Sleep(std::chrono::milliseconds(20));
    }
    return true;
}

void Sleep(std::chrono::milliseconds time)
{
    std::this_thread::sleep_for(time);
}

}  // namespace varnholm::audio::testing
