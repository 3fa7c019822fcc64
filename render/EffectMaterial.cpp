/*
 * Carries the shared machinery of effect-driven materials. BuildPermutations fills the technique
 * set from the effect of every light combination. PrepareLightGroups names the object's strongest
 * lights and splits them, through BuildGroup, into groups that one technique each can draw.
 * BeginPass runs the groups' passes under one global pass number, writing fog, ambient and
 * per-light values through handles that ReadLightHandles looked up by name. EndPasses ends the
 * effect BeginPass left begun and restores the states it forced.
 */
#include "render/EffectMaterial.h"

#include <algorithm>
#include <cstring>

#include "device/DeviceStateCache.h"
#include "render/DrawContext.h"
#include "render/EffectManager.h"
#include "render/MaterialSet.h"

namespace
{

// Type names of the light classes; the names lights carry borrow these bytes.
constexpr const char* kTypeNames[] = {"", "POINT", "SPOT", "DIR"};
// The handle block ("Dir", "Point", "Spot") of each light type.
constexpr int kBlockOf[] = {-1, 1, 2, 0};

// Render states such as fog start and end hold a float as its bit pattern in a DWORD; memcpy reads
// it back without a cast.
float FloatFromState(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

D3DXVECTOR4 Vector(const D3DXVECTOR3& v, float w)
{
    return {v.x, v.y, v.z, w};
}

// Component by component, in the effect's (r, g, b, a) order.
D3DXVECTOR4 Product(const Color& a, const Color& b)
{
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

EffectMaterial::EffectMaterial(EffectManager& manager) : manager_(manager) {}

EffectMaterial::~EffectMaterial() = default;

bool EffectMaterial::Init()
{
    return Register();
}

bool EffectMaterial::Invalidate()
{
    handlesStale_ = true;
    return true;
}

void EffectMaterial::ClearGroups()
{
    // Only the groups in use are cleared, because those past groupCount_ are already empty.
    for (int32_t g = 0; g < groupCount_; ++g)
        groups_[static_cast<size_t>(g)].lights.clear();
    groupCount_ = 0;
}

bool EffectMaterial::BuildPermutations(Array<SharedPtr<Effect>>& slots, const EffectDescriptor& base,
                                       int32_t firstTexCoord, const LightTypeTable& types, int32_t budget,
                                       int32_t shaderBudget)
{
    const auto typeCount = static_cast<size_t>(types.count);
    std::vector<int32_t> starts(typeCount), maxima(typeCount);
    int32_t startSum = 0;
    const LightTypeTable::Node* type = types.first;
    for (size_t t = 0; t < typeCount; ++t, type = type->next)
    {
        starts[t] = type->value.startCount;
        startSum += starts[t];
    }
    type = types.first;
    for (size_t t = 0; t < typeCount; ++t, type = type->next)
        maxima[t] = std::min(type->value.maximumCount, budget - starts[t] - startSum);

    std::vector<int32_t> counts = starts;
    EffectDescriptor descriptor = base;
    int32_t slot = 0;
    // The combination of start counts is always requested, even when NextLightCombination has no
    // further one.
    do
    {
        // The list is cut back to the base macros, so each combination's light macros replace the
        // previous ones instead of piling up.
        descriptor.macros.Resize(base.macros.Count());
        AppendLightMacros(descriptor.macros, types, counts.data(), firstTexCoord, shaderBudget);
        SharedPtr<Effect> effect = manager_.GetEffect(descriptor);
        // The slot is filled before the check, so on failure it holds the empty effect, while
        // earlier slots and merged techniques stay.
        slots.GetOrGrow(slot++) = effect;
        if (!effect)
            return false;
        MergeTechniques(techniques_, effect->GetTechniques());
        const OrderedMap<String, D3DXHANDLE>& names = effect->GetTechniqueNames();
        const OrderedMap<String, D3DXHANDLE>::Node* name = names.first;
        for (int32_t i = 0; i < names.count; ++i, name = name->next)
            techniqueNames_.Insert(name->key);
    } while (NextLightCombination(counts.data(), starts.data(), maxima.data(), types.count, budget));
    return true;
}

bool EffectMaterial::PrepareLightGroups(MaterialSet* set, int32_t layer, int32_t maxLights,
                                        const Array<LightSuffix>& suffixes, int32_t& passCount)
{
    passCount = 0;
    ClearGroups();
    DrawContext* context = set != nullptr ? set->drawContext : nullptr;
    if (context == nullptr)
        return false;
    set_ = set;
    layer_ = layer;

    lightSet_ = context->lights;
    lightSet_.SelectStrongest(context->worldBox, maxLights);

    // Every light gets its type name; with suffixes, the first counts of them get those too.
    lights_.clear();
    int32_t suffixIndex = 0, suffixUsed = 0;
    const auto* entry = lightSet_.Lights().first;
    for (int32_t i = 0; i < lightSet_.Lights().count; ++i, entry = entry->next)
    {
        const int type = static_cast<int>(entry->key->GetType());
        const char* base = type >= 1 && type <= 3 ? kTypeNames[type] : "";
        TypedLight& typed = lights_.emplace_back();
        typed.light = entry->key;
        // Suffix entries are used up in order, and entries of count 0 are skipped. With suffixes
        // ("_A", 2) and ("_B", 1) and four directional lights, the names are DIR_A, DIR_A, DIR_B
        // and DIR.
        while (suffixIndex < suffixes.Count() && suffixUsed >= suffixes[suffixIndex].count)
        {
            ++suffixIndex;
            suffixUsed = 0;
        }
        if (suffixIndex < suffixes.Count())
        {
            typed.typeName = base + suffixes[suffixIndex].suffix;
            ++suffixUsed;
        }
        else
        {
            typed.typeName.Lend(base, static_cast<int32_t>(std::strlen(base)));
        }
    }
    // taken_ runs parallel to lights_; a light counts as taken once a group holds it or no
    // technique would.
    taken_.assign(lights_.size(), false);

    for (;;)
    {
        const auto remaining = std::find(taken_.begin(), taken_.end(), false);
        if (remaining == taken_.end())
            break;
        if (static_cast<size_t>(groupCount_) == groups_.size())
            groups_.emplace_back();
        PassGroup& group = groups_[static_cast<size_t>(groupCount_)];
        // Each round takes at least one light, either into the group or by the mark below, so the
        // loop ends after at most one round per light.
        if (BuildGroup(group))
        {
            ++groupCount_;
            passCount += group.technique->passes;
        }
        else
        {
            // No technique takes it: the light is left out of the object's lighting.
            *remaining = true;
        }
    }
    return true;
}

bool EffectMaterial::BuildGroup(PassGroup& group)
{
    group.technique = nullptr;
    group.lights.clear();
    // rejected_ points into lights_, which is not resized while groups are built.
    rejected_.clear();
    for (size_t i = 0; i < lights_.size(); ++i)
    {
        if (taken_[i])
            continue;
        const String& typeName = lights_[i].typeName;
        // A name refused once is not tried again for this group, even after the group's technique
        // changes.
        const bool rejected = std::any_of(rejected_.begin(), rejected_.end(),
                                          [&](const String* name) { return *name == typeName; });
        if (rejected)
            continue;
        const TechniqueInfo* found = nullptr;
        const TechniqueSet::Node* technique = techniques_.first;
        for (int32_t t = 0; t < techniques_.count && found == nullptr; ++t, technique = technique->next)
        {
            // The first technique in the set's order for which TakesOneMore holds wins and becomes
            // the group's technique, so later lights are judged against it.
            if (technique->key.TakesOneMore(group.technique, typeName, defaultTechnique_))
                found = &technique->key;
        }
        if (found == nullptr)
        {
            rejected_.push_back(&typeName);
            continue;
        }
        group.technique = found;
        group.lights.push_back(&lights_[i]);
        taken_[i] = true;
    }
    return group.technique != nullptr;
}

bool EffectMaterial::BeginPass(int32_t pass)
{
    int32_t first = 0;
    // Pass numbers run over the groups in order. With groups of 2 and 1 passes, global passes 0
    // and 1 belong to the first group and pass 2 is the second group's pass 0; pass 3 and above
    // return false.
    for (int32_t g = 0; g < groupCount_; ++g)
    {
        const PassGroup& group = groups_[static_cast<size_t>(g)];
        const int32_t passes = group.technique->passes;
        if (pass >= first + passes)
        {
            first += passes;
            continue;
        }
        const auto q = static_cast<UINT>(pass - first);
        Effect* effect = group.technique->effect;
        if (!effect->IsLoaded())
            return false;
        ID3DXEffect* d3dEffect = effect->GetD3DEffect();
        if (q == 0)
        {
            if (begun_ != nullptr && begun_->IsLoaded())
                begun_->GetD3DEffect()->End();
            begun_ = nullptr;
            effect->SetTechniqueByName(group.technique->name);
            UINT passCount = 0;
            // With D3DXFX_DONOTSAVESTATE, End restores no device state, which is why EndPasses
            // resets the blend, depth-write and fog states itself. The passes run follow the
            // technique's count, not the count Begin reports.
            if (FAILED(d3dEffect->Begin(&passCount, D3DXFX_DONOTSAVESTATE)))
                return false;
            begun_ = effect;
            // Global pass 0 is always the first group's first pass, so only that group receives
            // the ambient term.
            BindLights(group, pass == 0);
            if (g > 0)
            {
                // Fog is added once, by the first group: the later ones fade to black. Taken at
                // Pass, so set before it.
                if (!fogColorSaved_)
                    fogColorSaved_ = DeviceStateCache::GetRenderState(D3DRS_FOGCOLOR, savedFogColor_);
                // Saved only once, by the first later group, so the colour EndPasses restores is
                // the one from before black was forced.
                DeviceStateCache::ForceRenderState(D3DRS_FOGCOLOR, 0);
            }
        }
        if (FAILED(d3dEffect->Pass(q)))
            return false;
        if (q == 0 && g > 0)
        {
            // These are set after Pass so that they override what the pass applied: later groups
            // add their light onto the pixels the first group wrote, at the same depth.
            DeviceStateCache::ForceRenderState(D3DRS_ZWRITEENABLE, FALSE);
            DeviceStateCache::ForceRenderState(D3DRS_ZFUNC, D3DCMP_EQUAL);
            DeviceStateCache::ForceRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            DeviceStateCache::ForceRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            DeviceStateCache::ForceRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        }
        return true;
    }
    return false;
}

bool EffectMaterial::EndPasses()
{
    if (groupCount_ == 0)
        return true;
    if (begun_ != nullptr && begun_->IsLoaded())
        begun_->GetD3DEffect()->End();
    begun_ = nullptr;
    if (groupCount_ > 1)
    {
        DeviceStateCache::ForceRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        DeviceStateCache::ForceRenderState(D3DRS_ZWRITEENABLE, TRUE);
        if (fogColorSaved_)
            DeviceStateCache::ForceRenderState(D3DRS_FOGCOLOR, savedFogColor_);
        fogColorSaved_ = false;
    }
    // The passes set textures, sampler and stage states behind the cache.
    DeviceStateCache::InvalidateTextureStates();
    return true;
}

void EffectMaterial::BindLights(const PassGroup& group, bool first)
{
    ID3DXEffect* effect = group.technique->effect->GetD3DEffect();
    BindFog(effect);
    if (ambient_ != nullptr)
    {
        // Ambient light is added once, by the first group.
        const D3DXVECTOR4 ambient =
            first ? Product(set_->layers[layer_].colors.GetAmbient(), set_->drawContext->lights.GetAmbient())
                  : D3DXVECTOR4(0, 0, 0, 0);
        effect->SetVector(ambient_, &ambient);
    }
    // Slots are numbered over all types in the material's order, as in the effects' macros.
    int32_t slot = 0;
    const OrderedMap<String>::Node* type = lightTypes_.first;
    // With light types DIR then POINT and a group holding POINT, DIR and POINT lights, the DIR
    // light takes slot 0 and the POINT lights take slots 1 and 2. BindLight reads these from the
    // Dir1, Point2 and Point3 handles. A light whose type name is not in lightTypes_ gets no slot.
    for (int32_t t = 0; t < lightTypes_.count; ++t, type = type->next)
    {
        for (const TypedLight* typed : group.lights)
        {
            if (typed->typeName == type->key)
                BindLight(effect, *typed->light, slot++);
        }
    }
}

void EffectMaterial::BindFog(ID3DXEffect* effect)
{
    DWORD fog = 0;
    DeviceStateCache::GetRenderState(D3DRS_FOGENABLE, fog);
    if (fogEnable_ != nullptr)
        effect->SetBool(fogEnable_, fog != 0);
    // FogEnable is written even with fog off; the distances are written only when fog is on and
    // both handles exist.
    if (fog == 0 || fogEnd_ == nullptr || fogDelta_ == nullptr)
        return;
    DWORD rangeFog = 0, fogStart = 0, fogEnd = 0;
    DeviceStateCache::GetRenderState(D3DRS_RANGEFOGENABLE, rangeFog);
    DeviceStateCache::GetRenderState(D3DRS_FOGSTART, fogStart);
    DeviceStateCache::GetRenderState(D3DRS_FOGEND, fogEnd);
    if (rangeFogEnable_ != nullptr)
        effect->SetBool(rangeFogEnable_, rangeFog != 0);
    effect->SetFloat(fogEnd_, FloatFromState(fogEnd));
    // For example, fog start 10 and end 50 give FogEnd 50 and FogDelta 40.
    effect->SetFloat(fogDelta_, FloatFromState(fogEnd) - FloatFromState(fogStart));
}

void EffectMaterial::BindLight(ID3DXEffect* effect, const Light& light, int32_t slot)
{
    const D3DLIGHTTYPE type = light.GetType();
    // Slots past the eight handle sets, and other light types, are skipped without notice.
    if (slot >= kLightSlots || type < D3DLIGHT_POINT || type > D3DLIGHT_DIRECTIONAL)
        return;
    const LightHandles& handles = lightHandles_[kBlockOf[type]][slot];
    const Material& layer = set_->layers[layer_];
    const Matrix& inverseWorld = set_->drawContext->GetInverseWorld();
    if (handles.diffuse != nullptr)
    {
        const D3DXVECTOR4 diffuse = Product(light.GetDiffuse(), layer.colors.GetDiffuse());
        effect->SetVector(handles.diffuse, &diffuse);
    }
    if (handles.specular != nullptr)
    {
        const D3DXVECTOR4 specular = Product(light.GetSpecular(), layer.colors.GetSpecular());
        effect->SetVector(handles.specular, &specular);
    }
    if (type != D3DLIGHT_POINT && handles.direction != nullptr)
    {
        // Directions turn with the object but do not move with it.
        Matrix rotation = inverseWorld;
        // The translation is cleared so the inverse world only turns the direction (and may scale
        // it); the normalise removes any scaling.
        rotation._41 = rotation._42 = rotation._43 = 0.0f;
        D3DXVECTOR3 direction = light.GetDirection();
        D3DXVec3TransformCoord(&direction, &direction, &rotation);
        D3DXVec3Normalize(&direction, &direction);
        const D3DXVECTOR4 value = Vector(direction, 1.0f);
        effect->SetVector(handles.direction, &value);
    }
    if (type == D3DLIGHT_DIRECTIONAL)
        return;
    if (handles.position != nullptr)
    {
        D3DXVECTOR3 position = light.GetPosition();
        D3DXVec3TransformCoord(&position, &position, &inverseWorld);
        const D3DXVECTOR4 value = Vector(position, 1.0f);
        effect->SetVector(handles.position, &value);
    }
    if (handles.attenuation != nullptr)
    {
        const D3DXVECTOR4 attenuation = Vector(light.GetAttenuation(), 1.0f);
        effect->SetVector(handles.attenuation, &attenuation);
    }
    if (type == D3DLIGHT_SPOT && handles.falloff != nullptr)
        effect->SetFloat(handles.falloff, light.GetFalloff());
}

void EffectMaterial::ReadLightHandles(ID3DXEffect* effect)
{
    // GetParameterByName gives null for a parameter the effect lacks, and every setter checks its
    // handle, so an effect may declare any subset of these parameters.
    ambient_ = effect->GetParameterByName(nullptr, "Ambient");
    fogEnable_ = effect->GetParameterByName(nullptr, "FogEnable");
    rangeFogEnable_ = effect->GetParameterByName(nullptr, "RangeFogEnable");
    fogEnd_ = effect->GetParameterByName(nullptr, "FogEnd");
    fogDelta_ = effect->GetParameterByName(nullptr, "FogDelta");
    // The block order Dir, Point, Spot matches kBlockOf, which maps directional lights to 0, point
    // lights to 1 and spot lights to 2.
    static constexpr const char* kWords[kLightBlocks] = {"Dir", "Point", "Spot"};
    for (int block = 0; block < kLightBlocks; ++block)
    {
        for (int k = 0; k < kLightSlots; ++k)
        {
            // Names are 1-based: slot 0 of the Point block reads "Point1Diff", "Point1Pos" and so
            // on.
            const String prefix = String(kWords[block]) + String::FromInt(k + 1);
            LightHandles& handles = lightHandles_[block][k];
            handles.diffuse = effect->GetParameterByName(nullptr, (prefix + "Diff").Text());
            handles.specular = effect->GetParameterByName(nullptr, (prefix + "Spec").Text());
            handles.position = effect->GetParameterByName(nullptr, (prefix + "Pos").Text());
            handles.direction = effect->GetParameterByName(nullptr, (prefix + "Dir").Text());
            handles.attenuation = effect->GetParameterByName(nullptr, (prefix + "Att").Text());
            handles.falloff = effect->GetParameterByName(nullptr, (prefix + "Falloff").Text());
        }
    }
}
