#pragma once

#include "data/Stream.h"
#include "foundation/String.h"

// Bytes in memory read as a stream: a program resource or a lent block used in place (the
// buffer string's no-free flag set), an extracted archive member, a copied text. Writing
// is not supported (Write returns 0).
class MemoryStream : public Stream
{
public:
    MemoryStream() = default;

    // Ignores the name; keeps the mode and rewinds to the start. Always true.
    bool Open(const String& name, uint32_t mode) override;
    // Does nothing: the buffer stays.
    void Close() override {}
    // Position plus base offset.
    int32_t Tell() override { return position_ + baseOffset_; }
    int32_t Size() override { return buffer_.Length(); }
    // The target (offset for SeekStart, Tell() + offset for SeekCurrent, Size() + offset
    // otherwise) less the base offset must lie within 0..Size(); clears the eof flag.
    bool Seek(int32_t offset, int32_t origin) override;
    // Set by a read that starts at or beyond the end.
    bool Eof() override { return eof_; }
    // Copies up to count bytes from the position; returns how many.
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override { return 0; }

    // The bytes read from; creators fill it directly (String::Lend for bytes used in place).
    String& Buffer() { return buffer_; }
    // Added by Tell and subtracted by Seek, so offsets taken from an enclosing file work.
    void SetBaseOffset(int32_t base) { baseOffset_ = base; }

private:
    String buffer_;
    uint32_t mode_ = 0;
    int32_t baseOffset_ = 0;
    int32_t position_ = 0;
    bool eof_ = false;
};
