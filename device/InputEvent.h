#pragma once
// Input events made from keyboard and mouse data and window messages, and the
// interface of those who receive them.

#include <cstdint>

#include "foundation/Point.h"

enum InputEventKind : std::int32_t
{
    InputLeftButtonDown = 0,
    InputLeftButtonUp = 1,
    InputLeftDoubleClick = 2,
    InputRightButtonDown = 3,
    InputRightButtonUp = 4,
    InputRightDoubleClick = 5,
    InputMouseMoved = 6,        // from WM_MOUSEMOVE
    InputMouseDeviceMoved = 7,  // from the mouse's buffered data: absolute axis values
    InputKeyDown = 8,
    InputKeyUp = 9,
    InputCharacter = 10,
    InputFocusGained = 11,
};

// Eight 32-bit words passed by value. A field the kind does not use carries no
// defined value.
struct InputEvent
{
    std::int32_t kind = 0;
    Point position;
    Point previousPosition;
    Point delta;
    // Scan code (key events) or character code (character events).
    std::int32_t value = 0;
};

// True for the button and double-click kinds 0 to 5.
bool IsMouseButtonEvent(std::int32_t kind);

class InputListener
{
public:
    virtual ~InputListener() = default;
    virtual void OnInputEvent(InputEvent event) = 0;
};
