#pragma once
// Replaceable parts of the stand-in: where the desktop is reached (opening web
// addresses, the registry file), where the process's facts come from (the
// command line) and how a connection to the X server waits before it is
// tried again. Production uses the defaults; platform/testing installs
// others.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace varnholm::win32
{

// Opens a web address or document with the desktop's handler; false when it
// could not be started. Null restores the default (xdg-open).
using ShellOpener = std::function<bool(const std::string& target)>;
void SetShellOpener(ShellOpener opener);

// The text GetCommandLineA answers; nothing restores the process's own.
void SetCommandLineText(std::optional<std::string> text);

// The registry file; nothing restores the default
// ($XDG_CONFIG_HOME, else ~/.config, then "varnholm3d/registry").
void SetRegistryPath(std::optional<std::string> path);
// Whether saving the registry file is refused, as for a read-only file system.
void SetRegistryWriteRefused(bool refused);

// What a connection to the X server does between two attempts instead of
// sleeping (connection_retry.h). Null restores the default.
using ConnectionPause = std::function<void(std::chrono::milliseconds wait)>;
void SetConnectionPause(ConnectionPause pause);

}  // namespace varnholm::win32
