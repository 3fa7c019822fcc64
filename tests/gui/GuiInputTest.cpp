// Input from the real keyboard and mouse stand-ins through the InputDevice to
// GUI windows: a key reaches the focused window, a click the window under it.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/InputDevice.h"
#include "device/InjectedInput.h"
#include "device/OffscreenDeviceTest.h"
#include "gui/GuiTestSupport.h"
#include "gui/WindowManager.h"
#include "platform/win32/window_access.h"

namespace
{

// Keeps the raw input events, to know where the device put the pointer.
class RawInput : public InputListener
{
public:
    void OnInputEvent(InputEvent event) override { events.push_back(event); }
    std::vector<InputEvent> events;
};

class GuiInputTest : public OffscreenDeviceTest
{
protected:
    // One frame's input: messages, device state, both devices' batches.
    void RunInput() { ::RunInput(input); }

    InputDevice input;
    RawInput raw;
};

TEST_F(GuiInputTest, AKeyReachesTheFocusedWindowAndAClickTheWindowUnderIt)
{
    ASSERT_NO_FATAL_FAILURE(SetSaverMode());
    input.AddListener(&raw);
    input.AddListener(&TheWindowManager);
    ASSERT_TRUE(input.Init(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
    RunInput();

    std::vector<std::string> log;
    RecordingWindow left("left", log);
    RecordingWindow right("right", log);
    ShowAt(left, 0, 0, 300, 4000);
    ShowAt(right, 301, 0, 4000, 4000);
    right.SetFocus();
    TheWindowManager.FlushEvents();
    log.clear();
    raw.events.clear();

    const Uint32 windowId = SDL_GetWindowID(varnholm::win32::SdlWindowOf(window));
    ASSERT_NO_FATAL_FAILURE(PushKey(windowId, SDL_SCANCODE_F, true));
    RunInput();
    const auto key = std::find_if(right.events.begin(), right.events.end(),
                                  [](const Event& e) { return e.kind == EventKeyDown; });
    ASSERT_NE(key, right.events.end());
    std::int32_t code = 0;
    ASSERT_TRUE(key->GetKeyCode(code));
    EXPECT_EQ(code, DIK_F);
    EXPECT_TRUE(left.events.empty());

    // The click lands where the device says the pointer is.
    left.events.clear();
    right.events.clear();
    raw.events.clear();
    ASSERT_NO_FATAL_FAILURE(PushButton(windowId, SDL_BUTTON_LEFT, true, 40, 30));
    RunInput();
    const auto press = std::find_if(raw.events.begin(), raw.events.end(),
                                    [](const InputEvent& e) { return e.kind == InputLeftButtonDown; });
    ASSERT_NE(press, raw.events.end());
    ASSERT_TRUE(left.HitTest(press->position.x, press->position.y));
    ASSERT_FALSE(right.HitTest(press->position.x, press->position.y));
    auto pressesOf = [](const RecordingWindow& w, std::int32_t flags) {
        return std::count_if(w.events.begin(), w.events.end(),
                             [flags](const Event& e) { return e.kind == EventLeftButtonDown && e.flags == flags; });
    };
    EXPECT_EQ(pressesOf(left, 0), 1);
    // The focused window hears of it as outside.
    EXPECT_EQ(pressesOf(right, EventFlagPointerOutside), 1);
    PushKey(windowId, SDL_SCANCODE_F, false);
    PushButton(windowId, SDL_BUTTON_LEFT, false, 40, 30);
    RunInput();
}

}  // namespace
