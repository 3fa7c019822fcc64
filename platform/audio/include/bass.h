#pragma once
// The audio library's programming interface: the entry points the screensaver
// fetches by name from the library it loads at run time, their constants, and
// one function-pointer type per entry point for the caller's table.

#include "windows_base.h"

using HSAMPLE = DWORD;   // a loaded sample
using HCHANNEL = DWORD;  // one playback channel of a sample

// BASS_Init flags.
#define BASS_DEVICE_3D 4  // enable 3-D functionality

// BASS_SetConfig options.
#define BASS_CONFIG_GVOL_SAMPLE 4  // global volume of samples, 0 (silent) to 100 (full)

// Sample flags.
#define BASS_SAMPLE_LOOP 4  // the sample's channels loop

#if defined(VARNHOLM_AUDIO_BUILD)
#define BASSDEF(type) extern "C" __attribute__((visibility("default"))) type WINAPI
#else
#define BASSDEF(type) extern "C" type WINAPI
#endif

// Opens output device `device` (0 = no sound, 1 = the first real device, -1 =
// the default one) mixing at `freq` Hz. The window and the GUID are accepted
// and ignored. Returns FALSE when the library is already initialised or the
// device cannot be opened. Device 0 always succeeds: every later call works
// and nothing is heard.
BASSDEF(BOOL) BASS_Init(int device, DWORD freq, DWORD flags, HWND win, const GUID* dsguid);

// Closes the output device and frees every sample and channel. Returns FALSE
// when the library was not initialised.
BASSDEF(BOOL) BASS_Free();

// Sets a configuration option; BASS_CONFIG_GVOL_SAMPLE takes 0..100 (larger
// values are clamped to 100). Returns the option's previous value, or
// 0xFFFFFFFF for an unknown option.
BASSDEF(DWORD) BASS_SetConfig(DWORD option, DWORD value);

// Sets the 3-D distance, roll-off and Doppler factors; a negative value leaves
// that factor unchanged. Takes effect at BASS_Apply3D. FALSE when not
// initialised or a factor is out of range.
BASSDEF(BOOL) BASS_Set3DFactors(float distf, float rollf, float doppf);

// Applies the 3-D settings set since the last call.
BASSDEF(void) BASS_Apply3D();

// Loads a whole Ogg Vorbis file: from memory (`mem` TRUE: `length` bytes at
// `file` + `offset`, copied, so the caller may free them at once) or from the
// file named by `file` (`length` 0 = to its end). `max` (1..65535) is how
// many channels of the sample may play at once. Returns 0 when not
// initialised, or when the data is not a complete Ogg Vorbis stream.
BASSDEF(HSAMPLE)
BASS_SampleLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD max, DWORD flags);

// Returns a channel of the sample, ready to play: a free one, or a new one
// while fewer than `max` exist; when all are busy, the one that has played
// longest is taken over, unless `onlynew` is TRUE (then 0).
BASSDEF(HCHANNEL) BASS_SampleGetChannel(HSAMPLE handle, BOOL onlynew);

// Starts (or with `restart` TRUE restarts from the beginning) a channel; a
// channel of a BASS_SAMPLE_LOOP sample loops until the library is freed.
// FALSE for an unknown handle.
BASSDEF(BOOL) BASS_ChannelPlay(DWORD handle, BOOL restart);

#undef BASSDEF

// The entry points' types, for a table of pointers fetched by name.
using BASS_InitProc = decltype(&BASS_Init);
using BASS_FreeProc = decltype(&BASS_Free);
using BASS_SetConfigProc = decltype(&BASS_SetConfig);
using BASS_Set3DFactorsProc = decltype(&BASS_Set3DFactors);
using BASS_Apply3DProc = decltype(&BASS_Apply3D);
using BASS_SampleLoadProc = decltype(&BASS_SampleLoad);
using BASS_SampleGetChannelProc = decltype(&BASS_SampleGetChannel);
using BASS_ChannelPlayProc = decltype(&BASS_ChannelPlay);
