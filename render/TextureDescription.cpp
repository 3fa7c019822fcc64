// Texture description files (".ts"): a props text file whose root object
// describes one texture instead of an image file.
//
// Keys of a texture node (exact spelling; every key optional):
//   FileName        image to load, found beside the description (disk or archive)
//   InitFlags       "SAVE_DATA" or "SAVE_NAME"; default SAVE_DATA with a FileName,
//                   SAVE_LEVELS (an empty texture) without
//   Empty           non-zero: without FileName, make no Direct3D texture at all
//   Width, Height   creation size, used only when both are given (default D3DX_DEFAULT)
//   Levels          mip levels (default 1)
//   Usage           "D3DUSAGE_DYNAMIC", else 0
//   Format          a "D3DFMT_" name (default: the file's own)
//   Pool            "D3DPOOL_DEFAULT", "D3DPOOL_MANAGED" (default) or "D3DPOOL_SYSTEMMEM"
//   Filter          "D3DX_FILTER_NONE", "_LINEAR" (default), "_TRIANGLE" or "_BOX"
//   MipFilter       the same names (default D3DX_FILTER_BOX)
//   ColorKey        an ARGB integer, or object/array of "r"/"0", "g"/"1", "b"/"2" (opaque)
//   Id              the texture's Id (default: its key in Subs; "" for the root)
//   x1, y1, x2, y2  rectangle in the parent; or x1, y1, w, h; or Rect = array(l, t, r, b)
//   ParentSpace     non-zero: the image lives inside the parent's texture (default:
//                   whether a rectangle is given)
//   Delay           frame delay in ms (default: the parent's; 100 for the root)
//   Subs            root only: object of sub-texture nodes by Id
//   Animation       object of arrays of sub-texture Ids, by animation name

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "data/PropsNode.h"
#include "data/PropsParser.h"
#include "data/SearchPath.h"
#include "data/Stream.h"
#include "device/FormatFacts.h"
#include "render/Texture.h"

namespace
{

struct NamedValue
{
    const char* name;
    uint32_t value;
};

constexpr NamedValue InitFlagNames[] = {
    {"SAVE_DATA", SAVE_DATA},
    {"SAVE_NAME", SAVE_NAME},
};

constexpr NamedValue PoolNames[] = {
    {"D3DPOOL_DEFAULT", D3DPOOL_DEFAULT},
    {"D3DPOOL_MANAGED", D3DPOOL_MANAGED},
    {"D3DPOOL_SYSTEMMEM", D3DPOOL_SYSTEMMEM},
};

constexpr NamedValue FilterNames[] = {
    {"D3DX_FILTER_NONE", D3DX_FILTER_NONE},
    {"D3DX_FILTER_LINEAR", D3DX_FILTER_LINEAR},
    {"D3DX_FILTER_TRIANGLE", D3DX_FILTER_TRIANGLE},
    {"D3DX_FILTER_BOX", D3DX_FILTER_BOX},
};

// The member named exactly key (props lookups ignore letter case; description keys do not).
const PropsNode* Member(const PropsNode& node, const char* key)
{
    const auto* entry = node.Find(String(key));
    if (entry == nullptr || !(entry->key == key))
        return nullptr;
    return entry->value.Get();
}

bool ReadInt(const PropsNode& node, const char* key, int32_t& out)
{
    const PropsNode* member = Member(node, key);
    if (member == nullptr)
        return false;
    out = member->GetInt();
    return true;
}

template <size_t N>
uint32_t ReadNamed(const PropsNode& node, const char* key, const NamedValue (&table)[N], uint32_t fallback)
{
    const PropsNode* member = Member(node, key);
    if (member == nullptr)
        return fallback;
    const auto* match = std::find_if(std::begin(table), std::end(table),
                                     [&](const NamedValue& entry) { return member->value == entry.name; });
    return match != std::end(table) ? match->value : fallback;
}

// One colour component of the object or array form: its low 8 bits, 0 when missing.
uint32_t Component(const PropsNode& color, const char* name, const char* index)
{
    const PropsNode* member = Member(color, name);
    if (member == nullptr)
        member = Member(color, index);
    return member != nullptr ? static_cast<uint32_t>(member->GetInt()) & 0xFFu : 0u;
}

D3DCOLOR ReadColorKey(const PropsNode& node)
{
    const PropsNode* key = Member(node, "ColorKey");
    if (key == nullptr)
        return 0;
    if (key->kind == PropsNode::KindValue)
        return static_cast<D3DCOLOR>(key->GetInt());
    return 0xFF000000u + (Component(*key, "r", "0") << 16) + (Component(*key, "g", "1") << 8) +
           Component(*key, "b", "2");
}

// What one texture node asks for.
struct Description
{
    String fileName;
    uint32_t initMode = 0;  // 0: the default for the node
    bool empty = false;
    TextureSetup setup;
    String id;
    bool rectGiven = false;
    Rect rect;
    bool parentSpace = false;
    bool delayGiven = false;
    int32_t delay = 0;
};

void ReadRect(const PropsNode& node, Description& out)
{
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, w = 0, h = 0;
    const bool left = ReadInt(node, "x1", x1);
    const bool top = ReadInt(node, "y1", y1);
    const bool right = ReadInt(node, "x2", x2);
    const bool bottom = ReadInt(node, "y2", y2);
    const bool width = ReadInt(node, "w", w);
    const bool height = ReadInt(node, "h", h);
    // Per axis, a width or height given wins over the far edge.
    int32_t edges[4] = {x1, y1, width ? x1 + w : x2, height ? y1 + h : y2};
    out.rectGiven = left && top && ((right && bottom) || (width && height));
    if (const PropsNode* rect = Member(node, "Rect"))
    {
        out.rectGiven = true;
        const char* const indices[] = {"0", "1", "2", "3"};
        for (int i = 0; i < 4; ++i)
            ReadInt(*rect, indices[i], edges[i]);
    }
    out.rect = Rect(edges[0], edges[1], edges[2], edges[3]);
}

Description ReadDescription(const PropsNode& node, const String& defaultId)
{
    Description out;
    if (const PropsNode* fileName = Member(node, "FileName"))
        out.fileName = fileName->value;
    out.initMode = ReadNamed(node, "InitFlags", InitFlagNames, 0);
    int32_t flag = 0;
    out.empty = ReadInt(node, "Empty", flag) && flag != 0;

    TextureSetup& setup = out.setup;
    int32_t width = 0, height = 0;
    const bool widthGiven = ReadInt(node, "Width", width);
    const bool heightGiven = ReadInt(node, "Height", height);
    const bool sized = widthGiven && heightGiven;
    setup.width = sized ? width : -1;
    setup.height = sized ? height : -1;
    setup.levels = 1;
    ReadInt(node, "Levels", setup.levels);
    if (const PropsNode* usage = Member(node, "Usage"))
        setup.usage = usage->value == "D3DUSAGE_DYNAMIC" ? D3DUSAGE_DYNAMIC : 0;
    if (const PropsNode* format = Member(node, "Format"))
        setup.format = ParseFormatName(format->value);
    setup.pool = static_cast<D3DPOOL>(ReadNamed(node, "Pool", PoolNames, D3DPOOL_MANAGED));
    setup.filter = ReadNamed(node, "Filter", FilterNames, D3DX_FILTER_LINEAR);
    setup.mipFilter = ReadNamed(node, "MipFilter", FilterNames, D3DX_FILTER_BOX);
    setup.colorKey = ReadColorKey(node);

    const PropsNode* id = Member(node, "Id");
    out.id = id != nullptr ? id->value : defaultId;
    ReadRect(node, out);
    out.parentSpace = ReadInt(node, "ParentSpace", flag) ? flag != 0 : out.rectGiven;
    out.delayGiven = ReadInt(node, "Delay", out.delay);
    return out;
}

}  // namespace

bool Texture::LoadDescriptionFile(const FileRef& reference)
{
    Unload(true);
    FileRef file = reference;
    std::unique_ptr<Stream> stream(file.Open(Stream::ModeRead));
    if (!stream)
        return false;
    const FileRef folder = file.GetFolder();
    SearchPath includes;
    includes.Add(folder);
    PropsNode root;
    if (!PropsParser::ParseStream(*stream, root, &includes))
        return false;
    return ParseDescription(root, nullptr, folder, String());
}

bool Texture::ParseDescription(const PropsNode& node, Texture* parent, const FileRef& folder,
                               const String& defaultId)
{
    if (!Register())
        return false;
    const Description description = ReadDescription(node, defaultId);
    id_ = description.id;
    parentSpace_ = description.parentSpace;
    empty_ = description.empty;
    if (description.delayGiven)
        frameDelay_ = description.delay;
    else if (parent != nullptr)
        frameDelay_ = parent->frameDelay_;

    if (!CreateFromDescription(description.fileName, description.initMode, description.setup, folder))
        return false;
    if (description.rectGiven)
    {
        rect_ = description.rect;
        placementState_ = 2;
    }
    if (parent == nullptr)
    {
        const PropsNode* subs = Member(node, "Subs");
        if (subs != nullptr && !ParseSubDescriptions(*subs, folder))
            return false;
    }
    if (const PropsNode* animations = Member(node, "Animation"))
        ParseAnimations(*animations);
    return true;
}

bool Texture::CreateFromDescription(const String& fileName, uint32_t initMode, const TextureSetup& setup,
                                    const FileRef& folder)
{
    if (!fileName.IsEmpty())
    {
        FileRef image(fileName);
        image.kinds = FileRef::KindDisk | FileRef::KindArchive;
        SearchPath beside;
        beside.Add(folder);
        if (!beside.Resolve(image))
            return false;
        FileBytes bytes;
        bool lend = false;
        if (!image.ReadAll(bytes, lend))
            return false;
        // SAVE_NAME fails here: bytes from memory cannot be read again by name.
        return LoadFromMemory(bytes.Data(), bytes.Size(), initMode != 0 ? initMode : SAVE_DATA, setup);
    }
    if (empty_)
        return true;
    return CreateEmpty(initMode != 0 ? initMode : SAVE_LEVELS, setup);
}

bool Texture::ParseSubDescriptions(const PropsNode& subs, const FileRef& folder)
{
    std::vector<Texture*> redraw;
    const auto* member = subs.first;
    for (int i = 0; i < subs.count; ++i, member = member->next)
    {
        // A sub-node that fails or finds no room goes with its resources.
        auto sub = std::make_unique<Texture>();
        if (!sub->ParseDescription(*member->value, this, folder, member->key))
            return false;
        if (!AttachDescriptionSub(sub.get(), redraw))
            return false;
        sub.release();
    }
    return std::all_of(redraw.begin(), redraw.end(), [](Texture* texture) { return texture->Restore(); });
}

bool Texture::AttachDescriptionSub(Texture* sub, std::vector<Texture*>& redraw)
{
    if (!sub->parentSpace_)
    {
        // It keeps its own image and texture.
        sub->parent_ = this;
        sub->placementState_ = 0;
        EnterInMap(sub);
        attached_.push_back(sub);
        return true;
    }
    const bool explicitlyPlaced = sub->placementState_ == 2;
    std::vector<Texture*> displaced;
    if (!explicitlyPlaced && !PlaceInAtlas(sub, displaced, 3))
        return false;
    // Its own image gave its size; from now on it is drawn into this texture.
    sub->ReleaseOwnTextures();
    sub->parent_ = this;
    sub->ShareFrom(*this);
    attached_.push_back(sub);
    if (explicitlyPlaced)
    {
        sub->placementState_ = 0;
        EnterInMap(sub);
        displaced.push_back(sub);
    }
    for (Texture* texture : displaced)
    {
        if (std::find(redraw.begin(), redraw.end(), texture) == redraw.end())
            redraw.push_back(texture);
    }
    return true;
}

void Texture::ParseAnimations(const PropsNode& animations)
{
    const auto* animation = animations.first;
    for (int i = 0; i < animations.count; ++i, animation = animation->next)
    {
        TextureFrameList::Frames& frames = animations_.Insert(animation->key)->value.frames;
        const PropsNode& ids = *animation->value;
        const auto* element = ids.first;
        for (int j = 0; j < ids.count; ++j, element = element->next)
        {
            // An Id naming no sub-texture is left out rather than played as nothing.
            const String& frameId = element->value->value;
            if (Texture* frame = FindSubTexture(frameId))
                frames.Insert(frameId, frame);
        }
        if (frames.count == 0)
            animations_.Erase(animation->key);
    }
    TextureAnimationState::ComputeTotals(animations_);
}
