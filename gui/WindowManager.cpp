/*
 * Turns input into queued window events and draws the windows' meshes. OnInputEvent builds one
 * event and hands it to top-level windows through RouteEvent, which queues it and recurses into
 * children: pointer events by hit test, keys down the focused-child chain. FlushEvents then calls
 * each target's OnEvent. CreateMesh sends opaque material sets to the shared group and keeps each
 * transparent mesh in items_ under the window's root, where ReleaseMesh finds and deletes it. Draw
 * runs the update timers first, then the shared meshes, then two passes over every root's
 * transparent meshes.
 */
#include "gui/WindowManager.h"

#include <algorithm>
#include <memory>

#include "d3dx9.h"
#include "gui/Window.h"
#include "render/DrawContext.h"
#include "render/GeometryDesc.h"
#include "render/MaterialSet.h"
#include "scene/MeshRenderable.h"

namespace
{

constexpr float kGuiFieldOfView = 1.5707964f;

// The draw order of a transparent mesh: its integer "z" (the GUI stores
// numbers; text that reads as a number counts too); 0 without one.
std::int32_t ZOf(MeshRenderable* mesh)
{
    const PropertyNode* node = mesh->GetProperties().FindChild(WindowManager::ZKey());
    std::int32_t z = 0;
    if (node != nullptr && node->Value().Get(z))
        return z;
    // Reached when the node is missing or its value is not stored as an integer; GetPropertyInt is
    // given the node in both cases, null included.
    return GetPropertyInt(node);
}

bool DrawsAfterBlending(MeshRenderable* mesh)
{
    static const String key("NoAlphaCombine");
    return mesh->GetProperties().FindChild(key) != nullptr;
}

}  // namespace

WindowManager TheWindowManager;

// The manager is itself the depth range that shown top-level windows join, positions 1 to 10000.
WindowManager::WindowManager() : DepthRange(kFirstPosition, kLastPosition) {}

const String& WindowManager::ZKey()
{
    static const String key("z");
    return key;
}

WindowManager::~WindowManager()
{
    queue_.Clear();
}

float WindowManager::LayerToDepth(std::int32_t position) const
{
    const float span = static_cast<float>(GetLast() - GetFirst());
    // With a zero span, distance is 0 and the function returns 0 instead of dividing by zero.
    const float distance =
        span == 0.0f ? 0.0f : near_ + static_cast<float>(position - GetFirst()) / span * (far_ - near_);
    if (distance == 0.0f)
        return 0.0f;
    // This is the depth curve of a left-handed perspective projection, the same one SetProjection
    // builds from near_ and far_. Example with near 1, far 1000 and range 1..10000: position 1
    // gives distance 1 and depth 0; position 2 gives distance about 1.0999 and depth about 0.091;
    // position 10000 gives distance 1000 and depth 1.
    return far_ / (far_ - near_) * (distance - near_) / distance;
}

void WindowManager::SetFocusedWindow(Window* window)
{
    // Setting the same window again queues no lost/gained pair.
    if (window == focused_)
        return;
    // Both events are only queued; they are delivered at the next FlushEvents, for example at the
    // end of OnInputEvent.
    if (focused_ != nullptr)
        RouteEvent(focused_, Event(EventFocusLost));
    if (window != nullptr)
        RouteEvent(window, Event(EventFocusGained));
    focused_ = window;
}

void WindowManager::OnInputEvent(InputEvent input)
{
    Event event = MakeInputEvent(input.kind, input.position.x, input.position.y, input.previousPosition.x,
                                 input.previousPosition.y, input.delta.x, input.delta.y, input.value);
    Window* const focused = focused_;
    bool focusedReached = false;
    if (IsMouseButtonEvent(input.kind))
    {
        if (Window* window = TopLevelWindowAt(input.position))
        {
            RouteEvent(window, event);
            // A button goes only to the nearest window under the pointer. When that window is the
            // focused one, it must not get the event a second time below.
            focusedReached = window == focused;
        }
    }
    else if (input.kind == InputMouseMoved)
    {
        focusedReached = RouteMove(event, focused);
    }

    // The focused window hears of every pointer event, marked as outside it,
    // and is the only top-level window that gets keys.
    if (focused != nullptr && !focusedReached)
    {
        if (input.kind == InputMouseMoved)
        {
            event.kind = EventPointerMoved;
            event.flags |= EventFlagPointerOutside;
        }
        else if (IsMouseButtonEvent(input.kind))
        {
            event.flags |= EventFlagPointerOutside;
        }
        RouteEvent(focused, event);
    }
    FlushEvents();
}

Window* WindowManager::TopLevelWindowAt(const Point& point)
{
    auto* node = Members().First();
    // The loop counts members instead of testing for null, because the list is circular (Draw
    // reads First()->prev as the last member).
    for (std::int32_t i = 0; i < Members().Count(); ++i, node = node->next)
    {
        Window* window = node->value->Self();
        if (window != nullptr && window->IsVisible() && window->HitTest(point.x, point.y))
            return window;
    }
    return nullptr;
}

bool WindowManager::RouteMove(const Event& event, Window* focused)
{
    Point previous;
    Point current;
    if (!event.GetPositions(previous, current))
        return false;
    bool leaveTaken = false;
    bool enterTaken = false;
    bool focusedReached = false;
    auto* node = Members().First();
    // At most one window gets the old position and one the new. Example: the pointer moves from
    // nearest window A to window B behind it. A gets Left, which takes the old position, so B is
    // not tested there and gets Entered. After that the loop stops.
    for (std::int32_t i = 0; i < Members().Count() && !(leaveTaken && enterTaken); ++i, node = node->next)
    {
        Window* window = node->value->Self();
        if (window == nullptr || !window->IsVisible())
            continue;
        const bool wasInside = !leaveTaken && window->HitTest(previous.x, previous.y);
        const bool isInside = !enterTaken && window->HitTest(current.x, current.y);
        Event routed = event;
        if (wasInside && isInside)
            routed.kind = EventPointerMoved;
        else if (wasInside)
            routed.kind = EventPointerLeft;
        else if (isInside)
            routed.kind = EventPointerEntered;
        else
            continue;
        leaveTaken = leaveTaken || wasInside;
        enterTaken = enterTaken || isInside;
        RouteEvent(window, routed);
        focusedReached = focusedReached || window == focused;
    }
    // True only when the focused window itself got an event, so OnInputEvent does not send it a
    // second copy.
    return focusedReached;
}

void WindowManager::RouteEvent(Window* window, const Event& event)
{
    if (window == nullptr)
        return;
    // Appended at the end: the cursor may rest anywhere after a removal.
    if (!queue_.IsEmpty())
        queue_.SetCursor(queue_.First()->prev);
    queue_.Push(QueuedEvent{event, window});

    // Children are queued right after their parent, depth first, so a parent's event is delivered
    // before its children's.
    if (IsMouseEvent(event))
        RouteToChildren(window, event);
    else if (IsKeyEvent(event) && window->GetFocusedChild() != nullptr)
        RouteEvent(window->GetFocusedChild(), event);
}

void WindowManager::RouteToChildren(Window* window, const Event& event)
{
    Point previous;
    Point current;
    if (!event.GetPositions(previous, current))
        return;
    Window* const focusedChild = window->GetFocusedChild();
    const Window::ChildSet& children = window->Children();
    auto* entry = children.first;
    // Each child is tested on its own, so overlapping visible children can all get the same event.
    for (int i = 0; i < children.count; ++i, entry = entry->next)
    {
        Window* child = entry->key;
        if (!child->IsVisible())
            continue;
        Event routed = event;
        bool concerned = false;
        if (event.kind == EventPointerMoved)
        {
            const bool wasInside = child->HitTest(previous.x, previous.y);
            const bool isInside = child->HitTest(current.x, current.y);
            // The focused child hears of every move. When the pointer is outside it at both
            // positions, the event carries the outside flag.
            concerned = wasInside || isInside || child == focusedChild;
            if (wasInside && !isInside)
                routed.kind = EventPointerLeft;
            else if (isInside && !wasInside)
                routed.kind = EventPointerEntered;
            else if (!wasInside && !isInside)
                routed.flags |= EventFlagPointerOutside;
        }
        else if (event.kind == EventPointerEntered || event.kind == EventPointerLeft)
        {
            const Point& at = event.kind == EventPointerEntered ? current : previous;
            concerned = child->HitTest(at.x, at.y);
            // A focused child that the pointer did not enter or leave gets a plain move instead.
            if (!concerned && child == focusedChild)
            {
                concerned = true;
                routed.kind = EventPointerMoved;
            }
        }
        else
        {
            concerned = child->HitTest(current.x, current.y);
        }
        if (concerned)
            RouteEvent(child, routed);
    }
}

bool WindowManager::FlushEvents()
{
    bool result = true;
    while (!queue_.IsEmpty())
    {
        queue_.Rewind();
        QueuedEvent queued = queue_.TakeCurrent();
        // OnEvent comes first in the AND so that every handler runs even after one has failed. The
        // loop runs until the queue is empty, so events that handlers queue are delivered in the
        // same flush.
        result = queued.target->OnEvent(queued.event) && result;
    }
    return result;
}

void WindowManager::ForgetWindow(Window* window)
{
    queue_.RemoveIf([window](const QueuedEvent& queued) { return queued.target == window; });
    if (focused_ == window)
        focused_ = nullptr;
}

MeshRenderable* WindowManager::CreateMesh(Window* window, const GeometryDesc& desc, MaterialSet* materials)
{
    if (window == nullptr || materials == nullptr)
        return nullptr;
    MeshRenderable* mesh = nullptr;
    // Opaque sets go to the shared group; transparent ones get a mesh owned here.
    if (!materials->IsLayerTransparent(-1))
    {
        mesh = shared_.GetShared(window, desc, materials, true);
    }
    else
    {
        // The mesh is filed under the root the window has now. The root's entry is created even if
        // the geometry then fails; in that case the unique_ptr deletes the mesh.
        Items& items = items_[window->GetRoot()];
        auto created = std::make_unique<MeshRenderable>();
        if (!created->CreateGeometry(desc))
            return nullptr;
        mesh = created.release();
        items.push_back(Item{mesh, materials});
    }
    // The projection is set only for a mesh that was actually made.
    if (mesh != nullptr)
        SetProjection(*materials);
    return mesh;
}

void WindowManager::SetProjection(MaterialSet& materials) const
{
    if (materials.drawContext == nullptr)
        return;
    Matrix& projection = materials.drawContext->projection;
    // The aspect is 1, and near_ and far_ match the ones LayerToDepth uses, so the depth values
    // agree.
    D3DXMatrixPerspectiveFovLH(&projection, kGuiFieldOfView, 1.0f, near_, far_);
    projection.kind = 0;
    projection.valid = 1;
}

void WindowManager::ReleaseMesh(Window* window, MeshRenderable* mesh)
{
    if (mesh == nullptr)
        return;
    // A mesh that is neither shared nor found under any root is left untouched.
    if (shared_.Release(window, mesh))
        return;
    // The window may have changed trees since it asked: whichever root holds the mesh lets it go.
    for (auto& [root, items] : items_)
    {
        const auto item = std::find_if(items.begin(), items.end(), [mesh](const Item& i) { return i.mesh == mesh; });
        if (item != items.end())
        {
            items.erase(item);
            delete mesh;
            return;
        }
    }
}

std::int32_t WindowManager::ItemCount(const Window* root) const
{
    const auto entry = items_.find(root);
    return entry == items_.end() ? 0 : static_cast<std::int32_t>(entry->second.size());
}

void WindowManager::SortByZ(Items& items)
{
    // Neighbours swap only when strictly out of order: equal keys keep the order of the last frame.
    for (std::size_t end = items.size(); end > 1; --end)
    {
        bool swapped = false;
        for (std::size_t i = 1; i < end; ++i)
        {
            if (items[i - 1].z > items[i].z)
            {
                std::swap(items[i - 1], items[i]);
                swapped = true;
            }
        }
        if (!swapped)
            break;
    }
}

Status WindowManager::DrawItems(const Window* root, bool noAlphaCombine)
{
    Status status = StatusOk;
    const auto entry = items_.find(root);
    if (entry == items_.end())
        return status;
    Items& items = entry->second;
    // Pass 0 has to run for a root before pass 1 in the same frame, because pass 1 reads the
    // afterBlending flags that pass 0 refreshed. A new item has afterBlending false until its
    // first pass 0.
    if (!noAlphaCombine)
    {
        // Read once per frame: the sort compares and pass 1 tests these instead of the properties.
        for (Item& item : items)
        {
            item.z = ZOf(item.mesh);
            item.afterBlending = DrawsAfterBlending(item.mesh);
        }
        SortByZ(items);
        for (Item& item : items)
            if (!item.afterBlending)
                status.Combine(item.mesh->Draw(*item.materials));
    }
    else
    {
        // Meshes that draw after blending are drawn in reverse sorted order, from high z to low z.
        for (auto item = items.rbegin(); item != items.rend(); ++item)
            if (item->afterBlending)
                status.Combine(item->mesh->Draw(*item->materials));
    }
    return status;
}

Status WindowManager::Draw()
{
    // The timers run first, so windows rebuild their meshes before anything is drawn.
    timers_.Run();
    Status status = StatusOk;
    status.Combine(shared_.DrawShared());
    const std::int32_t count = Members().Count();
    // Farthest window first, so that nearer windows blend over farther ones.
    auto* node = count > 0 ? Members().First()->prev : nullptr;
    for (std::int32_t i = 0; i < count; ++i, node = node->prev)
        status.Combine(DrawItems(node->value->Self(), false));
    // The after-blending pass walks the roots in the other order, nearest first.
    node = Members().First();
    for (std::int32_t i = 0; i < count; ++i, node = node->next)
        status.Combine(DrawItems(node->value->Self(), true));
    return status;
}
