#pragma once
// A window the user can resize by dragging its 4-pixel border, with the
// system cursor showing the border zone under the pointer. While dragged it
// tells its listeners (its children among them) that a drag started (14),
// that it changed size (16) and that the drag ended (15); each such event is
// named after the window and carries two bytes {moving, resizing}.
//
// Layout keys (besides the window's own): "Resizable", "Movable" (integers,
// non-zero = true; an absent key reads as false).

#include <cstdint>

#include "gui/Window.h"

class FrameWindow : public Window
{
public:
    // Border zones, window-local, for a window w x h with a 4-pixel border.
    enum Zone : std::int32_t
    {
        ZoneNone = 0,
        ZoneTopLeft = 1,      // (0, 0, 4, 4)
        ZoneTop = 2,          // (0, 0, w, 4)
        ZoneTopRight = 3,     // (w - 4, 0, 4, 4)
        ZoneRight = 4,        // (w - 4, 0, 4, h)
        ZoneBottomRight = 5,  // (w - 4, h - 4, 4, 4)
        ZoneBottom = 6,       // (0, h - 4, w, 4)
        ZoneBottomLeft = 7,   // (0, h - 4, 4, 4)
        ZoneLeft = 8,         // (0, 0, 4, h)
    };
    static constexpr std::int32_t kBorder = 4;

    FrameWindow() = default;

    // The border zone at (x, y), relative to the window's top-left corner:
    // corners before edges; the inside, and every point of a window that is
    // not resizable, has none.
    std::int32_t HitZone(std::int32_t x, std::int32_t y) const;
    // The system cursor (an IDC_ id) that shows a zone.
    static std::int32_t CursorOf(std::int32_t zone);

    void SetResizable(bool resizable);
    bool IsResizable() const { return resizable_; }
    void SetMovable(bool movable) { movable_ = movable; }
    bool IsMovable() const { return movable_; }
    bool IsResizing() const { return resizing_; }
    std::int32_t GetZone() const { return zone_; }

    // Reads and removes "Resizable" and "Movable", then the window's keys.
    void Load(PropsNode& definition) override;
    // Ends any drag, then hides.
    void Hide() override;
    // Follows pointer and left-button events: border zones, cursors and
    // resize drags. Other events pass through untouched.
    bool OnEvent(Event event) override;

protected:
    // Ends a drag without telling anyone.
    void ResetDrag();

private:
    // Resizes from the border being dragged so that it follows the pointer.
    void ResizeTo(const Point& local);
    void SetZone(std::int32_t zone);
    void Announce(std::int32_t kind);

    bool resizable_ = true;
    bool movable_ = true;
    std::int32_t zone_ = ZoneNone;
    bool resizing_ = false;
};
