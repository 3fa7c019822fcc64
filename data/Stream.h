#pragma once

#include <cstdint>

#include "foundation/String.h"

class WideString;

// The engine's abstract sequential byte source and sink. Streams are made with new by their
// opener (FileRef::Open, FileProvider::Open) and deleted by whoever holds them.
class Stream
{
public:
    static constexpr uint32_t ModeRead = 1;
    static constexpr uint32_t ModeWrite = 2;

    static constexpr int32_t SeekStart = 0;
    static constexpr int32_t SeekCurrent = 1;
    static constexpr int32_t SeekEnd = 2;  // any other origin counts from the end as well

    // Opens the stream on name with mode flags (ModeRead, ModeWrite); false on failure.
    virtual bool Open(const String& name, uint32_t mode) = 0;
    virtual void Close() = 0;
    // Current position; -1 when there is nothing open.
    virtual int32_t Tell() = 0;
    // Length in bytes.
    virtual int32_t Size() = 0;
    // Moves to offset from origin (SeekStart, SeekCurrent, anything else: the end); false
    // when the target is not reachable, the position then unchanged.
    virtual bool Seek(int32_t offset, int32_t origin) = 0;
    virtual bool Eof() = 0;
    virtual ~Stream() = default;
    // Reads count bytes. The result is zero on failure and non-zero on success: a file stream
    // returns 1 when the whole block was read, a memory stream the number of bytes read.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // Writes count bytes; zero on failure, non-zero on success (as Read).
    virtual int32_t Write(const void* buffer, int32_t count) = 0;

    int32_t ReadThunk(void* buffer, int32_t count) { return Read(buffer, count); }
    int32_t WriteThunk(const void* buffer, int32_t count) { return Write(buffer, count); }
    // Replaces text with count UTF-16 units read by one Read of 2 * count bytes, low byte
    // first; returns the read's result (count 0 reads nothing, gives an empty text, returns 0).
    int32_t ReadWideString(WideString& text, int32_t count);
};
