#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "SceneWriter.h"
#include "VectorMath.h"

namespace varnholm::media
{

// How a surface is drawn.
enum class SurfaceKind
{
    LightMapped,  // base texture times its light-map page
    Bump,         // the same with a height map for the parallax effect
    Glass,        // one unlit layer: lit windows, lanterns (they give light, they take none)
};

// A piece of surface that shares one light-map chart. Until the charts are packed, each
// vertex's lightUv holds its position on the chart in world units; packing turns that into
// page coordinates. A shaded patch has no chart of its own: it takes the page's shade block
// (undersides and trunks that light never reaches to any useful degree).
struct Patch
{
    std::vector<SceneVertex> vertices;
    std::vector<uint32_t> indices;
    bool shaded = false;
    bool castsShadow = true;  // false for what surrounds a light (a lantern's frame)
    float density = 0;        // texels per unit; 0: the bake's default
    int page = -1;      // set by packing
};

// The geometry of one object (a house, the church, a group of pines...) in one texture.
struct Part
{
    std::string group;    // the scene node holding it ("House_12")
    std::string texture;  // base texture under Media/Txt
    SurfaceKind kind = SurfaceKind::LightMapped;
    std::vector<Patch> patches;
    std::string bumpTexture;  // bump parts: the height map and its strength
    float bumpAmount = 0;
};

// A light the bake casts into the light maps.
struct BakeLight
{
    enum class Kind
    {
        Lamp,    // a lantern: all round
        Window,  // a lit window: into the half space in front of it
    };
    Kind kind = Kind::Lamp;
    Vec3 position;
    Vec3 normal;  // windows: out of the wall
    Vec3 color;
    float radius = 0;  // no light beyond
};

// A lantern's glow: where the marker node stands and its blink group's name.
struct LampMarker
{
    std::string name;  // "LampA_3", "LampB_4", "Lamp_40"
    Vec3 position;
};

// One backdrop plane: a quad standing on the ground, drawn unfogged after the village.
struct BackdropQuad
{
    Vec3 left, right;  // foot corners, seen from the village
    float bottom = 0, top = 0;
    std::string texture;
};

// Everything the tool builds before packing and baking.
struct VillageModel
{
    std::deque<Part> parts;  // a deque: references to parts stay valid as parts are added
    std::vector<BakeLight> lights;
    std::vector<LampMarker> lamps;
    std::vector<BackdropQuad> backdrop;

    // The part of that group in that texture, made empty on first use.
    Part& PartFor(const std::string& group, const std::string& texture, SurfaceKind kind = SurfaceKind::LightMapped);

private:
    std::map<std::pair<std::string, std::string>, size_t> partIndex_;
};

}  // namespace varnholm::media
