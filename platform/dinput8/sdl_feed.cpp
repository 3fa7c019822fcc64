/*
 * Turns SDL events into InputHub calls for the given window, using the event's SDL timestamp as
 * the time. Keys map through ScanCodeFromSdl, with repeats and unmapped keys dropped. Motion uses
 * SDL's relative deltas, and buttons are reordered into DirectInput's numbering. Wheel notches are
 * scaled to 120 each, and focus gain or loss is reported for the window passed in.
 */
#include "platform/dinput8/sdl_feed.h"

#include "platform/dinput8/input_hub.h"
#include "platform/dinput8/scan_codes.h"

namespace varnholm::dinput8
{
namespace
{

// SDL numbers buttons 1 left, 2 middle, 3 right, 4 and 5 the side buttons;
// DirectInput's order is left, right, middle, then the side buttons.
int ButtonIndexFromSdl(Uint8 button)
{
    switch (button)
    {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            // Side buttons 4 and 5 become 3 and 4. Any other number n becomes n - 1, and InputHub
            // drops results outside 0 to 7.
            return button - 1;
    }
}

constexpr LONG kWheelDelta = 120;

}  // namespace

void FeedSdlEvent(const SDL_Event& event, HWND window)
{
    auto& hub = InputHub::Instance();
    // SDL's timestamp is a millisecond count from SDL's start, matching the hub's millisecond
    // times.
    const DWORD time = event.common.timestamp;
    switch (event.type)
    {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Key-ups carry repeat 0, so only repeated key-downs are skipped.
            if (event.key.repeat == 0)
            {
                if (const BYTE code = ScanCodeFromSdl(event.key.keysym.scancode); code != 0)
                {
                    hub.KeyChanged(code, event.type == SDL_KEYDOWN, time);
                }
            }
            break;
        case SDL_MOUSEMOTION:
            hub.MouseMoved(event.motion.xrel, event.motion.yrel, time);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            hub.MouseButtonChanged(ButtonIndexFromSdl(event.button.button), event.type == SDL_MOUSEBUTTONDOWN,
                                   time);
            break;
        case SDL_MOUSEWHEEL:
        {
            // A flipped wheel is negated so the sign always means the same direction. For example,
            // y = 1 flipped gives -1 notch, which is -120.
            const LONG notches =
                event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            hub.WheelTurned(notches * kWheelDelta, time);
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            {
                hub.FocusChanged(window, true);
            }
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            {
                hub.FocusChanged(window, false);
            }
            break;
        default:
            break;
    }
}

}  // namespace varnholm::dinput8
