/*
 * Each draw writes the particles, up to capacity, into a dynamic vertex buffer: either one
 * point-sprite vertex per particle or six camera-facing quad corners. It also rebuilds the
 * bounding box from the positions, then draws through the mesh renderable. The vertex layout is
 * chosen once, when the geometry is first made, from the emitter's flags and the application's
 * point-size support; pointSprites_ keeps that choice. For sprites, the point states are set after
 * the fill, using the first particle's width.
 */
#include "scene/ParticleRenderer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "device/Application.h"
#include "device/CurrentDevice.h"
#include "device/DeviceStateCache.h"
#include "render/DrawContext.h"
#include "render/GeometryBatch.h"
#include "render/GeometryDesc.h"
#include "render/MaterialSet.h"

namespace
{

// Point sprite: position, normal, point size, colour.
constexpr DWORD kPointSpriteFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE;
struct PointSpriteVertex
{
    Vector3 position;
    Vector3 normal;
    float size;
    D3DCOLOR color;
};
// Eight 4-byte fields in the FVF's order: position, normal, size, colour.
static_assert(sizeof(PointSpriteVertex) == 32);

// Quad corner: position, normal, colour, texture coordinates.
constexpr DWORD kQuadFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
struct QuadVertex
{
    Vector3 position;
    Vector3 normal;
    D3DCOLOR color;
    float u;
    float v;
};
// Nine 4-byte fields: position, normal, colour, then u and v.
static_assert(sizeof(QuadVertex) == 36);

constexpr std::int32_t kQuadVertices = 6;
constexpr DWORD kPointSpriteUsage = D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS | D3DUSAGE_DYNAMIC;
constexpr DWORD kQuadUsage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;
constexpr float kMinimumPointSize = 1.0f;
// With scale A = B = 0 and C = 4, Direct3D sizes a point at viewport height × size × sqrt(1 / (4
// d²)). Example: size 1 at distance 10 on a 600-pixel viewport gives 30 pixels.
constexpr float kPointScaleC = 4.0f;

DWORD FloatBits(float value)
{
    // Render states carry floats as their bit pattern inside a DWORD.
    return std::bit_cast<DWORD>(value);
}

Vector3 Normalized(const Vector3& v)
{
    Vector3 out;
    return Vector3::Normalize(out, v);
}

// Tracks the box around the particle positions.
struct Extent
{
    void Add(const Vector3& p)
    {
        // Because the corners start at the largest floats, the first point added sets both of
        // them.
        low = Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    Vector3 low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                std::numeric_limits<float>::max()};
    Vector3 high{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                 -std::numeric_limits<float>::max()};

    // Centre and size of the box around the positions added.
    void ToBox(AxisBox& box) const
    {
        box.centre = (low + high) * 0.5f;
        box.size = high - low;
    }
};

// A locked block of the particle vertex buffer, given back at the end of the scope.
class VertexBlock
{
public:
    // Taken with no owner and locked with discard, because the contents are written anew on every
    // draw.
    VertexBlock(GrowableBuffer& buffer, std::int32_t size) : block_(buffer.Allocate(size, 0, nullptr))
    {
        void* data = nullptr;
        if (block_ != nullptr && block_->Lock(D3DLOCK_DISCARD, data))
            data_ = static_cast<std::uint8_t*>(data);
    }
    ~VertexBlock()
    {
        // Released at the end of the enclosing scope, which in Draw comes after the mesh draw has
        // used the vertices.
        if (block_ != nullptr)
            block_->Release();
    }
    VertexBlock(const VertexBlock&) = delete;
    VertexBlock& operator=(const VertexBlock&) = delete;

    std::uint8_t* Data() const { return data_; }
    bool Unlock()
    {
        // False when the lock had failed or the unlock fails. data_ is cleared so the pointer is
        // not used after unlocking.
        const bool unlocked = data_ != nullptr && block_->Unlock();
        data_ = nullptr;
        return unlocked;
    }

private:
    BufferBlock* block_;
    std::uint8_t* data_ = nullptr;
};

}  // namespace

bool ParticleRenderer::UsePointSprites() const
{
    // Sprites carry no per-particle texture rectangle, so only a single frame qualifies. Differing
    // sizes also need per-vertex point size support.
    if (!singleFrame_ || !pointSpritesAllowed_ || CurrentApplication == nullptr)
        return false;
    return CurrentApplication->SupportsPointSize() && (uniformSize_ || CurrentApplication->SupportsVertexPointSize());
}

bool ParticleRenderer::CreateParticleGeometry(bool pointSprites)
{
    const DWORD fvf = pointSprites ? kPointSpriteFvf : kQuadFvf;
    const std::int64_t stride = pointSprites ? sizeof(PointSpriteVertex) : sizeof(QuadVertex);
    // Computed in 64 bits. Example: 1000 quad particles need 36 × 1000 × 6 = 216000 bytes; a
    // product above the int32 range fails instead of wrapping.
    const std::int64_t size = stride * GetMaxParticles() * (pointSprites ? 1 : kQuadVertices);
    if (size > std::numeric_limits<std::int32_t>::max())
        return false;

    GeometryDesc desc;
    // One vertex per sprite: a point list; quads are two triangles each.
    desc.primitiveType = pointSprites ? D3DPT_POINTLIST : D3DPT_TRIANGLELIST;
    desc.vertexFormat.SetFromFvf(fvf);
    BufferDesc& stream = desc.streams[0];
    stream.kind = BufferDesc::KindVertex;
    stream.vertexFormat = desc.vertexFormat;
    stream.stride = static_cast<std::int32_t>(stride);
    stream.usage = pointSprites ? kPointSpriteUsage : kQuadUsage;
    stream.size = static_cast<std::int32_t>(size);
    stream.options = BufferDesc::OptionSize | BufferDesc::OptionUsage;
    desc.indices.size = 0;
    pointSprites_ = pointSprites;
    return CreateGeometry(desc);
}

Status ParticleRenderer::Draw(MaterialSet& materials)
{
    DrawContext* context = materials.drawContext;
    if (context == nullptr)
        return StatusFail;
    if (IsDisabled())
        return StatusOk;
    // Particles beyond capacity are not drawn, since the buffer holds only the maximum.
    const std::int32_t count = std::min(ParticleCount(), GetMaxParticles());
    if (count == 0)
        return StatusOk;
    // The geometry is made on the first draw only, so later changes to the flags do not switch the
    // layout.
    if (!GetGeometry())
    {
        if (!CreateParticleGeometry(UsePointSprites()))
        {
            // A buffer this size will not be made on a later frame either.
            if (CurrentDevice != nullptr)
                Disable();
            return StatusFail;
        }
    }
    GrowableBuffer* buffer = GetGeometry()->GetStreamBuffer(0);
    if (buffer == nullptr)
        return StatusFail;

    // The particles are already in world space.
    context->SetWorld(Matrix::Identity);
    const Matrix& view = context->view;
    // In Direct3D's view matrix the third column holds the camera's look axis and the second its
    // up axis, both in world coordinates.
    const Vector3 look = Normalized(Vector3(view.m[0][2], view.m[1][2], view.m[2][2]));
    const Vector3 up = Normalized(Vector3(view.m[0][1], view.m[1][1], view.m[2][1]));
    Vector3 side;
    Vector3::Cross(side, look, up);
    side = Normalized(side);
    const Vector3 normal = -look;

    const std::int32_t vertices = pointSprites_ ? count : count * kQuadVertices;
    // Bytes for the vertices of this draw. Example: 10 quads × 6 vertices × 36 bytes = 2160.
    VertexBlock block(*buffer, vertices * buffer->GetStride());
    if (block.Data() == nullptr)
        return StatusFail;
    if (pointSprites_)
        FillPointSprites(block.Data(), count, normal);
    else
        FillQuads(block.Data(), count, normal, side, up);
    if (!block.Unlock())
        return StatusFail;
    if (pointSprites_)
    {
        // With one size for all, the first particle's is everyone's.
        BeginParticles();
        SetPointSpriteStates(NextParticle().width);
    }
    return MeshRenderable::Draw(materials);
}

void ParticleRenderer::FillPointSprites(std::uint8_t* vertices, std::int32_t count, const Vector3& normal)
{
    auto* out = reinterpret_cast<PointSpriteVertex*>(vertices);
    Extent extent;
    BeginParticles();
    D3DCOLOR sharedColor = 0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const Particle& particle = NextParticle();
        // With a uniform colour only the first particle's colour is packed and reused.
        if (i == 0 || !uniformColor_)
            sharedColor = particle.color.ToArgbPacked();
        out[i] = {particle.position, normal, particle.width, sharedColor};
        extent.Add(particle.position);
    }
    // The box covers particle positions only, not sprite or quad sizes.
    extent.ToBox(box);
    valid = true;
}

void ParticleRenderer::FillQuads(std::uint8_t* vertices, std::int32_t count, const Vector3& normal,
                                 const Vector3& side, const Vector3& up)
{
    auto* out = reinterpret_cast<QuadVertex*>(vertices);
    Extent extent;
    BeginParticles();
    Vector3 s;
    Vector3 u;
    UvRect rect;
    D3DCOLOR color = 0;
    for (std::int32_t i = 0; i < count; ++i, out += kQuadVertices)
    {
        const Particle& particle = NextParticle();
        // With one size, one frame or one colour the shared values are made once.
        if (i == 0 || !uniformSize_)
        {
            // Half-extents: a width of 2 gives s = side, so the quad reaches one unit to either
            // side of the position.
            s = side * (particle.width * 0.5f);
            u = up * (particle.height * 0.5f);
        }
        if (i == 0 || !singleFrame_)
            rect = particle.textureRect;
        if (i == 0 || !uniformColor_)
            color = particle.color.ToArgbPacked();
        const Vector3& p = particle.position;
        const Vector3 bottomLeft = p - s - u;
        const Vector3 bottomRight = p + s - u;
        const Vector3 topLeft = p - s + u;
        const Vector3 topRight = p + s + u;
        // Clockwise on screen: side points to the screen's left, so the
        // image shows turned by half a turn.
        out[0] = {bottomLeft, normal, color, rect.u1, rect.v1};
        // The two triangles (bottom-left, bottom-right, top-left) and (bottom-right, top-right,
        // top-left) share the diagonal.
        out[1] = {bottomRight, normal, color, rect.u2, rect.v1};
        out[2] = {topLeft, normal, color, rect.u1, rect.v2};
        out[3] = {bottomRight, normal, color, rect.u2, rect.v1};
        out[4] = {topRight, normal, color, rect.u2, rect.v2};
        out[5] = {topLeft, normal, color, rect.u1, rect.v2};
        extent.Add(p);
    }
    extent.ToBox(box);
    valid = true;
}

void ParticleRenderer::SetPointSpriteStates(float uniformSize) const
{
    DeviceStateCache::SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    DeviceStateCache::SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    DeviceStateCache::SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(kMinimumPointSize));
    // Otherwise each vertex supplies its own size through its PSIZE field.
    if (uniformSize_)
        DeviceStateCache::SetRenderState(D3DRS_POINTSIZE, FloatBits(uniformSize));
    DeviceStateCache::SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0.0f));
    DeviceStateCache::SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
    DeviceStateCache::SetRenderState(D3DRS_POINTSCALE_C, FloatBits(kPointScaleC));
}
