/*
 * Joins and leaves the current application's device-object registry; both calls do nothing without
 * an application, and destruction always leaves.
 */
#include "device/DeviceObject.h"

#include "device/Application.h"

DeviceObject::~DeviceObject()
{
    Unregister();
}

bool DeviceObject::Register()
{
    if (CurrentApplication == nullptr)
        return false;
    CurrentApplication->AddDeviceObject(this);
    return CurrentDevice != nullptr;
}

void DeviceObject::Unregister()
{
    if (CurrentApplication != nullptr)
        CurrentApplication->RemoveDeviceObject(this);
}
