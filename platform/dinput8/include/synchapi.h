#pragma once
// Event objects and waiting on them, as the platform's kernel declares them.
// The DirectInput stand-in signals these events when new input arrives.

#include "windows_base.h"

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

/// Makes an event, auto-reset unless manualReset is set. The name is ignored
/// (events are not shared between processes). Returns null on failure.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);

/// Signals an event. FALSE for a handle that is not an event.
BOOL SetEvent(HANDLE event);

/// Clears an event. FALSE for a handle that is not an event.
BOOL ResetEvent(HANDLE event);

/// Waits for one event; see WaitForMultipleObjects.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

/// Waits until one (or, with waitAll, every) event is signalled or the time-out
/// passes. Returns WAIT_OBJECT_0 + the lowest index of a signalled event and
/// resets that auto-reset event only (with waitAll: WAIT_OBJECT_0, resetting
/// every auto-reset event); WAIT_TIMEOUT when the time ran out; WAIT_FAILED for
/// a count of 0 or above MAXIMUM_WAIT_OBJECTS, a null array or a handle that is
/// not an event.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
