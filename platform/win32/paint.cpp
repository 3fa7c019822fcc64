// Painting: bitmaps from resources, device contexts, BitBlt, and
// BeginPaint/EndPaint over an SDL window's surface.
//
// A bitmap resource (RT_BITMAP) is a whole BMP file (file header included),
// uncompressed, 24 or 32 bits per pixel.

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "resource_table.h"
#include "window_access.h"
#include "window_table.h"
#include "windows.h"

namespace varnholm::win32
{

namespace
{

// Keeps GDI objects as heap records in two sets and uses each record's address as its HBITMAP or
// HDC, checking every incoming handle by scanning its set. LoadBitmapA decodes a resource into a
// Bitmap of opaque ARGB pixels. CreateCompatibleDC and SelectObject give a memory context a bitmap
// to draw into. BitBlt copies pixels from a memory context's bitmap into another bitmap or, for a
// BeginPaint context, into the SDL window surface. EndPaint presents that surface if BitBlt drew
// on it and deletes the context, so window painting runs BeginPaint, BitBlt, EndPaint.
struct Bitmap
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, top row first
};

// One record serves both kinds of context; a non-null window marks a BeginPaint context, into
// which SelectObject refuses to select.
struct DeviceContext
{
    HWND window = nullptr;       // a window's context (BeginPaint), or null for a memory context
    Bitmap* selected = nullptr;  // a memory context's bitmap
    bool drewOnWindow = false;   // the window's surface needs showing at EndPaint
};

// GDI objects stay reachable from here until deleted.
std::set<std::unique_ptr<Bitmap>> bitmaps;
std::set<std::unique_ptr<DeviceContext>> contexts;
// Only its address is used: SelectObject returns it for a context that held no bitmap, and
// DeleteObject accepts it and does nothing.
HBITMAP defaultBitmap = nullptr;  // the one-pixel bitmap a new memory context holds

// Compares raw addresses without dereferencing, so an unknown or deleted handle yields null; the
// cost grows with the number of live objects.
template <typename T>
T* Find(const std::set<std::unique_ptr<T>>& table, const void* handle)
{
    for (const auto& entry : table)
    {
        if (entry.get() == handle)
        {
            return entry.get();
        }
    }
    return nullptr;
}

// Erasing destroys the unique_ptr and frees the record, so the handle must not be used after this
// returns true.
template <typename T>
bool Erase(std::set<std::unique_ptr<T>>& table, const void* handle)
{
    for (auto it = table.begin(); it != table.end(); ++it)
    {
        if (it->get() == handle)
        {
            table.erase(it);
            return true;
        }
    }
    return false;
}

// Little-endian, as BMP stores its fields; the top byte is widened to 32 bits before shifting so
// it does not shift into an int's sign bit.
std::uint32_t Read32(const BYTE* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Read16(const BYTE* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

// Decodes a BMP file; nothing for anything it does not support.
std::unique_ptr<Bitmap> DecodeBmp(std::span<const BYTE> file)
{
    // 54 bytes is the 14-byte file header plus the 40-byte info header whose fields are read
    // below.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M')
    {
        return nullptr;
    }
    const std::uint32_t dataOffset = Read32(&file[10]);
    const std::uint32_t headerSize = Read32(&file[14]);
    // Info headers of 40 bytes or more keep width, height, bit count and compression at the
    // offsets read below; the header must also fit inside the file.
    if (headerSize < 40 || 14 + static_cast<std::size_t>(headerSize) > file.size())
    {
        return nullptr;
    }
    const auto width = static_cast<std::int32_t>(Read32(&file[18]));
    const auto rawHeight = static_cast<std::int32_t>(Read32(&file[22]));
    const std::uint16_t bits = Read16(&file[28]);
    const std::uint32_t compression = Read32(&file[30]);
    // INT32_MIN is refused because std::abs of it overflows, and the 16384 limits bound width
    // times height before the buffer is sized; bit-field compression (3) is allowed only at 32
    // bits.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || width > 16384 ||
        std::abs(rawHeight) > 16384 || (bits != 24 && bits != 32) ||
        (compression != 0 && !(compression == 3 && bits == 32)))
    {
        return nullptr;
    }
    const int height = std::abs(rawHeight);
    // Each row is padded to a multiple of 4 bytes: width 3 at 24 bits is 9 bytes, rounded up to
    // 12.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits / 8) + 3) & ~std::size_t{3};
    // The bound is written as a subtraction after checking dataOffset, so it cannot wrap: the
    // whole pixel block must lie inside the file.
    if (dataOffset > file.size() || stride * static_cast<std::size_t>(height) > file.size() - dataOffset)
    {
        return nullptr;
    }
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
    {
        // Rows are stored bottom-up unless the height is negative.
        const int sourceRow = rawHeight > 0 ? height - 1 - row : row;
        const BYTE* p = &file[dataOffset + stride * static_cast<std::size_t>(sourceRow)];
        // Bytes run blue, green, red, and at 32 bits a fourth byte is skipped; alpha is set to
        // 0xFF, so every decoded pixel is opaque.
        for (int x = 0; x < width; ++x, p += bits / 8)
        {
            bitmap->pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)] = 0xFF000000u |
                                                          (static_cast<std::uint32_t>(p[2]) << 16) |
                                                          (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
        }
    }
    return bitmap;
}

}  // namespace varnholm::win32

using namespace varnholm::win32;

HBITMAP LoadBitmapA(HINSTANCE, LPCSTR bitmapName)
{
    // The instance handle is ignored and resources are found by name; any decode failure, not only
    // a missing resource, reports ERROR_RESOURCE_NAME_NOT_FOUND.
    auto bitmap = DecodeBmp(ResourceBytes(bitmapName, RT_BITMAP));
    if (bitmap == nullptr)
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto* handle = bitmap.get();
    // The set now owns the Bitmap; its address stays valid until DeleteObject erases it.
    bitmaps.insert(std::move(bitmap));
    return reinterpret_cast<HBITMAP>(handle);
}

HDC CreateCompatibleDC(HDC)
{
    // The source context is ignored; the new context has neither window nor bitmap, so BitBlt into
    // it fails until SelectObject gives it one.
    auto context = std::make_unique<DeviceContext>();
    auto* handle = context.get();
    contexts.insert(std::move(context));
    return reinterpret_cast<HDC>(handle);
}

BOOL DeleteDC(HDC dc)
{
    return Erase(contexts, dc) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    DeviceContext* context = Find(contexts, dc);
    Bitmap* bitmap = Find(bitmaps, object);
    // Only a known bitmap can be selected, and only into a memory context; in any other case it
    // returns null and nothing changes.
    if (context == nullptr || bitmap == nullptr || context->window != nullptr)
    {
        return nullptr;
    }
    Bitmap* previous = context->selected;
    context->selected = bitmap;
    // A fresh memory context answers with a stock bitmap handle, as on the platform.
    return previous != nullptr ? static_cast<HGDIOBJ>(previous) : static_cast<HGDIOBJ>(&defaultBitmap);
}

BOOL DeleteObject(HGDIOBJ object)
{
    if (object == &defaultBitmap)
    {
        return TRUE;
    }
    Bitmap* bitmap = Find(bitmaps, object);
    if (bitmap == nullptr)
    {
        return FALSE;
    }
    // Refusing while the bitmap is selected keeps every context from pointing at a freed Bitmap.
    for (const auto& context : contexts)
    {
        if (context->selected == bitmap)
        {
            return FALSE;  // still selected: the platform refuses too
        }
    }
    return Erase(bitmaps, object) ? TRUE : FALSE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer)
{
    Bitmap* bitmap = Find(bitmaps, object);
    if (bitmap == nullptr || buffer == nullptr || size < static_cast<int>(sizeof(BITMAP)))
    {
        return 0;
    }
    // Pixels are kept as 32-bit words, so the row takes width*4 bytes and the bit count is 32
    // whatever the file held; bmBits stays null.
    BITMAP info{0, bitmap->width, bitmap->height, bitmap->width * 4, 1, 32, nullptr};
    std::memcpy(buffer, &info, sizeof info);
    return sizeof info;
}

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop)
{
    DeviceContext* to = Find(contexts, destination);
    DeviceContext* from = Find(contexts, source);
    // Only SRCCOPY is handled, and the source must be a memory context with a selected bitmap.
    if (to == nullptr || from == nullptr || from->selected == nullptr || rop != SRCCOPY)
    {
        return FALSE;
    }
    const Bitmap& bits = *from->selected;
    SDL_Surface* surface = nullptr;
    int targetWidth = 0;
    int targetHeight = 0;
    // A window context draws straight into SDL_GetWindowSurface and marks itself so that EndPaint
    // shows the result.
    if (to->window != nullptr)
    {
        SDL_Window* window = SdlWindowOf(to->window);
        surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
        if (surface == nullptr)
        {
            return FALSE;
        }
        targetWidth = surface->w;
        targetHeight = surface->h;
        to->drewOnWindow = true;
    }
    else if (to->selected != nullptr)
    {
        targetWidth = to->selected->width;
        targetHeight = to->selected->height;
    }
    else
    {
        return FALSE;
    }
    // Clip to both the source bitmap and the target.
    for (int row = 0; row < height; ++row)
    {
        const int sy = sourceY + row;
        const int ty = y + row;
        // Rows and columns outside either image are skipped one at a time instead of shrinking the
        // rectangle: x = -2 with width 5 writes only target columns 0 to 2.
        if (sy < 0 || sy >= bits.height || ty < 0 || ty >= targetHeight)
        {
            continue;
        }
        // The surface is locked for each row, only when SDL requires it, and unlocked at the end
        // of that row.
        if (surface != nullptr && SDL_MUSTLOCK(surface))
        {
            SDL_LockSurface(surface);
        }
        for (int column = 0; column < width; ++column)
        {
            const int sx = sourceX + column;
            const int tx = x + column;
            if (sx < 0 || sx >= bits.width || tx < 0 || tx >= targetWidth)
            {
                continue;
            }
            const std::uint32_t argb =
                bits.pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(bits.width) +
                            static_cast<std::size_t>(sx)];
            if (surface != nullptr)
            {
                // SDL_MapRGB converts to the surface's pixel format, and only BytesPerPixel bytes
                // of the mapped value are copied into the pixel.
                const Uint32 mapped =
                    SDL_MapRGB(surface->format, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
                auto* pixel = static_cast<Uint8*>(surface->pixels) + ty * surface->pitch +
                              tx * surface->format->BytesPerPixel;
                std::memcpy(pixel, &mapped, surface->format->BytesPerPixel);
            }
            else
            {
                // A memory target receives the ARGB word unchanged.
                to->selected->pixels[static_cast<std::size_t>(ty) * static_cast<std::size_t>(targetWidth) +
                                     static_cast<std::size_t>(tx)] = argb;
            }
        }
        if (surface != nullptr && SDL_MUSTLOCK(surface))
        {
            SDL_UnlockSurface(surface);
        }
    }
    return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr || paint == nullptr)
    {
        return nullptr;
    }
    // Each call makes a new context; EndPaint with the same window frees it.
    auto context = std::make_unique<DeviceContext>();
    context->window = window;
    auto* handle = context.get();
    contexts.insert(std::move(context));
    std::memset(paint, 0, sizeof *paint);
    paint->hdc = reinterpret_cast<HDC>(handle);
    paint->fErase = FALSE;
    // The whole client area is reported as needing paint, and fErase is always FALSE.
    GetClientRect(window, &paint->rcPaint);
    record->needsPaint = false;  // painted: no further WM_PAINT until the window is exposed again
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (paint == nullptr)
    {
        return FALSE;
    }
    DeviceContext* context = Find(contexts, paint->hdc);
    // A context made for another window, or a memory context, is refused and left alive.
    if (context == nullptr || context->window != window)
    {
        return FALSE;
    }
    if (SDL_Window* sdl = SdlWindowOf(window); sdl != nullptr && context->drewOnWindow)
    {
        SDL_UpdateWindowSurface(sdl);
    }
    Erase(contexts, paint->hdc);
    return TRUE;
}
