#pragma once
// The compiled-effect cache: where the compiled form of an effect source for one macro set
// lies, and how it is found and written.
//
// The source "Media/Shaders/Parallax_T.fx" compiled with the macros DIR1 (empty), NUMDIR "1"
// and PS_MODEL "ps_1_1" is cached as
// "Media/Shaders/Parallax_T/Parallax_T DIR1NUMDIR1PS_MODELps_1_1.fxo": a folder named after
// the source's file title beside the source, and in it the title, a blank and the macro names
// and definitions run together, every ":" turned into a blank.

#include <cstddef>

#include "data/FileRef.h"
#include "foundation/Array.h"
#include "foundation/String.h"
#include "render/EffectDescriptor.h"

// The cache file's name without its folder, ".fxo" included.
String EffectCacheFileName(const String& sourcePath, const Array<MacroDefinition>& macros);

// The cache file of a resolved source. It keeps the source's kind and provider; beside an
// archive member it is also looked for on disk first, where compiled effects are written.
FileRef EffectCacheRef(const FileRef& source, const Array<MacroDefinition>& macros);

// True when the cache file exists exactly where it is written (its path taken as it stands,
// absolute paths included), or else as the archive member of that path; the reference is then
// fixed to the one place. False leaves it unchanged.
bool LocateEffectCache(FileRef& cache);

// Writes the bytes as the cache file on disk, whole or not at all: into a temporary file beside
// it, renamed over the cache file once complete. With createFolder the folder is made first
// (one level; failure ignored). False when it could not be written; no file is left then.
bool WriteEffectCache(const FileRef& cache, bool createFolder, const void* bytes, size_t size);
