// Files and folders: temporary files, CreateFileA and its companions,
// CreateDirectoryA. Paths may use '\' as the platform does; it means '/'.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "kernel_objects.h"
#include "windows.h"

namespace varnholm::win32
{

namespace
{

// Guards liveObjects; every kernel object of any kind, events included, goes through this one set.
std::mutex objectsMutex;
// Each object AddKernelObject has handed out and CloseKernelObject has not yet taken back. The set
// owns them through raw pointers released from their unique_ptr.
std::set<KernelObject*> liveObjects;

class FileObject final : public KernelObject
{
public:
    // Owns the descriptor: it is closed when the object is deleted, which happens when CloseHandle
    // closes the handle.
    explicit FileObject(int fd) : fd_(fd) {}
    ~FileObject() override { ::close(fd_); }
    int Descriptor() const { return fd_; }

private:
    int fd_;
};

// Only backslashes change, so "save\\slot1.dat" becomes "save/slot1.dat"; everything else is kept
// as given.
std::string NativePath(LPCSTR path)
{
    std::string native = path;
    for (char& c : native)
    {
        if (c == '\\')
        {
            c = '/';
        }
    }
    return native;
}

// Any errno not listed here becomes ERROR_INVALID_PARAMETER.
DWORD ErrorFromErrno(int error)
{
    switch (error)
    {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ENOSPC:
        case EIO:
            return ERROR_WRITE_FAULT;
        default:
            return ERROR_INVALID_PARAMETER;
    }
}

// Returns false, which becomes FALSE for the BOOL functions that return it.
bool Fail(DWORD error)
{
    SetLastError(error);
    return false;
}

}  // namespace

// The handle is the object's own address, which FindAnyKernelObject later checks against the set.
HANDLE AddKernelObject(std::unique_ptr<KernelObject> object)
{
    std::lock_guard lock(objectsMutex);
    KernelObject* raw = object.release();
    liveObjects.insert(raw);
    return raw;
}

KernelObject* FindAnyKernelObject(HANDLE handle)
{
    std::lock_guard lock(objectsMutex);
    auto* object = static_cast<KernelObject*>(handle);
    // The handle is only compared with the set's entries, never dereferenced, so a closed or
    // foreign handle gives nullptr.
    return liveObjects.contains(object) ? object : nullptr;
}

bool CloseKernelObject(HANDLE handle)
{
    std::unique_ptr<KernelObject> object;
    {
        std::lock_guard lock(objectsMutex);
        auto* raw = static_cast<KernelObject*>(handle);
        // A handle not in the set, including one already closed, fails here, so a second
        // CloseHandle on the same handle returns FALSE.
        if (liveObjects.erase(raw) == 0)
        {
            return false;
        }
        object.reset(raw);
    }
    // The object is deleted here, when `object` leaves scope after the lock is released, so its
    // destructor (closing a file, for one) runs without holding objectsMutex.
    return true;
}

}  // namespace varnholm::win32

using namespace varnholm::win32;

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer)
{
    const char* fromEnvironment = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to "/tmp".
    std::string path = fromEnvironment != nullptr && fromEnvironment[0] != '\0' ? fromEnvironment : "/tmp";
    if (path.back() != '/')
    {
        path += '/';
    }
    // Too small a buffer gets the size needed including the terminator; success returns the length
    // without it. With "/tmp/", a bufferLength of 5 returns 6, and one of 6 or more copies the
    // path and returns 5.
    if (buffer == nullptr || bufferLength <= path.size())
    {
        return static_cast<DWORD>(path.size() + 1);
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName)
{
    if (pathName == nullptr || tempFileName == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder = NativePath(pathName);
    if (!folder.empty() && folder.back() != '/')
    {
        folder += '/';
    }
    // At most the first three characters of the prefix are used.
    const std::string stem = folder + std::string(prefix != nullptr ? prefix : "").substr(0, 3);
    auto nameFor = [&stem](UINT number)
    {
        char hex[8];
        // Only the low 16 bits are written, as uppercase hex without padding: prefix "sav" and
        // number 0x1A2B give "sav1A2B.tmp".
        std::snprintf(hex, sizeof hex, "%X", number & 0xFFFF);
        return stem + hex + ".tmp";
    };
    auto store = [tempFileName](const std::string& name)
    {
        if (name.size() >= MAX_PATH)
        {
            SetLastError(111);  // ERROR_BUFFER_OVERFLOW
            return false;
        }
        std::memcpy(tempFileName, name.c_str(), name.size() + 1);
        return true;
    };
    // A given number only forms the name; no file is made and its low 16 bits are returned.
    if (unique != 0)
    {
        return store(nameFor(unique)) ? (unique & 0xFFFF) : 0;
    }
    // Try the numbers from a time-dependent start until a new file can be made.
    const UINT start = (static_cast<UINT>(getpid()) ^ timeGetTime()) & 0xFFFF;
    for (UINT i = 0; i < 0x10000; ++i)
    {
        // Zero is skipped and tried as 1 instead, because a result of 0 reports failure.
        const UINT number = ((start + i) & 0xFFFF) == 0 ? 1 : ((start + i) & 0xFFFF);
        const std::string name = nameFor(number);
        if (name.size() >= MAX_PATH)
        {
            return store(name) ? 0 : 0;
        }
        // O_EXCL never takes an existing file. The new file is left empty and closed, and only its
        // name goes back to the caller.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            ::close(fd);
            store(name);
            return number;
        }
        // Any error other than an existing file ends the search, since trying further numbers in
        // the same folder would meet it again.
        if (errno != EEXIST)
        {
            SetLastError(ErrorFromErrno(errno));
            return 0;
        }
    }
    // Every one of the 65536 numbers named an existing file.
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD, HANDLE)
{
    if (fileName == nullptr || fileName[0] == '\0')
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const bool read = (desiredAccess & GENERIC_READ) != 0;
    const bool write = (desiredAccess & GENERIC_WRITE) != 0;
    // Access with neither GENERIC_READ nor GENERIC_WRITE opens the file read-only.
    int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    switch (creationDisposition)
    {
        case CREATE_NEW:
            flags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            flags |= O_CREAT | O_TRUNC;
            break;
        case OPEN_EXISTING:
            break;
        case OPEN_ALWAYS:
            flags |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            flags |= O_TRUNC;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    // Share mode, attributes and template are ignored; mode 0644 applies only when the file is
    // created.
    const int fd = ::open(NativePath(fileName).c_str(), flags, 0644);
    if (fd < 0)
    {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    return AddKernelObject(std::make_unique<FileObject>(fd));
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED)
{
    if (bytesWritten != nullptr)
    {
        *bytesWritten = 0;
    }
    auto* object = FindKernelObject<FileObject>(file);
    if (object == nullptr)
    {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (buffer == nullptr && bytesToWrite > 0)
    {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const auto* bytes = static_cast<const char*>(buffer);
    DWORD written = 0;
    // Short writes are continued and EINTR retried until every byte is written or an error stops
    // it; on an error bytesWritten still reports what got through.
    while (written < bytesToWrite)
    {
        const ssize_t result = ::write(object->Descriptor(), bytes + written, bytesToWrite - written);
        if (result < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            if (bytesWritten != nullptr)
            {
                *bytesWritten = written;
            }
            return Fail(ErrorFromErrno(errno));
        }
        written += static_cast<DWORD>(result);
    }
    if (bytesWritten != nullptr)
    {
        *bytesWritten = written;
    }
    return TRUE;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED)
{
    if (bytesRead != nullptr)
    {
        *bytesRead = 0;
    }
    auto* object = FindKernelObject<FileObject>(file);
    if (object == nullptr)
    {
        return Fail(ERROR_INVALID_HANDLE);
    }
    ssize_t result = 0;
    // One read, retried only on EINTR, so fewer bytes than asked may come back, and 0 at the end
    // of the file still counts as success.
    do
    {
        result = ::read(object->Descriptor(), buffer, bytesToRead);
    } while (result < 0 && errno == EINTR);
    if (result < 0)
    {
        return Fail(ErrorFromErrno(errno));
    }
    if (bytesRead != nullptr)
    {
        *bytesRead = static_cast<DWORD>(result);
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE object)
{
    // Works for any kernel object, events as well as files.
    return CloseKernelObject(object) ? TRUE : Fail(ERROR_INVALID_HANDLE);
}

BOOL DeleteFileA(LPCSTR fileName)
{
    if (fileName == nullptr)
    {
        return Fail(ERROR_PATH_NOT_FOUND);
    }
    const std::string path = NativePath(fileName);
    struct stat info
    {
    };
    // A directory is refused with ERROR_ACCESS_DENIED before unlink is tried.
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    {
        return Fail(ERROR_ACCESS_DENIED);
    }
    return ::unlink(path.c_str()) == 0 ? TRUE : Fail(ErrorFromErrno(errno));
}

BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES)
{
    if (pathName == nullptr || pathName[0] == '\0')
    {
        return Fail(ERROR_PATH_NOT_FOUND);
    }
    if (::mkdir(NativePath(pathName).c_str(), 0755) == 0)
    {
        return TRUE;
    }
    // An existing path gives ERROR_ALREADY_EXISTS here rather than the ERROR_FILE_EXISTS of
    // ErrorFromErrno, and a missing parent gives ERROR_PATH_NOT_FOUND.
    switch (errno)
    {
        case EEXIST:
            return Fail(ERROR_ALREADY_EXISTS);
        case ENOENT:
        case ENOTDIR:
            return Fail(ERROR_PATH_NOT_FOUND);
        default:
            return Fail(ErrorFromErrno(errno));
    }
}
