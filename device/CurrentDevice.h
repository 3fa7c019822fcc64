#pragma once
// The process-wide pointers to the one Application and to the current
// Direct3D device; null outside their lifetimes. Users do nothing while null.

#include "d3d9.h"

class Application;

extern Application* CurrentApplication;
extern IDirect3DDevice9* CurrentDevice;
