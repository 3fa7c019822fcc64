// Mounts arbitrary bytes as a media archive and reads every member it lists.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/ArchiveIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ArchiveIndex index;
    index.Build(data, size);
    std::vector<uint8_t> scratch;
    std::span<const uint8_t> bytes;
    for (const char* name : {"Media/Scene.props", "media\\fonts\\a.fs", "a", ""})
    {
        index.Exists(name);
        index.Extract(name, scratch, bytes);
    }
    return 0;
}
