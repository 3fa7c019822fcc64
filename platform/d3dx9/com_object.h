#pragma once
// Reference counting shared by the D3DX objects: one reference from the creator, the last
// Release deletes.

#include "windows_base.h"

#include <atomic>

namespace varnholm::d3dx9
{

template <typename Interface>
class ComObject : public Interface
{
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ComObject() = default;
    ~ComObject() override = default;

private:
    std::atomic<ULONG> references_{1};
};

}  // namespace varnholm::d3dx9
