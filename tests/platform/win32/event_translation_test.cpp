/*
 * TranslateSdlEvent turns one SDL event plus an InputContext into a TranslatedEvent. The
 * TranslatedEvent holds a list of Win32 messages with a count, how many leading ones are sent
 * rather than queued, the SDL window ID and the mouse deltas. The context supplies what a single
 * event lacks: held modifiers and buttons, whether the window was last told it gained or lost
 * focus, whether it is top-level, its client size, whether it opts in to double clicks, and the
 * sizes the program itself requested. UpdateInputContext advances the context after an event. The
 * builders make events for window 7, and CharacterForKey, KeyNamesFor and ProgramSizes are checked
 * directly.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "platform/win32/event_translation.h"

namespace
{

using varnholm::win32::CharacterForKey;
using varnholm::win32::FocusTold;
using varnholm::win32::InputContext;
using varnholm::win32::KeyNamesFor;
using varnholm::win32::ProgramSizes;
using varnholm::win32::TranslatedEvent;
using varnholm::win32::TranslateSdlEvent;
using varnholm::win32::UpdateInputContext;

// Fills only the fields translation reads. state follows the type, and a nonzero repeat marks an
// auto-repeated press.
SDL_Event Key(Uint32 type, SDL_Scancode scancode, Uint16 modifiers = KMOD_NONE, Uint8 repeat = 0)
{
    SDL_Event event{};
    event.key.type = type;
    event.key.windowID = 7;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    return event;
}

// A clicks value of 2 marks the second press of a double click.
SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint8 clicks = 1)
{
    SDL_Event event{};
    event.button.type = type;
    event.button.windowID = 7;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.button = button;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// For size events, data1 and data2 carry the new width and height.
SDL_Event WindowEvent(SDL_WindowEventID id, int data1 = 0, int data2 = 0)
{
    SDL_Event event{};
    event.window.type = SDL_WINDOWEVENT;
    event.window.windowID = 7;
    event.window.event = static_cast<Uint8>(id);
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// In the key lParam, bits 0-15 are the repeat count, 16-23 the scan code, 24 the extended flag, 29
// Alt held, 30 previous state and 31 transition. The table's 0x100 bit is the extended flag, so
// 0x14B is scan code 0x4B marked extended.
TEST(EventTranslation, KeysBecomeVirtualKeysWithScanCodesInLParam)
{
    const struct
    {
        SDL_Scancode sdl;
        WPARAM virtualKey;
        DWORD scanAndExtended;  // bits 16..24 of lParam
    } cases[] = {
        {SDL_SCANCODE_F3, VK_F3, 0x3D},
        {SDL_SCANCODE_F4, VK_F4, 0x3E},
        {SDL_SCANCODE_A, 'A', 0x1E},
        {SDL_SCANCODE_0, '0', 0x0B},
        {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01},
        {SDL_SCANCODE_LEFT, VK_LEFT, 0x14B},  // extended
        {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x11D},
        {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27},
    };
    for (const auto& c : cases)
    {
        const TranslatedEvent down = TranslateSdlEvent(Key(SDL_KEYDOWN, c.sdl), InputContext{});
        ASSERT_EQ(down.count, 1);
        EXPECT_EQ(down.sdlWindowId, 7u);
        EXPECT_EQ(down.messages[0].message, WM_KEYDOWN);
        EXPECT_EQ(down.messages[0].wParam, c.virtualKey);
        const auto lParam = static_cast<DWORD>(down.messages[0].lParam);
        // Each message stands for one press, so the repeat count is 1.
        EXPECT_EQ(lParam & 0xFFFF, 1u) << "repeat count";
        EXPECT_EQ((lParam >> 16) & 0x1FF, c.scanAndExtended);
        // Bits 30 and 31 are both clear because the key was up before and is being pressed.
        EXPECT_EQ(lParam >> 30, 0u) << "fresh press";
    }
}

TEST(EventTranslation, ReleaseAndRepeatSetThePreviousStateBits)
{
    const auto up = TranslateSdlEvent(Key(SDL_KEYUP, SDL_SCANCODE_F2), InputContext{});
    ASSERT_EQ(up.count, 1);
    EXPECT_EQ(up.messages[0].message, WM_KEYUP);
    // A value of 3 sets bits 30 and 31, meaning the key was down and is being released.
    EXPECT_EQ(static_cast<DWORD>(up.messages[0].lParam) >> 30, 3u);
    const auto repeat = TranslateSdlEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_F2, KMOD_NONE, 1), InputContext{});
    EXPECT_EQ(repeat.messages[0].message, WM_KEYDOWN);
    // A value of 1 sets only bit 30, because an auto-repeat finds the key already down.
    EXPECT_EQ(static_cast<DWORD>(repeat.messages[0].lParam) >> 30, 1u);
}

TEST(EventTranslation, AltMakesSystemKeysButControlAltDoesNot)
{
    InputContext alt;
    alt.keyModifiers = KMOD_LALT;
    // Alt is held in both the event and the context, so F4 becomes a system key with bit 29 set.
    const auto withAlt = TranslateSdlEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_F4, KMOD_LALT), alt);
    EXPECT_EQ(withAlt.messages[0].message, WM_SYSKEYDOWN);
    EXPECT_NE(static_cast<DWORD>(withAlt.messages[0].lParam) & (1u << 29), 0u);
    const auto altItself = TranslateSdlEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_LALT), InputContext{});
    EXPECT_EQ(altItself.messages[0].message, WM_SYSKEYDOWN);
    InputContext controlAlt;
    // Control with Alt, given in the context only, gives an ordinary WM_KEYDOWN.
    controlAlt.keyModifiers = static_cast<SDL_Keymod>(KMOD_LALT | KMOD_LCTRL);
    EXPECT_EQ(TranslateSdlEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_A), controlAlt).messages[0].message,
              WM_KEYDOWN);
    // F10 is a system key even with no modifiers, as is Alt itself above.
    EXPECT_EQ(TranslateSdlEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_F10), InputContext{}).messages[0].message,
              WM_SYSKEYDOWN);
}

TEST(EventTranslation, NumberPadFollowsNumLock)
{
    // The event's modifiers decide here. With Num Lock the key gives the number-pad code, and
    // without it the navigation key on the same key.
    EXPECT_EQ(TranslateSdlEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_KP_8, KMOD_NUM), {}).messages[0].wParam,
              VK_NUMPAD8);
    EXPECT_EQ(TranslateSdlEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_KP_8), {}).messages[0].wParam, VK_UP);
    // ORing in 0x80 makes the check hold whether or not the returned scan code already has that
    // bit.
    EXPECT_EQ(KeyNamesFor(SDL_SCANCODE_PAUSE, true).scanCode | 0x80, 0xC5);  // DirectInput's pause key
}

TEST(EventTranslation, UnknownKeysAndEventsGiveNoMessages)
{
    // Unmapped keys, unhandled event types and window moves all give count 0.
    EXPECT_EQ(TranslateSdlEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_AUDIOPLAY), {}).count, 0);
    SDL_Event other{};
    other.type = SDL_JOYAXISMOTION;
    EXPECT_EQ(TranslateSdlEvent(other, {}).count, 0);
    EXPECT_EQ(TranslateSdlEvent(WindowEvent(SDL_WINDOWEVENT_MOVED, 1, 2), {}).count, 0);
}

TEST(EventTranslation, MouseMotionCarriesTwoUnsigned16BitWords)
{
    SDL_Event motion{};
    motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = 7;
    motion.motion.x = -3;
    motion.motion.y = 40;
    motion.motion.xrel = -5;
    motion.motion.yrel = 2;
    motion.motion.state = SDL_BUTTON_LMASK;
    const auto translated = TranslateSdlEvent(motion, {});
    ASSERT_EQ(translated.count, 1);
    EXPECT_EQ(translated.messages[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(translated.messages[0].wParam, MK_LBUTTON);
    // An x of -3 is kept as the 16-bit two's complement word 0xFFFD. The held-button mask comes
    // from the event's own state.
    EXPECT_EQ(LOWORD(translated.messages[0].lParam), 0xFFFD);
    EXPECT_EQ(HIWORD(translated.messages[0].lParam), 40);
    // Relative motion goes in separate fields, not in the message.
    EXPECT_EQ(translated.relativeX, -5);
    EXPECT_EQ(translated.relativeY, 2);
}

TEST(EventTranslation, ButtonsReportTheStateAfterTheChange)
{
    InputContext context;
    const auto down = TranslateSdlEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20), context);
    EXPECT_EQ(down.messages[0].message, WM_LBUTTONDOWN);
    // The context has no button yet, but wParam already includes the one being pressed.
    EXPECT_EQ(down.messages[0].wParam, MK_LBUTTON);
    EXPECT_EQ(down.messages[0].lParam, MAKELPARAM(10, 20));
    // UpdateInputContext records the held left button, so the right press then reports both
    // buttons.
    UpdateInputContext(context, Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
    const auto right = TranslateSdlEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1), context);
    EXPECT_EQ(right.messages[0].message, WM_RBUTTONDOWN);
    EXPECT_EQ(right.messages[0].wParam, MK_LBUTTON | MK_RBUTTON);
    const auto up = TranslateSdlEvent(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 20), context);
    EXPECT_EQ(up.messages[0].message, WM_LBUTTONUP);
    // The context holds only the left button, and its release drops it, leaving 0.
    EXPECT_EQ(up.messages[0].wParam, 0u);
    // X1 has no message, so the count is 0.
    EXPECT_EQ(TranslateSdlEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 1), context).count, 0);
}

TEST(EventTranslation, DoubleClicksOnlyForClassesThatAskForThem)
{
    const auto second = Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5, 2);
    // A second click is a plain press unless the context asks for double clicks.
    EXPECT_EQ(TranslateSdlEvent(second, {}).messages[0].message, WM_LBUTTONDOWN);
    InputContext dbl;
    dbl.doubleClicks = true;
    EXPECT_EQ(TranslateSdlEvent(second, dbl).messages[0].message, WM_LBUTTONDBLCLK);
}

using Messages = std::vector<std::tuple<UINT, WPARAM, LPARAM>>;

// Copies the first count messages so a whole sequence can be compared in one expectation.
Messages MessagesOf(const TranslatedEvent& translated)
{
    Messages messages;
    for (int i = 0; i < translated.count; ++i)
    {
        const auto& m = translated.messages[static_cast<std::size_t>(i)];
        messages.emplace_back(m.message, m.wParam, m.lParam);
    }
    return messages;
}

// Gives a 640 by 480 client area, top-level, the given focus state, and 1280 by 1024 noted as a
// size the program asked for.
InputContext WindowContext(FocusTold focus)
{
    InputContext context;
    context.clientWidth = 640;
    context.clientHeight = 480;
    context.topLevel = true;
    context.focus = focus;
    context.programSizes.Add(SIZE{1280, 1024});
    return context;
}

// A focus change sends WM_ACTIVATE and the focus message unless the context shows the window was
// already told the same. A size change sends WM_SIZE, followed by WM_EXITSIZEMOVE only when the
// size is not one the program noted: 800 by 600 is not, and 1280 by 1024 is. Maximize and restore
// carry no size, so their lParam takes the context's 640 by 480.
TEST(EventTranslation, WindowEventsBecomeTheMessagesWindowsSends)
{
    const struct
    {
        SDL_Event event;
        FocusTold focus;
        Messages expected;
    } cases[] = {
        {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
         FocusTold::Nothing,
         {{WM_ACTIVATE, WA_ACTIVE, 0}, {WM_SETFOCUS, 0, 0}}},
        {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
         FocusTold::Lost,
         {{WM_ACTIVATE, WA_ACTIVE, 0}, {WM_SETFOCUS, 0, 0}}},
        // Told already (a click activated the window): not told again.
        {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), FocusTold::Gained, {}},
        {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
         FocusTold::Nothing,
         {{WM_ACTIVATE, WA_INACTIVE, 0}, {WM_KILLFOCUS, 0, 0}}},
        {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
         FocusTold::Gained,
         {{WM_ACTIVATE, WA_INACTIVE, 0}, {WM_KILLFOCUS, 0, 0}}},
        {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), FocusTold::Lost, {}},
        // A size nobody in the program asked for ends a user's size loop.
        {WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600),
         FocusTold::Gained,
         {{WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600)}, {WM_EXITSIZEMOVE, 0, 0}}},
        // The program's own size change (here, the device's switch to full screen).
        {WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1280, 1024),
         FocusTold::Gained,
         {{WM_SIZE, SIZE_RESTORED, MAKELPARAM(1280, 1024)}}},
        {WindowEvent(SDL_WINDOWEVENT_MINIMIZED), FocusTold::Gained, {{WM_SIZE, SIZE_MINIMIZED, 0}}},
        {WindowEvent(SDL_WINDOWEVENT_MAXIMIZED),
         FocusTold::Gained,
         {{WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 480)}}},
        {WindowEvent(SDL_WINDOWEVENT_RESTORED),
         FocusTold::Gained,
         {{WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480)}}},
        {WindowEvent(SDL_WINDOWEVENT_CLOSE), FocusTold::Gained, {{WM_CLOSE, 0, 0}}},
        {WindowEvent(SDL_WINDOWEVENT_EXPOSED), FocusTold::Gained, {{WM_PAINT, 0, 0}}},
    };
    for (const auto& c : cases)
    {
        const TranslatedEvent translated = TranslateSdlEvent(c.event, WindowContext(c.focus));
        EXPECT_EQ(MessagesOf(translated), c.expected)
            << "window event " << int(c.event.window.event) << ", focus told " << int(c.focus);
        // sent stays 0 for every window event; only click activation below sets it.
        EXPECT_EQ(translated.sent, 0);
    }
}

// A press on a top-level window whose focus was last told lost first yields WM_ACTIVATE with
// WA_CLICKACTIVE and WM_SETFOCUS, counted in sent as 2. The button message follows if the button
// has one.
TEST(EventTranslation, AClickActivatesATopLevelWindowThatLostTheFocus)
{
    // The activation is sent to the window before the click is queued.
    const Messages activation = {{WM_ACTIVATE, WA_CLICKACTIVE, 0}, {WM_SETFOCUS, 0, 0}};
    const Messages leftDown = {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4)}};
    // Appends second to a copy of first.
    const auto then = [](Messages first, const Messages& second)
    {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    const struct
    {
        FocusTold focus;
        bool topLevel;
        Uint8 button;
        Messages expected;
        int sent;
    } cases[] = {
        {FocusTold::Lost, true, SDL_BUTTON_LEFT, then(activation, leftDown), 2},
        {FocusTold::Lost, true, SDL_BUTTON_RIGHT,
         then(activation, {{WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 4)}}), 2},
        // A button the window gets no message for still activates it.
        {FocusTold::Lost, true, SDL_BUTTON_X1, activation, 2},
        // In front already, or never told otherwise: just the click.
        {FocusTold::Gained, true, SDL_BUTTON_LEFT, leftDown, 0},
        {FocusTold::Nothing, true, SDL_BUTTON_LEFT, leftDown, 0},
        // A child window (the preview inside its host) is not activated.
        {FocusTold::Lost, false, SDL_BUTTON_LEFT, leftDown, 0},
    };
    for (const auto& c : cases)
    {
        InputContext context = WindowContext(c.focus);
        // Overrides the top-level flag that WindowContext sets, for the child window case.
        context.topLevel = c.topLevel;
        const TranslatedEvent translated =
            TranslateSdlEvent(Button(SDL_MOUSEBUTTONDOWN, c.button, 3, 4), context);
        EXPECT_EQ(MessagesOf(translated), c.expected)
            << "button " << int(c.button) << ", focus told " << int(c.focus) << ", top level " << c.topLevel;
        EXPECT_EQ(translated.sent, c.sent);
    }
    // Releasing never activates.
    const auto up =
        TranslateSdlEvent(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 3, 4), WindowContext(FocusTold::Lost));
    // Only the button-up message comes, with no button left held.
    EXPECT_EQ(MessagesOf(up), (Messages{{WM_LBUTTONUP, 0, MAKELPARAM(3, 4)}}));
}

// ProgramSizes holds at most Capacity sizes in the order added. Consume matches a size, forgets it
// and every older one, and returns whether it matched, while Contains only looks. An Add equal to
// the newest entry is dropped, and an Add when full pushes out the oldest.
TEST(EventTranslation, TheProgramsOwnSizesAreForgottenOnceReported)
{
    ProgramSizes sizes;
    // Consume on an empty list returns false.
    EXPECT_FALSE(sizes.Consume(400, 300));
    sizes.Add(SIZE{800, 600});
    sizes.Add(SIZE{1280, 1024});
    EXPECT_TRUE(sizes.Contains(800, 600));
    EXPECT_FALSE(sizes.Contains(600, 800));
    // Reported in order: each report forgets its size.
    EXPECT_TRUE(sizes.Consume(800, 600));
    EXPECT_FALSE(sizes.Contains(800, 600));
    EXPECT_TRUE(sizes.Contains(1280, 1024));
    // A later size reported first forgets the earlier ones with it.
    sizes.Add(SIZE{640, 480});
    // Consuming 640 by 480 also drops the older 1280 by 1024 still held, so count reaches 0.
    EXPECT_TRUE(sizes.Consume(640, 480));
    EXPECT_EQ(sizes.count, 0u);
    // The same size noted twice in a row is one.
    sizes.Add(SIZE{320, 200});
    sizes.Add(SIZE{320, 200});
    EXPECT_EQ(sizes.count, 1u);
    EXPECT_TRUE(sizes.Consume(320, 200));
    EXPECT_FALSE(sizes.Contains(320, 200));
    // Only the newest are kept.
    for (LONG width = 1; width <= static_cast<LONG>(ProgramSizes::Capacity) + 2; ++width)
        sizes.Add(SIZE{width, 10});
    // Starting from an empty list, the loop added widths 1 through Capacity+2, two more than fit.
    // Widths 1 and 2 were pushed out, and 3 through Capacity+2 remain.
    EXPECT_EQ(sizes.count, ProgramSizes::Capacity);
    EXPECT_FALSE(sizes.Contains(1, 10));
    EXPECT_FALSE(sizes.Contains(2, 10));
    EXPECT_TRUE(sizes.Contains(3, 10));
    EXPECT_TRUE(sizes.Contains(static_cast<LONG>(ProgramSizes::Capacity) + 2, 10));
}

// The second and third flags each turn a letter upper case, and they cancel when both are set. The
// second also shifts digits, so '1' gives '!'. The fourth flag gives control codes: 'C', the third
// letter, gives 3. Keys with no character, such as F3 and Shift, give 0.
TEST(EventTranslation, CharactersFollowShiftCapsLockAndControl)
{
    EXPECT_EQ(CharacterForKey('A', false, false, false), 'a');
    EXPECT_EQ(CharacterForKey('A', true, false, false), 'A');
    EXPECT_EQ(CharacterForKey('A', false, true, false), 'A');
    EXPECT_EQ(CharacterForKey('A', true, true, false), 'a');
    EXPECT_EQ(CharacterForKey('C', false, false, true), 3);
    EXPECT_EQ(CharacterForKey('1', true, false, false), '!');
    EXPECT_EQ(CharacterForKey(VK_OEM_1, false, false, false), ';');
    EXPECT_EQ(CharacterForKey(VK_RETURN, false, false, false), '\r');
    EXPECT_EQ(CharacterForKey(VK_F3, false, false, false), 0);
    EXPECT_EQ(CharacterForKey(VK_SHIFT, true, false, false), 0);
}

}  // namespace
