#pragma once
// The base of objects that receive the application window's messages.

#include "windows.h"

class MessageListener
{
public:
    MessageListener() = default;
    MessageListener(const MessageListener&) = delete;
    MessageListener& operator=(const MessageListener&) = delete;
    // Leaves the application's registry.
    virtual ~MessageListener();

    // Called for every message before the application handles it; the result is ignored.
    virtual LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

    // Joins the application's registry; false without an application.
    bool Register();
};
