// The Windows stand-in's test seams over its replaceable parts.

#include "win32_testing.h"

#include <mutex>

#include "platform/win32/dialogs.h"
#include "platform/win32/seams.h"

namespace varnholm::testing
{

namespace
{
// Guards all three record lists below. The recorder lambdas run under it wherever the platform
// calls them, and each Recorded... reader copies its list under it, so a test always gets a
// consistent snapshot.
std::mutex recordMutex;
std::vector<std::string> shellOpens;
std::vector<std::chrono::milliseconds> connectionPauses;
std::vector<MessageBoxCall> messageBoxes;

// Runs `action` on the control `id` of a running dialog; false when there is none.
template <typename Action>
bool OnControl(HWND dialog, int id, Action action)
{
    // Null when the handle names no running dialog, for instance once the driver has ended it.
    win32::DialogSession* session = win32::FindDialogSession(dialog);
    if (session == nullptr)
    {
        return false;
    }
    for (std::size_t i = 0; i < session->controls.size(); ++i)
    {
        // A call with id -1 never matches, even when controls with that id exist. With duplicate
        // ids, the first control in template order is used.
        if (session->controls[i].form.id == id && id != -1)
        {
            return action(*session, i);
        }
    }
    return false;
}
}  // namespace

void SetCommandLine(const std::string& text)
{
    win32::SetCommandLineText(text);
}
void ResetCommandLine()
{
    // Passing nullopt drops the text set by SetCommandLine.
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
    // The seam stores a refusal, the inverse of `writable`, so passing true here lifts the
    // refusal.
    win32::SetRegistryWriteRefused(!writable);
}

void StartRecordingShellOpens()
{
    {
        // The list is emptied before the opener is installed, so a new recording starts empty.
        // Stopping does not clear it, so results stay readable after StopRecordingShellOpens.
        std::lock_guard lock(recordMutex);
        shellOpens.clear();
    }
    win32::SetShellOpener(
        [](const std::string& target)
        {
            std::lock_guard lock(recordMutex);
            shellOpens.push_back(target);
            // Every recorded open reports success to the seam.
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

void StartRecordingConnectionPauses()
{
    {
        std::lock_guard lock(recordMutex);
        connectionPauses.clear();
    }
    // PauseBeforeNextAttempt calls this instead of sleeping, so a retried connection runs through
    // all its attempts at once while each pause is recorded.
    win32::SetConnectionPause(
        [](std::chrono::milliseconds wait)
        {
            std::lock_guard lock(recordMutex);
            connectionPauses.push_back(wait);
        });
}

std::vector<std::chrono::milliseconds> RecordedConnectionPauses()
{
    std::lock_guard lock(recordMutex);
    return connectionPauses;
}

void StopRecordingConnectionPauses()
{
    // With no function set, PauseBeforeNextAttempt sleeps again.
    win32::SetConnectionPause(nullptr);
}

void SetDialogDriver(DialogDriver driver)
{
    win32::SetDialogDriver(std::move(driver));
}
void ResetDialogDriver()
{
    win32::SetDialogDriver(nullptr);
}

bool ClickDialogControl(HWND dialog, int id)
{
    return OnControl(dialog, id,
                     [](win32::DialogSession& session, std::size_t index)
                     {
                         // The action's true only says that the control was found; nothing
                         // returned by the user action is checked.
                         win32::UserClick(session, index);
                         return true;
                     });
}

bool SelectDialogComboItem(HWND dialog, int id, int item)
{
    return OnControl(dialog, id,
                     [item](win32::DialogSession& session, std::size_t index)
                     {
                         // A control of the wrong kind is left untouched and the call answers
                         // false.
                         if (session.controls[index].form.kind != win32::ControlKind::ComboBox)
                         {
                             return false;
                         }
                         win32::UserSelect(session, index, item);
                         return true;
                     });
}

bool SlideDialogTrackBar(HWND dialog, int id, long position)
{
    return OnControl(dialog, id,
                     [position](win32::DialogSession& session, std::size_t index)
                     {
                         if (session.controls[index].form.kind != win32::ControlKind::TrackBar)
                         {
                             return false;
                         }
                         win32::UserSlide(session, index, static_cast<LONG>(position));
                         return true;
                     });
}

bool CloseDialogWindow(HWND dialog)
{
    // Acts on the dialog itself, so it looks up the session directly rather than going through
    // OnControl.
    win32::DialogSession* session = win32::FindDialogSession(dialog);
    if (session == nullptr)
    {
        return false;
    }
    win32::UserClose(*session);
    return true;
}

void AnswerMessageBoxes(int answer)
{
    {
        // Each call clears earlier records, so calling it again to change the answer also drops
        // the calls recorded so far.
        std::lock_guard lock(recordMutex);
        messageBoxes.clear();
    }
    win32::SetMessageBoxResponder(
        [answer](const std::string& text, const std::string& caption, UINT type)
        {
            std::lock_guard lock(recordMutex);
            messageBoxes.push_back({text, caption, type});
            // `answer` was captured by value when the responder was installed.
            return answer;
        });
}

std::vector<MessageBoxCall> RecordedMessageBoxes()
{
    std::lock_guard lock(recordMutex);
    return messageBoxes;
}

void ResetMessageBoxes()
{
    // Removes the responder but keeps the records.
    win32::SetMessageBoxResponder(nullptr);
}

}  // namespace varnholm::testing
