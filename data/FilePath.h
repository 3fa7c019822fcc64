#pragma once

#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/String.h"

// Path helpers on String paths. Both '/' and '\' count as separators everywhere.
//
// Disk paths behave as on the platform the media were made for: '\' works as a separator,
// and a name that does not exist with its exact letter case is found without regard to
// case, one path component at a time ("media/fonts/a.fs" finds "Media/Fonts/a.fs").

// True when the path names a regular file that can be opened for reading (opened and closed
// at once); false for an empty path, a folder or anything else that is not a plain file.
bool FileExists(const String& path);

// Length in bytes of the open file; 0 without a handle.
int32_t FileLength(std::FILE* file);

// The part after the last separator; the whole path when there is none.
String GetFileName(const String& path);
// The part before the last separator; empty when there is none or it is the first character.
String GetDirectory(const String& path);
// GetDirectory followed by "/" when that is not empty.
String GetDirectoryWithSlash(const String& path);
// The part of the file name after its last "."; empty when the name has none.
String GetExtension(const String& path);
// The file name up to its last "."; the whole name without a "."; empty when that "." is
// the name's first character.
String GetFileTitle(const String& path);

// The disk path that a path from the media names on this system: separators turned into
// '/', and every component that does not exist with its exact letter case replaced by an
// entry of its folder that matches it without regard to case. When forWriting is set, a
// last component that does not exist yet keeps its spelling (the file is about to be made).
// Components that cannot be found are kept as written, so opening the result fails.
std::string FindDiskPath(std::string_view path, bool forWriting = false);
