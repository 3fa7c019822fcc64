#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "SceneWriter.h"
#include "UdfWriter.h"
#include "VillageModel.h"

namespace varnholm::media
{

// One material of the village scene.
struct ExportedMaterial
{
    std::string name;     // "M07_plaster", "GlowAdd"
    std::string texture;  // base texture
    SurfaceKind kind = SurfaceKind::LightMapped;
    int page = -1;        // light-map page, -1 for one-layer materials
    bool twoSided = false;
    bool additive = false;  // the lamp glow
    bool backdrop = false;
    std::string bumpTexture;
    float bumpAmount = 0;
};

// One mesh node as it goes into the file.
struct ExportedMesh
{
    std::string group;  // the root child holding it, empty when it is a root child itself
    std::string name;
    size_t material = 0;
    SceneMesh mesh;
    std::array<float, 16> nodeTM{};  // translation only; identity for village meshes
    bool marker = false;             // a lamp marker: never drawn
};

struct SceneFigures
{
    size_t triangles = 0, vertices = 0, meshNodes = 0, materials = 0;
    uint64_t cacheBytes = 0;  // as the geometry cache counts them
};

struct ExportedScene
{
    std::vector<ExportedMaterial> materials;
    std::vector<ExportedMesh> meshes;
    std::vector<std::string> groups;  // root children that group meshes, in order
    SceneFigures figures;
};

struct SnowSettings
{
    std::string texture;
    std::string startColor[4];  // a, r, g, b
};

// Names the materials and meshes of the model and lays out the scene. Checks the naming rules
// (no name reads as a blend operation, "Lamp" and "Plane" only where they mark lamps and
// planes, names unique without regard to letter case) and throws std::runtime_error on a breach.
ExportedScene ExportScene(const VillageModel& model, int pages, const std::string& glowTexture);

// The file's tree: "Materials" and "Children" (groups with their meshes, the lamp markers, the
// backdrop planes and the snow generator).
UdfNode SceneFileTree(const ExportedScene& scene, const SnowSettings& snow);
// The scene's "SnowGenerator" node: the particle emitter of the falling snow.
UdfNode SnowGeneratorNode(const SnowSettings& snow);

// The word a material of that texture is named by ("plaster" for "plaster_red.jpg"); throws
// for a texture the list does not know.
std::string MaterialWord(const std::string& texture);
// True when a name would be read as a blend operation by the engine (it contains "lightmap",
// "modulate", "add" or "chrome" in any letter case).
bool ReadsAsBlend(const std::string& name);

}  // namespace varnholm::media
