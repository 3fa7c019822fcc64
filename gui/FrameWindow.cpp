#include "gui/FrameWindow.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "foundation/MathUtil.h"
#include "windows.h"

namespace
{

// The zones in the order they are tried: corners win over edges.
constexpr std::array<std::int32_t, 8> kZoneOrder = {
    FrameWindow::ZoneBottomRight, FrameWindow::ZoneBottomLeft, FrameWindow::ZoneTopLeft, FrameWindow::ZoneTopRight,
    FrameWindow::ZoneBottom,      FrameWindow::ZoneLeft,       FrameWindow::ZoneRight,   FrameWindow::ZoneTop,
};

// The cursor of each zone, by zone number.
constexpr std::array<std::int32_t, 9> kZoneCursors = {
    32512,  // none: IDC_ARROW
    32642,  // top-left: IDC_SIZENWSE
    32645,  // top: IDC_SIZENS
    32643,  // top-right: IDC_SIZENESW
    32644,  // right: IDC_SIZEWE
    32642,  // bottom-right: IDC_SIZENWSE
    32645,  // bottom: IDC_SIZENS
    32643,  // bottom-left: IDC_SIZENESW
    32644,  // left: IDC_SIZEWE
};

Rect ZoneRect(std::int32_t zone, std::int32_t w, std::int32_t h)
{
    constexpr std::int32_t b = FrameWindow::kBorder;
    switch (zone)
    {
    case FrameWindow::ZoneTopLeft:
        return Rect(0, 0, b, b);
    case FrameWindow::ZoneTop:
        return Rect(0, 0, w, b);
    case FrameWindow::ZoneTopRight:
        return Rect(w - b, 0, b, b);
    case FrameWindow::ZoneRight:
        return Rect(w - b, 0, b, h);
    case FrameWindow::ZoneBottomRight:
        return Rect(w - b, h - b, b, b);
    case FrameWindow::ZoneBottom:
        return Rect(0, h - b, w, b);
    case FrameWindow::ZoneBottomLeft:
        return Rect(0, h - b, b, b);
    default:
        return Rect(0, 0, b, h);
    }
}

bool MovesLeftEdge(std::int32_t zone)
{
    return zone == FrameWindow::ZoneTopLeft || zone == FrameWindow::ZoneBottomLeft || zone == FrameWindow::ZoneLeft;
}

bool MovesRightEdge(std::int32_t zone)
{
    return zone == FrameWindow::ZoneTopRight || zone == FrameWindow::ZoneRight || zone == FrameWindow::ZoneBottomRight;
}

bool MovesTopEdge(std::int32_t zone)
{
    return zone == FrameWindow::ZoneTopLeft || zone == FrameWindow::ZoneTop || zone == FrameWindow::ZoneTopRight;
}

bool MovesBottomEdge(std::int32_t zone)
{
    return zone == FrameWindow::ZoneBottomRight || zone == FrameWindow::ZoneBottom ||
           zone == FrameWindow::ZoneBottomLeft;
}

// One axis of a border drag, local being the pointer's offset from the
// window's start along it: a dragged end edge goes to the pointer; a dragged
// start edge goes there while the size stays above the minimum, the end
// edge staying put.
void DragAxis(bool startEdge, bool endEdge, std::int32_t local, std::int32_t& position, std::int32_t& size,
              std::int32_t minimum, std::int32_t maximum)
{
    // As the window clamps sizes: the minimum wins over the maximum.
    auto limit = [&](std::int64_t value) {
        return static_cast<std::int32_t>(std::max<std::int64_t>(minimum, std::min<std::int64_t>(value, maximum)));
    };
    if (endEdge)
        size = limit(std::int64_t{local} + 1);
    if (startEdge && local < std::int64_t{size} - minimum)
    {
        const std::int32_t newSize = limit(std::int64_t{size} - local);
        position = ClampToInt32(std::int64_t{position} + size - newSize);
        size = newSize;
    }
}

// Pointer events: entered, moved, left and the buttons (3 to 11). Only these
// carry positions; focus events carry nothing and key events a key code.
bool IsPointerKind(std::int32_t kind)
{
    return kind >= EventPointerEntered && kind <= EventRightDoubleClick;
}

bool ReadFlag(PropsNode& definition, const char* key)
{
    bool value = false;
    if (const PropsNode* node = definition.FindChild(String(key)))
        value = node->GetInt() != 0;
    definition.Erase(String(key));
    return value;
}

}  // namespace

std::int32_t FrameWindow::HitZone(std::int32_t x, std::int32_t y) const
{
    if (!resizable_)
        return ZoneNone;
    const Rect& rect = GetRect();
    const Rect window(0, 0, rect.width, rect.height);
    for (std::int32_t zone : kZoneOrder)
    {
        Rect part;
        if (Rect::Intersect(ZoneRect(zone, rect.width, rect.height), window, part, true) &&
            Rect::ClassifyPoint(part, Point(x, y), true) != ContainmentOutside)
            return zone;
    }
    return ZoneNone;
}

std::int32_t FrameWindow::CursorOf(std::int32_t zone)
{
    return zone >= 0 && zone < static_cast<std::int32_t>(kZoneCursors.size()) ? kZoneCursors[zone] : kZoneCursors[0];
}

void FrameWindow::SetResizable(bool resizable)
{
    resizable_ = resizable;
    if (!resizable)
        resizing_ = false;
}

void FrameWindow::Load(PropsNode& definition)
{
    SetResizable(ReadFlag(definition, "Resizable"));
    SetMovable(ReadFlag(definition, "Movable"));
    Window::Load(definition);
}

void FrameWindow::Hide()
{
    ResetDrag();
    Window::Hide();
}

void FrameWindow::ResetDrag()
{
    zone_ = ZoneNone;
    resizing_ = false;
}

bool FrameWindow::OnEvent(Event event)
{
    Point pointer;
    if ((resizable_ || movable_) && IsPointerKind(event.kind) && event.GetPosition(pointer))
    {
        const Point local = ScreenToClient(pointer);
        switch (event.kind)
        {
        case EventPointerEntered:
        case EventPointerMoved:
        case EventPointerLeft:
            if (resizing_)
            {
                ResizeTo(local);
                Announce(EventMovedOrResized);
            }
            else if (event.kind == EventPointerLeft && zone_ != ZoneNone)
            {
                SetZone(ZoneNone);
            }
            else if ((event.flags & EventFlagPointerOutside) == 0)
            {
                SetZone(HitZone(local.x, local.y));
            }
            break;
        case EventLeftButtonDown:
            zone_ = HitZone(local.x, local.y);
            if (zone_ != ZoneNone)
            {
                resizing_ = true;
                SetFocus();
                SetZone(zone_);
                Announce(EventDragStarted);
            }
            break;
        case EventLeftButtonUp:
        {
            const bool dragging = resizing_;
            resizing_ = false;
            if (dragging)
                Announce(EventDragEnded);
            SetZone(HitZone(local.x, local.y));
            break;
        }
        default:
            break;
        }
    }
    return Window::OnEvent(event);
}

void FrameWindow::ResizeTo(const Point& local)
{
    Rect rect = GetRect();
    const Point& minimum = GetMinimumSize();
    const Point& maximum = GetMaximumSize();
    DragAxis(MovesLeftEdge(zone_), MovesRightEdge(zone_), local.x, rect.x, rect.width, minimum.x, maximum.x);
    DragAxis(MovesTopEdge(zone_), MovesBottomEdge(zone_), local.y, rect.y, rect.height, minimum.y, maximum.y);
    SetRect(rect.x, rect.y, rect.width, rect.height);
    ScheduleUpdate(true, true);
    SetZone(zone_);
}

void FrameWindow::SetZone(std::int32_t zone)
{
    zone_ = zone;
    SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(CursorOf(zone))));
}

void FrameWindow::Announce(std::int32_t kind)
{
    // {moving, resizing}: no move drag starts, since the inside of a frame
    // window has no zone (a drag inside a text box selects text).
    const std::uint8_t payload[2] = {0, static_cast<std::uint8_t>(resizing_ ? 1 : 0)};
    Event event(kind);
    event.name = GetName();
    event.SetPayload(payload, sizeof(payload));
    Dispatch(event);
}
