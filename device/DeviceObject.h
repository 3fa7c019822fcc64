#pragma once
// The base of every object that owns Direct3D resources. Registered objects
// are told to drop their resources before a device reset (Invalidate) and to
// make them again afterwards (Restore); the two calls alternate.

class DeviceObject
{
public:
    DeviceObject() = default;
    DeviceObject(const DeviceObject&) = delete;
    DeviceObject& operator=(const DeviceObject&) = delete;
    // Leaves the application's registry.
    virtual ~DeviceObject();

    virtual bool Restore() { return true; }
    virtual bool Invalidate() { return true; }

    // Joins the application's registry (once, however often called). False
    // without an application; otherwise whether a device exists already, so
    // that the caller makes its resources now or waits for the first Restore.
    bool Register();
    void Unregister();
};
