// Dialogs and message boxes on the desktop (GTK under the suite's X server):
// the test acts as the user, clicking the real widgets.

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows.h"

namespace
{

struct PendingClick
{
    std::string caption;
    std::string label;
    RECT seenRect{};
};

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
    if (button == nullptr)
    {
        return G_SOURCE_CONTINUE;
    }
    gtk_button_clicked(GTK_BUTTON(button));
    return G_SOURCE_REMOVE;
}

std::vector<int> commands;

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
    for (const auto& [label, expected] :
         {std::pair{"Download DirectX 9", IDOK}, std::pair{"Cancel", IDCANCEL}})
    {
        PendingClick click{"Error", label};
        const guint source = g_timeout_add(20, ClickWhenShown, &click);
        EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(107), nullptr, DirectXProc, 0),
                  expected)
            << label;
        g_source_remove_by_user_data(&click);
        (void)source;
    }
}

TEST(GtkDialogs, AUsersClickReachesTheProcedureButProgrammaticChangesDoNot)
{
    commands.clear();
    PendingClick toggle{"Varnholm 3D Screensaver Settings", "Show FPS"};
    PendingClick ok{"Varnholm 3D Screensaver Settings", "OK"};
    g_timeout_add(20, ClickWhenShown, &toggle);
    g_timeout_add(200, ClickWhenShown, &ok);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(113), nullptr, SettingsProc, 0), IDOK);
    g_source_remove_by_user_data(&toggle);
    g_source_remove_by_user_data(&ok);
    // The check set during initialisation sent nothing; the user's click
    // cleared it and told the procedure.
    EXPECT_EQ(commands, (std::vector<int>{1044, 100 + static_cast<int>(BST_UNCHECKED), IDOK}));
}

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
    EXPECT_EQ(MessageBoxA(nullptr, "Cannot initialize D3D, please reinstall DX9", "Error", MB_OK), IDOK);
    g_timeout_add(20, CloseMessageBox, nullptr);
    EXPECT_EQ(MessageBoxA(nullptr, "Close me", "Question", MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);
    PendingClick click{"Choice", "Retry"};
    g_timeout_add(20, ClickWhenShown, &click);
    EXPECT_EQ(MessageBoxA(nullptr, "Pick one", "Choice", MB_RETRYCANCEL), IDRETRY);
}

}  // namespace
