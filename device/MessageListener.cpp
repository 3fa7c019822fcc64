/*
 * Adds a listener to the current application's registry and removes it on destruction; each step
 * is skipped without an application.
 */
#include "device/MessageListener.h"

#include "device/Application.h"

MessageListener::~MessageListener()
{
    if (CurrentApplication != nullptr)
        CurrentApplication->RemoveListener(this);
}

bool MessageListener::Register()
{
    if (CurrentApplication == nullptr)
        return false;
    CurrentApplication->AddListener(this);
    return true;
}
