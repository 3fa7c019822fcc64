// The library's exported entry points, thin wrappers over the one Library.

#include "bass.h"
#include "library.h"

using varnholm::audio::TheLibrary;

// Only the device and the rate reach the library: `flags`, `win` and `dsguid` are dropped, so
// BASS_DEVICE_3D changes nothing here.
BOOL WINAPI BASS_Init(int device, DWORD freq, DWORD flags, HWND win, const GUID* dsguid)
{
    return TheLibrary().Init(device, freq) ? TRUE : FALSE;
}

BOOL WINAPI BASS_Free()
{
    return TheLibrary().Free() ? TRUE : FALSE;
}

DWORD WINAPI BASS_SetConfig(DWORD option, DWORD value)
{
    return TheLibrary().SetConfig(option, value);
}

BOOL WINAPI BASS_Set3DFactors(float distf, float rollf, float doppf)
{
    return TheLibrary().Set3DFactors(distf, rollf, doppf) ? TRUE : FALSE;
}

void WINAPI BASS_Apply3D()
{
    TheLibrary().Apply3D();
}

HSAMPLE WINAPI BASS_SampleLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD max, DWORD flags)
{
    // With `mem` FALSE, `file` is a path, and `offset` and `length` choose a byte range of that
    // file.
    if (!mem)
        return TheLibrary().SampleLoadFile(static_cast<const char*>(file), offset, length, max, flags);
    // A null pointer or a zero length is refused before `offset` is added to the pointer.
    if (file == nullptr || length == 0)
        return 0;
    return TheLibrary().SampleLoad(static_cast<const unsigned char*>(file) + offset, length, max, flags);
}

HCHANNEL WINAPI BASS_SampleGetChannel(HSAMPLE handle, BOOL onlynew)
{
    return TheLibrary().SampleGetChannel(handle, onlynew != FALSE);
}

BOOL WINAPI BASS_ChannelPlay(DWORD handle, BOOL restart)
{
    return TheLibrary().ChannelPlay(handle, restart != FALSE) ? TRUE : FALSE;
}
