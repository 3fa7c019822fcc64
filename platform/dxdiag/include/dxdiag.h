#pragma once
// The DxDiag provider: a tree of containers with named properties describing
// the installed DirectX. Made with CoCreateInstance(CLSID_DxDiagProvider).

#include "windows_base.h"
#include "objbase.h"
#include "oleauto.h"

extern const GUID CLSID_DxDiagProvider;
extern const GUID IID_IDxDiagProvider;
extern const GUID IID_IDxDiagContainer;

constexpr DWORD DXDIAG_DX9_SDK_VERSION = 111;

struct DXDIAG_INIT_PARAMS
{
    DWORD dwSize;
    DWORD dwDxDiagHeaderVersion;
    BOOL bAllowWHQLChecks;
    LPVOID pReserved;
};

/// A container: child containers and properties, each by name.
struct IDxDiagContainer : public IUnknown
{
    virtual HRESULT GetNumberOfChildContainers(DWORD* count) = 0;
    /// The name of child index into name (capacity in characters, including the
    /// terminator). E_INVALIDARG for a bad index; DXDIAG_E_INSUFFICIENT_BUFFER
    /// when the name does not fit.
    virtual HRESULT EnumChildContainerNames(DWORD index, LPWSTR name, DWORD capacity) = 0;
    /// A child by name; "A.B" walks down. E_INVALIDARG when there is none.
    virtual HRESULT GetChildContainer(LPCWSTR name, IDxDiagContainer** child) = 0;
    virtual HRESULT GetNumberOfProps(DWORD* count) = 0;
    virtual HRESULT EnumPropNames(DWORD index, LPWSTR name, DWORD capacity) = 0;
    /// A property's value into an initialised variant (clear it after use).
    /// E_INVALIDARG when there is no such property.
    virtual HRESULT GetProp(LPCWSTR name, VARIANT* value) = 0;
};
using PDXDIAGCONTAINER = IDxDiagContainer*;

struct IDxDiagProvider : public IUnknown
{
    /// Gathers the information. E_INVALIDARG for a wrong structure size or
    /// header version.
    virtual HRESULT Initialize(DXDIAG_INIT_PARAMS* parameters) = 0;
    /// The root container; CO_E_NOTINITIALIZED before Initialize.
    virtual HRESULT GetRootContainer(IDxDiagContainer** root) = 0;
};
using PDXDIAGPROVIDER = IDxDiagProvider*;

constexpr HRESULT DXDIAG_E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);
