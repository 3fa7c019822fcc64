/*
 * Reads and writes disk files through a C runtime FILE handle. Open closes any earlier handle and
 * builds a binary mode string from the mode bits. It maps the name through FindDiskPath and keeps
 * the handle only for a regular file. Close may be called any number of times.
 */
#include "data/FileStream.h"

#include <sys/stat.h>

#include <string>

#include "data/FilePath.h"

FileStream::~FileStream()
{
    Close();
}

bool FileStream::Open(const String& name, uint32_t mode)
{
    Close();
    std::string modeText;
    if (mode & ModeRead)
        modeText += 'r';
    if (mode & ModeWrite)
        modeText += 'w';
    modeText += 'b';
    // FindDiskPath is told whether the file is being opened for writing.
    const std::string path = FindDiskPath(name.View(), (mode & ModeWrite) != 0);
    file_ = std::fopen(path.c_str(), modeText.c_str());
    // The C runtime opens folders for reading too; only plain files are files here.
    struct stat status
    {
    };
    if (file_ && (fstat(fileno(file_), &status) != 0 || !S_ISREG(status.st_mode)))
        Close();
    return file_ != nullptr;
}

void FileStream::Close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

int32_t FileStream::Tell()
{
    return file_ ? static_cast<int32_t>(std::ftell(file_)) : -1;
}

int32_t FileStream::Size()
{
    return FileLength(file_);
}

bool FileStream::Seek(int32_t offset, int32_t origin)
{
    if (!file_)
        return false;
    // Any origin other than SeekCurrent and SeekStart seeks from the end.
    const int whence = origin == SeekCurrent ? SEEK_CUR : origin == SeekStart ? SEEK_SET : SEEK_END;
    return std::fseek(file_, offset, whence) == 0;
}

bool FileStream::Eof()
{
    return !file_ || std::feof(file_) != 0;
}

int32_t FileStream::Read(void* buffer, int32_t count)
{
    if (!file_ || count <= 0)
        return 0;
    // Moves one block of count bytes: a partial transfer returns 0, not the number of bytes moved.
    return std::fread(buffer, static_cast<size_t>(count), 1, file_) == 1 ? 1 : 0;
}

int32_t FileStream::Write(const void* buffer, int32_t count)
{
    if (!file_ || count <= 0)
        return 0;
    return std::fwrite(buffer, static_cast<size_t>(count), 1, file_) == 1 ? 1 : 0;
}
