// The component object runtime: per-thread initialisation and creation of the
// one registered class, the DxDiag provider.

#include "objbase.h"
#include "dxdiag.h"
#include "platform/dxdiag/provider.h"

namespace
{
// Count of CoInitialize calls on this thread not yet undone by CoUninitialize. CoCreateInstance
// refuses to create anything on a thread where it is zero.
thread_local int initialisations = 0;
}

HRESULT CoInitialize(LPVOID)
{
    // The comparison uses the value before the increment, so the first call on a thread gives S_OK
    // and each later call gives S_FALSE. Every call still adds one.
    return initialisations++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // Calls beyond the count are ignored, so the count never goes below zero.
    if (initialisations > 0)
    {
        --initialisations;
    }
}

HRESULT CoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId, LPVOID* result)
{
    if (!result)
    {
        return E_POINTER;
    }
    *result = nullptr;
    if (initialisations == 0)
    {
        return CO_E_NOTINITIALIZED;
    }
    if (classId != CLSID_DxDiagProvider || (context & CLSCTX_INPROC_SERVER) == 0)
    {
        return REGDB_E_CLASSNOTREG;
    }
    if (outer)
    {
        return CLASS_E_NOAGGREGATION;
    }
    IUnknown* provider = varnholm::dxdiag::MakeProvider();
    if (!provider)
    {
        return E_OUTOFMEMORY;
    }
    const HRESULT found = provider->QueryInterface(interfaceId, result);
    // Under the COM rule that QueryInterface adds its own reference on success, this Release
    // leaves the caller's pointer as the only one.
    provider->Release();
    return found;
}
