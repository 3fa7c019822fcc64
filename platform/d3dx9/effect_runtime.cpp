// D3DXCreateEffect and ID3DXEffect: an effect on a device. Parameters live in the effect or, when
// `shared`, in its pool; handles are interned names (effect_handles.h). Passes link lazily
// through the Direct3D stand-in's effect-program hook.

#include "platform/d3dx9/effect_runtime.h"

#include "d3dx9effect.h"
#include "platform/d3d9/effect_program.h"
#include "platform/d3dx9/buffer.h"
#include "platform/d3dx9/effect_gl.h"
#include "platform/d3dx9/effect_handles.h"
#include "platform/d3dx9/effect_pool.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>

namespace varnholm::d3dx9
{
namespace
{

// Reinterprets the bits of a render-state DWORD as a float, since Direct3D stores float states
// such as fog start and end as their raw bit pattern; a numeric cast would be wrong. For example,
// bits 0x3F800000 give 1.0f.
float StateFloat(DWORD bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Unpacks a D3DCOLOR stored as A,R,G,B bytes from high to low into RGBA floats in 0..1, so alpha
// moves from the top byte to out[3]. For example, 0xFF804000 gives r=128/255≈0.502,
// g=64/255≈0.251, b=0 and a=1.
void ColorOf(DWORD color, float out[4])
{
    out[0] = ((color >> 16) & 0xFF) / 255.0f;
    out[1] = ((color >> 8) & 0xFF) / 255.0f;
    out[2] = (color & 0xFF) / 255.0f;
    out[3] = ((color >> 24) & 0xFF) / 255.0f;
}

// Sampler-state words of effect files and their Direct3D values.
struct StateWord
{
    const char* word;
    DWORD value;
};
// Words are lowercase because TranslateSamplerStates lowers the effect's value before comparing.
constexpr StateWord kFilterWords[] = {
    {"none", D3DTEXF_NONE},
    {"point", D3DTEXF_POINT},
    {"linear", D3DTEXF_LINEAR},
    {"anisotropic", D3DTEXF_ANISOTROPIC},
};
constexpr StateWord kAddressWords[] = {
    {"wrap", D3DTADDRESS_WRAP},     {"mirror", D3DTADDRESS_MIRROR},         {"clamp", D3DTADDRESS_CLAMP},
    {"border", D3DTADDRESS_BORDER}, {"mirroronce", D3DTADDRESS_MIRRORONCE},
};
struct StateName
{
    const char* name;
    D3DSAMPLERSTATETYPE type;
    bool filter;
};
// The filter flag picks which word table a state's value is looked up in. The array's order also
// fixes the layout of SavedStage::states, and save and restore both index it by position.
constexpr StateName kSamplerStates[] = {
    {"minfilter", D3DSAMP_MINFILTER, true}, {"magfilter", D3DSAMP_MAGFILTER, true},
    {"mipfilter", D3DSAMP_MIPFILTER, true}, {"addressu", D3DSAMP_ADDRESSU, false},
    {"addressv", D3DSAMP_ADDRESSV, false},  {"addressw", D3DSAMP_ADDRESSW, false},
};

// Lowers ASCII A-Z only and leaves every other byte as it is. That is enough here because each
// table word is plain ASCII letters.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

struct AppliedSamplerState
{
    D3DSAMPLERSTATETYPE type;
    DWORD value;
};

// Does a linear scan with exact comparison. `out` is left untouched on a miss, so callers must
// test the result before using it.
template <size_t N>
bool FindWord(const StateWord (&words)[N], const std::string& value, DWORD& out)
{
    for (const StateWord& word : words)
    {
        if (value == word.word)
        {
            out = word.value;
            return true;
        }
    }
    return false;
}

// The device sampler states a sampler declaration sets (the compiler accepted only known words).
std::vector<AppliedSamplerState> TranslateSamplerStates(const Sampler& sampler)
{
    // Each declared state is matched against every known name. A state whose name or value is in
    // neither table is dropped without error. A repeated state yields two entries, applied in
    // declaration order, so the later one wins on the device.
    std::vector<AppliedSamplerState> out;
    for (const SamplerState& state : sampler.states)
    {
        const std::string name = Lower(state.name), value = Lower(state.value);
        for (const StateName& known : kSamplerStates)
        {
            // Reset for each known entry; it is pushed only when FindWord reports a match.
            DWORD translated = 0;
            if (name == known.name && (known.filter ? FindWord(kFilterWords, value, translated)
                                                    : FindWord(kAddressWords, value, translated)))
                out.push_back({known.type, translated});
        }
    }
    return out;
}

// Which effect's program each device draws with, so that ending one effect never unhooks another.
class ActivePrograms
{
public:
    // Overwrites any earlier owner of the device, so the effect that most recently ran Pass holds
    // it.
    void Claim(IDirect3DDevice9* device, const void* effect)
    {
        std::lock_guard lock(mutex_);
        owners_[device] = effect;
    }
    // True when `effect` held the device (it no longer does).
    bool Release(IDirect3DDevice9* device, const void* effect)
    {
        std::lock_guard lock(mutex_);
        auto found = owners_.find(device);
        // Fails when another effect has claimed the device since. An older effect ending then
        // leaves the newer effect's program bound.
        if (found == owners_.end() || found->second != effect)
            return false;
        owners_.erase(found);
        return true;
    }

private:
    std::mutex mutex_;
    // One map for the whole process, keyed by device; the mutex guards it because any effect on
    // any device may claim or release.
    std::unordered_map<IDirect3DDevice9*, const void*> owners_;
};

ActivePrograms& Active()
{
    // A function-local static, built once on first use; C++ makes that first initialization
    // thread-safe.
    static ActivePrograms active;
    return active;
}

// ID3DXEffect over a compiled EffectDesc. At creation it builds one value per parameter and
// translates each sampler's states. It links each technique's passes only on first need, then
// drives the Begin, Pass and End cycle: Pass binds samplers, makes the pass program current,
// claims the device, and uploads values with the fog and alpha-test states read from the device.
class Effect final : public ComObject<ID3DXEffect>
{
public:
    // Builds the effect's values; false, with the reason in `error`, when a shared parameter
    // clashes with the pool.
    static Effect* Create(IDirect3DDevice9* device, EffectDesc desc, EffectPool* pool, std::string& error)
    {
        // On failure the half-built effect is released rather than deleted, so its destructor also
        // drops the device and pool references the constructor took.
        auto* effect = new Effect(device, std::move(desc), pool);
        if (!effect->BuildValues(error))
        {
            effect->Release();
            return nullptr;
        }
        return effect;
    }

    // Holds the message of the latest failed link; it stays empty until a link fails.
    const std::string& LinkLog() const { return linkLog_; }

    HRESULT GetTechniqueDesc(D3DXHANDLE handle, D3DXTECHNIQUE_DESC* desc) override
    {
        // TechniqueIndex matches by handle kind as well as name, so a parameter or annotation
        // handle yields -1.
        const int t = TechniqueIndex(handle);
        if (t < 0 || desc == nullptr)
            return D3DERR_INVALIDCALL;
        const Technique& technique = desc_.techniques[size_t(t)];
        // Name points into desc_, so it stays valid only while the effect lives.
        desc->Name = technique.name.c_str();
        desc->Passes = static_cast<UINT>(technique.passes.size());
        desc->Annotations = static_cast<UINT>(technique.annotations.size());
        return D3D_OK;
    }

    HRESULT GetParameterDesc(D3DXHANDLE handle, D3DXPARAMETER_DESC* desc) override
    {
        if (desc == nullptr)
            return D3DERR_INVALIDCALL;
        const HandleName* name = ResolveHandle(handle);
        if (name == nullptr)
            return D3DERR_INVALIDCALL;
        *desc = D3DXPARAMETER_DESC{};
        // Annotations have no ParameterValue, so they are described from their declaration
        // instead.
        if (name->kind == HandleKind::Annotation)
            return DescribeAnnotation(handle, *desc);
        const ParameterValue* value = name->kind == HandleKind::Parameter ? Value(handle) : nullptr;
        if (value == nullptr)
            return D3DERR_INVALIDCALL;
        // Is -1 for a parameter found only in the pool (declared by another effect), and that case
        // reports 0 annotations.
        const int own = ParameterIndex(name->name);
        desc->Name = handle;
        DescribeType(value->Type(), *desc);
        desc->Annotations =
            own >= 0 ? static_cast<UINT>(desc_.parameters[size_t(own)].annotations.size()) : 0;
        // Marked shared only when a pool exists. Without a pool, BuildValues gives shared
        // parameters their own values.
        desc->Flags = value->Shared() && pool_ != nullptr ? D3DX_PARAMETER_SHARED : 0;
        return D3D_OK;
    }

    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) override
    {
        // Parameters have no members: only top-level lookups find anything.
        if (parent != nullptr || name == nullptr)
            return nullptr;
        // A name declared only in the pool still gets a handle, so shared parameters of other
        // effects on the same pool can be reached from this one.
        if (ParameterIndex(name) < 0 && (pool_ == nullptr || pool_->Find(name) == nullptr))
            return nullptr;
        return InternHandle(HandleKind::Parameter, name);
    }

    D3DXHANDLE GetAnnotation(D3DXHANDLE object, UINT index) override
    {
        const HandleName* name = ResolveHandle(object);
        if (name == nullptr)
            return nullptr;
        const std::vector<Annotation>* list = AnnotationsOf(*name);
        if (list == nullptr || index >= list->size())
            return nullptr;
        // The annotation handle records its owner's kind and name along with the annotation's
        // name, which FindAnnotation later uses to find the declaration.
        return InternAnnotationHandle(name->kind, name->name, (*list)[index].name);
    }

    HRESULT GetInt(D3DXHANDLE handle, INT* value) override
    {
        if (value == nullptr)
            return D3DERR_INVALIDCALL;
        // An annotation handle never resolves through Value, because Value accepts parameter
        // handles only. Annotations must therefore be tried here first.
        if (const Annotation* annotation = FindAnnotation(handle))
        {
            switch (annotation->type)
            {
                case AnnotationType::Int:
                case AnnotationType::Bool:
                    *value = annotation->intValue;
                    return D3D_OK;
                case AnnotationType::Float:
                    *value = TruncateToInt(annotation->floatValue);
                    return D3D_OK;
                default:
                    return D3DERR_INVALIDCALL;
            }
        }
        const ParameterValue* parameter = Value(handle);
        return parameter != nullptr ? parameter->GetInt(value) : D3DERR_INVALIDCALL;
    }

    HRESULT SetMatrix(D3DXHANDLE handle, const D3DXMATRIX* matrix) override
    {
        ParameterValue* value = Value(handle);
        // Passes the 16 floats in memory order, m[0][0] through m[3][3].
        return value != nullptr && matrix != nullptr ? value->SetMatrix(&matrix->m[0][0])
                                                     : D3DERR_INVALIDCALL;
    }

    HRESULT SetVector(D3DXHANDLE handle, const D3DXVECTOR4* vector) override
    {
        ParameterValue* value = Value(handle);
        if (value == nullptr || vector == nullptr)
            return D3DERR_INVALIDCALL;
        // Copies x, y, z and w in that order; the count tells SetVector that four components are
        // given.
        const float components[4] = {vector->x, vector->y, vector->z, vector->w};
        return value->SetVector(components, 4);
    }

    HRESULT SetFloat(D3DXHANDLE handle, FLOAT number) override
    {
        ParameterValue* value = Value(handle);
        // SetScalar takes both a float and an int, and the flag says which one is meant. SetInt
        // and SetBool pass the flag false and use the int.
        return value != nullptr ? value->SetScalar(number, 0, true) : D3DERR_INVALIDCALL;
    }

    HRESULT SetInt(D3DXHANDLE handle, INT number) override
    {
        ParameterValue* value = Value(handle);
        return value != nullptr ? value->SetScalar(0.0f, number, false) : D3DERR_INVALIDCALL;
    }

    HRESULT SetBool(D3DXHANDLE handle, BOOL flag) override
    {
        ParameterValue* value = Value(handle);
        // Any nonzero BOOL is stored as 1.
        return value != nullptr ? value->SetScalar(0.0f, flag != FALSE ? 1 : 0, false) : D3DERR_INVALIDCALL;
    }

    HRESULT SetTexture(D3DXHANDLE handle, LPDIRECT3DBASETEXTURE9 texture) override
    {
        ParameterValue* value = Value(handle);
        return value != nullptr ? value->SetTexture(texture) : D3DERR_INVALIDCALL;
    }

    HRESULT FindNextValidTechnique(D3DXHANDLE after, D3DXHANDLE* next) override
    {
        if (next == nullptr)
            return D3DERR_INVALIDCALL;
        *next = nullptr;
        // A null `after` starts at the first technique; otherwise the search starts just past the
        // given one.
        size_t start = 0;
        if (after != nullptr)
        {
            const int t = TechniqueIndex(after);
            if (t < 0)
                return D3DERR_INVALIDCALL;
            start = size_t(t) + 1;
        }
        for (size_t t = start; t < desc_.techniques.size(); ++t)
        {
            // Linking is the validity test, so this may link a technique now, and a failure is
            // cached for good.
            if (Link(t))
            {
                *next = InternHandle(HandleKind::Technique, desc_.techniques[t].name);
                return D3D_OK;
            }
        }
        // Running out of techniques is not an error: the call succeeds with *next left null.
        return D3D_OK;
    }

    HRESULT SetTechnique(D3DXHANDLE handle) override
    {
        const int t = TechniqueIndex(handle);
        if (t < 0)
            return D3DERR_INVALIDCALL;
        // Only records the choice, which takes effect at the next Begin; a Begin already in
        // progress keeps its own technique.
        technique_ = size_t(t);
        return D3D_OK;
    }

    HRESULT Begin(UINT* passes, DWORD flags) override
    {
        // Rejects a nested Begin, and also an effect with no techniques, where technique_ 0 is out
        // of range.
        if (begun_ || technique_ >= desc_.techniques.size())
            return D3DERR_INVALIDCALL;
        if (!Link(technique_))
            return E_FAIL;
        begun_ = true;
        // Pass indexes through this copy, so SetTechnique between Begin and End cannot change the
        // running technique.
        activeTechnique_ = technique_;
        // Unless D3DXFX_DONOTSAVESTATE is given, the sampler stages are captured now and put back
        // by End.
        saveState_ = (flags & D3DXFX_DONOTSAVESTATE) == 0;
        if (saveState_)
            SaveStages();
        if (passes != nullptr)
            *passes = static_cast<UINT>(desc_.techniques[technique_].passes.size());
        return D3D_OK;
    }

    HRESULT Pass(UINT pass) override
    {
        if (!begun_ || pass >= desc_.techniques[activeTechnique_].passes.size())
            return D3DERR_INVALIDCALL;
        // The programs may have been dropped (lost device) since Begin.
        if (!Link(activeTechnique_))
            return E_FAIL;
        // Sampler k is bound to stage k, for at most kSamplerStages samplers.
        for (size_t k = 0; k < desc_.samplers.size() && k < kSamplerStages; ++k)
            ApplySampler(static_cast<DWORD>(k));
        // Link has filled this row, so the pass index checked above is valid in it.
        PassProgram& program = programs_[activeTechnique_][pass];
        varnholm::d3d9::MakeDeviceCurrent(device_);
        varnholm::d3d9::UseEffectProgram(device_, program.Id());
        // Claimed after binding, so StopUsingProgram from this effect later unbinds only while the
        // device still draws with this program.
        Active().Claim(device_, this);
        // Fog and alpha-test states are read on every pass, so render-state changes between passes
        // reach the program.
        UploadPass(program, values_, ReadPostShaderStates());
        return D3D_OK;
    }

    HRESULT End() override
    {
        if (!begun_)
            return D3DERR_INVALIDCALL;
        begun_ = false;
        // Unbinds the program before the saved stages are restored.
        StopUsingProgram();
        if (saveState_)
            RestoreStages();
        return D3D_OK;
    }

    HRESULT OnLostDevice() override
    {
        // Programs are deleted and Valid techniques go back to Unknown, so the next Begin or Pass
        // relinks them. OnResetDevice therefore has nothing to do.
        StopUsingProgram();
        DeletePrograms();
        return D3D_OK;
    }

    HRESULT OnResetDevice() override { return D3D_OK; }

private:
    enum class LinkState : uint8_t
    {
        Unknown,
        Valid,
        Invalid
    };

    // `texture` holds the reference GetTexture added, which RestoreStages gives back. states[s]
    // belongs to kSamplerStates[s].
    struct SavedStage
    {
        IDirect3DBaseTexture9* texture = nullptr;
        DWORD states[std::size(kSamplerStates)] = {};
    };

    // Takes references on the device and pool, released in the destructor. linkState_ and
    // programs_ get one slot per technique for Link to index.
    Effect(IDirect3DDevice9* device, EffectDesc desc, EffectPool* pool)
        : device_(device), pool_(pool), desc_(std::move(desc))
    {
        device_->AddRef();
        if (pool_ != nullptr)
            pool_->AddRef();
        linkState_.assign(desc_.techniques.size(), LinkState::Unknown);
        programs_.resize(desc_.techniques.size());
    }

    ~Effect() override
    {
        // Ends an open Begin first, so saved stages are restored and saved textures released.
        if (begun_)
            End();
        StopUsingProgram();
        DeletePrograms();
        // Values (and the textures they hold) go before the pool and the device they may need.
        values_.clear();
        ownValues_.clear();
        sharedValues_.clear();
        if (pool_ != nullptr)
            pool_->Release();
        device_->Release();
    }

    bool BuildValues(std::string& error)
    {
        // Each parameter gets one entry in values_, in declaration order. Shared parameters with a
        // pool come from the pool, which reports a clash by returning null.
        for (const Parameter& parameter : desc_.parameters)
        {
            if (parameter.shared && pool_ != nullptr)
            {
                std::shared_ptr<ParameterValue> value = pool_->Share(parameter, &error);
                if (value == nullptr)
                {
                    error = "effect(" + std::to_string(parameter.line) + "): error: " + error;
                    return false;
                }
                values_.push_back(value.get());
                sharedValues_.push_back(std::move(value));
            }
            else
            {
                ownValues_.push_back(std::make_unique<ParameterValue>(parameter));
                values_.push_back(ownValues_.back().get());
            }
            // emplace keeps an existing key, so with duplicate names the first parameter's index
            // wins while values_ still grows.
            parameterIndex_.emplace(parameter.name, values_.size() - 1);
        }
        for (const Sampler& sampler : desc_.samplers)
        {
            // Is -1 when the sampler's texture names no parameter of this effect; ApplySampler
            // then binds no texture.
            samplerTexture_.push_back(ParameterIndex(sampler.texture));
            samplerStates_.push_back(TranslateSamplerStates(sampler));
        }
        return true;
    }

    int ParameterIndex(const std::string& name) const
    {
        auto found = parameterIndex_.find(name);
        return found == parameterIndex_.end() ? -1 : static_cast<int>(found->second);
    }

    int TechniqueIndex(D3DXHANDLE handle) const
    {
        const HandleName* name = ResolveHandle(handle);
        if (name == nullptr || name->kind != HandleKind::Technique)
            return -1;
        // A linear search by name, so if two techniques share a name, the first one is found.
        for (size_t t = 0; t < desc_.techniques.size(); ++t)
            if (desc_.techniques[t].name == name->name)
                return static_cast<int>(t);
        return -1;
    }

    // The value behind a parameter handle: the effect's own, else a shared one of the pool.
    ParameterValue* Value(D3DXHANDLE handle) const
    {
        const HandleName* name = ResolveHandle(handle);
        if (name == nullptr || name->kind != HandleKind::Parameter)
            return nullptr;
        // The effect's own parameters come first; the pool covers names declared only by other
        // effects sharing it.
        const int own = ParameterIndex(name->name);
        if (own >= 0)
            return values_[size_t(own)];
        if (pool_ != nullptr)
            return pool_->Find(name->name).get();
        return nullptr;
    }

    // Only techniques and this effect's own parameters have annotation lists; any other handle
    // gives null.
    const std::vector<Annotation>* AnnotationsOf(const HandleName& name) const
    {
        if (name.kind == HandleKind::Technique)
        {
            for (const Technique& technique : desc_.techniques)
                if (technique.name == name.name)
                    return &technique.annotations;
        }
        else if (name.kind == HandleKind::Parameter)
        {
            const int own = ParameterIndex(name.name);
            if (own >= 0)
                return &desc_.parameters[size_t(own)].annotations;
        }
        return nullptr;
    }

    const Annotation* FindAnnotation(D3DXHANDLE handle) const
    {
        const HandleName* name = ResolveHandle(handle);
        if (name == nullptr || name->kind != HandleKind::Annotation)
            return nullptr;
        // Rebuilds the owner's name from the fields stored in the annotation handle so
        // AnnotationsOf can search it.
        HandleName owner;
        owner.kind = name->ownerKind;
        owner.name = name->owner;
        const std::vector<Annotation>* list = AnnotationsOf(owner);
        if (list == nullptr)
            return nullptr;
        for (const Annotation& annotation : *list)
            if (annotation.name == name->name)
                return &annotation;
        return nullptr;
    }

    HRESULT DescribeAnnotation(D3DXHANDLE handle, D3DXPARAMETER_DESC& desc) const
    {
        const Annotation* annotation = FindAnnotation(handle);
        if (annotation == nullptr)
            return D3DERR_INVALIDCALL;
        desc.Name = handle;
        // Every annotation is described as a 1x1 scalar of 4 bytes, except strings, which become
        // objects the size of a pointer.
        desc.Rows = desc.Columns = 1;
        desc.Class = D3DXPC_SCALAR;
        desc.Flags = D3DX_PARAMETER_ANNOTATION;
        desc.Bytes = 4;
        switch (annotation->type)
        {
            case AnnotationType::Int:
                desc.Type = D3DXPT_INT;
                break;
            case AnnotationType::Float:
                desc.Type = D3DXPT_FLOAT;
                break;
            case AnnotationType::Bool:
                desc.Type = D3DXPT_BOOL;
                break;
            case AnnotationType::String:
                desc.Type = D3DXPT_STRING;
                desc.Class = D3DXPC_OBJECT;
                desc.Bytes = static_cast<UINT>(sizeof(void*));
                break;
        }
        return D3D_OK;
    }

    // Links every pass of technique t once; later calls answer from the first attempt.
    bool Link(size_t t)
    {
        // Answers from the cached result, so an Invalid technique is never retried, even after its
        // passes change.
        if (linkState_[t] != LinkState::Unknown)
            return linkState_[t] == LinkState::Valid;
        varnholm::d3d9::MakeDeviceCurrent(device_);
        const Technique& technique = desc_.techniques[t];
        // Links into a temporary, so a failure partway leaves programs_[t] as it was. On failure
        // every entry is deleted, linked or not.
        std::vector<PassProgram> passes(technique.passes.size());
        for (size_t p = 0; p < technique.passes.size(); ++p)
        {
            std::string log;
            if (!LinkPass(device_, desc_, technique.passes[p], passes[p], log))
            {
                // Overwritten on each failure, so it keeps only the latest; for example "technique
                // 'T', pass 'P': " followed by the linker's log.
                linkLog_ =
                    "technique '" + technique.name + "', pass '" + technique.passes[p].name + "': " + log;
                for (PassProgram& linked : passes)
                    DeletePass(linked);
                linkState_[t] = LinkState::Invalid;
                return false;
            }
        }
        programs_[t] = std::move(passes);
        linkState_[t] = LinkState::Valid;
        return true;
    }

    void DeletePrograms()
    {
        // The device is made current before deleting its programs.
        varnholm::d3d9::MakeDeviceCurrent(device_);
        for (std::vector<PassProgram>& passes : programs_)
        {
            for (PassProgram& program : passes)
                DeletePass(program);
            passes.clear();
        }
        // Techniques that failed stay failed: the same text fails the same way again.
        for (LinkState& state : linkState_)
            if (state == LinkState::Valid)
                state = LinkState::Unknown;
    }

    void StopUsingProgram()
    {
        // Unbinds only if this effect still owns the device, leaving another effect's program in
        // place.
        if (Active().Release(device_, this))
            varnholm::d3d9::UseEffectProgram(device_, 0);
    }

    void ApplySampler(DWORD stage)
    {
        const int texture = samplerTexture_[stage];
        // The texture comes from the parameter's current value, own or shared, so SetTexture on
        // that parameter shows up at the next Pass.
        device_->SetTexture(stage, texture >= 0 ? values_[size_t(texture)]->Texture() : nullptr);
        for (const AppliedSamplerState& state : samplerStates_[stage])
            device_->SetSamplerState(stage, state.type, state.value);
    }

    void SaveStages()
    {
        saved_.clear();
        // Saves the same stages Pass writes, and every state in kSamplerStates even if the sampler
        // declares fewer.
        for (size_t k = 0; k < desc_.samplers.size() && k < kSamplerStages; ++k)
        {
            SavedStage stage;
            device_->GetTexture(static_cast<DWORD>(k), &stage.texture);
            for (size_t s = 0; s < std::size(kSamplerStates); ++s)
                device_->GetSamplerState(static_cast<DWORD>(k), kSamplerStates[s].type, &stage.states[s]);
            saved_.push_back(stage);
        }
    }

    void RestoreStages()
    {
        for (size_t k = 0; k < saved_.size(); ++k)
        {
            SavedStage& stage = saved_[k];
            device_->SetTexture(static_cast<DWORD>(k), stage.texture);
            // After the device has been given the texture again, the reference taken by GetTexture
            // in SaveStages is dropped.
            if (stage.texture != nullptr)
                stage.texture->Release();
            for (size_t s = 0; s < std::size(kSamplerStates); ++s)
                device_->SetSamplerState(static_cast<DWORD>(k), kSamplerStates[s].type, stage.states[s]);
        }
        saved_.clear();
    }

    PostShaderStates ReadPostShaderStates() const
    {
        auto state = [this](D3DRENDERSTATETYPE type)
        {
            DWORD value = 0;
            device_->GetRenderState(type, &value);
            return value;
        };
        PostShaderStates states;
        if (state(D3DRS_FOGENABLE) != 0)
        {
            const DWORD table = state(D3DRS_FOGTABLEMODE);
            // Table fog is preferred; vertex fog is read only when table fog is D3DFOG_NONE.
            const DWORD mode = table != D3DFOG_NONE ? table : state(D3DRS_FOGVERTEXMODE);
            // Only EXP, EXP2 and LINEAR (1 to 3) are kept; any other mode leaves fog as
            // constructed. fogParams[3] carries the mode number for the program.
            if (mode >= D3DFOG_EXP && mode <= D3DFOG_LINEAR)
            {
                states.fogMode = static_cast<int>(mode);
                states.fogParams[0] = StateFloat(state(D3DRS_FOGSTART));
                states.fogParams[1] = StateFloat(state(D3DRS_FOGEND));
                states.fogParams[2] = StateFloat(state(D3DRS_FOGDENSITY));
                states.fogParams[3] = static_cast<float>(mode);
                ColorOf(state(D3DRS_FOGCOLOR), states.fogColor);
            }
        }
        const DWORD func = state(D3DRS_ALPHAFUNC);
        // ALWAYS passes every pixel, so it is left as no alpha test, as are out-of-range values.
        // Only the low byte of the reference is used; for example, 0x1FF gives 255.
        if (state(D3DRS_ALPHATESTENABLE) != 0 && func >= D3DCMP_NEVER && func < D3DCMP_ALWAYS)
        {
            states.alphaFunc = static_cast<int>(func);
            states.alphaRef = static_cast<float>(state(D3DRS_ALPHAREF) & 0xFF);
        }
        return states;
    }

    IDirect3DDevice9* device_;
    EffectPool* pool_;
    EffectDesc desc_;
    // values_[i] is parameter i's value, owned by ownValues_ or (shared) by the pool.
    std::vector<ParameterValue*> values_;
    std::vector<std::unique_ptr<ParameterValue>> ownValues_;
    std::vector<std::shared_ptr<ParameterValue>> sharedValues_;
    // Maps a parameter name to its index in values_ and desc_.parameters.
    std::unordered_map<std::string, size_t> parameterIndex_;
    // Holds one entry per sampler.
    std::vector<int> samplerTexture_;  // per sampler: index of its texture parameter
    // Holds one list per sampler, translated once in BuildValues.
    std::vector<std::vector<AppliedSamplerState>> samplerStates_;

    // Holds one entry per technique: Unknown until linked, and back to Unknown when Valid programs
    // are deleted.
    std::vector<LinkState> linkState_;
    // programs_[t][p] is pass p of technique t; a row is empty until Link succeeds.
    std::vector<std::vector<PassProgram>> programs_;
    std::string linkLog_;

    // Set by SetTechnique; it defaults to the first technique.
    size_t technique_ = 0;
    size_t activeTechnique_ = 0;
    bool begun_ = false;
    bool saveState_ = false;
    std::vector<SavedStage> saved_;
};

}  // namespace

std::string EffectLinkLog(ID3DXEffect* effect)
{
    // Expects an effect created by D3DXCreateEffect here; a null effect gives an empty string.
    return effect != nullptr ? static_cast<Effect*>(effect)->LinkLog() : std::string();
}

}  // namespace varnholm::d3dx9

using namespace varnholm::d3dx9;

// Builds an effect from compiled binary data or from source text. The include interface and flags
// are ignored. Any failure returns E_FAIL, with the message in compilationErrors when the caller
// asked for it.
HRESULT WINAPI D3DXCreateEffect(LPDIRECT3DDEVICE9 device, LPCVOID srcData, UINT srcDataLen,
                                const D3DXMACRO* defines, LPD3DXINCLUDE, DWORD, LPD3DXEFFECTPOOL pool,
                                LPD3DXEFFECT* effect, LPD3DXBUFFER* compilationErrors)
{
    // Outputs are cleared first, so callers see null on every failure path.
    if (compilationErrors != nullptr)
        *compilationErrors = nullptr;
    if (effect == nullptr)
        return D3DERR_INVALIDCALL;
    *effect = nullptr;
    if (device == nullptr || srcData == nullptr || srcDataLen == 0)
        return D3DERR_INVALIDCALL;

    const auto* bytes = static_cast<const uint8_t*>(srcData);
    std::optional<EffectDesc> desc;
    std::string error;
    // Binary data is read as is; macros apply only to source text.
    if (IsEffectBinary(bytes, srcDataLen))
    {
        desc = ReadEffectBinary(bytes, srcDataLen, &error);
        if (!desc)
            error = "effect(0): error: " + error;
    }
    else
    {
        std::vector<MacroDefinition> macros;
        // The defines array ends at the first entry with a null Name; a null Definition becomes an
        // empty string.
        for (const D3DXMACRO* macro = defines; macro != nullptr && macro->Name != nullptr; ++macro)
            macros.push_back({macro->Name, macro->Definition != nullptr ? macro->Definition : ""});
        EffectError parseError;
        desc = CompileEffectSource(std::string(static_cast<const char*>(srcData), srcDataLen), macros,
                                   &parseError);
        if (!desc)
            error = parseError.Text("effect");
    }
    Effect* created = nullptr;
    if (desc)
        created = Effect::Create(device, std::move(*desc), pool != nullptr ? AsPool(pool) : nullptr, error);
    if (created == nullptr)
    {
        if (compilationErrors != nullptr)
            *compilationErrors = Buffer::FromText(error + "\n");
        return E_FAIL;
    }
    *effect = created;
    return D3D_OK;
}
