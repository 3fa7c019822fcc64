// compile-effects: ships an effect source and its compiled permutations into the media stage.
//
//   compile-effects --stage <folder> --list <file> [--threads <n>] <effect.fx>
//
// Writes Media/Shaders/<name>.fx (the source: without it the engine loads no effect) and, in
// Media/Shaders/<title>/, the compiled effect of every light combination the parallax material
// asks for, named as the engine's compiled-effect cache names them.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "EffectCompile.h"
#include "EffectSets.h"
#include "MediaOutput.h"
#include "ToolOptions.h"

using namespace varnholm;

int main(int argc, char** argv)
{
    try
    {
        const media::ToolOptions options(argc, argv);
        if (options.Sources().size() != 1)
            throw std::invalid_argument("one effect source expected");
        const std::filesystem::path sourcePath = options.Sources().front();
        const std::vector<uint8_t> bytes = media::ReadWholeFile(sourcePath);
        const std::string source(bytes.begin(), bytes.end());
        const std::string fileName = sourcePath.filename().string();
        const std::string folder = "Media/Shaders/";

        media::MediaOutput output(options.Stage(), options.List());
        output.RemovePrevious();
        output.Write(folder + fileName, bytes);
        for (const effects::EffectSet& set : effects::ParallaxEffectSets(fileName))
        {
            std::vector<uint8_t> compiled;
            std::string error;
            if (!effects::CompileEffect(source, sourcePath.string(), set.macros, compiled, error))
                throw std::runtime_error(error);
            output.Write(folder + sourcePath.stem().string() + "/" + set.fileName, compiled);
        }
        output.Finish();
        std::printf("compile-effects: %s and %zu compiled sets, %llu bytes\n", fileName.c_str(),
                    output.Written().size() - 1, static_cast<unsigned long long>(output.BytesWritten()));
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "compile-effects: %s\n", error.what());
        return 1;
    }
}
