#pragma once
// The Windows platform as this system uses it: kernel, user interface, GDI,
// registry, shell and multimedia timer services, declared over our own
// stand-in implementation.

#include <cstdlib>  // rand and srand: the stand-in supplies the platform's generator

#include "windows_base.h"
#include "winbase.h"
#include "winuser.h"
#include "wingdi.h"
#include "winreg.h"
#include "shellapi.h"
#include "mmsystem.h"
