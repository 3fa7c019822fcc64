#pragma once
// The D3DX utility library.

#include "d3dx9math.h"
