#include "data/FilePath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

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

bool SameNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareTextNoCase(std::string(a).c_str(), std::string(b).c_str()) == 0;
}

// The entry of folder that equals name without regard to case; the smallest such name when
// several do, so the answer does not depend on the order the file system lists them in.
bool FindEntryNoCase(const std::string& folder, std::string_view name, std::string& found)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
    if (!dir)
        return false;
    bool any = false;
    while (const dirent* entry = readdir(dir.get()))
    {
        const std::string_view candidate(entry->d_name);
        if (SameNoCase(candidate, name) && (!any || candidate < found))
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
