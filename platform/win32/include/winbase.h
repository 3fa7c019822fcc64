#pragma once
// Kernel services: time, resources, files and folders, dynamic libraries,
// the command line, threads and events.

#include "windows_base.h"

constexpr DWORD MAX_PATH = 260;

// --- Errors -----------------------------------------------------------------
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

/// The calling thread's last error code.
DWORD GetLastError();
/// Sets the calling thread's last error code.
void SetLastError(DWORD error);

// --- Time -------------------------------------------------------------------
struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;      // 1 = January
    WORD wDayOfWeek;  // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

/// The current local date and time.
void GetLocalTime(LPSYSTEMTIME time);

// --- Modules and resources --------------------------------------------------
// The platform declares an INT_PTR result; ours returns nothing so that every
// caller's cast to the real signature compiles cleanly (void(*)() converts
// to any function pointer without a warning).
using FARPROC = void (*)();

#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_RCDATA MAKEINTRESOURCEA(10)

/// The handle of a loaded module; null names the program itself. Null when not loaded.
HMODULE GetModuleHandleA(LPCSTR moduleName);
/// Loads a shared library (dlopen). "d3d9.dll" and "dinput8.dll" name the
/// in-process stand-ins. Null on failure (GetLastError tells why).
HMODULE LoadLibraryA(LPCSTR fileName);
/// An exported function of a loaded module, or null.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
/// Unloads a module loaded by LoadLibraryA. FALSE for an unknown handle.
BOOL FreeLibrary(HMODULE module);

/// Finds a resource compiled into the program (module null or the program's
/// own). Names and types are strings or MAKEINTRESOURCEA ids; string
/// comparison ignores letter case. Null when missing.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
/// The resource's data handle (the bytes stay in place for the program's life).
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
/// The first byte of a loaded resource; the bytes are read-only.
LPVOID LockResource(HGLOBAL data);
/// The resource's size in bytes; 0 for a null handle.
DWORD SizeofResource(HMODULE module, HRSRC resource);

// --- Files and folders ------------------------------------------------------
struct SECURITY_ATTRIBUTES
{
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;

/// The folder for temporary files, with a trailing '/'. Returns the length
/// written, or the size needed (including the terminator) when the buffer is
/// too small; 0 on failure.
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);
/// Makes a temporary file name "<path>/<first 3 prefix chars><hex>.tmp". With
/// unique 0 the file is created (and its name unique); returns the number used,
/// 0 on failure. The buffer must hold MAX_PATH characters.
UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName);
/// Opens or creates a file; INVALID_HANDLE_VALUE on failure. '\' counts as '/'.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
/// Writes all bytes (retrying short writes); FALSE on failure.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped);
/// Reads up to bytesToRead bytes; TRUE with 0 bytes read at the end of the file.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
/// Closes a file or event handle; FALSE for an invalid one.
BOOL CloseHandle(HANDLE object);
/// Deletes a file; FALSE when it does not exist or cannot be deleted.
BOOL DeleteFileA(LPCSTR fileName);
/// Creates one folder; FALSE with ERROR_ALREADY_EXISTS when it exists,
/// ERROR_PATH_NOT_FOUND when its parent does not.
BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
/// The system folder (where the stand-in libraries are "installed"): length
/// written, or the size needed when the buffer is too small.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);

// --- Process, threads and events --------------------------------------------
/// The program's command line: the program name in double quotes, then each
/// argument separated by one blank (arguments with blanks quoted).
LPSTR GetCommandLineA();

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

/// A pseudo handle standing for the calling thread.
HANDLE GetCurrentThread();
/// Lowers or raises the calling thread's scheduling priority (raising beyond
/// normal may be refused by the system; then FALSE).
BOOL SetThreadPriority(HANDLE thread, int priority);
/// The calling thread's priority as last set.
int GetThreadPriority(HANDLE thread);

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

/// An event object, manual- or auto-reset; null on failure. Names are not supported (null only).
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
/// Waits for one event; WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
/// Waits for any (or all) of the events. Wait-any returns WAIT_OBJECT_0 + the
/// lowest signalled index and resets only that one when it is auto-reset.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// --- Text -------------------------------------------------------------------
constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;
/// UTF-16 to bytes. CP_ACP maps code points 0..255 to one byte each and others
/// to defaultChar (or '?'); CP_UTF8 encodes UTF-8. A length of -1 includes the
/// terminator. With size 0 returns the size needed.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* wide, int wideLength, LPSTR multi,
                        int multiSize, LPCSTR defaultChar, BOOL* usedDefaultChar);
/// Bytes to UTF-16 (CP_ACP: byte for code point; CP_UTF8 decoded).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multi, int multiLength, WCHAR* wide, int wideSize);
