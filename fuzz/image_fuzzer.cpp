// Feeds arbitrary bytes to the D3DX image decoders (DDS, and the TGA/BMP completeness checks in
// front of stb_image), the colour key and the normal map on whatever decodes.

#include "platform/d3dx9/image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace varnholm::d3dx9;
    std::string error;
    auto decoded = DecodeImage(data, size, &error);
    if (decoded && decoded->Width() <= 256 && decoded->Height() <= 256)
    {
        Image copy = decoded->faces[0][0];
        ApplyColorKey(copy, 0xFF000000);
        ComputeNormalMap(copy, normalmap::kMirrorU, normalmap::kChannelLuminance, 2.0f);
        std::vector<Image> chain = {copy};
        BuildMipChain(chain, FullChainLength(copy.width, copy.height), filter::kBox);
    }
    return 0;
}
