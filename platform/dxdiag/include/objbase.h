#pragma once
// The component object runtime: initialisation and in-process object creation.
// The only creatable class is the DxDiag provider.

#include "windows_base.h"
#include "oleauto.h"

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | 0x10;

constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

/// Initialises the runtime on this thread: S_OK the first time, S_FALSE when it
/// already was. Each successful call is matched by one CoUninitialize.
HRESULT CoInitialize(LPVOID reserved);
/// Undoes one successful CoInitialize on this thread.
void CoUninitialize();
/// Makes an object of a registered class: CO_E_NOTINITIALIZED before
/// CoInitialize, REGDB_E_CLASSNOTREG for an unknown class or context,
/// CLASS_E_NOAGGREGATION with an outer object, E_NOINTERFACE for an interface
/// the object does not have. *result is null on failure.
HRESULT CoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID interfaceId,
                         LPVOID* result);
