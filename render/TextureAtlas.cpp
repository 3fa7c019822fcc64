// Atlas placement: finding parent-space sub-textures a rectangle in their
// parent, snug against the parent's corners and their neighbours, pushing
// earlier ones aside when that leaves less overlap.

#include <array>
#include <utility>
#include <vector>

#include "render/Texture.h"

namespace
{

std::array<Point, 4> Corners(const Rect& rect)
{
    return {Point(rect.left, rect.top), Point(rect.right, rect.top), Point(rect.left, rect.bottom),
            Point(rect.right, rect.bottom)};
}

// Counts the pairs of equal corners across the two rectangles. For example, a 16x16 rect at (0,0)
// inside a 64x64 image shares only its top-left corner, giving 1.
int CoincidingCorners(const Rect& a, const Rect& b)
{
    int count = 0;
    for (const Point& p : Corners(a))
        for (const Point& q : Corners(b))
            count += p.Equals(q) ? 1 : 0;
    return count;
}

int32_t RectArea(const Rect& rect)
{
    return (rect.right - rect.left) * (rect.bottom - rect.top);
}

// Only parent-space sub-textures take room in the parent's image.
template <typename Visit>
void ForEachPlaced(const Texture::SubTextureMap& map, const Texture* skip, Visit visit)
{
    // Follows count nodes along next, starting at first. Passing skip leaves out the texture being
    // placed, so it never scores against itself.
    auto* entry = map.first;
    for (int i = 0; i < map.count; ++i, entry = entry->next)
    {
        if (entry->value != skip && entry->value->IsParentSpace())
            visit(entry->value);
    }
}

}  // namespace

// Tries sub at its current rect_ and reports whether it may go there. It fails when this texture
// is itself a sub-texture, the rect leaves the image, or the rect would cover a neighbour with a
// non-zero placementState_. The score starts at 8 and loses 2 for each corner shared with the
// image or with a neighbour classified 10, so lower means snugger. Neighbours classified 13 are
// collected in overlapped, and their areas are summed into area.
bool Texture::ScorePlacement(Texture* sub, int32_t& area, int32_t& score, std::vector<Texture*>& overlapped)
{
    if (parent_ != nullptr)
        return false;
    overlapped.clear();
    score = 8;
    area = 0;
    const Rect& candidate = sub->rect_;
    const auto width = static_cast<int32_t>(surfaceDesc_.Width);
    const auto height = static_cast<int32_t>(surfaceDesc_.Height);
    if (candidate.left < 0 || candidate.top < 0 || candidate.right > width || candidate.bottom > height)
        return false;
    // A 16x16 candidate at (0,0) in a 64x64 image shares one corner with the image, so its score
    // drops from 8 to 6.
    score -= 2 * CoincidingCorners(candidate, Rect(0, 0, width, height));

    bool fits = true;
    ForEachPlaced(subTextures_, sub,
                  [&](Texture* other)
                  {
                      Point point;
                      Rect segment, common;
                      switch (Rect::ClassifyIntersection(candidate, other->rect_, point, segment, common))
                      {
                          case 10:
                              score -= 2 * CoincidingCorners(candidate, other->rect_);
                              break;
                          case 13:
                              // A neighbour with a non-zero state, such as the sub set to 1 during
                              // a recursive push, must not be pushed aside.
                              if (other->placementState_ != 0)
                                  fits = false;
                              overlapped.push_back(other);
                              area += RectArea(other->rect_);
                              break;
                          default:
                              break;
                      }
                  });
    return fits;
}

// Puts sub at the best free or least-overlapping spot, recursively re-placing the neighbours it
// covers, at most depth levels deep. Every texture that ends up newly placed is added to
// displaced. On failure, the neighbours return to their old rects.
bool Texture::PlaceInAtlas(Texture* sub, std::vector<Texture*>& displaced, int depth)
{
    if (parent_ != nullptr)
        return false;
    // The size is taken once: a sub-texture already attached answers with its
    // rectangle, a new one with its own image.
    const TextureSize size = sub->GetSize();
    const int32_t u = size.width;
    const int32_t v = size.height;
    const auto width = static_cast<int32_t>(surfaceDesc_.Width);
    const auto height = static_cast<int32_t>(surfaceDesc_.Height);

    // Candidates are the image's four corners, then eight spots flush against each placed
    // neighbour's sides and aligned to its edges. Spots that fall outside the image are rejected
    // by ScorePlacement.
    std::vector<Point> candidates = {Point(0, 0), Point(width - u, 0), Point(0, height - v),
                                     Point(width - u, height - v)};
    ForEachPlaced(subTextures_, sub,
                  [&](const Texture* other)
                  {
                      const Rect& r = other->rect_;
                      candidates.insert(candidates.end(),
                                        {Point(r.left, r.top - v), Point(r.right - u, r.top - v),    // above
                                         Point(r.left, r.bottom), Point(r.right - u, r.bottom),      // below
                                         Point(r.left - u, r.top), Point(r.left - u, r.bottom - v),  // left
                                         Point(r.right, r.top), Point(r.right, r.bottom - v)});      // right
                  });

    bool found = false;
    Rect best;
    int32_t bestArea = 0, bestScore = 0;
    std::vector<Texture*> bestOverlapped, overlapped;
    for (const Point& at : candidates)
    {
        sub->rect_ = Rect(at.x, at.y, at.x + u, at.y + v);
        int32_t area = 0, score = 0;
        if (!ScorePlacement(sub, area, score, overlapped))
            continue;
        // The smallest overlapped area wins, then the lowest score. On a tie the earlier candidate
        // stays, so the image corners are preferred.
        if (!found || area < bestArea || (area == bestArea && score < bestScore))
        {
            found = true;
            best = sub->rect_;
            bestArea = area;
            bestScore = score;
            bestOverlapped = overlapped;
        }
    }
    if (!found)
        return false;

    // At depth 0 nothing may be pushed aside, so only a spot that overlaps nothing is accepted.
    if (depth == 0)
    {
        if (!bestOverlapped.empty())
            return false;
        sub->rect_ = best;
        EnterInMap(sub);
        displaced.push_back(sub);
        return true;
    }

    // The covered neighbours leave the map with their rects remembered, so that each one can be
    // restored if a later push fails.
    std::vector<Rect> remembered;
    for (Texture* other : bestOverlapped)
    {
        remembered.push_back(other->rect_);
        LeaveMap(other);
    }
    sub->rect_ = best;
    // Sub takes the spot with state 1, so ScorePlacement refuses any placement of a neighbour that
    // would overlap it. Each neighbour is then placed one level shallower.
    sub->placementState_ = 1;  // cannot be pushed aside while the others move
    EnterInMap(sub);
    bool allPlaced = true;
    for (Texture* other : bestOverlapped)
    {
        if (!PlaceInAtlas(other, displaced, depth - 1))
        {
            allPlaced = false;
            break;
        }
    }
    // The state is cleared whether or not the pushes succeeded.
    sub->placementState_ = 0;
    if (allPlaced)
    {
        displaced.push_back(sub);
        return true;
    }
    // On failure, sub leaves the map and every covered neighbour re-enters it at its remembered
    // rect.
    LeaveMap(sub);
    for (size_t i = 0; i < bestOverlapped.size(); ++i)
    {
        bestOverlapped[i]->rect_ = remembered[i];
        EnterInMap(bestOverlapped[i]);
    }
    return false;
}
