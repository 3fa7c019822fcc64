#pragma once
// Reference counting as COM does it, shared by the platform layer's objects:
// the creator holds the first reference and the last Release deletes.

#include <atomic>

#include "windows_base.h"

namespace varnholm::win32
{

// QueryInterface answers IUnknown and, when one is given, the object's own
// interface id; every other id gets E_NOINTERFACE.
template <typename Interface>
class ComObject : public Interface
{
public:
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || (interfaceId_ && riid == *interfaceId_))
        {
            AddRef();
            *object = static_cast<Interface*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    explicit ComObject(const IID* interfaceId = nullptr) : interfaceId_(interfaceId) {}
    ~ComObject() override = default;

private:
    const IID* const interfaceId_;
    std::atomic<ULONG> references_{1};
};

}  // namespace varnholm::win32
