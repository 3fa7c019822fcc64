/*
 * Encodes a stereo buffer as one Ogg Vorbis byte stream in memory, using libvorbis and libogg.
 * EncodeOggVorbis checks the quality, then Encoder::Start sets up variable bit rate encoding and
 * writes the three header packets onto their own pages. Encoder::Write then feeds the audio in
 * chunks, turns the analysed blocks into packets and pages, marks the end of the stream and
 * flushes what is left. Encoder owns every library structure, so Start must come before Write, and
 * the destructor tears down only what was set up.
 */
#include "OggVorbisWriter.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <vorbis/vorbisenc.h>

namespace varnholm::music
{
namespace
{

// Frames handed to the analysis buffer per call; the last chunk of a buffer may be shorter.
constexpr size_t kChunkFrames = 4096;

// The encoder's state, cleared in reverse order of its set-up whatever happens.
class Encoder
{
public:
    Encoder()
    {
        vorbis_info_init(&info_);
        vorbis_comment_init(&comment_);
    }
    ~Encoder()
    {
        // The dsp, block and stream states exist only after Start got past vorbis_encode_init_vbr,
        // so clearing them when it failed would touch structures that were never set up.
        if (started_)
        {
            ogg_stream_clear(&stream_);
            vorbis_block_clear(&block_);
            vorbis_dsp_clear(&dsp_);
        }
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    bool Start(int sampleRate, float quality, int serial, std::vector<uint8_t>& out)
    {
        // A nonzero result means the library refuses this rate and quality for two channels;
        // started_ stays false.
        if (vorbis_encode_init_vbr(&info_, 2, sampleRate, quality) != 0)
            return false;
        vorbis_analysis_init(&dsp_, &info_);
        vorbis_block_init(&dsp_, &block_);
        ogg_stream_init(&stream_, serial);
        started_ = true;

        // comment_ holds no tags, so the comment header is empty.
        ogg_packet identification, comments, codebooks;
        vorbis_analysis_headerout(&dsp_, &comment_, &identification, &comments, &codebooks);
        ogg_stream_packetin(&stream_, &identification);
        ogg_stream_packetin(&stream_, &comments);
        ogg_stream_packetin(&stream_, &codebooks);
        // The headers end their own page, as the format asks.
        ogg_page page;
        while (ogg_stream_flush(&stream_, &page) != 0)
            Append(page, out);
        return true;
    }

    void Write(const StereoBuffer& audio, std::vector<uint8_t>& out)
    {
        for (size_t first = 0; first < audio.Frames(); first += kChunkFrames)
        {
            // For 10,000 frames the chunks are 4096, 4096 and 1808.
            const size_t count = std::min(kChunkFrames, audio.Frames() - first);
            float** buffer = vorbis_analysis_buffer(&dsp_, static_cast<int>(count));
            std::copy_n(audio.left.begin() + static_cast<std::ptrdiff_t>(first), count, buffer[0]);
            std::copy_n(audio.right.begin() + static_cast<std::ptrdiff_t>(first), count, buffer[1]);
            vorbis_analysis_wrote(&dsp_, static_cast<int>(count));
            Drain(out);
        }
        // Writing zero frames tells the analysis that the input has ended, so the remaining
        // blocks, the last partial one included, become available to Drain.
        vorbis_analysis_wrote(&dsp_, 0);  // the end of the stream
        Drain(out);
        ogg_page page;
        // pageout only returns full pages, so the last, partly filled page must be forced out for
        // the stream to end completely.
        while (ogg_stream_flush(&stream_, &page) != 0)
            Append(page, out);
    }

private:
    static void Append(const ogg_page& page, std::vector<uint8_t>& out)
    {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }

    // Each ready block is analysed and passed through bitrate management, which may hold packets
    // back; the inner loops take every packet it releases and every page that has filled.
    void Drain(std::vector<uint8_t>& out)
    {
        while (vorbis_analysis_blockout(&dsp_, &block_) == 1)
        {
            vorbis_analysis(&block_, nullptr);
            vorbis_bitrate_addblock(&block_);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp_, &packet) == 1)
            {
                ogg_stream_packetin(&stream_, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&stream_, &page) != 0)
                    Append(page, out);
            }
        }
    }

    vorbis_info info_;
    vorbis_comment comment_;
    vorbis_dsp_state dsp_;
    vorbis_block block_;
    ogg_stream_state stream_;
    bool started_ = false;
};

}  // namespace

std::vector<uint8_t> EncodeOggVorbis(const StereoBuffer& audio, int sampleRate, float quality, int serial)
{
    std::vector<uint8_t> out;
    Encoder encoder;
    // Written as a negated range test so that a NaN quality is also refused; if this throws, the
    // Encoder destructor still clears what was initialised.
    if (!(quality >= -0.1f && quality <= 1.0f) || !encoder.Start(sampleRate, quality, serial, out))
        throw std::runtime_error("the Vorbis encoder refuses " + std::to_string(sampleRate) + " Hz at quality " +
                                 std::to_string(quality));
    encoder.Write(audio, out);
    return out;
}

}  // namespace varnholm::music
