#pragma once
// The one global object of the GUI: it holds the shown top-level windows in
// depth order (positions 1..10000, nearest first), turns positions into
// depth-buffer values, keeps the windows' update timers, and turns input
// into window events: the window under the pointer gets button presses,
// every window the pointer enters, moves in or leaves hears of it, and keys
// go down the chain of focused windows. Events are queued and delivered
// oldest first, a parent before its children. It also owns the meshes the
// windows draw through and draws them over the scene once per frame: opaque
// meshes shared per material set and vertex format, then each top-level
// window's transparent meshes, farthest window first.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "device/InputEvent.h"
#include "foundation/Event.h"
#include "foundation/List.h"
#include "foundation/Timer.h"
#include "foundation/Status.h"
#include "foundation/String.h"
#include "gui/DepthRange.h"
#include "gui/MeshGroup.h"

class MaterialSet;
class MeshRenderable;
class Window;
struct GeometryDesc;

class WindowManager : public DepthRange, public InputListener
{
public:
    static constexpr std::int32_t kFirstPosition = 1;
    static constexpr std::int32_t kLastPosition = 10000;

    WindowManager();
    // Drops the queue and detaches every timer still in the set.
    ~WindowManager() override;

    // The depth-buffer value of a GUI position: 0 at the nearest position,
    // 1 at the farthest, following a perspective projection's depth curve
    // with the manager's near and far planes.
    float LayerToDepth(std::int32_t position) const;

    // The top-level window that has the focus; the old one is told it lost
    // it and the new one that it gained it (both queued).
    void SetFocusedWindow(Window* window);
    Window* GetFocusedWindow() const { return focused_; }

    // Input entry point: routes one input event and delivers the queue.
    void OnInputEvent(InputEvent input) override;
    // Queues event for window, then routes it on to the children it concerns.
    void RouteEvent(Window* window, const Event& event);
    // Delivers every queued event, oldest first; the AND of the handlers' results.
    bool FlushEvents();
    std::int32_t QueuedEventCount() const { return queue_.Count(); }

    // The set in which every window's update timer lives.
    TimerSet& Timers() { return timers_; }

    // A window being destroyed: its queued events are dropped and it stops
    // being the focused window.
    void ForgetWindow(Window* window);

    // A mesh through which window draws desc's geometry with materials, whose
    // draw context gets the GUI's projection. Opaque sets share one mesh per
    // equal set and vertex format; transparent ones get a mesh of their own,
    // drawn with the window's tree. Null when the geometry cannot be made.
    MeshRenderable* CreateMesh(Window* window, const GeometryDesc& desc, MaterialSet* materials);
    // Window gives a mesh back (nothing for null); a mesh of its own is deleted.
    void ReleaseMesh(Window* window, MeshRenderable* mesh);
    // Runs the window updates, then draws the shared meshes and every
    // top-level window's own meshes by depth. Fails when a draw failed.
    Status Draw();

    MeshGroup& SharedMeshes() { return shared_; }
    // The transparent meshes drawn with root's tree (null when it has none).
    std::int32_t ItemCount(const Window* root) const;

    // The mesh property that orders a root's transparent meshes.
    static const String& ZKey();

    float GetNear() const { return near_; }
    float GetFar() const { return far_; }

private:
    struct QueuedEvent
    {
        Event event;
        Window* target = nullptr;
    };

    // The nearest visible top-level window at point, or null.
    Window* TopLevelWindowAt(const Point& point);
    // Gives each top-level window the pointer left, moved in or entered;
    // true when any window got an event.
    bool RouteMove(const Event& event, Window* focused);
    void RouteToChildren(Window* window, const Event& event);

    // A transparent mesh and the set it draws with; pass 0 reads the mesh's
    // "z" and whether it draws after blending ("NoAlphaCombine") into it.
    struct Item
    {
        MeshRenderable* mesh = nullptr;
        MaterialSet* materials = nullptr;
        std::int32_t z = 0;
        bool afterBlending = false;
    };
    using Items = std::vector<Item>;

    // Sorts by the items' z (stable: equal keys keep their order).
    static void SortByZ(Items& items);
    Status DrawItems(const Window* root, bool noAlphaCombine);
    void SetProjection(MaterialSet& materials) const;

    TimerSet timers_;
    MeshGroup shared_;
    std::unordered_map<const Window*, Items> items_;
    Window* focused_ = nullptr;
    float near_ = 1.0f;
    float far_ = 1000.0f;
    List<QueuedEvent> queue_;
};

// The program's window manager, built before the entry function runs.
extern WindowManager TheWindowManager;
