/*
 * Implements the scripted Direct3D object and device. FakeDirect3D answers enumeration queries
 * from the FakeAdapter tables, indexed by adapter ordinal. An ordinal past the end gets an error,
 * or a count of zero. CreateDevice records every request and hands out the preset FakeDevice with
 * one more reference. FakeDevice records each call, returns results the test has scripted, and
 * owns every query, declaration and buffer it creates; it deletes all of them in its destructor
 * whatever their reference counts. Reset refuses while queries or default-pool buffers are still
 * alive, and on success clears the light tables.
 */
#include "FakeDirect3D.h"

#include <algorithm>
#include <cstring>

FakeAdapter FakeDirect3D::TypicalAdapter()
{
    FakeAdapter adapter;
    adapter.modes = {
        {1024, 768, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}, {800, 600, 75, D3DFMT_X8R8G8B8},
        {640, 480, 60, D3DFMT_X8R8G8B8},  {800, 600, 60, D3DFMT_R5G6B5},
    };
    // Only HAL is listed, so GetDeviceCaps or CheckDeviceType for any other device type answers
    // D3DERR_NOTAVAILABLE.
    adapter.devices[D3DDEVTYPE_HAL] = HardwareCaps();
    adapter.deviceTypes = {
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false},
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true},
        {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, false},
        {D3DFMT_R5G6B5, D3DFMT_R5G6B5, false},
    };
    adapter.depthFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8};
    adapter.multiSample = {{D3DMULTISAMPLE_NONE, 1}, {D3DMULTISAMPLE_2_SAMPLES, 2}};
    return adapter;
}

// Shared with the FakeDevice constructor, so the caps a device reports match the caps seen during
// enumeration. All other fields stay zero.
D3DCAPS9 FakeDirect3D::HardwareCaps()
{
    D3DCAPS9 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps.MaxPointSize = 64.0f;
    caps.FVFCaps = D3DFVFCAPS_PSIZE;
    return caps;
}

HRESULT FakeDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier)
{
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    *identifier = D3DADAPTER_IDENTIFIER9{};
    std::strcpy(identifier->Description, "Scripted adapter");
    return S_OK;
}

UINT FakeDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format)
{
    if (adapter >= adapters.size())
        return 0;
    const auto& modes = adapters[adapter].modes;
    // Only modes of the requested format are counted. With TypicalAdapter, X8R8G8B8 gives 4 and
    // R5G6B5 gives 1.
    return static_cast<UINT>(std::count_if(modes.begin(), modes.end(),
                                           [&](const D3DDISPLAYMODE& m) { return m.Format == format; }));
}

HRESULT FakeDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out)
{
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    // k counts matching modes only, so mode indexes the filtered list. With TypicalAdapter and
    // X8R8G8B8, mode 3 is 640x480. Mode 4 runs past the end, because the fifth listed mode is
    // R5G6B5, and the call fails.
    UINT k = 0;
    for (const D3DDISPLAYMODE& m : adapters[adapter].modes)
    {
        if (m.Format != format)
            continue;
        if (k++ == mode)
        {
            *out = m;
            return S_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT FakeDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out)
{
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    *out = desktop;
    return S_OK;
}

HRESULT FakeDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                      D3DFORMAT backBufferFormat, BOOL windowed)
{
    // The device type must appear in devices before the format combination is checked.
    if (adapter >= adapters.size() || adapters[adapter].devices.count(type) == 0)
        return D3DERR_NOTAVAILABLE;
    // windowed is converted to bool, so any nonzero BOOL matches a tuple stored with true.
    return adapters[adapter].deviceTypes.count({adapterFormat, backBufferFormat, windowed != FALSE}) > 0
               ? S_OK
               : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE,
                                        D3DFORMAT checkFormat)
{
    // Only depth-stencil usage can succeed; the adapter format and resource type are ignored.
    if (adapter >= adapters.size() || usage != D3DUSAGE_DEPTHSTENCIL)
        return D3DERR_NOTAVAILABLE;
    const auto& formats = adapters[adapter].depthFormats;
    return std::find(formats.begin(), formats.end(), checkFormat) != formats.end() ? S_OK
                                                                                   : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT, BOOL,
                                                 D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels)
{
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    // The answer depends only on the multisample type, not on the surface format or the windowed
    // flag. qualityLevels may be null.
    const auto found = adapters[adapter].multiSample.find(multiSampleType);
    if (found == adapters[adapter].multiSample.end())
        return D3DERR_NOTAVAILABLE;
    if (qualityLevels != nullptr)
        *qualityLevels = found->second;
    return S_OK;
}

HRESULT FakeDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT)
{
    // Every format pairing matches on a valid adapter.
    return adapter < adapters.size() ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT FakeDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps)
{
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    const auto found = adapters[adapter].devices.find(type);
    if (found == adapters[adapter].devices.end())
        return D3DERR_NOTAVAILABLE;
    *caps = found->second;
    return S_OK;
}

HRESULT FakeDirect3D::CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD flags, D3DPRESENT_PARAMETERS* parameters,
                                   IDirect3DDevice9** returnedDevice)
{
    // Each request is recorded before any refusal, so failed attempts also appear in createdWith
    // and behaviorFlags.
    createdWith.push_back(*parameters);
    behaviorFlags.push_back(flags);
    if (device == nullptr || refusedMultiSample.count(parameters->MultiSampleType) > 0)
        return D3DERR_NOTAVAILABLE;
    // references starts at 1, so after one successful create it is 2, and the caller's Release
    // brings it back to 1.
    device->AddRef();
    *returnedDevice = device;
    return S_OK;
}

FakeDevice::FakeDevice()
{
    caps = FakeDirect3D::HardwareCaps();
}

FakeDevice::~FakeDevice()
{
    // Release never deletes anything, so the device frees everything it made, including objects
    // that still hold references.
    for (FakeQuery* query : queries)
        delete query;
    for (FakeDeclaration* declaration : declarations)
        delete declaration;
    for (FakeVertexBuffer* buffer : vertexBuffers)
        delete buffer;
    for (FakeIndexBuffer* buffer : indexBuffers)
        delete buffer;
}

HRESULT FakeDevice::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    resetWith.push_back(*parameters);
    // resets is incremented before the refusal checks, so a refused call uses up a resetResults
    // entry. With {E_FAIL} and a live query, the refused first call takes index 0 and the next
    // Reset gets S_OK.
    const std::size_t index = static_cast<std::size_t>(resets++);
    // A query counts as alive while references is above 0. It is created with 1, so the code under
    // test must release it once.
    if (refuseResetWithLiveQueries &&
        std::any_of(queries.begin(), queries.end(), [](FakeQuery* query) { return query->references > 0; }))
        return D3DERR_INVALIDCALL;
    // This generic lambda works for both buffer types; buffers in other pools never block a reset.
    const auto liveDefault = [](const auto* buffer) {
        return buffer->references > 0 && buffer->desc.Pool == D3DPOOL_DEFAULT;
    };
    if (refuseResetWithLiveDefaultBuffers &&
        (std::any_of(vertexBuffers.begin(), vertexBuffers.end(), liveDefault) ||
         std::any_of(indexBuffers.begin(), indexBuffers.end(), liveDefault)))
        return D3DERR_INVALIDCALL;
    const HRESULT result = index < resetResults.size() ? resetResults[index] : S_OK;
    // Only a successful reset restores the cooperative level and forgets the lights; a failed one
    // leaves them as they were.
    if (SUCCEEDED(result))
    {
        cooperativeLevel = S_OK;
        lights.clear();
        enabledLights.clear();
    }
    return result;
}

HRESULT FakeDevice::SetLight(DWORD index, const D3DLIGHT9* light)
{
    // The call is logged even when the null light is refused.
    lightCalls.push_back({FakeLightCall::Set, index});
    if (light == nullptr)
        return D3DERR_INVALIDCALL;
    lights[index] = *light;
    return S_OK;
}

HRESULT FakeDevice::LightEnable(DWORD index, BOOL enable)
{
    lightCalls.push_back({enable ? FakeLightCall::Enable : FakeLightCall::Disable, index});
    // Disabling always succeeds, even for an index that was never enabled.
    if (!enable)
    {
        enabledLights.erase(index);
        return S_OK;
    }
    // Enabling an index that is already on does not count against the limit. With 8 enabled,
    // re-enabling one of them succeeds, but a ninth index is refused.
    if (enabledLights.count(index) == 0 && enabledLights.size() >= maxEnabledLights)
        return D3DERR_INVALIDCALL;
    enabledLights.insert(index);
    return S_OK;
}

HRESULT FakeDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9*,
                                            IDirect3DVertexDeclaration9** declaration)
{
    // The scripted failure returns before anything is counted, so declarationsMade counts only
    // declarations actually created.
    if (FAILED(createDeclarationResult))
        return createDeclarationResult;
    ++declarationsMade;
    declarations.push_back(new FakeDeclaration);
    *declaration = declarations.back();
    return S_OK;
}

HRESULT FakeDevice::CreateQuery(D3DQUERYTYPE, IDirect3DQuery9** query)
{
    // Same rule as declarations: queriesMade counts only successful creations.
    if (FAILED(createQueryResult))
        return createQueryResult;
    ++queriesMade;
    queries.push_back(new FakeQuery);
    *query = queries.back();
    return S_OK;
}

HRESULT FakeDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    // Every read is counted, including failed ones. An unset state reads as 0, and the value is
    // written even when callResult is a failure.
    ++renderStateReads;
    const auto found = renderStates.find(state);
    *value = found != renderStates.end() ? found->second : 0;
    return callResult;
}

namespace
{

// The scripted result of the next buffer creation: one per call, then S_OK.
HRESULT NextResult(const std::vector<HRESULT>& results, int& calls)
{
    // calls advances on every creation, so with {E_OUTOFMEMORY} the first creation fails and the
    // second succeeds.
    const std::size_t index = static_cast<std::size_t>(calls++);
    return index < results.size() ? results[index] : S_OK;
}

}  // namespace

HRESULT FakeDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, HANDLE*)
{
    // Vertex and index buffers share one script and one counter, so a vertex buffer creation uses
    // up an entry that a later index buffer creation would otherwise have received. The script is
    // consulted before the length check.
    const HRESULT result = NextResult(bufferResults, bufferCreations);
    if (FAILED(result))
        return result;
    if (length == 0)
        return D3DERR_INVALIDCALL;
    // The description's Size equals length, and the bytes start out as 0xCD.
    vertexBuffers.push_back(
        new FakeVertexBuffer(length, D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf}));
    *buffer = vertexBuffers.back();
    return S_OK;
}

HRESULT FakeDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, HANDLE*)
{
    const HRESULT result = NextResult(bufferResults, bufferCreations);
    if (FAILED(result))
        return result;
    // Only 16-bit and 32-bit index formats are accepted.
    if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    indexBuffers.push_back(new FakeIndexBuffer(length, D3DINDEXBUFFER_DESC{format, D3DRTYPE_INDEXBUFFER, usage, pool, length}));
    *buffer = indexBuffers.back();
    return S_OK;
}

HRESULT FakeDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    // There are eight stream slots; a stream of 8 or more is refused and leaves the arrays
    // untouched.
    if (stream >= 8)
        return D3DERR_INVALIDCALL;
    streams[stream] = buffer;
    streamOffsets[stream] = offset;
    streamStrides[stream] = stride;
    return S_OK;
}

HRESULT FakeDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    // Only stream 0 and its stride are captured. A non-indexed draw stores zeros for the index
    // fields and a null index buffer, with start holding startVertex.
    draws.push_back({false, type, 0, 0, 0, startVertex, primitiveCount, currentDeclaration, streams[0], streamStrides[0],
                     nullptr});
    return drawResult;
}

HRESULT FakeDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT vertexCount,
                                         UINT startIndex, UINT primitiveCount)
{
    // The index buffer bound by the last SetIndices is captured along with stream 0.
    draws.push_back({true, type, baseVertex, minIndex, vertexCount, startIndex, primitiveCount, currentDeclaration,
                     streams[0], streamStrides[0], currentIndices});
    return drawResult;
}
