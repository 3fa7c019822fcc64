// A frame of 24,000 live particles drawn as camera-facing quads by a particle
// emitter (emission, motion step, vertex fill, draw through the mesh
// renderable) against, in the same run, the same step and fill over a plain
// array, one discarding lock of a dynamic vertex buffer and the same
// triangle-list draw sent straight to the device. Both frames end by reading
// a pixel back, so the device work is inside the time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "OffscreenApplication.h"
#include "bench/BackBufferPixel.h"
#include "data/SearchPath.h"
#include "device/DeviceStateCache.h"
#include "foundation/Clock.h"
#include "render/Camera.h"
#include "render/DrawContext.h"
#include "scene/ParticleEmitter.h"
#include "scene/SceneNode.h"

namespace
{

// Ties the plain path to the emitter's pool: the same 24,000 particles, which also size the vertex
// buffer (24,000 × 6 vertices) and the draw call (48,000 triangles).
constexpr int kParticles = 24000;
// Each quad is two separate triangles with no index buffer, so its two shared corners are written
// twice.
constexpr int kQuadVertices = 6;
// The flags must match QuadVertex's field order (position, normal, diffuse colour, one texture
// pair), since this FVF tells the device how to read each vertex.
constexpr DWORD kQuadFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct QuadVertex
{
    Vector3 position;
    Vector3 normal;
    D3DCOLOR color;
    float u, v;
};

struct World
{
    World()
    {
        camera.SetProjection(1.0f, 1000.0f, 1.5707964f, 1.0f);
        camera.SetView(Vector3(0, 0, -300), Vector3(0, 0, 1), Vector3(0, 1, 0));
        PropertyNode& props = node.GetProperties();
        props.SetChildValue(String("NodeType"), String("ParticleEmitter"));
        props.SetChildValue(String("MaxParticles"), String("24000"));
        props.SetChildValue(String("ParticleLife"), String("-1"));
        props.SetChildValue(String("GenPeriod"), String("0.1"));
        props.SetChildValue(String("SpawnArea"), String("200"));
        props.SetChildValue(String("StartSpeed"), String("0.1"));
        props.SetChildValue(String("Lit"), String("0"));
        PropertyNode* size = props.FindOrAddChild(String("ParticleSize"));
        size->SetChildValue(String("0"), String("0.4"));
        size->SetChildValue(String("1"), String("1"));
        node.SetupFromProperties(SearchPath());
        // The static_cast takes the renderable that SetupFromProperties built to be a
        // ParticleEmitter; every later use of emitter depends on that.
        emitter = static_cast<ParticleEmitter*>(node.GetRenderable());
        // With point sprites off, the emitter draws quads, so both frames put the same geometry on
        // screen.
        emitter->SetPointSpritesAllowed(false);
        node.GetMaterial().layers[0].lit = false;

        context.SetCamera(camera);
        context.SetWorld(Matrix::Identity);
        // The emitter draws through this context, and PlainFrame reads the same context's view
        // matrix, so both face the same camera.
        node.GetMaterial().drawContext = &context;
        // Filled as the saver fills its snow: every particle spawned at once.
        for (int i = 0; i < kParticles; ++i)
        {
            // Each particle is spawned once in the emitter's list and then copied, so the plain
            // array starts from exactly the same positions, velocities, sizes and colours.
            Particle& particle = emitter->GetParticles().Push(Particle())->value;
            emitter->SpawnParticle(node.GetMaterial(), particle);
            plain.push_back(particle);
        }

        // A dynamic, write-only buffer in the default pool is what D3DLOCK_DISCARD in PlainFrame
        // expects.
        CurrentDevice->CreateVertexBuffer(kParticles * kQuadVertices * sizeof(QuadVertex),
                                          D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, kQuadFvf, D3DPOOL_DEFAULT,
                                          &buffer, nullptr);
    }
    ~World()
    {
        // Detaching first means the node no longer points at the emitter when it is destroyed
        // after this body.
        node.SetRenderable(nullptr);
        delete emitter;
        if (buffer != nullptr)
            buffer->Release();
    }

    void EndFrame()
    {
        CurrentDevice->EndScene();
        // The pixel read cannot return until the device has drawn the frame, so queued GPU work is
        // counted in the frame's time.
        benchmark::DoNotOptimize(pixel.Read(0, 0));
    }

    void EmitterFrame()
    {
        BeginClearedFrame();
        benchmark::DoNotOptimize(emitter->Draw(node.GetMaterial()));
        EndFrame();
    }

    // The emitter's step and quad fill written over a plain array.
    void PlainFrame()
    {
        BeginClearedFrame();
        const std::uint64_t now = Clock::Now();
        // The elapsed clock ticks are scaled to particle time, and the step time moves on only
        // when e is positive, so a frame shorter than the clock's resolution carries its time to
        // the next frame instead of losing it.
        const float e = static_cast<float>(static_cast<double>(now - plainLastStep) * ParticleTimeFactor);
        if (e > 0.0f)
        {
            plainLastStep = now;
            for (Particle& particle : plain)
            {
                // Velocity is updated before position, so each step moves by the new velocity.
                particle.velocity += emitter->acceleration * e;
                particle.position += particle.velocity * e;
            }
        }
        const Matrix& view = context.view;
        // The view matrix's third and second columns give the camera's look and up directions in
        // world space, and their cross product gives the side axis that spans the quad.
        Vector3 look(view.m[0][2], view.m[1][2], view.m[2][2]);
        Vector3 up(view.m[0][1], view.m[1][1], view.m[2][1]);
        Vector3 side;
        Vector3::Cross(side, look, up);
        // The normal points back at the camera.
        const Vector3 normal = -look;
        void* data = nullptr;
        // DISCARD hands back fresh memory, so the CPU need not wait for the previous frame's draw
        // to finish using the buffer.
        buffer->Lock(0, 0, &data, D3DLOCK_DISCARD);
        auto* out = static_cast<QuadVertex*>(data);
        for (const Particle& particle : plain)
        {
            const Vector3 s = side * (particle.width * 0.5f);
            const Vector3 u = up * (particle.height * 0.5f);
            const D3DCOLOR color = particle.color.ToArgbPacked();
            const UvRect& r = particle.textureRect;
            const Vector3& p = particle.position;
            // The two triangles are (p−s−u, p+s−u, p−s+u) and (p+s−u, p+s+u, p−s+u); u1/u2 run
            // along the side axis and v1/v2 along up.
            out[0] = {p - s - u, normal, color, r.u1, r.v1};
            out[1] = {p + s - u, normal, color, r.u2, r.v1};
            out[2] = {p - s + u, normal, color, r.u1, r.v2};
            out[3] = {p + s - u, normal, color, r.u2, r.v1};
            out[4] = {p + s + u, normal, color, r.u2, r.v2};
            out[5] = {p - s + u, normal, color, r.u1, r.v2};
            out += kQuadVertices;
        }
        buffer->Unlock();
        // The vertices are already in world space, so the world transform is the identity.
        DeviceStateCache::SetTransform(D3DTS_WORLD, &Matrix::Identity);
        // Clearing the vertex declaration makes the FVF set next the one the draw uses.
        CurrentDevice->SetVertexDeclaration(nullptr);
        CurrentDevice->SetFVF(kQuadFvf);
        CurrentDevice->SetStreamSource(0, buffer, 0, sizeof(QuadVertex));
        CurrentDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, kParticles * 2);
        EndFrame();
    }

    Camera camera;
    SceneNode node;
    DrawContext context;
    ParticleEmitter* emitter = nullptr;
    std::vector<Particle> plain;
    std::uint64_t plainLastStep = Clock::Now();
    IDirect3DVertexBuffer9* buffer = nullptr;
    BackBufferPixel pixel{OffscreenApplication::Width, OffscreenApplication::Height};
};

// The benchmark functions receive only the State, so main publishes the device and the shared
// world through these pointers.
OffscreenApplication* device = nullptr;
World* world = nullptr;

void Emitter(benchmark::State& state)
{
    for (auto _ : state)
        world->EmitterFrame();
    // Read once after the loop, as a check that the emitter still holds its particles.
    state.counters["live"] = static_cast<double>(world->emitter->ParticleCount());
}
BENCHMARK(Emitter)->Unit(benchmark::kMillisecond);

void PlainArray(benchmark::State& state)
{
    for (auto _ : state)
        world->PlainFrame();
}
BENCHMARK(PlainArray)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The offscreen device has to exist before World, because World's constructor creates its
    // vertex buffer on CurrentDevice.
    OffscreenApplication offscreen;
    if (!offscreen.Ready())
        return 1;
    device = &offscreen;
    {
        // The inner scope destroys World, releasing its buffer and emitter, before the offscreen
        // device goes out of scope.
        World shared;
        world = &shared;
        benchmark::RunSpecifiedBenchmarks();
        world = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
