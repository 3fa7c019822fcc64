#pragma once
// The thread's message queue: posted messages, the quit request, paint
// requests and timers, fed from SDL events and injected keys.

#include "event_translation.h"
#include "windows.h"

namespace varnholm::win32
{

// Queues a message for a window (or the thread, window null) without checks.
void EnqueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Hands an input message to the queue (when a window takes it) and to the
// input subscribers.
void DeliverInput(HWND window, const WindowMessage& message, DWORD time, int relativeX, int relativeY);

// Hands an input message to the input subscribers only (a message the
// window is sent directly).
void NotifyInputSubscribers(HWND window, const WindowMessage& message, DWORD time, int relativeX,
                            int relativeY);

// Moves every pending SDL event into the queue.
void PumpSdlEvents();

// Forgets the timers of a window being destroyed.
void DropWindowTimers(HWND window);

// The state of a virtual key as the thread's messages have reported it.
bool IsVirtualKeyDown(BYTE virtualKey);

// Waits until an SDL event arrives, a timer is due or `sliceMs` pass.
void WaitForEvents(DWORD sliceMs);

}  // namespace varnholm::win32
