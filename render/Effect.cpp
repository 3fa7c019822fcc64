/*
 * Loads an effect by reading its compiled bytes from the cache file beside the source, or by
 * compiling the source with the descriptor's macros and writing the cache when saving is asked
 * for. It then creates the device effect in the descriptor's pool and records the valid
 * techniques, with the light counts given by each technique's integer annotations. Invalidate
 * drops the device effect, and Restore loads it again with the stored descriptor, which Load
 * replaces only after a success. The D3DX objects are held by unique_ptr with ComRelease, so every
 * early return releases them.
 */
#include "render/Effect.h"

#include <memory>
#include <vector>

#include "device/CurrentDevice.h"
#include "foundation/Log.h"
#include "foundation/TypeRegistry.h"
#include "render/EffectCache.h"
#include "render/EffectPoolHolder.h"

namespace
{

// unique_ptr never calls its deleter on null, so Release is only called on real objects.
struct ComRelease
{
    void operator()(IUnknown* object) const { object->Release(); }
};
using BufferPtr = std::unique_ptr<ID3DXBuffer, ComRelease>;

// The bytes of a compiled effect: read from its cache file, or handed out by the compiler.
struct CompiledBytes
{
    // The compiler's buffer takes precedence over bytes read from the cache.
    const void* Data() const { return compiled ? compiled->GetBufferPointer() : read.Data(); }
    size_t Size() const { return compiled ? compiled->GetBufferSize() : static_cast<size_t>(read.Size()); }

    FileBytes read;
    BufferPtr compiled;
};

// The compiler's form of a macro list: one entry per macro, then two nulls. Points into macros.
std::vector<D3DXMACRO> CompilerMacros(const Array<MacroDefinition>& macros)
{
    // One extra slot for the null pair that ends the list. The entries borrow the text of the
    // macro strings, so the vector must not outlive macros.
    std::vector<D3DXMACRO> out;
    out.reserve(static_cast<size_t>(macros.Count()) + 1);
    for (const MacroDefinition& macro : macros)
        out.push_back({macro.name.Text(), macro.definition.Text()});
    out.push_back({nullptr, nullptr});
    return out;
}

void LogErrors(const BufferPtr& errors)
{
    if (!errors)
        return;
    // The length comes from the buffer's size rather than from a terminating null.
    const auto* text = static_cast<const char*>(errors->GetBufferPointer());
    Log("Errors Msgs: \n" + String::FromBytes(text, static_cast<int32_t>(errors->GetBufferSize())) + "\n");
}

// The cache file read whole; a file that cannot be read whole counts as missing.
bool ReadCache(FileRef cache, CompiledBytes& out)
{
    bool lend = true;
    // An empty cache file fails here, so the caller compiles instead.
    return cache.ReadAll(out.read, lend) && out.read.Size() > 0;
}

// Compiles the source; with saving on, writes the result to the cache file (a file that
// cannot be written is skipped).
bool Compile(const EffectDescriptor& descriptor, const D3DXMACRO* macros, const FileRef& cache, bool onDisk,
             CompiledBytes& out)
{
    FileBytes source;
    bool lend = true;
    FileRef sourceRef = descriptor.source;
    const String& sourcePath = descriptor.source.path;
    if (!sourceRef.ReadAll(source, lend))
    {
        // Failing to read the source logs the same message as failing to create the compiler.
        Log("Failed to create effect compiler: " + sourcePath + "\n");
        return false;
    }
    ID3DXEffectCompiler* rawCompiler = nullptr;
    ID3DXBuffer* rawErrors = nullptr;
    const HRESULT created =
        D3DXCreateEffectCompiler(reinterpret_cast<LPCSTR>(source.Data()), static_cast<UINT>(source.Size()), macros,
                                 nullptr, 0, &rawCompiler, &rawErrors);
    // The raw pointers are wrapped at once, so the compiler and the error buffer are released on
    // every return path.
    std::unique_ptr<ID3DXEffectCompiler, ComRelease> compiler(rawCompiler);
    BufferPtr errors(rawErrors);
    if (FAILED(created) || !compiler)
    {
        Log("Failed to create effect compiler: " + sourcePath + "\n");
        LogErrors(errors);
        return false;
    }
    ID3DXBuffer* rawCompiled = nullptr;
    // Cleared before reuse; the errors.reset below releases the buffer from the creation step.
    rawErrors = nullptr;
    const HRESULT compiled = compiler->CompileEffect(0, &rawCompiled, &rawErrors);
    out.compiled.reset(rawCompiled);
    errors.reset(rawErrors);
    if (FAILED(compiled) || !out.compiled)
    {
        Log("Failed to compile effect: " + sourcePath + "\n");
        LogErrors(errors);
        return false;
    }
    if (descriptor.saveCompiled)
        WriteEffectCache(cache, !onDisk, out.Data(), out.Size());
    return true;
}

ID3DXEffect* CreateEffect(const CompiledBytes& bytes, ID3DXEffectPool* pool, BufferPtr& errors)
{
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* rawErrors = nullptr;
    const HRESULT result = D3DXCreateEffect(CurrentDevice, bytes.Data(), static_cast<UINT>(bytes.Size()), nullptr,
                                            nullptr, 0, pool, &effect, &rawErrors);
    // The error buffer is kept for the caller to log, whatever the result.
    errors.reset(rawErrors);
    if (FAILED(result))
    {
        if (effect != nullptr)
            effect->Release();
        return nullptr;
    }
    return effect;
}

bool LoadFailed(const String& cachePath, const BufferPtr& errors)
{
    // Always returns false, so callers can return its result directly.
    Log("Failed to load binary effect: " + cachePath + "\n");
    LogErrors(errors);
    return false;
}

}  // namespace

Effect::~Effect()
{
    ReleaseEffect();
}

bool Effect::Cast(int typeId, void*& out)
{
    if (typeId == TypeRegistry::TypeId<Effect>())
    {
        out = this;
        return true;
    }
    return Object::Cast(typeId, out);
}

bool Effect::Restore()
{
    // An effect that is already loaded is not loaded again.
    return IsLoaded() || Load(descriptor_);
}

bool Effect::Invalidate()
{
    // OnLostDevice is called before the release.
    if (effect_ != nullptr)
        effect_->OnLostDevice();
    ReleaseEffect();
    return true;
}

bool Effect::Load(const EffectDescriptor& descriptor)
{
    // No leaving the device-object registry here: Load runs inside its restore walk.
    techniqueNames_.Clear();
    techniques_.Clear();
    ReleaseEffect();

    const std::vector<D3DXMACRO> macros = CompilerMacros(descriptor.macros);
    FileRef cache = EffectCacheRef(descriptor.source, descriptor.macros);
    const String cachePath = cache.path;
    const bool cacheFound = LocateEffectCache(cache);
    // When the cache was found on disk its folder exists, so Compile does not create it.
    const bool cacheOnDisk = cacheFound && cache.kinds == FileRef::KindDisk;

    CompiledBytes bytes;
    // With alwaysCompile, or when no readable cache exists, the source is compiled.
    const bool fromCache = !descriptor.alwaysCompile && cacheFound && ReadCache(cache, bytes);
    if (!fromCache && !Compile(descriptor, macros.data(), cache, cacheOnDisk, bytes))
        return false;
    // Registration comes after the bytes are obtained and before the device effect is created; a
    // failure is logged with no error text.
    if (!Register())
        return LoadFailed(cachePath, nullptr);

    ID3DXEffectPool* pool = descriptor.poolHolder != nullptr ? descriptor.poolHolder->GetPool() : nullptr;
    BufferPtr errors;
    ID3DXEffect* created = CreateEffect(bytes, pool, errors);
    // Only bytes read from the cache are retried; bytes that were just compiled and still fail are
    // not compiled again.
    if (created == nullptr && fromCache)
    {
        // A damaged cache file counts as missing: compile again (and write it anew).
        bytes = CompiledBytes();
        // Clearing bytes first drops the cache data so that Data() and Size() read the new
        // compiler buffer.
        if (!Compile(descriptor, macros.data(), cache, cacheOnDisk, bytes))
            return false;
        created = CreateEffect(bytes, pool, errors);
    }
    if (created == nullptr)
        return LoadFailed(cachePath, errors);

    effect_ = created;
    ReadTechniques();
    // The descriptor is stored only on success, so Restore after a failed Load reuses the last
    // descriptor that worked.
    descriptor_ = descriptor;
    return true;
}

bool Effect::SetTechniqueByName(const String& name)
{
    D3DXHANDLE handle = nullptr;
    // Only valid techniques are in techniqueNames_, so a name the device cannot run fails here.
    if (effect_ == nullptr || !techniqueNames_.Find(name, handle))
        return false;
    return SUCCEEDED(effect_->SetTechnique(handle));
}

void Effect::ReleaseEffect()
{
    if (effect_ != nullptr)
        effect_->Release();
    effect_ = nullptr;
}

void Effect::ReadTechniques()
{
    D3DXHANDLE technique = nullptr;
    // FindNextValidTechnique starts from the first technique when given null; the loop ends when
    // it fails or returns null. Techniques with no name are skipped.
    for (;;)
    {
        D3DXHANDLE next = nullptr;
        if (FAILED(effect_->FindNextValidTechnique(technique, &next)) || next == nullptr)
            break;
        technique = next;
        D3DXTECHNIQUE_DESC desc{};
        if (SUCCEEDED(effect_->GetTechniqueDesc(technique, &desc)) && desc.Name != nullptr)
            techniqueNames_.Insert(String(desc.Name), technique);
    }
    // Walks the map's count entries in insertion order.
    const OrderedMap<String, D3DXHANDLE>::Node* entry = techniqueNames_.first;
    for (int32_t i = 0; i < techniqueNames_.count; ++i, entry = entry->next)
    {
        const TechniqueInfo info = DescribeTechnique(entry->key, entry->value);
        // A TechniqueInfo the set already contains is not inserted again.
        if (!techniques_.Contains(info))
            techniques_.Insert(info);
    }
}

// Takes the pass count from the technique description. Every readable integer annotation adds its
// value to lightTotal, and nonzero values are also recorded under the annotation's name. Example:
// annotations Point = 2 and Spot = 0 give lightTotal 2 and lightCounts holding only Point = 2.
// GetAnnotation returns null past the last index, which ends the loop.
TechniqueInfo Effect::DescribeTechnique(const String& name, D3DXHANDLE handle)
{
    TechniqueInfo info(this, name);
    D3DXTECHNIQUE_DESC desc{};
    if (SUCCEEDED(effect_->GetTechniqueDesc(handle, &desc)))
        info.passes = static_cast<int32_t>(desc.Passes);
    for (UINT index = 0;; ++index)
    {
        const D3DXHANDLE annotation = effect_->GetAnnotation(handle, index);
        if (annotation == nullptr)
            break;
        D3DXPARAMETER_DESC annotationDesc{};
        INT value = 0;
        // Annotations that are not integers, or whose description or value cannot be read, are
        // skipped.
        if (FAILED(effect_->GetParameterDesc(annotation, &annotationDesc)) || annotationDesc.Type != D3DXPT_INT ||
            FAILED(effect_->GetInt(annotation, &value)))
            continue;
        info.lightTotal += value;
        if (value != 0)
            info.lightCounts.Insert(String(annotationDesc.Name), value);
    }
    return info;
}
