// GUI frame costs on the offscreen device, each against a baseline in the
// same run; every frame ends by reading one pixel back, so the time includes
// the rendering.
//
// Windows: 50 shown top-level windows with one small transparent quad each
// from WindowManager::CreateMesh, drawn by WindowManager::Draw; the baseline
// draws the same meshes with MeshRenderable::Draw in the same order.
//
// Text: every frame a text box is given about 3,000 characters of markup
// and drawn by WindowManager::Draw (layout, glyph records, buffers, draw); the
// baseline writes the same glyph and background quads, built once, into a
// buffer per texture and draws each with one DrawPrimitive.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FixtureFont.h"
#include "bench/BackBufferPixel.h"
#include "d3d9.h"
#include "device/CurrentDevice.h"
#include "gui/Charset.h"
#include "gui/GuiMesh.h"
#include "gui/TextBox.h"
#include "gui/WindowManager.h"
#include "platform/d3dx9/image_fixtures.h"
#include "render/OffscreenApplication.h"
#include "render/Texture.h"
#include "scene/MeshRenderable.h"

namespace
{

// One size serves both the square offscreen target and the text box rectangle, so the text box
// fills the whole frame. EndFrame reads the pixel at (8, 8), which lies inside this square.
constexpr int kScreen = 512;
constexpr int kWindows = 50;
// Both formats use pretransformed screen-space positions, so neither path needs a transform. The
// vertex structs below must list their fields in the FVF order: position with rhw, then the
// diffuse colour, then any texture coordinates.
constexpr DWORD kColourFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr DWORD kGlyphFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Holds four floats and a colour, the layout kColourFvf expects; window quads and text background
// cells both use it.
struct ColourVertex
{
    float x, y, z, rhw;
    D3DCOLOR color;
};
// Same as ColourVertex plus one (u, v) pair, matching kGlyphFvf; Draw uses sizeof(GlyphVertex) as
// the stream stride.
struct GlyphVertex
{
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

// Encodes the pixel array as PNG bytes through the fixture encoder and returns them in a
// std::string; fixture_font::Load receives this function in World's constructor.
std::string PngText(int width, int height, const std::vector<std::uint32_t>& argb)
{
    const std::vector<std::uint8_t> png = varnholm::d3dx9::fixtures::MakePng(
        static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), argb, true);
    return std::string(png.begin(), png.end());
}

// A window drawn as one small transparent quad.
class QuadWindow : public Window
{
public:
    // Creates the mesh on the first call only. Every call then rewrites the six vertices from the
    // current rect and depth and hands on to Window::Update. A failed create or reserve returns
    // false before the base update runs.
    bool Update() override
    {
        if (!mesh.HasMesh())
        {
            MaterialSet materials;
            materials.layers[0].stages[0].SetAlphaSource(4);
            if (!mesh.Create(materials, kColourFvf, sizeof(ColourVertex)))
                return false;
        }
        mesh.SetZ(DepthOffset());
        if (!mesh.Reserve(6 * sizeof(ColourVertex)))
            return false;
        // The -0.5 moves the pretransformed quad edges onto D3D9 pixel centres. Example: a window
        // at x = 10, width 12, gives l = 9.5 and r = 21.5.
        const float l = static_cast<float>(GetRect().x) - 0.5f;
        const float t = static_cast<float>(GetRect().y) - 0.5f;
        const float r = l + static_cast<float>(GetRect().width);
        const float b = t + static_cast<float>(GetRect().height);
        // Takes its depth from the window's absolute layer through the manager, so the quads sort
        // the same way the manager orders windows.
        const float z = TheWindowManager.LayerToDepth(AbsoluteDepth());
        // The top byte of a D3DCOLOR is alpha, so 0x80 makes the quad roughly half transparent.
        const D3DCOLOR c = 0x80FF8040u;
        // Two triangles share the diagonal from (r, t) to (l, b): (l,t)(r,t)(l,b) and
        // (r,t)(r,b)(l,b).
        const ColourVertex quad[6] = {{l, t, z, 1, c}, {r, t, z, 1, c}, {l, b, z, 1, c},
                                      {r, t, z, 1, c}, {r, b, z, 1, c}, {l, b, z, 1, c}};
        void* data = nullptr;
        // If the lock fails, the mesh keeps its previous vertices and Update still goes on to the
        // base class.
        if (mesh.Lock(0, data))
        {
            std::memcpy(data, quad, sizeof(quad));
            mesh.Unlock();
        }
        return Window::Update();
    }

    GuiMesh mesh{this};
};

// About 3,000 characters of markup: words, bold and coloured runs, newlines.
WideString BenchMarkup()
{
    // Each pass appends one fixed line, a digit from 0 to 9 that cycles with the line number, and
    // a newline. The loop stops once the text reaches 3,000 UTF-16 units, so the result runs
    // slightly past 3,000.
    std::u16string text;
    int line = 0;
    while (text.size() < 3000)
    {
        text += u"Snow falls on the <B>village</B> at night, <Font Color=\"4294901760\">lamps</Font> blink ";
        text += static_cast<char16_t>(u'0' + line % 10);
        text += u"\n";
        ++line;
    }
    return WideString(text.c_str());
}

struct World
{
    // By the time this body runs, both members are constructed and the offscreen device exists, so
    // the font load can create its textures.
    World() : offscreen(kScreen, kScreen) { fixture_font::Load(PngText); }

    // Reading a pixel back from the finished scene makes the call wait for the device to render
    // the frame, so the frame's cost lands inside the timed region.
    std::uint32_t EndFrame()
    {
        CurrentDevice->EndScene();
        return pixel.Read(8, 8);
    }

    OffscreenApplication offscreen;
    // Declared after offscreen, so it is constructed only once the device exists; members are
    // built in declaration order.
    BackBufferPixel pixel{kScreen, kScreen};
};

// The function-local static is built on the first call and shared by every benchmark in the
// process, so the device and font are created only once.
World& TheWorld()
{
    static World world;
    return world;
}

// --- 50 windows ---

struct WindowScene
{
    // Places 12 x 12 windows on a grid of 10 columns with a 40-pixel pitch. Example: i = 23 gives
    // x = 10 + 3*40 = 130 and y = 10 + 2*40 = 90. The five rows reach y = 170, well inside the 512
    // screen.
    WindowScene()
    {
        for (int i = 0; i < kWindows; ++i)
        {
            auto window = std::make_unique<QuadWindow>();
            window->SetRect(10 + (i % 10) * 40, 10 + (i / 10) * 40, 12, 12);
            window->Show();
            windows.push_back(std::move(window));
        }
        // The first draw makes the meshes and writes the quads.
        World& world = TheWorld();
        BeginClearedFrame();
        TheWindowManager.Draw();
        world.EndFrame();
    }
    ~WindowScene()
    {
        windows.clear();
    }

    std::vector<std::unique_ptr<QuadWindow>> windows;
};

void BM_WindowManagerDraw(benchmark::State& state)
{
    World& world = TheWorld();
    // Each benchmark builds its own scene. The constructor's first draw creates the meshes outside
    // the timed loop, so the loop times only drawing.
    WindowScene scene;
    for (auto _ : state)
    {
        BeginClearedFrame();
        Status status = TheWindowManager.Draw();
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(world.EndFrame());
    }
}
BENCHMARK(BM_WindowManagerDraw)->Unit(benchmark::kMicrosecond);

void BM_MeshRenderableDraw(benchmark::State& state)
{
    World& world = TheWorld();
    WindowScene scene;
    // The manager's order: the farthest window (shown first) first.
    for (auto _ : state)
    {
        BeginClearedFrame();
        Status status = StatusOk;
        for (const auto& window : scene.windows)
            status.Combine(window->mesh.Mesh()->Draw(window->mesh.Materials()));
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(world.EndFrame());
    }
}
BENCHMARK(BM_MeshRenderableDraw)->Unit(benchmark::kMicrosecond);

// --- A text box of 3,000 characters ---

void ShowBenchText(TextBox& box, const WideString& markup)
{
    // A non-default background colour makes the text box emit background quads as well as glyphs,
    // which PrebuiltText mirrors. The rectangle covers the whole screen.
    TextStyle style;
    style.backgroundColor = Color::FromRgbBytes(0, 0, 60);
    box.SetDefaultStyle(style);
    box.SetRect(0, 0, kScreen, kScreen);
    box.SetMarkup(markup);
    box.Show();
}

void BM_TextBoxSetMarkupAndDraw(benchmark::State& state)
{
    World& world = TheWorld();
    const WideString markup = BenchMarkup();
    TextBox box;
    ShowBenchText(box, markup);
    std::int64_t glyphs = 0;
    for (auto _ : state)
    {
        // Setting the markup again every iteration puts markup parsing and layout inside the timed
        // region, as well as the draw.
        box.SetMarkup(markup);
        BeginClearedFrame();
        Status status = TheWindowManager.Draw();
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(world.EndFrame());
        // Only the last iteration's count survives; it is reported next to the markup length so
        // that characters and the glyphs actually drawn can be compared.
        glyphs = static_cast<std::int64_t>(box.Glyphs().size());
    }
    state.counters["chars"] = static_cast<double>(markup.Length());
    state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_TextBoxSetMarkupAndDraw)->Unit(benchmark::kMicrosecond);

// The same quads as the text box draws, built once from its glyph records.
struct PrebuiltText
{
    // Walks the shown lines and, for each glyph, appends a six-vertex textured quad and a
    // six-vertex background cell. Both vectors therefore hold 6 vertices per glyph. texture ends
    // up as the last glyph's charset texture, and Draw binds that one texture for every glyph.
    explicit PrebuiltText(TextBox& box)
    {
        for (const TextBox::ShownLine& shown : box.ShownLines())
        {
            // shown.line indexes Lines(), and that line's height sets how tall every background
            // cell on the line is.
            const float height = static_cast<float>(box.Lines()[static_cast<std::size_t>(shown.line)].height);
            for (int i = shown.firstGlyph; i < shown.firstGlyph + shown.glyphCount; ++i)
            {
                const TextBox::Glyph& g = box.Glyphs()[static_cast<std::size_t>(i)];
                const float l = static_cast<float>(g.left) - 0.5f;
                const float t = static_cast<float>(g.top) - 0.5f;
                const float r = static_cast<float>(g.right) - 0.5f;
                const float b = static_cast<float>(g.bottom) - 0.5f;
                // (u1, v1) is paired with the top-left corner and (u2, v2) with the bottom-right.
                const UvRect uv = g.charset->GetGlyphRect(g.character);
                texture = g.charset->GetTexture();
                const D3DCOLOR c = g.textColor;
                const GlyphVertex quad[6] = {{l, t, 0.5f, 1, c, uv.u1, uv.v1}, {r, t, 0.5f, 1, c, uv.u2, uv.v1},
                                             {l, b, 0.5f, 1, c, uv.u1, uv.v2}, {r, t, 0.5f, 1, c, uv.u2, uv.v1},
                                             {r, b, 0.5f, 1, c, uv.u2, uv.v2}, {l, b, 0.5f, 1, c, uv.u1, uv.v2}};
                glyphs.insert(glyphs.end(), quad, quad + 6);
                // The background cell runs from the glyph's left edge to its right edge plus the
                // advance, and upward from its bottom by the line height. Example: right 20,
                // advance 2, bottom 30, height 16 gives br = 21.5, b = 29.5 and bt = 13.5. Its z
                // of 0.6 lies behind the glyphs' 0.5.
                const float br = r + static_cast<float>(g.advance);
                const float bt = b - height;
                const D3DCOLOR k = g.backgroundColor;
                const ColourVertex cell[6] = {{l, bt, 0.6f, 1, k}, {br, bt, 0.6f, 1, k}, {l, b, 0.6f, 1, k},
                                              {br, bt, 0.6f, 1, k}, {br, b, 0.6f, 1, k}, {l, b, 0.6f, 1, k}};
                backgrounds.insert(backgrounds.end(), cell, cell + 6);
            }
        }
        IDirect3DDevice9* device = CurrentDevice;
        // Each buffer is sized once from the vertex count built above. Draw refills them every
        // frame, so the copy cost stays in the baseline just as the text box writes its own
        // buffers each frame.
        device->CreateVertexBuffer(static_cast<UINT>(glyphs.size() * sizeof(GlyphVertex)), D3DUSAGE_DYNAMIC, kGlyphFvf,
                                   D3DPOOL_SYSTEMMEM, &glyphBuffer, nullptr);
        device->CreateVertexBuffer(static_cast<UINT>(backgrounds.size() * sizeof(ColourVertex)), D3DUSAGE_DYNAMIC,
                                   kColourFvf, D3DPOOL_SYSTEMMEM, &backgroundBuffer, nullptr);
    }
    // Releases the two vertex buffers created in the constructor; either pointer is null if its
    // creation did not fill it in.
    ~PrebuiltText()
    {
        if (glyphBuffer != nullptr)
            glyphBuffer->Release();
        if (backgroundBuffer != nullptr)
            backgroundBuffer->Release();
    }

    // Offset 0 with size 0 locks the whole buffer, and D3DLOCK_DISCARD hands back fresh memory
    // instead of waiting on the previous frame's use. If the lock fails, nothing is copied and the
    // buffer keeps its old contents.
    template <typename Vertex>
    static void Fill(IDirect3DVertexBuffer9* buffer, const std::vector<Vertex>& vertices)
    {
        void* data = nullptr;
        if (SUCCEEDED(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD)))
        {
            std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
            buffer->Unlock();
        }
    }

    // Draws every background first, untextured and taking colour and alpha from the vertex, then
    // every glyph with one draw each, so the glyphs blend over their cells.
    void Draw()
    {
        IDirect3DDevice9* device = CurrentDevice;
        Fill(backgroundBuffer, backgrounds);
        Fill(glyphBuffer, glyphs);
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetTexture(0, nullptr);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        device->SetFVF(kColourFvf);
        device->SetStreamSource(0, backgroundBuffer, 0, sizeof(ColourVertex));
        // Six vertices per cell make two triangles, so vertices / 3 is the triangle count; for
        // example, 100 glyphs give 600 vertices and 200 triangles.
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(backgrounds.size() / 3));
        device->SetTexture(0, texture->GetBaseTexture());
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // ALPHAOP is still SELECTARG1 from the background pass, so glyph alpha now comes from the
        // texture alone, while colour is the texture modulated by the vertex colour.
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetFVF(kGlyphFvf);
        device->SetStreamSource(0, glyphBuffer, 0, sizeof(GlyphVertex));
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(glyphs.size() / 3));
    }

    std::vector<GlyphVertex> glyphs;
    std::vector<ColourVertex> backgrounds;
    // Points at a charset's texture and does not own it; the destructor leaves it alone.
    Texture* texture = nullptr;
    IDirect3DVertexBuffer9* glyphBuffer = nullptr;
    IDirect3DVertexBuffer9* backgroundBuffer = nullptr;
};

// One manager draw lays out the box and fills its glyph records, and PrebuiltText is then built
// from them. The box is hidden before timing and the loop never calls the manager, so only the
// prebuilt quads are timed.
void BM_PrebuiltQuadsDraw(benchmark::State& state)
{
    World& world = TheWorld();
    TextBox box;
    ShowBenchText(box, BenchMarkup());
    BeginClearedFrame();
    TheWindowManager.Draw();
    world.EndFrame();
    PrebuiltText text(box);
    box.Hide();
    for (auto _ : state)
    {
        BeginClearedFrame();
        text.Draw();
        benchmark::DoNotOptimize(world.EndFrame());
    }
    // Six vertices per glyph, so this is the number of glyphs, comparable to the text benchmark's
    // glyph counter.
    state.counters["glyphs"] = static_cast<double>(text.glyphs.size() / 6);
}
BENCHMARK(BM_PrebuiltQuadsDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
