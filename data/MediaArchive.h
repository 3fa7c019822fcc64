#pragma once

#include "data/ArchiveIndex.h"
#include "data/FileProvider.h"
#include "data/FileRef.h"

// The media archive: a RAR 2.0 archive of stored members held in memory, normally the
// program's resource "MemFile" 127 used in place. Members are found by path without regard
// to letter case, '/' and '\' alike; the first member in archive order wins. A member whose
// bytes fail their CRC-32 check counts as missing. The member index is built once at Load.
class MediaArchive : public FileProvider
{
public:
    // The resource id of the program's media archive.
    static constexpr uint32_t ResourceId = 127;

    MediaArchive() = default;
    MediaArchive(const MediaArchive&) = delete;
    MediaArchive& operator=(const MediaArchive&) = delete;
    // An owned image is freed here too, so nothing leaks when the owner forgets to unload.
    ~MediaArchive() override;

    // Unloads, then reads the referenced file whole: a resource is used in place (lent),
    // anything else is copied and owned. False when the file cannot be read. An image that
    // is damaged or not an archive loads, but has no members (or only those before the damage).
    bool Load(FileRef& ref) override;
    // Frees an owned image; a lent image stays mounted.
    void Unload() override;
    bool Exists(const String& path) override;
    // The member's bytes in a new MemoryStream that owns them, opened with mode; null when
    // the member is missing or damaged.
    Stream* Open(const String& path, uint32_t mode) override;

    const uint8_t* Image() const { return image_.Data(); }
    int32_t ImageSize() const { return image_.Size(); }
    bool IsLent() const { return image_.IsLent(); }

private:
    FileBytes image_;
    ArchiveIndex index_;
};
