#pragma once
// The description of a GPU buffer to make: kind, layout, pool, size, growth
// and usage, with option flags saying which of them were given.

#include <cstdint>

#include "d3d9.h"
#include "device/VertexFormat.h"

struct BufferDesc
{
    enum Kind : std::int32_t
    {
        KindNone = 0,  // a buffer not created yet
        KindVertex = 1,
        KindIndex = 2,
    };

    // Which fields were given; other bits are carried for the caller.
    enum Option : std::uint32_t
    {
        OptionPool = 0x1,
        OptionCompareIndexFormat = 0x2,
        OptionGrowthStep = 0x4,
        OptionSize = 0x8,
        OptionUsage = 0x10,
        // Set on the stream descriptions GeometryDesc::SetFromMesh makes; carried, never read.
        OptionMeshStream = 0x80,
    };

    static constexpr std::int32_t kDefaultGrowthStep = 4096;

    // Equal kinds and, for vertex buffers, equal vertex formats; index formats, pools and usages
    // are compared when either description gave them (its option is set).
    bool Equals(const BufferDesc& other) const;

    std::int32_t kind = KindVertex;
    VertexFormat vertexFormat;
    std::int32_t stride = 0;
    D3DFORMAT indexFormat = D3DFMT_INDEX16;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    // Capacity in bytes.
    std::int32_t size = 0;
    // The least a growable buffer grows by.
    std::int32_t growthStep = kDefaultGrowthStep;
    DWORD usage = 0;
    // Fill a block with zeros when it is freed inside the buffer's used extent.
    bool zeroFreedBlocks = true;
    std::uint32_t options = 0;
};
