#pragma once
// Material sets on the offscreen device: a draw context with a perspective
// camera, textures made from image files (opaque, with alpha, and the parts
// of a small atlas), read-backs of the device's states, and quads to draw.

#include <string>

#include "TextureTest.h"
#include "foundation/Matrix.h"
#include "render/DrawContext.h"
#include "render/MaterialSet.h"

// A vertex with everything a material may read: position, normal, diffuse
// colour and two texture-coordinate sets.
struct MaterialVertex
{
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR color;
    float u0, v0;
    float u1, v1;
};
inline constexpr DWORD kMaterialVertexFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2;

class MaterialDeviceTest : public TextureTest
{
protected:
    void SetUp() override;

    static IDirect3DDevice9* device() { return CurrentDevice; }

    // Opaque grey (an image without alpha), half-transparent red (a PNG with alpha).
    Texture* OpaqueTexture();
    Texture* AlphaTexture();
    // A texture of one colour; the extension picks the image format.
    Texture* SolidTexture(const std::string& name, uint32_t argb);
    // "left" (red) and "right" (green) halves of a 64 x 64 atlas; "blink" plays left then right.
    Texture* AtlasPart(const std::string& id);

    DWORD StageValue(int stage, D3DTEXTURESTAGESTATETYPE type) const;
    DWORD RenderValue(D3DRENDERSTATETYPE state) const;
    DWORD SamplerValue(int sampler, D3DSAMPLERSTATETYPE type) const;
    // The device's transform against the expected one, element by element.
    void ExpectTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& expected, const char* what) const;

    // Clears the back buffer (and the depth buffer) to a colour and begins a scene.
    void BeginFrame(D3DCOLOR clear);
    // Draws the screen columns [left, right) (fractions of the width, 0..1)
    // at view depth z, facing the camera, in the vertex colour; texture
    // coordinates run 0..1 across the quad in both sets.
    void DrawQuad(float left, float right, float z, D3DCOLOR color = 0xFFFFFFFF);
    // Ends the scene and reads the back buffer.
    void EndFrame();
    // A pixel of the last read-back, at fractions of the width and height.
    Rgba PixelAtFraction(float x, float y) const;

    DrawContext context;
    MaterialSet set;
};
