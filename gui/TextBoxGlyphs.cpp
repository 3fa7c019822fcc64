// Text box drawing: the glyph records of what the window shows.
#include <algorithm>
#include <limits>

#include "foundation/MathUtil.h"
#include "gui/TextBox.h"

bool TextBox::Update()
{
    // When the geometry fails, the frame window's update is skipped too.
    if (!FillGeometry())
        return false;
    return FrameWindow::Update();
}

bool TextBox::BuildGlyphs()
{
    Relayout();
    // Every image is disabled here; PlaceImage enables only those its lines reach, so images
    // scrolled out of view disappear.
    for (MarkupNode* node = document_->NextOfKind(MarkupNode::KindImage, true); node != nullptr;
         node = node->NextOfKind(MarkupNode::KindImage, false))
        node->GetImage()->SetEnabled(false);
    // The caret is parked off-screen before the glyphs are rebuilt, and PlaceCaret then places it
    // from the new records.
    caret_.SetPosition(-1000, -1000);

    glyphs_.clear();
    shownLines_.clear();
    Rect rect;
    Rect clip;
    GetAbsoluteRect(rect, clip);
    const Point origin(rect.x, rect.y);
    std::size_t line = 0;
    // Skips the lines that end above the view: with scroll.y 30 and line bottoms 20 and 40, the
    // first line is skipped and the second is shown cut.
    while (line < lines_.size() && lines_[line].bottom < scroll_.y)
        ++line;
    for (; line < lines_.size(); ++line)
    {
        const Line& shown = lines_[line];
        // The comparisons are made in 64 bits so that scroll plus size cannot overflow.
        if (shown.right < scroll_.x || std::int64_t{shown.x} > std::int64_t{scroll_.x} + rect.width ||
            shown.Top() >= std::int64_t{scroll_.y} + rect.height)
            break;
        BuildLineGlyphs(static_cast<std::int32_t>(line), origin, rect.width);
        // A line cut by the bottom edge is the last one shown.
        if (std::int64_t{shown.bottom} - scroll_.y > rect.height)
            break;
    }
    PlaceCaret();
    return true;
}

void TextBox::BuildLineGlyphs(std::int32_t lineIndex, const Point& origin, std::int32_t width)
{
    const Line& line = lines_[lineIndex];
    ShownLine shown;
    shown.line = lineIndex;
    shown.firstGlyph = static_cast<std::int32_t>(glyphs_.size());
    // The next line's start bounds this line's walk; the last line uses a default position.
    const MarkupPosition end =
        lineIndex + 1 < static_cast<std::int32_t>(lines_.size()) ? lines_[lineIndex + 1].start : MarkupPosition();
    const std::int64_t viewRight = std::int64_t{scroll_.x} + width;
    // Layout coordinates become screen coordinates by subtracting the scroll and adding the window
    // origin.
    const std::int32_t bottom = ClampToInt32(std::int64_t{line.bottom} - scroll_.y + origin.y);
    std::int64_t x = line.x;
    std::int32_t index = line.first;
    MarkupPosition position = line.start;
    while (position.SettleOnContent() && !(position == end))
    {
        MarkupNode& node = *position.node;
        if (node.GetKind() == MarkupNode::KindImage)
        {
            PlaceImage(node, line, x);
            // As measured: an image's run is its width alone, without CharSpace.
            x += node.GetImage()->GetSize().x;
            position = MarkupPosition{node.Next(), 0};
            continue;
        }
        const char16_t character = node.CharAt(position.offset);
        if (character == u'\n' || x >= line.right)
            break;
        const Point size = GlyphSize(node, position.offset);
        const TextStyle& style = node.Style();
        const std::int64_t right = x + size.x;
        bool cutRight = false;
        // Glyphs left of the view make no record, but x and index still advance so the indices
        // stay in step with the layout.
        if (right >= scroll_.x)
        {
            // With no selection (-1, -1) the test is always false.
            const bool selected = index >= selectionStart_ && index < selectionEnd_;
            Glyph glyph;
            glyph.left = ClampToInt32(x - scroll_.x + origin.x);
            glyph.bottom = bottom;
            glyph.top = ClampToInt32(std::int64_t{bottom} - size.y);
            glyph.right = ClampToInt32(std::int64_t{glyph.left} + size.x);
            glyph.character = character;
            glyph.charset = node.CharsetAt(position.offset);
            glyph.textColor = (selected ? kSelectionText : style.textColor).ToArgbPacked();
            glyph.backgroundColor = (selected ? kSelectionBackground : style.backgroundColor).ToArgbPacked();
            glyph.advance = style.charSpacing;
            glyphs_.push_back(glyph);
            if (shown.firstIndex < 0)
                shown.firstIndex = index;
            shown.lastIndex = index;
            // A glyph reaching the right edge is drawn and ends the line: with scroll.x 0 and
            // width 100, a glyph at 95 with width 8 ends at 103.
            cutRight = right >= viewRight;
        }
        x += size.x + std::int64_t{style.charSpacing};
        ++index;
        ++position.offset;
        if (cutRight)
            break;
    }
    shown.glyphCount = static_cast<std::int32_t>(glyphs_.size()) - shown.firstGlyph;
    // An empty shown line keeps the line's own range, (-1, -1) or the index of its newline.
    if (shown.glyphCount == 0)
    {
        shown.firstIndex = line.first;
        shown.lastIndex = line.last;
    }
    shownLines_.push_back(shown);
}

void TextBox::PlaceImage(MarkupNode& node, const Line& line, std::int64_t x)
{
    Window& image = *node.GetImage();
    const Point size = image.GetSize();
    // A float beside the text hangs from the line's top; other images stand on its bottom.
    const bool hangs = node.IsTextFloat() && (x == line.x || x + size.x == line.right);
    const std::int64_t y = hangs ? line.Top() : std::int64_t{line.bottom} - size.y;
    // Positioned by scroll only, without the screen origin that the glyphs add.
    image.SetPosition(ClampToInt32(x - scroll_.x), ClampToInt32(y - scroll_.y));
    image.SetEnabled(true);
}
