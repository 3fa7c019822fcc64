#pragma once
// The music: the audio library that the program carries as its resource
// "BASS" 123, writes to a temporary file and loads at run time, and the calls
// the screensaver makes to it.

#include <cstdint>

#include "bass.h"
#include "windows.h"

#include "data/FileRef.h"

class FileProvider;

// The audio library's entry points, fetched by name; null until fetched.
struct AudioEntryPoints
{
    BASS_InitProc BASS_Init = nullptr;
    BASS_FreeProc BASS_Free = nullptr;
    BASS_SetConfigProc BASS_SetConfig = nullptr;
    BASS_Set3DFactorsProc BASS_Set3DFactors = nullptr;
    BASS_Apply3DProc BASS_Apply3D = nullptr;
    BASS_SampleLoadProc BASS_SampleLoad = nullptr;
    BASS_SampleGetChannelProc BASS_SampleGetChannel = nullptr;
    BASS_ChannelPlayProc BASS_ChannelPlay = nullptr;
};

// The process-wide state of the audio library.
struct AudioLibrary
{
    char TempFileName[MAX_PATH] = {};  // the library's temporary copy; empty when there is none
    HMODULE Module = nullptr;          // null when not loaded
    AudioEntryPoints Entry;            // every one set while Module is
};

// The one audio library of the process.
AudioLibrary& TheAudioLibrary();

// The resource that holds the library's file.
inline constexpr const char* AudioLibraryResourceType = "BASS";
inline constexpr WORD AudioLibraryResourceId = 123;

// The member that holds the music, below the media root.
inline constexpr const char* MusicMemberPath = "Media/varnholm.ogg";

// How many channels of one sample may play at once.
inline constexpr DWORD SampleMaxPlaybacks = 20;

// Writes the library resource to a new temporary file (prefix "bas") and
// loads it, fetching its entry points. True when loaded, also when it already
// was. False when the resource is missing, the file cannot be written, the
// library cannot be loaded or lacks an entry point the program calls; then
// nothing stays loaded and no temporary file is left.
bool LoadAudioLibrary();

// The sound start-up of the scene load: loads the library, opens the first
// sound device (the silent one when that fails), sets the 3-D factors and
// volume 0, and when `music` is set starts the music member (a loose disk
// file of that path first, else the member of `media`) looping. Returns the
// music sample, 0 when none plays. Without the library nothing plays and
// nothing else happens.
HSAMPLE StartSound(HWND window, bool music, FileProvider* media);

// The whole file of `ref` (a loose disk file first, then the archive
// member) loaded as a sample with `flags`; 0 when the file cannot be read,
// the library refuses it, or no library is loaded.
HSAMPLE LoadArchiveSample(const FileRef& ref, DWORD flags);

// Sets the library's global sample volume (0..100); nothing without a
// library. The music fade calls this every frame.
void SetMusicVolume(DWORD volume);

// Milliseconds over which the music fades in after the scene has loaded.
inline constexpr std::int64_t MusicFadeInMs = 4000;

// The music's volume elapsedMs after the scene has loaded: rising linearly
// from 0 to volume over 4 s, then volume; always within 0..100.
DWORD MusicFadeVolume(std::int64_t elapsedMs, std::int32_t volume);

// One frame of the fade-in: in every mode but preview (1), with music on and
// a volume that is not 0, sets the global sample volume to the fade's.
void FadeInMusic(int saverMode, bool music, std::int32_t volume, std::int64_t elapsedMs);

// The sound shutdown at the end of a run, in the full-screen modes (0 and 2)
// only: volume 0, then the device is closed, the library unloaded and its
// temporary file deleted.
void ShutdownSound(int saverMode);
