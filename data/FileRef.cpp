/*
 * Turns a FileRef into bytes. Open tries a program resource or memory block first, then a disk
 * file, then the archive provider, and narrows kinds to the one that worked. ReadAll serves
 * resources and memory blocks without a stream, lending them when allowed, and reads anything else
 * whole through Open. FileBytes switches between a lent pointer and an owned ByteBuffer, and only
 * the owned one is ever released. CompareFileRefs orders references by kind rank, then by the
 * fields of that kind.
 */
#include "data/FileRef.h"

#include <cstring>
#include <memory>

#include "data/FilePath.h"
#include "data/FileProvider.h"
#include "data/FileStream.h"
#include "data/MemoryStream.h"
#include "windows.h"

void FileBytes::Lend(const uint8_t* data, int32_t size)
{
    // The owned block is released first, so from here on Data and Size report only the lent bytes.
    owned_.Free();
    lentData_ = data;
    lentSize_ = size;
    lent_ = true;
}

uint8_t* FileBytes::Allocate(int32_t size)
{
    lent_ = false;
    lentData_ = nullptr;
    lentSize_ = 0;
    return owned_.Resize(size);
}

void FileBytes::Assign(const uint8_t* data, int32_t size)
{
    uint8_t* block = Allocate(size);
    if (size > 0)
        std::memcpy(block, data, static_cast<size_t>(size));
}

void FileBytes::Free()
{
    owned_.Free();
    lentData_ = nullptr;
    lentSize_ = 0;
    lent_ = false;
}

FileRef::FileRef(const char* path) : kinds(KindDisk), path(path) {}

FileRef::FileRef(const String& path) : kinds(KindDisk), path(path) {}

bool FileRef::operator==(const FileRef& other) const
{
    // Only kinds set in both references are compared. A disk+archive reference and a disk-only one
    // with the same path are equal, whatever providers they hold.
    const uint32_t shared = kinds & other.kinds;
    if (shared == 0)
        return false;
    if ((shared & KindDisk) && path.Compare(other.path) != 0)
        return false;
    if ((shared & KindArchive) && (provider != other.provider || path.Compare(other.path) != 0))
        return false;
    if ((shared & KindResource) && resourceId != other.resourceId)
        return false;
    if ((shared & KindMemory) &&
        (block.size != other.block.size ||
         (block.size > 0 && std::memcmp(block.data, other.block.data, static_cast<size_t>(block.size)) != 0)))
        return false;
    return true;
}

FileRef FileRef::GetFolder() const
{
    FileRef folder;
    if ((kinds & KindDisk) && !path.IsEmpty())
        folder.kinds |= KindDisk;
    if ((kinds & KindArchive) && provider)
    {
        folder.kinds |= KindArchive;
        folder.provider = provider;
    }
    // The directory is taken from the path even when no kind is kept; resource and memory kinds
    // are never carried over.
    folder.path = GetDirectory(path);
    return folder;
}

Stream* FileRef::Open(uint32_t mode)
{
    if (kinds & (KindResource | KindMemory))
    {
        auto stream = std::make_unique<MemoryStream>();
        stream->Open(path, mode);
        const uint8_t* data = nullptr;
        int32_t size = 0;
        if (kinds & KindResource)
        {
            // A resource takes precedence over the memory block. When the resource is missing,
            // kinds stay as they were and the disk and archive kinds are tried next.
            if (LoadResourceBytes(data, size, resourceId, MemFileResourceType))
            {
                kinds = KindResource;
                stream->Buffer().Lend(reinterpret_cast<const char*>(data), size);
                return stream.release();
            }
        }
        else
        {
            kinds = KindMemory;
            const char* bytes = reinterpret_cast<const char*>(block.data);
            // With lendFlag the stream reads the block in place, so the block must outlive the
            // stream; otherwise the bytes are copied into the buffer.
            if (lendFlag)
                stream->Buffer().Lend(bytes, block.size);
            else
                stream->Buffer() = String::FromBytes(bytes, block.size);
            return stream.release();
        }
    }
    if (kinds & KindDisk)
    {
        auto stream = std::make_unique<FileStream>();
        if (stream->Open(path, mode))
        {
            kinds = KindDisk;
            return stream.release();
        }
    }
    if ((kinds & KindArchive) && provider)
    {
        // kinds is narrowed before the provider is asked, so it stays archive-only even when the
        // member is missing and null comes back.
        kinds = KindArchive;
        return provider->Open(path, mode);
    }
    return nullptr;
}

bool FileRef::ReadAll(FileBytes& out, bool& lend)
{
    const uint8_t* data = nullptr;
    int32_t size = 0;
    if ((kinds & KindResource) && LoadResourceBytes(data, size, resourceId, MemFileResourceType))
    {
        if (lend)
            out.Lend(data, size);
        else
            out.Assign(data, size);
        return true;
    }
    if (kinds & KindMemory)
    {
        // Bytes are lent only when both the caller and the reference's lendFlag allow it. In every
        // other case lend reports false and a copy is made.
        if (lend && lendFlag)
        {
            out.Lend(block.data, block.size);
        }
        else
        {
            lend = false;
            out.Assign(block.data, block.size);
        }
        return true;
    }
    // Any other kind goes through Open, which also narrows kinds on this reference.
    std::unique_ptr<Stream> stream(Open(Stream::ModeRead));
    if (!stream)
        return false;
    lend = false;
    const int32_t length = stream->Size();
    uint8_t* bytes = out.Allocate(length);
    // A short read (a file that shrank, a damaged member) must not pass as the whole file.
    const int32_t start = stream->Tell();
    // Example: Size says 100 but only 60 bytes remain; FileStream's Read then returns 0, so out is
    // freed and false returned.
    const bool complete =
        length == 0 || (stream->Read(bytes, length) != 0 && stream->Tell() - start == length);
    stream->Close();
    if (!complete)
        out.Free();
    return complete;
}

namespace
{

// Disk references sort after everything else, then archive references, then the rest.
int Rank(const FileRef& ref)
{
    if (ref.kinds & FileRef::KindDisk)
        return 3;
    if (ref.kinds & FileRef::KindArchive)
        return 2;
    if (ref.kinds & FileRef::KindResource)
        return 1;
    return 0;
}

int32_t Sign(int64_t value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

}  // namespace

int32_t CompareFileRefs(const FileRef& a, const FileRef& b)
{
    const int rankA = Rank(a);
    const int rankB = Rank(b);
    if (rankA != rankB)
        return rankA < rankB ? -1 : 1;
    switch (rankA)
    {
        case 3:
            return CompareTextNoCase(a.path.Text(), b.path.Text());
        case 2:
        {
            const auto providerA = reinterpret_cast<uintptr_t>(a.provider);
            const auto providerB = reinterpret_cast<uintptr_t>(b.provider);
            if (providerA != providerB)
                return providerA < providerB ? -1 : 1;
            return CompareTextNoCase(a.path.Text(), b.path.Text());
        }
        case 1:
            // The ids are widened before subtracting, so the difference of two 32-bit ids cannot
            // wrap: ids 1 and 4 give -3, hence -1.
            return Sign(static_cast<int64_t>(a.resourceId) - static_cast<int64_t>(b.resourceId));
        default:
            // Rank 0 covers memory references and references with no kind; a memory reference
            // sorts after one without the memory bit.
            if ((a.kinds & FileRef::KindMemory) != (b.kinds & FileRef::KindMemory))
                return (a.kinds & FileRef::KindMemory) ? 1 : -1;
            if (a.block.size != b.block.size)
                return a.block.size < b.block.size ? -1 : 1;
            if (a.block.size == 0)
                return 0;
            return Sign(std::memcmp(a.block.data, b.block.data, static_cast<size_t>(a.block.size)));
    }
}

bool LoadResourceBytes(const uint8_t*& data, int32_t& size, uint32_t id, const char* typeName)
{
    // A null module handle makes Win32 search the module that started the process.
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(id), typeName);
    if (!resource)
        return false;
    HGLOBAL loaded = LoadResource(nullptr, resource);
    const DWORD length = SizeofResource(nullptr, resource);
    // The size must fit int32_t, since it is returned as one.
    if (!loaded || length > 0x7FFFFFFFu)
        return false;
    data = static_cast<const uint8_t*>(LockResource(loaded));
    size = static_cast<int32_t>(length);
    return data != nullptr || size == 0;
}
