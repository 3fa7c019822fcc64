/*
 * Writes the small test scene as loose files under a folder. Write creates Media, writes
 * Scene.props (the settings naming the model, sky box, fog, blink period and the two camera
 * paths), then writes the encoded model and sky box, the textures, the paths, a loading picture
 * and a tone. Model and SkyBox each build a UdfNode tree with a Materials folder and a Children
 * folder. Every child mesh is made from Vertex, Quad, Ground or Wall. Both walls stand at z =
 * WallZ, each straight ahead of the path whose x it shares.
 */
#include "saver/SmallScene.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "ImageWriter.h"
#include "SceneExport.h"
#include "SceneWriter.h"
#include "UdfWriter.h"
#include "ogg_maker.h"
#include "saver/CamFiles.h"

namespace small_scene
{
namespace
{

using namespace varnholm::media;

// Camera height on both paths, and the height of the lamp marker.
constexpr float EyeHeight = 5.0f;
// Path A runs at this x and path B at PathBX; each wall is centred on its path's x.
constexpr float PathAX = -60.0f;
constexpr float PathBX = 60.0f;
constexpr float WallZ = 20.0f;

// Creates the parent folders first because files go into Media/Txt and Media/skybox, which Write
// never creates. The stream is a temporary, so it is closed at the end of the statement. A failed
// write goes unreported.
void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bitmap Filled(int width, int height, const Rgb& colour)
{
    // Three channels, RGB. Each channel of the Rgb is narrowed to uint8_t.
    Bitmap bitmap(width, height, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* pixel = bitmap.At(x, y);
            pixel[0] = static_cast<uint8_t>(colour.red);
            pixel[1] = static_cast<uint8_t>(colour.green);
            pixel[2] = static_cast<uint8_t>(colour.blue);
        }
    return bitmap;
}

// White, opaque within `core` of the centre, fading to clear at the edge.
Bitmap WhiteDisc(int size, float core)
{
    Bitmap bitmap(size, size, 4);
    // The centre is (size - 1) / 2, so the disc is symmetric about the pixel centres. Alpha falls
    // linearly from 1 at `core` to 0 at `edge`. For size 64 and core 16, edge is 32, so a pixel 24
    // from the centre gets (32 - 24) / 16 = 0.5, stored as 128.
    const float centre = 0.5f * static_cast<float>(size - 1);
    const float edge = 0.5f * static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float distance = std::hypot(static_cast<float>(x) - centre, static_cast<float>(y) - centre);
            const float alpha = std::clamp((edge - distance) / (edge - core), 0.0f, 1.0f);
            uint8_t* pixel = bitmap.At(x, y);
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = static_cast<uint8_t>(std::lround(255.0f * alpha));
        }
    return bitmap;
}

SceneVertex Vertex(float x, float y, float z, float u, float v)
{
    SceneVertex vertex;
    vertex.position = {x, y, z};
    // Every vertex gets the upward normal, wall and marker vertices included.
    vertex.normal = {0.0f, 1.0f, 0.0f};
    vertex.uv = {u, v};
    return vertex;
}

// Two triangles over corners in order around the quad (both sides drawn).
SceneMesh Quad(const SceneVertex& a, const SceneVertex& b, const SceneVertex& c, const SceneVertex& d)
{
    SceneMesh mesh;
    mesh.vertices = {a, b, c, d};
    // Splits the quad along its a–c diagonal.
    mesh.indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

// The ground at y = 0 as a grid, so that fog taken at its corners still
// grows with the distance across it.
SceneMesh Ground()
{
    // 30 cells over 1200 units make Step 40. The grid has 31 × 31 = 961 vertices, and uv counts
    // whole cells, running from 0 to 30.
    constexpr int Cells = 30;
    constexpr float Reach = 600.0f;
    constexpr float Step = 2.0f * Reach / Cells;
    SceneMesh mesh;
    for (int row = 0; row <= Cells; ++row)
        for (int column = 0; column <= Cells; ++column)
            mesh.vertices.push_back(Vertex(-Reach + Step * static_cast<float>(column), 0.0f,
                                           -Reach + Step * static_cast<float>(row),
                                           static_cast<float>(column), static_cast<float>(row)));
    for (uint32_t row = 0; row < Cells; ++row)
        for (uint32_t column = 0; column < Cells; ++column)
        {
            // Vertices are stored row by row, 31 to a row, so `above` is the same column one row
            // further along z. For row 0 and column 0 this gives the triangles (0, 31, 32) and (0,
            // 32, 1).
            const uint32_t corner = row * (Cells + 1) + column;
            const uint32_t above = corner + Cells + 1;
            mesh.indices.insert(mesh.indices.end(),
                                {corner, above, above + 1, corner, above + 1, corner + 1});
        }
    return mesh;
}

// A wall across the view of the path at x, facing it.
SceneMesh Wall(float x)
{
    // The wall spans x ± 8 and 0 to 12 in height. v = 0 at its top, so the image's top row lies
    // along the wall's top.
    constexpr float HalfWidth = 8.0f;
    constexpr float Height = 12.0f;
    return Quad(Vertex(x - HalfWidth, 0.0f, WallZ, 0, 1), Vertex(x - HalfWidth, Height, WallZ, 0, 0),
                Vertex(x + HalfWidth, Height, WallZ, 1, 0), Vertex(x + HalfWidth, 0.0f, WallZ, 1, 1));
}

UdfNode Model()
{
    UdfNode root = UdfNode::Directory("", "");
    UdfNode& materials = root.AddDirectory("Materials", "");
    materials.Add(SingleLayerMaterial("M01_ground", "ground.png", true));
    materials.Add(SingleLayerMaterial("M02_red", "red.png", true));
    materials.Add(SingleLayerMaterial("M03_blue", "blue.png", true));
    materials.Add(SingleLayerMaterial("GlowAdd", "glow.png"));

    UdfNode& children = root.AddDirectory("Children", "");
    // The one unlit property list shared by the ground and both walls.
    const PropList unlit = {{"Lit", "0"}};
    children.Add(SceneMeshNode("Ground", "M01_ground", Ground(), unlit));
    children.Add(SceneMeshNode("RedWall", "M02_red", Wall(PathAX), unlit));
    children.Add(SceneMeshNode("BlueWall", "M03_blue", Wall(PathBX), unlit));

    // The lamp on path A's line of sight, half way to the wall.
    const SceneMesh marker =
        Quad(Vertex(-1, -1, 0, 0, 1), Vertex(-1, 1, 0, 0, 0), Vertex(1, 1, 0, 1, 0), Vertex(1, -1, 0, 1, 1));
    // Moves the 2 × 2 marker quad to (-60, 5, 10); its matrix elements are passed through data().
    const auto at = TranslationMatrix(PathAX, EyeHeight, 0.5f * WallZ);
    children.Add(SceneMeshNode("LampA_1", "GlowAdd", marker,
                               {{"Lit", "0"}, {"ZWrite", "0"}, {"Blend", "additive"}}, at.data()));

    // The village's own snow, in white.
    SnowSettings snow;
    snow.texture = "flake.png";
    // Sets every start colour channel to the string "1".
    for (std::string& channel : snow.startColor)
        channel = "1";
    children.Add(SnowGeneratorNode(snow));
    return root;
}

// A cube of one colour about the eye, seen from inside.
UdfNode SkyBox()
{
    // The cube spans ±50 on each axis around the origin.
    constexpr float Half = 50.0f;
    UdfNode root = UdfNode::Directory("", "");
    root.AddDirectory("Materials", "").Add(SingleLayerMaterial("M01_sky", "sky.png", true));
    UdfNode& children = root.AddDirectory("Children", "");
    const float h = Half;
    const SceneMesh faces[] = {
        Quad(Vertex(-h, -h, h, 0, 1), Vertex(-h, h, h, 0, 0), Vertex(h, h, h, 1, 0), Vertex(h, -h, h, 1, 1)),
        Quad(Vertex(-h, -h, -h, 0, 1), Vertex(-h, h, -h, 0, 0), Vertex(h, h, -h, 1, 0),
             Vertex(h, -h, -h, 1, 1)),
        Quad(Vertex(h, -h, -h, 0, 1), Vertex(h, h, -h, 0, 0), Vertex(h, h, h, 1, 0), Vertex(h, -h, h, 1, 1)),
        Quad(Vertex(-h, -h, -h, 0, 1), Vertex(-h, h, -h, 0, 0), Vertex(-h, h, h, 1, 0),
             Vertex(-h, -h, h, 1, 1)),
        Quad(Vertex(-h, h, -h, 0, 1), Vertex(-h, h, h, 0, 0), Vertex(h, h, h, 1, 0), Vertex(h, h, -h, 1, 1)),
        Quad(Vertex(-h, -h, -h, 0, 1), Vertex(-h, -h, h, 0, 0), Vertex(h, -h, h, 1, 0),
             Vertex(h, -h, -h, 1, 1)),
    };
    // Pre-incremented, so the faces are named Sky_1 through Sky_6.
    int number = 0;
    for (const SceneMesh& face : faces)
        children.Add(SceneMeshNode("Sky_" + std::to_string(++number), "M01_sky", face,
                                   {{"Lit", "0"}, {"ZWrite", "0"}}));
    return root;
}

// 3 units along +z at eye height over the path's time, looking along +z.
std::vector<uint8_t> Path(float x)
{
    // StraightPath receives the time range 0 to PathEnd, the path's x, EyeHeight, a z of 0 and the
    // 3.0 units of travel.
    return cam_files::StraightPath(0.0f, PathEnd, x, EyeHeight, 0.0f, 3.0f);
}

// For ClearColour {0, 160, 160} this gives "array(0, 160, 160)".
std::string PropsColour(const Rgb& c)
{
    return "array(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) +
           ")";
}

}  // namespace

void Write(const std::filesystem::path& folder)
{
    const std::filesystem::path media = folder / "Media";
    // Media must exist before Scene.props is opened, because ofstream creates no folders.
    std::filesystem::create_directories(media);
    // Paths inside the props file are relative to the folder. The two names under Animations are
    // the .cam files written below.
    std::ofstream(media / "Scene.props") << "Model = \"Media/scene.UDF\";\n"
                                         << "Skybox = \"Media/skybox/skybox.UDF\";\n"
                                         << "Ambient = array(255, 255, 255);\n"
                                         << "BgColor = " << PropsColour(ClearColour) << ";\n"
                                         << "FogColor = " << PropsColour(FogColour) << ";\n"
                                         << "NearPlane = 1; FarPlane = 2000; Fov = 75; CamSpeed = 2;\n"
                                         << "FogEnable = 1; FogStart = 90; FogEnd = 400;\n"
                                         << "BlinkPeriod = " << BlinkPeriod << ";\n"
                                         << "SpecularDir = array(0, -1, 0); SpecularPower = 60;\n"
                                         << "Animations = array(\"c01.cam\", \"c02.cam\");\n";
    WriteBytes(media / "scene.UDF", EncodeUdf(Model()));
    WriteBytes(media / "skybox/skybox.UDF", EncodeUdf(SkyBox()));
    // The sky, ground and wall textures are 8 × 8 squares of one colour each.
    WriteBytes(media / "skybox/sky.png", EncodePng(Filled(8, 8, SkyColour)));
    WriteBytes(media / "Txt/ground.png", EncodePng(Filled(8, 8, GroundColour)));
    WriteBytes(media / "Txt/red.png", EncodePng(Filled(8, 8, RedWallColour)));
    WriteBytes(media / "Txt/blue.png", EncodePng(Filled(8, 8, BlueWallColour)));
    // The lamp glow is 64 px across with a 16 px opaque core; the snow flake is 16 px across with
    // a 4 px core.
    WriteBytes(media / "Txt/glow.png", EncodePng(WhiteDisc(64, 16.0f)));
    WriteBytes(media / "Txt/flake.png", EncodePng(WhiteDisc(16, 4.0f)));
    WriteBytes(media / "c01.cam", Path(PathAX));
    WriteBytes(media / "c02.cam", Path(PathBX));
    // The loading picture is 64 × 48 of LoadingColour, JPEG quality 95.
    WriteBytes(media / "loading.jpg", EncodeJpeg(Filled(64, 48, LoadingColour), 95));
    // A loud one-second tone, looped by the program.
    WriteBytes(media / "varnholm.ogg", varnholm::audio::testing::MakeToneOgg(44100, 44100, 2, 441.0f, 0.5f));
}

}  // namespace small_scene
