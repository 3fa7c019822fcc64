#include "data/FilePath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <vector>

namespace
{

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

int32_t LastSeparator(const String& path)
{
    for (int32_t i = path.Length() - 1; i >= 0; --i)
    {
        if (IsSeparator(*path.At(i)))
            return i;
    }
    return -1;
}

bool Exists(const std::string& path)
{
    struct stat status
    {
    };
    return lstat(path.c_str(), &status) == 0 || stat(path.c_str(), &status) == 0;
}

// A folder's entry names, kept between lookups while the folder stays as it was. Media
// lookups try several folders and extensions for every texture, and most of them miss the
// disk and go on to the archive: without this, each miss read the whole working folder.
struct FolderListing
{
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    std::vector<std::string> names;
};

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Describes(const FolderListing& listing, const struct stat& status)
{
    return listing.device == status.st_dev && listing.inode == status.st_ino &&
           SameTime(listing.modified, status.st_mtim) && SameTime(listing.changed, status.st_ctim);
}

// A listing is kept only for a folder whose last change was stamped, to the nanosecond,
// a while before the listing was read. Any later change then stamps the folder with a time
// past the one kept (the kernel's coarse clock lags by a tick of a few milliseconds at
// most), so a kept listing is never out of date while its stamps still match. Folders
// stamped in whole seconds only (some file systems) are read every time.
constexpr long kQuietNanoseconds = 100'000'000;

long long Nanoseconds(const timespec& time)
{
    return static_cast<long long>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

bool SettledBeforeNow(const struct stat& status)
{
    if (status.st_mtim.tv_nsec == 0 && status.st_ctim.tv_nsec == 0)
        return false;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long latest = std::max(Nanoseconds(status.st_mtim), Nanoseconds(status.st_ctim));
    return latest + kQuietNanoseconds < Nanoseconds(now);
}

bool ReadNames(const std::string& folder, std::vector<std::string>& names)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return false;
    names.clear();
    while (const dirent* entry = readdir(dir.get()))
        names.emplace_back(entry->d_name);
    return true;
}

// The names in folder, from the kept listing while it still describes the folder.
const std::vector<std::string>* FolderNames(const std::string& folder)
{
    thread_local std::unordered_map<std::string, FolderListing> kept;
    thread_local std::vector<std::string> unkept;
    struct stat status
    {
    };
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return nullptr;
    const auto found = kept.find(folder);
    if (found != kept.end() && Describes(found->second, status))
        return &found->second.names;
    if (!SettledBeforeNow(status))
    {
        if (found != kept.end())
            kept.erase(found);
        return ReadNames(folder, unkept) ? &unkept : nullptr;
    }
    FolderListing& listing = kept[folder];
    listing = FolderListing{status.st_dev, status.st_ino, status.st_mtim, status.st_ctim, {}};
    if (!ReadNames(folder, listing.names))
    {
        kept.erase(folder);
        return nullptr;
    }
    return &listing.names;
}

// The entry of folder that equals name without regard to case; the smallest such name when
// several do, so the answer does not depend on the order the file system lists them in.
bool FindEntryNoCase(const std::string& folder, std::string_view name, std::string& found)
{
    const std::vector<std::string>* names = FolderNames(folder.empty() ? "." : folder);
    if (names == nullptr)
        return false;
    const std::string wanted(name);
    bool any = false;
    for (const std::string& candidate : *names)
    {
        if (candidate.size() == wanted.size() && CompareTextNoCase(candidate.c_str(), wanted.c_str()) == 0 &&
            (!any || candidate < found))
        {
            found = candidate;
            any = true;
        }
    }
    return any;
}

}  // namespace

std::string FindDiskPath(std::string_view path, bool forWriting)
{
    std::string exact(path);
    std::replace(exact.begin(), exact.end(), '\\', '/');
    if (exact.empty() || Exists(exact))
        return exact;

    std::string result = exact.front() == '/' ? "/" : "";
    size_t start = 0;
    while (start < exact.size())
    {
        size_t end = exact.find('/', start);
        if (end == std::string::npos)
            end = exact.size();
        const std::string_view component(exact.data() + start, end - start);
        const bool last = end == exact.size();
        start = end + 1;
        if (component.empty())
            continue;
        const std::string folder = result;
        std::string candidate = folder;
        if (!candidate.empty() && candidate.back() != '/')
            candidate += '/';
        std::string match;
        if (component == "." || component == ".." || Exists(candidate + std::string(component)) ||
            (last && forWriting) || !FindEntryNoCase(folder, component, match))
        {
            candidate += component;
        }
        else
        {
            candidate += match;
        }
        result = std::move(candidate);
    }
    if (!exact.empty() && exact.back() == '/' && result.back() != '/')
        result += '/';
    return result;
}

bool FileExists(const String& path)
{
    if (path.IsEmpty())
        return false;
    const std::string diskPath = FindDiskPath(path.View());
    struct stat status
    {
    };
    if (stat(diskPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    std::FILE* file = std::fopen(diskPath.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

int32_t FileLength(std::FILE* file)
{
    if (!file)
        return 0;
    struct stat status
    {
    };
    if (fstat(fileno(file), &status) != 0 || status.st_size < 0)
        return 0;
    // Files of 2 GiB and more are beyond the engine's 32-bit sizes.
    return static_cast<int32_t>(std::min<off_t>(status.st_size, INT32_MAX));
}

String GetFileName(const String& path)
{
    const int32_t separator = LastSeparator(path);
    return separator < 0 ? path : path.Substring(separator + 1, -1);
}

String GetDirectory(const String& path)
{
    const int32_t separator = LastSeparator(path);
    return separator <= 0 ? String() : path.Substring(0, separator - 1);
}

String GetDirectoryWithSlash(const String& path)
{
    const String directory = GetDirectory(path);
    return directory.IsEmpty() ? directory : directory + "/";
}

String GetExtension(const String& path)
{
    const String name = GetFileName(path);
    for (int32_t i = name.Length() - 1; i >= 0; --i)
    {
        if (*name.At(i) == '.')
            return name.Substring(i + 1, -1);
    }
    return String();
}

String GetFileTitle(const String& path)
{
    const String name = GetFileName(path);
    for (int32_t i = name.Length() - 1; i >= 0; --i)
    {
        if (*name.At(i) == '.')
            return i == 0 ? String() : name.Substring(0, i - 1);
    }
    return name;
}
