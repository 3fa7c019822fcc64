#pragma once
// The shell: opening documents and web addresses with the desktop's handler.

#include "windows_base.h"

/// Opens `file` (a web address or a document) with the desktop's default
/// handler; trailing blanks are ignored. Only the "open" verb (or null) is
/// supported. Returns a value above 32 on success, an error code up to 32 otherwise.
HINSTANCE ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int showCommand);

constexpr INT_PTR SE_ERR_FNF = 2;
constexpr INT_PTR SE_ERR_NOASSOC = 31;
