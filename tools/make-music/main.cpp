// make-music: synthesises the looping music from its score and encodes it as Ogg Vorbis.
//
//   make-music <score.props> <output.ogg>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "LoopRenderer.h"
#include "OggVorbisWriter.h"
#include "Score.h"

using namespace varnholm::music;

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <score.props> <output.ogg>\n", argv[0]);
        return 2;
    }
    constexpr int kSampleRate = 44100;
    constexpr float kQuality = 0.4f;
    Score score;
    std::string error;
    if (!ReadScoreFile(argv[1], score, error))
    {
        std::fprintf(stderr, "make-music: %s\n", error.c_str());
        return 1;
    }
    const auto begin = std::chrono::steady_clock::now();
    const StereoBuffer loop = LoopRenderer(score, kSampleRate).RenderLoop();
    const auto rendered = std::chrono::steady_clock::now();
    std::vector<uint8_t> ogg;
    if (!EncodeOggVorbis(loop, kSampleRate, kQuality, kStreamSerial, ogg, error))
    {
        std::fprintf(stderr, "make-music: %s\n", error.c_str());
        return 1;
    }
    const auto encoded = std::chrono::steady_clock::now();
    std::ofstream(argv[2], std::ios::binary).write(reinterpret_cast<const char*>(ogg.data()), ogg.size());
    using ms = std::chrono::milliseconds;
    std::printf("make-music: %.1f s, %zu bytes (render %lld ms, encode %lld ms)\n",
                loop.Frames() / double(kSampleRate), ogg.size(),
                (long long)std::chrono::duration_cast<ms>(rendered - begin).count(),
                (long long)std::chrono::duration_cast<ms>(encoded - rendered).count());
    return 0;
}
