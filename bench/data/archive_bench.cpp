// Opens every member of a 20 MB media archive of 500 members through a search path, as the
// program's start-up and scene load do: resolve (the archive is asked whether the member
// exists), then open and read it whole.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/MediaArchive.h"
#include "data/SearchPath.h"
#include "data/Stream.h"
#include "rar_writer.h"

namespace
{

// 500 members of 20 MiB / 500 = 41,943 bytes each.
constexpr int kMembers = 500;
constexpr size_t kArchiveBytes = 20u << 20;

struct Fixture
{
    // Builds the archive image in memory, mounts it and puts it on a search path. Member i holds
    // bytes (i × 31 + b) mod 256, so neighbouring members differ, and it sits in Folder(i mod 20),
    // 25 members to a folder.
    Fixture()
    {
        varnholm::pack::RarWriter writer;
        std::vector<uint8_t> bytes(kArchiveBytes / kMembers);
        for (int i = 0; i < kMembers; ++i)
        {
            for (size_t b = 0; b < bytes.size(); ++b)
                bytes[b] = static_cast<uint8_t>(i * 31 + b);
            names.push_back("Media\\Folder" + std::to_string(i % 20) + "\\Member" + std::to_string(i) +
                            ".bin");
            writer.AddMember(names.back(), bytes);
        }
        image = writer.Image();
        FileRef ref;
        ref.kinds = FileRef::KindMemory;
        ref.block = {image.data(), static_cast<int32_t>(image.size())};
        archive.Load(ref);
        FileRef location;
        location.kinds = FileRef::KindArchive;
        location.provider = &archive;
        search.Add(location);
        // Members are stored under backslash names but looked up with forward slashes, the form
        // the benchmarks pass to Resolve.
        for (std::string& name : names)
            std::replace(name.begin(), name.end(), '\\', '/');
    }

    // Members are destroyed in reverse order: search first, then archive, then image, so the bytes
    // archive was loaded from outlive it.
    std::vector<std::string> names;
    std::vector<uint8_t> image;
    MediaArchive archive;
    SearchPath search;
};

// Resolves, opens and reads every member; the bytes read.
size_t ReadEveryMember(benchmark::State& state, const std::vector<std::string>& names, MediaArchive& archive,
                       SearchPath& search, std::vector<char>& buffer)
{
    size_t total = 0;
    for (const std::string& name : names)
    {
        FileRef ref(name.c_str());
        ref.kinds = FileRef::KindDisk | FileRef::KindArchive;
        ref.provider = &archive;
        // Resolving through the search path asks the mounted archive whether the member exists.
        if (!search.Resolve(ref))
            state.SkipWithError("member not found");
        std::unique_ptr<Stream> stream(ref.Open(Stream::ModeRead));
        if (!stream)
        {
            state.SkipWithError("member not opened");
            break;
        }
        // The buffer is reused across members and passes. Every member has the same size, so after
        // the first member it is not reallocated.
        buffer.resize(static_cast<size_t>(stream->Size()));
        stream->Read(buffer.data(), stream->Size());
        total += buffer.size();
    }
    return total;
}

// The archive mounted once; every pass after the first finds each member's CRC-32 checked.
void OpenEveryMember(benchmark::State& state)
{
    Fixture fixture;
    std::vector<char> buffer;
    size_t total = 0;
    for (auto _ : state)
        total += ReadEveryMember(state, fixture.names, fixture.archive, fixture.search, buffer);
    // Total bytes over all passes; the library divides this by elapsed time to give a rate.
    state.SetBytesProcessed(static_cast<int64_t>(total));
    state.counters["archive_bytes"] = static_cast<double>(fixture.image.size());
}
BENCHMARK(OpenEveryMember)->Unit(benchmark::kMillisecond);

// Mounting included: the member index is built and every CRC-32 checked in the pass.
void MountAndOpenEveryMember(benchmark::State& state)
{
    Fixture fixture;
    std::vector<char> buffer;
    size_t total = 0;
    for (auto _ : state)
    {
        // Each pass makes a fresh mount from the fixture's image; the fixture's own archive and
        // search path are not used here.
        MediaArchive archive;
        FileRef ref;
        ref.kinds = FileRef::KindMemory;
        ref.block = {fixture.image.data(), static_cast<int32_t>(fixture.image.size())};
        archive.Load(ref);
        SearchPath search;
        FileRef location;
        location.kinds = FileRef::KindArchive;
        location.provider = &archive;
        search.Add(location);
        total += ReadEveryMember(state, fixture.names, archive, search, buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(total));
}
BENCHMARK(MountAndOpenEveryMember)->Unit(benchmark::kMillisecond);

void MountArchive(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state)
    {
        MediaArchive archive;
        FileRef ref;
        ref.kinds = FileRef::KindMemory;
        ref.block = {fixture.image.data(), static_cast<int32_t>(fixture.image.size())};
        archive.Load(ref);
        // The lookup's result goes through DoNotOptimize, so the mount and one lookup stay in the
        // timed work.
        benchmark::DoNotOptimize(archive.Exists("Media/Folder0/Member0.bin"));
    }
}
BENCHMARK(MountArchive)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
