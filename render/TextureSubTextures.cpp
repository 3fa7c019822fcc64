// Sub-textures: attaching, detaching and deleting them, handing them the
// parent's Direct3D texture, their texture coordinates, and the derived
// textures requests ask for.

#include <algorithm>
#include <memory>
#include <utility>

#include "render/Texture.h"
#include "render/TextureRequest.h"

namespace
{

bool EraseFrom(std::vector<Texture*>& list, Texture* texture)
{
    const auto found = std::find(list.begin(), list.end(), texture);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

}  // namespace

void Texture::AttachSubTexture(Texture* sub)
{
    if (!sub->parentSpace_)
    {
        // A derived sub-texture draws with this texture's image, never its own.
        sub->ReleaseOwnTextures();
        sub->parent_ = this;
        sub->derived_ = true;
        sub->ShareFrom(*this);
    }
    else
    {
        sub->parent_ = this;
    }
    EnterInMap(sub);
    if (std::find(attached_.begin(), attached_.end(), sub) == attached_.end())
        attached_.push_back(sub);
}

void Texture::RemoveSubTexture(Texture* sub)
{
    if (sub->parent_ != this)
        return;
    EraseFrom(attached_, sub);
    EraseFrom(animationInstances_, sub);
    const auto* entry = subTextures_.Find(sub->id_);
    if (entry != nullptr && entry->value == sub)
    {
        subTextures_.Erase(sub->id_);
        // The latest remaining sub-texture of that Id answers lookups again.
        const auto sameId = std::find_if(attached_.rbegin(), attached_.rend(),
                                         [&](const Texture* other) { return other->id_ == sub->id_; });
        if (sameId != attached_.rend())
            EnterInMap(*sameId);
    }
    sub->DetachFromParent();
}

void Texture::DetachFromParent()
{
    if (SharesParentTexture())
    {
        texture2D_ = nullptr;
        for (Texture* sub : attached_)
        {
            if (sub->SharesParentTexture())
                sub->ShareFrom(*this);
        }
    }
    parent_ = nullptr;
    derived_ = false;
}

void Texture::DeleteSubTextures()
{
    // Taken out first: each sub-texture's destructor would otherwise reach
    // back into the lists being walked.
    std::vector<Texture*> subs = std::exchange(attached_, {});
    std::vector<Texture*> instances = std::exchange(animationInstances_, {});
    subTextures_.Clear();
    // The frame lists name the sub-textures about to go.
    animations_.Clear();
    for (Texture* instance : instances)
    {
        instance->DetachFromParent();
        delete instance;
    }
    for (Texture* sub : subs)
    {
        sub->DetachFromParent();
        delete sub;
    }
}

void Texture::LeaveMap(Texture* sub)
{
    const auto* entry = subTextures_.Find(sub->id_);
    if (entry != nullptr && entry->value == sub)
        subTextures_.Erase(sub->id_);
}

void Texture::RefreshSubTextures()
{
    const Rect bounds(0, 0, static_cast<int32_t>(surfaceDesc_.Width), static_cast<int32_t>(surfaceDesc_.Height));
    for (Texture* sub : attached_)
    {
        if (!sub->SharesParentTexture())
            continue;
        sub->ShareFrom(*this);
        Rect clipped;
        if (sub->parentSpace_ && Rect::Intersect(sub->rect_, bounds, clipped, false))
            sub->rect_ = clipped;
    }
}

UvRect Texture::GetUvRect() const
{
    if (!parentSpace_ || parent_ == nullptr)
        return {};
    const auto width = static_cast<float>(parent_->surfaceDesc_.Width);
    const auto height = static_cast<float>(parent_->surfaceDesc_.Height);
    if (width == 0.0f || height == 0.0f)
        return {};
    return {static_cast<float>(rect_.left) / width, static_cast<float>(rect_.top) / height,
            static_cast<float>(rect_.right) / width, static_cast<float>(rect_.bottom) / height};
}

Matrix Texture::GetTextureTransform()
{
    Texture* shown = CurrentFrame();
    if (!shown->parentSpace_ || shown->parent_ == nullptr)
        return Matrix::Identity;
    const UvRect uv = shown->GetUvRect();
    Matrix transform = Matrix::Identity;
    transform.kind = Matrix::KindGeneral;
    transform._11 = uv.u2 - uv.u1;
    transform._22 = uv.v2 - uv.v1;
    // A two-component texture transform takes its translation from the third row.
    transform._31 = uv.u1;
    transform._32 = uv.v1;
    return transform;
}

Texture* Texture::FindDerived(const TextureRequest& request)
{
    if (request.Has(ReqAnimation))
    {
        if (!request.Has(ReqSubRect) && animations_.Contains(request.id))
        {
            auto instance = std::make_unique<Texture>();
            if (!instance->BeginAnimationInstance(this, request.id))
                return nullptr;
            animationInstances_.push_back(instance.get());
            return instance.release();
        }
        if (Texture* named = FindSubTexture(request.id))
            return named;
    }
    // Every sub-texture is looked at, not only those the map keeps by Id:
    // sub-textures made for rectangles all share the empty Id.
    if (request.Has(ReqSubRect))
    {
        const auto match = std::find_if(attached_.begin(), attached_.end(),
                                        [&](const Texture* sub) { return sub->rect_.Equals(request.rect); });
        if (match != attached_.end())
            return *match;
    }
    return nullptr;
}

Texture* Texture::CreateDerived(const TextureRequest& request)
{
    auto sub = std::make_unique<Texture>();
    if (request.Has(ReqAnimation))
        sub->id_ = request.id;
    if (request.Has(ReqSubRect))
        sub->rect_ = request.rect;
    AttachSubTexture(sub.get());
    return sub.release();
}
