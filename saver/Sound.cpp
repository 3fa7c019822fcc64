#include "saver/Sound.h"

#include <algorithm>
#include <cstring>

#include "data/FileProvider.h"
#include "foundation/String.h"

namespace
{

constexpr DWORD kMixRate = 44100;
constexpr int kFirstDevice = 1;
constexpr int kNoSoundDevice = 0;
constexpr float kUnchangedFactor = -1.0f;
constexpr float kRollOffFactor = 0.1f;

template <typename Proc>
Proc FetchEntryPoint(HMODULE module, const char* name)
{
    return reinterpret_cast<Proc>(GetProcAddress(module, name));
}

// Every entry point the program calls, or false when one is missing.
bool FetchEntryPoints(HMODULE module, AudioEntryPoints& entry)
{
    entry.BASS_Init = FetchEntryPoint<BASS_InitProc>(module, "BASS_Init");
    entry.BASS_Free = FetchEntryPoint<BASS_FreeProc>(module, "BASS_Free");
    entry.BASS_SetConfig = FetchEntryPoint<BASS_SetConfigProc>(module, "BASS_SetConfig");
    entry.BASS_Set3DFactors = FetchEntryPoint<BASS_Set3DFactorsProc>(module, "BASS_Set3DFactors");
    entry.BASS_Apply3D = FetchEntryPoint<BASS_Apply3DProc>(module, "BASS_Apply3D");
    entry.BASS_SampleLoad = FetchEntryPoint<BASS_SampleLoadProc>(module, "BASS_SampleLoad");
    entry.BASS_SampleGetChannel = FetchEntryPoint<BASS_SampleGetChannelProc>(module, "BASS_SampleGetChannel");
    entry.BASS_ChannelPlay = FetchEntryPoint<BASS_ChannelPlayProc>(module, "BASS_ChannelPlay");
    return entry.BASS_Init && entry.BASS_Free && entry.BASS_SetConfig && entry.BASS_Set3DFactors &&
           entry.BASS_Apply3D && entry.BASS_SampleLoad && entry.BASS_SampleGetChannel &&
           entry.BASS_ChannelPlay;
}

// Writes the library's bytes to a new temporary file named into `name`;
// false (and no file left) on failure.
bool WriteTemporaryLibrary(const void* bytes, DWORD size, char (&name)[MAX_PATH])
{
    char folder[MAX_PATH] = {};
    const DWORD folderLength = GetTempPathA(MAX_PATH, folder);
    if (folderLength == 0 || folderLength >= MAX_PATH)
        return false;
    if (GetTempFileNameA(folder, "bas", 0, name) == 0)
        return false;
    const HANDLE file =
        CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    bool written = false;
    if (file != INVALID_HANDLE_VALUE)
    {
        DWORD count = 0;
        written = WriteFile(file, bytes, size, &count, nullptr) && count == size;
        written = CloseHandle(file) && written;
    }
    if (!written)
    {
        DeleteFileA(name);
        name[0] = '\0';
    }
    return written;
}

// Unloads the library (its device closed first) and deletes its file.
void UnloadAudioLibrary(AudioLibrary& audio)
{
    if (audio.Module != nullptr)
    {
        // The library mixes on threads of its own: close its device before
        // its code is unmapped.
        if (audio.Entry.BASS_Free != nullptr)
            audio.Entry.BASS_Free();
        FreeLibrary(audio.Module);
        audio.Module = nullptr;
    }
    audio.Entry = AudioEntryPoints{};
    if (audio.TempFileName[0] != '\0')
    {
        DeleteFileA(audio.TempFileName);
        audio.TempFileName[0] = '\0';
    }
}

bool IsLoaded(const AudioLibrary& audio)
{
    return audio.Module != nullptr;
}

}  // namespace

AudioLibrary& TheAudioLibrary()
{
    static AudioLibrary audio;
    return audio;
}

bool LoadAudioLibrary()
{
    AudioLibrary& audio = TheAudioLibrary();
    if (IsLoaded(audio))
        return true;

    const HRSRC resource =
        FindResourceA(nullptr, MAKEINTRESOURCEA(AudioLibraryResourceId), AudioLibraryResourceType);
    const DWORD size = SizeofResource(nullptr, resource);
    const HGLOBAL loaded = resource != nullptr ? LoadResource(nullptr, resource) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr || size == 0)
        return false;
    if (!WriteTemporaryLibrary(bytes, size, audio.TempFileName))
        return false;

    audio.Module = LoadLibraryA(audio.TempFileName);
    if (audio.Module == nullptr || !FetchEntryPoints(audio.Module, audio.Entry))
    {
        // Nothing is called through a library that lacks an entry point; it
        // was never initialised, so it is unloaded without its shutdown.
        audio.Entry = AudioEntryPoints{};
        UnloadAudioLibrary(audio);
        return false;
    }
    return true;
}

HSAMPLE StartSound(HWND window, bool music, FileProvider* media)
{
    if (!LoadAudioLibrary())
        return 0;
    const AudioEntryPoints& bass = TheAudioLibrary().Entry;
    if (!bass.BASS_Init(kFirstDevice, kMixRate, BASS_DEVICE_3D, window, nullptr))
        bass.BASS_Init(kNoSoundDevice, kMixRate, 0, window, nullptr);
    bass.BASS_Set3DFactors(kUnchangedFactor, kRollOffFactor, kUnchangedFactor);
    bass.BASS_Apply3D();
    // Silent until the fade-in raises the volume.
    bass.BASS_SetConfig(BASS_CONFIG_GVOL_SAMPLE, 0);
    if (!music)
        return 0;

    FileRef musicRef{String(MusicMemberPath)};
    musicRef.kinds = FileRef::KindDisk | FileRef::KindArchive;
    musicRef.provider = media;
    const HSAMPLE sample = LoadArchiveSample(musicRef, BASS_SAMPLE_LOOP);
    if (sample != 0)
        bass.BASS_ChannelPlay(bass.BASS_SampleGetChannel(sample, TRUE), TRUE);
    return sample;
}

HSAMPLE LoadArchiveSample(const FileRef& ref, DWORD flags)
{
    const AudioLibrary& audio = TheAudioLibrary();
    if (!IsLoaded(audio))
        return 0;
    FileRef file = ref;
    FileBytes bytes;
    bool lend = false;
    if (!file.ReadAll(bytes, lend) || bytes.Size() <= 0)
        return 0;
    // The library copies the data, so the bytes may go when this returns.
    return audio.Entry.BASS_SampleLoad(TRUE, bytes.Data(), 0, static_cast<DWORD>(bytes.Size()),
                                       SampleMaxPlaybacks, flags);
}

void SetMusicVolume(DWORD volume)
{
    const AudioLibrary& audio = TheAudioLibrary();
    if (IsLoaded(audio))
        audio.Entry.BASS_SetConfig(BASS_CONFIG_GVOL_SAMPLE, volume);
}

DWORD MusicFadeVolume(std::int64_t elapsedMs, std::int32_t volume)
{
    const float fraction = std::clamp(static_cast<float>(elapsedMs) * (1.0f / MusicFadeInMs), 0.0f, 1.0f);
    // The settings are not range-tested when read: a volume outside the
    // dialog's 0..100 must not reach the library as a huge unsigned one.
    const auto faded = static_cast<std::int32_t>(fraction * static_cast<float>(volume));
    return static_cast<DWORD>(std::clamp(faded, 0, 100));
}

void FadeInMusic(int saverMode, bool music, std::int32_t volume, std::int64_t elapsedMs)
{
    if (saverMode == 1 || !music || volume == 0)
        return;
    SetMusicVolume(MusicFadeVolume(elapsedMs, volume));
}

void ShutdownSound(int saverMode)
{
    if (saverMode != 0 && saverMode != 2)
        return;
    AudioLibrary& audio = TheAudioLibrary();
    if (!IsLoaded(audio))
        return;
    audio.Entry.BASS_SetConfig(BASS_CONFIG_GVOL_SAMPLE, 0);
    UnloadAudioLibrary(audio);
}
