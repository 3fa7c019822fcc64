// The desktop side of dialogs and message boxes: GTK 3 widgets showing the
// control model. Changes the program makes through control messages are
// shown with the widgets' signals ignored, so they notify nobody, as on the
// platform; the user's changes go to the model and the dialog procedure.

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "connection_retry.h"
#include "dialogs.h"
#include "resource_table.h"
#include "sdl_start.h"
#include "window_table.h"

namespace varnholm::win32
{

namespace
{

// Guards messageBoxResponder; MessageBoxA copies it under this lock.
std::mutex responderMutex;
// While set, MessageBoxA hands every box to it and shows nothing with GTK.
MessageBoxResponder messageBoxResponder;

// Decodes a bitmap resource with a pixbuf loader; nullptr when the resource is missing or cannot
// be decoded. The caller owns the returned reference.
GdkPixbuf* BitmapPixbuf(int id)
{
    const std::span<const BYTE> bytes = ResourceBytes(MAKEINTRESOURCEA(id), RT_BITMAP);
    if (bytes.empty())
    {
        return nullptr;
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr))
    {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf != nullptr)
        {
            // The loader owns its pixbuf and is released below, so the returned one needs its own
            // reference.
            g_object_ref(pixbuf);
        }
    }
    else
    {
        // The loader is closed after a failed write too, so it is finished before it is released.
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

class GtkDialogView final : public DialogView
{
public:
    GtkDialogView(DialogSession& session, HWND owner) : session_(session)
    {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // The view holds its own reference, so the destructor can destroy the window and then
        // release it.
        g_object_ref_sink(window_);
        gtk_window_set_title(GTK_WINDOW(window_), session.form.caption.c_str());
        gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
        gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
        gtk_widget_set_size_request(window_, session.form.width, session.form.height);
        // The dialog is kept above its owner only when that owner is a dialog shown by a
        // GtkDialogView.
        if (DialogSession* ownerSession = FindDialogSession(owner))
        {
            if (auto* ownerView = dynamic_cast<GtkDialogView*>(ownerSession->view.get()))
            {
                gtk_window_set_transient_for(GTK_WINDOW(window_), GTK_WINDOW(ownerView->window_));
            }
        }
        // The window's handlers get the view itself; the control handlers get Signal records made
        // by Connect.
        g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
        g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
        // Controls stand where the template puts them, and the window keeps
        // the size the dialog is given, clipping what lies outside it, as on
        // the platform. A layout area asks for no size of its own (a fixed
        // one would ask for every child's height at the child's narrowest,
        // which for wrapped text is a word a line, and grow the window).
        GtkWidget* area = gtk_layout_new(nullptr, nullptr);
        gtk_container_add(GTK_CONTAINER(window_), area);
        // Indexed like session.controls; entries left nullptr are skipped by Refresh.
        widgets_.assign(session.controls.size(), nullptr);
        // Holds the hidden partner of each radio button and nullptr for every other control.
        noneRadios_.assign(session.controls.size(), nullptr);
        // Frames first, so that they lie under the controls they surround.
        for (int pass = 0; pass < 2; ++pass)
        {
            for (std::size_t i = 0; i < session.controls.size(); ++i)
            {
                const bool frame = session.controls[i].form.kind == ControlKind::GroupBox;
                if (frame == (pass == 0))
                {
                    Build(GTK_LAYOUT(area), i);
                }
            }
        }
        RECT rect{};
        // The dialog window's rectangle gives the GTK window's starting position.
        GetWindowRect(session.handle, &rect);
        gtk_window_move(GTK_WINDOW(window_), rect.left, rect.top);
        // The model's current enabled state, texts, checks, lists and positions are shown once
        // before the user sees anything.
        for (std::size_t i = 0; i < session.controls.size(); ++i)
        {
            Refresh(i);
        }
    }

    ~GtkDialogView() override
    {
        // The hidden radio partners were never put in a container, so they are destroyed and
        // released separately; the pending events are then run so the window leaves the screen
        // before the destructor returns.
        gtk_widget_destroy(window_);
        g_object_unref(window_);
        for (GtkWidget* none : noneRadios_)
        {
            if (none != nullptr)
            {
                gtk_widget_destroy(none);
                g_object_unref(none);
            }
        }
        while (gtk_events_pending())
        {
            gtk_main_iteration_do(FALSE);
        }
    }

    void Show() override
    {
        gtk_widget_show_all(window_);
        gtk_window_present(GTK_WINDOW(window_));
    }

    void ProcessEvents() override
    {
        // Runs only what is pending and never blocks, so the caller's own loop keeps control.
        while (gtk_events_pending())
        {
            gtk_main_iteration_do(FALSE);
        }
    }

    void Move(const RECT& rect) override
    {
        gtk_window_move(GTK_WINDOW(window_), rect.left, rect.top);
        const int width = rect.right - rect.left;
        const int height = rect.bottom - rect.top;
        // A width or height of 0 or less moves the window and keeps its size. The size request set
        // when it was built acts as the window's minimum, so it is replaced too or a smaller size
        // could not take effect.
        if (width > 0 && height > 0)
        {
            gtk_widget_set_size_request(window_, width, height);
            gtk_window_resize(GTK_WINDOW(window_), width, height);
        }
    }

    void Refresh(std::size_t index) override
    {
        GtkWidget* widget = widgets_[index];
        if (widget == nullptr)
        {
            return;
        }
        const ControlState& control = session_.controls[index];
        // The setters below emit the widgets' signals; with updating_ set the handlers ignore
        // them, so a change the program makes notifies nobody.
        updating_ = true;
        gtk_widget_set_sensitive(widget, IsWindowEnabled(control.handle));
        switch (control.form.kind)
        {
            case ControlKind::Button:
            case ControlKind::DefaultButton:
                gtk_button_set_label(GTK_BUTTON(widget), control.text.c_str());
                break;
            case ControlKind::CheckBox:
                gtk_button_set_label(GTK_BUTTON(widget), control.text.c_str());
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), control.check == BST_CHECKED);
                break;
            case ControlKind::Radio:
                gtk_button_set_label(GTK_BUTTON(widget), control.text.c_str());
                // An unchecked radio button activates its hidden partner instead, which
                // deactivates the visible one, since a GTK radio group keeps one member active.
                gtk_toggle_button_set_active(
                    GTK_TOGGLE_BUTTON(control.check == BST_CHECKED ? widget : noneRadios_[index]), TRUE);
                break;
            case ControlKind::ComboBox:
                RefreshCombo(GTK_COMBO_BOX_TEXT(widget), control);
                break;
            case ControlKind::TrackBar:
                // The upper end is kept above the lower, so a range such as 0..0 still gives the
                // scale a span.
                gtk_range_set_range(GTK_RANGE(widget), control.rangeMin,
                                    std::max<double>(control.rangeMax, control.rangeMin + 1e-9));
                gtk_range_set_value(GTK_RANGE(widget), control.position);
                break;
            case ControlKind::Static:
                gtk_label_set_text(GTK_LABEL(widget), control.text.c_str());
                break;
            case ControlKind::GroupBox:
                gtk_frame_set_label(GTK_FRAME(widget), control.text.c_str());
                break;
            // The image is set once when the control is built.
            case ControlKind::Picture:
                break;
        }
        updating_ = false;
    }

private:
    // What one control signal carries: the view and the control's index. signals_ owns it, so it
    // lives as long as the view's widgets.
    struct Signal
    {
        GtkDialogView* view;
        std::size_t index;
    };

    void Build(GtkLayout* area, std::size_t index)
    {
        const ControlState& control = session_.controls[index];
        const RECT& r = control.form.rect;
        GtkWidget* widget = nullptr;
        switch (control.form.kind)
        {
            case ControlKind::Button:
            case ControlKind::DefaultButton:
                widget = gtk_button_new_with_label(control.text.c_str());
                Connect(widget, "clicked", G_CALLBACK(OnClicked), index);
                break;
            case ControlKind::CheckBox:
                widget = gtk_check_button_new_with_label(control.text.c_str());
                Connect(widget, "toggled", G_CALLBACK(OnToggled), index);
                break;
            case ControlKind::Radio:
            {
                // A hidden partner in the button's own group lets it show "none checked".
                GtkWidget* none = gtk_radio_button_new(nullptr);
                g_object_ref_sink(none);
                noneRadios_[index] = none;
                // The visible button joins the hidden partner's group, so activating one
                // deactivates the other.
                widget =
                    gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(none), control.text.c_str());
                Connect(widget, "toggled", G_CALLBACK(OnRadioToggled), index);
                break;
            }
            case ControlKind::ComboBox:
                widget = gtk_combo_box_text_new();
                Connect(widget, "changed", G_CALLBACK(OnComboChanged), index);
                break;
            case ControlKind::TrackBar:
                // The 0..100 range serves only until Refresh sets the control's own range.
                widget = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
                gtk_scale_set_draw_value(GTK_SCALE(widget), FALSE);
                Connect(widget, "value-changed", G_CALLBACK(OnSlide), index);
                break;
            case ControlKind::Static:
                widget = gtk_label_new(control.text.c_str());
                gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
                gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
                gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
                gtk_label_set_max_width_chars(GTK_LABEL(widget), 1);  // wrap to the requested width
                break;
            case ControlKind::GroupBox:
                widget = gtk_frame_new(control.text.c_str());
                break;
            case ControlKind::Picture:
            {
                // The control's text holds the bitmap's resource number in decimal; with no usable
                // bitmap the image stays empty.
                GdkPixbuf* pixbuf = BitmapPixbuf(std::atoi(control.text.c_str()));
                widget = pixbuf != nullptr ? gtk_image_new_from_pixbuf(pixbuf) : gtk_image_new();
                if (pixbuf != nullptr)
                {
                    // The image keeps its own reference to the pixbuf, so this one is released.
                    g_object_unref(pixbuf);
                }
                break;
            }
        }
        // The template rectangle sets the size, at least 1 pixel each way: a rectangle from
        // (10,10) to (10,30) gives 1 by 20.
        gtk_widget_set_size_request(widget, std::max<LONG>(1, r.right - r.left),
                                    std::max<LONG>(1, r.bottom - r.top));
        gtk_layout_put(area, widget, r.left, r.top);
        widgets_[index] = widget;
    }

    void Connect(GtkWidget* widget, const char* signal, GCallback callback, std::size_t index)
    {
        signals_.push_back(std::make_unique<Signal>(Signal{this, index}));
        // The record stays in signals_, so the pointer GTK keeps for the handler stays valid as
        // long as the view.
        g_signal_connect(widget, signal, callback, signals_.back().get());
    }

    void RefreshCombo(GtkComboBoxText* combo, const ControlState& control)
    {
        // The list is rebuilt from the model's items, showing the first of each pair; a selection
        // of -1 shows no entry.
        gtk_combo_box_text_remove_all(combo);
        for (const auto& item : control.items)
        {
            gtk_combo_box_text_append_text(combo, item.first.c_str());
        }
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), control.selection);
    }

    // After the user's change the model decides what the control shows.
    void Resync(std::size_t index) { Refresh(index); }

    static void OnClicked(GtkWidget*, Signal* s)
    {
        // Like every control handler here it ignores signals raised while Refresh runs, and
        // reports only the user's own changes.
        if (!s->view->updating_)
        {
            UserClick(s->view->session_, s->index);
        }
    }
    static void OnToggled(GtkWidget*, Signal* s)
    {
        if (!s->view->updating_)
        {
            UserClick(s->view->session_, s->index);
        }
    }
    static void OnRadioToggled(GtkWidget* widget, Signal* s)
    {
        // Toggled fires on the button that loses the check as well as on the one that gains it;
        // only the gain counts as a click.
        if (!s->view->updating_ && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)))
        {
            UserClick(s->view->session_, s->index);
        }
    }
    static void OnComboChanged(GtkWidget* widget, Signal* s)
    {
        if (!s->view->updating_)
        {
            // GTK reports -1 when no entry is active.
            UserSelect(s->view->session_, s->index, gtk_combo_box_get_active(GTK_COMBO_BOX(widget)));
        }
    }
    static void OnSlide(GtkWidget* widget, Signal* s)
    {
        if (!s->view->updating_)
        {
            // The value is rounded by adding 0.5 and truncating: 41.6 gives 42 and 41.4 gives 41.
            UserSlide(s->view->session_, s->index,
                      static_cast<LONG>(gtk_range_get_value(GTK_RANGE(widget)) + 0.5));
        }
    }
    static gboolean OnDelete(GtkWidget*, GdkEvent*, GtkDialogView* view)
    {
        UserClose(view->session_);
        // Returning TRUE keeps GTK from closing the window itself.
        return TRUE;  // the dialog procedure decides whether it closes
    }
    static gboolean OnKey(GtkWidget*, GdkEventKey* key, GtkDialogView* view)
    {
        if (key->keyval == GDK_KEY_Escape)
        {
            // Escape is sent to the dialog as an IDCANCEL button click; every other key goes on to
            // GTK.
            SendMessageA(view->session_.handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return TRUE;
        }
        return FALSE;
    }

    // The session must outlive the view, since every handler reaches the model through it.
    DialogSession& session_;
    GtkWidget* window_ = nullptr;
    std::vector<GtkWidget*> widgets_;
    std::vector<GtkWidget*> noneRadios_;
    std::vector<std::unique_ptr<Signal>> signals_;
    bool updating_ = false;
};

struct ButtonSet
{
    // One of the MB_ button codes, compared with the low four bits of the box's type.
    UINT type;
    // The buttons in the order they are shown, each with the result it returns.
    std::vector<std::pair<const char*, int>> buttons;
    // The result when the box is closed without a button.
    int onClose;
};

const ButtonSet buttonSets[] = {
    {MB_OK, {{"OK", IDOK}}, IDOK},
    {MB_OKCANCEL, {{"OK", IDOK}, {"Cancel", IDCANCEL}}, IDCANCEL},
    {MB_ABORTRETRYIGNORE, {{"Abort", IDABORT}, {"Retry", IDRETRY}, {"Ignore", IDIGNORE}}, IDABORT},
    {MB_YESNOCANCEL, {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}}, IDCANCEL},
    {MB_YESNO, {{"Yes", IDYES}, {"No", IDNO}}, IDNO},
    {MB_RETRYCANCEL, {{"Retry", IDRETRY}, {"Cancel", IDCANCEL}}, IDCANCEL},
};

}  // namespace

bool EnsureGtk()
{
    // The mutex serialises starting GTK across threads; ready stays true once GTK has started.
    static std::mutex starting;
    static bool ready = false;
    static ConnectionRetry retry;
    std::lock_guard guard(starting);
    // A failed start is not kept: GTK may start on a later call, once the
    // display answers again.
    if (!ready)
    {
        const auto start = [] { return gtk_init_check(nullptr, nullptr) != FALSE; };
        // When XDisplayNamed() is true the start goes through retry.Connect, otherwise it is tried
        // once.
        ready = XDisplayNamed() ? retry.Connect(start) : start();
    }
    if (!ready)
    {
        // Every failing call reports it, not only the first.
        ReportNoDisplay("GTK");
    }
    return ready;
}

std::unique_ptr<DialogView> CreateGtkDialogView(DialogSession& session, HWND owner)
{
    // nullptr when GTK cannot start.
    if (!EnsureGtk())
    {
        return nullptr;
    }
    return std::make_unique<GtkDialogView>(session, owner);
}

void SetMessageBoxResponder(MessageBoxResponder responder)
{
    std::lock_guard lock(responderMutex);
    messageBoxResponder = std::move(responder);
}

}  // namespace varnholm::win32

using namespace varnholm::win32;

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    const std::string message = text != nullptr ? text : "";
    // A missing caption gives the title "Error"; the owner window is ignored.
    const std::string title = caption != nullptr ? caption : "Error";
    MessageBoxResponder responder;
    {
        std::lock_guard lock(responderMutex);
        // The responder is copied and called without the lock, so it may itself call
        // SetMessageBoxResponder.
        responder = messageBoxResponder;
    }
    if (responder)
    {
        return responder(message, title, type);
    }
    if (!EnsureGtk())
    {
        // 0 is returned when the box cannot be shown.
        return 0;
    }
    // The low four bits choose the buttons; a kind not in the table falls back to the OK-only set.
    const UINT kind = type & 0xF;
    const ButtonSet* set = &buttonSets[0];
    for (const ButtonSet& candidate : buttonSets)
    {
        if (candidate.type == kind)
        {
            set = &candidate;
        }
    }
    GtkMessageType icon = GTK_MESSAGE_OTHER;
    // Bits 4 to 7 choose the icon; any other value gives none.
    switch (type & 0xF0)
    {
        case MB_ICONHAND:
            icon = GTK_MESSAGE_ERROR;
            break;
        case MB_ICONQUESTION:
            icon = GTK_MESSAGE_QUESTION;
            break;
        case MB_ICONEXCLAMATION:
            icon = GTK_MESSAGE_WARNING;
            break;
        case MB_ICONASTERISK:
            icon = GTK_MESSAGE_INFO;
            break;
        default:
            break;
    }
    GtkWidget* box =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, icon, GTK_BUTTONS_NONE, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    for (const auto& [label, id] : set->buttons)
    {
        gtk_dialog_add_button(GTK_DIALOG(box), label, id);
    }
    // Blocks in GTK's own loop until the user answers. The button results are positive, while
    // closing the box gives a negative GTK response, which becomes onClose: a Yes/No box closed
    // from its frame returns IDNO.
    const int response = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    // The pending events are run so the destroyed box leaves the screen before the caller goes on.
    while (gtk_events_pending())
    {
        gtk_main_iteration_do(FALSE);
    }
    return response > 0 ? response : set->onClose;
}
