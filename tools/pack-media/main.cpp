// pack-media: packs a folder into a RAR 2.0 archive of stored members.
//
//   pack-media [--time YYYY-MM-DDTHH:MM:SS] <folder> <archive>
//
// Every regular file under <folder> becomes a member named by its path relative to <folder>,
// with '\' separators ("Media\Scene.props" for <folder>/Media/Scene.props). With --time every
// member carries that date, so equal files give an archive of equal bytes on any machine;
// otherwise each carries its file's time.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "rar_writer.h"

int main(int argc, char** argv)
{
    std::optional<uint32_t> fixedTime;
    int first = 1;
    if (argc == 5 && std::strcmp(argv[1], "--time") == 0)
    {
        fixedTime = varnholm::pack::ParseDosDateTime(argv[2]);
        if (!fixedTime)
        {
            std::fprintf(stderr, "pack-media: not a time from 1980 to 2107 as YYYY-MM-DDTHH:MM:SS: %s\n", argv[2]);
            return 2;
        }
        first = 3;
    }
    if (argc - first != 2)
    {
        std::fprintf(stderr, "usage: %s [--time YYYY-MM-DDTHH:MM:SS] <folder> <archive>\n", argv[0]);
        return 2;
    }
    const char* folder = argv[first];
    const char* archive = argv[first + 1];
    std::vector<varnholm::pack::PackEntry> entries;
    std::vector<uint8_t> image;
    std::string error;
    if (!varnholm::pack::CollectFolder(folder, entries, error) ||
        !varnholm::pack::PackEntries(entries, image, error, fixedTime))
    {
        std::fprintf(stderr, "pack-media: %s\n", error.c_str());
        return 1;
    }
    // Write beside the target and rename, so a failed run never leaves half an archive.
    const std::string temporary = std::string(archive) + ".part";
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
    if (std::rename(temporary.c_str(), archive) != 0)
    {
        std::fprintf(stderr, "pack-media: cannot write %s\n", archive);
        std::remove(temporary.c_str());
        return 1;
    }
    std::printf("pack-media: %zu members, %zu bytes\n", entries.size(), image.size());
    return 0;
}
