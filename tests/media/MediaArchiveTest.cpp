// The media as the program carries them: the archive made at build time, compiled into this
// test as resource "MemFile" 127 exactly as into the program, mounted and read the engine's way.

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EffectCompile.h"
#include "EffectSets.h"
#include "data/MediaArchive.h"
#include "data/MemoryStream.h"
#include "data/PropsParser.h"
#include "ogg_decoder.h"
#include "platform/d3dx9/effect_fixture.h"

using varnholm::effects::EffectSet;
using varnholm::effects::ParallaxEffectSets;

namespace
{

// Mounts the media archive from the compiled-in resource on the first call and hands the same
// instance to every later call, so all tests share one mount. The lambda runs once as a
// function-local static, and the object is never deleted, so it lives until the process ends. A
// failing Load or IsLent check is reported in whichever test happens to call this first.
MediaArchive& Archive()
{
    static MediaArchive* archive = [] {
        auto* mounted = new MediaArchive;
        FileRef resource;
        resource.kinds = FileRef::KindResource;
        resource.resourceId = MediaArchive::ResourceId;
        EXPECT_TRUE(mounted->Load(resource));
        EXPECT_TRUE(mounted->IsLent());
        return mounted;
    }();
    return *archive;
}

// A member's bytes; empty when it is missing.
std::string Member(const std::string& path)
{
    // Opens through MediaArchive the way the engine does, rather than reading the image directly;
    // a member that cannot be opened yields an empty string.
    std::unique_ptr<Stream> stream(Archive().Open(path.c_str(), Stream::ModeRead));
    if (!stream)
        return std::string();
    // The buffer is sized from the stream, so a zero-length member and a missing one both come
    // back empty and callers cannot tell them apart.
    std::string bytes(static_cast<size_t>(stream->Size()), '\0');
    if (!bytes.empty())
        stream->Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

// The member names in archive order, with '/' separators.
std::vector<std::string> MemberNames()
{
    std::vector<std::string> names;
    // Reads the raw archive image with libarchive, independently of MediaArchive, so the listing
    // does not depend on the engine's own index. Only the RAR format is enabled, so an image in
    // any other format yields no names.
    archive* reader = archive_read_new();
    archive_read_support_format_rar(reader);
    // If the image cannot be opened, the list stays empty; the tests that use it assert it is
    // non-empty.
    if (archive_read_open_memory(reader, Archive().Image(), static_cast<size_t>(Archive().ImageSize())) ==
        ARCHIVE_OK)
    {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(reader, &entry) == ARCHIVE_OK)
        {
            std::string name = archive_entry_pathname(entry);
            // Entry names may carry backslash separators, while the engine paths used here use
            // '/', so they are normalised before any comparison.
            std::replace(name.begin(), name.end(), '\\', '/');
            names.push_back(name);
        }
    }
    archive_read_free(reader);
    return names;
}

// A props member parsed the engine's way.
std::unique_ptr<PropsMap> ParseMember(const std::string& path)
{
    auto document = std::make_unique<PropsMap>();
    std::unique_ptr<Stream> stream(Archive().Open(path.c_str(), Stream::ModeRead));
    EXPECT_TRUE(stream && PropsParser::ParseStream(*stream, *document, nullptr)) << path;
    return document;
}

// Walks a chain of child names, each found node being searched for the next name. Any missing link
// yields nullptr, and an empty name list also yields nullptr because no step runs.
const PropsNode* At(const PropsMap& map, std::initializer_list<const char*> names)
{
    const PropsMap* current = &map;
    const PropsNode* node = nullptr;
    for (const char* name : names)
    {
        node = current->FindChild(name);
        if (node == nullptr)
            return nullptr;
        current = node;
    }
    return node;
}

std::string ValueAt(const PropsMap& map, std::initializer_list<const char*> names)
{
    const PropsNode* node = At(map, names);
    return node ? node->value.Text() : "<none>";
}

// The values of an array node's elements "0", "1", ... in order.
std::vector<std::string> Elements(const PropsMap& map, const char* name)
{
    std::vector<std::string> values;
    const PropsNode* array = map.FindChild(name);
    // A missing array node ends the loop at once, giving an empty vector. Otherwise children named
    // "0", "1", ... are collected until the first gap, so elements after a gap are ignored.
    for (int i = 0; array != nullptr; ++i)
    {
        const PropsNode* element = array->FindChild(String::FromInt(i));
        if (element == nullptr)
            break;
        values.push_back(element->value.Text());
    }
    return values;
}

std::string FileName(const std::string& path)
{
    // When there is no '/', find_last_of returns npos and npos + 1 wraps to 0, so the whole path
    // is returned.
    return path.substr(path.find_last_of('/') + 1);
}

// Lists the archive paths of the compiled effect variants, one per set from ParallaxEffectSets,
// under the Parallax_T directory.
std::vector<std::string> CompiledEffectMembers()
{
    std::vector<std::string> members;
    for (const EffectSet& set : ParallaxEffectSets("Parallax_T.fx"))
        members.push_back("Media/Shaders/Parallax_T/" + set.fileName);
    return members;
}

TEST(MediaArchiveTest, SceneParametersHoldTheShippedValues)
{
    const std::string text = Member("Media/Scene.props");
    ASSERT_FALSE(text.empty());
    // The traps of the syntax: "//" starts a comment even inside quotes, and two ';' with only
    // line breaks between them end the parse.
    std::string joined;
    // Line breaks are dropped before searching, so ";\r\n;" counts as ";;", just as the parser
    // treats it.
    std::copy_if(text.begin(), text.end(), std::back_inserter(joined), [](char c) { return c != '\n' && c != '\r'; });
    EXPECT_EQ(joined.find("//"), std::string::npos);
    EXPECT_EQ(joined.find(";;"), std::string::npos);

    const auto scene = ParseMember("Media/Scene.props");
    const std::pair<const char*, const char*> values[] = {
        {"Model", "Media/city.UDF"}, {"Skybox", "Media/skybox/skybox.UDF"},
        {"NearPlane", "1"},          {"FarPlane", "5500"},
        {"FogEnable", "1"},          {"FogStart", "-500"},
        {"FogEnd", "3000"},          {"Fov", "75"},
        {"BlinkPeriod", "2000"},     {"UseShaders", "1"},
        {"SpecularPower", "60"},     {"CamSpeed", "2"},
    };
    for (const auto& [key, value] : values)
        EXPECT_EQ(ValueAt(*scene, {key}), value) << key;
    const std::pair<const char*, std::vector<std::string>> arrays[] = {
        {"Ambient", {"225", "225", "225"}},
        {"BgColor", {"120", "120", "150"}},
        {"FogColor", {"120", "120", "150"}},
        {"SpecularDir", {"0", "-1", "0"}},
    };
    for (const auto& [key, elements] : arrays)
        EXPECT_EQ(Elements(*scene, key), elements) << key;
    std::vector<std::string> paths;
    // Builds the twenty expected camera paths with a two-digit number: i = 5 gives "c05.cam" and i
    // = 12 gives "c12.cam".
    for (int i = 1; i <= 20; ++i)
        paths.push_back((i < 10 ? "c0" : "c") + std::to_string(i) + ".cam");
    EXPECT_EQ(Elements(*scene, "Animations"), paths);
}

TEST(MediaArchiveTest, TheSceneFilesItNamesAreInTheArchive)
{
#ifndef VARNHOLM_VILLAGE_MEDIA
    // Without VARNHOLM_VILLAGE_MEDIA the test is skipped before any lookup, so the missing model,
    // sky box and camera files are not reported as failures.
    GTEST_SKIP() << "the village, sky box and camera paths are not made by this build yet";
#endif
    const auto scene = ParseMember("Media/Scene.props");
    EXPECT_TRUE(Archive().Exists(ValueAt(*scene, {"Model"}).c_str()));
    EXPECT_TRUE(Archive().Exists(ValueAt(*scene, {"Skybox"}).c_str()));
    // Animation entries are relative names, unlike Model and Skybox, which already carry "Media/",
    // so the prefix is added here.
    for (const std::string& path : Elements(*scene, "Animations"))
        EXPECT_TRUE(Archive().Exists(("Media/" + path).c_str())) << path;
}

// Cross-checks the archive listing against two things: the paths the program opens directly, and
// the file names written inside referring members.
TEST(MediaArchiveTest, EveryMemberIsReadByTheEngineOrNamedByAnother)
{
    // Read by the program by their paths.
    std::set<std::string> read = {"Media/Scene.props",  "Media/Fonts/sylfaen.fs", "Media/Fonts/64font.fs",
                                  "Media/varnholm.ogg", "Media/Shaders/Parallax_T.fx"};
    // The compiled effect variants are opened by computed paths, so they join the directly read
    // set; their source .fx is listed above.
    for (const std::string& member : CompiledEffectMembers())
        read.insert(member);
#ifdef VARNHOLM_VILLAGE_MEDIA
    read.insert("Media/loading.jpg");
#endif
    const std::vector<std::string> names = MemberNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& path : read)
        EXPECT_NE(std::find(names.begin(), names.end(), path), names.end()) << "missing " << path;

    // Every other member is named inside a member that refers to files (props, scene and path
    // files): a file nothing names is dead weight in the program.
    std::string referring;
    for (const std::string& name : names)
    {
        // The extension test works on a lowercased copy, so ".UDF" and ".udf" both count as
        // referring files.
        const std::string lower = [&] {
            std::string l = name;
            std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return std::tolower(c); });
            return l;
        }();
        if (lower.ends_with(".props") || lower.ends_with(".fs") || lower.ends_with(".css") || lower.ends_with(".udf"))
            referring += Member(name);
    }
    for (const std::string& name : names)
    {
        EXPECT_FALSE(name.ends_with(".ts")) << name << ": a texture description would replace its image";
        // A member passes if it is read directly or if its base name appears anywhere in the
        // concatenated text of the referring members; for example, "sylfaen_eng_14.png" passes
        // because sylfaen_eng_14.css names it.
        EXPECT_TRUE(read.contains(name) || referring.find(FileName(name)) != std::string::npos)
            << name << " is in the archive, but nothing reads it";
    }
}

TEST(MediaArchiveTest, TheTextFontHasOneCharsetOfFourteenPixelCells)
{
    const auto font = ParseMember("Media/Fonts/sylfaen.fs");
    EXPECT_EQ(ValueAt(*font, {"Styles", "0", "Size"}), "14");
    EXPECT_EQ(ValueAt(*font, {"Styles", "0", "Charsets", "0"}), "sylfaen_eng_14.css");
    // The absence of a second style proves the font has exactly one style.
    EXPECT_EQ(At(*font, {"Styles", "1"}), nullptr);

    const auto charset = ParseMember("Media/Fonts/sylfaen_eng_14.css");
    const std::pair<const char*, const char*> values[] = {
        {"Name", "sylfaen_eng_14.png"}, {"Format", "D3DFMT_A8R8G8B8"}, {"CharsPerLine", "18"},
        {"CharWidth", "14"},            {"CharHeight", "14"},           {"StartChar", "0"},
        {"EndChar", "255"},
    };
    for (const auto& [key, value] : values)
        EXPECT_EQ(ValueAt(*charset, {key}), value) << key;
    EXPECT_EQ(charset->FindChild("ColorKey"), nullptr);
    const std::vector<std::string> sizes = Elements(*charset, "Sizes");
    ASSERT_EQ(sizes.size(), 256u);
    for (int code = 0; code < 256; ++code)
    {
        const int width = std::stoi(sizes[code]);
        // Codes 32–126 and 160–255 must have a width from 1 to 14, the cell width; every other
        // code, including the controls 0–31 and 127–159, must have width 0.
        const bool printable = (code >= 32 && code <= 126) || code >= 160;
        const bool right = printable ? width >= 1 && width <= 14 : width == 0;
        EXPECT_TRUE(right) << "code " << code << " width " << width;
    }
    // A sanity check that the widths are proportional and not one fixed value.
    EXPECT_GT(std::stoi(sizes['W']), std::stoi(sizes['i']));
}

// The clock font's rectangles, by character, as the charset reader takes them (the first
// character of each entry's name).
std::map<char, std::vector<int>> ClockRects(const PropsMap& charset)
{
    // Rects children are walked by their first/next links for count entries. Each child is an
    // array of left, top, right and bottom, inclusive, keyed by the first character of its name; a
    // later entry sharing that first character replaces an earlier one.
    std::map<char, std::vector<int>> rects;
    const PropsNode* node = charset.FindChild("Rects");
    if (node == nullptr)
        return rects;
    auto* entry = node->first;
    for (int i = 0; i < node->count; ++i, entry = entry->next)
    {
        std::vector<int> corners;
        for (const std::string& value : Elements(*node, entry->key.Text()))
            corners.push_back(std::stoi(value));
        // The map is ordered by character code, so iterating it yields ' ' (32), then '0'–'9'
        // (48–57), then ':' (58), then 'a', 'm' and 'p'. That order is why the expected string
        // below reads " 0123456789:amp".
        rects[entry->key.Text()[0]] = corners;
    }
    return rects;
}

TEST(MediaArchiveTest, TheClockFontHasARectangleForEveryClockCharacter)
{
    const auto font = ParseMember("Media/Fonts/64font.fs");
    EXPECT_EQ(ValueAt(*font, {"Styles", "0", "Size"}), "64");
    EXPECT_EQ(ValueAt(*font, {"Styles", "0", "Charsets", "0"}), "64font.css");

    const auto charset = ParseMember("Media/Fonts/64font.css");
    const std::pair<const char*, const char*> values[] = {
        {"Name", "64font.tga"}, {"Format", "D3DFMT_A8R8G8B8"}, {"CharsPerLine", "4"}, {"CharWidth", "64"},
        {"CharHeight", "64"},   {"StartChar", "0"},             {"EndChar", "255"},
    };
    for (const auto& [key, value] : values)
        EXPECT_EQ(ValueAt(*charset, {key}), value) << key;
    EXPECT_EQ(Elements(*charset, "ColorKey"), (std::vector<std::string>{"255", "0", "255"}));

    const std::map<char, std::vector<int>> rects = ClockRects(*charset);
    std::string characters;
    for (const auto& [c, corners] : rects)
        characters += c;
    EXPECT_EQ(characters, " 0123456789:amp");  // the blank is code 32, not an empty name
    std::map<char, int> widths;
    for (const auto& [c, r] : rects)
    {
        ASSERT_EQ(r.size(), 4u) << c;
        // Corners are inclusive, so a difference of 63 between bottom and top means 64 rows,
        // matching CharHeight.
        EXPECT_EQ(r[3] - r[1], 63) << c;
        EXPECT_TRUE(r[0] >= 0 && r[1] >= 0 && r[2] < 256 && r[3] < 256 && r[2] >= r[0]) << c;
        // Inclusive corners again: left 0 and right 31 give a width of 32.
        widths[c] = r[2] - r[0] + 1;
        for (const auto& [d, s] : rects)
        {
            // Two rectangles are apart when one lies wholly to the left, right, above or below the
            // other; a rectangle is not compared with itself.
            const bool apart = d == c || r[2] < s[0] || s[2] < r[0] || r[3] < s[1] || s[3] < r[1];
            EXPECT_TRUE(apart) << c << " overlaps " << d;
        }
    }
    // Equal digit widths keep the clock text from shifting as the digits change.
    for (char digit = '1'; digit <= '9'; ++digit)
        EXPECT_EQ(widths[digit], widths['0']) << digit;
    // The longest clock texts fit the saver's clock boxes (300 and 400 pixels at full scale).
    const auto width = [&](const std::string& text) {
        int sum = 0;
        for (char c : text)
            sum += widths[c];
        return sum;
    };
    // This sums six digit widths and two colon widths; for example, digits 30 wide and colons 12
    // wide give 204.
    EXPECT_LE(width("23:59:59"), 300);
    EXPECT_LE(width("12:59:59 pm"), 400);
}

TEST(MediaArchiveTest, CompiledEffectsEqualAFreshCompileOfTheShippedSource)
{
    const std::string source = Member("Media/Shaders/Parallax_T.fx");
    ASSERT_FALSE(source.empty());
    for (const EffectSet& set : ParallaxEffectSets("Parallax_T.fx"))
    {
        const std::string member = Member("Media/Shaders/Parallax_T/" + set.fileName);
        ASSERT_FALSE(member.empty()) << set.fileName;
        std::vector<uint8_t> compiled;
        std::string error;
        // The shipped source is recompiled with each set's macros, and the archived bytes must
        // match exactly, so a stale compiled member fails here.
        ASSERT_TRUE(varnholm::effects::CompileEffect(source, "Parallax_T.fx", set.macros, compiled, error)) << error;
        EXPECT_EQ(member, std::string(compiled.begin(), compiled.end())) << set.fileName;
    }
}

// Checks the Ogg header fields directly, then decodes the whole stream to check its length, level
// and loop seam.
TEST(MediaArchiveTest, TheMusicIsALoudEnoughLoopOfAMinuteOrMoreWithoutAClick)
{
    const std::string ogg = Member("Media/varnholm.ogg");
    ASSERT_GT(ogg.size(), 58u);
    // The identification header, the first packet: "\x01vorbis", version, channels, rate.
    const size_t packet = 27 + static_cast<uint8_t>(ogg[26]);
    ASSERT_EQ(ogg.compare(packet, 7, "\x01vorbis"), 0);
    uint32_t rate = 0;
    // The rate field is copied in host byte order.
    std::memcpy(&rate, ogg.data() + packet + 12, 4);
    EXPECT_EQ(static_cast<uint8_t>(ogg[packet + 11]), 2) << "channels";
    EXPECT_EQ(rate, 44100u);

    // The decoder produces interleaved 16-bit stereo, so two samples make one frame.
    const auto decoded = varnholm::audio::DecodeOggVorbis(ogg.data(), ogg.size(), 44100);
    ASSERT_TRUE(decoded.has_value());
    const std::vector<int16_t>& samples = *decoded;
    const size_t frames = samples.size() / 2;
    // At 44100 frames per second, these bounds are 60 to 120 seconds.
    EXPECT_GE(frames, 60u * 44100);
    EXPECT_LE(frames, 120u * 44100);

    int peak = 0;
    double energy = 0.0;
    for (int16_t sample : samples)
    {
        peak = std::max(peak, std::abs(int(sample)));
        energy += double(sample) * sample;
    }
    // Both levels are relative to full scale, 32768; for example, a peak of 16384 gives about −6.0
    // dB, which passes the −3 dB limit.
    const double peakDecibels = 20.0 * std::log10(peak / 32768.0);
    // The mean square over all samples is divided by 32768 squared, and 10·log10 of a power ratio
    // gives the RMS level in dB.
    const double rmsDecibels = 10.0 * std::log10(energy / samples.size() / (32768.0 * 32768.0));
    EXPECT_LT(peakDecibels, -3.0);
    EXPECT_GT(rmsDecibels, -30.0) << "too quiet";
    EXPECT_LT(rmsDecibels, -14.0) << "too loud for music under a screensaver";

    // The step from the last frame back to the first is no larger than the larger steps
    // around the seam.
    const auto step = [&](size_t frame) {
        const size_t next = (frame + 1) % frames;
        return std::max(std::abs(samples[2 * next] - samples[2 * frame]),
                        std::abs(samples[2 * next + 1] - samples[2 * frame + 1]));
    };
    int around = 0;
    // 2205 frames is 50 ms at 44100 Hz: step(i) covers the start of the track and step(frames - 2
    // - i) the end, stopping one frame before the seam itself.
    for (size_t i = 0; i < 2205; ++i)
        around = std::max({around, step(i), step(frames - 2 - i)});
    EXPECT_LE(step(frames - 1), around);
}

// Device-bound checks: the font images and the compiled effects as the engine loads them.
class MediaOnDeviceTest : public EffectTest
{
protected:
    // Decodes a member into one mip level forced to A8R8G8B8 in the managed pool. A colorKey of 0
    // turns keying off, while a nonzero key makes matching texels transparent black. Returns null
    // if creation fails.
    IDirect3DTexture9* LoadTexture(const std::string& member, D3DCOLOR colorKey, D3DXIMAGE_INFO& info)
    {
        const std::string bytes = Member(member);
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), static_cast<UINT>(bytes.size()), 0, 0, 1,
                                                      0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                      D3DX_DEFAULT, colorKey, &info, nullptr, &texture),
                  D3D_OK)
            << member;
        return texture;
    }

    // The texels as B, G, R, A rows.
    static std::vector<uint8_t> Texels(IDirect3DTexture9* texture, int width, int height)
    {
        // The copy is packed at width × 4 bytes per row, while the locked surface advances by
        // Pitch, which may be larger; so rows are copied one at a time.
        std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (int y = 0; y < height; ++y)
            std::memcpy(texels.data() + static_cast<size_t>(y) * width * 4,
                        static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch, static_cast<size_t>(width) * 4);
        texture->UnlockRect(0);
        return texels;
    }
};

TEST_F(MediaOnDeviceTest, FontImagesAreWhiteGlyphsWithAlpha)
{
    D3DXIMAGE_INFO info{};
    IDirect3DTexture9* text = LoadTexture("Media/Fonts/sylfaen_eng_14.png", 0, info);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(info.Width, 256u);
    EXPECT_EQ(info.Height, 256u);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    const std::vector<uint8_t> texels = Texels(text, 256, 256);
    text->Release();
    size_t covered = 0;
    for (size_t i = 0; i < texels.size(); i += 4)
    {
        // Every texel's colour is pure white, whatever its alpha, so glyph shape comes only from
        // the alpha channel.
        EXPECT_TRUE(texels[i] == 255 && texels[i + 1] == 255 && texels[i + 2] == 255) << "texel " << i / 4;
        covered += texels[i + 3] > 128;
    }
    EXPECT_GT(covered, 1000u);

    // The clock font's magenta background becomes transparent through the charset's colour
    // key; what stays is inside the rectangles, with white cores and dark edges.
    IDirect3DTexture9* clock = LoadTexture("Media/Fonts/64font.tga", 0xFFFF00FF, info);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(info.Width, 256u);
    EXPECT_EQ(info.Height, 256u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
    const std::vector<uint8_t> clockTexels = Texels(clock, 256, 256);
    clock->Release();
    const auto rects = ClockRects(*ParseMember("Media/Fonts/64font.css"));
    for (const auto& [c, r] : rects)
    {
        size_t white = 0, dark = 0;
        for (int y = r[1]; y <= r[3]; ++y)
            for (int x = r[0]; x <= r[2]; ++x)
            {
                const uint8_t* t = &clockTexels[(static_cast<size_t>(y) * 256 + x) * 4];
                // Bytes are B, G, R, A, so this counts opaque pure-white texels.
                white += t[3] == 255 && t[0] == 255 && t[1] == 255 && t[2] == 255;
                // t[2] is red, so this counts opaque texels with a dark red channel as edge
                // pixels.
                dark += t[3] == 255 && t[2] < 64;
            }
        // The blank rectangle must contain no opaque white or dark texels; every other character
        // needs more than 20 of each.
        if (c == ' ')
        {
            EXPECT_EQ(white + dark, 0u);
            continue;
        }
        EXPECT_GT(white, 20u) << c;
        EXPECT_GT(dark, 20u) << c;
    }
    size_t keyedOut = 0, outside = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            // Tests each texel against all clock rectangles, using inclusive corners as in
            // ClockRects.
            const bool inside = std::any_of(rects.begin(), rects.end(), [&](const auto& entry) {
                const std::vector<int>& r = entry.second;
                return x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3];
            });
            if (inside)
                continue;
            ++outside;
            keyedOut += clockTexels[(static_cast<size_t>(y) * 256 + x) * 4 + 3] == 0;
        }
    // Every texel outside all rectangles must have zero alpha, meaning the colour key cleared the
    // whole background.
    EXPECT_EQ(keyedOut, outside);
}

// Loads each compiled variant through a shared effect pool and checks its single technique, its
// light-count annotations and the full parameter set.
TEST_F(MediaOnDeviceTest, CompiledEffectsLoadWithTheirLightCountsAndEveryParameter)
{
    static const char* const kParameters[] = {
        "WorldViewProj", "WorldView", "EyePosition", "DiffuseMap", "NormalMap", "SpecularMap", "OffsetBias",
        "SpecularPower", "FogEnable", "RangeFogEnable", "FogEnd", "FogDelta", "Ambient",
    };
    ID3DXEffectPool* pool = NewPool();
    for (const EffectSet& set : ParallaxEffectSets("Parallax_T.fx"))
    {
        SCOPED_TRACE(set.fileName);
        const std::string bytes = Member("Media/Shaders/Parallax_T/" + set.fileName);
        ID3DXEffect* effect = nullptr;
        ASSERT_EQ(D3DXCreateEffect(device, bytes.data(), static_cast<UINT>(bytes.size()), nullptr, nullptr, 0, pool,
                                   &effect, nullptr),
                  D3D_OK);
        Keep(effect);

        D3DXHANDLE technique = nullptr;
        // Passing nullptr starts the search at the first technique; the second call, starting from
        // the found one, must report no further valid technique.
        ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &technique), D3D_OK);
        ASSERT_NE(technique, nullptr) << "the technique does not link";
        D3DXTECHNIQUE_DESC desc{};
        ASSERT_EQ(effect->GetTechniqueDesc(technique, &desc), D3D_OK);
        EXPECT_STREQ(desc.Name, "Parallax");
        EXPECT_EQ(desc.Passes, 1u);
        D3DXHANDLE next = technique;
        EXPECT_EQ(effect->FindNextValidTechnique(technique, &next), D3D_OK);
        EXPECT_EQ(next, nullptr) << "one technique only";

        // The integer annotations are the light counts, DIR and POINT, as the macros say.
        std::map<std::string, int> counts;
        // Annotations are read by index until GetAnnotation returns null, and each must be an
        // integer.
        for (UINT i = 0;; ++i)
        {
            const D3DXHANDLE annotation = effect->GetAnnotation(technique, i);
            if (annotation == nullptr)
                break;
            D3DXPARAMETER_DESC annotationDesc{};
            ASSERT_EQ(effect->GetParameterDesc(annotation, &annotationDesc), D3D_OK);
            ASSERT_EQ(annotationDesc.Type, D3DXPT_INT) << annotationDesc.Name;
            INT value = -1;
            ASSERT_EQ(effect->GetInt(annotation, &value), D3D_OK);
            counts[annotationDesc.Name] = value;
        }
        std::map<std::string, int> expected;
        for (const MacroDefinition& macro : set.macros)
        {
            // Only macros whose names start with "NUM" are light counts; for example, a macro
            // NUMDIR defined as "2" gives expected["DIR"] = 2.
            if (std::string(macro.name.Text()).rfind("NUM", 0) == 0)
            {
                expected[macro.name.Text() + 3] = std::stoi(macro.definition.Text());
            }
        }
        EXPECT_EQ(counts, expected);

        // Yields 34 names: 13 fixed ones, 12 Diff/Spec colours for Dir1–3 and Point1–3, and 9
        // direction, position and attenuation names.
        std::vector<std::string> parameters(std::begin(kParameters), std::end(kParameters));
        for (const char* type : {"Dir", "Point"})
            for (int k = 1; k <= 3; ++k)
                for (const char* field : {"Diff", "Spec"})
                    parameters.push_back(type + std::to_string(k) + field);
        for (int k = 1; k <= 3; ++k)
        {
            parameters.push_back("Dir" + std::to_string(k) + "Dir");
            parameters.push_back("Point" + std::to_string(k) + "Pos");
            parameters.push_back("Point" + std::to_string(k) + "Att");
        }
        for (const std::string& name : parameters)
        {
            const D3DXHANDLE parameter = effect->GetParameterByName(nullptr, name.c_str());
            ASSERT_NE(parameter, nullptr) << name;
            D3DXPARAMETER_DESC parameterDesc{};
            ASSERT_EQ(effect->GetParameterDesc(parameter, &parameterDesc), D3D_OK);
            // Each parameter must be flagged shared, so effects created from the same pool see one
            // value.
            EXPECT_TRUE(parameterDesc.Flags & D3DX_PARAMETER_SHARED) << name;
        }
    }
}

}  // namespace
