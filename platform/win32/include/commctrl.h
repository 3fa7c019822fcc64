/*
 * Declares the track bar message ids, counted up from WM_USER, and the NMHDR record that names the
 * notifying control, its id and its code.
 */
#pragma once
// Common controls: the track bar, and the notification header.

#include "winuser.h"

constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_SETPOS = WM_USER + 5;
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;

struct NMHDR
{
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;

// Negative codes wrap into UINT: -16 becomes 0xFFFFFFF0.
constexpr UINT NM_RELEASEDCAPTURE = static_cast<UINT>(-16);
