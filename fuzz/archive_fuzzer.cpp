// Mounts arbitrary bytes as the media archive and reads members through it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "data/MediaArchive.h"
#include "data/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FileRef ref;
    ref.kinds = FileRef::KindMemory;
    ref.block = {data, static_cast<int32_t>(size)};
    MediaArchive archive;
    if (!archive.Load(ref))
        return 0;
    char buffer[64];
    for (const char* name : {"Media/Scene.props", "media\\fonts\\a.fs", "a", "A", ""})
    {
        archive.Exists(name);
        std::unique_ptr<Stream> stream(archive.Open(name, Stream::ModeRead));
        while (stream && stream->Read(buffer, sizeof buffer) > 0)
        {
        }
    }
    return 0;
}
