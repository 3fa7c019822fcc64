#pragma once

#include <cstdio>

#include "data/Stream.h"

// A file on disk, read or written through the C runtime's buffered files. Read and Write
// move whole blocks: 1 when all bytes were transferred, else 0.
class FileStream : public Stream
{
public:
    FileStream() = default;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    ~FileStream() override;

    // Opens the file in mode "r" (ModeRead), "w" (ModeWrite), always binary. The name is a
    // disk path as the media write it (see FindDiskPath). False when no handle was obtained.
    bool Open(const String& name, uint32_t mode) override;
    void Close() override;
    int32_t Tell() override;
    int32_t Size() override;
    bool Seek(int32_t offset, int32_t origin) override;
    bool Eof() override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;

private:
    std::FILE* file_ = nullptr;
};
