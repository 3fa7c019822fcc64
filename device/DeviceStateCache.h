#pragma once
// The last value sent to the device for every render state, sampler state,
// texture-stage state, texture, the material and every transform; a call that
// would send the remembered value again is skipped. Process-wide, on
// CurrentDevice; invalidated whenever the device is created or reset.
//
// Indices are not checked: callers stay within the tables (1024 render states,
// 8 samplers x 16 states, 8 stages x 64 states, 8 textures, 512 transforms).

#include "d3d9.h"

struct Matrix;

class DeviceStateCache
{
public:
    DeviceStateCache() = delete;

    // True with no device call when the remembered value is equal. Otherwise
    // remembers the value (even when the device then refuses it) and returns
    // whether the device accepted it; false without a device.
    static bool SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    // Sends the value whatever the cache holds (for states an effect pass may
    // have changed behind the cache).
    static bool ForceRenderState(D3DRENDERSTATETYPE state, DWORD value);
    // The remembered value; a state not remembered is read from the device once.
    static bool GetRenderState(D3DRENDERSTATETYPE state, DWORD& value);
    static bool SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    static bool SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    // Compared by pointer; no reference is taken.
    static bool SetTexture(DWORD stage, IDirect3DBaseTexture9* texture);
    // Null always reaches the device (remembered as all zero). True whenever a device exists.
    static bool SetMaterial(const D3DMATERIAL9* material);
    // Bitwise comparison of the 16 floats; false for a null matrix.
    static bool SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);

    // Forgets textures, sampler and texture-stage states (after an effect drew its passes).
    static void InvalidateTextureStates();
    // Forgets everything (after the device is created or reset).
    static void InvalidateAll();
};

// DeviceStateCache::SetTransform of the world, view or projection transform;
// 0 when the cache call succeeded, 1 when it failed.
HRESULT SetWorldTransform(const Matrix& matrix);
HRESULT SetViewTransform(const Matrix& matrix);
HRESULT SetProjectionTransform(const Matrix& matrix);
