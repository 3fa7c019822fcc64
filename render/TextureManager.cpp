#include "render/TextureManager.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "data/FilePath.h"
#include "render/Texture.h"

TextureManager TheTextureManager;

namespace
{

// Image extensions tried, in this order, when a request allows other extensions.
constexpr std::array<const char*, 5> TriedExtensions = {"tga", "jpg", "dds", "bmp", "png"};

// The extensions to try for a file whose own extension is own: with tryOthers
// the tried list with own moved to the front (swapped with the first entry
// when it is in the list, else put before it, the first entry going last).
int ExtensionOrder(const String& own, bool tryOthers, std::array<const char*, 6>& out)
{
    out[0] = own.Text();
    if (!tryOthers)
        return 1;
    const auto found = std::find_if(TriedExtensions.begin(), TriedExtensions.end(),
                                    [&](const char* extension) { return own == extension; });
    if (found != TriedExtensions.end())
    {
        std::copy(TriedExtensions.begin(), TriedExtensions.end(), out.begin());
        std::swap(out[0], out[found - TriedExtensions.begin()]);
        return static_cast<int>(TriedExtensions.size());
    }
    std::copy(TriedExtensions.begin() + 1, TriedExtensions.end(), out.begin() + 1);
    out[TriedExtensions.size()] = TriedExtensions[0];
    return static_cast<int>(TriedExtensions.size()) + 1;
}

// Whether a texture meets the request's constraints, tested in the order
// format, colour key, size, usage, pool, filters, levels. A 2D request never
// takes a cube texture, nor a cube request a 2D one.
bool MeetsConstraints(const Texture& texture, const TextureRequest& request)
{
    const D3DSURFACE_DESC& desc = texture.GetSurfaceDesc();
    if (texture.IsCube() != request.cube)
        return false;
    if (request.Has(ReqFormat) && desc.Format != request.format)
        return false;
    if (request.Has(ReqColorKey) && texture.GetColorKey() != request.colorKey)
        return false;
    // A cube's size is its edge: the request's height does not count.
    if (request.Has(ReqSize) && (desc.Width != static_cast<UINT>(request.width) ||
                                 (!request.cube && desc.Height != static_cast<UINT>(request.height))))
        return false;
    if (request.Has(ReqUsage) && desc.Usage != request.usage)
        return false;
    if (request.Has(ReqPool) && desc.Pool != request.pool)
        return false;
    if (request.Has(ReqFilter) &&
        (texture.GetFilter() != request.filter || texture.GetMipFilter() != request.mipFilter))
        return false;
    if (request.Has(ReqLevels) && texture.GetLevelCount() != request.levels)
        return false;
    return true;
}

}  // namespace

TextureManager::~TextureManager()
{
    // Sub-textures and animation instances that were registered belong to
    // their parent and go with it; only top-level textures are deleted here.
    std::vector<Texture*> owned;
    const auto* entry = textureIndex_.first;
    for (int i = 0; i < textureIndex_.count; ++i, entry = entry->next)
    {
        if (entry->key->Parent() == nullptr)
            owned.push_back(entry->key);
    }
    textureIndex_.Clear();
    nameIndex_.Clear();
    for (Texture* texture : owned)
        delete texture;
}

Texture* TextureManager::GetTexture(TextureRequest& request, SearchPath* callerSearchPath)
{
    if (request.Has(ReqDirect))
    {
        if (request.directTexture == nullptr)
            return nullptr;
        return HandOut(request.directTexture, request);
    }
    if ((request.file.kinds & (FileRef::KindDisk | FileRef::KindArchive)) != 0)
    {
        if (!ResolveName(request, callerSearchPath))
            return nullptr;
        FileRef description;
        if (FindCompanionDescription(request, description))
        {
            // The description stands for the image, even when it fails to load.
            TextureRequest described = request;
            described.file = description;
            described.flags |= ReqDescription;
            return GetTexture(described);
        }
    }
    if (!request.skipCache)
    {
        if (Texture* cached = FromCache(request))
            return cached;
    }
    if (request.findOnly)
        return nullptr;
    return Create(request);
}

bool TextureManager::ResolveName(TextureRequest& request, SearchPath* callerSearchPath)
{
    const String& path = request.file.path;
    const String own = GetExtension(path);
    std::array<const char*, 6> extensions{};
    const int count = ExtensionOrder(own, request.Has(ReqTryExtensions), extensions);
    const String base = GetDirectoryWithSlash(path) + GetFileTitle(path) + ".";

    auto resolveIn = [&](SearchPath& search)
    {
        for (int i = 0; i < count; ++i)
        {
            FileRef candidate = request.file;
            candidate.path = base + extensions[i];
            if (search.Resolve(candidate))
            {
                request.file = candidate;
                return true;
            }
        }
        return false;
    };
    return (callerSearchPath != nullptr && resolveIn(*callerSearchPath)) || resolveIn(*this);
}

bool TextureManager::FindCompanionDescription(const TextureRequest& request, FileRef& description) const
{
    if (request.Has(ReqNoDescription))
        return false;
    const String& found = request.file.path;
    if (GetExtension(found) == "ts" || GetFileName(found).Find(":") >= 0)
        return false;
    const String directory = GetDirectory(found);
    const String name = GetFileTitle(found) + ".ts";
    description = request.file;
    // A bare name stays bare: its description lies beside it, not at the root.
    description.path = directory.IsEmpty() ? name : directory + "/" + name;
    SearchPath exactlyThere;
    return exactlyThere.Resolve(description);
}

Texture* TextureManager::FromCache(TextureRequest& request)
{
    const auto* entry = nameIndex_.Find(request.file);
    if (entry == nullptr)
        return nullptr;
    const TextureSet& textures = entry->value;
    const auto* member = textures.first;
    for (int i = 0; i < textures.count; ++i, member = member->next)
    {
        if (!MeetsConstraints(*member->key, request))
            continue;
        if (Texture* result = HandOut(member->key, request))
            return result;
    }
    return nullptr;
}

Texture* TextureManager::Create(TextureRequest& request)
{
    auto texture = std::make_unique<Texture>();
    if (!texture->Load(request))
        return nullptr;
    Texture* result = HandOut(texture.get(), request);
    if (result == nullptr)
        return nullptr;
    Register(texture.get(), request.file);
    texture.release();
    return result;
}

Texture* TextureManager::HandOut(Texture* texture, TextureRequest& request)
{
    if (request.Has(ReqDescription) && texture->HasAnimations())
    {
        request.flags |= ReqAnimation;
        request.id = texture->Animations().CurrentKey();
    }
    Texture* derived = nullptr;
    if (request.Has(ReqAnimation | ReqSubRect))
    {
        derived = texture->FindDerived(request);
        if (derived == nullptr && !request.findOnly)
            derived = texture->CreateDerived(request);
        if (derived == nullptr)
            return nullptr;
        derived->AddRef();
    }
    texture->AddRef();
    return derived != nullptr ? derived : texture;
}

void TextureManager::Register(Texture* texture, const FileRef& reference)
{
    textureIndex_.InsertIfAbsent(texture)->value.InsertIfAbsent(reference);
    nameIndex_.InsertIfAbsent(reference)->value.InsertIfAbsent(texture);
}

bool TextureManager::Unregister(Texture* texture)
{
    auto* entry = textureIndex_.Find(texture);
    if (entry == nullptr)
        return false;
    const FileRefSet& references = entry->value;
    const auto* reference = references.first;
    for (int i = 0; i < references.count; ++i, reference = reference->next)
    {
        auto* named = nameIndex_.Find(reference->key);
        if (named == nullptr)
            continue;
        named->value.Erase(texture);
        if (named->value.count == 0)
            nameIndex_.Erase(reference->key);
    }
    textureIndex_.Erase(texture);
    return true;
}

const TextureManager::TextureSet* TextureManager::TexturesUnder(const FileRef& reference) const
{
    const auto* entry = nameIndex_.Find(reference);
    return entry != nullptr ? &entry->value : nullptr;
}
