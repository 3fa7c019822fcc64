// The pause between two attempts of a connection to the X server.

#include "connection_retry.h"

#include <mutex>

#include "seams.h"

namespace varnholm::win32
{

namespace
{

std::mutex pauseMutex;
ConnectionPause pauseInstead;

}  // namespace

void SetConnectionPause(ConnectionPause pause)
{
    std::lock_guard lock(pauseMutex);
    pauseInstead = std::move(pause);
}

void PauseBeforeNextAttempt(std::chrono::milliseconds wait)
{
    ConnectionPause pause;
    {
        std::lock_guard lock(pauseMutex);
        pause = pauseInstead;
    }
    if (pause)
    {
        pause(wait);
    }
    else
    {
        std::this_thread::sleep_for(wait);
    }
}

}  // namespace varnholm::win32
