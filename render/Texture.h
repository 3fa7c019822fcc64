#pragma once
// The engine's texture: one Direct3D 2D or cube texture with what it takes to
// make it again after a device reset, plus named sub-textures (possibly packed
// into this texture as an atlas), animations and normal-map making.
//
// Textures are made and owned by the TextureManager; sub-textures and the
// animation instances a texture hands out belong to that texture. A
// sub-texture may share its parent's Direct3D texture (parent-space
// sub-textures, whose pixels are a rectangle of the parent, and derived ones
// made for requests); it never releases what it shares.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "d3d9.h"
#include "d3dx9tex.h"
#include "data/FileRef.h"
#include "device/DeviceObject.h"
#include "foundation/ByteBuffer.h"
#include "foundation/Matrix.h"
#include "foundation/Object.h"
#include "foundation/OrderedMap.h"
#include "foundation/Rect.h"
#include "foundation/String.h"
#include "render/TextureAnimation.h"

struct TextureRequest;
class PropsNode;

// How a texture's Direct3D texture is made and made again (the load mode word).
enum TextureLoadMode : uint32_t
{
    SAVE_DATA = 0x1,      // from the file bytes the texture keeps
    SAVE_NAME = 0x2,      // from the file on disk, read each time
    SAVE_LENT = 0x4,      // from bytes that belong to someone else, never re-read
    SAVE_LEVELS = 0x8,    // created empty; saved level bytes, when present, copied back in
    LOAD_DEFERRED = 0x10  // with one of the above: made on first use
};

// The Direct3D creation parameters of a texture. Sizes and levels take the
// D3DX meanings (0 or D3DX_DEFAULT: the file's size, a full chain).
struct TextureSetup
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t levels = 0;
    DWORD usage = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DPOOL pool = D3DPOOL_MANAGED;
    DWORD filter = D3DX_FILTER_BOX;
    DWORD mipFilter = D3DX_FILTER_BOX;
    D3DCOLOR colorKey = 0;
    bool cube = false;  // a cube texture; its edge is the width
};

struct TextureSize
{
    int32_t width = 0;
    int32_t height = 0;
};

class Texture : public DeviceObject, public virtual Object
{
public:
    // Saved level slots: 14 levels, six faces each for a cube texture.
    static constexpr int MaxSavedLevels = 14;
    static constexpr int CubeFaces = 6;

    using SubTextureMap = OrderedMap<String, Texture*>;

    Texture() = default;
    // Unloads (deleting the sub-textures and animation instances) and leaves the device registry.
    ~Texture() override;

    // Makes the Direct3D texture again after a device creation or reset, as the load mode says.
    bool Restore() override;
    // Releases the Direct3D texture this texture owns (never one it shares).
    bool Invalidate() override;

    // --- Loading (each registers the texture as a device object; false without a device) ---

    // Loads as the request says: a description file, a disk file, bytes of an
    // archive member, resource or memory block, or an empty texture when the
    // request names no file.
    bool Load(TextureRequest& request);
    // From a disk file: kept as bytes (SAVE_DATA) or read by name each time (SAVE_NAME).
    bool LoadFromFileName(const String& name, uint32_t mode, const TextureSetup& setup,
                          bool discardSubTextures = true);
    // From bytes of an image file: lent (SAVE_LENT, they must outlive the
    // texture) or copied (SAVE_DATA). SAVE_NAME is refused.
    bool LoadFromMemory(const uint8_t* bytes, int32_t size, uint32_t mode, const TextureSetup& setup,
                        bool discardSubTextures = true);
    // An empty texture; SAVE_LEVELS is always added to the mode. Filters and colour key are not used.
    bool CreateEmpty(uint32_t mode, const TextureSetup& setup, bool discardSubTextures = true);
    // Loads a texture description (".ts") file.
    bool LoadDescriptionFile(const FileRef& reference);
    // Applies one texture node of a description (the root with parent null).
    bool ParseDescription(const PropsNode& node, Texture* parent, const FileRef& folder, const String& defaultId);
    // Drops the file bytes, saved levels and owned Direct3D textures, leaves
    // the parent, and with discardSubTextures deletes the sub-textures.
    void Unload(bool discardSubTextures);

    // Writes the 2D texture as a DDS file; false without one or when writing fails.
    bool SaveToFile(const String& path);

    // --- Drawing ---

    // The Direct3D texture to draw with now (no reference added; null when
    // none can be made). An animation instance answers for its current frame;
    // a deferred texture, or a sub-texture whose parent has none, is made here.
    IDirect3DTexture9* GetD3DTexture();
    IDirect3DCubeTexture9* GetD3DCubeTexture();
    // Whichever of the two the cube flag selects.
    IDirect3DBaseTexture9* GetBaseTexture();

    // --- Facts ---

    D3DXIMAGE_INFO GetImageInfo() const { return imageInfo_; }
    const D3DSURFACE_DESC& GetSurfaceDesc() const { return surfaceDesc_; }
    // An animation instance answers for the frame it shows.
    D3DFORMAT GetFormat();
    bool HasAlpha();
    int32_t GetLevelCount() const { return levels_; }
    bool IsCube() const { return cube_; }
    bool IsEmpty() const { return empty_; }
    uint32_t GetLoadMode() const { return loadMode_; }
    DWORD GetFilter() const { return filter_; }
    DWORD GetMipFilter() const { return mipFilter_; }
    D3DCOLOR GetColorKey() const { return colorKey_; }
    int32_t GetFrameDelay() const { return frameDelay_; }
    // The rectangle's size for a sub-texture, else the level-0 surface's.
    TextureSize GetSize() const;

    // Surfaces carry a reference to their texture: the caller releases them. Null when there is none.
    IDirect3DSurface9* GetSurfaceLevel(UINT level);
    IDirect3DSurface9* GetCubeFaceSurface(D3DCUBEMAP_FACES face, UINT level);
    bool LockLevel(UINT level, DWORD flags, D3DLOCKED_RECT& locked);
    bool UnlockLevel(UINT level);

    // --- Sub-textures ---

    Texture* OwnerOrSelf() { return parent_ != nullptr ? parent_ : this; }
    Texture* Parent() const { return parent_; }
    // Sub-textures by Id; for an Id given to several, the latest attached.
    const SubTextureMap& SubTextures() const { return subTextures_; }
    const TextureAnimationMap& Animations() const { return animations_; }
    const String& GetId() const { return id_; }
    void SetId(const String& id) { id_ = id; }
    // Edge form: left, top, right, bottom.
    void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) { rect_ = Rect(left, top, right, bottom); }
    const Rect& GetRect() const { return rect_; }
    bool IsParentSpace() const { return parentSpace_; }
    // True when this texture draws with its parent's Direct3D texture.
    bool SharesParentTexture() const { return parent_ != nullptr && (parentSpace_ || derived_); }
    int32_t GetPlacementState() const { return placementState_; }

    // Attaches sub as a sub-texture that shares this texture's Direct3D
    // texture (unless it is parent-space). This texture owns it from now on.
    void AttachSubTexture(Texture* sub);
    // Detaches sub; the caller owns it again.
    void RemoveSubTexture(Texture* sub);
    void DeleteSubTextures();
    Texture* FindSubTexture(const String& id) const { return subTextures_.Get(id); }
    // Hands this texture's Direct3D texture to every sub-texture that shares
    // it, clipping parent-space rectangles to this texture.
    void RefreshSubTextures();
    // The texture coordinates of a parent-space sub-texture's rectangle, else (0, 0, 1, 1).
    UvRect GetUvRect() const;
    // Maps 0..1 coordinates onto GetUvRect (identity when that is the whole
    // texture); an animation instance answers for the frame it shows.
    Matrix GetTextureTransform();

    // The sub-texture or a new animation instance a request with ReqAnimation
    // or ReqSubRect names, or null. Instances belong to this texture.
    Texture* FindDerived(const TextureRequest& request);
    // A new sub-texture sharing this texture, with the request's id and rectangle.
    Texture* CreateDerived(const TextureRequest& request);

    // --- Animations ---

    // Starts state on the named animation, on the named sub-texture, or (empty
    // name) on this whole texture; false when there is no such name.
    bool BeginAnimation(TextureAnimationState& state, const String& name);
    // Makes this texture play parent's animation of that name.
    bool BeginAnimationInstance(Texture* parent, const String& name);
    bool HasAnimations() const { return animations_.count > 0; }
    bool IsAnimationInstance() const { return animationInstance_ && animationState_.frameList != nullptr; }
    const TextureAnimationState& AnimationState() const { return animationState_; }

    // --- Atlas placement (this is the parent) ---

    // Finds sub a free rectangle in this texture, pushing sub-textures in the
    // way aside (up to depth levels deep), and enters it in the sub-texture
    // map. Every sub-texture whose rectangle changed is appended to displaced.
    bool PlaceInAtlas(Texture* sub, std::vector<Texture*>& displaced, int depth);
    // Scores the rectangle now set on sub: area of the sub-textures it
    // overlaps (listed in overlapped) and a fit score, lower meaning snugger.
    // False when the rectangle leaves this texture or overlaps one being placed.
    bool ScorePlacement(Texture* sub, int32_t& area, int32_t& score, std::vector<Texture*>& overlapped);

    // --- Normal maps ---

    // A new texture holding the normal map of this height texture (the caller
    // owns it), its levels saved so that it survives resets; null on failure.
    Texture* MakeNormalMap(D3DFORMAT format, DWORD flags, DWORD channel, float amplitude, bool heightToAlpha);
    // Replaces this texture's image, and that of every sub-texture with an
    // image of its own, by its normal map.
    bool ConvertToNormalMap(D3DFORMAT format, DWORD flags, DWORD channel, float amplitude, bool heightToAlpha);
    // Copies every level's bytes (every face's of a cube) into the saved levels.
    bool SaveLevels();

private:
    // The shared start of every load: unload, register, take the mode and setup.
    bool BeginLoad(uint32_t mode, const TextureSetup& setup, bool discardSubTextures);
    // Deferred: the setup is kept in the surface description until first use.
    void KeepSetupForLater(const TextureSetup& setup);
    // Reads back what a creation call made; false when it failed.
    bool FinishCreation(HRESULT result);
    bool CreateFromMemory(const uint8_t* bytes, int32_t size, const TextureSetup& setup);
    bool CreateFromFileName(const TextureSetup& setup);
    bool CreateEmptyTexture(const TextureSetup& setup);
    bool CopySavedLevelsIn();
    // A level's surface (of one face for a cube texture; the caller releases it) and its saved bytes.
    IDirect3DSurface9* LevelSurface(int level, int face);
    ByteBuffer& SavedLevel(int level, int face);
    void ReadBackDescription();
    // The setup that makes the current Direct3D texture again.
    TextureSetup CurrentSetup() const;
    bool RestoreOwnTexture();
    bool RestoreSubTextures();
    // Draws a parent-space sub-texture's image into its rectangle of the parent.
    bool DrawIntoParent();
    // Releases the owned Direct3D textures; sharing sub-textures then hold none.
    void ReleaseOwnTextures();
    // Takes the parent's Direct3D texture and surface description (and hands them on).
    void ShareFrom(const Texture& parent);
    void DetachFromParent();
    Texture* CurrentFrame();
    // Makes the Direct3D texture of a sub-texture or deferred texture that has none.
    void MakeOnFirstUse(bool cube);

    // Description helpers.
    bool AttachDescriptionSub(Texture* sub, std::vector<Texture*>& redraw);
    bool ParseSubDescriptions(const PropsNode& subs, const FileRef& folder);
    void ParseAnimations(const PropsNode& animations);
    // The node's own image: loaded from fileName beside the description, or made empty.
    bool CreateFromDescription(const String& fileName, uint32_t initMode, const TextureSetup& setup,
                               const FileRef& folder);

    // Atlas helpers.
    void EnterInMap(Texture* sub) { subTextures_.Insert(sub->id_, sub); }
    void LeaveMap(Texture* sub);

    // Normal-map helpers.
    bool CopyHeightsToAlpha(Texture& normal, DWORD channel);
    void TakeOverImage(Texture& normal);

    D3DSURFACE_DESC surfaceDesc_{};
    bool empty_ = false;
    IDirect3DTexture9* texture2D_ = nullptr;
    bool cube_ = false;
    IDirect3DCubeTexture9* cubeTexture_ = nullptr;
    D3DXIMAGE_INFO imageInfo_{};
    FileBytes fileBytes_;
    String fileName_;
    // The saved level bytes, made only for a texture that saves its levels
    // (most never do, and a texture stays small and quick to look at).
    struct SavedLevels
    {
        std::array<ByteBuffer, MaxSavedLevels> levels;
        std::array<ByteBuffer, MaxSavedLevels * CubeFaces> cubeLevels;  // level x 6 + face
    };
    std::unique_ptr<SavedLevels> saved_;
    uint32_t loadMode_ = SAVE_LEVELS;
    int32_t levels_ = 0;
    DWORD filter_ = D3DX_FILTER_BOX;
    DWORD mipFilter_ = D3DX_FILTER_BOX;
    D3DCOLOR colorKey_ = 0;
    Texture* parent_ = nullptr;
    bool parentSpace_ = false;
    bool derived_ = false;  // attached by AttachSubTexture: shares the parent's texture
    SubTextureMap subTextures_;
    // Every sub-texture attached, in order, including those whose Id a later one took.
    std::vector<Texture*> attached_;
    // Animation instances handed out for requests; they die with this texture.
    std::vector<Texture*> animationInstances_;
    int32_t placementState_ = 0;
    String id_;
    int32_t frameDelay_ = 100;
    Rect rect_;
    TextureAnimationMap animations_;
    TextureAnimationState animationState_;
    bool animationInstance_ = false;
};
