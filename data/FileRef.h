#pragma once

#include <cstdint>

#include "foundation/ByteBuffer.h"
#include "foundation/String.h"

class FileProvider;
class Stream;

// A block of bytes in memory that a reference points at without owning it.
struct MemoryBlock
{
    const uint8_t* data = nullptr;
    int32_t size = 0;
};

// The bytes of a whole file as FileRef::ReadAll delivers them: either lent (they belong to
// a program resource or a memory block and outlive this object; never freed here) or an
// owned copy.
class FileBytes
{
public:
    const uint8_t* Data() const { return lent_ ? lentData_ : owned_.Data(); }
    int32_t Size() const { return lent_ ? lentSize_ : owned_.Size(); }
    bool IsLent() const { return lent_; }

    void Lend(const uint8_t* data, int32_t size);
    // An owned, uninitialised block of size bytes.
    uint8_t* Allocate(int32_t size);
    void Assign(const uint8_t* data, int32_t size);
    void Free();

private:
    ByteBuffer owned_;
    const uint8_t* lentData_ = nullptr;
    int32_t lentSize_ = 0;
    bool lent_ = false;
};

// Where a file may be found and how to reach it: a loose file on disk, a member of an
// archive behind a FileProvider, a program resource of type "MemFile", or a block in memory.
// Several kinds may be set before the reference is resolved (SearchPath::Resolve); a
// resolved reference has exactly one. A value: copies copy every field.
class FileRef
{
public:
    static constexpr uint32_t KindDisk = 1;
    static constexpr uint32_t KindArchive = 2;
    static constexpr uint32_t KindResource = 4;
    static constexpr uint32_t KindMemory = 8;

    // No kinds, empty path, id 0, no provider, no block, lend flag set.
    FileRef() = default;
    // A disk reference to path.
    FileRef(const char* path);
    FileRef(const String& path);

    static FileRef CopyConstruct(const FileRef& other) { return other; }

    // False when the kind sets share no bit; otherwise true unless, for a shared kind, the
    // fields differ: disk the paths (case-sensitive), archive the providers or paths,
    // resource the ids, memory the block sizes or bytes.
    bool operator==(const FileRef& other) const;

    // A reference to the folder of this one (see GetDirectory); keeps the disk kind when this
    // one has it and a non-empty path, the archive kind and provider when it has both.
    FileRef GetFolder() const;

    // The file as a new stream (the caller deletes it), or null. The kind becomes the one
    // through which the file was opened; the path is used as it stands.
    Stream* Open(uint32_t mode);

    // The whole file. lend in: whether the bytes may be lent (used in place) rather than
    // copied; out: whether they were lent. False when the file cannot be opened or read whole.
    bool ReadAll(FileBytes& out, bool& lend);

    uint32_t kinds = 0;
    String path;
    uint32_t resourceId = 0;           // low 16 bits used
    FileProvider* provider = nullptr;  // not owned
    MemoryBlock block;                 // not owned
    bool lendFlag = true;
};

// The order of maps keyed by FileRef: disk references by path without regard to case;
// archive references (without the disk kind) by provider address, then path without regard
// to case. Across kinds, disk references sort after all others and archive references after
// resource and memory references; those order by resource id, then by block size and bytes.
// Negative, zero or positive.
int32_t CompareFileRefs(const FileRef& a, const FileRef& b);

// The program's resource of type typeName and numeric id, in place (read-only, valid for the
// life of the process); false when there is none.
bool LoadResourceBytes(const uint8_t*& data, int32_t& size, uint32_t id, const char* typeName);

// The type name of resources that hold data files.
inline constexpr const char* MemFileResourceType = "MemFile";
