// Dialog templates and the control model.

#include "dialog_model.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace varnholm::win32
{

namespace
{

// Names are compared exactly, so "Button" is an unknown kind.
struct KindName
{
    const char* name;
    ControlKind kind;
};

constexpr KindName kindNames[] = {
    {"button", ControlKind::Button},     {"default-button", ControlKind::DefaultButton},
    {"checkbox", ControlKind::CheckBox}, {"radio", ControlKind::Radio},
    {"combobox", ControlKind::ComboBox}, {"trackbar", ControlKind::TrackBar},
    {"static", ControlKind::Static},     {"groupbox", ControlKind::GroupBox},
    {"picture", ControlKind::Picture},
};

// Walks one line with a cursor. Each reader skips blanks first and then moves past what it
// consumed, so successive calls read the fields from left to right.
class LineReader
{
public:
    explicit LineReader(std::string_view line) : line_(line) {}

    bool Word(std::string& out)
    {
        SkipBlanks();
        const std::size_t start = pos_;
        // A word ends at a space or tab only.
        while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '\t')
        {
            ++pos_;
        }
        out = std::string(line_.substr(start, pos_ - start));
        // Empty means the line has no more words.
        return !out.empty();
    }

    bool Number(int& out)
    {
        std::string word;
        if (!Word(word))
        {
            return false;
        }
        // The whole word must be a number, so "12px" fails. A value too large for int yields an
        // error code and fails too.
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
        return error == std::errc() && end == word.data() + word.size();
    }

    bool Quoted(std::string& out)
    {
        SkipBlanks();
        if (pos_ >= line_.size() || line_[pos_] != '"')
        {
            return false;
        }
        out.clear();
        for (++pos_; pos_ < line_.size(); ++pos_)
        {
            char c = line_[pos_];
            if (c == '"')
            {
                ++pos_;
                return true;
            }
            if (c == '\\')
            {
                if (++pos_ >= line_.size())
                {
                    return false;
                }
                c = line_[pos_] == 'n' ? '\n' : line_[pos_];
            }
            out += c;
        }
        return false;
    }

    // Trailing blanks and a carriage return count as the end, so lines ending in CRLF still parse.
    bool AtEnd()
    {
        SkipBlanks();
        return pos_ >= line_.size();
    }

private:
    void SkipBlanks()
    {
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t' || line_[pos_] == '\r'))
        {
            ++pos_;
        }
    }

    std::string_view line_;
    std::size_t pos_ = 0;
};

// Always false, so callers can write `return Fail(...)` or `ok || Fail(...)`. The message is
// optional.
bool Fail(std::string* error, int lineNumber, const std::string& what)
{
    if (error != nullptr)
    {
        *error = "line " + std::to_string(lineNumber) + ": " + what;
    }
    return false;
}

// Grammar of a control line: <kind> <id> <x> <y> <width> <height> "<text>" [group].
bool ParseControl(LineReader& reader, const std::string& kindName, ControlTemplate& control,
                  std::string* error, int lineNumber)
{
    const auto kind = std::find_if(std::begin(kindNames), std::end(kindNames),
                                   [&](const KindName& k) { return kindName == k.name; });
    if (kind == std::end(kindNames))
    {
        return Fail(error, lineNumber, "unknown control kind '" + kindName + "'");
    }
    control.kind = kind->kind;
    int x = 0, y = 0, width = 0, height = 0;
    if (!reader.Number(control.id) || !reader.Number(x) || !reader.Number(y) || !reader.Number(width) ||
        !reader.Number(height) || width < 0 || height < 0)
    {
        return Fail(error, lineNumber, "expected id, x, y, width and height");
    }
    // Example: x 10, y 20, width 50, height 14 gives the rect {10, 20, 60, 34}.
    control.rect = {x, y, x + width, y + height};
    if (!reader.Quoted(control.text))
    {
        return Fail(error, lineNumber, "expected a quoted text");
    }
    std::string flag;
    if (reader.Word(flag))
    {
        if (flag != "group")
        {
            return Fail(error, lineNumber, "unknown flag '" + flag + "'");
        }
        control.groupStart = true;
    }
    // When the line ends here, the short-circuit returns true without calling Fail.
    return reader.AtEnd() || Fail(error, lineNumber, "unexpected text at the end");
}

// Copies text into a caller's buffer of `capacity` bytes, always terminated; the length copied.
LRESULT CopyText(const std::string& text, char* buffer, std::size_t capacity)
{
    if (buffer == nullptr || capacity == 0)
    {
        return 0;
    }
    // Example: "Hello" into 4 bytes copies "Hel" plus the terminator and returns 3.
    const std::size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<LRESULT>(length);
}

// WPARAM is unsigned, so an index of -1 wraps to a huge value and fails this check.
bool ValidIndex(const ControlState& control, WPARAM index)
{
    return index < control.items.size();
}

LRESULT ComboMessage(ControlState& c, UINT message, WPARAM wParam, LPARAM lParam, bool& changed)
{
    const char* text = reinterpret_cast<const char*>(lParam);
    switch (message)
    {
        case CB_ADDSTRING:
            // A new item starts with item data 0. The answer is its index, the last one.
            c.items.emplace_back(text != nullptr ? text : "", 0);
            changed = true;
            return static_cast<LRESULT>(c.items.size() - 1);
        case CB_INSERTSTRING:
        {
            const auto index = static_cast<INT_PTR>(wParam);
            // With 3 items, index 3 appends and index 4 is CB_ERR. Any negative index also
            // appends.
            if (index > static_cast<INT_PTR>(c.items.size()))
            {
                return CB_ERR;
            }
            const std::size_t at = index < 0 ? c.items.size() : static_cast<std::size_t>(index);
            c.items.insert(c.items.begin() + static_cast<std::ptrdiff_t>(at),
                           {text != nullptr ? text : "", 0});
            // Keeps the selection on the same item. A selection of -1 stays -1, since `at` is
            // never negative.
            if (c.selection >= static_cast<int>(at))
            {
                ++c.selection;
            }
            changed = true;
            return static_cast<LRESULT>(at);
        }
        case CB_DELETESTRING:
            if (!ValidIndex(c, wParam))
            {
                return CB_ERR;
            }
            c.items.erase(c.items.begin() + static_cast<std::ptrdiff_t>(wParam));
            // Deleting the selected item clears the selection; a selection past it moves down by
            // one.
            if (c.selection == static_cast<int>(wParam))
            {
                c.selection = -1;
            }
            else if (c.selection > static_cast<int>(wParam))
            {
                --c.selection;
            }
            changed = true;
            // Answers the number of items left.
            return static_cast<LRESULT>(c.items.size());
        case CB_RESETCONTENT:
            c.items.clear();
            c.selection = -1;
            changed = true;
            return CB_OKAY;
        case CB_GETCOUNT:
            return static_cast<LRESULT>(c.items.size());
        case CB_GETCURSEL:
            return c.selection;
        case CB_SETCURSEL:
            // Marked changed even when the index is invalid, because the selection is then
            // cleared.
            changed = true;
            if (!ValidIndex(c, wParam))
            {
                c.selection = -1;  // -1 or out of range: nothing selected
                return CB_ERR;
            }
            c.selection = static_cast<int>(wParam);
            return c.selection;
        case CB_GETLBTEXT:
            if (!ValidIndex(c, wParam) || lParam == 0)
            {
                return CB_ERR;
            }
            // The caller's buffer holds at least CB_GETLBTEXTLEN + 1 bytes, as the platform requires.
            return CopyText(c.items[wParam].first, reinterpret_cast<char*>(lParam),
                            c.items[wParam].first.size() + 1);
        case CB_GETLBTEXTLEN:
            return ValidIndex(c, wParam) ? static_cast<LRESULT>(c.items[wParam].first.size()) : CB_ERR;
        case CB_GETITEMDATA:
            return ValidIndex(c, wParam) ? c.items[wParam].second : CB_ERR;
        case CB_SETITEMDATA:
            if (!ValidIndex(c, wParam))
            {
                return CB_ERR;
            }
            c.items[wParam].second = lParam;
            return CB_OKAY;
        case CB_FINDSTRINGEXACT:
        {
            if (text == nullptr || c.items.empty())
            {
                return CB_ERR;
            }
            // The search starts after `wParam` (-1: at the first item) and wraps around.
            const auto count = c.items.size();
            // The comparison ignores case. Example: with 4 items and wParam 2, items 3, 0, 1 and 2
            // are checked in that order. An index of -1 or one out of range starts at item 0.
            const std::size_t first = static_cast<INT_PTR>(wParam) < 0 || wParam >= count ? 0 : wParam + 1;
            for (std::size_t k = 0; k < count; ++k)
            {
                const std::size_t i = (first + k) % count;
                if (strcasecmp(c.items[i].first.c_str(), text) == 0)
                {
                    return static_cast<LRESULT>(i);
                }
            }
            return CB_ERR;
        }
        default:
            // Unknown messages change nothing and answer 0.
            return 0;
    }
}

LRESULT TrackBarMessage(ControlState& c, UINT message, WPARAM, LPARAM lParam, bool& changed)
{
    // The upper bound is at least rangeMin, so with an inverted range (max below min) the position
    // is pinned at rangeMin.
    auto clampPosition = [&c]
    { c.position = std::clamp(c.position, c.rangeMin, std::max(c.rangeMin, c.rangeMax)); };
    switch (message)
    {
        case TBM_GETPOS:
            return c.position;
        case TBM_GETRANGEMIN:
            return c.rangeMin;
        case TBM_GETRANGEMAX:
            return c.rangeMax;
        case TBM_SETPOS:
            c.position = static_cast<LONG>(lParam);
            clampPosition();
            changed = true;
            return 0;
        case TBM_SETRANGE:
            // The low word holds the minimum and the high word the maximum, each read as a signed
            // 16-bit value, so a low word of 0xFFF6 gives a minimum of -10.
            c.rangeMin = static_cast<SHORT>(LOWORD(lParam));
            c.rangeMax = static_cast<SHORT>(HIWORD(lParam));
            clampPosition();
            changed = true;
            return 0;
        case TBM_SETRANGEMIN:
            c.rangeMin = static_cast<LONG>(lParam);
            clampPosition();
            changed = true;
            return 0;
        case TBM_SETRANGEMAX:
            c.rangeMax = static_cast<LONG>(lParam);
            clampPosition();
            changed = true;
            return 0;
        default:
            return 0;
    }
}

}  // namespace

// Splits the text at '\n'. Blank lines and lines whose first word starts with '#' are skipped. The
// first remaining line must be the dialog header, and every later line is a control, kept in
// order. Errors carry 1-based line numbers.
std::optional<DialogTemplate> ParseDialogTemplate(std::string_view text, std::string* error)
{
    DialogTemplate dialog;
    bool haveHeader = false;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
        {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        // After the last line, start passes the end and the loop stops.
        start = end + 1;
        ++lineNumber;
        LineReader reader(line);
        std::string kind;
        // kind[0] is readable because Word returned a non-empty word.
        if (!reader.Word(kind) || kind[0] == '#')
        {
            continue;
        }
        if (!haveHeader)
        {
            if (kind != "dialog" || !reader.Number(dialog.width) || !reader.Number(dialog.height) ||
                !reader.Quoted(dialog.caption) || !reader.AtEnd() || dialog.width <= 0 || dialog.height <= 0)
            {
                // The header needs a positive width and height and nothing after the caption.
                Fail(error, lineNumber, "expected: dialog <width> <height> \"<caption>\"");
                return std::nullopt;
            }
            haveHeader = true;
            continue;
        }
        ControlTemplate control;
        if (!ParseControl(reader, kind, control, error, lineNumber))
        {
            return std::nullopt;
        }
        dialog.controls.push_back(std::move(control));
    }
    if (!haveHeader)
    {
        // Empty text, or text made only of comments, fails here; for empty text the reported line
        // is 0.
        Fail(error, lineNumber, "no dialog record");
        return std::nullopt;
    }
    return dialog;
}

// The live text starts as the template's text; every other field keeps its default.
ControlState MakeControlState(const ControlTemplate& form)
{
    ControlState state;
    state.form = form;
    state.text = form.text;
    return state;
}

bool IsCheckable(ControlKind kind)
{
    return kind == ControlKind::CheckBox || kind == ControlKind::Radio;
}

LRESULT ApplyControlMessage(ControlState& control, UINT message, WPARAM wParam, LPARAM lParam, bool& changed)
{
    // Cleared first, so `changed` reflects only this message.
    changed = false;
    switch (message)
    {
        case WM_SETTEXT:
            // A null lParam sets the text to empty.
            control.text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
            changed = true;
            return TRUE;
        case WM_GETTEXT:
            return CopyText(control.text, reinterpret_cast<char*>(lParam), wParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(control.text.size());
        case BM_GETCHECK:
            // Controls that are not check boxes or radio buttons always read unchecked and ignore
            // BM_SETCHECK.
            return IsCheckable(control.form.kind) ? control.check : BST_UNCHECKED;
        case BM_SETCHECK:
            if (IsCheckable(control.form.kind))
            {
                // Any value other than checked or indeterminate is stored as unchecked.
                control.check =
                    static_cast<UINT>(wParam) == BST_CHECKED || static_cast<UINT>(wParam) == BST_INDETERMINATE
                        ? static_cast<UINT>(wParam)
                        : BST_UNCHECKED;
                changed = true;
            }
            return 0;
        default:
            break;
    }
    // Text and check messages are handled above for every kind. Only then are the remaining
    // messages passed on by kind, and all other controls answer 0.
    if (control.form.kind == ControlKind::ComboBox)
    {
        return ComboMessage(control, message, wParam, lParam, changed);
    }
    if (control.form.kind == ControlKind::TrackBar)
    {
        return TrackBarMessage(control, message, wParam, lParam, changed);
    }
    return 0;
}

}  // namespace varnholm::win32
