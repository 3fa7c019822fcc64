// The Windows stand-in's test seams over its replaceable parts.

#include "win32_testing.h"

#include <mutex>

#include "platform/win32/seams.h"

namespace varnholm::testing
{

namespace
{
std::mutex recordMutex;
std::vector<std::string> shellOpens;
}  // namespace

void SetCommandLine(const std::string& text)
{
    win32::SetCommandLineText(text);
}
void ResetCommandLine()
{
    win32::SetCommandLineText(std::nullopt);
}

void SetRegistryFile(const std::string& path)
{
    win32::SetRegistryPath(path);
}
void ResetRegistryFile()
{
    win32::SetRegistryPath(std::nullopt);
}
void SetRegistryWritable(bool writable)
{
    win32::SetRegistryWriteRefused(!writable);
}

void StartRecordingShellOpens()
{
    {
        std::lock_guard lock(recordMutex);
        shellOpens.clear();
    }
    win32::SetShellOpener(
        [](const std::string& target)
        {
            std::lock_guard lock(recordMutex);
            shellOpens.push_back(target);
            return true;
        });
}

std::vector<std::string> RecordedShellOpens()
{
    std::lock_guard lock(recordMutex);
    return shellOpens;
}

void StopRecordingShellOpens()
{
    win32::SetShellOpener(nullptr);
}

}  // namespace varnholm::testing
