// The library as the program uses it: loaded at run time, every entry point
// fetched by name.

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "bass.h"
#include "disk_output.h"
#include "ogg_maker.h"

using namespace varnholm::audio::testing;
using namespace std::chrono_literals;

namespace
{

// Looks a symbol up by name in the open library and casts it to the expected function-pointer
// type. A name that is absent yields null, which AllFound then reports.
template <typename Proc>
Proc Fetch(void* library, const char* name)
{
    return reinterpret_cast<Proc>(dlsym(library, name));
}

// The eight entry points the tests use, all from one dlopen handle. The pointers are only usable
// while that handle stays open, so an instance must not be called through after its library is
// closed.
struct EntryPoints
{
    explicit EntryPoints(void* library)
        : Init(Fetch<BASS_InitProc>(library, "BASS_Init")),
          Free(Fetch<BASS_FreeProc>(library, "BASS_Free")),
          SetConfig(Fetch<BASS_SetConfigProc>(library, "BASS_SetConfig")),
          Set3DFactors(Fetch<BASS_Set3DFactorsProc>(library, "BASS_Set3DFactors")),
          Apply3D(Fetch<BASS_Apply3DProc>(library, "BASS_Apply3D")),
          SampleLoad(Fetch<BASS_SampleLoadProc>(library, "BASS_SampleLoad")),
          SampleGetChannel(Fetch<BASS_SampleGetChannelProc>(library, "BASS_SampleGetChannel")),
          ChannelPlay(Fetch<BASS_ChannelPlayProc>(library, "BASS_ChannelPlay"))
    {
    }
    // True only when all eight lookups found their symbol; the tests check this before calling
    // through any pointer.
    bool AllFound() const
    {
        return Init && Free && SetConfig && Set3DFactors && Apply3D && SampleLoad && SampleGetChannel &&
               ChannelPlay;
    }

    BASS_InitProc Init;
    BASS_FreeProc Free;
    BASS_SetConfigProc SetConfig;
    BASS_Set3DFactorsProc Set3DFactors;
    BASS_Apply3DProc Apply3D;
    BASS_SampleLoadProc SampleLoad;
    BASS_SampleGetChannelProc SampleGetChannel;
    BASS_ChannelPlayProc ChannelPlay;
};

class LoadedAudioLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here with
        // dlerror's message instead of partway through a test.
        library_ = dlopen(VARNHOLM_AUDIO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
    }
    void TearDown() override
    {
        // A test that closes the library itself sets library_ to null first, so the handle is not
        // closed twice.
        if (library_ != nullptr)
            dlclose(library_);
        // The program holds SDL for its windows, so SDL outlives the audio
        // library and is shut down last, as here.
        SDL_Quit();
    }

    // Starts a looping tone in the loaded library.
    void StartTone(const EntryPoints& bass, int device)
    {
        // Device 0 is the silent device; device 1 is the one whose output reaches the disk file,
        // as the unloading test shows.
        ASSERT_TRUE(bass.Init(device, 44100, BASS_DEVICE_3D, nullptr, nullptr));
        bass.Set3DFactors(-1.0f, 0.1f, -1.0f);
        bass.Apply3D();
        bass.SetConfig(BASS_CONFIG_GVOL_SAMPLE, 80);
        // 4410 frames at 44100 Hz is 0.1 s, so it is the looping flag that keeps the tone sounding
        // through the waits.
        const auto ogg = MakeToneOgg(4410, 44100, 2, 441.0f, 0.5f);
        // The library copies the data: the caller's buffer goes before playback.
        const HSAMPLE sample =
            bass.SampleLoad(TRUE, ogg.data(), 0, static_cast<DWORD>(ogg.size()), 20, BASS_SAMPLE_LOOP);
        ASSERT_NE(sample, 0u);
        const HCHANNEL channel = bass.SampleGetChannel(sample, TRUE);
        ASSERT_NE(channel, 0u);
        ASSERT_TRUE(bass.ChannelPlay(channel, TRUE));
    }

    void* library_ = nullptr;
};

}  // namespace

TEST_F(LoadedAudioLibrary, EveryEntryPointResolvesAndWorksOnTheSilentDevice)
{
    const EntryPoints bass(library_);
    ASSERT_TRUE(bass.AllFound());
    StartTone(bass, 0);
    EXPECT_TRUE(bass.Free());
    // The second Free fails, because the first left nothing initialised.
    EXPECT_FALSE(bass.Free());
}

TEST_F(LoadedAudioLibrary, UnloadingWhilePlayingIsSafe)
{
    DiskOutput output;
    const EntryPoints bass(library_);
    ASSERT_TRUE(bass.AllFound());
    StartTone(bass, 1);
    // 8820 frames is 0.2 s at 44100 Hz, two passes of the tone, so sound is known to be in the
    // file before the unload.
    ASSERT_TRUE(output.WaitForMoreFrames(8820));
    // No BASS_Free: unloading must stop the device's thread first.
    ASSERT_EQ(dlclose(library_), 0);
    // Cleared so TearDown does not close the handle again.
    library_ = nullptr;
    Sleep(100ms);
    const auto frames = output.ReadFrames();
    // A peak above 1000 shows that the tone reached the file before the library was unloaded.
    EXPECT_GT(Peak(frames), 1000);
}

TEST_F(LoadedAudioLibrary, LoadsAgainAfterUnloading)
{
    {
        // This scope ends before dlclose, so these pointers are never used after their library is
        // gone. The instance is left initialised on purpose.
        const EntryPoints bass(library_);
        StartTone(bass, 0);
    }
    ASSERT_EQ(dlclose(library_), 0);
    // StartTone asserts that Init succeeds. As with a second Init on one Library, that would fail
    // if the first load's instance were still initialised.
    library_ = dlopen(VARNHOLM_AUDIO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr);
    const EntryPoints bass(library_);
    StartTone(bass, 0);
    EXPECT_TRUE(bass.Free());
}
