/*
 * Blocking pumps for the preview window: one dispatches until a shared flag clears, the other
 * until a quit callback, WM_QUIT or a GetMessage error.
 */
#include "saver/PreviewMessages.h"

void WaitForPreviewTimer(HWND window, const bool& waiting)
{
    MSG message{};
    while (waiting)
    {
        const BOOL got = GetMessageA(&message, window, 0, 0);
        if (got == 0)
        {
            // Puts back the WM_QUIT just taken, so the run's later loop ends too.
            PostQuitMessage(0);
            return;
        }
        if (got < 0)
        {
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void RunPreviewMessages(HWND window, const std::function<bool()>& quitting)
{
    MSG message{};
    while (GetMessageA(&message, window, 0, 0) > 0)
    {
        if (quitting())
        {
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
