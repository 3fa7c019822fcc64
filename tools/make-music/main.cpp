// make-music: synthesises the looping music from its score and encodes it as Ogg Vorbis.
//
//   make-music --stage <folder> --list <file> [--threads <n>] <score.props>
//
// Writes Media/varnholm.ogg: 44,100 Hz stereo, Vorbis quality 0.4, a fixed stream serial.
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "LoopRenderer.h"
#include "MediaOutput.h"
#include "OggVorbisWriter.h"
#include "ParallelFor.h"
#include "Score.h"
#include "ToolOptions.h"

using namespace varnholm;

int main(int argc, char** argv)
{
    constexpr int kSampleRate = 44100;
    constexpr float kQuality = 0.4f;
    try
    {
        const media::ToolOptions options(argc, argv);
        // Exactly one score must be given; anything else ends in the error report below with exit
        // code 1.
        if (options.Sources().size() != 1)
            throw std::invalid_argument("one score expected");
        media::SetWorkerThreads(options.Threads());
        const music::Score score = music::ReadScoreFile(options.Sources().front());

        media::MediaOutput output(options.Stage(), options.List());
        output.RemovePrevious();
        const auto begin = std::chrono::steady_clock::now();
        // Rendering and encoding are timed separately for the summary line.
        const music::StereoBuffer loop = music::LoopRenderer(score, kSampleRate).RenderLoop();
        const auto rendered = std::chrono::steady_clock::now();
        output.Write("Media/varnholm.ogg", music::EncodeOggVorbis(loop, kSampleRate, kQuality, music::kStreamSerial));
        output.Finish();
        const auto encoded = std::chrono::steady_clock::now();

        using Milliseconds = std::chrono::milliseconds;
        // The loop length comes from the frame count: 4,233,600 frames at 44,100 Hz print as 96.0
        // s.
        std::printf("make-music: %.1f s loop, %llu bytes (rendered in %lld ms, encoded in %lld ms)\n",
                    static_cast<double>(loop.Frames()) / kSampleRate,
                    static_cast<unsigned long long>(output.BytesWritten()),
                    static_cast<long long>(std::chrono::duration_cast<Milliseconds>(rendered - begin).count()),
                    static_cast<long long>(std::chrono::duration_cast<Milliseconds>(encoded - rendered).count()));
        return 0;
    }
    catch (const std::exception& error)
    {
        // Every std::exception ends up here, including a wrong source count, a bad score and an
        // encoder refusal; the message goes to stderr and the exit code is 1.
        std::fprintf(stderr, "make-music: %s\n", error.what());
        return 1;
    }
}
