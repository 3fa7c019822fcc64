// make-fonts: renders the program's two bitmap fonts from scalable fonts.
//
//   make-fonts --stage <folder> --list <file> --regular <font file> --bold <font file>
//
// Writes into Media/Fonts/ the 14-pixel text font (sylfaen.fs, sylfaen_eng_14.css and its PNG)
// from the regular face and the clock font (64font.fs, 64font.css and its TGA) from the bold one.
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "ClockFont.h"
#include "ImageWriter.h"
#include "MediaOutput.h"
#include "SmallFont.h"
#include "ToolOptions.h"

using namespace varnholm;

namespace
{

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

void WriteFont(media::MediaOutput& output, const fonts::FontFiles& font)
{
    const std::string folder = "Media/Fonts/";
    output.Write(folder + font.fontName, Bytes(font.fontText));
    output.Write(folder + font.charsetName, Bytes(font.charsetText));
    const bool tga = font.imageName.ends_with(".tga");
    output.Write(folder + font.imageName, tga ? media::EncodeTga(font.image) : media::EncodePng(font.image));
    std::printf("make-fonts: %s: %s\n", font.fontName.c_str(), font.summary.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    try
    {
        const media::ToolOptions options(argc, argv);
        const std::string regular = options.Get("regular"), bold = options.Get("bold");
        if (regular.empty() || bold.empty())
            throw std::invalid_argument("--regular and --bold font files are required");
        fonts::FontFace regularFace(regular);
        fonts::FontFace boldFace(bold);

        media::MediaOutput output(options.Stage(), options.List());
        output.RemovePrevious();
        WriteFont(output, fonts::MakeSmallFont(regularFace));
        WriteFont(output, fonts::MakeClockFont(boldFace));
        output.Finish();
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "make-fonts: %s\n", error.what());
        return 1;
    }
}
