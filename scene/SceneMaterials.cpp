// Scene loading: materials, their texture maps (bump maps become cached
// normal maps) and the material states a node sets through its "Props".
//
// Material keys (one layer): the definition's name (the layer's blend
// operation), "Ambient", "Diffuse", "Specular", "Emissive" (colours),
// "TwoSided" (present: no culling), "Opacity" (real) and "Textures", one
// child per map: type "Diffuse", "Specular", "Reflect", "Refract" or "Bump";
// "FileName", "TexAddrU"/"TexAddrV" ("Wrap", "Mirror", anything else
// border), "Amount" (real, 100 by default; a bump map's strength x 10).
//
// Node states ("Props", inherited): "Effect", "Blend", "MinFilter",
// "MagFilter", "MipFilter", "TexAddrU", "TexAddrV", "ZWrite", "ZEnable",
// "AlphaTest", "AlphaUse" with "Alpha", "SpecularEnable", "LocalViewer",
// "Lit", "AlphaOrder", "EffectQuality".

#include <array>

#include "d3dx9tex.h"
#include "data/FilePath.h"
#include "foundation/Log.h"
#include "foundation/MathUtil.h"
#include "render/EffectManager.h"
#include "render/Texture.h"
#include "render/TextureManager.h"
#include "scene/PropsLookup.h"
#include "scene/Scene.h"
#include "scene/SceneFileValues.h"

namespace
{

constexpr std::int32_t kEffectQuality = 200;
constexpr float kDefaultAmount = 100.0f;
constexpr float kDefaultFactorAlpha = 0.5f;

template <typename T>
struct NamedValue
{
    const char* name;
    T value;
};

// Filter words of the "MinFilter", "MagFilter" and "MipFilter" properties.
constexpr std::array<NamedValue<D3DTEXTUREFILTERTYPE>, 6> kFilterWords{{
    {"none", D3DTEXF_NONE},
    {"point", D3DTEXF_POINT},
    {"linear", D3DTEXF_LINEAR},
    {"anisotropic", D3DTEXF_ANISOTROPIC},
    {"pyrquad", D3DTEXF_PYRAMIDALQUAD},
    {"guasquad", D3DTEXF_GAUSSIANQUAD},
}};

// Address words of the "TexAddrU" and "TexAddrV" properties.
constexpr std::array<NamedValue<D3DTEXTUREADDRESS>, 3> kAddressWords{{
    {"wrap", D3DTADDRESS_WRAP},
    {"mirror", D3DTADDRESS_MIRROR},
    {"border", D3DTADDRESS_BORDER},
}};

// Texture map types and where each lands in the layer.
constexpr std::array<NamedValue<MaterialMap>, 5> kMapTypes{{
    {"Diffuse", BaseMap},
    {"Specular", SpecularMap},
    {"Reflect", ReflectionMap},
    {"Refract", RefractionMap},
    {"Bump", BumpMap},
}};

// The value of the word, or value unchanged for a word the table lacks, as
// for every enumeration name a data file gives.
template <typename T, std::size_t N>
void LookUpWord(const std::array<NamedValue<T>, N>& table, const String& word, T& value)
{
    for (const NamedValue<T>& entry : table)
    {
        if (word == entry.name)
        {
            value = entry.value;
            return;
        }
    }
}

D3DTEXTUREADDRESS MapAddress(const DataNode& map, const char* key)
{
    String word;
    if (!ReadChildText(map, key, word))
        return D3DTADDRESS_WRAP;
    if (word == "Wrap")
        return D3DTADDRESS_WRAP;
    if (word == "Mirror")
        return D3DTADDRESS_MIRROR;
    return D3DTADDRESS_BORDER;
}

// The alpha source of the "AlphaUse" words.
int AlphaSourceOf(const PropNameSet& words)
{
    const bool factor = words.Contains(String("factor"));
    const bool texture = words.Contains(String("texture"));
    const bool diffuse = words.Contains(String("diffuse"));
    if (factor)
        return texture ? 3 : diffuse ? 5 : 1;
    if (diffuse && texture)
        return 6;
    return diffuse ? 4 : texture ? 2 : 0;
}

void ApplyFlagProp(const DataNode& definition, const char* name, DWORD& state)
{
    bool on = false;
    if (PropIsOne(definition, name, on))
        state = on ? 1 : 0;
}

void ApplyFlagProp(const DataNode& definition, const char* name, bool& state)
{
    PropIsOne(definition, name, state);
}

template <typename T, std::size_t N>
void ApplyWordProp(const DataNode& definition, const char* name, const std::array<NamedValue<T>, N>& table,
                   T& value)
{
    String word;
    if (GetPropText(&definition, String(name), word, true))
        LookUpWord(table, word, value);
}

// The normal-map strength of a bump map: Amount x 10, truncated.
std::int32_t BumpStrength(float amount)
{
    return TruncateToInt32(amount * 10.0f);
}

}  // namespace

bool Scene::LoadMaterials(const DataNode& materials)
{
    ForEachChildOf(materials,
                       [&](const DataNode& definition)
                       {
                           MaterialSet set = defaultMaterial_;
                           if (materialLibrary_.Contains(definition.GetName()))
                               return;
                           LoadLayers(definition, set);
                           set.AssignLayerEffects();
                           set.CombineLayers();
                           materialLibrary_.Insert(definition.GetName(), set);
                       });
    return true;
}

void Scene::LoadLayers(const DataNode& definition, MaterialSet& set)
{
    const DataNode* subMaterials = definition.FindChild(String("Materials"));
    if (subMaterials == nullptr || subMaterials->GetChildren().count == 0)
    {
        LoadMaterial(definition, set.layers[0]);
        set.layerCount = 1;
        return;
    }
    set.layerCount = std::min(subMaterials->GetChildren().count, kMaxMaterialLayers);
    ForEachChildOf(*subMaterials,
                       [&](const DataNode& sub)
                       {
                           std::int32_t layer = 0;
                           ReadChildInt(sub, "MaterialSubId", layer);
                           // A set has eight layers; a sub-material past them has nowhere to go.
                           if (layer >= 0 && layer < kMaxMaterialLayers)
                               LoadMaterial(sub, set.layers[layer]);
                       });
}

void Scene::LoadMaterial(const DataNode& definition, Material& layer)
{
    layer.blendOperation = definition.GetName();
    MaterialColors& colors = layer.colors;
    auto readColor = [&](const char* key, Color color, void (MaterialColors::*set)(const Color&))
    {
        if (ReadChildColor(definition, key, color))
            (colors.*set)(color);
    };
    readColor("Ambient", colors.GetAmbient(), &MaterialColors::SetAmbient);
    readColor("Diffuse", colors.GetDiffuse(), &MaterialColors::SetDiffuse);
    readColor("Specular", colors.GetSpecular(), &MaterialColors::SetSpecular);
    readColor("Emissive", colors.GetEmissive(), &MaterialColors::SetEmissive);
    layer.cullMode = definition.FindChild(String("TwoSided")) != nullptr ? D3DCULL_NONE : D3DCULL_CCW;
    ReadChildFloat(definition, "Opacity", layer.alpha);
    if (const DataNode* textures = definition.FindChild(String("Textures")))
        ForEachChildOf(*textures, [&](const DataNode& map) { LoadTextureMap(map, layer); });
}

void Scene::LoadTextureMap(const DataNode& map, Material& layer)
{
    MaterialMap slot = MaterialMapCount;
    LookUpWord(kMapTypes, map.GetTypeName(), slot);
    String fileName;
    if (slot == MaterialMapCount || !ReadChildText(map, "FileName", fileName))
        return;
    const bool skipReflectAndBump = loadOptions_.Has(SceneLoadOptions::SkipReflectAndBump);
    if (skipReflectAndBump && (slot == ReflectionMap || slot == BumpMap))
        return;

    TextureBinding binding;
    binding.addressU = MapAddress(map, "TexAddrU");
    binding.addressV = MapAddress(map, "TexAddrV");
    binding.amount = kDefaultAmount;
    ReadChildFloat(map, "Amount", binding.amount);
    if (slot == BumpMap)
    {
        if (LoadBumpMap(map, fileName, binding))
            layer.maps[BumpMap] = binding;
        return;
    }
    // Reflection and refraction maps are cube maps where the file holds one.
    const bool cubeFirst = slot == ReflectionMap || slot == RefractionMap;
    binding.texture = cubeFirst ? RequestTexture(fileName, true) : nullptr;
    if (binding.texture == nullptr)
        binding.texture = RequestTexture(fileName, false);
    if (binding.texture == nullptr)
    {
        Log(String("Cannot load texture: ") + fileName);
        return;
    }
    layer.maps[slot] = binding;
}

Texture* Scene::RequestTexture(const String& fileName, bool cube)
{
    TextureRequest request;
    request.file = FileRef(fileName);
    request.file.kinds = FileRef::KindDisk | FileRef::KindArchive;
    request.cube = cube;
    if (loadOptions_.Has(SceneLoadOptions::TryExtensions))
        request.flags |= ReqTryExtensions;
    return TheTextureManager.GetTexture(request, &searchPath_);
}

bool Scene::LoadBumpMap(const DataNode& map, const String& fileName, TextureBinding& binding)
{
    const std::int32_t strength = BumpStrength(binding.amount);
    const String cacheName = GetFileTitle(fileName) + ".nhm" + String::FromInt(strength) + ".dds";
    // The normal map is kept beside its height map; a bare name stays bare.
    const String cachePath = GetDirectoryWithSlash(fileName) + cacheName;
    const bool description = String::CompareNoCase(GetExtension(fileName), String("ts")) == 0;
    if (!description)
    {
        TextureRequest cached;
        cached.file = FileRef(cacheName);
        if ((binding.texture = TheTextureManager.GetTexture(cached, &searchPath_)) != nullptr)
            return true;
    }

    TextureRequest heights;
    heights.file = FileRef(fileName);
    heights.file.kinds = FileRef::KindDisk | FileRef::KindArchive;
    heights.flags = ReqPool;
    heights.pool = D3DPOOL_SYSTEMMEM;
    if (loadOptions_.Has(SceneLoadOptions::TryExtensions))
        heights.flags |= ReqTryExtensions;
    Texture* texture = TheTextureManager.GetTexture(heights, &searchPath_);
    if (texture == nullptr)
    {
        Log(String("Cannot load heightmap texture: ") + fileName);
        return false;
    }
    // From here on the texture is no longer shared under the height map's name.
    const bool owned = TheTextureManager.Unregister(texture);
    Texture* target = texture->IsAnimationInstance() && texture->Parent() != nullptr ? texture->Parent() : texture;
    if (!target->ConvertToNormalMap(D3DFMT_A8R8G8B8, 0, D3DX_CHANNEL_RED, static_cast<float>(strength), true))
    {
        Log(String("Cannot make normal map: ") + fileName);
        if (owned)
            delete texture;
        return false;
    }
    if (owned)
        TheTextureManager.Register(texture, FileRef(cachePath));
    if (!description && loadOptions_.Has(SceneLoadOptions::SaveNormalMaps))
        texture->SaveToFile(cachePath);
    binding.texture = texture;
    return true;
}

bool Scene::LoadMaterialStates(const DataNode& definition, SceneNode& node, const MaterialSet* set)
{
    MaterialSet working = set != nullptr ? *set : node.GetMaterial();
    Material& layer = working.layers[0];
    TextureBinding& base = layer.maps[BaseMap];

    String text;
    if (GetPropText(&definition, String("Effect"), text, true) && !text.IsEmpty())
    {
        layer.effect = TheEffectManager.FindMaterial(text, kEffectQuality);
        if (layer.effect == nullptr)
            Log(String("Effect '") + text + "' is not supported even with fallback\n");
    }
    if (GetPropText(&definition, String("Blend"), text, true))
    {
        if (text == "additive")
            layer.SetBlendMode(D3DTOP_ADD);
        else if (text == "multiply")
            layer.SetBlendMode(D3DTOP_MODULATE);
    }
    ApplyWordProp(definition, "MinFilter", kFilterWords, base.minFilter);
    ApplyWordProp(definition, "MagFilter", kFilterWords, base.magFilter);
    ApplyWordProp(definition, "MipFilter", kFilterWords, base.mipFilter);
    ApplyWordProp(definition, "TexAddrU", kAddressWords, base.addressU);
    ApplyWordProp(definition, "TexAddrV", kAddressWords, base.addressV);
    ApplyFlagProp(definition, "ZWrite", layer.zWrite);
    ApplyFlagProp(definition, "ZEnable", layer.zEnable);
    if (GetPropText(&definition, String("AlphaTest"), text, true))
    {
        std::int32_t reference = 0;
        if (text.ToInt(&reference))
            layer.alphaRef = static_cast<DWORD>(reference);
        working.alphaTestAllowed = true;
    }
    ApplyFlagProp(definition, "SpecularEnable", layer.specularEnable);
    ApplyFlagProp(definition, "LocalViewer", layer.localViewer);
    ApplyFlagProp(definition, "Lit", layer.lit);
    if (GetPropText(&definition, String("AlphaOrder"), text, true))
    {
        std::int32_t order = 0;
        if (text.ToInt(&order))
            node.SetUserData(order);
    }

    working.CombineLayers();
    // Combining rebuilds stage 0's alpha operation, so the alpha source goes on after it.
    PropNameSet alphaUse;
    if (CollectPropNames(&definition, String("AlphaUse"), alphaUse, true))
    {
        Material& combined = working.layers[0];
        combined.stages[0].SetAlphaSource(AlphaSourceOf(alphaUse));
        if (alphaUse.Contains(String("factor")))
        {
            combined.alpha = kDefaultFactorAlpha;
            if (GetPropText(&definition, String("Alpha"), text, true))
                text.ToFloat(&combined.alpha);
        }
    }
    node.GetMaterial().Assign(working);
    return true;
}
