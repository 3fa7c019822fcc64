#pragma once
// How the texture-file loaders hand a decoded level to a texture without a
// lock: the level's bytes go to the texture's storage as they are, with no
// copy in between.

#include "d3d9.h"

#include <cstddef>

namespace varnholm::d3d9
{

// Writes level `level` of face `face` (0 for a 2D texture, a D3DCUBEMAP_FACES
// value for a cube texture) from `size` bytes in the level's own format, rows
// packed: what locking the whole level, writing every byte and unlocking do.
// D3DERR_INVALIDCALL for a texture this stand-in did not make, a face or
// level it does not have, a locked level or a size that is not the level's.
HRESULT FillTextureLevel(IDirect3DBaseTexture9* texture, UINT face, UINT level, const void* bytes,
                         std::size_t size);

}  // namespace varnholm::d3d9
