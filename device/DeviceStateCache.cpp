#include "device/DeviceStateCache.h"

#include <cstring>

#include "device/CurrentDevice.h"
#include "foundation/Matrix.h"

namespace
{

template <typename T>
struct Entry
{
    T value{};
    bool valid = false;
};

constexpr int kRenderStates = 1024;
constexpr int kSamplers = 8;
constexpr int kSamplerStates = 16;
constexpr int kStages = 8;
constexpr int kStageStates = 64;
constexpr int kTransforms = 512;

struct Tables
{
    Entry<DWORD> renderStates[kRenderStates];
    Entry<DWORD> samplerStates[kSamplers * kSamplerStates];
    Entry<DWORD> stageStates[kStages * kStageStates];
    Entry<IDirect3DBaseTexture9*> textures[kStages];
    Entry<D3DMATERIAL9> material;
    Entry<D3DMATRIX> transforms[kTransforms];
};

Tables tables;

template <typename T, std::size_t N>
void Invalidate(Entry<T> (&entries)[N])
{
    for (Entry<T>& entry : entries)
        entry.valid = false;
}

// The shared rule of the integer and pointer setters: skip an equal valid
// entry, else remember and send.
template <typename T, typename Send>
bool SetCached(Entry<T>& entry, T value, Send send)
{
    if (entry.valid && entry.value == value)
        return true;
    if (CurrentDevice == nullptr)
        return false;
    entry.value = value;
    entry.valid = true;
    return SUCCEEDED(send(CurrentDevice));
}

}  // namespace

bool DeviceStateCache::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    return SetCached(tables.renderStates[state], value,
                     [&](IDirect3DDevice9* device) { return device->SetRenderState(state, value); });
}

bool DeviceStateCache::ForceRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (CurrentDevice == nullptr)
        return false;
    Entry<DWORD>& entry = tables.renderStates[state];
    entry.value = value;
    entry.valid = true;
    return SUCCEEDED(CurrentDevice->SetRenderState(state, value));
}

bool DeviceStateCache::GetRenderState(D3DRENDERSTATETYPE state, DWORD& value)
{
    if (CurrentDevice == nullptr)
        return false;
    Entry<DWORD>& entry = tables.renderStates[state];
    if (!entry.valid)
    {
        if (FAILED(CurrentDevice->GetRenderState(state, &entry.value)))
            return false;
        entry.valid = true;
    }
    value = entry.value;
    return true;
}

bool DeviceStateCache::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    return SetCached(tables.samplerStates[sampler * kSamplerStates + type], value,
                     [&](IDirect3DDevice9* device) { return device->SetSamplerState(sampler, type, value); });
}

bool DeviceStateCache::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    return SetCached(tables.stageStates[stage * kStageStates + type], value,
                     [&](IDirect3DDevice9* device)
                     { return device->SetTextureStageState(stage, type, value); });
}

bool DeviceStateCache::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    return SetCached(tables.textures[stage], texture,
                     [&](IDirect3DDevice9* device) { return device->SetTexture(stage, texture); });
}

bool DeviceStateCache::SetMaterial(const D3DMATERIAL9* material)
{
    if (CurrentDevice == nullptr)
        return false;
    Entry<D3DMATERIAL9>& entry = tables.material;
    if (entry.valid && material != nullptr && std::memcmp(&entry.value, material, sizeof(D3DMATERIAL9)) == 0)
        return true;
    if (material != nullptr)
        entry.value = *material;
    else
        std::memset(&entry.value, 0, sizeof(D3DMATERIAL9));
    entry.valid = true;
    CurrentDevice->SetMaterial(material);
    return true;
}

bool DeviceStateCache::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (matrix == nullptr || CurrentDevice == nullptr)
        return false;
    Entry<D3DMATRIX>& entry = tables.transforms[state];
    if (entry.valid && std::memcmp(&entry.value, matrix, sizeof(D3DMATRIX)) == 0)
        return true;
    entry.value = *matrix;
    entry.valid = true;
    return SUCCEEDED(CurrentDevice->SetTransform(state, matrix));
}

void DeviceStateCache::InvalidateTextureStates()
{
    Invalidate(tables.textures);
    Invalidate(tables.samplerStates);
    Invalidate(tables.stageStates);
}

void DeviceStateCache::InvalidateAll()
{
    Invalidate(tables.renderStates);
    InvalidateTextureStates();
    tables.material.valid = false;
    Invalidate(tables.transforms);
}

namespace
{

HRESULT SetMatrix(D3DTRANSFORMSTATETYPE state, const Matrix& matrix)
{
    return DeviceStateCache::SetTransform(state, &matrix) ? 0 : 1;
}

}  // namespace

HRESULT SetWorldTransform(const Matrix& matrix)
{
    return SetMatrix(D3DTS_WORLD, matrix);
}

HRESULT SetViewTransform(const Matrix& matrix)
{
    return SetMatrix(D3DTS_VIEW, matrix);
}

HRESULT SetProjectionTransform(const Matrix& matrix)
{
    return SetMatrix(D3DTS_PROJECTION, matrix);
}
