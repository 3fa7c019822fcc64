// The program's settings and About dialogs as it carries them: every control
// with its kind and its text as the user reads it, and the pictures they show.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "platform/win32/dialog_model.h"
#include "saver/SettingsDialog.h"
#include "windows.h"

namespace
{

using varnholm::win32::ControlKind;
using varnholm::win32::ControlTemplate;
using varnholm::win32::DialogTemplate;

// Finds a resource in the running executable and returns its bytes, or an empty span when it is
// absent. The locked pointer is not freed, since resource data stays mapped while the module is
// loaded.
std::span<const BYTE> Resource(int id, LPCSTR type)
{
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (found == nullptr)
    {
        return {};
    }
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    return {bytes, SizeofResource(module, found)};
}

std::optional<DialogTemplate> CarriedDialog(int id)
{
    const std::span<const BYTE> bytes = Resource(id, RT_DIALOG);
    // The resource bytes are viewed as characters without copying, and the span's length bounds
    // the parse.
    return varnholm::win32::ParseDialogTemplate(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

using ControlRow = std::tuple<int, ControlKind, std::string>;

// Projects each control to its id, kind and text, so rows compare by tuple equality and ignore
// position and group flags.
std::vector<ControlRow> Rows(const DialogTemplate& dialog)
{
    std::vector<ControlRow> rows;
    for (const ControlTemplate& control : dialog.controls)
    {
        rows.emplace_back(control.id, control.kind, control.text);
    }
    return rows;
}

bool HasRow(const std::vector<ControlRow>& rows, const ControlRow& row)
{
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

bool IsButton(ControlKind kind)
{
    // Push and default push buttons both count, so no test depends on which button is the default.
    return kind == ControlKind::Button || kind == ControlKind::DefaultButton;
}

TEST(InterfaceResourcesTest, SettingsDialogHasEveryControlWithItsText)
{
    const auto dialog = CarriedDialog(SettingsDialogId);
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->caption, "Varnholm 3D Screensaver Settings");
    const std::vector<ControlRow> rows = Rows(*dialog);
    // Statics, group boxes and the picture share id -1, so they are found by kind and text
    // together; a picture control's text is the id of the bitmap it shows.
    const ControlRow expected[] = {
        {1008, ControlKind::CheckBox, "Use Shaders (Disable on slower video)"},
        {1010, ControlKind::Radio, "Less Snow"},
        {1013, ControlKind::Radio, "Normal Snow"},
        {1014, ControlKind::Radio, "Lots of Snow"},
        {1011, ControlKind::ComboBox, ""},
        {1012, ControlKind::CheckBox, "Use Desktop Settings"},
        {1020, ControlKind::TrackBar, ""},
        {1021, ControlKind::CheckBox, "Enable Music"},
        {1023, ControlKind::Static, "Master Volume"},
        {1044, ControlKind::CheckBox, "Show FPS"},
        {1045, ControlKind::CheckBox, "Exit on Mouse move"},
        {1046, ControlKind::TrackBar, ""},
        {1106, ControlKind::Static, "Gamma Control:"},
        {1118, ControlKind::Static, " 100%"},
        {1061, ControlKind::Button, "Visit..."},
        {1062, ControlKind::Button, "About..."},
        {1063, ControlKind::Button, "Restore Defaults"},
        {1111, ControlKind::Radio, "12h style"},
        {1112, ControlKind::Radio, "24h style"},
        {1119, ControlKind::CheckBox, "Show Time"},
        {-1, ControlKind::GroupBox, "Misc Options"},
        {-1, ControlKind::GroupBox, "Orvane Studio"},
        {-1, ControlKind::GroupBox, "Graphics"},
        {-1, ControlKind::GroupBox, "Sound Control"},
        {-1, ControlKind::GroupBox, "Customize Quality"},
        {-1, ControlKind::Static, "Visit our web-site for more great 3D screensavers"},
        {-1, ControlKind::Picture, "121"},
    };
    for (const ControlRow& row : expected)
    {
        // Rows may appear in any order and extra controls are allowed; each missing row is named
        // by its id and text in the failure message.
        EXPECT_TRUE(HasRow(rows, row)) << std::get<0>(row) << " " << std::get<2>(row);
    }
    const auto button = [&](int id, const std::string& text)
    {
        return std::any_of(dialog->controls.begin(), dialog->controls.end(),
                           [&](const ControlTemplate& c)
                           { return c.id == id && IsButton(c.kind) && c.text == text; });
    };
    EXPECT_TRUE(button(IDOK, "OK"));
    EXPECT_TRUE(button(IDCANCEL, "Cancel"));

    // The snow-amount boxes are set by the procedure, each on its own: none
    // may clear another behind its back. The two clock styles are one group.
    const auto startsGroup = [&](int id)
    {
        return std::any_of(dialog->controls.begin(), dialog->controls.end(),
                           [&](const ControlTemplate& c) { return c.id == id && c.groupStart; });
    };
    EXPECT_TRUE(startsGroup(1010) && startsGroup(1013) && startsGroup(1014));
    EXPECT_TRUE(startsGroup(1111));
    EXPECT_FALSE(startsGroup(1112));

    // Every control lies inside the dialog, and no two share an id.
    std::set<int> ids;
    for (const ControlTemplate& control : dialog->controls)
    {
        EXPECT_GE(control.rect.left, 0) << control.text;
        EXPECT_GE(control.rect.top, 0) << control.text;
        EXPECT_LE(control.rect.right, dialog->width) << control.text;
        EXPECT_LE(control.rect.bottom, dialog->height) << control.text;
        // Controls with id -1 are left out of the uniqueness check, since several share it.
        if (control.id != -1)
        {
            EXPECT_TRUE(ids.insert(control.id).second) << control.id;
        }
    }
}

TEST(InterfaceResourcesTest, AboutDialogNamesTheProductAndClosesWithOk)
{
    const auto dialog = CarriedDialog(AboutDialogId);
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->caption, "About");
    const std::vector<ControlRow> rows = Rows(*dialog);
    EXPECT_TRUE(HasRow(rows, {-1, ControlKind::Picture, "122"}));
    // Static lines are counted as they come, and the product name may be on any one of them; every
    // button found must be the single OK.
    int lines = 0;
    bool namesProduct = false;
    int okButtons = 0;
    for (const ControlTemplate& control : dialog->controls)
    {
        if (control.kind == ControlKind::Static)
        {
            ++lines;
            namesProduct = namesProduct || control.text == "Varnholm 3D Screensaver";
        }
        if (IsButton(control.kind))
        {
            EXPECT_EQ(control.id, IDOK);
            EXPECT_EQ(control.text, "OK");
            ++okButtons;
        }
    }
    EXPECT_TRUE(namesProduct);
    EXPECT_EQ(lines, 5) << "the product line and four lines of credits";
    EXPECT_EQ(okButtons, 1);
}

// A picture as its pixels tell: size and how many colours it shows.
struct PictureFacts
{
    int width = 0;
    int height = 0;
    std::size_t colours = 0;
};

// Reads an uncompressed 24-bit BMP file; nothing when it is anything else.
std::optional<PictureFacts> ReadPicture(std::span<const BYTE> file)
{
    // Little-endian readers over the file bytes; dword joins two words, the second shifted up 16
    // bits.
    const auto word = [&](std::size_t at)
    { return std::uint32_t(file[at]) | std::uint32_t(file[at + 1]) << 8; };
    const auto dword = [&](std::size_t at) { return word(at) | word(at + 2) << 16; };
    // The 54 bytes hold the 14-byte file header and the 40-byte info header; offset 28 is bits per
    // pixel and offset 30 the compression, which is 0 for uncompressed data.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' || word(28) != 24 || dword(30) != 0)
    {
        return std::nullopt;
    }
    PictureFacts facts;
    facts.width = static_cast<std::int32_t>(dword(18));
    // A negative height marks rows stored top to bottom; only the row count matters here, so its
    // magnitude is taken.
    facts.height = std::abs(static_cast<std::int32_t>(dword(22)));
    // Rows are padded to a multiple of 4 bytes: a width of 3 gives 9 bytes, rounded up to 12.
    const std::size_t stride = (static_cast<std::size_t>(facts.width) * 3 + 3) & ~std::size_t{3};
    // Offset 10 holds where the pixel data starts.
    const std::size_t offset = dword(10);
    // The whole pixel array must lie inside the file before any pixel is read.
    if (facts.width <= 0 || offset + stride * static_cast<std::size_t>(facts.height) > file.size())
    {
        return std::nullopt;
    }
    std::set<std::uint32_t> colours;
    for (int y = 0; y < facts.height; ++y)
    {
        for (int x = 0; x < facts.width; ++x)
        {
            const std::size_t at =
                offset + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3;
            // Each pixel's three bytes are packed into one number, so the set counts distinct
            // colours.
            colours.insert(std::uint32_t(file[at]) | std::uint32_t(file[at + 1]) << 8 |
                           std::uint32_t(file[at + 2]) << 16);
        }
    }
    facts.colours = colours.size();
    return facts;
}

TEST(InterfaceResourcesTest, PicturesAreRealImagesShownWhole)
{
    // The dialogs show their pictures unscaled: each fills its control.
    const struct
    {
        int dialog;
        int picture;
    } shown[] = {{SettingsDialogId, 121}, {AboutDialogId, 122}};
    for (const auto& [dialogId, pictureId] : shown)
    {
        SCOPED_TRACE(pictureId);
        const auto dialog = CarriedDialog(dialogId);
        ASSERT_TRUE(dialog.has_value());
        const auto control =
            std::find_if(dialog->controls.begin(), dialog->controls.end(),
                         [&](const ControlTemplate& c)
                         { return c.kind == ControlKind::Picture && c.text == std::to_string(pictureId); });
        ASSERT_NE(control, dialog->controls.end());
        const auto picture = ReadPicture(Resource(pictureId, RT_BITMAP));
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->width, control->rect.right - control->rect.left);
        EXPECT_EQ(picture->height, control->rect.bottom - control->rect.top);
        EXPECT_GE(picture->colours, 8u) << "a picture, not a flat patch";
    }
    // The preview picture is copied into the host's window from its corner.
    const auto preview = ReadPicture(Resource(1053, RT_BITMAP));
    ASSERT_TRUE(preview.has_value());
    EXPECT_GE(preview->width, 100);
    EXPECT_GE(preview->height, 75);
    EXPECT_GE(preview->colours, 8u);
}

}  // namespace
