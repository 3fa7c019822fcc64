#include "gui/SkinTile.h"

#include "gui/Window.h"

SkinTile::~SkinTile() = default;

void SkinTile::Redraw()
{
    if (window_ != nullptr)
        window_->ScheduleUpdate(true, false);
}

void SkinTile::SetWindow(Window* window)
{
    window_ = window;
    SetParent(window);
}

bool SkinTile::GetAbsoluteRect(Rect& rect, Rect& clip) const
{
    const Rect& local = GetRect();
    if (window_ == nullptr)
    {
        rect = clip = local;
        return true;
    }
    Rect windowRect;
    Rect windowClip;
    const bool windowVisible = window_->GetAbsoluteRect(windowRect, windowClip);
    return PlaceInFrame(local, windowRect, windowClip, windowVisible, rect, clip);
}
