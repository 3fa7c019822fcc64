// The preview picture: a bitmap resource copied into a window with BitBlt.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "platform/win32/window_access.h"
#include "windows.h"

namespace
{

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Reads the pixel at byte offset y * pitch + x * BytesPerPixel and allows a summed channel error
// of 12. For example, a read of 12, 22, 58 against 10, 20, 60 differs by 2 + 2 + 2 = 6 and passes.
void ExpectColour(SDL_Surface* surface, int x, int y, int r, int g, int b)
{
    Uint32 pixel = 0;
    std::memcpy(
        &pixel,
        static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * surface->format->BytesPerPixel,
        surface->format->BytesPerPixel);
    Uint8 red, green, blue;
    SDL_GetRGB(pixel, surface->format, &red, &green, &blue);
    EXPECT_LE(std::abs(red - r) + std::abs(green - g) + std::abs(blue - b), 12)
        << x << "," << y << ": " << int(red) << " " << int(green) << " " << int(blue);
}

TEST(Paint, ThePreviewBitmapIsCopiedIntoTheWindowUnscaled)
{
    HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1053));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 152);
    EXPECT_EQ(info.bmHeight, 112);
    // An id with no bitmap resource gives null rather than an empty bitmap.
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(999)), nullptr);

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = PlainProc;
    windowClass.lpszClassName = "Paint Test";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    HWND window = CreateWindowExA(0, "Paint Test", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    ASSERT_NE(dc, nullptr);
    // The paint rectangle covers the whole 200 by 150 client area of the newly shown window.
    EXPECT_EQ(paint.rcPaint.right, 200);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    ASSERT_NE(previous, nullptr);
    // The copy is as large as the window, larger than the 152 by 112 bitmap, so only points inside
    // the picture are checked below.
    EXPECT_TRUE(BitBlt(dc, 0, 0, paint.rcPaint.right, paint.rcPaint.bottom, memory, 0, 0, SRCCOPY));
    // A bitmap still selected into a device context cannot be deleted.
    EXPECT_FALSE(DeleteObject(bitmap)) << "still selected";
    // Putting the previous object back releases the bitmap, which lets the DeleteObject after
    // EndPaint succeed.
    SelectObject(memory, previous);
    DeleteDC(memory);
    EXPECT_TRUE(EndPaint(window, &paint));
    EXPECT_TRUE(DeleteObject(bitmap));

    SDL_Surface* surface = SDL_GetWindowSurface(varnholm::win32::SdlWindowOf(window));
    ASSERT_NE(surface, nullptr);
    ExpectColour(surface, 0, 0, 10, 20, 60);       // the top of the night sky
    // Row 111 is the last row of the 112-row bitmap. Finding it at window row 111 shows the copy
    // was not stretched to the 150-row window.
    ExpectColour(surface, 0, 111, 225, 230, 240);  // snow on the ground, the picture's last row
    DestroyWindow(window);
}

}  // namespace
