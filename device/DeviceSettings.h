#pragma once
// One complete choice of device: adapter, device type, display mode, formats,
// multisampling, vertex processing and present interval. As a request to the
// best-settings search, its match flags say which fields must be honoured.

#include <cstdint>

#include "d3d9.h"

// Match flags of a settings request.
enum DeviceMatch : std::uint32_t
{
    MatchResolution = 0x1,
    MatchBackBufferFormat = 0x2,
    MatchDepthStencilFormat = 0x4,
    MatchMultiSample = 0x8,
    MatchVertexProcessing = 0x10,
    MatchPresentInterval = 0x20,
    MatchAdapter = 0x100,
    MatchDeviceType = 0x200,
    MatchRefreshRate = 0x400,
    // Fail instead of falling back to another depth format, quality, vertex
    // processing or present interval.
    MatchStrict = 0x800,
};

// Vertex-processing types, in the order of their capability.
enum VertexProcessingType : std::int32_t
{
    SoftwareVertexProcessing = 0,
    MixedVertexProcessing = 1,
    HardwareVertexProcessing = 2,
    PureHardwareVertexProcessing = 3,
};

struct DeviceSettings
{
    std::uint32_t matchFlags = 0;
    bool windowed = false;
    UINT adapter = 0;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    D3DCAPS9 caps{};
    D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
    D3DFORMAT depthStencilFormat = D3DFMT_UNKNOWN;
    D3DDISPLAYMODE displayMode{};
    D3DMULTISAMPLE_TYPE multiSampleType = D3DMULTISAMPLE_NONE;
    DWORD multiSampleQuality = 0;
    std::int32_t vertexProcessing = SoftwareVertexProcessing;
    UINT presentInterval = 0;
};
