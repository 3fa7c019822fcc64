// A stand-in audio library for the sound tests. Each entry point appends one
// line describing its call to the file named by VARNHOLM_AUDIO_RECORD, so the
// record outlives the library's unloading. BASS_Init refuses device 1 when
// VARNHOLM_AUDIO_REFUSE_DEVICE is set; BASS_SampleLoad refuses data that
// begins with "refuse". Samples load as text, so tests can see which bytes
// arrived. Built without BASS_ChannelPlay when RECORDING_WITHOUT_CHANNEL_PLAY
// is defined.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bass.h"

namespace
{

constexpr HSAMPLE kSample = 77;
constexpr HCHANNEL kChannel = 88;

void Record(const std::string& line)
{
    const char* path = std::getenv("VARNHOLM_AUDIO_RECORD");
    if (path == nullptr)
        return;
    if (FILE* file = std::fopen(path, "a"))
    {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

std::string Pointer(const void* pointer)
{
    if (pointer == nullptr)
        return "null";
    char text[32];
    std::snprintf(text, sizeof(text), "%p", pointer);
    return text;
}

}  // namespace

BOOL WINAPI BASS_Init(int device, DWORD freq, DWORD flags, HWND win, const GUID* dsguid)
{
    Record("BASS_Init " + std::to_string(device) + " " + std::to_string(freq) + " " + std::to_string(flags) +
           " " + Pointer(win) + " " + Pointer(dsguid));
    return device == 1 && std::getenv("VARNHOLM_AUDIO_REFUSE_DEVICE") != nullptr ? FALSE : TRUE;
}

BOOL WINAPI BASS_Free()
{
    Record("BASS_Free");
    return TRUE;
}

DWORD WINAPI BASS_SetConfig(DWORD option, DWORD value)
{
    Record("BASS_SetConfig " + std::to_string(option) + " " + std::to_string(value));
    return 0;
}

BOOL WINAPI BASS_Set3DFactors(float distf, float rollf, float doppf)
{
    Record("BASS_Set3DFactors " + Number(distf) + " " + Number(rollf) + " " + Number(doppf));
    return TRUE;
}

void WINAPI BASS_Apply3D()
{
    Record("BASS_Apply3D");
}

HSAMPLE WINAPI BASS_SampleLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD max, DWORD flags)
{
    const std::string data(static_cast<const char*>(file) + offset, length);
    Record("BASS_SampleLoad " + std::to_string(mem) + " " + std::to_string(offset) + " " +
           std::to_string(length) + " " + std::to_string(max) + " " + std::to_string(flags) + " " + data);
    return data.starts_with("refuse") ? 0 : kSample;
}

HCHANNEL WINAPI BASS_SampleGetChannel(HSAMPLE handle, BOOL onlynew)
{
    Record("BASS_SampleGetChannel " + std::to_string(handle) + " " + std::to_string(onlynew));
    return kChannel;
}

#ifndef RECORDING_WITHOUT_CHANNEL_PLAY
BOOL WINAPI BASS_ChannelPlay(DWORD handle, BOOL restart)
{
    Record("BASS_ChannelPlay " + std::to_string(handle) + " " + std::to_string(restart));
    return TRUE;
}
#endif
