/*
 * Works out where the compiled cache of an effect source and macro set lives, finds it on disk or
 * in an archive, and writes it. The cache sits in a folder named after the source's title, beside
 * the source, and its file name is built from that title and the macros. Writes go to a ".part"
 * file that is renamed to the target name, so a failed write leaves no partial file under that
 * name.
 */
#include "render/EffectCache.h"

#include <cstdio>
#include <string>

#include "data/FilePath.h"
#include "data/FileProvider.h"
#include "windows.h"

namespace
{

// The path without its file name, the last separator kept: "" for a bare name, so that the
// cache folder of a source in the current folder stays relative, and "/" for a file at the root.
String FolderPrefix(const String& path)
{
    const int32_t nameLength = GetFileName(path).Length();
    if (nameLength == path.Length())
        return String();
    return path.Substring(0, path.Length() - nameLength - 1);
}

bool WriteWhole(const std::string& path, const void* bytes, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // An empty buffer counts as written without calling fwrite. The flush and close results are
    // checked as well, because write errors can first show up there.
    const bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    return written && flushed && closed;
}

}  // namespace

String EffectCacheFileName(const String& sourcePath, const Array<MacroDefinition>& macros)
{
    // Example: title T with macros (A, 1) and (B, x) gives "T A1Bx.fxo".
    String name = GetFileTitle(sourcePath) + " ";
    for (const MacroDefinition& macro : macros)
        name += macro.name + macro.definition;
    for (int32_t i = 0; i < name.Length(); ++i)
    {
        // Colons are replaced because ':' is not allowed in Windows file names.
        if (*name.At(i) == ':')
            *name.At(i) = ' ';
    }
    return name + ".fxo";
}

FileRef EffectCacheRef(const FileRef& source, const Array<MacroDefinition>& macros)
{
    FileRef cache = source;
    cache.path = FolderPrefix(source.path) + GetFileTitle(source.path) + "/" +
                 EffectCacheFileName(source.path, macros);
    // A source in an archive may also have its cache on disk, where it can be written and found.
    if (cache.kinds & FileRef::KindArchive)
        cache.kinds |= FileRef::KindDisk;
    return cache;
}

bool LocateEffectCache(FileRef& cache)
{
    // Disk is checked before the archive. kinds is narrowed to where the file was found, and
    // Effect::Load reads that to decide whether the cache folder exists.
    if ((cache.kinds & FileRef::KindDisk) && FileExists(cache.path))
    {
        cache.kinds = FileRef::KindDisk;
        return true;
    }
    if ((cache.kinds & FileRef::KindArchive) && cache.provider != nullptr && cache.provider->Exists(cache.path))
    {
        cache.kinds = FileRef::KindArchive;
        return true;
    }
    return false;
}

bool WriteEffectCache(const FileRef& cache, bool createFolder, const void* bytes, size_t size)
{
    if (createFolder)
        CreateDirectoryA(FindDiskPath(GetDirectory(cache.path).View(), true).c_str(), nullptr);
    const std::string target = FindDiskPath(cache.path.View(), true);
    const std::string partial = target + ".part";
    if (WriteWhole(partial, bytes, size) && std::rename(partial.c_str(), target.c_str()) == 0)
        return true;
    std::remove(partial.c_str());
    return false;
}
