// Loads arbitrary bytes as a scene file, without a device: the scene loader
// must survive whatever the reader lets through (damaged mesh keys, skins,
// matrices, materials, shapes, animation keys, particle properties).
#include <cstddef>
#include <cstdint>

#include "data/FileRef.h"
#include "scene/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FileRef file;
    file.kinds = FileRef::KindMemory;
    file.block = {data, static_cast<int32_t>(size)};
    Scene scene;
    scene.Load(file, nullptr);
    return 0;
}
