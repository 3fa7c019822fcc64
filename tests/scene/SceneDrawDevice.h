#pragma once
// Scenes drawn on the offscreen device: boxes in solid colours placed in a
// tree, a camera looking along +z, and frames drawn through the render queue
// as the application draws its village.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RenderDevice.h"
#include "SceneMeshes.h"
#include "foundation/Color.h"
#include "render/Camera.h"
#include "render/RenderStats.h"
#include "scene/RenderQueue.h"
#include "scene/SceneNode.h"
#include "scene/TraversalContext.h"

// A mesh renderable that counts its draws.
class CountingMesh : public MeshRenderable
{
public:
    Status Draw(MaterialSet& materials) override
    {
        ++draws;
        return MeshRenderable::Draw(materials);
    }

    int draws = 0;
};

class SceneDrawTest : public RenderDeviceTest
{
protected:
    static constexpr D3DCOLOR kClear = D3DCOLOR_XRGB(0, 0, 64);

    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        RenderStats::Instance().Current().Clear();
        camera.SetProjection(1.0f, 100.0f, 1.5707964f, 1.0f);
        Look(Vector3(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        // Nodes and meshes go while the device is still there.
        root.reset();
        meshes.clear();
        RenderStats::Instance().Current().Clear();
        RenderDeviceTest::TearDown();
    }

    void Look(Vector3 eye, Vector3 direction = Vector3(0.0f, 0.0f, 1.0f))
    {
        camera.SetView(eye, direction, Vector3(0.0f, 1.0f, 0.0f));
    }

    // A box of the given size and solid colour (lit by the ambient light
    // alone) under parent.
    template <typename Renderable = CountingMesh>
    SceneNode* AddBox(const char* name, SceneNode* parent, Vector3 centre, Vector3 size, Color colour)
    {
        if (box == nullptr)
            box = meshes.emplace_back(BoxMesh()).get();
        auto* node = new SceneNode;
        node->SetName(String(name));
        Transform& transform = node->GetTransform(true);
        transform.SetPosition(centre.x, centre.y, centre.z);
        transform.SetScale(size.x, size.y, size.z);
        node->SetRenderable(RenderableOf<Renderable>(*box).release());
        Paint(node->GetMaterial(), colour);
        parent->AddChild(node);
        return node;
    }

    static void Paint(MaterialSet& material, Color colour)
    {
        Material& layer = material.layers[0];
        layer.lit = true;
        layer.colors.SetAmbient(colour);
        layer.colors.SetDiffuse(Color(1.0f, 0.0f, 0.0f, 0.0f));
        layer.colors.SetSpecular(Color(1.0f, 0.0f, 0.0f, 0.0f));
    }

    static int DrawsOf(SceneNode* node) { return static_cast<CountingMesh*>(node->GetRenderable())->draws; }

    // One frame as the application draws the village: the tree through a
    // queue with occlusion, the queue cleared, the frame finished and read back.
    Status DrawFrame(const char* name, std::uint32_t flags = 0)
    {
        BeginFrame(kClear);
        TraversalContext context(camera);
        context.flags = flags;
        RenderQueue queue(&context);
        context.queue = &queue;
        root->Draw(context);
        const Status result = queue.DrawWithOcclusion();
        queue.Clear();
        EndFrame(name);
        return result;
    }

    bool IsClear(const Pixel& p) const { return p.r < 16 && p.g < 16 && std::abs(p.b - 64) < 16; }
    bool IsRed(const Pixel& p) const { return p.r > 200 && p.g < 40 && p.b < 40; }
    bool IsGreen(const Pixel& p) const { return p.g > 200 && p.r < 40 && p.b < 40; }
    Pixel Centre() const { return At(kWidth / 2, kHeight / 2); }

    Camera camera;
    std::vector<std::unique_ptr<MeshData>> meshes;
    MeshData* box = nullptr;
    std::unique_ptr<SceneNode> root = std::make_unique<SceneNode>();
};
