#pragma once
// Scripted stand-ins for the Direct3D object and device: an enumeration with
// chosen adapters, modes, formats and multisample answers, and a device whose
// answers come from tables the test fills. Objects are counted but never
// deleted by Release: the test owns them.

#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "d3d9.h"

template <typename Interface>
class FakeUnknown : public Interface
{
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return static_cast<ULONG>(++references); }
    ULONG Release() override { return static_cast<ULONG>(--references); }

    int references = 1;
};

struct FakeAdapter
{
    std::vector<D3DDISPLAYMODE> modes;
    // Device types that answer GetDeviceCaps, with their caps.
    std::map<D3DDEVTYPE, D3DCAPS9> devices;
    // (adapter format, back-buffer format, windowed) that CheckDeviceType accepts.
    std::set<std::tuple<D3DFORMAT, D3DFORMAT, bool>> deviceTypes;
    std::vector<D3DFORMAT> depthFormats;
    // Multisample type to quality levels, accepted for every surface format.
    std::map<D3DMULTISAMPLE_TYPE, DWORD> multiSample{{D3DMULTISAMPLE_NONE, 1}};
};

class FakeDevice;

class FakeDirect3D : public FakeUnknown<IDirect3D9>
{
public:
    // One adapter with the usual desktop answers: X8R8G8B8 desktop 1024x768@60,
    // a HAL device with hardware T&L, combos X8R8G8B8 on X8R8G8B8 (both
    // windowed flags) and A8R8G8B8 fullscreen, depth D16/D24X8/D24S8, 2x multisampling.
    static FakeAdapter TypicalAdapter();
    static D3DCAPS9 HardwareCaps();

    UINT GetAdapterCount() override { return static_cast<UINT>(adapters.size()); }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                            D3DFORMAT backBufferFormat, BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** returnedDevice) override;

    std::vector<FakeAdapter> adapters;
    D3DDISPLAYMODE desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
    // CreateDevice hands out this device (when set) unless the multisample type is refused.
    FakeDevice* device = nullptr;
    std::set<D3DMULTISAMPLE_TYPE> refusedMultiSample;
    std::vector<D3DPRESENT_PARAMETERS> createdWith;
    std::vector<DWORD> behaviorFlags;
};

class FakeQuery : public FakeUnknown<IDirect3DQuery9>
{
public:
    HRESULT GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
    D3DQUERYTYPE GetType() override { return D3DQUERYTYPE_OCCLUSION; }
    DWORD GetDataSize() override { return sizeof(DWORD); }
    HRESULT Issue(DWORD flags) override
    {
        issued.push_back(flags);
        return issueResult;
    }
    HRESULT GetData(void* data, DWORD size, DWORD) override
    {
        if (dataResult == S_OK && size >= sizeof(DWORD))
            *static_cast<DWORD*>(data) = pixels;
        return dataResult;
    }

    std::vector<DWORD> issued;
    HRESULT issueResult = S_OK;
    HRESULT dataResult = S_OK;
    DWORD pixels = 0;
};

class FakeDeclaration : public FakeUnknown<IDirect3DVertexDeclaration9>
{
public:
    HRESULT GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9*, UINT*) override { return E_NOTIMPL; }
};

// One Lock call on a fake buffer.
struct FakeLock
{
    UINT offset;
    UINT size;
    DWORD flags;
    friend bool operator==(const FakeLock&, const FakeLock&) = default;
};

// A buffer in memory. New buffers hold 0xCD bytes, not zeros: Direct3D promises nothing about them.
template <typename Interface, typename Desc>
class FakeBuffer : public FakeUnknown<Interface>
{
public:
    FakeBuffer(UINT length, const Desc& description) : bytes(length, 0xCD), desc(description) {}

    HRESULT GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
    D3DRESOURCETYPE GetType() override { return desc.Type; }
    // Like Direct3D, a size of 0 locks everything from the offset on.
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override
    {
        locks.push_back({offset, size, flags});
        if (FAILED(lockResult))
            return lockResult;
        if (offset > bytes.size() || size > bytes.size() - offset)
            return D3DERR_INVALIDCALL;
        *data = bytes.data() + offset;
        ++lockDepth;
        return S_OK;
    }
    HRESULT Unlock() override
    {
        if (lockDepth == 0)
            return D3DERR_INVALIDCALL;
        --lockDepth;
        return S_OK;
    }
    HRESULT GetDesc(Desc* out) override
    {
        *out = desc;
        return S_OK;
    }

    std::vector<std::uint8_t> bytes;
    Desc desc;
    std::vector<FakeLock> locks;
    HRESULT lockResult = S_OK;  // a failure here makes every Lock fail
    int lockDepth = 0;
};

using FakeVertexBuffer = FakeBuffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using FakeIndexBuffer = FakeBuffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

// One draw as the device received it, with the streams and indices it would read.
struct FakeDraw
{
    bool indexed;
    D3DPRIMITIVETYPE type;
    INT baseVertex;
    UINT minIndex;
    UINT vertexCount;  // numVertices of an indexed draw
    UINT start;        // start index, or start vertex
    UINT primitiveCount;
    IDirect3DVertexDeclaration9* declaration;
    IDirect3DVertexBuffer9* stream0;
    UINT stride0;
    IDirect3DIndexBuffer9* indices;
};

class FakeSurface : public FakeUnknown<IDirect3DSurface9>
{
public:
    HRESULT GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* out) override
    {
        *out = desc;
        return S_OK;
    }
    HRESULT LockRect(D3DLOCKED_RECT*, const RECT*, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRect() override { return E_NOTIMPL; }

    D3DSURFACE_DESC desc{};
};

// One SetLight or LightEnable call as the device received it.
struct FakeLightCall
{
    enum Kind
    {
        Set,
        Enable,
        Disable,
    };
    Kind kind;
    DWORD index;
    friend bool operator==(const FakeLightCall&, const FakeLightCall&) = default;
};

class FakeDevice : public FakeUnknown<IDirect3DDevice9>
{
public:
    FakeDevice();
    ~FakeDevice();

    HRESULT TestCooperativeLevel() override { return cooperativeLevel; }
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT GetDirect3D(IDirect3D9**) override { return E_NOTIMPL; }
    HRESULT GetDeviceCaps(D3DCAPS9* out) override
    {
        *out = caps;
        return S_OK;
    }
    HRESULT GetDisplayMode(UINT, D3DDISPLAYMODE*) override { return E_NOTIMPL; }
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override { return S_OK; }
    HRESULT GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) override
    {
        backBuffer.AddRef();
        *surface = &backBuffer;
        return S_OK;
    }
    void SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP*) override {}
    void GetGammaRamp(UINT, D3DGAMMARAMP*) override {}
    HRESULT GetRenderTargetData(IDirect3DSurface9*, IDirect3DSurface9*) override { return E_NOTIMPL; }
    HRESULT CreateOffscreenPlainSurface(UINT, UINT, D3DFORMAT, D3DPOOL, IDirect3DSurface9**, HANDLE*) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**, HANDLE*) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9**,
                              HANDLE*) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE*) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                              HANDLE*) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;
    HRESULT BeginScene() override { return S_OK; }
    HRESULT EndScene() override { return S_OK; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return S_OK; }
    HRESULT SetViewport(const D3DVIEWPORT9*) override { return S_OK; }
    HRESULT GetViewport(D3DVIEWPORT9*) override { return E_NOTIMPL; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        ++calls;
        renderStates[state] = value;
        return callResult;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override
    {
        ++calls;
        return callResult;
    }
    HRESULT GetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD*) override { return E_NOTIMPL; }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override
    {
        ++calls;
        return callResult;
    }
    HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override { return E_NOTIMPL; }
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture9*) override
    {
        ++calls;
        return callResult;
    }
    HRESULT GetTexture(DWORD, IDirect3DBaseTexture9**) override { return E_NOTIMPL; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override
    {
        ++calls;
        return callResult;
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return E_NOTIMPL; }
    HRESULT SetMaterial(const D3DMATERIAL9* material) override
    {
        ++calls;
        materialPointers.push_back(material);
        return callResult;
    }
    HRESULT GetMaterial(D3DMATERIAL9*) override { return E_NOTIMPL; }
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD, D3DLIGHT9*) override { return E_NOTIMPL; }
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD, BOOL*) override { return E_NOTIMPL; }
    HRESULT SetFVF(DWORD) override { return E_NOTIMPL; }
    HRESULT GetFVF(DWORD*) override { return E_NOTIMPL; }
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override
    {
        currentDeclaration = declaration;
        return S_OK;
    }
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9**) override { return E_NOTIMPL; }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* indexBuffer) override
    {
        currentIndices = indexBuffer;
        return S_OK;
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT vertexCount,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return E_NOTIMPL; }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*,
                                   UINT) override
    {
        return E_NOTIMPL;
    }
    HRESULT SetVertexShader(IDirect3DVertexShader9*) override { return E_NOTIMPL; }
    HRESULT SetPixelShader(IDirect3DPixelShader9*) override { return E_NOTIMPL; }

    // Answers and records.
    HRESULT cooperativeLevel = S_OK;
    std::vector<HRESULT> resetResults;  // one per Reset call, then S_OK
    int resets = 0;
    std::vector<D3DPRESENT_PARAMETERS> resetWith;
    // Like a real device, refuse a reset while a query made on it is still alive.
    bool refuseResetWithLiveQueries = true;
    // And while a default-pool buffer is alive.
    bool refuseResetWithLiveDefaultBuffers = true;
    HRESULT createQueryResult = S_OK;
    HRESULT createDeclarationResult = S_OK;
    int declarationsMade = 0;
    int queriesMade = 0;
    HRESULT callResult = S_OK;
    int calls = 0;
    int renderStateReads = 0;
    std::map<D3DRENDERSTATETYPE, DWORD> renderStates;
    std::vector<const D3DMATERIAL9*> materialPointers;
    // Lights: every call in order, the device's light table and its enabled lights. Like the real
    // device it enables at most maxEnabledLights at once (a further enable is refused) and
    // forgets its lights on a successful reset.
    std::vector<FakeLightCall> lightCalls;
    std::map<DWORD, D3DLIGHT9> lights;
    std::set<DWORD> enabledLights;
    std::size_t maxEnabledLights = 8;
    D3DCAPS9 caps{};
    FakeSurface backBuffer;
    // Buffers: one result per CreateVertexBuffer or CreateIndexBuffer call, then S_OK; every buffer made.
    std::vector<HRESULT> bufferResults;
    int bufferCreations = 0;
    std::vector<FakeVertexBuffer*> vertexBuffers;  // owned
    std::vector<FakeIndexBuffer*> indexBuffers;    // owned
    // Draws: the bound declaration, streams and indices, and every draw call with what it would read.
    IDirect3DVertexDeclaration9* currentDeclaration = nullptr;
    IDirect3DVertexBuffer9* streams[8]{};
    UINT streamOffsets[8]{};
    UINT streamStrides[8]{};
    IDirect3DIndexBuffer9* currentIndices = nullptr;
    std::vector<FakeDraw> draws;
    HRESULT drawResult = S_OK;
    std::vector<FakeQuery*> queries;             // owned
    std::vector<FakeDeclaration*> declarations;  // owned
};
