#pragma once
// Scene objects for traversal and queue tests: a mesh renderable that records
// each draw (with its material, context, world matrix and box) instead of
// drawing, and the scripted device the passes run on.

#include <cstdint>
#include <string>
#include <vector>

#include "FakeRenderDevice.h"
#include "foundation/Clock.h"
#include "render/DrawContext.h"
#include "render/MaterialSet.h"
#include "render/RenderStats.h"
#include "scene/MeshRenderable.h"
#include "scene/SceneNode.h"

// One recorded draw.
struct RecordedDraw
{
    std::string name;
    const MaterialSet* material = nullptr;
    const DrawContext* context = nullptr;
    std::uint32_t flags = 0;
    std::int32_t time = 0;
    EffectMaterial* effectOverride = nullptr;
    Matrix world;
    AxisBox worldBox;
    Vector3 eye;
    int lights = 0;
};

class RecordingMesh : public MeshRenderable
{
public:
    RecordingMesh(std::string name, std::vector<RecordedDraw>& log, const AxisBox& objectBox)
        : name_(std::move(name)), log_(log)
    {
        SetObjectBox(objectBox);
    }

    void SetObjectBox(const AxisBox& objectBox)
    {
        box = objectBox;
        valid = true;
    }

    Status Draw(MaterialSet& materials) override
    {
        if (materials.drawContext == nullptr)
            return StatusFail;
        const DrawContext& context = *materials.drawContext;
        log_.push_back({name_, &materials, &context, context.flags, context.time, context.effectOverride,
                        context.GetWorld(), context.worldBox, context.eye, context.lights.Count()});
        return result;
    }

    Status result = StatusOk;

private:
    std::string name_;
    std::vector<RecordedDraw>& log_;
};

// A unit box centred on the origin.
inline AxisBox UnitBox()
{
    return AxisBox{Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f)};
}

// The scripted device with an application on it (occlusion queries
// supported), a fake clock and cleared statistics.
class ScriptedSceneTest : public FakeRenderDevice
{
protected:
    ScriptedSceneTest()
    {
        previousClock_ = Clock::SetTimeSource(&FakeTime);
        fakeTime = 1000;
        RenderStats::Instance().Current().Clear();
    }
    ~ScriptedSceneTest() override
    {
        Clock::SetTimeSource(previousClock_);
        RenderStats::Instance().Current().Clear();
    }

    static std::uint32_t FakeTime() { return fakeTime; }

    // A node named name under parent (none: the caller owns it), placed at position.
    static SceneNode* MakeNode(const char* name, SceneNode* parent, Vector3 position = Vector3())
    {
        auto* node = new SceneNode;
        node->SetName(String(name));
        node->GetTransform(true).SetPosition(position.x, position.y, position.z);
        if (parent != nullptr)
            parent->AddChild(node);
        return node;
    }
    // The same with a recording mesh of the given object box.
    SceneNode* MakeMesh(const char* name, SceneNode* parent, Vector3 position = Vector3(),
                        const AxisBox& objectBox = UnitBox())
    {
        SceneNode* node = MakeNode(name, parent, position);
        node->SetRenderable(new RecordingMesh(name, draws, objectBox));
        return node;
    }

    static std::int32_t Statistic(const String& key)
    {
        std::int32_t value = 0;
        RenderStats::Instance().Current().GetChildValue(key, value);
        return value;
    }

    std::vector<std::string> DrawnNames() const
    {
        std::vector<std::string> names;
        for (const RecordedDraw& draw : draws)
            names.push_back(draw.name);
        return names;
    }

    static inline std::uint32_t fakeTime = 0;
    std::vector<RecordedDraw> draws;

private:
    Clock::TimeSource previousClock_ = nullptr;
};
