// Texture requests answered from the manager's cache: one media archive of
// 4,000 small images, with 40 of them loaded and then with all 4,000 loaded.
// Each request resolves its name in the archive, looks for a description
// beside it and finds the held texture under the resolved name; the per
// request time should hardly grow with the number of textures held. A lookup
// of the same names in a std::unordered_map is measured for scale.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "OffscreenApplication.h"
#include "data/MediaArchive.h"
#include "rar_writer.h"
#include "render/Texture.h"
#include "render/TextureManager.h"

namespace
{

constexpr int ArchiveImages = 4000;

// A 4 x 4 32-bit TGA of one colour, origin at the top left.
std::vector<uint8_t> SmallTga(uint32_t argb)
{
    std::vector<uint8_t> file(18, 0);
    file[2] = 2;                 // uncompressed true colour
    file[12] = file[14] = 4;     // width, height
    file[16] = 32;               // bits per pixel
    file[17] = 0x28;             // 8 alpha bits, top-left origin
    for (int i = 0; i < 16; ++i)
        for (int shift : {0, 8, 16, 24})
            file.push_back(static_cast<uint8_t>(argb >> shift));
    return file;
}

std::string MemberName(int i)
{
    char name[48];
    std::snprintf(name, sizeof name, "Media/Txt/Tex%04d.tga", i);
    return name;
}

// The device, the archive mounted as the manager's archive location, and the
// textures loaded so far.
struct Fixture
{
    Fixture()
    {
        varnholm::pack::RarWriter writer;
        for (int i = 0; i < ArchiveImages; ++i)
        {
            names.push_back(MemberName(i));
            writer.AddMember(names.back(), SmallTga(0xFF000000u | static_cast<uint32_t>(i) * 997u));
        }
        image = writer.Image();
        FileRef memory;
        memory.kinds = FileRef::KindMemory;
        memory.block = {image.data(), static_cast<int32_t>(image.size())};
        archive.Load(memory);
        FileRef location;
        location.kinds = FileRef::KindArchive;
        location.provider = &archive;
        manager.Add(location);
    }

    static TextureRequest Request(const std::string& name)
    {
        TextureRequest request;
        request.file = FileRef(name.c_str());
        request.file.kinds = FileRef::KindArchive;
        return request;
    }

    // Loads the first count images (those not loaded yet); false when one fails.
    bool LoadFirst(int count)
    {
        for (; loaded < count; ++loaded)
        {
            TextureRequest request = Request(names[loaded]);
            if (manager.GetTexture(request) == nullptr)
                return false;
        }
        return true;
    }

    OffscreenApplication device;
    std::vector<std::string> names;
    std::vector<uint8_t> image;
    MediaArchive archive;
    TextureManager manager;
    int loaded = 0;
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void CachedRequests(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    const int held = static_cast<int>(state.range(0));
    if (!fixture.device.Ready() || !fixture.LoadFirst(held))
    {
        state.SkipWithError("the textures could not be loaded");
        return;
    }
    int next = 0;
    for (auto _ : state)
    {
        TextureRequest request = Fixture::Request(fixture.names[next]);
        benchmark::DoNotOptimize(fixture.manager.GetTexture(request));
        next = next + 1 == held ? 0 : next + 1;
    }
    state.counters["textures_held"] = fixture.manager.TextureCount();
}
BENCHMARK(CachedRequests)->Arg(40)->Arg(ArchiveImages)->Unit(benchmark::kMicrosecond);

void UnorderedMapLookups(benchmark::State& state)
{
    const int held = static_cast<int>(state.range(0));
    std::unordered_map<std::string, int> map;
    std::vector<std::string> names;
    for (int i = 0; i < held; ++i)
    {
        names.push_back(MemberName(i));
        map.emplace(names.back(), i);
    }
    int next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(names[next]));
        next = next + 1 == held ? 0 : next + 1;
    }
}
BENCHMARK(UnorderedMapLookups)->Arg(40)->Arg(ArchiveImages)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
