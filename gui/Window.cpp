/*
 * Keeps the window tree: each window holds its parent, its children, the focused child, one
 * pending update timer and a range of depth slots. Geometry is relative to a named area of the
 * parent, and Place climbs parent by parent to turn a local rectangle into a screen rectangle and
 * clip. Showing, hiding and re-parenting keep the window manager, the depth ranges and anchor
 * links in step. Most changes end in ScheduleUpdate, which arms at most one timer per shown,
 * enabled window. Load reads a definition's frame, child layouts and styles, and holds anchors to
 * unknown names until a child of that name is loaded.
 */
#include "gui/Window.h"

#include <algorithm>
#include <memory>

#include "foundation/Callback.h"
#include "foundation/MathUtil.h"
#include "foundation/Timer.h"
#include "foundation/TypeRegistry.h"
#include "gui/LayoutDefinition.h"
#include "gui/MapWalk.h"
#include "gui/StyleRegistry.h"
#include "gui/WindowManager.h"

// Maps the edges of inner linearly from reference onto uv. With sizeForm, both rectangles are
// first converted by ToEdgeForm.
UvRect MapRectToUv(const Rect& reference, const Rect& inner, bool sizeForm, const UvRect& uv)
{
    Rect outer = reference;
    Rect part = inner;
    if (sizeForm)
    {
        outer.ToEdgeForm();
        part.ToEdgeForm();
    }
    // Computed in double, because right minus left could overflow int32.
    const double width = static_cast<double>(outer.right) - outer.left;
    const double height = static_cast<double>(outer.bottom) - outer.top;
    // An empty or inverted reference has nothing to map onto, so uv comes back unchanged.
    if (width <= 0.0 || height <= 0.0)
        return uv;
    // Each axis is linear: with reference left 0 and right 100 and u running from 0 to 1, an inner
    // left of 25 maps to u 0.25.
    auto mapU = [&](std::int32_t x) { return static_cast<float>(uv.u1 + (x - outer.left) / width * (uv.u2 - uv.u1)); };
    auto mapV = [&](std::int32_t y) { return static_cast<float>(uv.v1 + (y - outer.top) / height * (uv.v2 - uv.v1)); };
    return UvRect{mapU(part.left), mapV(part.top), mapU(part.right), mapV(part.bottom)};
}

Window::Window() = default;

// The window leaves its depth range and hides through this class's own Hide before it unhooks from
// its parent and detaches each child. Children are removed, not deleted, and each RemoveChild
// shrinks children_, which is what lets the loop end.
Window::~Window()
{
    LeaveRange();
    Window::Hide();
    DeleteTimer();
    if (parent_ != nullptr)
        parent_->RemoveChild(this);
    while (children_.count > 0)
        RemoveChild(children_.first->key);
    KillFocus();
    TheWindowManager.ForgetWindow(this);
}

// Answers for Window and its DepthRangeMember base; other type ids go to LayoutElement.
bool Window::Cast(int typeId, void*& out)
{
    if (typeId == TypeRegistry::TypeId<Window>())
    {
        out = this;
        return true;
    }
    if (typeId == TypeRegistry::TypeId<DepthRangeMember>())
    {
        out = static_cast<DepthRangeMember*>(this);
        return true;
    }
    return LayoutElement::Cast(typeId, out);
}

bool Window::Invalidate()
{
    ScheduleUpdate(true, true);
    return true;
}

void Window::SetSize(std::int32_t width, std::int32_t height)
{
    // Keeps the current position and changes only the size; SetPosition below keeps the size
    // instead.
    const Rect& rect = GetRect();
    StoreAndApply(Rect(rect.x, rect.y, width, height));
}

void Window::SetPosition(std::int32_t x, std::int32_t y)
{
    const Rect& rect = GetRect();
    StoreAndApply(Rect(x, y, rect.width, rect.height));
}

void Window::StoreAndApply(const Rect& rect)
{
    // Stored first: only what the size limits change counts as a change.
    StoreRect(rect);
    SetRect(rect.x, rect.y, rect.width, rect.height);
}

void Window::SetRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    // The maximum is applied first and then the minimum, so a minimum above the maximum wins. With
    // limits 50 and 200, a width of 300 becomes 200 and a width of 10 becomes 50.
    width = std::max(minimumSize_.x, std::min(width, maximumSize_.x));
    height = std::max(minimumSize_.y, std::min(height, maximumSize_.y));
    const Rect before = GetRect();
    LayoutElement::SetRect(x, y, width, height);
    const Rect after = GetRect();

    // Only children whose screen rectangle really moves get an update, and none that already waits
    // on a timer.
    if (before.NotEquals(after))
    {
        ForEachEntry(children_, [&](auto* entry) {
            Window* child = entry->key;
            if (!child->HasUpdateTimer() && ChildMovesWith(child, before, after))
                child->ScheduleUpdate(true, false);
        });
    }
    ScheduleUpdate(true, false);
}

bool Window::ChildMovesWith(Window* child, const Rect& before, const Rect& after)
{
    // The child's screen rectangle with this window at each rectangle in turn.
    Rect atBefore;
    Rect atAfter;
    Rect clip;
    // Stores each rectangle in turn; after is stored last, so the window is left at its new
    // rectangle.
    StoreRect(before);
    child->GetAbsoluteRect(atBefore, clip);
    StoreRect(after);
    child->GetAbsoluteRect(atAfter, clip);
    return atBefore.NotEquals(atAfter);
}

void Window::Update(bool horizontal, bool vertical)
{
    LayoutElement::Update(horizontal, vertical);
    ScheduleUpdate(true, true);
}

// Tests the unclipped screen rectangle, so a point in a part cut off by the parent's clip still
// hits.
bool Window::HitTest(std::int32_t x, std::int32_t y)
{
    Rect rect;
    Rect clip;
    GetAbsoluteRect(rect, clip);
    return Rect::ClassifyPoint(rect, Point(x, y), true) != ContainmentOutside;
}

bool Window::GetAbsoluteRect(Rect& rect, Rect& clip)
{
    return Place(GetRect(), rect, clip);
}

bool Window::AbsoluteArea(const String& areaName, Rect& rect, Rect& clip)
{
    return Place(GetAreaRect(areaName), rect, clip);
}

bool Window::Place(const Rect& local, Rect& rect, Rect& clip)
{
    // A root's local rectangle is already on screen. A child is placed in the parent's area named
    // by GetAreaName, which the parent places the same way, up to the root.
    if (parent_ == nullptr)
    {
        rect = clip = local;
        return true;
    }
    Rect area;
    Rect areaClip;
    const bool parentVisible = parent_->AbsoluteArea(GetAreaName(), area, areaClip);
    return PlaceInFrame(local, area, areaClip, parentVisible, rect, clip);
}

bool PlaceInFrame(const Rect& local, const Rect& frame, const Rect& frameClip, bool frameVisible, Rect& rect,
                  Rect& clip)
{
    // Offset by the frame's origin with saturating 64-bit sums: a local x of 10 in a frame at x
    // 100 lands at 110.
    rect = Rect(ClampToInt32(std::int64_t{local.x} + frame.x), ClampToInt32(std::int64_t{local.y} + frame.y),
                local.width, local.height);
    if (frameVisible && Rect::Intersect(rect, frameClip, clip, true))
        return true;
    // When the frame is hidden or the rectangles don't meet, clip becomes an empty rectangle at
    // the origin and the result is false.
    clip = Rect(rect.x, rect.y, 0, 0);
    return false;
}

Point Window::ClientToScreen(const Point& point)
{
    return OffsetByOrigin(point, 1);
}

Point Window::ScreenToClient(const Point& point)
{
    return OffsetByOrigin(point, -1);
}

Point Window::OffsetByOrigin(const Point& point, int sign)
{
    Rect rect;
    Rect clip;
    GetAbsoluteRect(rect, clip);
    // With sign 1 the window's screen origin is added, with -1 subtracted: for a window at x 110,
    // client x 5 is screen x 115.
    return Point(ClampToInt32(std::int64_t{point.x} + std::int64_t{sign} * rect.x),
                 ClampToInt32(std::int64_t{point.y} + std::int64_t{sign} * rect.y));
}

bool Window::IsAncestorOrSelf(const Window* window) const
{
    for (const Window* w = this; w != nullptr; w = w->parent_)
    {
        if (w == window)
            return true;
    }
    return false;
}

void Window::AddChild(Window* child, bool anchorToParent)
{
    // A window cannot hold itself or an ancestor: depth, slots and the root
    // walk would go round for ever.
    if (child == nullptr || IsAncestorOrSelf(child) || child->parent_ == this)
        return;
    // Either way the child leaves its old depth range and is hidden with its shown flag kept,
    // before it joins this window.
    if (child->parent_ != nullptr)
    {
        child->parent_->RemoveChild(child);
    }
    else
    {
        child->LeaveRange();
        child->HideKeepingShownFlag();
    }

    children_.Insert(child);
    child->parent_ = this;
    child->SetParent(this);
    AddListener(child);
    // The depth slots are recounted to include the child's slots before the child joins the
    // children's range.
    RelayoutDepth();
    childrenRange_.Add(child);
    if (anchorToParent)
    {
        // Pins the child to the parent's top left corner with no offset and leaves the far edges
        // free.
        child->SetAnchor(AnchorX1, this, EdgeLeft, 0.0f, 0.0f);
        child->SetAnchor(AnchorY1, this, EdgeTop, 0.0f, 0.0f);
        child->ClearAnchor(AnchorX2);
        child->ClearAnchor(AnchorY2);
    }
}

void Window::RemoveChild(Window* child)
{
    if (child == nullptr || child->parent_ != this)
        return;
    // Undoes AddChild roughly in reverse; a child that had this window's focus loses that place.
    RemoveListener(child);
    children_.Erase(child);
    ForgetPendingAnchors(child);
    child->LeaveRange();
    child->HideKeepingShownFlag();
    if (focusedChild_ == child)
        focusedChild_ = nullptr;
    child->parent_ = nullptr;
    child->SetParent(nullptr);
    RelayoutDepth();
}

Window* Window::FindChild(const String& name) const
{
    Window* found = nullptr;
    // Every child is visited, but only the first match is kept.
    ForEachEntry(children_, [&](auto* entry) {
        if (found == nullptr && entry->key->name_.Equals(name))
            found = entry->key;
    });
    return found;
}

Window* Window::GetRoot()
{
    Window* root = this;
    while (root->parent_ != nullptr)
        root = root->parent_;
    return root;
}

void Window::Show()
{
    shown_ = true;
    // A window outside any depth range joins one: a root through the window manager, a child
    // through its parent's range.
    if (!IsInRange())
    {
        if (parent_ == nullptr)
        {
            TheWindowManager.Add(this);
        }
        else
        {
            RelayoutDepth();
            parent_->childrenRange_.Add(this);
        }
    }
    // Every child is shown as well, which sets their shown flags.
    ForEachEntry(children_, [](auto* entry) { entry->key->Show(); });
    ScheduleUpdate(true, false);
}

void Window::Hide()
{
    shown_ = false;
    // Children are hidden with Hide, so their shown flags are cleared even when this window keeps
    // its own.
    ForEachEntry(children_, [](auto* entry) { entry->key->Hide(); });
    DeleteTimer();
    if (focused_)
        KillFocus();
    ClearAllAnchors();
    // Windows anchored to this one let go of it. Other elements (the tiles
    // a window owns) stay anchored and keep following it.
    for (;;)
    {
        // The search starts over after each removal, because RemoveDependant changes the list
        // being walked.
        Window* dependant = nullptr;
        auto* node = Dependants().First();
        for (std::int32_t i = 0; i < Dependants().Count() && dependant == nullptr; ++i, node = node->next)
        {
            void* window = nullptr;
            if (node->value->Cast(TypeRegistry::TypeId<Window>(), window))
                dependant = static_cast<Window*>(window);
        }
        if (dependant == nullptr)
            break;
        RemoveDependant(dependant);
        dependant->DropAnchorsTo(this);
    }
}

void Window::HideKeepingShownFlag()
{
    // Used when a window is detached or disabled: it loses its timer, focus and anchors but
    // remembers that it was meant to be shown.
    const bool shown = shown_;
    Hide();
    shown_ = shown;
}

void Window::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    // Enabling only schedules updates; a window hidden while disabled is not shown again here.
    if (enabled)
        ScheduleUpdate(true, true);
    else
        HideKeepingShownFlag();
}

void Window::DropAnchorsTo(Window* window)
{
    if (window == nullptr)
        return;
    // If window does not anchor to this one in turn, it also stops being this window's dependant.
    if (!window->IsAnchoredTo(this))
        RemoveDependant(window);
    for (std::int32_t slot = 0; slot < kAnchorSlots; ++slot)
    {
        if (GetAnchorTarget(slot) != window)
            continue;
        // A left or top anchor falls back to the parent with no offset, unless the parent is the
        // window being let go of; any other anchor to it is cleared.
        if ((slot == AnchorX1 || slot == AnchorY1) && parent_ != nullptr && parent_ != window)
            SetAnchor(slot, parent_, slot, 0.0f, 0.0f);
        else
            ClearAnchor(slot);
    }
    window->RemoveDependant(this);
}

bool Window::SetFocus()
{
    // Focus is kept per level: a root takes the manager's focus, a child its parent's
    // focusedChild_. Ancestors are not focused, and a root gets no gained event here.
    focused_ = true;
    if (parent_ == nullptr)
    {
        TheWindowManager.SetFocusedWindow(this);
    }
    else if (parent_->focusedChild_ != this)
    {
        // The sibling that had the focus is told, but keeps its own flag.
        if (Window* previous = parent_->focusedChild_)
            previous->OnEvent(Event(EventFocusLost));
        parent_->focusedChild_ = this;
        OnEvent(Event(EventFocusGained));
    }
    return true;
}

void Window::KillFocus()
{
    if (!focused_)
        return;
    focused_ = false;
    // The lost event is sent before the focus records are cleared.
    OnEvent(Event(EventFocusLost));
    if (parent_ == nullptr)
    {
        // Only the focused window gives the focus up: another top-level window
        // that took it since keeps it.
        WindowManager& manager = TheWindowManager;
        if (manager.GetFocusedWindow() == this)
            manager.SetFocusedWindow(nullptr);
    }
    else if (parent_->focusedChild_ == this)
    {
        parent_->focusedChild_ = nullptr;
    }
}

bool Window::Update()
{
    // With the timer gone, CanArmTimer lets the next ScheduleUpdate arm a fresh one.
    DeleteTimer();
    return true;
}

void Window::HandleEvent(const Event& event)
{
    // Only marks the state; the focus itself does not move.
    if (event.kind == EventLeftButtonDown)
        states_.InsertIfAbsent(String("focused"));
}

bool Window::CanArmTimer() const
{
    // At most one timer at a time, and only for a shown, enabled window in a depth range.
    return shown_ && enabled_ && updateTimer_ == nullptr && IsInRange();
}

void Window::ScheduleUpdate(bool arm, bool recursive)
{
    // With arm false any pending update is cancelled; recursive passes the same choice on to every
    // descendant.
    if (!arm)
        DeleteTimer();
    else if (CanArmTimer())
        ArmTimer();
    if (recursive)
        ForEachEntry(children_, [arm](auto* entry) { entry->key->ScheduleUpdate(arm, true); });
}

void Window::ArmTimer()
{
    // The callback holds a pointer to this window; the destructor's DeleteTimer removes the timer
    // while the window still exists.
    updateTimer_ = TheWindowManager.Timers().AddTimer(
        std::make_unique<MethodCallback<Window>>(this, &Window::RunUpdateTimer), 0, false, -1);
}

void Window::DeleteTimer()
{
    // The timer may be the one running this window's update right now: it
    // allows its callback to delete it.
    delete updateTimer_;
    updateTimer_ = nullptr;
}

void Window::SetProperty(const String& name, std::int32_t value)
{
    properties_.SetChildValue(name, value);
}

void Window::AddStyle(PropertyNode* style)
{
    // Null styles are ignored, and a style already held is not added twice.
    if (style != nullptr)
        styles_.InsertIfAbsent(style);
}

void Window::SetSlotNeed(std::int32_t n)
{
    ownSlots_ = n;
    RelayoutDepth();
}

std::int32_t Window::TotalSlots() const
{
    // For example, own slots of 2 plus two childless children needing 1 each give 4.
    std::int32_t total = ownSlots_;
    ForEachEntry(children_, [&total](auto* entry) { total += entry->key->TotalSlots(); });
    return total;
}

std::int32_t Window::AbsoluteDepth() const
{
    // The root's depth position minus the positions of this window and of each ancestor below the
    // root: root 10, parent 3 and this 2 give 5.
    std::int32_t offset = 0;
    const Window* window = this;
    for (; window->parent_ != nullptr; window = window->parent_)
        offset += window->GetDepthPosition();
    return window->GetDepthPosition() - offset;
}

std::int32_t Window::DepthOffset() const
{
    const Window* root = this;
    while (root->parent_ != nullptr)
        root = root->parent_;
    // The sum of those positions; in the example, 10 minus 5 gives 5.
    return root->AbsoluteDepth() - AbsoluteDepth();
}

void Window::RelayoutDepth()
{
    // The root is relaid first, then each window back down to this one. Own slots take the first
    // positions and the children's range takes the rest, so 2 own slots out of 4 leave the
    // children slots 2 to 3.
    if (parent_ != nullptr)
        parent_->RelayoutDepth();
    SetSlotCount(TotalSlots());
    childrenRange_.SetBounds(ownSlots_, GetSlotCount() - 1);
    childrenRange_.PlaceMembers(true);
    if (parent_ == nullptr)
        ScheduleUpdate(true, true);
}

void Window::Load(PropsNode& definition)
{
    // Frame first, then child layouts, then styles, each key taken out of the definition as it is
    // read.
    if (SharedPtr<PropsNode> frame = TakeKey(definition, "WindowFrame"))
        LoadFrame(*frame);
    if (SharedPtr<PropsNode> windows = TakeKey(definition, "Windows"))
        LoadChildren(*windows);
    if (SharedPtr<PropsNode> styles = TakeKey(definition, "Styles"))
        LoadStyles(*styles);
    // What no loader consumed stays with the window, as a reference to its definition.
    ForEachEntry(definition, [this](auto* entry) { properties_.SetChildValue(entry->key, entry->value); });
}

void Window::LoadFrame(PropsNode& frame)
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    ReadIntKey(frame, "x1", x);
    ReadIntKey(frame, "y1", y);
    // x2 and y2 fill width and height, and w and h are read after them into the same values.
    ReadIntKey(frame, "x2", width);
    ReadIntKey(frame, "y2", height);
    ReadIntKey(frame, "w", width);
    ReadIntKey(frame, "h", height);
    SetRect(x, y, width, height);
}

void Window::LoadChildren(PropsNode& windows)
{
    ForEachEntry(windows, [this](auto* entry) {
        // Entries that name no child are skipped.
        if (Window* child = FindChild(entry->key))
            LoadChild(*child, *entry->value);
    });
}

void Window::LoadChild(Window& child, PropsNode& definition)
{
    // Other children's anchors that were waiting for this child's name get it as their target
    // first.
    ResolvePendingAnchors(child);
    // The child's anchors are all set again below: earlier waits are void.
    ForgetPendingAnchors(&child);

    LayoutDefinition layout;
    // Parent names this window and a child's name names that sibling. Any other name is queued
    // under that name, and the slot gets no target for now.
    layout.Read(definition, "window", [&](const String& name, std::int32_t slot) -> LayoutElement* {
        if (name.EqualsText("Parent"))
            return this;
        if (Window* sibling = FindChild(name))
            return sibling;
        pendingAnchors_.InsertIfAbsent(name)->value.Push(PendingAnchor{&child, slot});
        return nullptr;
    });
    layout.ApplyTo(child);
}

void Window::LoadStyles(PropsNode& styles)
{
    // Each entry's value names a style, which the registry creates if it does not exist yet.
    ForEachEntry(styles, [this](auto* entry) { AddStyle(TheStyleRegistry.FindOrCreate(entry->value->value)); });
}

void Window::ResolvePendingAnchors(Window& child)
{
    auto* entry = pendingAnchors_.Find(child.name_);
    if (entry == nullptr)
        return;
    List<PendingAnchor>& waiting = entry->value;
    auto* node = waiting.First();
    for (std::int32_t i = 0; i < waiting.Count(); ++i, node = node->next)
        node->value.child->SetAnchorTarget(node->value.slot, &child);
    // The name's entry is erased, so each wait is resolved only once.
    pendingAnchors_.Erase(child.name_);
}

void Window::ForgetPendingAnchors(const Window* child)
{
    // Name entries stay in the map even when their lists become empty.
    ForEachEntry(pendingAnchors_, [child](auto* entry) {
        entry->value.RemoveIf([child](const PendingAnchor& anchor) { return anchor.child == child; });
    });
}
