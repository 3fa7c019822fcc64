// The pictures the build wrote: textures, light-map pages, sky faces and the loading picture,
// decoded with the D3DX stand-in's loader as the engine loads them.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "media/StageFiles.h"

namespace
{

namespace d3dx = varnholm::d3dx9;
using stage::Mesh;

// Only non-zero values with a single set bit pass. value & (value - 1) clears the lowest set bit,
// so 64 & 63 is 0 and passes, while 96 & 95 is 64 and fails. Zero is rejected by the first test
// instead of slipping through as a power of two.
bool PowerOfTwo(uint32_t value)
{
    return value && !(value & (value - 1));
}

// Alpha is judged by the format the file was decoded from, not by the decoded pixels; only these
// two source formats count as carrying alpha.
bool HasAlpha(const d3dx::DecodedImage& image)
{
    return image.sourceFormat == d3dx::format::kA8R8G8B8 || image.sourceFormat == d3dx::format::kA8L8;
}

// Lists the entries of one folder without descending into subfolders, sorted by path, so names
// such as lm00.png, lm01.png come back in sequence.
std::vector<std::filesystem::path> Files(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A sprite or backdrop piece (blended by its alpha) rather than an opaque surface.
bool Blended(const std::string& name)
{
    // regex_match must cover the whole name and needs at least one digit, so "backdrop_3.png"
    // qualifies while "backdrop_.png" and "old_backdrop_3.png" do not.
    return name == "glow.png" || name == "snowflake.png" || std::regex_match(name, std::regex("backdrop_[0-9]+\\.png"));
}

// Each file's alpha is tied to its name in both directions: an opaque texture saved with alpha
// fails, and so does a sprite or backdrop saved without it.
TEST(MediaImagesTest, OnlySpritesAndBackdropsCarryAlphaAndSidesArePowersOfTwo)
{
    std::vector<std::filesystem::path> files;
    // Scene files (.UDF) can sit beside the pictures, as skybox.UDF does in skybox, so they are
    // left out; every other file in these folders must decode.
    for (const char* folder : {"Txt", "LightMap", "skybox"})
        for (const auto& file : Files(stage::Media() / folder))
            if (file.extension() != ".UDF")
                files.push_back(file);
    // A wrong media path or empty folders would otherwise let the loop pass with nothing checked.
    ASSERT_GT(files.size(), 30u);
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.filename().string());
        // A .ts file next to a picture would be found in its place (see the scene tests), so none
        // may sit in these folders.
        EXPECT_NE(file.extension(), ".ts");
        const auto image = stage::Decode(file);
        ASSERT_TRUE(image);
        // Each side on its own must be a power of two; the sides need not be equal. The loading
        // picture below lies outside these folders and is 1024 x 768.
        EXPECT_TRUE(PowerOfTwo(image->Width()) && PowerOfTwo(image->Height()));
        EXPECT_EQ(HasAlpha(*image), Blended(file.filename().string()));
    }
    const auto loading = stage::Decode(stage::Media() / "loading.jpg");
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->Width(), 1024u);
    EXPECT_EQ(loading->Height(), 768u);
    EXPECT_FALSE(HasAlpha(*loading));
}

TEST(MediaImagesTest, LightMapPagesAreAtMostEightSquaresOfRgb)
{
    // Files sorts the names, so page i must be called lm plus i in two digits: three pages must be
    // lm00.png, lm01.png, lm02.png, with no gap.
    const std::vector<std::filesystem::path> pages = Files(stage::Media() / "LightMap");
    ASSERT_GE(pages.size(), 1u);
    // No more than eight pages, matching the lm00 to lm07 names the materials may refer to.
    ASSERT_LE(pages.size(), 8u);
    for (size_t i = 0; i < pages.size(); ++i)
    {
        char name[32];
        // %02zu pads the index to two digits, so 7 gives "lm07.png".
        std::snprintf(name, sizeof name, "lm%02zu.png", i);
        EXPECT_EQ(pages[i].filename(), name);
        const auto page = stage::Decode(pages[i]);
        ASSERT_TRUE(page);
        // Every page is a 1024 x 1024 square; the baked-texel test below hard-codes that size in
        // its texel arithmetic.
        EXPECT_EQ(page->Width(), 1024u);
        EXPECT_EQ(page->Height(), 1024u);
    }
}

// Every light-mapped triangle reads baked texels: its corners and middle, with the texels
// bilinear filtering takes in around them. The bake leaves only texels outside every chart
// black.
TEST(MediaImagesTest, NoTriangleReadsAnUnbakedTexel)
{
    const auto village = stage::LoadUdf(stage::Media() / "city.UDF");
    ASSERT_TRUE(village);
    std::vector<std::optional<d3dx::DecodedImage>> pages;
    // All eight possible page names are tried. A missing page leaves an empty optional, which
    // fails only when some material refers to it.
    for (int i = 0; i < 8; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "lm%02d.png", i);
        pages.push_back(stage::Decode(stage::Media() / "LightMap" / name));
    }
    size_t checked = 0;
    for (const Mesh& mesh : stage::Meshes(*village))
    {
        // The material is found by the name stored in the mesh's node; a mesh naming no defined
        // material stops the test here.
        const DataNode* material = village->FindChild("Materials")->FindChild(
            String(stage::Text(mesh.node->FindChild("MaterialName")).c_str()));
        ASSERT_TRUE(material) << mesh.name;
        const DataNode* layers = material->FindChild("Materials");
        // Only two-layer materials have an inner "Materials" node with a light-map layer;
        // single-layer ones have no light map to check.
        if (!layers)
            continue;
        const std::string file = stage::Text(layers->FindChild("LightMap")->FindChild("Textures")->FindChild("Diffuse")->FindChild("FileName"));
        // The page number is the two characters after "lm", so "lm03.png" gives 3; the scene tests
        // limit names to lm00 to lm07, keeping the index inside pages.
        const int page = std::stoi(file.substr(2, 2));
        ASSERT_TRUE(pages[size_t(page)]) << file;
        const d3dx::Image& image = pages[size_t(page)]->faces[0][0];
        // False if any of the four texels that bilinear filtering blends at (u, v) is black. Texel
        // centres sit at half-integers, so subtracting 0.5 before floor finds the 2 x 2 block: u =
        // 0.5 gives x = 511.5, which reads columns 511 and 512.
        auto baked = [&](float u, float v) {
            const float x = u * 1024 - 0.5f, y = v * 1024 - 0.5f;
            for (int dy = 0; dy <= 1; ++dy)
                for (int dx = 0; dx <= 1; ++dx)
                {
                    // Clamping keeps reads at the page border inside 0 to 1023 instead of wrapping
                    // to the far side.
                    const int tx = std::clamp(int(std::floor(x)) + dx, 0, 1023);
                    const int ty = std::clamp(int(std::floor(y)) + dy, 0, 1023);
                    const uint8_t* texel = image.At(uint32_t(tx), uint32_t(ty));
                    // Only the first three channels are tested; a texel is unbaked when all three
                    // are zero, whatever its fourth byte holds.
                    if (texel[0] == 0 && texel[1] == 0 && texel[2] == 0)
                        return false;
                }
            return true;
        };
        // Indices are taken three at a time; the t + 2 bound drops a trailing partial triangle.
        for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
        {
            float cu = 0, cv = 0;
            for (int k = 0; k < 3; ++k)
            {
                const uint16_t v = mesh.indices[t + size_t(k)];
                // Floats 8 and 9 of each vertex are read as the light-map u and v.
                const float u = mesh.At(v, 8), w = mesh.At(v, 9);
                ASSERT_TRUE(baked(u, w)) << mesh.name << " triangle " << t / 3 << " corner " << k;
                // The middle is the average of the three corners, so a triangle whose corners are
                // baked but whose interior crosses an unbaked gap still fails there.
                cu += u / 3;
                cv += w / 3;
            }
            ASSERT_TRUE(baked(cu, cv)) << mesh.name << " triangle " << t / 3;
            ++checked;
        }
    }
    // Guards against a run that checks almost nothing, for instance if no material had a light-map
    // layer.
    EXPECT_GT(checked, 10000u);
}

// The six sky faces as the sky box draws them: each quad's texture coordinates and corners
// map a texel to a direction; texels along a shared edge show the same colour on both faces.
struct Face
{
    // Kept in mesh vertex order; the maps below take corner 0 as the origin, 0 to 1 as the u edge
    // and 0 to 3 as the v edge.
    std::array<std::array<float, 3>, 4> corners;
    std::array<std::array<float, 2>, 4> uvs;
    // Set only after every image is decoded, because images grows while the meshes are read.
    const d3dx::Image* image;
};

TEST(MediaImagesTest, SkyFacesMeetWithoutSeamsAndShowANightSky)
{
    const auto sky = stage::LoadUdf(stage::Media() / "skybox" / "skybox.UDF");
    ASSERT_TRUE(sky);
    std::vector<d3dx::DecodedImage> images;
    std::vector<Face> faces;
    for (const Mesh& mesh : stage::Meshes(*sky))
    {
        const DataNode* material =
            sky->FindChild("Materials")->FindChild(String(stage::Text(mesh.node->FindChild("MaterialName")).c_str()));
        ASSERT_TRUE(material);
        const auto image = stage::Decode(stage::Media() / "skybox" /
                                         stage::Text(material->FindChild("Textures")->FindChild("Diffuse")->FindChild("FileName")));
        ASSERT_TRUE(image);
        images.push_back(*image);
        Face face;
        for (uint32_t v = 0; v < 4; ++v)
        {
            face.corners[v] = mesh.Position(v);
            // Floats 6 and 7 of each vertex are taken as the sky face's texture coordinates.
            face.uvs[v] = {mesh.At(v, 6), mesh.At(v, 7)};
        }
        faces.push_back(face);
    }
    ASSERT_EQ(faces.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        faces[i].image = &images[i].faces[0][0];

    // Affine maps between a face's texture coordinates and its plane (the quads are squares).
    auto point = [](const Face& f, float u, float v) {
        // a and b are fractions along the 0 to 1 and 0 to 3 edges: a u halfway between uvs[0] and
        // uvs[1] gives a = 0.5, the middle of the u edge.
        const float a = (u - f.uvs[0][0]) / (f.uvs[1][0] - f.uvs[0][0]);
        const float b = (v - f.uvs[0][1]) / (f.uvs[3][1] - f.uvs[0][1]);
        std::array<float, 3> p;
        for (int c = 0; c < 3; ++c)
            p[size_t(c)] = f.corners[0][size_t(c)] + (f.corners[1][size_t(c)] - f.corners[0][size_t(c)]) * a +
                           (f.corners[3][size_t(c)] - f.corners[0][size_t(c)]) * b;
        return p;
    };
    // Inverse of point: projects p onto the two edges and writes the texture coordinates there;
    // false if p lies off the plane or outside the square.
    auto onFace = [](const Face& f, const std::array<float, 3>& p, float& u, float& v) {
        float e1[3], e2[3], d[3], l1 = 0, l2 = 0, a = 0, b = 0;
        for (int c = 0; c < 3; ++c)
        {
            e1[c] = f.corners[1][size_t(c)] - f.corners[0][size_t(c)];
            e2[c] = f.corners[3][size_t(c)] - f.corners[0][size_t(c)];
            d[c] = p[size_t(c)] - f.corners[0][size_t(c)];
            l1 += e1[c] * e1[c];
            l2 += e2[c] * e2[c];
            a += d[c] * e1[c];
            b += d[c] * e2[c];
        }
        // Dividing each dot product by its squared edge length gives the fraction along that edge,
        // which holds because the edges of a square are perpendicular.
        a /= l1;
        b /= l2;
        // On the face's plane and within it.
        float off = 0;
        for (int c = 0; c < 3; ++c)
            off = std::max(off, std::fabs(d[c] - e1[c] * a - e2[c] * b));
        // p may lie 0.01 units off the plane, and 0.001 past each side of the square, so a point
        // exactly on a shared edge counts for both faces.
        if (off > 0.01f || a < -0.001f || a > 1.001f || b < -0.001f || b > 1.001f)
            return false;
        u = f.uvs[0][0] + (f.uvs[1][0] - f.uvs[0][0]) * a;
        v = f.uvs[0][1] + (f.uvs[3][1] - f.uvs[0][1]) * b;
        return true;
    };
    double difference = 0;
    int compared = 0, large = 0;
    for (size_t a = 0; a < 6; ++a)
    {
        // n serves as width, height and the other face's size, so every face is taken to be an n x
        // n square.
        const uint32_t n = faces[a].image->width;
        for (uint32_t k = 0; k < n; ++k)
        {
            // Texel k of the top row, bottom row, left column and right column; corner texels are
            // visited twice.
            const uint32_t edge[4][2] = {{k, 0}, {k, n - 1}, {0, k}, {n - 1, k}};
            for (const auto& texel : edge)
            {
                // The texel's centre in texture coordinates, turned into a 3D point on face a.
                const auto p = point(faces[a], (float(texel[0]) + 0.5f) / float(n), (float(texel[1]) + 0.5f) / float(n));
                for (size_t b = 0; b < 6; ++b)
                {
                    float u = 0, v = 0;
                    // Each other face holding the point is compared: one neighbour along an edge,
                    // up to two at a corner.
                    if (b == a || !onFace(faces[b], p, u, v))
                        continue;
                    // Back to the nearest texel index: u = (k + 0.5) / n gives lround(k) = k.
                    const uint32_t x = uint32_t(std::lround(u * float(n) - 0.5f));
                    const uint32_t y = uint32_t(std::lround(v * float(n) - 0.5f));
                    const uint8_t* one = faces[a].image->At(texel[0], texel[1]);
                    const uint8_t* other = faces[b].image->At(std::min(x, n - 1), std::min(y, n - 1));
                    for (int c = 0; c < 3; ++c)
                    {
                        const int step = std::abs(int(one[c]) - int(other[c]));
                        difference += step;
                        // Each channel's step adds to the mean, and steps above 24 are also
                        // counted as large.
                        large += step > 24;
                        ++compared;
                    }
                }
            }
        }
    }
    // At least 24000 channel comparisons; far fewer would mean the faces never found their
    // neighbours.
    ASSERT_GT(compared, 6 * 4 * 1000);
    EXPECT_LT(difference / compared, 2.0) << "mean step across the edges";
    EXPECT_LT(large, compared / 1000) << "edge texels that differ by more than 24";

    // The eye sees the sky fogged by about 15 % (it lies 50 units away, fog from -500 to
    // 3000): overhead deep blue with stars, at the horizon near the fog colour (120, 120, 150).
    const d3dx::Image* front = nullptr;
    const d3dx::Image* top = nullptr;
    for (const Face& face : faces)
    {
        float centre[3] = {0, 0, 0};
        for (const auto& corner : face.corners)
            for (int c = 0; c < 3; ++c)
                centre[c] += corner[size_t(c)] / 4;
        // The faces lie 50 units out, so a centre with z above 49 is the +z face and one with y
        // above 49 is the top.
        if (centre[2] > 49)
            front = face.image;
        if (centre[1] > 49)
            top = face.image;
    }
    ASSERT_TRUE(front && top);
    const uint32_t n = front->width;
    // Bytes are in memory order blue, green, red, which is why the fog colour is written reversed
    // below.
    const uint8_t* horizon = front->At(n / 2, n / 2);  // B, G, R
    const float fog[3] = {150, 120, 120};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(0.84f * float(horizon[c]) + 0.16f * fog[c], fog[c], 30.0f) << "channel " << c;
    const uint8_t* zenith = top->At(n / 2 + 7, n / 2 + 3);
    // Overhead must be bluer than it is red and dark, with its three channels summing under 150.
    EXPECT_GT(zenith[0], zenith[2]);
    EXPECT_LT(int(zenith[0]) + zenith[1] + zenith[2], 150);
    int stars = 0;
    // The outermost rows and columns are skipped, so each pixel has all four neighbours.
    for (uint32_t y = 1; y + 1 < n; ++y)
        for (uint32_t x = 1; x + 1 < n; ++x)
        {
            const uint8_t* p = top->At(x, y);
            // A star is a green local peak above 150. The test is >= towards left and top and >
            // towards right and bottom, so a flat peak two pixels wide is counted once.
            if (p[1] > 150 && p[1] >= top->At(x - 1, y)[1] && p[1] > top->At(x + 1, y)[1] &&
                p[1] >= top->At(x, y - 1)[1] && p[1] > top->At(x, y + 1)[1])
                ++stars;
        }
    EXPECT_GT(stars, 60) << "stars overhead";
}

}  // namespace
