/*
 * Encodes a sine tone into an in-memory Ogg Vorbis stream for the tests. MakeToneOgg sets up the
 * Vorbis encoder at VBR quality 0.5 and writes the three header packets onto pages of their own.
 * It then hands the encoder every frame at once, with each channel holding the same value. Blocks
 * are drained into packets and packets into pages until the end-of-stream page, and the page bytes
 * are returned end to end. All encoder state is local and cleared before the return.
 */
#include "ogg_maker.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace varnholm::audio::testing
{
namespace
{

// An Ogg page on disk is its header bytes followed directly by its body bytes.
void Append(std::vector<std::uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<std::uint8_t> MakeToneOgg(int frames, int rate, int channels, float frequency, float amplitude)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // Throws when the encoder refuses the channel count or rate, so a test never receives an empty
    // stream by mistake.
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.5f) != 0)
        throw std::runtime_error("vorbis_encode_init_vbr failed");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // The stream holds one logical bitstream, so any fixed serial number serves.
    ogg_stream_init(&stream, 1234);

    std::vector<std::uint8_t> out;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // Flushing here ends the header pages before any audio, so the audio starts on a fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        Append(out, page);

    float** buffer = vorbis_analysis_buffer(&dsp, frames);
    for (int f = 0; f < frames; ++f)
    {
        // For example, at 441 Hz and 44100 Hz one period is exactly 100 frames.
        const float value =
            amplitude * std::sin(2.0f * std::numbers::pi_v<float> * frequency * static_cast<float>(f) / rate);
        for (int c = 0; c < channels; ++c)
            buffer[c][f] = value;
    }
    vorbis_analysis_wrote(&dsp, frames);
    // A zero count marks the end of input, so the encoder emits its last blocks and an
    // end-of-stream packet.
    vorbis_analysis_wrote(&dsp, 0);

    bool ended = false;
    while (!ended && vorbis_analysis_blockout(&dsp, &block) == 1)
    {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
        {
            ogg_stream_packetin(&stream, &packet);
            while (!ended && ogg_stream_pageout(&stream, &page) != 0)
            {
                Append(out, page);
                // Stops paging once the end-of-stream page is out; anything still pending is
                // flushed below.
                ended = ogg_page_eos(&page) != 0;
            }
        }
    }
    // Puts any packets that did not fill a page onto a final page.
    while (ogg_stream_flush(&stream, &page) != 0)
        Append(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace varnholm::audio::testing
