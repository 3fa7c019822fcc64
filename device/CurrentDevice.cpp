/*
 * Defines the two process-wide pointers, both starting null.
 */
#include "device/CurrentDevice.h"

Application* CurrentApplication = nullptr;
IDirect3DDevice9* CurrentDevice = nullptr;
