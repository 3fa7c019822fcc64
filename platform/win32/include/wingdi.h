#pragma once
// Drawing: device contexts and bitmaps, as far as the program copies pictures.

#include "windows_base.h"

constexpr DWORD SRCCOPY = 0x00CC0020u;

/// A memory device context compatible with dc (null: the screen).
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
/// Selects a bitmap into a memory device context; the one selected before.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
/// Copies a rectangle of pixels from source to destination (SRCCOPY only),
/// clipped to both surfaces.
BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop);

struct BITMAP
{
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
/// Fills a BITMAP record for a bitmap handle; the bytes written, 0 on failure.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
