#pragma once
// One loaded "UDF Binary 1.0" scene file turned into a tree of scene nodes
// with their renderables, materials, transforms and lights: the village and
// the sky box are each one.
//
// The file is read whole into a data tree; the loader copies or takes over
// what it needs and frees the tree before Load returns. Loading into a scene
// that already holds nodes reuses nodes of the same name under the same
// parent and adds the rest.
//
// Root keys of a scene file:
//   "AmbColor"   colour: the light set's ambient colour
//   "Materials"  one child per material (its name is the library key): either
//                a directory "Materials" of sub-materials, each with
//                "MaterialSubId" (int 0..7, the layer) and the material keys,
//                or the material keys of a single layer
//   "Cameras"    node definitions loaded under the cameras root
//   "Lights"     one child per light: type "PointLight", "SpotLight" or
//                "DirLight"; "NodeTM", "ObjectTM" (world = ObjectTM x NodeTM),
//                "Diffuse", "AttStart" (attenuation 1 / AttStart when not 0),
//                "AttEnd" (range), "HotSpot" and "FallOff" (spot cone angles)
//   "Children"   node definitions loaded under the main root
// Node definition: its name ("~" first marks an occlusion candidate) and type
// ("Mesh", "Shape", "Bone", "Node", ...); "Props" (node properties, inherited
// from ancestor definitions), "NodeTM" and "ObjectTM" (the node's placement
// and its renderable's offset), "Bounds" (an explicit local box),
// "Animation" (key tracks), "Children"; mesh, material and shape keys are
// read by the content loaders (SceneMaterials.cpp, SceneMeshes.cpp,
// SceneShapes.cpp; the mesh keys in MeshKeys.h).

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "data/DataNode.h"
#include "data/FileRef.h"
#include "data/SearchPath.h"
#include "foundation/List.h"
#include "foundation/Matrix.h"
#include "foundation/OrderedMap.h"
#include "foundation/String.h"
#include "render/LightSet.h"
#include "render/MaterialLibrary.h"
#include "render/MaterialSet.h"
#include "scene/SceneLoadOptions.h"
#include "scene/SceneNode.h"

class Light;
class MeshData;
class SceneObject;
class SkinnedMeshRenderable;
struct Material;
struct SkinRecord;

class Scene
{
public:
    // Node name to the mesh made for it; the scene owns the meshes.
    using MeshDataMap = OrderedMap<String, MeshData*>;

    // Empty: no file is touched.
    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // The roots (and with them every renderable) go before the meshes they draw.
    virtual ~Scene();

    // Loads the file into the scene; options, when given, replace the scene's.
    // False when the file cannot be opened or read, or when a skinned mesh
    // names a bone the scene lacks; what was loaded stays. A damaged part of
    // the file (a mesh, a texture, a light) loses only that part.
    bool Load(FileRef file, const SceneLoadOptions* options);

    SceneNode* GetRoot() { return &root_; }
    SceneNode* GetBonesRoot() { return &bonesRoot_; }
    SceneNode* GetCamerasRoot() { return &camerasRoot_; }
    MaterialLibrary& GetMaterialLibrary() { return materialLibrary_; }
    const MaterialSet& GetDefaultMaterial() const { return defaultMaterial_; }
    SearchPath& GetSearchPath() { return searchPath_; }
    const SceneLoadOptions& GetLoadOptions() const { return loadOptions_; }
    const MeshDataMap& GetMeshes() const { return meshes_; }
    LightSet& GetLights() { return lights_; }
    // The skinned renderables made while loading, in creation order.
    const List<SkinnedMeshRenderable*>& GetSkinnedRenderables() const { return skinned_; }
    // The skin records of the skinned meshes, in loading order.
    const std::vector<std::unique_ptr<SkinRecord>>& GetSkins() const { return ownedSkins_; }

    // The node's renderable for a loaded mesh: the node's material states
    // applied over the mesh's material (the node's own when null), buffer
    // usages from "Usage", a skinned renderable when skin is given. A
    // renderable the node held before is destroyed. True.
    virtual bool CreateMeshRenderable(const DataNode& definition, SceneNode& node, const MaterialSet* material,
                                      MeshData* mesh, SkinRecord* skin);
    // Adds the light (adopted) to the scene's light set. True.
    virtual bool AddLight(const DataNode& definition, Light* light);
    // Registers the file's transforms as the node's pose of the load options'
    // animation name, applied at once when it is the node's only pose. True.
    virtual bool SetNodeTransform(const DataNode& definition, SceneNode& node, const Matrix& nodeTM,
                                  const Matrix& objectTM);

protected:
    // Loader steps, in the order Load runs them.
    bool LoadMaterials(const DataNode& materials);
    // Stops at an unknown light type or a placement that cannot be taken
    // apart; the lights before it stay. False then.
    bool LoadLights(const DataNode& lights);
    bool LoadNode(const DataNode& definition, SceneNode& parent);
    bool LoadNodeTransform(const DataNode& definition, SceneNode& node);
    // The node or a node of its subtree has the type name "Bone"; a match
    // leaves every map's cursor on its way on the child that led to it.
    static bool HasBone(SceneNode& node);
    void ComputeBoneOffsets(SceneNode& node, const Matrix& parentWorld);

    // Node content.
    void LoadMaterial(const DataNode& definition, Material& layer);
    // The node's material becomes set (the node's own when null) with the
    // "Props" states applied, its layers combined. True.
    bool LoadMaterialStates(const DataNode& definition, SceneNode& node, const MaterialSet* set);
    // False (nothing made) when a mesh key is missing or unsound.
    bool LoadMesh(const DataNode& definition, SceneNode& node);
    // False only without "Lines".
    bool LoadShape(const DataNode& definition, SceneNode& node);
    bool LoadAnimation(const DataNode& definition, SceneNode& node);

private:
    void LoadTextureMap(const DataNode& map, Material& layer);
    Texture* RequestTexture(const String& fileName, bool cube);
    bool LoadBumpMap(const DataNode& map, const String& fileName, TextureBinding& binding);
    void LoadLayers(const DataNode& definition, MaterialSet& set);
    void MoveBoneSubtrees();
    // Makes renderable the node's and destroys the one it held (a skinned
    // one leaves the skinned list first).
    void ReplaceRenderable(SceneNode& node, SceneObject* renderable);
    void DestroyRenderable(SceneObject* renderable);
    // A block made with new[] holding the node's data: the tree's own block,
    // taken over, when only one place in the file lists the node, else a copy.
    std::uint8_t* TakeData(DataNode& node);

    MaterialLibrary materialLibrary_;
    SearchPath searchPath_;
    MaterialSet defaultMaterial_;
    SceneLoadOptions loadOptions_;
    // Owned geometry and skins; declared before the roots, so that every
    // renderable is gone before what it draws.
    std::vector<std::unique_ptr<MeshData>> ownedMeshes_;
    std::vector<std::unique_ptr<SkinRecord>> ownedSkins_;
    SceneNode camerasRoot_;
    SceneNode root_;
    SceneNode bonesRoot_;
    MeshDataMap meshes_;
    LightSet lights_;
    List<SkinnedMeshRenderable*> skinned_;
    // While loading: data nodes that more than one place in the file reaches.
    std::unordered_set<const DataNode*> sharedData_;
};
