/*
 * A window that shows a markup document laid out into lines and glyphs, with a caret child window
 * and a mouse selection. SetMarkup replaces the document, makes its image windows children, lays
 * it out again and resets the caret. The caret is held as a document-wide character index, the
 * line that holds it, a node-and-offset position, and a flag that puts it after its character
 * rather than before. Events and keys change the index; SyncCaret maps it back to a line and
 * position, and PlaceCaret moves the caret window to the matching glyph. CaretWindow builds its
 * one-tile skin on its first Update.
 */
#include "gui/TextBox.h"

#include <algorithm>

#include "gui/FontManager.h"
#include "render/TextureManager.h"

namespace
{

// Scan codes of the caret keys.
enum CaretKey : std::int32_t
{
    KeyHome = 199,
    KeyUp = 200,
    KeyLeft = 203,
    KeyRight = 205,
    KeyEnd = 207,
    KeyDown = 208,
    KeyDelete = 211,
};

constexpr std::int32_t kCaretWidth = 2;
constexpr std::int32_t kCaretHeight = 20;
constexpr std::int32_t kTextBoxAlphaSource = 2;
constexpr std::int32_t kTextBoxSlots = 2;

}  // namespace

const Color TextBox::kSelectionText = Color::FromRgbBytes(200, 0, 0);
const Color TextBox::kSelectionBackground = Color::FromRgbBytes(0, 0, 100);

CaretWindow::CaretWindow()
{
    SetResizable(false);
    SetSize(kCaretWidth, kCaretHeight);
}

bool CaretWindow::Update()
{
    // The flag makes sure the skin tile is added only once, on the first Update.
    if (!skinBuilt_)
    {
        skinBuilt_ = true;
        TextureRequest request;
        request.file = FileRef("Media/Stolb01.jpg");
        request.file.kinds = FileRef::KindDisk | FileRef::KindArchive;
        auto* tile = new SkinTile;
        tile->SetTexture(TheTextureManager.GetTexture(request));
        tile->SetRect(0, 0, kCaretWidth, kCaretHeight);
        AddTileToState(tile, String());
        SetEnabled(true);
        // The alpha source is set before the opacity, because SkinnedWindow::SetOpacity only
        // updates live mesh alpha for tiles whose source is already 1.
        SetAlphaSource(1);
        SetOpacity(0.8f);
    }
    return SkinnedWindow::Update();
}

TextBox::TextBox() : document_(std::make_unique<MarkupNode>())
{
    document_->SetMarkup(WideString());
    SetResizable(false);
    SetAlphaSourceKind(kTextBoxAlphaSource);
    // The caret starts disabled.
    caret_.SetEnabled(false);
    SetSlotNeed(kTextBoxSlots);
    AddChild(&caret_, false);
}

TextBox::~TextBox()
{
    // caret_ is a member, so it is taken out of the child list here before it is destroyed.
    RemoveChild(&caret_);
    // The image windows leave this window as they go.
    document_.reset();
}

bool TextBox::SetMarkup(const WideString& markup)
{
    // Lines hold positions into the old document's nodes, so they are cleared before that document
    // is replaced.
    lines_.clear();
    auto root = std::make_unique<MarkupNode>();
    root->Style() = document_->Style();
    document_ = std::move(root);
    ScheduleUpdate(true, true);
    const bool ok = document_->SetMarkup(markup);
    AttachImages();
    Relayout();
    selectionStart_ = selectionEnd_ = -1;
    caretAfter_ = false;
    // With no lines, the caret gets line -1; otherwise it goes to the first line's first index,
    // where max turns a line without characters (first of -1) into 0.
    SetCaret(lines_.empty() ? -1 : 0, lines_.empty() ? 0 : std::max(lines_.front().first, 0));
    return ok;
}

void TextBox::AttachImages()
{
    for (MarkupNode* node = document_->NextOfKind(MarkupNode::KindImage, true); node != nullptr;
         node = node->NextOfKind(MarkupNode::KindImage, false))
    {
        Window* image = node->GetImage();
        AddChild(image, false);
        // A child is shown with its parent; one added later must be shown here.
        if (IsShown())
            image->Show();
    }
}

void TextBox::SetText(const WideString& text, MarkupNode* node)
{
    if (node == nullptr)
    {
        // A null node replaces the whole box with the text wrapped as raw markup, which also
        // relays out and resets the caret.
        SetMarkup(u"<RAW>" + text + u"</RAW>");
        return;
    }
    // Only this node's text changes here; there is no relayout and no caret reset.
    node->SetText(text);
    ScheduleUpdate(true, true);
}

void TextBox::SetDefaultStyle(const TextStyle& style)
{
    document_->Style() = style;
    document_->Resolve(true);
    ScheduleUpdate(true, true);
}

std::int32_t TextBox::FindLine(std::int32_t index) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i)
    {
        // Lines with no characters (first below 0) never match; the range is inclusive at both
        // ends, and the first match wins.
        if (lines_[i].first >= 0 && index >= lines_[i].first && index <= lines_[i].last)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t TextBox::FindShownLine(std::int32_t index) const
{
    for (std::size_t i = 0; i < shownLines_.size(); ++i)
    {
        const ShownLine& shown = shownLines_[i];
        if (shown.firstIndex >= 0 && index >= shown.firstIndex && index <= shown.lastIndex)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t TextBox::LastIndex() const
{
    // The last character index in the document, taken from the last line that has characters; -1
    // when no line has any.
    for (auto line = lines_.rbegin(); line != lines_.rend(); ++line)
    {
        if (line->last >= 0)
            return line->last;
    }
    return -1;
}

void TextBox::SetCaret(std::int32_t line, std::int32_t index)
{
    caretLine_ = line;
    caretIndex_ = index;
    // The position is cleared first, so an out-of-range line leaves the caret with a null
    // position.
    caretPosition_ = MarkupPosition();
    if (line < 0 || line >= static_cast<std::int32_t>(lines_.size()))
        return;
    // The line's characters from its start; images take no index.
    MarkupPosition position = lines_[line].start;
    // Steps counted from the line's first index; a line starting at 10 with index 13 takes 3
    // steps.
    std::int32_t steps = index - std::max(lines_[line].first, 0);
    while (position.node != nullptr)
    {
        // Non-text nodes and node ends are skipped before any step is counted, so the position
        // always rests on a character, never at a node's end.
        if (!position.node->IsText() || position.offset >= position.node->TextLength())
        {
            position.node = position.node->Next();
            position.offset = 0;
            continue;
        }
        if (steps <= 0)
            break;
        ++position.offset;
        --steps;
    }
    caretPosition_ = position;
}

void TextBox::SetCaretIndex(std::int32_t index, bool after)
{
    caretAfter_ = after;
    caretIndex_ = index;
    SyncCaret();
}

void TextBox::SyncCaret()
{
    // When no line holds the index, caretLine_ and caretPosition_ keep their old values.
    const std::int32_t line = FindLine(caretIndex_);
    if (line >= 0)
        SetCaret(line, caretIndex_);
}

void TextBox::SetCaretFromPoint(std::int32_t x, std::int32_t y)
{
    if (shownLines_.empty())
        return;
    Rect rect;
    Rect clip;
    GetAbsoluteRect(rect, clip);
    const Point local(x - rect.x, y - rect.y);
    for (const ShownLine& shown : shownLines_)
    {
        const Line& line = lines_[shown.line];
        // The first shown line whose scrolled bottom is at or below the point is hit; lines above
        // it are skipped.
        if (std::int64_t{line.bottom} - scroll_.y < local.y)
            continue;
        for (std::int32_t k = 0; k < shown.glyphCount; ++k)
        {
            // The glyph whose columns hold x: its left edge is the right one of the glyph before.
            if (std::int64_t{glyphs_[shown.firstGlyph + k].right} - rect.x > local.x)
            {
                caretAfter_ = false;
                SetCaret(shown.line, shown.firstIndex + k);
                return;
            }
        }
        // Right of the line's end: after its last character.
        caretAfter_ = shown.glyphCount > 0;
        SetCaret(shown.line, shown.glyphCount > 0 ? shown.lastIndex : std::max(line.first, 0));
        return;
    }
    // Below every line: the caret goes one past the last line's last index, so a last of 41 gives
    // 42.
    const ShownLine& last = shownLines_.back();
    caretAfter_ = false;
    SetCaret(last.line, lines_[last.line].last + 1);
}

bool TextBox::PlaceCaret()
{
    const std::int32_t found = FindShownLine(caretIndex_);
    // The caret window is only moved while its index lies on a shown line.
    if (found < 0)
        return false;
    const ShownLine& shown = shownLines_[found];
    const Line& line = lines_[shown.line];
    Rect rect;
    Rect clip;
    GetAbsoluteRect(rect, clip);
    const MarkupNode* node = caretPosition_.node;
    Rect caret;  // edges, screen pixels
    const std::int32_t k = caretIndex_ - shown.firstIndex;
    if (k >= 0 && k < shown.glyphCount)
    {
        const Glyph& glyph = glyphs_[shown.firstGlyph + k];
        caret = Rect(glyph.left, glyph.top, glyph.right, glyph.bottom);
    }
    else
    {
        // Past the line's glyphs, the caret is sized like a space in the node's style (scaled) or
        // in the default charset, and placed at the line's left edge.
        Point size;
        if (node != nullptr)
        {
            if (const Charset* space = TheFontManager.FindCharset(u' ', node->Style()))
                Point::Scale(size, space->GetCharSize(u' '), node->Style().scale);
        }
        else if (const Charset* fallback = TheFontManager.GetDefaultCharset())
        {
            size = fallback->GetCharSize(u' ');
        }
        const std::int32_t left = line.x - scroll_.x + rect.x;
        const std::int32_t top = line.Top() - scroll_.y + rect.y;
        caret = Rect(left, top, left + size.x, top + size.y);
    }
    if (caretAfter_)
        caret.left = caret.right + (node != nullptr ? node->Style().charSpacing : 0);
    // Bottom-aligned and relative to the box: a bottom of 120, a caret height of 20 and rect.y of
    // 100 give y = 120 - 20 + 3 - 100 = 3.
    caret_.SetPosition(caret.left - rect.x, caret.bottom - caret_.GetSize().y + 3 - rect.y);
    return true;
}

bool TextBox::OnEvent(Event event)
{
    Point previous;
    Point current;
    const bool hasPosition = event.GetPositions(previous, current);
    switch (event.kind)
    {
    case EventLeftButtonDown:
        if (hasPosition)
            SetCaretFromPoint(current.x, current.y);
        selectionStart_ = selectionEnd_ = -1;
        lastButton_ = EventLeftButtonDown;
        // The selection anchor counts one past the index when the caret is after its character.
        selectionAnchor_ = caretIndex_ + (caretAfter_ ? 1 : 0);
        SetFocus();
        break;
    case EventPointerMoved:
        // Dragging only selects after a button-down; an anchor of 5 and a caret of 2 give the
        // selection 2 to 5.
        if (lastButton_ == EventLeftButtonDown && hasPosition)
        {
            SetCaretFromPoint(current.x, current.y);
            const std::int32_t caret = caretIndex_ + (caretAfter_ ? 1 : 0);
            selectionStart_ = std::min(selectionAnchor_, caret);
            selectionEnd_ = std::max(selectionAnchor_, caret);
        }
        break;
    case EventLeftButtonUp:
        if (hasPosition)
            SetCaretFromPoint(current.x, current.y);
        lastButton_ = EventLeftButtonUp;
        break;
    case EventKeyDown:
    {
        std::int32_t code = 0;
        if (event.GetKeyCode(code))
            HandleKey(code);
        SetFocus();
        break;
    }
    default:
        break;
    }
    // After every event, the caret is synced and an update scheduled before the base handler runs.
    SyncCaret();
    ScheduleUpdate(true, true);
    return FrameWindow::OnEvent(event);
}

void TextBox::HandleKey(std::int32_t scanCode)
{
    // Home and End act only while the caret is on an existing line.
    const bool onLine = caretLine_ >= 0 && caretLine_ < static_cast<std::int32_t>(lines_.size());
    switch (scanCode)
    {
    case KeyHome:
        if (onLine && lines_[caretLine_].first >= 0)
        {
            caretAfter_ = false;
            SetCaret(caretLine_, lines_[caretLine_].first);
        }
        break;
    case KeyEnd:
        if (onLine && lines_[caretLine_].last >= 0)
        {
            caretAfter_ = true;
            SetCaret(caretLine_, lines_[caretLine_].last);
        }
        break;
    case KeyLeft:
        MoveCaretLeft();
        break;
    case KeyRight:
        MoveCaretRight();
        break;
    case KeyUp:
        MoveCaretVertically(-1);
        break;
    case KeyDown:
        MoveCaretVertically(1);
        break;
    case KeyDelete:
        DeleteAtCaret();
        break;
    default:
        break;
    }
}

void TextBox::MoveCaretLeft()
{
    // From the after state, Left only moves the caret to before the same character.
    if (caretAfter_)
    {
        caretAfter_ = false;
        return;
    }
    if (caretIndex_ <= 0)
        return;
    // From a line's first character to after the previous line's last.
    const std::int32_t line = FindLine(caretIndex_);
    // For example, caret 20 at the start of a line that begins at 20 moves to 19, marked after.
    if (line >= 0 && caretIndex_ == lines_[line].first)
        caretAfter_ = true;
    caretIndex_ -= 1;
    SyncCaret();
}

void TextBox::MoveCaretRight()
{
    const std::int32_t line = FindLine(caretIndex_);
    if (line < 0)
        return;
    // At a line's last character, and when that character is not a newline, the first Right only
    // moves the caret after it.
    if (caretIndex_ == lines_[line].last && !caretAfter_ && caretPosition_.Char() != u'\n')
    {
        caretAfter_ = true;
        return;
    }
    // The caret never moves past the document's last index.
    if (caretIndex_ >= LastIndex())
        return;
    caretAfter_ = false;
    caretIndex_ += 1;
    SyncCaret();
}

void TextBox::MoveCaretVertically(std::int32_t step)
{
    if (caretLine_ < 0)
        return;
    const std::int32_t target = caretLine_ + step;
    if (target < 0 || target >= static_cast<std::int32_t>(lines_.size()))
        return;
    // Aims one pixel above the target line's scrolled bottom, at the caret window's x, converted
    // to screen, and hit-tests that point.
    const Point point = ClientToScreen(Point(caret_.GetPosition().x, lines_[target].bottom - scroll_.y - 1));
    SetCaretFromPoint(point.x, point.y);
}

void TextBox::DeleteAtCaret()
{
    // The character the caret stands before.
    MarkupPosition target = caretPosition_;
    if (caretAfter_)
        target.Advance(1);
    // When the position cannot settle on a character, nothing is deleted.
    if (!target.Settle())
        return;
    const WideString& text = target.node->GetText();
    // Removes the one character at the offset: for "abcd" at offset 1 this gives "a" + "cd"; at
    // offset 0, before is empty.
    const WideString before = target.offset > 0 ? text.Substring(0, target.offset - 1) : WideString();
    const WideString after = text.Substring(target.offset + 1, text.Length() - 1);
    // Only the node's text changes here; OnEvent schedules the update after HandleKey returns.
    target.node->SetText(before + after);
}
