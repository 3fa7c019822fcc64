// pack-media: packs a folder into a RAR 2.0 archive of stored members.
//
//   pack-media <folder> <archive>
//
// Every regular file under <folder> becomes a member named by its path relative to <folder>,
// with '\' separators ("Media\Scene.props" for <folder>/Media/Scene.props).
#include <cstdio>
#include <fstream>
#include <string>

#include "rar_writer.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <folder> <archive>\n", argv[0]);
        return 2;
    }
    std::vector<varnholm::pack::PackEntry> entries;
    std::vector<uint8_t> image;
    std::string error;
    if (!varnholm::pack::CollectFolder(argv[1], entries, error) ||
        !varnholm::pack::PackEntries(entries, image, error))
    {
        std::fprintf(stderr, "pack-media: %s\n", error.c_str());
        return 1;
    }
    // Write beside the target and rename, so a failed run never leaves half an archive.
    const std::string temporary = std::string(argv[2]) + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        if (!out.flush())
        {
            std::fprintf(stderr, "pack-media: cannot write %s\n", temporary.c_str());
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0)
    {
        std::fprintf(stderr, "pack-media: cannot write %s\n", argv[2]);
        std::remove(temporary.c_str());
        return 1;
    }
    std::printf("pack-media: %zu members, %zu bytes\n", entries.size(), image.size());
    return 0;
}
