#include "output.h"

#include <SDL.h>

#include <cstdint>

namespace varnholm::audio
{
namespace
{

class SilentOutput final : public Output
{
};

// Starts SDL's audio without SDL's signal handlers, which would turn SIGINT
// and SIGTERM into a quit event nobody reads (the host program's own SDL
// start does the same).
int StartSdlAudio()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_AUDIO);
}

class SdlOutput final : public Output
{
public:
    static std::unique_ptr<Output> Open(const char* deviceName, int rate, Mixer& mixer)
    {
        if (StartSdlAudio() != 0)
            return nullptr;
        SDL_AudioSpec wanted{};
        wanted.freq = rate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        wanted.samples = 1024;
        wanted.callback = &SdlOutput::Pull;
        wanted.userdata = &mixer;
        // No allowed changes: SDL converts to whatever the hardware takes, so
        // the mixer always works at the rate it was asked for.
        const SDL_AudioDeviceID id = SDL_OpenAudioDevice(deviceName, 0, &wanted, nullptr, 0);
        if (id == 0)
        {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
        SDL_PauseAudioDevice(id, 0);
        return std::unique_ptr<Output>(new SdlOutput(id));
    }

    ~SdlOutput() override
    {
        // Waits for a running callback, so the mixer may go away afterwards.
        SDL_CloseAudioDevice(id_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    explicit SdlOutput(SDL_AudioDeviceID id) : id_(id) {}

    static void SDLCALL Pull(void* mixer, Uint8* stream, int length)
    {
        const auto frames = static_cast<std::size_t>(length) / (2 * sizeof(std::int16_t));
        static_cast<Mixer*>(mixer)->Mix(reinterpret_cast<std::int16_t*>(stream), frames);
    }

    SDL_AudioDeviceID id_;
};

}  // namespace

std::unique_ptr<Output> OpenOutput(int device, int rate, Mixer& mixer)
{
    if (device == 0)
        return std::make_unique<SilentOutput>();
    if (rate <= 0)
        return nullptr;
    if (device == 1 || device == -1)
        return SdlOutput::Open(nullptr, rate, mixer);
    if (device < -1)
        return nullptr;
    if (StartSdlAudio() != 0)
        return nullptr;
    // The name is looked up while the subsystem is held, then opened.
    const char* name = SDL_GetAudioDeviceName(device - 1, 0);
    std::unique_ptr<Output> output = name != nullptr ? SdlOutput::Open(name, rate, mixer) : nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return output;
}

}  // namespace varnholm::audio
