// make-textures: the base textures, height maps, sprites and backdrop pieces under Media/Txt,
// and the sky box (its six faces and skybox.UDF) under Media/skybox.
//
//   make-textures --stage <folder> --list <file> [--threads <n>] <textures.props> <sky.props>

#include <chrono>
#include <cstdio>
#include <set>
#include <stdexcept>

#include "ImageWriter.h"
#include "MediaOutput.h"
#include "ParallelFor.h"
#include "PropsFile.h"
#include "SeededRandom.h"
#include "SkyPainter.h"
#include "TextureRecipe.h"
#include "ToolOptions.h"

using namespace varnholm::media;

namespace
{

// Holds for 1, 2, 4 and so on: 256 & 255 is 0, but 384 & 383 is 256; the first test rejects zero
// and negative values.
bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// The encoded file: JPEG for ".jpg" (opaque, no alpha channel), PNG otherwise.
std::vector<uint8_t> Encode(const PaintedFile& painted, int quality)
{
    // The extension of the entry's File alone picks the encoder; quality is ignored for PNG.
    if (painted.file.ends_with(".jpg"))
        return EncodeJpeg(painted.bitmap, quality);
    if (painted.file.ends_with(".png"))
        return EncodePng(painted.bitmap);
    throw std::runtime_error(painted.file + ": unknown extension");
}

// Size defaults to 512, and Width and Height default to Size, so "Size 256" alone gives 256 by
// 256. Seeds come from an entry's position, so inserting or reordering entries changes the seed of
// every entry after it.
std::vector<TextureRecipe> ReadRecipes(const PropsFile& textures, uint64_t seed)
{
    std::vector<TextureRecipe> recipes;
    uint64_t item = 0;
    for (const PropsNode* entry : PropChildren(RequireProp(textures.Root(), "Textures")))
    {
        TextureRecipe recipe;
        recipe.props = entry;
        recipe.file = PropText(*entry, "File", "");
        recipe.generator = PropText(*entry, "Painter", "");
        const int size = int(PropNumber(*entry, "Size", 512));
        recipe.width = int(PropNumber(*entry, "Width", size));
        recipe.height = int(PropNumber(*entry, "Height", size));
        // Pre-incremented, so the first entry is item 1, both for its seed and in the error text.
        recipe.seed = uint32_t(ItemSeed(seed, ++item));
        if (recipe.file.empty() || !FindPainter(recipe.generator))
            throw std::runtime_error(textures.Name() + ": entry " + std::to_string(item) +
                                     " needs a File and a known Painter");
        // For example, Width 512 with Height 256 passes, and a side of 300 throws.
        if (!IsPowerOfTwo(recipe.width) || !IsPowerOfTwo(recipe.height))
            throw std::runtime_error(recipe.file + ": sides must be powers of two");
        recipes.push_back(recipe);
    }
    return recipes;
}

void Run(const ToolOptions& options)
{
    const auto start = std::chrono::steady_clock::now();
    // Set before ParallelFor below uses the workers.
    SetWorkerThreads(options.Threads());
    if (options.Sources().size() != 2)
        throw std::invalid_argument("expected the sources textures.props and sky.props");
    const PropsFile textures(options.Sources()[0]);
    const PropsFile skyFile(options.Sources()[1]);
    // Seed and Quality are required at the root of textures.props; Quality applies to every JPEG
    // under Media/Txt.
    const uint64_t seed = uint64_t(RequireNumber(textures.Root(), "Seed"));
    const int quality = int(RequireNumber(textures.Root(), "Quality"));
    const std::vector<TextureRecipe> recipes = ReadRecipes(textures, seed);
    const SkyDescription sky = SkyDescription::Read(RequireProp(skyFile.Root(), "Sky"));

    // Items: every texture entry, the backdrop, then the six sky faces. Each is made on its own
    // and encoded into its slot; files are written afterwards in item order.
    const size_t faces = SkyFaces().size();
    // With ten recipes and six faces there are 17 slots: 0–9 for recipes, 10 for the backdrop,
    // 11–16 for the faces.
    const size_t items = recipes.size() + 1 + faces;
    // One slot per item. Each worker writes only encoded[i], so no two items touch the same
    // vector, and the write order below stays fixed whichever thread finishes first.
    std::vector<std::vector<std::pair<std::string, std::vector<uint8_t>>>> encoded(items);
    ParallelFor(items, [&](size_t i) {
        std::vector<PaintedFile> painted;
        std::string folder = "Media/Txt/";
        int itemQuality = quality;
        if (i < recipes.size())
        {
            // Never null here, because ReadRecipes already rejected unknown painters.
            painted = FindPainter(recipes[i].generator)(recipes[i]);
        }
        else if (i == recipes.size())
        {
            painted = PaintBackdrop(RequireProp(textures.Root(), "Backdrop"), uint32_t(ItemSeed(seed, 1000)));
        }
        else
        {
            // Subtracting recipes.size() + 1 maps the first face item to face 0.
            const SkyFace& face = SkyFaces()[i - recipes.size() - 1];
            painted.push_back({face.file, PaintSkyFace(sky, face)});
            folder = "Media/skybox/";
            // Sky faces take their folder and JPEG quality from sky.props, not from
            // textures.props.
            itemQuality = sky.quality;
        }
        for (const PaintedFile& file : painted)
            encoded[i].emplace_back(folder + file.file, Encode(file, itemQuality));
    });

    MediaOutput output(options.Stage(), options.List());
    // Clears earlier output before the first Write.
    output.RemovePrevious();
    std::set<std::string> names;
    for (const auto& item : encoded)
        for (const auto& [path, bytes] : item)
        {
            // The first repeated path throws after the earlier files of this run have already been
            // written.
            if (!names.insert(path).second)
                throw std::runtime_error(path + " is made twice");
            output.Write(path, bytes);
        }
    // The UDF scene is written last, outside the parallel items, and depends only on the face
    // size.
    output.Write("Media/skybox/skybox.UDF", EncodeUdf(SkyBoxScene(sky.faceSize)));
    output.Finish();
    // Timed from the start of Run, so it covers reading, painting, encoding and writing.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("make-textures: %zu files, %.1f MB, %.1f s on %d threads\n", output.Written().size(),
                double(output.BytesWritten()) / 1e6, seconds, WorkerThreads());
}

}  // namespace

int main(int argc, char** argv)
{
    return RunMediaTool("make-textures", argc, argv, Run);
}
