#pragma once
// Modal dialogs: a dialog template's controls as windows of ours over the
// control model, the dialog procedure, and the user's actions. A view (the
// GTK binding) shows a session; without one (tests) the session runs headless.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog_model.h"
#include "windows.h"

namespace varnholm::win32
{

struct DialogSession;

// What shows a dialog on the desktop.
class DialogView
{
public:
    virtual ~DialogView() = default;
    virtual void Show() = 0;
    // Shows the control's current state; never notifies the procedure.
    virtual void Refresh(std::size_t controlIndex) = 0;
    virtual void Move(const RECT& screenRect) = 0;
    // Handles the desktop's pending events (clicks, key presses, drawing).
    virtual void ProcessEvents() = 0;
};

struct DialogSession
{
    HWND handle = nullptr;
    int templateId = 0;
    DialogTemplate form;
    std::vector<ControlState> controls;
    DLGPROC proc = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    std::unique_ptr<DialogView> view;
};

// The session of a dialog window, or null.
DialogSession* FindDialogSession(HWND dialog);

// The user's actions, as the view reports them and tests perform them: each
// changes the control as the platform's control does on a click and tells the
// procedure, then runs the messages that were posted meanwhile.
void UserClick(DialogSession& session, std::size_t controlIndex);
void UserSelect(DialogSession& session, std::size_t controlIndex, int item);
void UserSlide(DialogSession& session, std::size_t controlIndex, LONG position);
// The user closed the dialog's window: the procedure gets IDCANCEL.
void UserClose(DialogSession& session);

// Makes the desktop view of a session; null when no display can be used.
std::unique_ptr<DialogView> CreateGtkDialogView(DialogSession& session, HWND owner);

// Tests run dialogs without a desktop: the driver is called once the dialog
// is initialised; it acts through the functions above and must end the
// dialog (else DialogBoxParamA returns -1). Null restores the desktop.
using DialogDriver = std::function<void(HWND dialog, int templateId)>;
void SetDialogDriver(DialogDriver driver);

// Tests answer message boxes without a desktop. Null restores the desktop.
using MessageBoxResponder =
    std::function<int(const std::string& text, const std::string& caption, UINT type)>;
void SetMessageBoxResponder(MessageBoxResponder responder);

// Makes sure GTK is ready on this display; false when it cannot be.
bool EnsureGtk();

}  // namespace varnholm::win32
