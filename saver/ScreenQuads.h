#pragma once
// Quads over a whole render area in pre-transformed vertices: the loading
// picture and the black fades. Drawn without depth test or depth writes and
// without fog, both faces, blended by the opacity.

#include "foundation/Rect.h"

class Texture;

// The texture stretched over the area (coordinates 0..1), its alpha times
// opacity.
void DrawScreenImageOver(const Rect& area, Texture* texture, float opacity);
// Black over the area at opacity.
void DrawFadeOver(const Rect& area, float opacity);
