// The registry of the current user, kept in one text file.
//
// File layout (UTF-8 text, one record a line):
//   varnholm3d registry 1                      first line: magic and version
//   [Software\Orvane Studio\Varnholm 3D Screensaver]   a key (path from HKEY_CURRENT_USER)
//   "UseDesktop" 4 01000000                     a value: quoted name (\" and \\ escaped),
//                                               type number, bytes in hex (may be empty)
// Keys and value names compare without regard to letter case. The file is
// written whole to a temporary file beside it and renamed over it, so a crash
// leaves either the old or the new file. A file that cannot be read or parsed
// is reported, kept aside as "<name>.damaged" at the next write, and treated
// as empty.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "seams.h"
#include "windows.h"

namespace varnholm::win32
{

namespace
{

// Implements the current-user registry calls over the text file described above, all under one
// mutex. Open and create calls only check the path against the file and hand back a heap OpenKey
// holding the path and the requested access. No registry contents are cached between calls. Each
// query, set or delete reloads the whole file into a Hive, and each set or delete rewrites all of
// it through Save. Handles therefore see each other's writes at once, and a handle stays valid
// until RegCloseKey deletes it.
constexpr const char* fileMagic = "varnholm3d registry 1";

// name keeps its original case for writing; the map that holds it is keyed by the lower-cased
// form.
struct Value
{
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

struct Key
{
    std::string path;
    // Keyed by lower-case name, so "UseDesktop" and "usedesktop" are one value; a write replaces
    // the whole Value, so the last spelling written is kept.
    std::map<std::string, Value> values;  // by lower-case name
};

using Hive = std::map<std::string, Key>;  // by lower-case path

// path is the lookup key into a Hive; displayPath keeps the caller's spelling and is written to
// the file when a value is set.
struct OpenKey
{
    std::string path;  // lower-case
    std::string displayPath;
    // Checked bit by bit against KEY_QUERY_VALUE for reads and KEY_SET_VALUE for writes and
    // deletes.
    REGSAM access;
};

std::mutex registryMutex;
// Set through SetRegistryPath; when present it replaces the location built from the environment.
std::optional<std::string> pathOverride;
// When true, Save fails before touching the disk, so every write reports ERROR_ACCESS_DENIED.
bool writeRefused = false;
// Holds every handle given out and not yet closed; a handle not in the set is rejected rather than
// dereferenced.
std::set<OpenKey*> openKeys;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// XDG_CONFIG_HOME is used only when it is an absolute path; otherwise the folder is HOME plus
// "/.config".
std::string RegistryFile()
{
    if (pathOverride)
    {
        return *pathOverride;
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (config != nullptr && config[0] == '/')
    {
        folder = config;
    }
    else
    {
        const char* home = std::getenv("HOME");
        folder = std::string(home != nullptr ? home : "") + "/.config";
    }
    return folder + "/varnholm3d/registry";
}

// Key paths: '\' separated, no empty parts, no leading or trailing separator.
std::optional<std::string> NormalisedPath(const std::string& path)
{
    // Empty parts are dropped, so "\Software\\Game\" becomes "Software\Game"; a part with a
    // newline, carriage return or bracket is refused because it would break the line format.
    std::string result;
    std::size_t start = 0;
    // Using <= lets the part after the last separator, or a path with no separator, still be read.
    while (start <= path.size())
    {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos)
        {
            end = path.size();
        }
        const std::string part = path.substr(start, end - start);
        if (!part.empty())
        {
            if (part.find_first_of("\n\r[]") != std::string::npos)
            {
                return std::nullopt;
            }
            result += (result.empty() ? "" : "\\") + part;
        }
        start = end + 1;
    }
    return result;
}

std::string Quote(const std::string& name)
{
    // Escapes only '"' and '\', exactly what ParseValueLine undoes: a"b is written as "a\"b".
    std::string quoted = "\"";
    for (char c : name)
    {
        if (c == '"' || c == '\\')
        {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

bool ParseValueLine(const std::string& line, Value& value)
{
    if (line.empty() || line[0] != '"')
    {
        return false;
    }
    std::size_t i = 1;
    std::string name;
    // A backslash makes the next character literal, so \" does not end the name; a lone backslash
    // at the end of the line fails.
    for (; i < line.size() && line[i] != '"'; ++i)
    {
        if (line[i] == '\\')
        {
            if (++i >= line.size())
                return false;
        }
        name += line[i];
    }
    if (i >= line.size())
    {
        return false;
    }
    std::istringstream rest(line.substr(i + 1));
    unsigned long type = 0;
    std::string hex;
    // unsigned long can hold more than a DWORD, so a larger number fails instead of being
    // truncated.
    if (!(rest >> type) || type > 0xFFFFFFFFul)
    {
        return false;
    }
    // A missing hex field leaves hex empty, which gives a value of zero bytes.
    rest >> hex;
    std::string extra;
    // Any further token on the line, or an odd number of hex digits, makes the line unreadable.
    if ((rest >> extra) || hex.size() % 2 != 0)
    {
        return false;
    }
    value.name = name;
    value.type = static_cast<DWORD>(type);
    value.bytes.clear();
    // Each pair of hex digits becomes one byte: "01000000" gives the bytes 01 00 00 00.
    for (std::size_t k = 0; k < hex.size(); k += 2)
    {
        if (!std::isxdigit(static_cast<unsigned char>(hex[k])) ||
            !std::isxdigit(static_cast<unsigned char>(hex[k + 1])))
        {
            return false;
        }
        value.bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(k, 2), nullptr, 16)));
    }
    return true;
}

enum class LoadState
{
    Missing,
    Loaded,
    Damaged
};

LoadState Load(const std::string& file, Hive& hive)
{
    hive.clear();
    std::ifstream in(file, std::ios::binary);
    // A file that exists but cannot be opened counts as damaged, so it is set aside at the next
    // write instead of being overwritten; only a file stat cannot find is missing.
    if (!in)
    {
        struct stat info
        {
        };
        return ::stat(file.c_str(), &info) == 0 ? LoadState::Damaged : LoadState::Missing;
    }
    std::string line;
    if (!std::getline(in, line) || line != fileMagic)
    {
        return LoadState::Damaged;
    }
    Key* current = nullptr;
    while (std::getline(in, line))
    {
        if (line.empty())
        {
            continue;
        }
        if (line.front() == '[')
        {
            if (line.back() != ']')
            {
                return LoadState::Damaged;
            }
            // The bracketed text must normalise; a repeated section for the same key in any case
            // merges into one Key, whose path takes the later spelling.
            const auto path = NormalisedPath(line.substr(1, line.size() - 2));
            if (!path)
            {
                return LoadState::Damaged;
            }
            current = &hive[Lower(*path)];
            current->path = *path;
            continue;
        }
        Value value;
        // A value line before any section, or any unparseable line, makes the whole file damaged,
        // not just that line.
        if (current == nullptr || !ParseValueLine(line, value))
        {
            return LoadState::Damaged;
        }
        current->values[Lower(value.name)] = value;
    }
    return LoadState::Loaded;
}

// Every read loads the file again: a damaged one is reported only the first
// time in the process, not once for every value read.
LoadState LoadReporting(const std::string& file, Hive& hive)
{
    // Shared across calls; every caller holds registryMutex, which keeps this set consistent.
    static std::set<std::string> reported;
    const LoadState state = Load(file, hive);
    if (state == LoadState::Damaged)
    {
        // Cleared so that a partly read file counts as empty, as the file layout promises.
        hive.clear();
        if (reported.insert(file).second)
        {
            std::fprintf(stderr, "varnholm3d: the settings file %s is damaged; using defaults\n", file.c_str());
        }
    }
    return state;
}

bool MakeFolders(const std::string& file)
{
    // Starts at index 1 to skip a leading '/', and creates each folder on the path up to, but not
    // including, the file; a folder that already exists is fine, and new ones get mode 0700.
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1))
    {
        const std::string folder = file.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        {
            return false;
        }
    }
    return true;
}

bool Save(const std::string& file, const Hive& hive, bool keepDamaged)
{
    // A refused write or a failed folder leaves the existing file untouched.
    if (writeRefused || !MakeFolders(file))
    {
        return false;
    }
    std::string text = std::string(fileMagic) + "\n";
    // The maps iterate in lower-case order, so keys and values are written sorted by their
    // case-folded names.
    for (const auto& [lowerPath, key] : hive)
    {
        text += "[" + key.path + "]\n";
        for (const auto& [lowerName, value] : key.values)
        {
            text += Quote(value.name) + " " + std::to_string(value.type) + " ";
            char hex[3];
            for (BYTE b : value.bytes)
            {
                std::snprintf(hex, sizeof hex, "%02x", b);
                text += hex;
            }
            text += "\n";
        }
    }
    std::string temporary = file + ".XXXXXX";
    // mkstemp replaces the XXXXXX with a unique name in the same folder, so the final rename stays
    // within one file system.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
    {
        return false;
    }
    bool ok = true;
    // Partial writes resume where they stopped and EINTR retries; any other error, or a write of
    // zero bytes, ends the loop with ok false.
    for (std::size_t written = 0; ok && written < text.size();)
    {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        written += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // fsync before the rename so the new contents are on disk before they replace the old file.
    ok = ok && ::fsync(fd) == 0;
    // close runs even after a failure so the descriptor is released, and its own failure also
    // fails the save.
    ok = ::close(fd) == 0 && ok;
    if (ok && keepDamaged)
    {
        // Nothing lost: a file we could not read stays beside the new one.
        std::rename(file.c_str(), (file + ".damaged").c_str());
    }
    // This rename over the old file is the single step that makes the new contents visible.
    ok = ok && std::rename(temporary.c_str(), file.c_str()) == 0;
    if (!ok)
    {
        ::unlink(temporary.c_str());
    }
    return ok;
}

OpenKey* FindOpenKey(HKEY key)
{
    auto* open = reinterpret_cast<OpenKey*>(key);
    // The pointer is only looked up in the set, not dereferenced, until it is known to be one of
    // ours.
    return openKeys.contains(open) ? open : nullptr;
}

// The open key behind `key` when it was opened with `right`; otherwise the
// error to answer: an unknown handle, or a key opened without that right.
LONG FindOpenKeyWith(HKEY key, REGSAM right, OpenKey*& open)
{
    open = FindOpenKey(key);
    if (open == nullptr)
    {
        return ERROR_INVALID_HANDLE;
    }
    return (open->access & right) == 0 ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

// The path of `subKey` under `key` (HKEY_CURRENT_USER or a key of ours).
std::optional<std::string> FullPath(HKEY key, LPCSTR subKey)
{
    std::string base;
    if (key != HKEY_CURRENT_USER)
    {
        OpenKey* open = FindOpenKey(key);
        if (open == nullptr)
        {
            return std::nullopt;
        }
        // The parent's displayPath is the prefix: parent "A\B" with subKey "Sub" gives "A\B\Sub",
        // and a null subKey reopens the parent's own path.
        base = open->displayPath;
    }
    return NormalisedPath(base + "\\" + (subKey != nullptr ? subKey : ""));
}

LONG OpenOrCreate(HKEY key, LPCSTR subKey, REGSAM access, bool create, PHKEY result, LPDWORD disposition)
{
    if (result == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    std::lock_guard lock(registryMutex);
    if (key != HKEY_CURRENT_USER && FindOpenKey(key) == nullptr)
    {
        // HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT are answered with access denied; any other
        // unknown handle is invalid.
        return key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT ? ERROR_ACCESS_DENIED
                                                                     : ERROR_INVALID_HANDLE;
    }
    const auto path = FullPath(key, subKey);
    if (!path)
    {
        return ERROR_INVALID_PARAMETER;
    }
    Hive hive;
    // The load result is ignored: a damaged file reads as empty, so every key is then absent and
    // only a create succeeds.
    LoadReporting(RegistryFile(), hive);
    // A key exists only when the file has a section for it.
    const bool exists = hive.contains(Lower(*path));
    if (!exists && !create)
    {
        // *result was already set to null, so it stays null on this and every earlier failure.
        return ERROR_FILE_NOT_FOUND;
    }
    if (disposition != nullptr)
    {
        *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    }
    // A new key is written with its first value.
    auto* open = new OpenKey{Lower(*path), *path, access};
    // The caller owns the handle until RegCloseKey, the only place it is deleted.
    openKeys.insert(open);
    *result = reinterpret_cast<HKEY>(open);
    return ERROR_SUCCESS;
}

}  // namespace

void SetRegistryPath(std::optional<std::string> path)
{
    std::lock_guard lock(registryMutex);
    // nullopt returns to the location built from the environment for every later call.
    pathOverride = std::move(path);
}

void SetRegistryWriteRefused(bool refused)
{
    std::lock_guard lock(registryMutex);
    writeRefused = refused;
}

}  // namespace varnholm::win32

using namespace varnholm::win32;

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM desired, LPSECURITY_ATTRIBUTES,
                     PHKEY result, LPDWORD disposition)
{
    // Reserved, class, options and security arguments are ignored; desired becomes the handle's
    // access.
    return OpenOrCreate(key, subKey, desired, true, result, disposition);
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM desired, PHKEY result)
{
    // A missing key gives ERROR_FILE_NOT_FOUND, and no disposition is reported.
    return OpenOrCreate(key, subKey, desired, false, result, nullptr);
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    std::lock_guard lock(registryMutex);
    OpenKey* open = nullptr;
    if (const LONG error = FindOpenKeyWith(key, KEY_QUERY_VALUE, open); error != ERROR_SUCCESS)
    {
        return error;
    }
    // data needs size to know the buffer length; size with null data only asks for the length.
    if (data != nullptr && size == nullptr)
    {
        return ERROR_INVALID_PARAMETER;
    }
    Hive hive;
    LoadReporting(RegistryFile(), hive);
    // An open handle does not keep its key alive: a key created but never written, or no longer in
    // the file, fails here with ERROR_FILE_NOT_FOUND.
    const auto foundKey = hive.find(open->path);
    if (foundKey == hive.end())
    {
        return ERROR_FILE_NOT_FOUND;
    }
    // A null name means the unnamed value, stored under the empty name.
    const auto found = foundKey->second.values.find(Lower(valueName != nullptr ? valueName : ""));
    if (found == foundKey->second.values.end())
    {
        return ERROR_FILE_NOT_FOUND;
    }
    const Value& value = found->second;
    if (type != nullptr)
    {
        *type = value.type;
    }
    const auto needed = static_cast<DWORD>(value.bytes.size());
    // A buffer that is too small gets the needed size and ERROR_MORE_DATA, with the type already
    // set and no bytes copied: a 4-byte DWORD into a 2-byte buffer sets *size to 4.
    if (data != nullptr && *size < needed)
    {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data != nullptr)
    {
        std::copy(value.bytes.begin(), value.bytes.end(), data);
    }
    if (size != nullptr)
    {
        *size = needed;
    }
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    std::lock_guard lock(registryMutex);
    OpenKey* open = nullptr;
    if (const LONG error = FindOpenKeyWith(key, KEY_SET_VALUE, open); error != ERROR_SUCCESS)
    {
        return error;
    }
    if (data == nullptr && size != 0)
    {
        return ERROR_INVALID_PARAMETER;
    }
    // DWORD values must be exactly 4 bytes and QWORD 8; other types take any length, zero
    // included.
    if ((type == REG_DWORD && size != 4) || (type == REG_QWORD && size != 8))
    {
        return ERROR_INVALID_PARAMETER;
    }
    const std::string file = RegistryFile();
    Hive hive;
    // The file is reread for each set, so values written through other handles since the last call
    // are kept in the rewrite.
    const bool damaged = LoadReporting(file, hive) == LoadState::Damaged;
    // operator[] makes the section when the key had never been written, which is when a key from
    // RegCreateKeyExA first appears in the file.
    Key& target = hive[open->path];
    target.path = open->displayPath;
    Value value;
    value.name = valueName != nullptr ? valueName : "";
    value.type = type;
    value.bytes.assign(data, data + size);
    target.values[Lower(value.name)] = value;
    // Any Save failure, a refused write included, is reported as ERROR_ACCESS_DENIED.
    return Save(file, hive, damaged) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    std::lock_guard lock(registryMutex);
    OpenKey* open = nullptr;
    // Deleting needs KEY_SET_VALUE, the same right as setting.
    if (const LONG error = FindOpenKeyWith(key, KEY_SET_VALUE, open); error != ERROR_SUCCESS)
    {
        return error;
    }
    const std::string file = RegistryFile();
    Hive hive;
    const bool damaged = LoadReporting(file, hive) == LoadState::Damaged;
    auto foundKey = hive.find(open->path);
    // A missing key or value returns before Save, so the file is not rewritten; removing the last
    // value leaves the key's empty section in the file.
    if (foundKey == hive.end() ||
        foundKey->second.values.erase(Lower(valueName != nullptr ? valueName : "")) == 0)
    {
        return ERROR_FILE_NOT_FOUND;
    }
    return Save(file, hive, damaged) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegCloseKey(HKEY key)
{
    std::lock_guard lock(registryMutex);
    OpenKey* open = FindOpenKey(key);
    if (open == nullptr)
    {
        return ERROR_INVALID_HANDLE;
    }
    // Removed from the set before delete, so a second close of the same handle finds nothing and
    // returns ERROR_INVALID_HANDLE.
    openKeys.erase(open);
    delete open;
    return ERROR_SUCCESS;
}
