/*
 * Finds the one place where a file reference can be opened. Resolve tries, in order, the
 * reference's own memory or resource kind, the name as a disk file, each disk folder, the
 * reference's own provider, then every archive location with its prefix and finally without it.
 * The first hit narrows ref.kinds to that one kind. Each list is searched by SearchRound, which
 * starts at the list cursor and leaves the cursor on the matching entry.
 */
#include "data/SearchPath.h"

#include "data/FilePath.h"
#include "data/FileProvider.h"

namespace
{

// The entry's folder or prefix without trailing separators.
String StripFolder(const String& folder)
{
    return StripTrailingChar(StripTrailingChar(folder, '\\'), '/');
}

String Candidate(const String& folder, const String& name)
{
    const String stripped = StripFolder(folder);
    // An empty folder gives the bare name; "maps/" and "x.txt" give "maps/x.txt".
    return stripped.IsEmpty() ? name : stripped + "/" + name;
}

// Goes once round list from its cursor; the cursor stops on the first entry for which
// found(entry) holds, or comes back to where it started.
template <typename Test>
bool SearchRound(List<FileRef>& list, Test found)
{
    // Count bounds the walk to one lap; a match returns before Next, so the cursor rests on it.
    for (int32_t i = 0; i < list.Count(); ++i)
    {
        if (found(list.Current()))
            return true;
        list.Next();
    }
    return false;
}

}  // namespace

void SearchPath::Add(const FileRef& ref)
{
    if ((ref.kinds & FileRef::KindDisk) && !Contains(folders_, ref))
        folders_.Push(ref);
    if ((ref.kinds & FileRef::KindArchive) && ref.provider && !Contains(locations_, ref))
        locations_.Push(ref);
}

void SearchPath::AddAll(const SearchPath& other)
{
    auto addFrom = [](List<FileRef>& into, const List<FileRef>& from)
    {
        // Walks other's nodes directly, because other is const and its cursor cannot be moved.
        const auto* node = from.Cursor();
        for (int32_t i = 0; i < from.Count(); ++i, node = node->next)
        {
            if (!Contains(into, node->value))
                into.Push(node->value);
        }
    };
    addFrom(folders_, other.folders_);
    addFrom(locations_, other.locations_);
}

bool SearchPath::Contains(List<FileRef>& list, const FileRef& ref)
{
    return list.Contains(ref);
}

bool SearchPath::Resolve(FileRef& ref)
{
    // A memory reference needs no lookup; the other kinds are dropped.
    if (ref.kinds & FileRef::KindMemory)
    {
        ref.kinds = FileRef::KindMemory;
        return true;
    }
    const uint8_t* data = nullptr;
    int32_t size = 0;
    // A resource that fails to load falls through to the disk and archive searches.
    if ((ref.kinds & FileRef::KindResource) &&
        LoadResourceBytes(data, size, ref.resourceId, MemFileResourceType))
    {
        ref.kinds = FileRef::KindResource;
        return true;
    }

    // Leading separators are removed, '/' before '\\', so "/a.txt" is looked up as "a.txt".
    const String name = StripLeadingChar(StripLeadingChar(ref.path, '/'), '\\');
    if (ref.kinds & FileRef::KindDisk)
    {
        if (FileExists(name))
        {
            ref.kinds = FileRef::KindDisk;
            ref.path = name;
            return true;
        }
        String found;
        // found keeps each candidate, so the one that exists is at hand when the round stops.
        if (SearchRound(folders_,
                        [&](const FileRef& entry)
                        {
                            found = Candidate(entry.path, name);
                            return FileExists(found);
                        }))
        {
            ref.kinds = FileRef::KindDisk;
            ref.path = found;
            return true;
        }
    }
    if (!(ref.kinds & FileRef::KindArchive))
        return false;

    if (ref.provider && ref.provider->Exists(name))
    {
        ref.kinds = FileRef::KindArchive;
        ref.path = name;
        return true;
    }
    String found;
    FileProvider* provider = nullptr;
    auto inLocation = [&](bool withPrefix)
    {
        // withPrefix is copied because it is the outer lambda's parameter and is gone once
        // inLocation returns; found, provider and name still refer to Resolve's locals.
        return [&, withPrefix](const FileRef& entry)
        {
            found = withPrefix ? Candidate(entry.path, name) : name;
            provider = entry.provider;
            return provider->Exists(found);
        };
    };
    // All locations are tried with their prefix before any is tried with the bare name.
    if (SearchRound(locations_, inLocation(true)) || SearchRound(locations_, inLocation(false)))
    {
        ref.kinds = FileRef::KindArchive;
        ref.provider = provider;
        ref.path = found;
        return true;
    }
    return false;
}
