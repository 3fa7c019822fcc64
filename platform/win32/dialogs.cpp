// Modal dialogs from templates: DialogBoxParamA and the dialog and control
// functions, over the control model.

#include "dialogs.h"

#include <cstdio>
#include <mutex>

#include "message_queue.h"
#include "resource_table.h"
#include "window_table.h"

namespace varnholm::win32
{

namespace
{

// Guards only dialogDriver. SetDialogDriver writes it under this lock, and DialogBoxParamA copies
// it under the same lock, so replacing the driver during a dialog does not affect the dialog
// already running.
std::mutex driverMutex;
// An empty driver means a GTK view is built for each dialog. A set driver makes DialogBoxParamA
// run headless and hand control to it once WM_INITDIALOG has been handled.
DialogDriver dialogDriver;
// Every session currently inside DialogBoxParamA, in the order they were opened, so nested modal
// dialogs append. The pointers do not own their sessions: DialogBoxParamA's unique_ptr does, and
// TearDown erases the entry before that pointer is destroyed.
std::vector<DialogSession*> sessions;

// Shows a control's state changes in the view and answers its messages.
class ControlBackend final : public WindowBackend
{
public:
    // index is the control's position in session.controls, which matches its position in the
    // template's controls.
    ControlBackend(DialogSession& session, std::size_t index) : session_(session), index_(index) {}
    // The flag itself is not kept here. The view is only asked to redraw the control at index_;
    // without a view (headless) nothing happens.
    void SetEnabled(bool) override
    {
        if (session_.view)
        {
            session_.view->Refresh(index_);
        }
    }

private:
    DialogSession& session_;
    std::size_t index_;
};

// Passes bounds changes of the dialog window to the view, so the view follows the window table's
// rectangle. Headless sessions ignore them.
class DialogBackend final : public WindowBackend
{
public:
    explicit DialogBackend(DialogSession& session) : session_(session) {}
    void SetBounds(const RECT& rect) override
    {
        if (session_.view)
        {
            session_.view->Move(rect);
        }
    }

private:
    DialogSession& session_;
};

// Scans every control of every open session for the handle. Returns null when no session has it,
// and reports the owning session through owner when owner is not null.
ControlState* ControlOf(HWND control, DialogSession** owner)
{
    for (DialogSession* session : sessions)
    {
        for (ControlState& state : session->controls)
        {
            if (state.handle == control)
            {
                if (owner != nullptr)
                {
                    *owner = session;
                }
                return &state;
            }
        }
    }
    return nullptr;
}

// The window handler of every dialog control. BM_CLICK is routed through UserClick, so a
// programmatic click toggles, clears radio groups and notifies exactly as a user click does. Every
// other message goes to the control model. The index comes from pointer subtraction into
// session->controls, which holds because that vector is never resized after BuildSession.
LRESULT ControlHandler(HWND control, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogSession* session = nullptr;
    ControlState* state = ControlOf(control, &session);
    if (state == nullptr)
    {
        return 0;
    }
    if (message == BM_CLICK)
    {
        UserClick(*session, static_cast<std::size_t>(state - session->controls.data()));
        return 0;
    }
    bool changed = false;
    const LRESULT result = ApplyControlMessage(*state, message, wParam, lParam, changed);
    // Only a change the control shows is redrawn; queries such as BM_GETCHECK leave changed false.
    if (changed && session->view)
    {
        session->view->Refresh(static_cast<std::size_t>(state - session->controls.data()));
    }
    return result;
}

// Forwards each dialog message to the dialog procedure and returns its INT_PTR answer unchanged.
// Messages for a handle with no session answer 0.
LRESULT DialogHandler(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogSession* session = FindDialogSession(dialog);
    if (session == nullptr || session->proc == nullptr)
    {
        return 0;
    }
    const INT_PTR handled = session->proc(dialog, message, wParam, lParam);
    // If the procedure handles WM_CLOSE itself, it decides how to close, and no IDCANCEL is sent.
    if (!handled && message == WM_CLOSE)
    {
        // The platform's dialog default: closing is Cancel.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    return handled;
}

// Pumps posted messages until the queue is empty or the session has ended. This lets an EndDialog
// issued from a posted message stop the pump at once, leaving later messages queued for the
// caller's loop.
void RunPostedMessages(DialogSession& session)
{
    MSG msg;
    while (!session.ended && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        // WM_QUIT is posted again so the loop outside the dialog still sees it, and the dialog
        // ends with result 0.
        if (msg.message == WM_QUIT)
        {
            // The program is ending: pass the request on and close the dialog.
            PostQuitMessage(static_cast<int>(msg.wParam));
            session.ended = true;
            session.result = 0;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The low word of wParam is the control id and the high word is the code. For example, id 12 with
// BN_CLICKED (0) gives wParam 12. Posted messages run afterwards, so anything the procedure posted
// while handling the notification takes effect before the user action returns.
void Notify(DialogSession& session, std::size_t index, WORD code)
{
    const ControlState& control = session.controls[index];
    SendMessageA(session.handle, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control.form.id), code),
                 reinterpret_cast<LPARAM>(control.handle));
    RunPostedMessages(session);
}

RECT InitialRect(const DialogTemplate& form)
{
    // Centred on the desktop until the procedure places it.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // For example, a 1920 by 1080 screen and a 400 by 300 template give x 760 and y 390, so the
    // rect is {760, 390, 1160, 690}. A template wider or taller than the screen is pinned to 0
    // instead of going negative.
    const int x = std::max(0, (screenWidth - form.width) / 2);
    const int y = std::max(0, (screenHeight - form.height) / 2);
    return {x, y, x + form.width, y + form.height};
}

// Builds the dialog's window record first, so its handle can be every control's parent. Then one
// child record per template control, in template order, so control i, form.controls[i] and
// ControlBackend index i all agree. Backends hold the session by reference rather than pointers to
// ControlState, so the vector growing inside the loop does not invalidate them.
std::unique_ptr<DialogSession> BuildSession(int templateId, DialogTemplate form, DLGPROC proc)
{
    auto session = std::make_unique<DialogSession>();
    session->templateId = templateId;
    session->form = std::move(form);
    session->proc = proc;

    auto dialog = std::make_unique<WindowRecord>();
    dialog->className = "#32770";  // the platform's dialog class
    dialog->handler = DialogHandler;
    dialog->style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    dialog->text = session->form.caption;
    dialog->rect = InitialRect(session->form);
    // The owner is not the dialog's parent: a dialog is a top-level window.
    dialog->backend = std::make_unique<DialogBackend>(*session);
    session->handle = AddWindow(std::move(dialog));

    for (std::size_t i = 0; i < session->form.controls.size(); ++i)
    {
        const ControlTemplate& form = session->form.controls[i];
        session->controls.push_back(MakeControlState(form));
        auto control = std::make_unique<WindowRecord>();
        control->className = "control";
        control->handler = ControlHandler;
        control->style = WS_CHILD | WS_VISIBLE;
        control->id = form.id;
        control->parent = session->handle;
        control->text = form.text;
        control->rect = form.rect;
        control->backend = std::make_unique<ControlBackend>(*session, i);
        // The handle is known only after AddWindow, so it is stored into the state just pushed.
        session->controls.back().handle = AddWindow(std::move(control));
    }
    return session;
}

// Drops the view first, so nothing redraws while the records go away. It then removes the control
// records before the dialog's record and unlists the session. The session object itself is freed
// by its owner.
void TearDown(DialogSession& session)
{
    session.view.reset();
    for (const ControlState& control : session.controls)
    {
        RemoveWindowRecord(control.handle);
    }
    RemoveWindowRecord(session.handle);
    std::erase(sessions, &session);
}

std::optional<DialogTemplate> LoadTemplate(LPCSTR name)
{
    // An empty resource is treated as missing and returns nothing silently. Only a template that
    // exists but fails to parse is reported on stderr, with the parser's reason.
    const std::span<const BYTE> bytes = ResourceBytes(name, RT_DIALOG);
    if (bytes.empty())
    {
        return std::nullopt;
    }
    std::string error;
    auto form = ParseDialogTemplate(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error);
    if (!form)
    {
        std::fprintf(stderr, "varnholm3d: damaged dialog template: %s\n", error.c_str());
    }
    return form;
}

}  // namespace

// Matches only dialog handles, not control handles; a control's handle gives null here.
DialogSession* FindDialogSession(HWND dialog)
{
    for (DialogSession* session : sessions)
    {
        if (session->handle == dialog)
        {
            return session;
        }
    }
    return nullptr;
}

// Disabled controls ignore clicks entirely and send no notification. A check box in any state
// other than checked becomes checked. Push buttons change nothing here and only notify.
void UserClick(DialogSession& session, std::size_t index)
{
    ControlState& control = session.controls[index];
    if (!IsWindowEnabled(control.handle))
    {
        return;
    }
    if (control.form.kind == ControlKind::CheckBox)
    {
        control.check = control.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    }
    else if (control.form.kind == ControlKind::Radio)
    {
        // Check this one and clear the others of its group: the radio buttons
        // before and after it up to the next group start.
        std::size_t first = index;
        // Walks back to the group's first radio button. It stops at a button marked groupStart or
        // when the previous control is not a radio. For example, with controls [static, A(group),
        // B, C, D(group)] and C clicked at index 3, first goes 3, 2, 1 and stops at A.
        while (first > 0 && !session.controls[first].form.groupStart &&
               session.controls[first - 1].form.kind == ControlKind::Radio)
        {
            --first;
        }
        for (std::size_t i = first;
             i < session.controls.size() && session.controls[i].form.kind == ControlKind::Radio; ++i)
        {
            // Continuing the example, i runs over A, B and C, checking only C; D starts the next
            // group, so the loop breaks there and D keeps its state.
            if (i != first && session.controls[i].form.groupStart)
            {
                break;
            }
            session.controls[i].check = i == index ? BST_CHECKED : BST_UNCHECKED;
            if (session.view)
            {
                session.view->Refresh(i);
            }
        }
    }
    // For check boxes and buttons this is the only redraw; a clicked radio button is drawn a
    // second time.
    if (session.view)
    {
        session.view->Refresh(index);
    }
    // Labels, frames, pictures and any control with no id change their look but never reach the
    // procedure.
    if (control.form.kind == ControlKind::Static || control.form.kind == ControlKind::GroupBox ||
        control.form.kind == ControlKind::Picture || control.form.id < 0)
    {
        return;
    }
    Notify(session, index, BN_CLICKED);
}

void UserSelect(DialogSession& session, std::size_t index, int item)
{
    ControlState& control = session.controls[index];
    if (control.form.kind != ControlKind::ComboBox || !IsWindowEnabled(control.handle))
    {
        return;
    }
    // An item outside 0..size-1 becomes -1, no selection, and CBN_SELCHANGE is still sent.
    control.selection = item >= 0 && item < static_cast<int>(control.items.size()) ? item : -1;
    if (session.view)
    {
        session.view->Refresh(index);
    }
    Notify(session, index, CBN_SELCHANGE);
}

void UserSlide(DialogSession& session, std::size_t index, LONG position)
{
    ControlState& control = session.controls[index];
    if (control.form.kind != ControlKind::TrackBar || !IsWindowEnabled(control.handle))
    {
        return;
    }
    // The upper bound is raised to rangeMin when the range is inverted, which keeps std::clamp's
    // precondition. With range 0..100, position 150 becomes 100; with min 10 and max 5, every
    // position becomes 10.
    control.position = std::clamp(position, control.rangeMin, std::max(control.rangeMin, control.rangeMax));
    if (session.view)
    {
        session.view->Refresh(index);
    }
    // The header lives on the stack, so the procedure may read it only during the WM_NOTIFY send
    // below.
    NMHDR header{control.handle, static_cast<UINT_PTR>(control.form.id), NM_RELEASEDCAPTURE};
    SendMessageA(session.handle, WM_NOTIFY, static_cast<WPARAM>(control.form.id),
                 reinterpret_cast<LPARAM>(&header));
    RunPostedMessages(session);
}

void UserClose(DialogSession& session)
{
    // An unhandled WM_CLOSE becomes IDCANCEL in DialogHandler.
    SendMessageA(session.handle, WM_CLOSE, 0, 0);
    RunPostedMessages(session);
}

void SetDialogDriver(DialogDriver driver)
{
    std::lock_guard lock(driverMutex);
    dialogDriver = std::move(driver);
}

}  // namespace varnholm::win32

using namespace varnholm::win32;

// The instance is ignored. A missing or damaged template, or a null procedure, fails with -1
// before any window exists. Only integer template names get a non-zero templateId.
INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC dialogProc, LPARAM initParam)
{
    auto form = LoadTemplate(templateName);
    if (!form || dialogProc == nullptr)
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    const int templateId =
        IS_INTRESOURCE(templateName) ? static_cast<int>(reinterpret_cast<std::uintptr_t>(templateName)) : 0;
    DialogDriver driver;
    {
        std::lock_guard lock(driverMutex);
        driver = dialogDriver;
    }
    std::unique_ptr<DialogSession> session = BuildSession(templateId, std::move(*form), dialogProc);
    // Listed before any message is sent, so FindDialogSession already works while WM_INITDIALOG is
    // being handled.
    sessions.push_back(session.get());
    if (!driver)
    {
        session->view = CreateGtkDialogView(*session, owner);
        // When no view can be made, the half-built session is torn down again and -1 is returned
        // without sending WM_INITDIALOG.
        if (!session->view)
        {
            TearDown(*session);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return -1;
        }
    }

    HWND firstControl = session->controls.empty() ? nullptr : session->controls.front().handle;
    SendMessageA(session->handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstControl), initParam);
    // The procedure may call EndDialog while handling WM_INITDIALOG. In that case neither the
    // driver nor Show runs.
    RunPostedMessages(*session);
    if (driver)
    {
        if (!session->ended)
        {
            driver(session->handle, templateId);
        }
        if (!session->ended)
        {
            session->ended = true;
            session->result = -1;  // the test left the dialog open
        }
    }
    else
    {
        if (!session->ended)
        {
            session->view->Show();
        }
        // Each round handles desktop events, then messages posted from them, and waits only while
        // the dialog is still open.
        while (!session->ended)
        {
            session->view->ProcessEvents();
            RunPostedMessages(*session);
            if (!session->ended)
            {
                WaitForEvents(5);
            }
        }
    }
    // WM_DESTROY is sent while the control records still exist, so the procedure can still read
    // its controls. The result is read before TearDown.
    SendMessageA(session->handle, WM_DESTROY, 0, 0);
    const INT_PTR result = session->result;
    TearDown(*session);
    return result;
}

// Only marks the session ended with its result. The dialog closes when the loop in DialogBoxParamA
// next checks ended. A handle with no session fails with FALSE.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogSession* session = FindDialogSession(dialog);
    if (session == nullptr)
    {
        SetLastError(1400);
        return FALSE;
    }
    session->ended = true;
    session->result = result;
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    DialogSession* session = FindDialogSession(dialog);
    if (session == nullptr)
    {
        return nullptr;
    }
    for (const ControlState& control : session->controls)
    {
        // The first control in template order with the id wins. Id -1 never matches, so controls
        // with no id cannot be reached by id.
        if (control.form.id == id && id != -1)
        {
            return control.handle;
        }
    }
    return nullptr;
}

int GetDlgCtrlID(HWND control)
{
    WindowRecord* record = FindWindowRecord(control);
    // Reads the window table, so any window record answers, not only dialog controls; an unknown
    // handle gives 0.
    return record != nullptr ? record->id : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    // A missing control answers 0, the same as a control whose answer is 0.
    return control != nullptr ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    // TRUE only when the control exists and its WM_SETTEXT answer is non-zero.
    return control != nullptr && SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE
                                                                                                      : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount)
{
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr || text == nullptr || maxCount <= 0)
    {
        return 0;
    }
    // maxCount goes to the control as WM_GETTEXT's wParam, and the control's answer is returned as
    // the count.
    return static_cast<UINT>(
        SendMessageA(control, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr)
    {
        return FALSE;
    }
    // The control's answer is ignored; any existing control gives TRUE.
    SendMessageA(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    // An unknown id gives 0, which reads the same as BST_UNCHECKED.
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    DialogSession* session = FindDialogSession(dialog);
    if (session == nullptr)
    {
        return FALSE;
    }
    // Works by id range, inclusive, over check boxes and radio buttons alike, regardless of
    // template groups. For example, ids 10 to 12 with checkId 11 check 11 and clear 10 and 12.
    // Setting the check this way sends no notification, and the function returns TRUE even when no
    // control is in range.
    for (const ControlState& control : session->controls)
    {
        if (control.form.id >= firstId && control.form.id <= lastId && IsCheckable(control.form.kind))
        {
            SendMessageA(control.handle, BM_SETCHECK,
                         control.form.id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    return TRUE;
}
