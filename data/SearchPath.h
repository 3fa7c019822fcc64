#pragma once

#include "data/FileRef.h"
#include "foundation/List.h"

// The places where a bare or relative file name is looked for: disk folders, then archive
// locations (a provider and a prefix inside it). Loose disk files are found first.
//
// Each list is searched once round from its cursor; the cursor moves past every entry that
// did not match and rests on the one that did, so the next search starts with the entry that
// last succeeded. A new entry goes right after the cursor and becomes the cursor.
class SearchPath
{
public:
    SearchPath() = default;

    // Adds a copy of ref to the folder list when it has the disk kind, and to the location
    // list when it has the archive kind and a provider; an equal entry already there is kept
    // instead.
    void Add(const FileRef& ref);
    // Adds every entry of other that this path does not have yet, in other's list order from
    // its cursor.
    void AddAll(const SearchPath& other);
    // True when an entry of list equals ref; the list's cursor is left where it was.
    static bool Contains(List<FileRef>& list, const FileRef& ref);

    // Fixes ref to the one place where the file exists (see the steps in the source); true
    // when found, else ref is unchanged.
    bool Resolve(FileRef& ref);
    bool Locate(FileRef& ref) { return Resolve(ref); }

    List<FileRef>& Folders() { return folders_; }
    List<FileRef>& Locations() { return locations_; }

private:
    List<FileRef> folders_;
    List<FileRef> locations_;
};
