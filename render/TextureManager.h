#pragma once
// The one place every subsystem gets its textures from. A request names a
// file (resolved through the caller's and the manager's own search folders,
// trying other image extensions and preferring a ".ts" description beside an
// image) or a texture to derive from; the manager hands back a texture it
// holds whose constraints match, or makes and loads one. It owns every
// texture it makes until it is destroyed itself.

#include <cstdint>

#include "data/FileRef.h"
#include "data/SearchPath.h"
#include "foundation/OrderedMap.h"
#include "render/TextureRequest.h"

class Texture;

// FileRef keys in CompareFileRefs order.
struct FileRefOrder
{
    static int Compare(const FileRef& a, const FileRef& b) { return CompareFileRefs(a, b); }
};

class TextureManager : public SearchPath
{
public:
    using TextureSet = OrderedMap<Texture*>;
    using FileRefSet = OrderedMap<FileRef, NoValue, FileRefOrder>;

    TextureManager() = default;
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;
    // Deletes every texture it holds (with their sub-textures).
    ~TextureManager();

    // The texture the request asks for, with one reference added, or null
    // when it can neither be found nor made. The request is updated: its file
    // becomes the resolved reference, and a description's animation sets
    // ReqAnimation and the id. callerSearchPath, when given, is searched first.
    Texture* GetTexture(TextureRequest& request, SearchPath* callerSearchPath = nullptr);

    // Enters texture under reference (no duplicates); the manager owns it from now on.
    void Register(Texture* texture, const FileRef& reference);
    // Takes texture out of both indexes without deleting it (the caller owns
    // it again); false when it was not registered.
    bool Unregister(Texture* texture);

    // The textures registered under a reference; null when none.
    const TextureSet* TexturesUnder(const FileRef& reference) const;
    int32_t TextureCount() const { return textureIndex_.count; }

private:
    // Replaces the request's file by the first candidate name that resolves.
    bool ResolveName(TextureRequest& request, SearchPath* callerSearchPath);
    // A ".ts" file with the found image's title beside it.
    bool FindCompanionDescription(const TextureRequest& request, FileRef& description) const;
    Texture* FromCache(TextureRequest& request);
    Texture* Create(TextureRequest& request);
    // What to hand out for a texture: the texture or the derived texture the
    // request names (found or made); null when none results.
    Texture* HandOut(Texture* texture, TextureRequest& request);

    OrderedMap<FileRef, TextureSet, FileRefOrder> nameIndex_;
    // The owner's index: every texture in it is deleted with the manager.
    OrderedMap<Texture*, FileRefSet> textureIndex_;
};

// The program's texture manager, built before the entry function runs.
extern TextureManager TheTextureManager;
