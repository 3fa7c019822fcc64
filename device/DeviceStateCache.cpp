/*
 * Keeps process-wide tables of what was last sent to CurrentDevice. The inline setters answer
 * hits, and the Send functions here handle misses through Remember, which records the value before
 * the device call, so a refused value still counts as sent. GetRenderState fills a table entry
 * from the device on demand. The Invalidate functions clear valid flags so that the next set of
 * each value reaches the device.
 */
#include "device/DeviceStateCache.h"

#include <cstring>

#include "device/CurrentDevice.h"
#include "foundation/Matrix.h"

// Constant-initialised: every entry invalid before any static constructor runs.
DeviceStateCache::Tables DeviceStateCache::tables_;

// Clears only the flags; the stale values stay, but they are never compared while invalid.
template <typename T, std::size_t N>
void DeviceStateCache::Invalidate(Entry<T> (&entries)[N])
{
    for (Entry<T>& entry : entries)
        entry.valid = false;
}

// The shared rule of the integer and pointer setters once the remembered
// value differs: remember and send.
template <typename T, typename Send>
bool DeviceStateCache::Remember(Entry<T>& entry, T value, Send send)
{
    // Without a device nothing is recorded, so the entry keeps its earlier state.
    if (CurrentDevice == nullptr)
        return false;
    entry.value = value;
    entry.valid = true;
    return SUCCEEDED(send(CurrentDevice));
}

bool DeviceStateCache::SendRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    return Remember(tables_.renderStates[state], value,
                    [&](IDirect3DDevice9* device) { return device->SetRenderState(state, value); });
}

bool DeviceStateCache::ForceRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // Reached without the Holds test, so an equal value still goes to the device and the entry is
    // rewritten.
    if (CurrentDevice == nullptr)
        return false;
    Entry<DWORD>& entry = tables_.renderStates[state];
    entry.value = value;
    entry.valid = true;
    return SUCCEEDED(CurrentDevice->SetRenderState(state, value));
}

bool DeviceStateCache::GetRenderState(D3DRENDERSTATETYPE state, DWORD& value)
{
    if (CurrentDevice == nullptr)
        return false;
    Entry<DWORD>& entry = tables_.renderStates[state];
    if (!entry.valid)
    {
        // Reads straight into the entry; on failure the flag stays false, so the next call asks
        // the device again.
        if (FAILED(CurrentDevice->GetRenderState(state, &entry.value)))
            return false;
        entry.valid = true;
    }
    value = entry.value;
    return true;
}

bool DeviceStateCache::SendSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    // Flat index: sampler 2, state 5 gives 2 * 16 + 5 = 37.
    return Remember(tables_.samplerStates[sampler * kSamplerStates + type], value,
                    [&](IDirect3DDevice9* device) { return device->SetSamplerState(sampler, type, value); });
}

bool DeviceStateCache::SendTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    // Stage 1, state 3 gives 1 * 64 + 3 = 67.
    return Remember(tables_.stageStates[stage * kStageStates + type], value,
                    [&](IDirect3DDevice9* device) { return device->SetTextureStageState(stage, type, value); });
}

bool DeviceStateCache::SendTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    return Remember(tables_.textures[stage], texture,
                    [&](IDirect3DDevice9* device) { return device->SetTexture(stage, texture); });
}

bool DeviceStateCache::SetMaterial(const D3DMATERIAL9* material)
{
    if (CurrentDevice == nullptr)
        return false;
    Entry<D3DMATERIAL9>& entry = tables_.material;
    // A null material skips the comparison, so even a remembered all-zero material is sent again.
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
    Entry<D3DMATRIX>& entry = tables_.transforms[state];
    // memcmp compares bits: 0.0 and -0.0 differ and cause a send, while two NaNs with the same bit
    // pattern count as equal.
    if (entry.valid && std::memcmp(&entry.value, matrix, sizeof(D3DMATRIX)) == 0)
        return true;
    entry.value = *matrix;
    entry.valid = true;
    return SUCCEEDED(CurrentDevice->SetTransform(state, matrix));
}

void DeviceStateCache::InvalidateTextureStates()
{
    Invalidate(tables_.textures);
    Invalidate(tables_.samplerStates);
    Invalidate(tables_.stageStates);
}

void DeviceStateCache::InvalidateAll()
{
    Invalidate(tables_.renderStates);
    InvalidateTextureStates();
    tables_.material.valid = false;
    Invalidate(tables_.transforms);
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
