// Process and system facts: the command line, thread priority, the
// screensaver-running flag, desktop metrics, the system folder, text
// conversion and the shell's "open".

#include <SDL.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "seams.h"
#include "window_table.h"
#include "windows.h"

extern char** environ;

namespace varnholm::win32
{

namespace
{

// Guards commandLineOverride, commandLine and shellOpener.
std::mutex systemMutex;
std::optional<std::string> commandLineOverride;
// Backs the pointer that GetCommandLineA returns. Each call rebuilds it, so the text stays valid
// only until the next call.
std::string commandLine;
ShellOpener shellOpener;
bool screensaverRunning = false;
// Kept per thread, like the nice value that SetThreadPriority changes. A thread that never set a
// priority reports normal.
thread_local int threadPriority = THREAD_PRIORITY_NORMAL;

std::string QuoteArgument(const std::string& argument)
{
    // An argument stays bare only when it is non-empty and has no blank, tab or quote. An empty
    // argument becomes "" so it still counts, and inner quotes get a backslash: a"b becomes
    // "a\"b".
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
    {
        return argument;
    }
    std::string quoted = "\"";
    for (char c : argument)
    {
        if (c == '"')
        {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// The process's arguments as the platform shows them: the program name in
// double quotes, then each argument after one blank.
std::string ProcessCommandLine()
{
    // The file holds each argument followed by a NUL. For example, "prog\0-s\0" gives prog and -s,
    // and the trailing NUL ends the loop without adding an empty argument.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < raw.size())
    {
        const std::size_t end = raw.find('\0', start);
        arguments.push_back(raw.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
        {
            break;
        }
        start = end + 1;
    }
    // An unreadable file yields no arguments, and varnholm3d is used as the program name.
    std::string text = "\"" + (arguments.empty() ? std::string("varnholm3d") : arguments[0]) + "\"";
    for (std::size_t i = 1; i < arguments.size(); ++i)
    {
        text += " " + QuoteArgument(arguments[i]);
    }
    return text;
}

bool OpenWithDesktop(const std::string& target)
{
    // Copied into writable arrays because argv takes non-const char pointers.
    char program[] = "xdg-open";
    std::vector<char> argument(target.begin(), target.end());
    argument.push_back('\0');
    char* argv[] = {program, argument.data(), nullptr};
    pid_t child = 0;
    // posix_spawnp searches PATH for xdg-open. Only a failure to start counts as failure; the
    // helper's exit status is never read.
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0)
    {
        return false;
    }
    // Reap the helper when it ends, without holding up the caller.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    return true;
}

// Maps the seven named priorities onto the Linux nice range, from 19 (idle) to -20 (time
// critical). INT_MIN marks any other value and cannot collide with a real nice value.
int NiceValueFor(int priority)
{
    switch (priority)
    {
        case THREAD_PRIORITY_IDLE:
            return 19;
        case THREAD_PRIORITY_LOWEST:
            return 10;
        case THREAD_PRIORITY_BELOW_NORMAL:
            return 5;
        case THREAD_PRIORITY_NORMAL:
            return 0;
        case THREAD_PRIORITY_ABOVE_NORMAL:
            return -5;
        case THREAD_PRIORITY_HIGHEST:
            return -10;
        case THREAD_PRIORITY_TIME_CRITICAL:
            return -20;
        default:
            return INT_MIN;
    }
}

}  // namespace

void SetShellOpener(ShellOpener opener)
{
    std::lock_guard lock(systemMutex);
    shellOpener = std::move(opener);
}

void SetCommandLineText(std::optional<std::string> text)
{
    std::lock_guard lock(systemMutex);
    commandLineOverride = std::move(text);
}

}  // namespace varnholm::win32

using namespace varnholm::win32;

LPSTR GetCommandLineA()
{
    std::lock_guard lock(systemMutex);
    // Rebuilt on every call, so an override set later takes effect at once and /proc is reread
    // each time.
    commandLine = commandLineOverride ? *commandLineOverride : ProcessCommandLine();
    return commandLine.data();
}

HANDLE GetCurrentThread()
{
    // The pseudo-handle -2 is the only handle that SetThreadPriority and GetThreadPriority accept.
    return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-2));
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    if (thread != GetCurrentThread())
    {
        SetLastError(ERROR_INVALID_HANDLE);  // only the calling thread can be changed
        return FALSE;
    }
    const int nice = NiceValueFor(priority);
    if (nice == INT_MIN)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Linux keeps a nice value per thread: this changes the calling thread only.
    const auto threadId = static_cast<id_t>(syscall(SYS_gettid));
    if (setpriority(PRIO_PROCESS, threadId, nice) != 0)
    {
        SetLastError(ERROR_ACCESS_DENIED);  // raising needs privileges the user may not have
        return FALSE;
    }
    // Recorded only after the kernel accepts the change, so GetThreadPriority reports what is in
    // effect for this thread.
    threadPriority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    // Any other handle gets 0x7FFFFFFF, the value the platform uses as GetThreadPriority's error
    // result.
    return thread == GetCurrentThread() ? threadPriority : 0x7FFFFFFF;
}

BOOL SystemParametersInfoA(UINT action, UINT uiParam, PVOID pvParam, UINT)
{
    if (action == SPI_GETSCREENSAVERRUNNING)
    {
        if (pvParam == nullptr)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *static_cast<BOOL*>(pvParam) = screensaverRunning ? TRUE : FALSE;
        return TRUE;
    }
    if (action != SPI_SETSCREENSAVERRUNNING)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // When setting, the previous state is written to pvParam, if one is given, before the state is
    // replaced.
    if (pvParam != nullptr)
    {
        *static_cast<BOOL*>(pvParam) = screensaverRunning ? TRUE : FALSE;
    }
    // Any nonzero uiParam means the screensaver is running.
    screensaverRunning = uiParam != FALSE;
    // While we run as the screensaver, the desktop's own one must not start
    // over us. Without a display there is no desktop screensaver to hold off.
    if (EnsureSdlVideo())
    {
        screensaverRunning ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
    }
    return TRUE;
}

int GetSystemMetrics(int index)
{
    // Only screen width, screen height and monitor count are answered. Every other index, and any
    // failure, gives 0.
    if (index != SM_CXSCREEN && index != SM_CYSCREEN && index != SM_CMONITORS)
    {
        return 0;
    }
    if (!EnsureSdlVideo())
    {
        return 0;
    }
    if (index == SM_CMONITORS)
    {
        // SDL reports an error as a negative count, and that is clamped to 0.
        return std::max(SDL_GetNumVideoDisplays(), 0);
    }
    SDL_DisplayMode mode{};
    // Width and height come from display 0's desktop mode alone, whatever the other monitors are.
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
    {
        return 0;
    }
    return index == SM_CXSCREEN ? mode.w : mode.h;
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size)
{
    // The stand-in libraries live inside the program, so the program's own
    // folder is the system folder.
    char executable[PATH_MAX] = {};
    // One byte of the buffer is held back because readlink does not add a terminator. A failed
    // readlink falls back to /.
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    std::string folder =
        length > 0 ? std::string(executable, static_cast<std::size_t>(length)) : std::string("/");
    const auto slash = folder.find_last_of('/');
    // Drops the file name: /opt/v/bin/prog gives /opt/v/bin, while /prog or a path with no slash
    // gives /.
    folder = slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
    // A buffer that is too small gets the size needed, including the terminator: 11 for
    // /opt/v/bin. On success the length without the terminator is returned, 10.
    if (buffer == nullptr || size <= folder.size())
    {
        return static_cast<UINT>(folder.size() + 1);
    }
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<UINT>(folder.size());
}

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR, int)
{
    // The result is carried in the handle's value: values above 32 mean success, and smaller
    // values are SE_ERR codes.
    auto result = [](INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); };
    // A null operation counts as open. Any other verb has no handler.
    if (operation != nullptr && std::strcmp(operation, "open") != 0)
    {
        return result(SE_ERR_NOASSOC);
    }
    std::string target = file != nullptr ? file : "";
    // Addresses kept in fixed-size fields come padded with blanks.
    while (!target.empty() && (target.back() == ' ' || target.back() == '\t'))
    {
        target.pop_back();
    }
    if (target.empty())
    {
        return result(SE_ERR_FNF);
    }
    ShellOpener opener;
    {
        std::lock_guard lock(systemMutex);
        // The opener is copied under the lock and called outside it, so a slow opener does not
        // block GetCommandLineA or SetShellOpener.
        opener = shellOpener;
    }
    const bool started = opener ? opener(target) : OpenWithDesktop(target);
    // 42 is simply a value above 32, which callers read as success.
    return result(started ? 42 : SE_ERR_NOASSOC);
}

int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR* wide, int wideLength, LPSTR multi, int multiSize,
                        LPCSTR defaultChar, BOOL* usedDefaultChar)
{
    // Only the ANSI and UTF-8 code pages are handled, and the flags are ignored.
    if (wide == nullptr || multiSize < 0 || (codePage != CP_ACP && codePage != CP_UTF8))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative length means the input is terminated, and the terminator is converted too, so the
    // count includes a trailing zero byte.
    if (wideLength < 0)
    {
        wideLength = 0;
        while (wide[wideLength] != 0)
        {
            ++wideLength;
        }
        ++wideLength;  // the terminator counts
    }
    std::string bytes;
    bool usedDefault = false;
    for (int i = 0; i < wideLength; ++i)
    {
        char32_t code = wide[i];
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x1F600, which is four UTF-8 bytes. A lone surrogate is encoded on its own as three
        // bytes.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < wideLength && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF)
        {
            code = 0x10000 + ((code - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        if (codePage == CP_ACP)
        {
            // The ANSI page here is Latin-1: code points below 0x100 pass through as one byte, and
            // anything else becomes defaultChar's first byte, or ? when none is given.
            if (code < 0x100)
            {
                bytes += static_cast<char>(code);
            }
            else
            {
                bytes += defaultChar != nullptr ? defaultChar[0] : '?';
                usedDefault = true;
            }
        }
        else if (code < 0x80)
        {
            bytes += static_cast<char>(code);
        }
        else if (code < 0x800)
        {
            bytes += static_cast<char>(0xC0 | (code >> 6));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            bytes += static_cast<char>(0xE0 | (code >> 12));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        }
        else
        {
            bytes += static_cast<char>(0xF0 | (code >> 18));
            bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    if (usedDefaultChar != nullptr)
    {
        *usedDefaultChar = usedDefault ? TRUE : FALSE;
    }
    // A zero size only measures the output and writes nothing.
    if (multiSize == 0)
    {
        return static_cast<int>(bytes.size());
    }
    // No terminator is added beyond what the input held, and an exact fit is accepted.
    if (multi == nullptr || static_cast<std::size_t>(multiSize) < bytes.size())
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(multi, bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR multi, int multiLength, WCHAR* wide, int wideSize)
{
    if (multi == nullptr || wideSize < 0 || (codePage != CP_ACP && codePage != CP_UTF8))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative length includes the terminating zero byte, which becomes a zero unit in the
    // output.
    const std::size_t length =
        multiLength < 0 ? std::strlen(multi) + 1 : static_cast<std::size_t>(multiLength);
    std::u16string text;
    const auto* bytes = reinterpret_cast<const unsigned char*>(multi);
    for (std::size_t i = 0; i < length;)
    {
        char32_t code = bytes[i];
        std::size_t extra = 0;
        if (codePage == CP_UTF8 && code >= 0x80)
        {
            // The lead byte sets how many continuation bytes follow: 3 for F0 and up, 2 for E0, 1
            // for C0. A stray continuation byte (80 to BF) becomes U+FFFD on its own.
            extra = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
            code = extra == 3   ? (code & 0x07)
                   : extra == 2 ? (code & 0x0F)
                   : extra == 1 ? (code & 0x1F)
                                : 0xFFFD;
            for (std::size_t k = 1; k <= extra; ++k)
            {
                // A truncated or broken sequence becomes one U+FFFD and consumes only the bytes
                // accepted so far, so the byte that broke it is decoded next. For example, E2 41
                // gives FFFD and then A.
                if (i + k >= length || (bytes[i + k] & 0xC0) != 0x80)
                {
                    code = 0xFFFD;
                    extra = k - 1;
                    break;
                }
                code = (code << 6) | (bytes[i + k] & 0x3F);
            }
        }
        i += 1 + extra;
        // Code points beyond the basic plane split into a surrogate pair: 0x1F600 becomes 0xF600
        // after the subtraction, giving D83D DE00.
        if (code >= 0x10000)
        {
            code -= 0x10000;
            text += static_cast<char16_t>(0xD800 + (code >> 10));
            text += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        }
        else
        {
            text += static_cast<char16_t>(code);
        }
    }
    // A zero size returns the number of UTF-16 units needed, with each pair counting as two.
    if (wideSize == 0)
    {
        return static_cast<int>(text.size());
    }
    if (wide == nullptr || static_cast<std::size_t>(wideSize) < text.size())
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(wide, text.data(), text.size() * sizeof(WCHAR));
    return static_cast<int>(text.size());
}
