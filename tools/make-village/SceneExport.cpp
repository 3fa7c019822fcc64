/*
 * Turns a VillageModel into an ExportedScene and then into a UdfNode file tree. ExportScene merges
 * each part's patches, page by page, into meshes through MeshCollector, sharing materials keyed by
 * texture, page and kind. It then adds one additive glow material with a marker quad per lamp,
 * plus one material and one plane per backdrop quad. Finally it checks node and material names
 * against the naming rules and totals SceneFigures. SceneFileTree writes the materials, one group
 * node per group holding that group's meshes, the ungrouped meshes with their node transforms, and
 * the snow emitter last.
 */
#include "SceneExport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

namespace varnholm::media
{
namespace
{

constexpr size_t kMaxMeshVertices = 32767;  // past this the cache counts 32-bit indices

// Characters go through unsigned char because tolower is undefined for negative values other than
// EOF.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

struct VertexEqual
{
    bool operator()(const SceneVertex& a, const SceneVertex& b) const
    {
        return a.position == b.position && a.normal == b.normal && a.uv == b.uv && a.lightUv == b.lightUv &&
               a.tangent == b.tangent && a.binormal == b.binormal;
    }
};

// FNV-1a over the vertex's raw bytes, used with VertexEqual to share identical vertices.
struct VertexHash
{
    size_t operator()(const SceneVertex& v) const
    {
        size_t h = 1469598103934665603ull;
        const auto* bytes = reinterpret_cast<const unsigned char*>(&v);
        for (size_t i = 0; i < sizeof(SceneVertex); ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
        return h;
    }
};

// Appends patches to meshes of at most kMaxMeshVertices vertices, sharing equal vertices.
class MeshCollector
{
public:
    // Starts the first mesh at once so meshes_.back() is always valid in Add.
    explicit MeshCollector(bool bump) : bump_(bump) { Start(); }

    void Add(const Patch& patch)
    {
        // Tests the patch's full vertex count, which bounds the vertices it can add, so a mesh
        // never passes the limit unless a single patch does; shared vertices may close a mesh
        // early.
        if (meshes_.back().vertices.size() + patch.vertices.size() > kMaxMeshVertices)
            Start();
        SceneMesh& mesh = meshes_.back();
        for (uint32_t index : patch.indices)
        {
            const SceneVertex& v = patch.vertices[index];
            // A vertex seen before in this mesh reuses its index; a new one takes the next slot.
            // Patch vertices that no index references are never copied.
            const auto [at, added] = lookup_.emplace(v, uint32_t(mesh.vertices.size()));
            if (added)
                mesh.vertices.push_back(v);
            mesh.indices.push_back(at->second);
        }
    }

    std::vector<SceneMesh> Take()
    {
        // Drops the last mesh when it received no indices, as when no patch was added. meshes_ is
        // moved out, so the collector is spent afterward.
        if (meshes_.back().indices.empty())
            meshes_.pop_back();
        return std::move(meshes_);
    }

private:
    void Start()
    {
        meshes_.emplace_back();
        meshes_.back().bump = bump_;
        // Indices refer to the current mesh only, so the lookup must start empty for each new
        // mesh.
        lookup_.clear();
    }

    bool bump_;
    std::vector<SceneMesh> meshes_;
    std::unordered_map<SceneVertex, uint32_t, VertexHash, VertexEqual> lookup_;
};

SceneMesh Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& normal)
{
    SceneMesh mesh;
    const Vec3 corners[4] = {a, b, c, d};
    // Corner a gets UV (0, 1), b (1, 1), c (1, 0) and d (0, 0).
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i)
    {
        SceneVertex v;
        v.position = {corners[i].x, corners[i].y, corners[i].z};
        v.normal = {normal.x, normal.y, normal.z};
        v.uv = {uvs[i][0], uvs[i][1]};
        mesh.vertices.push_back(v);
    }
    // Chooses the winding whose first triangle's cross product points along normal.
    if (Dot(Cross(b - a, c - a), normal) >= 0)
        mesh.indices = {0, 1, 2, 0, 2, 3};
    else
        mesh.indices = {0, 2, 1, 0, 3, 2};
    return mesh;
}

}  // namespace

std::string MaterialWord(const std::string& texture)
{
    // The first prefix that the texture name starts with wins, so longer names such as roofsnow,
    // churchdoor and pineshade must come before snow, door and pine.
    static const std::vector<std::pair<std::string, std::string>> words = {
        {"roofsnow", "roof"},   {"snow", "snow"},      {"street", "street"},   {"cobbles", "cobble"},
        {"churchstone", "stone"}, {"plaster", "plaster"}, {"planks", "timber"}, {"wood", "wood"},
        {"brick", "brick"},     {"slate", "slate"},    {"iron", "iron"},       {"pineshade", "needles"},
        {"pine", "pine"},       {"bark", "bark"},      {"churchdoor", "door"}, {"door", "door"},
        {"window", "window"},   {"stained", "glass"},  {"lantern", "lantern"}, {"backdrop", "backdrop"},
    };
    for (const auto& [prefix, word] : words)
        if (texture.rfind(prefix, 0) == 0)
            return word;
    // Any texture without a known prefix stops the export.
    throw std::runtime_error("no material word for texture " + texture);
}

bool ReadsAsBlend(const std::string& name)
{
    const std::string lower = Lower(name);
    // A case-insensitive substring test, so any name containing one of these words anywhere
    // counts.
    for (const char* word : {"lightmap", "modulate", "add", "chrome"})
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

ExportedScene ExportScene(const VillageModel& model, int pages, const std::string& glowTexture)
{
    ExportedScene scene;
    auto nextName = [&](const std::string& texture) {
        char name[64];
        // For example, the third material on a brick texture becomes M03_brick.
        std::snprintf(name, sizeof name, "M%02zu_%s", scene.materials.size() + 1, MaterialWord(texture).c_str());
        return std::string(name);
    };
    // Parts that share texture, page and kind share one material.
    std::map<std::tuple<std::string, int, int>, size_t> materialIndex;  // texture, page, kind
    auto material = [&](const Part& part, int page) {
        const auto key = std::make_tuple(part.texture, page, int(part.kind));
        const auto found = materialIndex.find(key);
        if (found != materialIndex.end())
            return found->second;
        ExportedMaterial m;
        m.name = nextName(part.texture);
        m.texture = part.texture;
        m.kind = part.kind;
        // Glass never gets a light-map page.
        m.page = part.kind == SurfaceKind::Glass ? -1 : page;
        m.bumpTexture = part.bumpTexture;
        m.bumpAmount = part.bumpAmount;
        scene.materials.push_back(m);
        materialIndex[key] = scene.materials.size() - 1;
        return scene.materials.size() - 1;
    };
    (void)pages;

    // Group meshes: one per (group, material), in the order the parts were made.
    std::map<std::string, size_t> groupOrder;
    for (const Part& part : model.parts)
    {
        // Groups are listed in the order they first appear.
        if (!groupOrder.count(part.group))
        {
            groupOrder[part.group] = scene.groups.size();
            scene.groups.push_back(part.group);
        }
        // One collector per page, in ascending page order; glass patches all fall under page -1.
        std::map<int, MeshCollector> byPage;
        for (const Patch& patch : part.patches)
        {
            if (patch.indices.empty())
                continue;
            const int page = part.kind == SurfaceKind::Glass ? -1 : patch.page;
            // The collector is created, with bump set for Bump parts, only the first time a page
            // appears.
            byPage.try_emplace(page, part.kind == SurfaceKind::Bump).first->second.Add(patch);
        }
        for (auto& [page, collector] : byPage)
        {
            const size_t m = material(part, page);
            int piece = 0;
            for (SceneMesh& mesh : collector.Take())
            {
                ExportedMesh exported;
                exported.group = part.group;
                // The first mesh gets no suffix; piece is incremented before the suffix is built,
                // so later meshes get _2, _3 and so on.
                const std::string suffix = piece++ == 0 ? "" : "_" + std::to_string(piece);
                // The mesh name uses the material name only up to its first underscore. For
                // example, group House1 with M03_brick gives House1_M03, then House1_M03_2.
                exported.name = part.group + "_" + scene.materials[m].name.substr(0, scene.materials[m].name.find('_')) +
                                suffix;
                exported.material = m;
                exported.mesh = std::move(mesh);
                // Part meshes are already in world space, so their node transform is the identity.
                exported.nodeTM = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                scene.meshes.push_back(std::move(exported));
            }
        }
    }

    // Lamp markers: one shared material; each a 2 x 2 quad about its node's origin.
    ExportedMaterial glow;
    glow.name = "GlowAdd";
    glow.texture = glowTexture;
    glow.kind = SurfaceKind::Glass;
    glow.additive = true;
    scene.materials.push_back(glow);
    const size_t glowIndex = scene.materials.size() - 1;
    for (const LampMarker& lamp : model.lamps)
    {
        ExportedMesh marker;
        marker.name = lamp.name;
        marker.material = glowIndex;
        marker.marker = true;
        // A 2 x 2 quad in the xy plane facing -z, centred on the node origin; the node transform
        // carries it to the lamp.
        marker.mesh = Quad(Vec3(-1, -1, 0), Vec3(1, -1, 0), Vec3(1, 1, 0), Vec3(-1, 1, 0), Vec3(0, 0, -1));
        marker.nodeTM = TranslationMatrix(lamp.position.x, lamp.position.y, lamp.position.z);
        scene.meshes.push_back(std::move(marker));
    }

    // Backdrop planes, each placed at its middle.
    int number = 1;
    for (const BackdropQuad& quad : model.backdrop)
    {
        ExportedMaterial m;
        m.name = nextName(quad.texture);
        m.texture = quad.texture;
        m.kind = SurfaceKind::Glass;
        m.twoSided = true;
        m.backdrop = true;
        scene.materials.push_back(m);
        const Vec3 centre = (quad.left + quad.right) * 0.5f + Vec3(0, (quad.bottom + quad.top) / 2, 0);
        // Points horizontally from the plane's centre toward the vertical axis through the origin.
        const Vec3 normal = Normalize(Vec3(-centre.x, 0, -centre.z));
        ExportedMesh plane;
        plane.name = "BackdropPlane_" + std::to_string(number++);
        plane.material = scene.materials.size() - 1;
        // Corners are made relative to the centre, and the node transform moves them back.
        plane.mesh = Quad(Vec3(quad.left.x, quad.bottom, quad.left.z) - centre,
                          Vec3(quad.right.x, quad.bottom, quad.right.z) - centre,
                          Vec3(quad.right.x, quad.top, quad.right.z) - centre,
                          Vec3(quad.left.x, quad.top, quad.left.z) - centre, normal);
        plane.nodeTM = TranslationMatrix(centre.x, centre.y, centre.z);
        scene.meshes.push_back(std::move(plane));
    }

    // The naming rules.
    std::set<std::string> names;
    // Names must be non-empty, must not start with ~, and must be unique regardless of case.
    auto claim = [&](const std::string& name) {
        if (name.empty() || name[0] == '~' || !names.insert(Lower(name)).second)
            throw std::runtime_error("scene node name \"" + name + "\" is empty, starts with ~ or is not unique");
    };
    // Reserved for the emitter node that SceneFileTree appends.
    claim("SnowGenerator");
    for (const std::string& group : scene.groups)
        claim(group);
    for (const ExportedMesh& mesh : scene.meshes)
    {
        claim(mesh.name);
        // Only markers may contain Lamp, and only meshes named BackdropPlane_ may contain Plane;
        // both tests are case-sensitive.
        const bool lamp = mesh.name.find("Lamp") != std::string::npos;
        const bool plane = mesh.name.find("Plane") != std::string::npos;
        if (lamp != mesh.marker || plane != (mesh.name.rfind("BackdropPlane_", 0) == 0))
            throw std::runtime_error("node \"" + mesh.name + "\" would be taken for a lamp or plane");
    }
    for (const std::string& group : scene.groups)
        if (group.find("Lamp") != std::string::npos || group.find("Plane") != std::string::npos)
            throw std::runtime_error("group \"" + group + "\" would be taken for a lamp or plane");
    // Only additive materials may read as a blend: GlowAdd contains add and is additive, so it
    // passes.
    for (const ExportedMaterial& m : scene.materials)
        if (ReadsAsBlend(m.name) != m.additive)
            throw std::runtime_error("material name \"" + m.name + "\" reads as a blend operation");

    SceneFigures& figures = scene.figures;
    figures.materials = scene.materials.size();
    for (const ExportedMesh& mesh : scene.meshes)
    {
        const SceneMesh& m = mesh.mesh;
        ++figures.meshNodes;
        figures.triangles += m.indices.size() / 3;
        figures.vertices += m.vertices.size();
        // Counts 40 bytes per vertex, 72 more per vertex for bump meshes, and 2 bytes per index,
        // or 4 once a mesh has 32768 vertices.
        figures.cacheBytes += m.vertices.size() * 40 + (m.bump ? m.vertices.size() * 72 : 0) +
                              m.indices.size() * (m.vertices.size() >= 32768 ? 4 : 2);
    }
    return scene;
}

UdfNode SnowGeneratorNode(const SnowSettings& snow)
{
    // The four start colour strings serve as both the start and end colour.
    const std::vector<std::string> color(snow.startColor, snow.startColor + 4);
    return SceneGroupNode("SnowGenerator", {{"NodeType", "ParticleEmitter"},
                                            {"Texture", snow.texture},
                                            {"Lit", "0"},
                                            {"ZWrite", "0"},
                                            {"EmitDir", std::vector<std::string>{"0", "-1", "0"}},
                                            {"StartSpeed", std::vector<std::string>{"0.08", "0.15"}},
                                            {"DirDeviation", "0.3"},
                                            {"Acceleration", std::vector<std::string>{"0", "0", "0"}},
                                            {"ParticleSize", std::vector<std::string>{"0.4", "1"}},
                                            {"ParticleLife", "20000"},
                                            {"SpawnArea", std::vector<std::string>{"0", "300"}},
                                            {"IterationAccuracy", "1"},
                                            {"StartColor", color},
                                            {"EndColor", color}});
}

UdfNode SceneFileTree(const ExportedScene& scene, const SnowSettings& snow)
{
    UdfNode root = UdfNode::Directory("", "");
    UdfNode& materials = root.AddDirectory("Materials", "");
    for (const ExportedMaterial& m : scene.materials)
    {
        // Glass, backdrop and glow materials become single-layer materials; only backdrops are
        // two-sided.
        if (m.kind == SurfaceKind::Glass)
        {
            materials.Add(SingleLayerMaterial(m.name, m.texture, m.twoSided, false));
            continue;
        }
        char page[32];
        // The page number names the light-map file. For example, page 3 gives lm03.png.
        std::snprintf(page, sizeof page, "lm%02d.png", m.page);
        materials.Add(LightMappedMaterial(m.name, m.texture, page, m.bumpTexture, m.bumpAmount));
    }
    UdfNode& children = root.AddDirectory("Children", "");
    const PropList unlit = {{"Lit", "0"}};
    std::map<std::string, size_t> groupSlot;
    for (const std::string& group : scene.groups)
    {
        // Records each group's position among the children so its meshes can be found again below.
        groupSlot[group] = children.Children().size();
        children.Add(SceneGroupNode(group, unlit));
    }
    for (const ExportedMesh& mesh : scene.meshes)
    {
        const ExportedMaterial& m = scene.materials[mesh.material];
        // Grouped meshes get only Lit 0 and no node transform; their transform is the identity
        // anyway.
        if (!mesh.group.empty())
        {
            UdfNode& group = children.Children()[groupSlot[mesh.group]];
            UdfNode* list = group.Find("Children");
            if (!list)
                list = &group.AddDirectory("Children", "");
            list->Add(SceneMeshNode(mesh.name, m.name, mesh.mesh, unlit));
            continue;
        }
        PropList props;
        // Only ungrouped meshes reach this point: lamp markers draw additively, and backdrop
        // planes go by alpha order; neither writes depth.
        if (mesh.marker)
            props = {{"Lit", "0"}, {"ZWrite", "0"}, {"Blend", "additive"}};
        else
            props = {{"AlphaOrder", "1"}, {"ZWrite", "0"}, {"Lit", "0"}};
        children.Add(SceneMeshNode(mesh.name, m.name, mesh.mesh, props, mesh.nodeTM.data()));
    }
    // Appended after every other node, under the name reserved in ExportScene.
    children.Add(SnowGeneratorNode(snow));
    return root;
}

}  // namespace varnholm::media
