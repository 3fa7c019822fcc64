/*
 * Mounts an archive image and serves its members. Load reads the whole file with lending allowed,
 * moves the bytes into image_ and builds index_ over them. Open extracts a member and copies it
 * into a new MemoryStream.
 */
#include "data/MediaArchive.h"

#include <memory>

#include "data/MemoryStream.h"

MediaArchive::~MediaArchive()
{
    index_.Clear();
    image_.Free();
}

bool MediaArchive::Load(FileRef& ref)
{
    Unload();
    bool lend = true;
    FileBytes bytes;
    if (!ref.ReadAll(bytes, lend))
        return false;
    index_.Clear();
    // Moving replaces even a lent image that Unload left mounted.
    image_ = std::move(bytes);
    index_.Build(image_.Data(), static_cast<size_t>(image_.Size()));
    return true;
}

void MediaArchive::Unload()
{
    if (image_.IsLent())
        return;
    index_.Clear();
    image_.Free();
}

bool MediaArchive::Exists(const String& path)
{
    return index_.Exists(path.View());
}

Stream* MediaArchive::Open(const String& path, uint32_t mode)
{
    std::vector<uint8_t> scratch;
    std::span<const uint8_t> bytes;
    if (!index_.Extract(path.View(), scratch, bytes))
        return nullptr;
    auto stream = std::make_unique<MemoryStream>();
    // Copied into the stream's own buffer, so the stream depends neither on scratch, a local, nor
    // on the image.
    stream->Buffer() =
        String::FromBytes(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    stream->Open(path, mode);
    return stream.release();
}
