#pragma once
// The last value sent to the device for every render state, sampler state,
// texture-stage state, texture, the material and every transform; a call that
// would send the remembered value again is skipped. Process-wide, on
// CurrentDevice; invalidated whenever the device is created or reset.
//
// Indices are not checked: callers stay within the tables (1024 render states,
// 8 samplers x 16 states, 8 stages x 64 states, 8 textures, 512 transforms).

#include <cstddef>

#include "d3d9.h"

struct Matrix;

class DeviceStateCache
{
public:
    DeviceStateCache() = delete;

    // True with no device call when the remembered value is equal. Otherwise
    // remembers the value (even when the device then refuses it) and returns
    // whether the device accepted it; false without a device.
    static bool SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
    {
        return Holds(tables_.renderStates[state], value) || SendRenderState(state, value);
    }
    // Sends the value whatever the cache holds (for states an effect pass may
    // have changed behind the cache).
    static bool ForceRenderState(D3DRENDERSTATETYPE state, DWORD value);
    // The remembered value; a state not remembered is read from the device once.
    static bool GetRenderState(D3DRENDERSTATETYPE state, DWORD& value);
    static bool SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
    {
        return Holds(tables_.samplerStates[sampler * kSamplerStates + type], value) ||
               SendSamplerState(sampler, type, value);
    }
    static bool SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
    {
        return Holds(tables_.stageStates[stage * kStageStates + type], value) ||
               SendTextureStageState(stage, type, value);
    }
    // Compared by pointer; no reference is taken.
    static bool SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
    {
        return Holds(tables_.textures[stage], texture) || SendTexture(stage, texture);
    }
    // Null always reaches the device (remembered as all zero). True whenever a device exists.
    static bool SetMaterial(const D3DMATERIAL9* material);
    // Bitwise comparison of the 16 floats; false for a null matrix.
    static bool SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);

    // Forgets textures, sampler and texture-stage states (after an effect drew its passes).
    static void InvalidateTextureStates();
    // Forgets everything (after the device is created or reset).
    static void InvalidateAll();

private:
    static constexpr int kRenderStates = 1024;
    static constexpr int kSamplers = 8;
    static constexpr int kSamplerStates = 16;
    static constexpr int kStages = 8;
    static constexpr int kStageStates = 64;
    static constexpr int kTransforms = 512;

    template <typename T>
    struct Entry
    {
        T value{};
        bool valid = false;
    };

    struct Tables
    {
        Entry<DWORD> renderStates[kRenderStates];
        Entry<DWORD> samplerStates[kSamplers * kSamplerStates];
        Entry<DWORD> stageStates[kStages * kStageStates];
        Entry<IDirect3DBaseTexture9*> textures[kStages];
        Entry<D3DMATERIAL9> material;
        Entry<D3DMATRIX> transforms[kTransforms];
    };

    // A hit costs one flag test and one compare, inline in the caller: the
    // draw path sets most states to what they already are.
    template <typename T>
    static bool Holds(const Entry<T>& entry, T value)
    {
        return entry.valid && entry.value == value;
    }

    // The misses: remember the value and send it.
    static bool SendRenderState(D3DRENDERSTATETYPE state, DWORD value);
    static bool SendSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    static bool SendTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    static bool SendTexture(DWORD stage, IDirect3DBaseTexture9* texture);

    template <typename T, std::size_t N>
    static void Invalidate(Entry<T> (&entries)[N]);
    template <typename T, typename Send>
    static bool Remember(Entry<T>& entry, T value, Send send);

    static Tables tables_;
};

// DeviceStateCache::SetTransform of the world, view or projection transform;
// 0 when the cache call succeeded, 1 when it failed.
HRESULT SetWorldTransform(const Matrix& matrix);
HRESULT SetViewTransform(const Matrix& matrix);
HRESULT SetProjectionTransform(const Matrix& matrix);
