#pragma once

#include <cstdint>

#include "foundation/String.h"

class FileRef;
class Stream;

// An archive that holds files as members: the interface through which a FileRef of the
// archive kind reaches its bytes. MediaArchive is its implementation.
class FileProvider
{
public:
    // Mounts the archive that ref names; false when it cannot be read.
    virtual bool Load(FileRef& ref) = 0;
    virtual void Unload() {}
    // True when the member exists and can be read.
    virtual bool Exists(const String& path) = 0;
    // The member as a new stream (the caller deletes it), or null.
    virtual Stream* Open(const String& path, uint32_t mode) = 0;
    virtual ~FileProvider() = default;
};
