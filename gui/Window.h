#pragma once
// The base of every GUI element: a rectangle with anchored layout, a place in
// a tree of windows, a block of depth positions, focus, properties and
// styles, state names, and a per-frame update timer that rebuilds its
// drawing once something changed. Top-level windows (those without a parent)
// join the WindowManager when shown.

#include <cstdint>

#include "data/PropsNode.h"
#include "foundation/Event.h"
#include "foundation/List.h"
#include "foundation/OrderedMap.h"
#include "foundation/Point.h"
#include "foundation/PropertyNode.h"
#include "foundation/Rect.h"
#include "foundation/String.h"
#include "gui/DepthRange.h"
#include "gui/LayoutElement.h"
#include "gui/Redrawable.h"
#include "render/TextureAnimation.h"

class Timer;

// Maps inner, a rectangle inside reference, onto the matching part of uv (the
// texture rectangle of reference). With sizeForm both rectangles are (x, y,
// width, height), else edges. An empty reference gives uv itself.
UvRect MapRectToUv(const Rect& reference, const Rect& inner, bool sizeForm, const UvRect& uv);

// Places local, a rectangle relative to frame's corner, on screen (rect) and
// cuts it by frameClip (clip). False, with an empty clip at rect's corner,
// when the frame is not visible or the two do not meet.
bool PlaceInFrame(const Rect& local, const Rect& frame, const Rect& frameClip, bool frameVisible, Rect& rect,
                  Rect& clip);

class Window : public DepthRangeMember, public LayoutElement, public Redrawable, public EventSource
{
public:
    Window();
    // Leaves its range and its parent, lets its children go (they become
    // parentless and hidden: children are not owned) and leaves nothing
    // behind in the WindowManager.
    ~Window() override;

    Window* Self() override { return this; }
    // Answers Window, DepthRangeMember, LayoutElement and Object.
    bool Cast(int typeId, void*& out) override;
    // Called when the window got a new depth position: its drawing is rebuilt.
    bool OnPlaced() override { return Invalidate(); }
    virtual bool Invalidate();
    // Configures the window and its children from a layout definition (a
    // props object); the keys it reads are removed from the definition.
    virtual void Load(PropsNode& definition);
    // Sets the size within the minimum and maximum size.
    virtual void SetSize(std::int32_t width, std::int32_t height);
    // True when (x, y), in screen pixels, lies in the window's absolute
    // rectangle or on its edge.
    virtual bool HitTest(std::int32_t x, std::int32_t y);
    // Hides the window and its children, gives up the focus and every
    // anchor to or from it; it keeps its depth position.
    virtual void Hide();
    virtual bool IsVisible() { return shown_ && enabled_; }
    virtual void SetOpacity(float opacity) { opacity_ = opacity; }
    // One of the alpha-source kinds of a material's texture stage (0..6).
    virtual void SetAlphaSource(std::int32_t kind) { alphaSource_ = kind; }
    virtual bool SetFocus();
    virtual void KillFocus();
    // Re-anchors or clears this window's anchors to window, which goes away.
    virtual void DropAnchorsTo(Window* window);
    // The update tick, run by the WindowManager's timers at the start of a
    // GUI draw while the update timer is armed. The base only disarms it.
    virtual bool Update();
    virtual void HandleEvent(const Event& event);

    // Clamps the size, stores the rectangle, and arms the update of every
    // child that moved on screen and of this window.
    void SetRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    // Recomputes the anchored placement, then arms the update.
    void Update(bool horizontal, bool vertical) override;
    // Arms the update timer (the redraw interface).
    void Redraw() override { ScheduleUpdate(true, false); }

    void SetPosition(std::int32_t x, std::int32_t y);
    Point GetPosition() const { return Point(GetRect().x, GetRect().y); }
    Point GetSize() const { return Point(GetRect().width, GetRect().height); }
    void SetMinimumSize(const Point& size) { minimumSize_ = size; }
    void SetMaximumSize(const Point& size) { maximumSize_ = size; }
    const Point& GetMinimumSize() const { return minimumSize_; }
    const Point& GetMaximumSize() const { return maximumSize_; }
    // The rectangle in screen pixels, and the same clipped by every ancestor's
    // area. False when the clip is empty (clip is then an empty rectangle at
    // rect's corner).
    bool GetAbsoluteRect(Rect& rect, Rect& clip);
    Point ClientToScreen(const Point& point);
    Point ScreenToClient(const Point& point);

    // Makes child a child of this window (taking it from its old parent or
    // from the top level); with anchorToParent its left and top edges follow
    // this window's. Nothing for this window itself or one of its ancestors.
    void AddChild(Window* child, bool anchorToParent);
    void RemoveChild(Window* child);
    // The first child, in children order, of that name (case-sensitive).
    Window* FindChild(const String& name) const;
    Window* GetParent() const { return parent_; }
    Window* GetRoot();
    Window* GetFocusedChild() const { return focusedChild_; }
    using ChildSet = OrderedMap<Window*>;
    const ChildSet& Children() const { return children_; }

    // Shows the window and its children; a top-level window joins the
    // WindowManager's depth range, a child its parent's children range.
    void Show();
    // Disabling hides the window but keeps its shown flag.
    void SetEnabled(bool enabled);
    bool IsShown() const { return shown_; }
    bool IsEnabled() const { return enabled_; }
    bool IsFocused() const { return focused_; }
    // Arms (or with arm false deletes) the update timer; with recursive the
    // same for every descendant. A timer is armed only for a shown, enabled
    // window in a range.
    void ScheduleUpdate(bool arm, bool recursive);
    bool HasUpdateTimer() const { return updateTimer_ != nullptr; }

    void SetName(const String& name) { name_ = name; }
    const String& GetName() const { return name_; }
    // The window's own value name := value.
    void SetProperty(const String& name, std::int32_t value);
    PropertyNode& Properties() { return properties_; }
    // Attaches a style (owned by the StyleRegistry) unless attached already.
    void AddStyle(PropertyNode* style);
    const OrderedMap<PropertyNode*>& Styles() const { return styles_; }
    OrderedMap<String>& States() { return states_; }

    float GetOpacity() const { return opacity_; }
    std::int32_t GetAlphaSource() const { return alphaSource_; }

    // Depth: the window needs n positions for its own drawing.
    void SetSlotNeed(std::int32_t n);
    std::int32_t GetOwnSlots() const { return ownSlots_; }
    // Own positions plus those of every descendant.
    std::int32_t TotalSlots() const;
    // The window's position in the WindowManager's 1..10000.
    std::int32_t AbsoluteDepth() const;
    std::int32_t OwnDepthFront() const { return AbsoluteDepth() - ownSlots_ + 1; }
    // How far in front of its root the window lies.
    std::int32_t DepthOffset() const;
    std::int32_t OwnDepthFrontOffset() const { return DepthOffset() + ownSlots_ - 1; }
    DepthRange& ChildrenRange() { return childrenRange_; }

protected:
    // The slot count follows the tree's needs, from the root down.
    void RelayoutDepth();

private:
    // An anchor slot of a child that waits for a child of some name.
    struct PendingAnchor
    {
        Window* child = nullptr;
        std::int32_t slot = 0;

        bool operator==(const PendingAnchor&) const = default;
    };

    void RunUpdateTimer() { Update(); }
    void StoreAndApply(const Rect& rect);
    bool CanArmTimer() const;
    void ArmTimer();
    void DeleteTimer();
    bool IsAncestorOrSelf(const Window* window) const;
    // The absolute rectangle and clip of this window's area named areaName.
    bool AbsoluteArea(const String& areaName, Rect& rect, Rect& clip);
    bool Place(const Rect& local, Rect& rect, Rect& clip);
    // point plus (sign 1) or minus (sign -1) the screen position of the window's corner.
    Point OffsetByOrigin(const Point& point, int sign);
    // Whether child's screen rectangle differs between this window at before and at after.
    bool ChildMovesWith(Window* child, const Rect& before, const Rect& after);
    void HideKeepingShownFlag();
    void LoadFrame(PropsNode& frame);
    void LoadChildren(PropsNode& windows);
    void LoadChild(Window& child, PropsNode& definition);
    void LoadStyles(PropsNode& styles);
    void ResolvePendingAnchors(Window& child);
    void ForgetPendingAnchors(const Window* child);

    PropertyNode properties_;
    OrderedMap<PropertyNode*> styles_;
    DepthRange childrenRange_{1, 0};
    String name_;
    Point minimumSize_{1, 1};
    Point maximumSize_{2000, 2000};
    std::int32_t ownSlots_ = 1;
    bool focused_ = false;
    bool enabled_ = true;
    bool shown_ = false;
    Timer* updateTimer_ = nullptr;
    std::int32_t alphaSource_ = 0;
    float opacity_ = 1.0f;
    Window* parent_ = nullptr;
    Window* focusedChild_ = nullptr;
    ChildSet children_{true};
    OrderedMap<String> states_{true};
    OrderedMap<String, List<PendingAnchor>> pendingAnchors_{true};
};
