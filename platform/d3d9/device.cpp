/*
 * Implements a Direct3D 9 device on an OpenGL core context made through SDL: drawing goes to an
 * offscreen framebuffer that stands as the back buffer, and Present draws it into the window
 * through a gamma ramp texture. Create builds the context, shared GL objects, the present program
 * and the back buffer before default state, releasing the device on any failure. Reset rebuilds
 * the back buffer once bound objects are dropped, and `loss_` decides whether Clear, Present,
 * GetRenderTargetData and Reset act. Most methods call MakeCurrent first because another context
 * may be current.
 */
#include "platform/d3d9/device.h"
#include "platform/d3d9/window_lookup.h"

#include "platform/d3d9/direct3d.h"
#include "platform/d3d9/fault_injection.h"
#include "platform/d3d9/gl.h"
#include "platform/d3d9/gl_context.h"
#include "platform/d3d9/resources.h"
#include "platform/win32/window_access.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace varnholm::d3d9
{
namespace
{

// Needs no vertex data: ids 0, 1 and 2 give corners (-1,-1), (3,-1) and (-1,3), one triangle
// covering the whole viewport, drawn from an empty vertex array.
constexpr const char* kPresentVertexShader = R"(#version 330 core
out vec2 uv;
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1)) - 1.0;
    // The back buffer holds its top row first; the window wants it at the top.
    uv = vec2(corner.x * 0.5 + 0.5, 0.5 - corner.y * 0.5);
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// Map rounds each channel to 0..255 and reads the centre of that texel in its row of the 256 x 3
// ramp: 1.0 becomes 255, read at 255.5 / 256. Rows hold red, green and blue in that order, and
// alpha is always 1.
constexpr const char* kPresentFragmentShader = R"(#version 330 core
in vec2 uv;
uniform sampler2D image;
uniform sampler2D ramp;
out vec4 color;
float Map(float value, float row) {
    return texture(ramp, vec2((floor(clamp(value, 0.0, 1.0) * 255.0 + 0.5) + 0.5) / 256.0, row)).r;
}
void main() {
    vec4 c = texture(image, uv);
    color = vec4(Map(c.r, 0.5 / 3.0), Map(c.g, 1.5 / 3.0), Map(c.b, 2.5 / 3.0), 1.0);
}
)";

// The compiler's or linker's message about a shader or a program.
template <typename GetValue, typename GetLog>
std::string InfoLog(GLuint object, GetValue getValue, GetLog getLog)
{
    GLint length = 0;
    getValue(object, GL_INFO_LOG_LENGTH, &length);
    // At least one byte, so the buffer passed to GL is never empty.
    std::string message(static_cast<std::size_t>(std::max(length, 1)), '\0');
    getLog(object, static_cast<GLsizei>(message.size()), nullptr, message.data());
    // Going through c_str() cuts the string at the terminator GL wrote.
    return message.c_str();
}

// The shader, or 0 with the compiler's message in `log` (when given).
GLuint CompileShader(GLenum kind, const char* source, std::string* log)
{
    const GLuint shader = gl::CreateShader(kind);
    gl::ShaderSource(shader, 1, &source, nullptr);
    gl::CompileShader(shader);
    GLint ok = GL_FALSE;
    gl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return shader;
    // The message is prefixed "vertex" or "pixel" code; the failed shader is deleted either way.
    if (log != nullptr)
        *log = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "pixel") +
               " code: " + InfoLog(shader, gl::GetShaderiv, gl::GetShaderInfoLog);
    gl::DeleteShader(shader);
    return 0;
}

void DrainGlErrors()
{
    // GL may hold several error flags; all are read so a later GetError reports only new errors.
    while (gl::GetError() != GL_NO_ERROR)
    {
    }
}

D3DGAMMARAMP IdentityRamp()
{
    D3DGAMMARAMP ramp;
    for (int i = 0; i < 256; ++i)
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(i * 257);
    return ramp;
}

// The size a window takes in full screen on the desktop: that of its display.
SIZE FullScreenSize(SDL_Window* window)
{
    SDL_Rect bounds{};
    // SDL reports a negative display index on failure; the max falls back to display 0.
    SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &bounds);
    return SIZE{bounds.w, bounds.h};
}

}  // namespace

GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, std::string* log)
{
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexSource, log);
    // The pixel shader is compiled only when the vertex shader compiled, so `log` holds the first
    // failure.
    const GLuint fragment = vertex != 0 ? CompileShader(GL_FRAGMENT_SHADER, fragmentSource, log) : 0;
    GLuint program = 0;
    if (vertex != 0 && fragment != 0)
    {
        program = gl::CreateProgram();
        gl::AttachShader(program, vertex);
        gl::AttachShader(program, fragment);
        gl::LinkProgram(program);
        GLint ok = GL_FALSE;
        gl::GetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok)
        {
            if (log != nullptr)
                *log = "link: " + InfoLog(program, gl::GetProgramiv, gl::GetProgramInfoLog);
            gl::DeleteProgram(program);
            program = 0;
        }
    }
    // The shaders are deleted whether or not linking succeeded; a linked program keeps what it
    // needs.
    if (vertex != 0)
        gl::DeleteShader(vertex);
    if (fragment != 0)
        gl::DeleteShader(fragment);
    return program;
}

Device::Device(Direct3D* direct3d, UINT adapter, HWND windowHandle, SDL_Window* window)
    : direct3d_(direct3d), adapter_(adapter), windowHandle_(windowHandle), window_(window)
{
    // The reference on the Direct3D object is held until the destructor releases it.
    direct3d_->AddRef();
    gamma_ = IdentityRamp();
}

HRESULT Device::Create(Direct3D* direct3d, UINT adapter, HWND windowHandle, SDL_Window* window,
                       D3DPRESENT_PARAMETERS& parameters, Device** out)
{
    *out = nullptr;
    // Each failure path below releases the new device and leaves `*out` null.
    auto* device = new Device(direct3d, adapter, windowHandle, window);
    device->context_ = CreateCoreContext(window);
    if (device->context_ == nullptr)
    {
        device->Release();
        return D3DERR_NOTAVAILABLE;
    }
    // Alignment 1 lets texture rows of any width upload and read back tightly packed.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    // Lets vertex shaders set the point size.
    gl::Enable(GL_PROGRAM_POINT_SIZE);
    // Sprite coordinates start at the top left in Direct3D; the image is stored
    // top row first, which is OpenGL's lower left.
    gl::PointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    gl::GenVertexArrays(1, &device->vertexArray_);
    gl::GenVertexArrays(1, &device->presentVertexArray_);
    gl::GenBuffers(1, &device->userVertexBuffer_);
    gl::GenBuffers(1, &device->userIndexBuffer_);
    // One sampler object per texture stage.
    gl::GenSamplers(static_cast<GLsizei>(kStageCount), device->samplers_.data());
    if (!device->BuildPresentPass())
    {
        device->Release();
        return D3DERR_NOTAVAILABLE;
    }
    const HRESULT built = device->BuildBackBuffer(parameters);
    if (FAILED(built))
    {
        device->Release();
        return built;
    }
    device->ResetState();
    *out = device;
    return D3D_OK;
}

Device::~Device()
{
    // The program may destroy its window before it releases the device. The
    // window's SDL handle is gone then: no context can be made current on it,
    // so OpenGL calls must reach no context, and deleting the context frees
    // its objects.
    const bool windowAlive = window_ != nullptr && ResolveWindow(windowHandle_) == window_;
    if (!windowAlive)
    {
        window_ = nullptr;
        SDL_GL_MakeCurrent(nullptr, nullptr);
    }
    if (context_ != nullptr && !windowAlive)
    {
        // The loop runs over a copy of `children_`, so the set may change during Orphan without
        // breaking the iteration.
        const std::vector<DeviceChild*> children(children_.begin(), children_.end());
        for (DeviceChild* child : children)
            child->Orphan();
        children_.clear();
        // The device's own references to what is still bound go too, or those
        // objects would outlive everyone who could release them.
        UnbindAll();
        programs_.clear();
        linkedPrograms_.clear();
        SDL_GL_DeleteContext(context_);
    }
    else if (context_ != nullptr)
    {
        // The context is made current so the GL objects below are freed in the context that owns
        // them.
        MakeCurrent();
        UnbindAll();
        // Resources may outlive the device: free their OpenGL objects while the context lives.
        const std::vector<DeviceChild*> children(children_.begin(), children_.end());
        for (DeviceChild* child : children)
            child->Orphan();
        children_.clear();
        for (auto& [key, program] : programs_)
            gl::DeleteProgram(program->program);
        programs_.clear();
        for (auto& [text, program] : linkedPrograms_)
            gl::DeleteProgram(program->id);
        linkedPrograms_.clear();
        gl::DeleteSamplers(static_cast<GLsizei>(kStageCount), samplers_.data());
        gl::DeleteVertexArrays(1, &vertexArray_);
        gl::DeleteVertexArrays(1, &presentVertexArray_);
        gl::DeleteBuffers(1, &userVertexBuffer_);
        gl::DeleteBuffers(1, &userIndexBuffer_);
        gl::DeleteProgram(presentProgram_);
        gl::DeleteTextures(1, &rampTexture_);
        FreeBackBuffer();
        // The context is released from the window before it is deleted.
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    // A full-screen device returns its live window to windowed mode.
    if (!parameters_.Windowed && window_ != nullptr)
    {
        win32::ProgramSizeChange own(window_);
        SDL_SetWindowFullscreen(window_, 0);
    }
    direct3d_->Release();
}

bool Device::MakeCurrent()
{
    // Switches only when another context is current; the result is false when there is no context
    // or it could not be made current.
    if (SDL_GL_GetCurrentContext() != context_)
        SDL_GL_MakeCurrent(window_, context_);
    return context_ != nullptr && SDL_GL_GetCurrentContext() == context_;
}

bool Device::BuildPresentPass()
{
    presentProgram_ = LinkProgram(kPresentVertexShader, kPresentFragmentShader);
    if (presentProgram_ == 0)
        return false;
    gl::UseProgram(presentProgram_);
    // Texture unit 0 holds the image and unit 1 the ramp, the units DrawPresentPass binds.
    gl::Uniform1i(gl::GetUniformLocation(presentProgram_, "image"), 0);
    gl::Uniform1i(gl::GetUniformLocation(presentProgram_, "ramp"), 1);
    gl::UseProgram(0);
    gl::GenTextures(1, &rampTexture_);
    gl::BindTexture(GL_TEXTURE_2D, rampTexture_);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Storage only; `gammaDirty_` makes the first Present upload the ramp.
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R16, 256, 3, 0, GL_RED, GL_UNSIGNED_SHORT, nullptr);
    gammaDirty_ = true;
    return true;
}

HRESULT Device::BuildBackBuffer(D3DPRESENT_PARAMETERS& requested)
{
    // Works on a copy: `requested` is written back only when the whole build succeeds.
    D3DPRESENT_PARAMETERS p = requested;
    // A zero size is only taken in windowed mode, where it becomes the window's drawable size, at
    // least 1 x 1.
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0)
    {
        if (!p.Windowed)
            return D3DERR_INVALIDCALL;
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window_, &width, &height);
        if (p.BackBufferWidth == 0)
            p.BackBufferWidth = static_cast<UINT>(std::max(width, 1));
        if (p.BackBufferHeight == 0)
            p.BackBufferHeight = static_cast<UINT>(std::max(height, 1));
    }
    if (p.BackBufferFormat == D3DFMT_UNKNOWN && p.Windowed)
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (!IsBackBufferFormat(p.BackBufferFormat))
        return D3DERR_NOTAVAILABLE;
    // A count of 0 means one back buffer; more than 3 is refused.
    if (p.BackBufferCount == 0)
        p.BackBufferCount = 1;
    if (p.BackBufferCount > 3 || p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (p.EnableAutoDepthStencil && !IsDepthFormat(p.AutoDepthStencilFormat))
        return D3DERR_NOTAVAILABLE;
    const int samples = direct3d_->SamplesFor(p.MultiSampleType, p.MultiSampleQuality);
    // A negative count means this multisample type and quality are not supported.
    if (samples < 0)
        return D3DERR_NOTAVAILABLE;
    if (Faults().refuseMultisample && p.MultiSampleType == Faults().refusedMultisample)
        return D3DERR_NOTAVAILABLE;
    const auto maxSize = static_cast<UINT>(direct3d_->Capabilities().maxTextureSize);
    if (p.BackBufferWidth > maxSize || p.BackBufferHeight > maxSize)
        return D3DERR_OUTOFVIDEOMEMORY;

    // From here the previous back buffer is freed, so a failure below leaves the device with none.
    MakeCurrent();
    FreeBackBuffer();
    DrainGlErrors();
    const auto width = static_cast<GLsizei>(p.BackBufferWidth);
    const auto height = static_cast<GLsizei>(p.BackBufferHeight);
    gl::GenFramebuffers(1, &framebuffer_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Binding on unit 15 leaves the textures bound on the other units where they were.
    auto makeTexture = [&](GLuint& texture)
    {
        gl::GenTextures(1, &texture);
        gl::ActiveTexture(GL_TEXTURE0 + 15);
        gl::BindTexture(GL_TEXTURE_2D, texture);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    };
    // Without multisampling the colour buffer is a texture that Present samples directly; with it,
    // a multisample renderbuffer is later resolved into `resolveColor_`.
    if (samples == 0)
    {
        makeTexture(colorBuffer_);
        gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorBuffer_, 0);
    }
    else
    {
        gl::GenRenderbuffers(1, &colorBuffer_);
        gl::BindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
        gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
    }
    hasDepth_ = p.EnableAutoDepthStencil != 0;
    if (hasDepth_)
    {
        const FormatInfo* depth = FindFormat(p.AutoDepthStencilFormat);
        gl::GenRenderbuffers(1, &depthBuffer_);
        gl::BindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        // The depth buffer takes the colour buffer's sample count, as a complete framebuffer
        // requires.
        gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depth->internalFormat, width, height);
        // Only D24S8 has stencil bits, so only it gets the combined depth-stencil attachment.
        const GLenum attachment =
            p.AutoDepthStencilFormat == D3DFMT_D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depthBuffer_);
        depthBits_ = p.AutoDepthStencilFormat == D3DFMT_D16 ? 16 : 24;
    }
    bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete && samples > 0)
    {
        gl::GenFramebuffers(1, &resolveFramebuffer_);
        gl::BindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
        makeTexture(resolveColor_);
        gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveColor_, 0);
        complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    // Any GL error raised during the build also counts as failure.
    complete = complete && gl::GetError() == GL_NO_ERROR;
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (!complete)
    {
        FreeBackBuffer();
        DrainGlErrors();
        return D3DERR_NOTAVAILABLE;
    }
    samples_ = samples;
    parameters_ = p;
    if (!p.Windowed)
    {
        // The window is sized to the back buffer and then set to desktop full screen.
        win32::ProgramSizeChange own(window_, FullScreenSize(window_));
        SDL_SetWindowSize(window_, width, height);
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    // D3DPRESENT_INTERVAL_IMMEDIATE turns off waiting for vertical sync; every other interval
    // waits for one.
    SDL_GL_SetSwapInterval(p.PresentationInterval == static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE) ? 0
                                                                                                      : 1);
    requested = p;
    pipeline_.Invalidate();
    return D3D_OK;
}

void Device::FreeBackBuffer()
{
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (framebuffer_ != 0)
        gl::DeleteFramebuffers(1, &framebuffer_);
    if (resolveFramebuffer_ != 0)
        gl::DeleteFramebuffers(1, &resolveFramebuffer_);
    // The colour buffer is a texture when `samples_` is 0 and a renderbuffer otherwise, which
    // picks the delete call.
    if (samples_ == 0 && colorBuffer_ != 0)
        gl::DeleteTextures(1, &colorBuffer_);
    if (samples_ != 0 && colorBuffer_ != 0)
        gl::DeleteRenderbuffers(1, &colorBuffer_);
    if (resolveColor_ != 0)
        gl::DeleteTextures(1, &resolveColor_);
    if (depthBuffer_ != 0)
        gl::DeleteRenderbuffers(1, &depthBuffer_);
    framebuffer_ = resolveFramebuffer_ = colorBuffer_ = resolveColor_ = depthBuffer_ = 0;
    samples_ = 0;
}

void Device::ResetState()
{
    // Default state depends on whether a depth buffer exists and on the back buffer's size.
    state_ = DefaultDeviceState(parameters_.EnableAutoDepthStencil != 0, parameters_.BackBufferWidth,
                                parameters_.BackBufferHeight);
    LayoutFromFvf(0, fvfLayout_);
    // All 16 sampler bits are set, so every stage's sampler is applied again.
    dirtySamplers_ = 0xFFFF;
    pipelineDirty_ = programDirty_ = true;
    for (auto& generation : generation_)
        ++generation;
    lastStreamSetup_ = nullptr;
    inScene_ = false;
    effectProgram_ = 0;
}

void Device::UnbindAll()
{
    // Releases every reference the device holds on bound textures, streams, indices, declaration
    // and shaders.
    for (auto& texture : textures_)
    {
        if (texture != nullptr)
            texture->Release();
        texture = nullptr;
    }
    for (auto& stream : streams_)
    {
        if (stream.buffer != nullptr)
            stream.buffer->Release();
        stream = Stream{};
    }
    if (indices_ != nullptr)
        indices_->Release();
    indices_ = nullptr;
    if (declaration_ != nullptr)
        declaration_->Release();
    declaration_ = nullptr;
    if (vertexShader_ != nullptr)
        vertexShader_->Release();
    vertexShader_ = nullptr;
    if (pixelShader_ != nullptr)
        pixelShader_->Release();
    pixelShader_ = nullptr;
    lastStreamSetup_ = nullptr;
}

void Device::InvalidateGlState()
{
    // Present calls this after its own pass changes program, framebuffer, textures and
    // capabilities, so nothing the device remembers about GL state is trusted afterwards.
    pipeline_.Invalidate();
    pipelineDirty_ = true;
    programDirty_ = true;
    currentProgram_ = nullptr;
    dirtySamplers_ = 0xFFFF;
    boundTextures_.fill(0);
    lastStreamSetup_ = nullptr;
    for (auto& [key, program] : programs_)
        program->seen.fill(0);
}

HRESULT Device::TestCooperativeLevel()
{
    switch (loss_)
    {
        case DeviceLoss::Lost:
            return D3DERR_DEVICELOST;
        case DeviceLoss::NotReset:
            return D3DERR_DEVICENOTRESET;
        default:
            return D3D_OK;
    }
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    ++ResetCalls;
    if (parameters == nullptr)
        return D3DERR_INVALIDCALL;
    // A lost device cannot be reset until the loss is over.
    if (loss_ == DeviceLoss::Lost)
        return D3DERR_DEVICELOST;
    MakeCurrent();
    UnbindAll();
    if (activeOcclusionQuery_ != nullptr)
        activeOcclusionQuery_->EndCounting();
    // Any child that blocks reset leaves the device in NotReset with D3DERR_INVALIDCALL; a forced
    // failure reports D3DERR_DEVICELOST instead.
    const bool blocked = std::any_of(children_.begin(), children_.end(),
                                     [](const DeviceChild* child) { return child->BlocksReset(); });
    if (blocked || failResets_)
    {
        loss_ = DeviceLoss::NotReset;
        return blocked ? D3DERR_INVALIDCALL : D3DERR_DEVICELOST;
    }
    const HRESULT built = BuildBackBuffer(*parameters);
    if (FAILED(built))
    {
        // The device stays in NotReset until a Reset succeeds.
        loss_ = DeviceLoss::NotReset;
        return built;
    }
    ResetState();
    loss_ = DeviceLoss::Operational;
    return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D9** direct3d)
{
    if (direct3d == nullptr)
        return D3DERR_INVALIDCALL;
    direct3d_->AddRef();
    *direct3d = direct3d_;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps)
{
    if (caps == nullptr)
        return D3DERR_INVALIDCALL;
    *caps = direct3d_->BuildCaps(adapter_);
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
{
    if (swapChain != 0 || mode == nullptr)
        return D3DERR_INVALIDCALL;
    // Windowed devices report the adapter's mode; full-screen ones report the back buffer's size
    // with 60 Hz when no refresh rate was asked for.
    if (parameters_.Windowed)
        return direct3d_->GetAdapterDisplayMode(adapter_, mode);
    *mode = {parameters_.BackBufferWidth, parameters_.BackBufferHeight,
             parameters_.FullScreen_RefreshRateInHz != 0 ? parameters_.FullScreen_RefreshRateInHz : 60,
             D3DFMT_X8R8G8B8};
    return D3D_OK;
}

HRESULT Device::BeginScene()
{
    if (inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    if (!inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport)
{
    if (viewport == nullptr)
        return D3DERR_INVALIDCALL;
    // The viewport must fit the back buffer: on a 640-wide one, X 600 with width 50 ends at 650
    // and is refused.
    if (viewport->Width == 0 || viewport->Height == 0 ||
        viewport->X + viewport->Width > parameters_.BackBufferWidth ||
        viewport->Y + viewport->Height > parameters_.BackBufferHeight)
        return D3DERR_INVALIDCALL;
    state_.viewport = *viewport;
    Touch(UniformGroup::Viewport);
    Touch(UniformGroup::Points);
    pipelineDirty_ = true;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport)
{
    if (viewport == nullptr)
        return D3DERR_INVALIDCALL;
    *viewport = state_.viewport;
    return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    // Depth and stencil clears need the automatic depth buffer, and stencil clears need D24S8.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !hasDepth_)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && parameters_.AutoDepthStencilFormat != D3DFMT_D24S8)
        return D3DERR_INVALIDCALL;
    if (count != 0 && rects == nullptr)
        return D3DERR_INVALIDCALL;
    // A lost device accepts the clear and draws nothing.
    if (loss_ != DeviceLoss::Operational)
        return D3D_OK;
    MakeCurrent();
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET)
    {
        mask |= GL_COLOR_BUFFER_BIT;
        // The masks are opened because GL clears honour the colour, depth and stencil masks.
        gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // D3DCOLOR packs alpha, red, green, blue from the top byte down: 0xFF102030 clears to red
        // 0x10, green 0x20, blue 0x30 and alpha 0xFF, each over 255.
        gl::ClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                       (color & 0xFF) / 255.0f, ((color >> 24) & 0xFF) / 255.0f);
    }
    if (flags & D3DCLEAR_ZBUFFER)
    {
        mask |= GL_DEPTH_BUFFER_BIT;
        gl::DepthMask(GL_TRUE);
        gl::ClearDepth(std::clamp(z, 0.0f, 1.0f));
    }
    if (flags & D3DCLEAR_STENCIL)
    {
        mask |= GL_STENCIL_BUFFER_BIT;
        gl::StencilMask(0xFFFFFFFF);
        gl::ClearStencil(static_cast<GLint>(stencil));
    }
    // Clears are limited to the viewport and, when given, to each rectangle.
    const D3DVIEWPORT9& vp = state_.viewport;
    const LONG vx1 = static_cast<LONG>(vp.X), vy1 = static_cast<LONG>(vp.Y);
    const LONG vx2 = vx1 + static_cast<LONG>(vp.Width), vy2 = vy1 + static_cast<LONG>(vp.Height);
    gl::Enable(GL_SCISSOR_TEST);
    // Rows need no flipping, since the back buffer keeps its top row at GL's y = 0. Each area is
    // clipped to the viewport: with a 640 x 480 viewport at 0,0, rectangle (-10, 100)-(50, 600)
    // clears x 0..50 and y 100..480; empty results are skipped.
    auto clearArea = [&](LONG x1, LONG y1, LONG x2, LONG y2)
    {
        x1 = std::max(x1, vx1);
        y1 = std::max(y1, vy1);
        x2 = std::min(x2, vx2);
        y2 = std::min(y2, vy2);
        if (x2 <= x1 || y2 <= y1)
            return;
        gl::Scissor(x1, y1, x2 - x1, y2 - y1);
        gl::Clear(mask);
    };
    if (count == 0)
    {
        clearArea(vx1, vy1, vx2, vy2);
    }
    else
    {
        for (DWORD i = 0; i < count; ++i)
            clearArea(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
    // The masks and scissor changed, so the cached pipeline state is dropped.
    pipeline_.Invalidate();
    pipelineDirty_ = true;
    return D3D_OK;
}

bool Device::ReadBackBuffer(BYTE* destination, UINT pitch)
{
    MakeCurrent();
    GLuint source = framebuffer_;
    const auto width = static_cast<GLint>(parameters_.BackBufferWidth);
    const auto height = static_cast<GLint>(parameters_.BackBufferHeight);
    // A multisampled back buffer is first resolved into the resolve framebuffer, which ReadPixels
    // can read.
    if (samples_ > 0)
    {
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
        gl::Disable(GL_SCISSOR_TEST);
        gl::BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        pipeline_.Invalidate();
        source = resolveFramebuffer_;
    }
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, source);
    // The row length is in pixels, so a pitch of 2560 bytes gives 640 four-byte pixels per row.
    gl::PixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / 4));
    gl::ReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, destination);
    gl::PixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Formats without alpha read back with alpha forced to 0xFF.
    if (parameters_.BackBufferFormat == D3DFMT_X8R8G8B8)
    {
        for (GLint y = 0; y < height; ++y)
            for (GLint x = 0; x < width; ++x)
                destination[y * pitch + x * 4 + 3] = 0xFF;
    }
    return true;
}

std::vector<BYTE> Device::ReadWindowImage(int& width, int& height)
{
    MakeCurrent();
    SDL_GL_GetDrawableSize(window_, &width, &height);
    std::vector<BYTE> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    if (rows.empty())
        return rows;
    // A double-buffered window shows its front buffer after the swap; a
    // single-buffered surface (an offscreen pbuffer) keeps what was drawn.
    GLint doubleBuffered = GL_FALSE;
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl::GetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
    gl::ReadBuffer(doubleBuffered ? GL_FRONT : GL_BACK);
    gl::ReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    gl::ReadBuffer(GL_BACK);
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // OpenGL returns the bottom row first; callers want the top row first.
    const std::size_t pitch = static_cast<std::size_t>(width) * 4;
    // Swaps row y with row height - 1 - y; with 5 rows, rows 0 and 4 and rows 1 and 3 swap while
    // row 2 stays.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(rows.begin() + static_cast<std::ptrdiff_t>(y * pitch),
                         rows.begin() + static_cast<std::ptrdiff_t>((y + 1) * pitch),
                         rows.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * pitch));
    return rows;
}

void Device::DrawPresentPass(GLuint image, int drawableWidth, int drawableHeight)
{
    // Draws into the window's default framebuffer over the full drawable, with every test, blend
    // and mask that could alter the copy turned off.
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::Viewport(0, 0, drawableWidth, drawableHeight);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_BLEND);
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_STENCIL_TEST);
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    gl::PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::UseProgram(presentProgram_);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, image);
    // Sampler 0 unbinds the stage samplers, so the textures' own nearest filtering applies.
    gl::BindSampler(0, 0);
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, rampTexture_);
    gl::BindSampler(1, 0);
    gl::BindVertexArray(presentVertexArray_);
    gl::DrawArrays(GL_TRIANGLES, 0, 3);
}

HRESULT Device::Present(const RECT*, const RECT*, HWND, const void*)
{
    // Presenting inside BeginScene and EndScene is refused.
    if (inScene_)
        return D3DERR_INVALIDCALL;
    if (loss_ != DeviceLoss::Operational)
        return D3DERR_DEVICELOST;
    MakeCurrent();
    const auto width = static_cast<GLint>(parameters_.BackBufferWidth);
    const auto height = static_cast<GLint>(parameters_.BackBufferHeight);
    GLuint image = colorBuffer_;
    gl::Disable(GL_SCISSOR_TEST);
    if (samples_ > 0)
    {
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
        gl::BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        image = resolveColor_;
    }
    // The ramp is uploaded only after it changed, one row each for red, green and blue, the rows
    // the pixel shader reads.
    if (gammaDirty_)
    {
        WORD rows[3][256];
        std::memcpy(rows[0], gamma_.red, sizeof(rows[0]));
        std::memcpy(rows[1], gamma_.green, sizeof(rows[1]));
        std::memcpy(rows[2], gamma_.blue, sizeof(rows[2]));
        gl::ActiveTexture(GL_TEXTURE1);
        gl::BindTexture(GL_TEXTURE_2D, rampTexture_);
        gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 3, GL_RED, GL_UNSIGNED_SHORT, rows);
        gammaDirty_ = false;
    }
    // The final pass draws the back buffer into the window through the gamma ramp.
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
    // The GL window buffers take a new window size only after a swap, and only when the window
    // is bound anew, so the first frame after a resize (the switch to full screen, say) would land
    // in buffers of the old size and stay cropped until the next frame: a program that shows one
    // frame and then loads for seconds would show it cropped all that time. That frame is drawn
    // and swapped twice.
    const bool resized = drawableWidth != presentedWidth_ || drawableHeight != presentedHeight_;
    presentedWidth_ = drawableWidth;
    presentedHeight_ = drawableHeight;
    DrawPresentPass(image, drawableWidth, drawableHeight);
    if (resized)
    {
        SDL_GL_SwapWindow(window_);
        gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        DrawPresentPass(image, drawableWidth, drawableHeight);
    }
    SDL_GL_SwapWindow(window_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    InvalidateGlState();
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                              IDirect3DSurface9** surface)
{
    if (surface == nullptr)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Only back buffer 0 up to the count given at creation, on swap chain 0, in mono.
    if (swapChain != 0 || backBuffer >= parameters_.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    *surface = new Surface(this);
    return D3D_OK;
}

void Device::SetGammaRamp(UINT swapChain, DWORD, const D3DGAMMARAMP* ramp)
{
    if (swapChain != 0 || ramp == nullptr)
        return;
    // The new ramp reaches the screen at the next Present.
    gamma_ = *ramp;
    gammaDirty_ = true;
}

void Device::GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp)
{
    if (swapChain == 0 && ramp != nullptr)
        *ramp = gamma_;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface)
{
    if (renderTarget == nullptr || destSurface == nullptr)
        return D3DERR_INVALIDCALL;
    auto* source = static_cast<Surface*>(renderTarget);
    auto* destination = static_cast<Surface*>(destSurface);
    // Only the back buffer may be read, and both surfaces must belong to this device.
    if (!source->IsBackBuffer() || source->Owner() != this || destination->Owner() != this)
        return D3DERR_INVALIDCALL;
    UINT pitch = 0;
    D3DSURFACE_DESC desc{};
    BYTE* bytes = destination->PlainBytes(pitch, desc);
    // The destination must be a plain surface matching the back buffer's size in a back-buffer
    // format.
    if (bytes == nullptr || desc.Width != parameters_.BackBufferWidth ||
        desc.Height != parameters_.BackBufferHeight || !IsBackBufferFormat(desc.Format))
        return D3DERR_INVALIDCALL;
    // Arguments are checked before the loss state, so bad calls fail the same way on a lost
    // device.
    if (loss_ != DeviceLoss::Operational)
        return D3DERR_DEVICELOST;
    ReadBackBuffer(bytes, pitch);
    return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** surface, HANDLE*)
{
    if (surface == nullptr)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    const FormatInfo* info = FindFormat(format);
    // Depth formats, zero sizes and the managed pool are refused.
    if (info == nullptr || info->depth || width == 0 || height == 0 || pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    *surface = new Surface(this, width, height, *info, pool);
    return D3D_OK;
}

}  // namespace varnholm::d3d9
