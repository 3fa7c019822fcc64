#pragma once
// Test seams of the Windows services stand-in. Tests call these to put the
// platform into states that are hard to reach for real (an unwritable
// registry, a given command line) and to watch what would leave the program
// (web pages opened). Each setter has a matching reset; the RAII helpers
// below reset on scope exit.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "windows.h"

namespace varnholm::testing
{

// --- Command line ---
// GetCommandLineA answers this text until ResetCommandLine.
void SetCommandLine(const std::string& text);
void ResetCommandLine();

// --- Registry ---
// The registry lives in this file until ResetRegistryFile (default: under $XDG_CONFIG_HOME).
void SetRegistryFile(const std::string& path);
void ResetRegistryFile();
// While refused, every registry write fails as on a read-only medium.
void SetRegistryWritable(bool writable);

// --- Shell ---
// While recording, ShellExecuteA opens nothing and records the address it
// would have opened (trailing blanks already trimmed).
void StartRecordingShellOpens();
std::vector<std::string> RecordedShellOpens();
void StopRecordingShellOpens();

// --- Connections to the X server ---
// While recording, a connection tried again does not wait between attempts
// and records each pause it would have made, in order.
void StartRecordingConnectionPauses();
std::vector<std::chrono::milliseconds> RecordedConnectionPauses();
void StopRecordingConnectionPauses();

// --- Dialogs ---
// While a driver is set, DialogBoxParamA shows nothing: it initialises the
// dialog, then calls the driver with the dialog and its template id; the
// driver acts as the user would (below) and must end the dialog, else
// DialogBoxParamA returns -1.
using DialogDriver = std::function<void(HWND dialog, int templateId)>;
void SetDialogDriver(DialogDriver driver);
void ResetDialogDriver();

// The user's actions on a running dialog's controls (by id); each tells the
// dialog procedure as a real click would. False when there is no such
// dialog or control (or the action does not fit the control).
bool ClickDialogControl(HWND dialog, int id);
bool SelectDialogComboItem(HWND dialog, int id, int item);
bool SlideDialogTrackBar(HWND dialog, int id, long position);
bool CloseDialogWindow(HWND dialog);

// --- Message boxes ---
struct MessageBoxCall
{
    std::string text;
    std::string caption;
    UINT type;
};
// While answering, MessageBoxA shows nothing, records the call and returns `answer`.
void AnswerMessageBoxes(int answer);
std::vector<MessageBoxCall> RecordedMessageBoxes();
void ResetMessageBoxes();

// A scope that records shell opens and restores the desktop handler at its end.
class ShellOpenRecorder
{
public:
    ShellOpenRecorder() { StartRecordingShellOpens(); }
    ~ShellOpenRecorder() { StopRecordingShellOpens(); }
    ShellOpenRecorder(const ShellOpenRecorder&) = delete;
    ShellOpenRecorder& operator=(const ShellOpenRecorder&) = delete;
    std::vector<std::string> Opened() const { return RecordedShellOpens(); }
};

// A scope that records connection pauses (without waiting them) and
// restores the waiting at its end.
class ConnectionPauseRecorder
{
public:
    ConnectionPauseRecorder() { StartRecordingConnectionPauses(); }
    ~ConnectionPauseRecorder() { StopRecordingConnectionPauses(); }
    ConnectionPauseRecorder(const ConnectionPauseRecorder&) = delete;
    ConnectionPauseRecorder& operator=(const ConnectionPauseRecorder&) = delete;
    std::vector<std::chrono::milliseconds> Pauses() const { return RecordedConnectionPauses(); }
};

// A scope with its own registry file (and writability), restored at its end.
class ScopedRegistry
{
public:
    explicit ScopedRegistry(const std::string& path) { SetRegistryFile(path); }
    ~ScopedRegistry()
    {
        SetRegistryWritable(true);
        ResetRegistryFile();
    }
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;
};

}  // namespace varnholm::testing
