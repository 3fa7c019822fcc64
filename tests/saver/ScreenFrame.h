#pragma once
// What an X server's screen shows, read whole with XGetImage, and the
// colour measures the run tests judge it by.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "saver/ScreenColour.h"

namespace screen_frame
{

using screen_colour::Rgb;

inline int Distance(const Rgb& a, const Rgb& b)
{
    return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

inline int Brightest(const Rgb& c)
{
    return std::max({c.red, c.green, c.blue});
}

// Each channel's median over the colours (not empty).
inline Rgb MedianColour(const std::vector<Rgb>& colours)
{
    auto median = [&](int Rgb::*channel)
    {
        std::vector<int> values;
        values.reserve(colours.size());
        for (const Rgb& c : colours)
            values.push_back(c.*channel);
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        return *middle;
    };
    return {median(&Rgb::red), median(&Rgb::green), median(&Rgb::blue)};
}

// A rectangle of the screen.
struct Area
{
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
};

struct Frame
{
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }

    // The per-channel median over the area: a snow flake or two in it do
    // not change it.
    Rgb Median(const Area& area) const
    {
        std::vector<Rgb> colours;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
                colours.push_back(At(x, y));
        return MedianColour(colours);
    }

    // How many pixels of the area `test` accepts.
    template <typename Test>
    int Count(const Area& area, Test test) const
    {
        int count = 0;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
                count += test(At(x, y)) ? 1 : 0;
        return count;
    }
};

// The colour of an image's pixel, from the server's 24-bit true-colour layout.
inline Rgb PixelColour(XImage* image, int x, int y)
{
    const unsigned long pixel = XGetPixel(image, x, y);
    return Rgb{static_cast<int>((pixel & image->red_mask) >> 16), static_cast<int>((pixel & image->green_mask) >> 8),
               static_cast<int>(pixel & image->blue_mask)};
}

// What the screen shows at a point of the display's default root window;
// (-1, -1, -1) when it cannot be read.
inline Rgb GrabPixel(Display* display, int x, int y)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {-1, -1, -1};
    const Rgb colour = PixelColour(image, 0, 0);
    XDestroyImage(image);
    return colour;
}

// The whole screen of the display's default root window; empty when it
// cannot be read.
inline Frame Grab(Display* display)
{
    Frame frame;
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.reserve(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame.pixels.push_back(PixelColour(image, x, y));
    XDestroyImage(image);
    return frame;
}

}  // namespace screen_frame
