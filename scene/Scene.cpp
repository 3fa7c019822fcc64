/*
 * Builds a scene from a scene file read into a data tree. It loads the ambient colour, materials,
 * cameras, lights and the node hierarchy, in that order, then prepares skinning. LoadNode creates
 * or reuses scene nodes by name, fills their properties, renderable, pose, bounds, mesh and
 * animation, and recurses into "Children". Afterwards, top-level subtrees holding a bone move
 * under bonesRoot_, each node there gets the inverse of its bind-pose world matrix, and every
 * skinned mesh binds to them. sharedData_ lives only during Load and tells TakeData which node
 * bytes must be copied rather than taken over.
 */
#include "scene/Scene.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "data/Stream.h"
#include "data/UdfReader.h"
#include "render/Light.h"
#include "render/MeshData.h"
#include "scene/PropsLookup.h"
#include "scene/SceneFileValues.h"
#include "scene/SceneObject.h"
#include "scene/SkinRecord.h"
#include "scene/SkinnedMeshRenderable.h"
#include "scene/Transform.h"

namespace
{

// Largest per-element difference from identity at which an ObjectTM is ignored.
constexpr float kObjectTransformTolerance = 0.01f;

// The data nodes that the file reaches through more than one listing, or
// below such a listing: two definitions may share one "Verts" (or a whole
// definition), and only one of them can take over its bytes.
std::unordered_set<const DataNode*> CollectSharedNodes(const DataNode& root)
{
    std::unordered_map<const DataNode*, int> listings;
    std::vector<const DataNode*> pending{&root};
    while (!pending.empty())
    {
        const DataNode* node = pending.back();
        pending.pop_back();
        ForEachChildOf(*node,
                         [&](const DataNode& child)
                         {
                             // A node is queued only on its first listing, so a node listed twice
                             // is counted twice but walked once.
                             if (++listings[&child] == 1)
                                 pending.push_back(&child);
                         });
    }

    std::unordered_set<const DataNode*> shared;
    // Each node is visited at most twice: once unshared, once when a shared
    // path reaches it. The reader refuses cycles, so the walk ends.
    std::unordered_map<const DataNode*, bool> visitedShared;
    std::vector<std::pair<const DataNode*, bool>> walk{{&root, false}};
    while (!walk.empty())
    {
        const DataNode* node = walk.back().first;
        const bool inherited = walk.back().second;
        walk.pop_back();
        ForEachChildOf(*node,
                         [&](const DataNode& child)
                         {
                             // Example: a "Verts" node listed under two meshes counts 2 and is
                             // shared. Everything below it inherits the flag even where it is
                             // listed once.
                             const bool isShared = inherited || listings[&child] > 1;
                             const auto seen = visitedShared.find(&child);
                             // A node already reached as shared, or reached again unshared, is
                             // skipped; only the step from unshared to shared walks it again.
                             if (seen != visitedShared.end() && (seen->second || !isShared))
                                 return;
                             visitedShared[&child] = isShared;
                             if (isShared)
                                 shared.insert(&child);
                             walk.emplace_back(&child, isShared);
                         });
    }
    return shared;
}

bool DiffersFromIdentity(const Matrix& m, float tolerance)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            // Example with the 0.01 tolerance: a translation of 0.005 still counts as identity,
            // but one of 0.02 does not.
            if (std::fabs(m.m[row][column] - Matrix::Identity.m[row][column]) > tolerance)
                return true;
        }
    }
    return false;
}

// The downward direction (0, -1, 0) turned by the rotation and scale of world, normalised.
Vector3 DownwardThrough(const Matrix& world)
{
    // The row vector (0, -1, 0) times the matrix is the negated second row; the fourth row, the
    // translation, takes no part.
    const Vector3 turned(-world.m[1][0], -world.m[1][1], -world.m[1][2]);
    Vector3 direction;
    return Vector3::Normalize(direction, turned);
}

// A light of the definition's type placed by world; null for an unknown type.
Light* MakeLight(const DataNode& definition, const Vector3& position, const Vector3& direction)
{
    const String type = definition.GetTypeName();
    float attStart = 0.0f;
    ReadChildFloat(definition, "AttStart", attStart);
    auto attenuate = [attStart](Light& light)
    {
        // An AttStart of 0, or none at all, leaves attenuation unset; otherwise the linear factor
        // is its inverse, so AttStart 4 gives 0.25.
        if (attStart != 0.0f)
            light.SetAttenuation(0.0f, 1.0f / attStart, 0.0f);
    };
    if (type == "PointLight")
    {
        auto* light = new PointLight;
        light->SetPosition(position.x, position.y, position.z);
        attenuate(*light);
        return light;
    }
    if (type == "DirLight")
    {
        // A directional light takes neither a position nor attenuation.
        auto* light = new DirectionalLight;
        light->SetDirection(direction.x, direction.y, direction.z);
        return light;
    }
    if (type == "SpotLight")
    {
        auto* light = new SpotLight;
        light->SetPosition(position.x, position.y, position.z);
        light->SetDirection(direction.x, direction.y, direction.z);
        float hotSpot = 0.0f;
        float fallOff = 0.0f;
        // A missing HotSpot or FallOff leaves 0, and both values are handed on exactly as read.
        ReadChildFloat(definition, "HotSpot", hotSpot);
        ReadChildFloat(definition, "FallOff", fallOff);
        light->SetTheta(hotSpot);
        light->SetPhi(fallOff);
        attenuate(*light);
        return light;
    }
    return nullptr;
}

}  // namespace

Scene::Scene()
{
    // Copied into each new scene node, so every new node starts with its first layer lit.
    defaultMaterial_.layers[0].lit = true;
}

Scene::~Scene()
{
    skinned_.Clear();
    materialLibrary_.ClearAndDestroy();
}

bool Scene::Load(FileRef file, const SceneLoadOptions* options)
{
    // Without options, the options of an earlier load stay in force.
    if (options != nullptr)
        loadOptions_ = *options;

    UdfReader reader;
    const std::unique_ptr<Stream> stream(file.Open(1));
    if (stream == nullptr)
        return false;
    // The folder is added before parsing and stays on the search path even when the load fails.
    searchPath_.Add(file.GetFolder());

    // The tree goes on every path out, and before the stream it was read from.
    const std::unique_ptr<DataNode> root(reader.Load(stream.get()));
    auto finish = [&](bool result)
    {
        // sharedData_ holds pointers into the tree, so it is emptied before root frees that tree.
        sharedData_.clear();
        reader.Close();
        return result;
    };
    if (root == nullptr || !root->Load(0, 0))
        return finish(false);
    // Must be filled before any node loader can call TakeData.
    sharedData_ = CollectSharedNodes(*root);

    Color ambient = lights_.GetAmbient();
    if (ReadChildColor(*root, "AmbColor", ambient))
        lights_.SetAmbient(ambient);
    if (const DataNode* materials = root->FindChild(String("Materials")))
        LoadMaterials(*materials);
    if (const DataNode* cameras = root->FindChild(String("Cameras")))
        ForEachChildOf(*cameras, [&](const DataNode& child) { LoadNode(child, camerasRoot_); });
    if (const DataNode* lights = root->FindChild(String("Lights")))
        LoadLights(*lights);
    if (const DataNode* children = root->FindChild(String("Children")))
        ForEachChildOf(*children, [&](const DataNode& child) { LoadNode(child, root_); });

    // Bones move only after every node is loaded, so offsets and binding see the whole hierarchy.
    MoveBoneSubtrees();
    ComputeBoneOffsets(bonesRoot_, Matrix::Identity);
    auto* entry = skinned_.First();
    for (int i = 0; i < skinned_.Count(); ++i, entry = entry->next)
    {
        // The first mesh that fails to bind ends the load as failed; the loaded nodes stay in the
        // scene and later meshes stay unbound.
        if (!entry->value->BindBones(&bonesRoot_))
            return finish(false);
    }
    return finish(true);
}

bool Scene::LoadLights(const DataNode& lights)
{
    bool complete = true;
    ForEachChildOf(lights,
                     [&](const DataNode& definition)
                     {
                         // After the first light that cannot be made, the remaining definitions
                         // are skipped.
                         if (!complete)
                             return;
                         Matrix nodeTM = Matrix::Identity;
                         Matrix objectTM = Matrix::Identity;
                         ReadChildMatrix(definition, "NodeTM", nodeTM);
                         ReadChildMatrix(definition, "ObjectTM", objectTM);
                         // Missing matrices stay identity; the object matrix comes first in the
                         // product, the node matrix second.
                         const Matrix world = Matrix::Multiply(objectTM, nodeTM);
                         Vector3 position, forward, up, scale;
                         Light* light = nullptr;
                         // A matrix that cannot be decomposed fails the same way as an unknown
                         // light type.
                         if (Matrix::Decompose(world, position, forward, up, scale))
                             light = MakeLight(definition, position, DownwardThrough(world));
                         if (light == nullptr)
                         {
                             complete = false;
                             return;
                         }
                         Color diffuse;
                         if (ReadChildColor(definition, "Diffuse", diffuse))
                             light->SetDiffuse(diffuse.a, diffuse.r, diffuse.g, diffuse.b);
                         float range = 0.0f;
                         // A missing AttEnd sets a range of 0.
                         ReadChildFloat(definition, "AttEnd", range);
                         light->SetRange(range);
                         light->SetName(definition.GetName());
                         complete = AddLight(definition, light);
                     });
    return complete;
}

bool Scene::AddLight(const DataNode& definition, Light* light)
{
    // The light list takes ownership through a shared pointer and gets an empty name.
    lights_.Add(SharedPtr<Light>(light), String());
    return true;
}

bool Scene::LoadNode(const DataNode& definition, SceneNode& parent)
{
    const String name = definition.GetName();
    // A definition naming an existing child updates that node: properties, set-up, transform,
    // shape and animation are applied again, but mesh and material states only for a new node.
    SceneNode* node = parent.FindChild(name);
    const bool isNew = node == nullptr;
    if (isNew)
    {
        node = new SceneNode;
        node->GetMaterial() = defaultMaterial_;
        node->SetName(name);
        // A leading '~' marks the node as an occlusion candidate; the length check keeps an empty
        // name from being read.
        if (name.Length() > 0 && *name.At(0) == '~')
            node->GetOptions().Add(SceneNode::OptionOcclusionCandidate);
        node->SetTypeName(definition.GetTypeName());
        parent.AddChild(node);
    }
    // On a reused node, property names it already has keep their earlier values, since copying
    // skips names the target holds.
    LoadProps(&definition, node->GetProperties(), true);

    // Set-up may give the node a particle emitter in place of the renderable
    // it had; that one is destroyed here, leaving the skinned list first.
    SceneObject* previous = node->GetRenderable();
    node->SetRenderable(nullptr);
    node->SetupFromProperties(searchPath_);
    if (node->GetRenderable() == nullptr)
        node->SetRenderable(previous);
    else
        DestroyRenderable(previous);

    LoadNodeTransform(definition, *node);
    if (ReadChildBox(definition, "Bounds", node->GetExplicitBounds()))
        node->GetOptions().Add(SceneNode::OptionExplicitBounds);
    if (isNew)
    {
        if (definition.GetTypeName() == "Mesh")
            LoadMesh(definition, *node);
        else
            LoadMaterialStates(definition, *node, nullptr);
    }
    if (definition.GetTypeName() == "Shape")
        LoadShape(definition, *node);
    LoadAnimation(definition, *node);
    // Children load below this node, so a child of the same name under another parent becomes a
    // separate node.
    if (const DataNode* children = definition.FindChild(String("Children")))
        ForEachChildOf(*children, [&](const DataNode& child) { LoadNode(child, *node); });
    return true;
}

bool Scene::LoadNodeTransform(const DataNode& definition, SceneNode& node)
{
    Matrix nodeTM;
    Matrix objectTM;
    // Both matrices are required; with either one missing, no pose is added and the node keeps
    // what it had.
    if (!ReadChildMatrix(definition, "NodeTM", nodeTM) || !ReadChildMatrix(definition, "ObjectTM", objectTM))
        return false;
    return SetNodeTransform(definition, node, nodeTM, objectTM);
}

bool Scene::SetNodeTransform(const DataNode& definition, SceneNode& node, const Matrix& nodeTM,
                             const Matrix& objectTM)
{
    SharedPtr<Transform> nodePose(new Transform);
    Vector3 position, forward, up, scale;
    if (Matrix::Decompose(nodeTM, position, forward, up, scale))
    {
        nodePose->SetPosition(position.x, position.y, position.z);
        nodePose->SetDirection(forward.x, forward.y, forward.z);
        nodePose->SetUp(up.x, up.y, up.z);
        nodePose->SetScale(scale.x, scale.y, scale.z);
    }
    else
    {
        nodePose->SetBaseMatrix(nodeTM);
    }
    SharedPtr<Transform> objectPose;
    // Near-identity object transforms add no object pose, so objectPose stays null.
    if (DiffersFromIdentity(objectTM, kObjectTransformTolerance))
    {
        objectPose = SharedPtr<Transform>(new Transform);
        objectPose->SetBaseMatrix(objectTM);
    }
    const String& poseName = loadOptions_.animationName;
    node.AddPose(poseName, nodePose, objectPose);
    // A pose is applied only when it leaves the node with exactly one pose; poses from later loads
    // under other animation names are added without changing the pose shown.
    if (node.GetPoses().count == 1)
        node.ApplyPose(poseName, false);
    return true;
}

bool Scene::HasBone(SceneNode& node)
{
    if (node.GetTypeName() == "Bone")
        return true;
    SceneNode::ChildMap& children = node.GetChildren();
    auto* entry = children.cursor;
    for (int i = 0; i < children.count; ++i, entry = entry->next)
    {
        if (HasBone(*entry->value))
        {
            // On a hit, the cursor moves to the child whose subtree holds the bone, so the search
            // changes the map's cursor as a side effect.
            children.cursor = entry;
            return true;
        }
    }
    return false;
}

void Scene::MoveBoneSubtrees()
{
    std::vector<SceneNode*> children;
    // Children are collected first, because removing them while iterating would change the map
    // being walked.
    root_.ForEachChild([&](SceneNode& child) { children.push_back(&child); });
    for (SceneNode* child : children)
    {
        // Only top-level children are tested, and the whole subtree moves, non-bone nodes
        // included.
        if (!HasBone(*child))
            continue;
        root_.RemoveChild(child->GetName());
        bonesRoot_.AddChild(child);
    }
}

void Scene::ComputeBoneOffsets(SceneNode& node, const Matrix& parentWorld)
{
    // The local matrix comes first, then the parent's world, so world is the node's bind-pose
    // matrix. The bones root itself is included, under identity.
    const Matrix world = Matrix::Multiply(node.GetTransform(true).GetMatrix(), parentWorld);
    node.SetBoneOffset(InvertMatrix(world));
    node.ForEachChild([&](SceneNode& child) { ComputeBoneOffsets(child, world); });
}

void Scene::ReplaceRenderable(SceneNode& node, SceneObject* renderable)
{
    SceneObject* previous = node.GetRenderable();
    node.SetRenderable(renderable);
    // Passing the current renderable again keeps it alive.
    if (previous != renderable)
        DestroyRenderable(previous);
}

void Scene::DestroyRenderable(SceneObject* renderable)
{
    if (renderable == nullptr)
        return;
    // The pointer leaves the skinned list before deletion, so the list never keeps a freed mesh.
    // Comparing after the upcast matches the same object even when SceneObject is not the first
    // base.
    skinned_.RemoveIf([renderable](SkinnedMeshRenderable* skinned)
                      { return static_cast<SceneObject*>(skinned) == renderable; });
    delete renderable;
}

std::uint8_t* Scene::TakeData(DataNode& node)
{
    const auto size = static_cast<std::size_t>(node.GetDataSize());
    if (sharedData_.contains(&node))
    {
        // Empty shared data still gets a one-byte buffer, so the caller always receives a fresh
        // allocation.
        auto* copy = new std::uint8_t[size > 0 ? size : 1];
        std::memcpy(copy, node.GetData(), size);
        return copy;
    }
    // An unshared node gives up its bytes: it is marked detached and its own buffer goes to the
    // caller.
    node.SetDataDetached();
    return const_cast<std::uint8_t*>(node.GetData());
}
