// Dialogs and message boxes on the desktop (GTK under the suite's X server):
// the test acts as the user, clicking the real widgets.

#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "windows.h"

namespace
{

// Names the window to look for by its title and the button inside it by its label.
struct PendingClick
{
    std::string caption;
    std::string label;
    RECT seenRect{};
};

// Searches depth first and returns the first button whose label matches exactly. The loop stops
// once a match is found, and the child list GTK hands back is freed each time.
GtkWidget* FindButton(GtkWidget* widget, const std::string& label)
{
    if (GTK_IS_BUTTON(widget))
    {
        const char* text = gtk_button_get_label(GTK_BUTTON(widget));
        if (text != nullptr && label == text)
        {
            return widget;
        }
    }
    if (GTK_IS_CONTAINER(widget))
    {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        GtkWidget* found = nullptr;
        for (GList* item = children; item != nullptr && found == nullptr; item = item->next)
        {
            found = FindButton(GTK_WIDGET(item->data), label);
        }
        g_list_free(children);
        return found;
    }
    return nullptr;
}

// The loop never breaks, so if several visible top-level windows share the title, the last one in
// the list wins. Hidden windows are skipped.
GtkWidget* FindWindow(const std::string& caption)
{
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* item = windows; item != nullptr; item = item->next)
    {
        GtkWindow* window = GTK_WINDOW(item->data);
        const char* title = gtk_window_get_title(window);
        if (title != nullptr && caption == title && gtk_widget_get_visible(GTK_WIDGET(window)))
        {
            found = GTK_WIDGET(window);
        }
    }
    g_list_free(windows);
    return found;
}

// Clicks the button once its window shows; tries again until then.
gboolean ClickWhenShown(gpointer data)
{
    auto* click = static_cast<PendingClick*>(data);
    GtkWidget* window = FindWindow(click->caption);
    GtkWidget* button = window != nullptr ? FindButton(window, click->label) : nullptr;
    // Returning G_SOURCE_CONTINUE makes the timeout run again. The callback can only fire while
    // the modal loop inside DialogBoxParamA runs the GLib main context, which these tests rely on.
    if (button == nullptr)
    {
        return G_SOURCE_CONTINUE;
    }
    gtk_button_clicked(GTK_BUTTON(button));
    return G_SOURCE_REMOVE;
}

// Shared between SettingsProc and the test: it records each WM_COMMAND control id in order, plus
// 100 plus the check state after each toggle of control 1044.
std::vector<int> commands;

// Gives the dialog the same position and size the placement test expects, and ends it with the id
// of OK or Cancel, which becomes the result of DialogBoxParamA.
INT_PTR DirectXProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
    {
        SetWindowPos(dialog, nullptr, 300, 300, 390, 131, 0);
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
    {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

INT_PTR SettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
    {
        // A check set by code during WM_INITDIALOG. The settings test expects it to send no
        // WM_COMMAND.
        CheckDlgButton(dialog, 1044, BST_CHECKED);
        return TRUE;
    }
    if (message == WM_COMMAND)
    {
        commands.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == 1044)
        {
            // What the user's click did to the model.
            commands.push_back(static_cast<int>(IsDlgButtonChecked(dialog, 1044)) + 100);
        }
        if (LOWORD(wParam) == IDOK)
        {
            EndDialog(dialog, IDOK);
        }
        return TRUE;
    }
    return FALSE;
}

TEST(GtkDialogs, TheDirectXDialogShowsAndItsButtonsEndItWithTheirIds)
{
    // Two passes: the first button must end the dialog with IDOK, the second with IDCANCEL.
    for (const auto& [label, expected] :
         {std::pair{"Download DirectX 9", IDOK}, std::pair{"Cancel", IDCANCEL}})
    {
        PendingClick click{"Error", label};
        const guint source = g_timeout_add(20, ClickWhenShown, &click);
        EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(107), nullptr, DirectXProc, 0),
                  expected)
            << label;
        // click lives only for this iteration, so any timeout still holding its address is removed
        // before it goes out of scope.
        g_source_remove_by_user_data(&click);
        (void)source;
    }
}

// Where a dialog's procedure puts its window when it starts.
struct Placement
{
    int templateId;
    std::string caption;
    int x;
    int y;
    int width;  // with height, ignored under SWP_NOSIZE
    int height;
    UINT flags;
};

// Read by PlacingProc during WM_INITDIALOG, so it must point at the current entry before
// DialogBoxParamA is called.
const Placement* placement = nullptr;

INT_PTR PlacingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
    {
        SetWindowPos(dialog, nullptr, placement->x, placement->y, placement->width, placement->height,
                     placement->flags);
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
    {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// What a shown dialog looks like: its window as the X server has it, and
// whether every control lies inside it with its text shown whole.
struct ShownDialog
{
    std::string caption;
    // Set only by MeasureWhenShown. If it is still false, the fields below were never filled in.
    bool measured = false;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::string> clipped;  // controls that stick out or cut their text

    // Recurses over the whole widget tree, skipping the window itself and layouts. A widget is
    // recorded when its rectangle, taken relative to the window, leaves the measured width and
    // height, or when its minimum height for its allocated width exceeds the height it got. For
    // example, a label 100 wide and 17 high that needs 34 at that width has wrapped text that is
    // cut off.
    void CheckControls(GtkWidget* window, GtkWidget* widget)
    {
        if (widget != window && !GTK_IS_LAYOUT(widget))
        {
            GtkAllocation area{};
            gtk_widget_get_allocation(widget, &area);
            int left = 0;
            int top = 0;
            gtk_widget_translate_coordinates(widget, window, 0, 0, &left, &top);
            int needed = 0;
            gtk_widget_get_preferred_height_for_width(widget, area.width, &needed, nullptr);
            const bool inside = left >= 0 && top >= 0 && left + area.width <= static_cast<int>(width) &&
                                top + area.height <= static_cast<int>(height);
            if (!inside || needed > area.height)
            {
                const char* text = GTK_IS_LABEL(widget) ? gtk_label_get_text(GTK_LABEL(widget)) : "";
                clipped.push_back(std::string(G_OBJECT_TYPE_NAME(widget)) + " \"" + text + "\"");
            }
        }
        if (GTK_IS_CONTAINER(widget))
        {
            GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
            for (GList* item = children; item != nullptr; item = item->next)
            {
                CheckControls(window, GTK_WIDGET(item->data));
            }
            g_list_free(children);
        }
    }
};

// Measures the dialog once its window shows, then closes it.
gboolean MeasureWhenShown(gpointer data)
{
    auto* shown = static_cast<ShownDialog*>(data);
    GtkWidget* window = FindWindow(shown->caption);
    // The window must be mapped, not only visible, before the X server has geometry to report.
    if (window == nullptr || !gtk_widget_get_mapped(window))
    {
        return G_SOURCE_CONTINUE;
    }
    GdkWindow* gdkWindow = gtk_widget_get_window(window);
    Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
    // Flushes pending requests and waits for the server, so the geometry read next is current.
    XSync(display, False);
    ::Window root = 0;
    ::Window child = 0;
    int x = 0;
    int y = 0;
    unsigned border = 0;
    unsigned depth = 0;
    // XGetGeometry's x and y are relative to the parent and are discarded. Root coordinates come
    // from XTranslateCoordinates below.
    XGetGeometry(display, GDK_WINDOW_XID(gdkWindow), &root, &x, &y, &shown->width, &shown->height, &border,
                 &depth);
    XTranslateCoordinates(display, GDK_WINDOW_XID(gdkWindow), root, 0, 0, &shown->x, &shown->y, &child);
    // Needs the width and height stored just above, so it must run after the X queries.
    shown->CheckControls(window, window);
    shown->measured = true;
    // Closing the window ends the dialog with IDCANCEL, which the test expects.
    gtk_window_close(GTK_WINDOW(window));
    return G_SOURCE_REMOVE;
}

TEST(GtkDialogs, ADialogShowsWhereAndAsLargeAsItsProcedurePlacesItWithEveryTextWhole)
{
    const Placement placements[] = {
        // The DirectX dialog's own placement: smaller than its text would
        // make a window that grows to fit any wrapping.
        {107, "Error", 300, 300, 390, 131, 0},
        // Moved only: the template's size.
        {106, "About", 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER},
    };
    for (const Placement& place : placements)
    {
        placement = &place;
        ShownDialog shown;
        shown.caption = place.caption;
        // shown stays alive until DialogBoxParamA returns and its timeout is removed, so the
        // callback's pointer stays valid.
        g_timeout_add(20, MeasureWhenShown, &shown);
        EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(place.templateId), nullptr,
                                  PlacingProc, 0),
                  IDCANCEL);
        g_source_remove_by_user_data(&shown);
        // Stops this test before reading fields that were never measured.
        ASSERT_TRUE(shown.measured) << place.caption;
        EXPECT_EQ(shown.x, place.x) << place.caption;
        EXPECT_EQ(shown.y, place.y) << place.caption;
        const bool sized = (place.flags & SWP_NOSIZE) == 0;
        // With SWP_NOSIZE the window keeps the size the test expects from template 106, 380 by
        // 200. Otherwise it must be exactly the size the procedure set.
        EXPECT_EQ(shown.width, sized ? 390u : 380u) << place.caption;
        EXPECT_EQ(shown.height, sized ? 131u : 200u) << place.caption;
        EXPECT_TRUE(shown.clipped.empty()) << place.caption << ": " << testing::PrintToString(shown.clipped);
    }
}

TEST(GtkDialogs, AUsersClickReachesTheProcedureButProgrammaticChangesDoNot)
{
    commands.clear();
    PendingClick toggle{"Varnholm 3D Screensaver Settings", "Show FPS"};
    PendingClick ok{"Varnholm 3D Screensaver Settings", "OK"};
    // The toggle is tried after 20 ms and OK after 200 ms. Both retry until the window shows, so
    // only this gap makes the toggle come before OK.
    g_timeout_add(20, ClickWhenShown, &toggle);
    g_timeout_add(200, ClickWhenShown, &ok);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(113), nullptr, SettingsProc, 0), IDOK);
    g_source_remove_by_user_data(&toggle);
    g_source_remove_by_user_data(&ok);
    // The check set during initialisation sent nothing; the user's click
    // cleared it and told the procedure.
    EXPECT_EQ(commands, (std::vector<int>{1044, 100 + static_cast<int>(BST_UNCHECKED), IDOK}));
}

// Closes every visible message dialog and repeats every 20 ms until at least one was closed.
gboolean CloseMessageBox(gpointer)
{
    GList* windows = gtk_window_list_toplevels();
    bool closed = false;
    for (GList* item = windows; item != nullptr; item = item->next)
    {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
        {
            gtk_window_close(GTK_WINDOW(item->data));
            closed = true;
        }
    }
    g_list_free(windows);
    return closed ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

TEST(GtkDialogs, AMessageBoxShowsAndClosingItAnswersAsThePlatformDoes)
{
    g_timeout_add(20, CloseMessageBox, nullptr);
    // A message box with only OK that is closed from the window frame answers IDOK.
    EXPECT_EQ(MessageBoxA(nullptr, "Cannot initialize D3D, please reinstall DX9", "Error", MB_OK), IDOK);
    g_timeout_add(20, CloseMessageBox, nullptr);
    // With OK and Cancel, closing answers IDCANCEL.
    EXPECT_EQ(MessageBoxA(nullptr, "Close me", "Question", MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);
    PendingClick click{"Choice", "Retry"};
    g_timeout_add(20, ClickWhenShown, &click);
    // Clicking Retry returns IDRETRY.
    EXPECT_EQ(MessageBoxA(nullptr, "Pick one", "Choice", MB_RETRYCANCEL), IDRETRY);
}

}  // namespace
