// Asks SDL for an OpenGL 3.3 core context in a hidden window, the context the
// Direct3D 9 stand-in renders with.

#include <SDL2/SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/dxdiag/installed_directx.h"
#include "platform/win32/sdl_start.h"

namespace varnholm::dxdiag
{
namespace
{

bool TryCoreContext()
{
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    bool made = false;
    if (window)
    {
        if (SDL_GLContext context = SDL_GL_CreateContext(window))
        {
            int major = 0;
            int minor = 0;
            SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
            SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
            made = major > 3 || (major == 3 && minor >= 3);
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
    }
    SDL_GL_ResetAttributes();
    return made;
}

// Starts SDL's video for the probe's lifetime. Without a display (and without
// a driver named by the environment) the offscreen driver is tried.
class VideoSession
{
public:
    VideoSession()
    {
        started_ = varnholm::win32::StartSdlSubsystem(SDL_INIT_VIDEO) == 0;
        if (!started_ && !std::getenv("SDL_VIDEODRIVER"))
        {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
            started_ = varnholm::win32::StartSdlSubsystem(SDL_INIT_VIDEO) == 0;
            SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        }
    }
    ~VideoSession()
    {
        if (started_)
        {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;
    bool Started() const { return started_; }

private:
    bool started_ = false;
};

bool ProbeHere()
{
    VideoSession video;
    return video.Started() && TryCoreContext();
}

// Runs the probe in a child process, so that whatever the OpenGL driver keeps
// (it loads and unloads a whole driver, which leaves allocations behind and
// may start threads) stays out of this process. A child that does not answer
// within the time limit counts as no context.
bool ProbeInChild()
{
    constexpr auto kTimeLimit = std::chrono::seconds(20);
    const pid_t child = fork();
    if (child < 0)
    {
        return ProbeHere();
    }
    if (child == 0)
    {
        // _exit: the child must not run the parent's exit handlers.
        _exit(ProbeHere() ? 0 : 1);
    }
    const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool CanMakeCoreContext()
{
    // A process whose video is already up shares its display connection with
    // any child, so it probes itself.
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 ? ProbeHere() : ProbeInChild();
}

}  // namespace varnholm::dxdiag
