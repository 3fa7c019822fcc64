// Text box drawing: the glyph and background quads of the shown text, one
// mesh per font texture and one for the backgrounds.
#include <algorithm>
#include <cstring>

#include "gui/Charset.h"
#include "gui/TextBox.h"
#include "gui/WindowManager.h"

namespace
{

constexpr DWORD kGlyphFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kBackgroundFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

struct GlyphVertex
{
    float x, y, z, rhw;
    std::uint32_t color;
    float u, v;
};
struct BackgroundVertex
{
    float x, y, z, rhw;
    std::uint32_t color;
};
// Each size is the sum of the fields listed in the vertex format, with no padding: GlyphVertex has
// seven 4-byte fields (28 bytes) and BackgroundVertex has five (20 bytes). These sizes are also
// the strides passed to Create.
static_assert(sizeof(GlyphVertex) == 28 && sizeof(BackgroundVertex) == 20);

constexpr std::int32_t kTrianglesPerQuad = 2;
// Reserve sizes use three vertices per triangle, so one glyph quad takes 2 * 3 * 28 = 168 bytes
// and one background quad takes 2 * 3 * 20 = 120 bytes.
constexpr std::int32_t kGlyphTriangleBytes = 3 * static_cast<std::int32_t>(sizeof(GlyphVertex));
constexpr std::int32_t kBackgroundTriangleBytes = 3 * static_cast<std::int32_t>(sizeof(BackgroundVertex));

// The glyph texture's alpha; the background's vertex alpha.
constexpr std::int32_t kGlyphAlphaBits = 2;
constexpr std::int32_t kBackgroundAlphaBits = 4;

// Edges in screen pixels; empty when right <= left or bottom <= top.
struct Edges
{
    float left, top, right, bottom;

    // Written with negations so that a NaN edge also counts as empty.
    bool IsEmpty() const { return !(right > left) || !(bottom > top); }
    // Intersects the two rectangles. When they do not overlap the result is inverted, and IsEmpty
    // catches that: glyph 10..20 cut to clip 30..100 gives left 30, right 20.
    Edges CutTo(const Edges& clip) const
    {
        return Edges{std::max(left, clip.left), std::max(top, clip.top), std::min(right, clip.right),
                     std::min(bottom, clip.bottom)};
    }
};

// The corner tables choose each vertex's edges, and the same choice picks its texture coordinates,
// so the texture keeps its orientation. The caller must have reserved room, and the returned
// pointer is where the next quad starts.
std::uint8_t* WriteGlyphQuad(std::uint8_t* at, const Edges& edges, const UvRect& uv, float z, std::uint32_t color)
{
    GlyphVertex vertices[kVerticesPerQuad];
    for (int i = 0; i < kVerticesPerQuad; ++i)
    {
        vertices[i] = GlyphVertex{ScreenEdge(kCornerX[i] ? edges.right : edges.left),
                                  ScreenEdge(kCornerY[i] ? edges.bottom : edges.top),
                                  z,
                                  1.0f,
                                  color,
                                  kCornerX[i] ? uv.u2 : uv.u1,
                                  kCornerY[i] ? uv.v2 : uv.v1};
    }
    std::memcpy(at, vertices, sizeof(vertices));
    return at + sizeof(vertices);
}

std::uint8_t* WriteBackgroundQuad(std::uint8_t* at, const Edges& edges, float z, std::uint32_t color)
{
    BackgroundVertex vertices[kVerticesPerQuad];
    for (int i = 0; i < kVerticesPerQuad; ++i)
    {
        vertices[i] = BackgroundVertex{ScreenEdge(kCornerX[i] ? edges.right : edges.left),
                                       ScreenEdge(kCornerY[i] ? edges.bottom : edges.top), z, 1.0f, color};
    }
    std::memcpy(at, vertices, sizeof(vertices));
    return at + sizeof(vertices);
}

// A quad with no area: all its vertices at one point, so it covers no pixel.
template <typename Vertex>
std::uint8_t* WriteDegenerateQuad(std::uint8_t* at)
{
    std::memset(at, 0, sizeof(Vertex) * kVerticesPerQuad);
    return at + sizeof(Vertex) * kVerticesPerQuad;
}

// The part of the glyph's texture rectangle that the visible part shows.
UvRect CutUv(const UvRect& uv, const Edges& glyph, const Edges& visible)
{
    // Maps the visible edges linearly into the texture rectangle. For example, glyph 10..20
    // visible over 15..20 with u from 0 to 0.5 gives u from 0.25 to 0.5. It is only called with a
    // non-empty visible part, which needs width and height above zero.
    const float width = glyph.right - glyph.left;
    const float height = glyph.bottom - glyph.top;
    const float du = uv.u2 - uv.u1;
    const float dv = uv.v2 - uv.v1;
    return UvRect{uv.u1 + (visible.left - glyph.left) / width * du, uv.v1 + (visible.top - glyph.top) / height * dv,
                  uv.u1 + (visible.right - glyph.left) / width * du,
                  uv.v1 + (visible.bottom - glyph.top) / height * dv};
}

Texture* TextureOf(const TextBox::Glyph& glyph)
{
    return glyph.charset != nullptr ? glyph.charset->GetTexture() : nullptr;
}

}  // namespace

// The glyph records must exist before PrepareMeshes counts them. With no glyphs, PrepareMeshes has
// already dropped every mesh, so there is nothing to lock.
bool TextBox::FillGeometry()
{
    if (!BuildGlyphs() || !PrepareMeshes())
        return false;
    if (glyphs_.empty())
        return true;
    std::uint8_t* background = nullptr;
    if (!LockMeshes(background))
        return false;
    WriteQuads(background);
    UnlockMeshes();
    return true;
}

// Matches by texture pointer. PrepareMeshes never makes a mesh for a null texture, so a null
// texture finds nothing.
TextBox::GlyphMesh* TextBox::FindGlyphMesh(const Texture* texture)
{
    for (GlyphMesh& glyphs : glyphMeshes_)
        if (glyphs.texture == texture)
            return &glyphs;
    return nullptr;
}

// For example, 5 glyphs with 3 in texture A and 2 without a charset give A 6 triangles and the
// background 10, because every glyph gets a background quad.
bool TextBox::PrepareMeshes()
{
    for (GlyphMesh& glyphs : glyphMeshes_)
        glyphs.triangles = 0;
    for (const Glyph& glyph : glyphs_)
    {
        // A glyph whose charset has no texture keeps its place and background but has no quad.
        Texture* texture = TextureOf(glyph);
        if (texture == nullptr)
            continue;
        GlyphMesh* glyphs = FindGlyphMesh(texture);
        if (glyphs == nullptr)
        {
            // A mesh made here starts at zero and counts up with the next line. The GuiMesh lives
            // behind a unique_ptr, so reallocating the vector does not move it.
            glyphMeshes_.push_back(GlyphMesh{texture, std::make_unique<GuiMesh>(this), 0, nullptr});
            glyphs = &glyphMeshes_.back();
        }
        glyphs->triangles += kTrianglesPerQuad;
    }
    // Meshes of textures the text no longer shows go back.
    std::erase_if(glyphMeshes_, [](const GlyphMesh& glyphs) { return glyphs.triangles == 0; });

    bool ok = true;
    // Failure is checked after the call, so every mesh is still prepared after one of them fails.
    for (GlyphMesh& glyphs : glyphMeshes_)
        ok = PrepareGlyphMesh(glyphs) && ok;
    if (!ok)
        return false;
    return PrepareBackgroundMesh(static_cast<std::int32_t>(glyphs_.size()) * kTrianglesPerQuad);
}

// Materials, texture and opacity are set only when the mesh is made. Later calls only set the
// depth and resize the buffer to the current triangle count.
bool TextBox::PrepareGlyphMesh(GlyphMesh& glyphs)
{
    GuiMesh& mesh = *glyphs.mesh;
    if (!mesh.IsUsable())
    {
        MaterialSet materials = glyphMaterials_;
        Material& layer = materials.layers[0];
        layer.alpha = GetOpacity();
        layer.maps[BaseMap].texture = glyphs.texture;
        layer.stages[0].binding.texture = glyphs.texture;
        layer.stages[0].SetAlphaSource(GetAlphaSource() | kGlyphAlphaBits);
        // The text colour (style, markup "Color", selection) reaches the glyphs through the vertices.
        layer.modulateDiffuse = true;
        if (!mesh.Create(materials, kGlyphFvf, static_cast<std::int32_t>(sizeof(GlyphVertex))))
            return false;
    }
    // One step above the background mesh's DepthOffset().
    mesh.SetZ(DepthOffset() + 1);
    return mesh.Reserve(glyphs.triangles * kGlyphTriangleBytes);
}

bool TextBox::PrepareBackgroundMesh(std::int32_t triangles)
{
    // No glyph shown: nothing to draw and no empty buffer to ask for.
    if (triangles == 0)
    {
        backgroundMesh_.Release();
        return true;
    }
    if (!backgroundMesh_.IsUsable())
    {
        MaterialSet materials = backgroundMaterials_;
        Material& layer = materials.layers[0];
        layer.alpha = GetOpacity();
        layer.stages[0].SetAlphaSource(GetAlphaSource() | kBackgroundAlphaBits);
        if (!backgroundMesh_.Create(materials, kBackgroundFvf, static_cast<std::int32_t>(sizeof(BackgroundVertex))))
            return false;
    }
    backgroundMesh_.SetZ(DepthOffset());
    return backgroundMesh_.Reserve(triangles * kBackgroundTriangleBytes);
}

bool TextBox::LockMeshes(std::uint8_t*& background)
{
    // Kind 0 keeps what the device may still be drawing from; the others discard it.
    const DWORD flags = GetAlphaSource() == 0 ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD;
    // The loop increments the count even for the lock that fails. For example, with 3 meshes where
    // the second fails, locked ends at 2 and only the first is unlocked.
    std::size_t locked = 0;
    bool ok = true;
    for (; locked < glyphMeshes_.size() && ok; ++locked)
    {
        void* data = nullptr;
        ok = glyphMeshes_[locked].mesh->Lock(flags, data);
        glyphMeshes_[locked].cursor = static_cast<std::uint8_t*>(data);
    }
    void* data = nullptr;
    if (ok && backgroundMesh_.Lock(flags, data))
    {
        background = static_cast<std::uint8_t*>(data);
        return true;
    }
    // Nothing stays locked after a failure.
    const std::size_t unlock = ok ? locked : locked - 1;
    for (std::size_t i = 0; i < unlock; ++i)
        glyphMeshes_[i].mesh->Unlock();
    return false;
}

// Clearing the cursors keeps no pointer into a buffer once it is unlocked.
void TextBox::UnlockMeshes()
{
    for (GlyphMesh& glyphs : glyphMeshes_)
    {
        glyphs.mesh->Unlock();
        glyphs.cursor = nullptr;
    }
    backgroundMesh_.Unlock();
}

// Each glyph writes one quad into its texture's mesh (if it has one) and one into the background.
// Each shown line's glyph range is one contiguous stretch of glyphs_, so the quads written match
// the triangles counted in PrepareMeshes. A glyph that is not visible still writes a degenerate
// quad so the count stays exact.
void TextBox::WriteQuads(std::uint8_t* background)
{
    WindowManager& manager = TheWindowManager;
    const float glyphZ = manager.LayerToDepth(AbsoluteDepth() - 1);
    const float backgroundZ = manager.LayerToDepth(AbsoluteDepth());
    Rect rect;
    Rect clipRect;
    const bool visible = GetAbsoluteRect(rect, clipRect);
    // The right and bottom edges are added in 64 bits so x + width cannot overflow before the
    // conversion to float.
    const Edges clip{static_cast<float>(clipRect.x), static_cast<float>(clipRect.y),
                     static_cast<float>(std::int64_t{clipRect.x} + clipRect.width),
                     static_cast<float>(std::int64_t{clipRect.y} + clipRect.height)};

    // Every vertex of every locked block is written: a quad cut away entirely is degenerate.
    for (const ShownLine& shown : shownLines_)
    {
        const float lineHeight = static_cast<float>(lines_[static_cast<std::size_t>(shown.line)].height);
        for (std::int32_t i = shown.firstGlyph; i < shown.firstGlyph + shown.glyphCount; ++i)
        {
            const Glyph& glyph = glyphs_[static_cast<std::size_t>(i)];
            const Edges edges{static_cast<float>(glyph.left), static_cast<float>(glyph.top),
                              static_cast<float>(glyph.right), static_cast<float>(glyph.bottom)};
            const Edges shownPart = edges.CutTo(clip);
            const bool drawn = visible && !shownPart.IsEmpty();
            // A mesh is found only for a non-null texture, which implies a charset, so the
            // dereference of glyph.charset is reached only with one.
            if (GlyphMesh* glyphs = FindGlyphMesh(TextureOf(glyph)))
            {
                glyphs->cursor =
                    drawn ? WriteGlyphQuad(glyphs->cursor, shownPart,
                                           CutUv(glyph.charset->GetGlyphRect(glyph.character), edges, shownPart),
                                           glyphZ, glyph.textColor)
                          : WriteDegenerateQuad<GlyphVertex>(glyphs->cursor);
            }
            // The background cell spans the whole line height above the glyph's bottom and
            // includes the spacing after it. For example, glyph 10..18 with bottom 40, line height
            // 16 and advance 2 gives the cell 10..20 by 24..40.
            const Edges cell{edges.left, edges.bottom - lineHeight, edges.right + static_cast<float>(glyph.advance),
                             edges.bottom};
            const Edges cellPart = cell.CutTo(clip);
            background = visible && !cellPart.IsEmpty()
                             ? WriteBackgroundQuad(background, cellPart, backgroundZ, glyph.backgroundColor)
                             : WriteDegenerateQuad<BackgroundVertex>(background);
        }
    }
}

void TextBox::ReleaseMeshes()
{
    // Destroying the GlyphMesh entries frees their meshes through the unique_ptr. PrepareMeshes
    // makes them again when glyphs need them.
    glyphMeshes_.clear();
    backgroundMesh_.Release();
}

void TextBox::Hide()
{
    // The meshes draw with the window's tree whether it is shown or not; the
    // next update after Show makes them again.
    ReleaseMeshes();
    FrameWindow::Hide();
}

void TextBox::SetAlphaSourceKind(std::int32_t kind)
{
    // The comparison must come before Window::SetAlphaSource changes the kind. The kind is built
    // into each mesh's material stage at creation, so meshes made under the old kind cannot be
    // kept.
    if (kind != GetAlphaSource())
        ReleaseMeshes();
    ScheduleUpdate(true, false);
    Window::SetAlphaSource(kind);
}

void TextBox::SetOpacity(float opacity)
{
    // Under other kinds the meshes keep the opacity they were created with until they are made
    // again.
    if (GetAlphaSource() == 1)
    {
        for (GlyphMesh& glyphs : glyphMeshes_)
            glyphs.mesh->Materials().layers[0].alpha = opacity;
        backgroundMesh_.Materials().layers[0].alpha = opacity;
    }
    Window::SetOpacity(opacity);
}
