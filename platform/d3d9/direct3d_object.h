#pragma once
// Reference counting for the Direct3D objects: the platform layer's shared COM
// counting, with a QueryInterface that hands out no interface at all (these
// objects are reached only through the pointers the API itself returns).

#include "platform/win32/com_object.h"

namespace varnholm::d3d9
{

template <class Interface>
class Direct3DObject : public win32::ComObject<Interface>
{
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object != nullptr)
            *object = nullptr;
        return E_NOINTERFACE;
    }

protected:
    Direct3DObject() = default;
    ~Direct3DObject() override = default;
};

}  // namespace varnholm::d3d9
