#pragma once
// Kernel objects behind HANDLE values: open files and events. A handle is
// only ever used after it was found in the table, so a stale or invented
// handle is refused instead of being followed.

#include <memory>

#include "windows.h"

namespace varnholm::win32
{

class KernelObject
{
public:
    virtual ~KernelObject() = default;
};

// Adds an object to the table; its address is the handle.
HANDLE AddKernelObject(std::unique_ptr<KernelObject> object);
// The object of a handle when it is live and of type T, else null.
template <typename T>
T* FindKernelObject(HANDLE handle);
KernelObject* FindAnyKernelObject(HANDLE handle);
// Removes and destroys the object; false for an unknown handle.
bool CloseKernelObject(HANDLE handle);

template <typename T>
T* FindKernelObject(HANDLE handle)
{
    return dynamic_cast<T*>(FindAnyKernelObject(handle));
}

}  // namespace varnholm::win32
