#pragma once
// Quads over a whole render area in pre-transformed vertices: the loading
// picture and the black fades. Drawn without depth test or depth writes and
// without fog, both faces, blended by the opacity.

#include "d3d9.h"
#include "foundation/Rect.h"

class Texture;

// The texture stretched over the area (coordinates 0..1), its alpha times
// opacity.
void DrawScreenImageOver(const Rect& area, Texture* texture, float opacity);
// Black over the area at opacity.
void DrawFadeOver(const Rect& area, float opacity);

// One frame of the loading screen, not yet presented: the device cleared to
// black, then the picture (when there is one) over the area at opacity.
// False when the frame could not begin.
bool DrawLoadingFrame(IDirect3DDevice9* device, const Rect& area, Texture* texture, float opacity);
