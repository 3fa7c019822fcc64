// Operations on the 32-bit image model: scaling with the D3DX filters, mip chains, colour keys.

#include "platform/d3dx9/image.h"

#include <algorithm>
#include <cmath>

namespace varnholm::d3dx9
{
namespace
{

Image CopyCorner(const Image& source, uint32_t width, uint32_t height)
{
    Image out(width, height);
    uint32_t w = std::min(width, source.width), h = std::min(height, source.height);
    for (uint32_t y = 0; y < h; ++y)
        std::copy_n(source.At(0, y), size_t(w) * 4, out.At(0, y));
    return out;
}

Image Nearest(const Image& source, uint32_t width, uint32_t height)
{
    Image out = Image::ToOverwrite(width, height);
    for (uint32_t y = 0; y < height; ++y)
    {
        uint32_t sy = uint32_t(uint64_t(y) * source.height / height);
        for (uint32_t x = 0; x < width; ++x)
        {
            uint32_t sx = uint32_t(uint64_t(x) * source.width / width);
            std::copy_n(source.At(sx, sy), 4, out.At(x, y));
        }
    }
    return out;
}

// Averages the source area each destination texel covers, weighting partly covered texels by
// their covered fraction, one axis after the other.
Image AreaAverage(const Image& source, uint32_t width, uint32_t height)
{
    auto axisWeights =
        [](uint32_t from, uint32_t to, uint32_t i, uint32_t& first, std::vector<double>& weights)
    {
        double scale = double(from) / to;
        double start = i * scale, end = (i + 1) * scale;
        first = uint32_t(start);
        uint32_t last = std::min(from - 1, uint32_t(std::ceil(end)) - 1);
        weights.clear();
        for (uint32_t s = first; s <= last; ++s)
            weights.push_back((std::min(end, s + 1.0) - std::max(start, double(s))) / scale);
    };
    Image out = Image::ToOverwrite(width, height);
    std::vector<double> wx, wy;
    for (uint32_t y = 0; y < height; ++y)
    {
        uint32_t fy;
        axisWeights(source.height, height, y, fy, wy);
        for (uint32_t x = 0; x < width; ++x)
        {
            uint32_t fx;
            axisWeights(source.width, width, x, fx, wx);
            double sum[4] = {};
            for (size_t j = 0; j < wy.size(); ++j)
                for (size_t i = 0; i < wx.size(); ++i)
                {
                    const uint8_t* p = source.At(fx + uint32_t(i), fy + uint32_t(j));
                    for (int c = 0; c < 4; ++c)
                        sum[c] += p[c] * wx[i] * wy[j];
                }
            uint8_t* o = out.At(x, y);
            for (int c = 0; c < 4; ++c)
                o[c] = uint8_t(std::clamp(std::lround(sum[c]), 0l, 255l));
        }
    }
    return out;
}

// The area average of an exact halving (each side halved, or kept at 1), as mip chains make it:
// whole texels only, so integer sums give the same rounding as the weighted average.
bool IsExactHalving(const Image& source, uint32_t width, uint32_t height)
{
    auto halves = [](uint32_t from, uint32_t to) { return from == to * 2 || (from == 1 && to == 1); };
    return halves(source.width, width) && halves(source.height, height);
}

Image Halve(const Image& source, uint32_t width, uint32_t height)
{
    // Each output texel averages the 2 x 2 texels under it (a and its right neighbour, c below a and
    // its right neighbour); a side kept at 1 takes its one texel twice, which rounds the same as
    // counting it once.
    const size_t stepX = source.width == width ? 0 : 4;
    const size_t stepY = source.height == height ? 0 : size_t(source.width) * 4;
    Image out = Image::ToOverwrite(width, height);
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* a = source.At(0, stepY != 0 ? 2 * y : y);
        const uint8_t* c = a + stepY;
        uint8_t* o = out.At(0, y);
        for (uint32_t x = 0; x < width; ++x, a += 4 + stepX, c += 4 + stepX, o += 4)
        {
            for (int channel = 0; channel < 4; ++channel)
                o[channel] =
                    uint8_t((a[channel] + a[channel + stepX] + c[channel] + c[channel + stepX] + 2) / 4);
        }
    }
    return out;
}

Image Bilinear(const Image& source, uint32_t width, uint32_t height)
{
    Image out = Image::ToOverwrite(width, height);
    for (uint32_t y = 0; y < height; ++y)
    {
        double sy = std::clamp((y + 0.5) * source.height / height - 0.5, 0.0, source.height - 1.0);
        uint32_t y0 = uint32_t(sy), y1 = std::min(y0 + 1, source.height - 1);
        double ty = sy - y0;
        for (uint32_t x = 0; x < width; ++x)
        {
            double sx = std::clamp((x + 0.5) * source.width / width - 0.5, 0.0, source.width - 1.0);
            uint32_t x0 = uint32_t(sx), x1 = std::min(x0 + 1, source.width - 1);
            double tx = sx - x0;
            uint8_t* o = out.At(x, y);
            for (int c = 0; c < 4; ++c)
            {
                double top = source.At(x0, y0)[c] * (1 - tx) + source.At(x1, y0)[c] * tx;
                double bottom = source.At(x0, y1)[c] * (1 - tx) + source.At(x1, y1)[c] * tx;
                o[c] = uint8_t(std::lround(top * (1 - ty) + bottom * ty));
            }
        }
    }
    return out;
}

}  // namespace

Image Resize(const Image& source, uint32_t width, uint32_t height, uint32_t filterValue)
{
    if (source.width == width && source.height == height)
        return source;
    if (source.width == 0 || source.height == 0)
        return Image(width, height);
    uint32_t type = filterValue == filter::kDefault ? filter::kTriangle : filterValue & filter::kTypeMask;
    switch (type)
    {
        case filter::kNone:
            return CopyCorner(source, width, height);
        case filter::kPoint:
            return Nearest(source, width, height);
        default:
            if (IsExactHalving(source, width, height))
                return Halve(source, width, height);
            if (width <= source.width && height <= source.height)
                return AreaAverage(source, width, height);
            return Bilinear(source, width, height);
    }
}

uint32_t FullChainLength(uint32_t width, uint32_t height)
{
    uint32_t side = std::max(width, height), levels = 1;
    while (side > 1)
    {
        side >>= 1;
        ++levels;
    }
    return levels;
}

uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}

void BuildMipChain(std::vector<Image>& chain, uint32_t levelCount, uint32_t mipFilter)
{
    uint32_t type = mipFilter == filter::kDefault ? filter::kBox : mipFilter & filter::kTypeMask;
    // A mip filter of none leaves the levels below the first to the caller: they are made anyway
    // (by point sampling) so that every level holds defined texels.
    if (type == filter::kNone)
        type = filter::kPoint;
    while (chain.size() < levelCount)
    {
        const Image& above = chain.back();
        uint32_t w = std::max(1u, above.width / 2), h = std::max(1u, above.height / 2);
        chain.push_back(Resize(above, w, h, type));
    }
}

void ApplyColorKey(Image& image, uint32_t colorKey)
{
    if (colorKey == 0)
        return;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            if (image.Argb(x, y) == colorKey)
                image.SetArgb(x, y, 0);
}

}  // namespace varnholm::d3dx9
