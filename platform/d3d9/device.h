#pragma once
// The device: the state shadow, the bound resources, the back buffer as a
// framebuffer object, and the draws that turn all of it into OpenGL calls.

#include "d3d9.h"
#include "platform/d3d9/device_state.h"
#include "platform/d3d9/effect_program.h"
#include "platform/win32/com_object.h"
#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/gl_pipeline.h"
#include "platform/d3d9/vertex_layout.h"

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace varnholm::d3d9
{

class Direct3D;
class DeviceChild;

// Makes `held` refer to `next`, holding a reference to the new object and
// releasing the old one, as the device does for everything bound to it.
template <class T>
void HoldReference(T*& held, T* next)
{
    if (next == held)
        return;
    if (next != nullptr)
        next->AddRef();
    if (held != nullptr)
        held->Release();
    held = next;
}
class TextureStorage;
class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
class Query;
class ShaderProgram;

// Whether the device can draw, as TestCooperativeLevel reports it.
enum class DeviceLoss
{
    Operational,
    Lost,
    NotReset
};

// One linked fixed-function program with its uniform locations and the
// change counters it last saw.
struct FixedFunctionProgram
{
    GLuint program = 0;
    std::array<std::uint64_t, static_cast<int>(UniformGroup::Count)> seen{};
    GLint worldView, projection, normalMatrix, viewport, texMatrix;
    GLint matDiffuse, matAmbient, matSpecular, matEmissive, matPower, ambient;
    GLint lightDiffuse, lightSpecular, lightAmbient, lightPosition, lightDirection, lightAttenuation,
        lightSpot;
    GLint pointParams, pointScale;
    GLint textureFactor, stageConstant, fogColor, fogParams, alphaRef;
};

// Compiles and links a GLSL program on the current context; 0 on failure,
// with the compiler's or linker's message in `log` when given.
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, std::string* log = nullptr);

class Device final : public win32::ComObject<IDirect3DDevice9>
{
public:
    static HRESULT Create(Direct3D* direct3d, UINT adapter, HWND windowHandle, SDL_Window* window,
                          D3DPRESENT_PARAMETERS& parameters, Device** out);

    // Life cycle and presentation (device.cpp).
    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT GetDirect3D(IDirect3D9** direct3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const void* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override;
    void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;

    // Resources (textures.cpp, buffers.cpp, queries.cpp).
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** cubeTexture, HANDLE* sharedHandle) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;

    // States (render_states.cpp).
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;

    // Geometry and draws (draw.cpp).
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offsetInBytes,
                            UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* indexBuffer) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                 UINT numVertices, UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                            UINT vertexStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                   UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                   const void* vertexData, UINT vertexStride) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;

    // Internal interface for the resources, the queries and the testing seam.
    // Makes the device's context current; false when it cannot be (its window is gone).
    bool MakeCurrent();
    void AddChild(DeviceChild* child) { children_.insert(child); }
    void RemoveChild(DeviceChild* child) { children_.erase(child); }
    Direct3D* Direct3DObject() const { return direct3d_; }
    DeviceLoss Loss() const { return loss_; }
    void SetLoss(DeviceLoss loss) { loss_ = loss; }
    void SetResetFailure(bool fail) { failResets_ = fail; }
    Query*& ActiveOcclusionQuery() { return activeOcclusionQuery_; }
    const DeviceState& State() const { return state_; }
    // Forget the OpenGL state this device assumes (after an effect drew with its own).
    void InvalidateGlState();
    // Draws use `program` (linked by the effect framework) instead of the
    // fixed-function pipeline; 0 returns to it.
    void UseEffectProgram(GLuint program);
    // The effect framework's programs, linked once per text (effect_program.h).
    LinkedProgram* LinkOnce(const std::string& vertex, const std::string& fragment);
    GLuint BackBufferFramebuffer() const { return framebuffer_; }
    UINT BackBufferWidth() const { return parameters_.BackBufferWidth; }
    UINT BackBufferHeight() const { return parameters_.BackBufferHeight; }
    D3DFORMAT BackBufferFormat() const { return parameters_.BackBufferFormat; }
    // Reads the back buffer (resolved) as B, G, R, A rows, top row first.
    bool ReadBackBuffer(BYTE* destination, UINT pitch);
    // Reads what the last Present put into the window (its drawable size,
    // B, G, R, A rows, top row first).
    std::vector<BYTE> ReadWindowImage(int& width, int& height);

private:
    Device(Direct3D* direct3d, UINT adapter, HWND windowHandle, SDL_Window* window);
    ~Device();
    HRESULT BuildBackBuffer(D3DPRESENT_PARAMETERS& parameters);
    void FreeBackBuffer();
    bool BuildPresentPass();
    void DrawPresentPass(GLuint image, int drawableWidth, int drawableHeight);
    void ResetState();
    void UnbindAll();
    void Touch(UniformGroup group) { ++generation_[static_cast<int>(group)]; }

    // Draw path (draw.cpp).
    bool PrepareDraw(const VertexLayout& layout, D3DPRIMITIVETYPE type);
    FixedFunctionProgram* ProgramFor(const FixedFunctionKey& key);
    void UploadUniforms(FixedFunctionProgram& program);
    void BindTextures(const FixedFunctionKey& key);
    void BindStageTexture(DWORD stage, TextureKind kind);
    void ApplyPipeline();
    void BindVertexStreams(const VertexLayout& layout, INT baseVertex, GLuint userBuffer, UINT userStride);
    const VertexLayout* CurrentLayout() const;
    HRESULT DrawUser(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT vertexCount, const void* vertexData,
                     UINT vertexStride, const void* indexData, D3DFORMAT indexFormat);

    Direct3D* direct3d_;
    UINT adapter_;
    HWND windowHandle_;
    SDL_Window* window_;
    SDL_GLContext context_ = nullptr;
    D3DPRESENT_PARAMETERS parameters_{};
    int samples_ = 0;
    DeviceLoss loss_ = DeviceLoss::Operational;
    bool failResets_ = false;
    bool inScene_ = false;

    // Back buffer: a framebuffer object (multisampled when asked) and, when
    // multisampled, a single-sample copy that Present and read-backs use.
    GLuint framebuffer_ = 0, colorBuffer_ = 0, depthBuffer_ = 0;
    GLuint resolveFramebuffer_ = 0, resolveColor_ = 0;
    int depthBits_ = 24;
    bool hasDepth_ = false;

    // Present pass: draws the back buffer through the gamma ramp.
    GLuint presentProgram_ = 0, presentVertexArray_ = 0, rampTexture_ = 0;
    D3DGAMMARAMP gamma_{};
    bool gammaDirty_ = true;
    // The window's drawable size at the last Present.
    int presentedWidth_ = 0, presentedHeight_ = 0;

    // Draw objects.
    GLuint vertexArray_ = 0, userVertexBuffer_ = 0, userIndexBuffer_ = 0;
    GLuint effectProgram_ = 0;
    std::array<GLuint, kStageCount> samplers_{};
    std::uint32_t dirtySamplers_ = 0xFFFF;
    GlPipelineCache pipeline_;
    bool pipelineDirty_ = true;
    bool programDirty_ = true;
    bool drawingPoints_ = false;
    FixedFunctionKey currentKey_{};
    FixedFunctionProgram* currentProgram_ = nullptr;
    std::unordered_map<FixedFunctionKey, std::unique_ptr<FixedFunctionProgram>, FixedFunctionKeyHash>
        programs_;
    // Effect programs by their two texts, joined by a NUL.
    std::unordered_map<std::string, std::unique_ptr<LinkedProgram>> linkedPrograms_;
    std::array<std::uint64_t, static_cast<int>(UniformGroup::Count)> generation_{};
    std::array<GLuint, kStageCount> boundTextures_{};
    std::array<GLint, kSlotCount> attributeEnabled_{};
    const void* lastStreamSetup_ = nullptr;

    // State shadow and bound objects (each bound object holds one reference).
    DeviceState state_;
    VertexLayout fvfLayout_;
    std::array<IDirect3DBaseTexture9*, kStageCount> textures_{};
    struct Stream
    {
        VertexBuffer* buffer = nullptr;
        UINT offset = 0;
        UINT stride = 0;
    };
    std::array<Stream, 16> streams_{};
    IndexBuffer* indices_ = nullptr;
    VertexDeclaration* declaration_ = nullptr;
    IDirect3DVertexShader9* vertexShader_ = nullptr;
    IDirect3DPixelShader9* pixelShader_ = nullptr;

    Query* activeOcclusionQuery_ = nullptr;
    std::unordered_set<DeviceChild*> children_;
};

// The Device behind an interface pointer made by this stand-in.
inline Device* AsDevice(IDirect3DDevice9* device)
{
    return static_cast<Device*>(device);
}

}  // namespace varnholm::d3d9
