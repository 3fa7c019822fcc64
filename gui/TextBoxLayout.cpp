// Text box layout: runs measured from the document and placed in lines.
#include <algorithm>
#include <limits>

#include "foundation/MathUtil.h"
#include "gui/FontManager.h"
#include "gui/TextBox.h"

namespace
{

constexpr char16_t kNewline = u'\n';

bool IsBlank(char16_t unit)
{
    return unit == u' ' || unit == u'\t';
}

bool IsFloatingImage(const MarkupPosition& position)
{
    return position.node != nullptr && position.node->GetKind() == MarkupNode::KindImage &&
           position.node->IsTextFloat();
}

// Places measured runs in lines from the top down. Sums are 64-bit and
// stored saturated, whatever the spacings.
class LineBuilder
{
public:
    LineBuilder(std::vector<TextBox::Line>& lines, std::int32_t height, const MarkupPosition& start)
        : lines_(lines), noFloat_{0, height}, floatBox_(noFloat_), lineStart_(start)
    {
    }

    // The width the float takes from every line beside it.
    std::int64_t FloatWidth() const { return floatBox_.x; }
    std::int32_t Widest() const { return widest_; }

    void Add(const TextBox::Run& run)
    {
        lineHeight_ = std::max(lineHeight_, run.height);
        count_ = ClampToInt32(std::int64_t{count_} + run.count);
        x_ += run.width;
    }

    // A floating image starts a line; the text goes on right of it. One that
    // comes right of anything (text, or the room an earlier float takes
    // beside the line) ends the line first, down to that float's bottom, so
    // that it covers neither.
    void PlaceFloat(const TextBox::Run& run)
    {
        if (x_ > 0)
        {
            std::int64_t bottom = lineTop_ + lineHeight_;
            if (floatBox_.x > 0 && floatBox_.bottom > bottom)
                bottom = floatBox_.bottom;
            const std::int64_t spacing = RowSpacing();
            EndLine(false, bottom, run.start);
            lineStart_ = run.start;
            NextLine(spacing);
        }
        floatBox_ = Float{run.width, lineTop_ + run.height};
        lineX_ = 0;
        x_ = run.width;
    }

    // newline is the consumed newline's run; cursor stands after it.
    void EndAtNewline(const TextBox::Run& newline, const MarkupPosition& cursor)
    {
        const std::int64_t spacing = RowSpacing();
        EndLine(true, kOwnBottom, cursor);
        afterFinalNewline_ = cursor.node == nullptr;
        // After a final newline the last line starts right behind it.
        lineStart_ = afterFinalNewline_ ? MarkupPosition{newline.start.node, newline.start.offset + 1} : cursor;
        NextLine(spacing);
    }

    void EndDocument()
    {
        EndLine(false, kOwnBottom, MarkupPosition());
        // The line after a final newline is where typing would go on.
        if (afterFinalNewline_)
            lines_.back().first = lines_.back().last = nextIndex_;
    }

private:
    struct Float
    {
        std::int64_t x = 0;
        std::int64_t bottom = 0;
    };
    static constexpr std::int64_t kOwnBottom = std::numeric_limits<std::int64_t>::min();

    std::int64_t RowSpacing() const { return lineStart_.node != nullptr ? lineStart_.node->Style().rowSpacing : 0; }

    // The height of a line that holds nothing: a blank's in the style of
    // what follows, or the default charset's at the end of the document.
    static std::int64_t EmptyLineHeight(MarkupPosition next)
    {
        if (next.SettleOnContent())
        {
            const TextStyle& style = next.node->Style();
            const Charset* space = TheFontManager.FindCharset(u' ', style);
            Point scaled;
            return space != nullptr ? Point::Scale(scaled, space->GetCharSize(u' '), style.scale).y : 0;
        }
        const Charset* fallback = TheFontManager.GetDefaultCharset();
        return fallback != nullptr ? fallback->GetCharHeight() : 0;
    }

    // Ends the line at bottom, or with kOwnBottom at the bottom its content
    // gives it; next is where the document goes on.
    void EndLine(bool byNewline, std::int64_t bottom, const MarkupPosition& next)
    {
        widest_ = std::max(widest_, ClampToInt32(x_));
        if (bottom == kOwnBottom)
        {
            if (x_ == 0)
                bottom = lineTop_ + EmptyLineHeight(next);
            else if (lineHeight_ == 0)
                bottom = std::max(floatBox_.bottom, lineTop_);
            else
                bottom = lineTop_ + lineHeight_;
        }
        TextBox::Line line;
        line.start = lineStart_;
        line.bottom = ClampToInt32(bottom);
        line.height = ClampToInt32(std::int64_t{line.bottom} - ClampToInt32(lineTop_));
        line.x = ClampToInt32(lineX_);
        line.right = ClampToInt32(x_);
        if (count_ > 0)
        {
            line.first = nextIndex_;
            line.last = ClampToInt32(std::int64_t{nextIndex_} + count_ - 1);
            nextIndex_ = ClampToInt32(std::int64_t{nextIndex_} + count_);
        }
        else if (byNewline)
        {
            line.first = line.last = nextIndex_++;
        }
        lines_.push_back(line);
    }

    // Starts the line below the last one; spacing is the RowSpace of the
    // node where the ended line started.
    void NextLine(std::int64_t spacing)
    {
        lineTop_ = std::int64_t{lines_.back().bottom} + spacing;
        if (lineTop_ >= floatBox_.bottom)
            floatBox_ = noFloat_;
        x_ = lineX_ = floatBox_.x;
        lineHeight_ = 0;
        count_ = 0;
    }

    std::vector<TextBox::Line>& lines_;
    const Float noFloat_;
    Float floatBox_;
    MarkupPosition lineStart_;
    std::int64_t lineTop_ = 0;
    std::int64_t x_ = 0;
    std::int64_t lineX_ = 0;  // where the line starts
    std::int64_t lineHeight_ = 0;
    std::int32_t count_ = 0;  // characters in the line
    std::int32_t nextIndex_ = 0;
    std::int32_t widest_ = 0;
    bool afterFinalNewline_ = false;
};

}  // namespace

Point TextBox::GlyphSize(const MarkupNode& node, std::int32_t index)
{
    Point size;
    if (const Charset* charset = node.CharsetAt(index))
    {
        size = charset->GetCharSize(node.CharAt(index));
    }
    else if (const Charset* fallback = TheFontManager.GetDefaultCharset())
    {
        // Nothing covers the character: it keeps the place of a cell and draws nothing.
        size = Point(fallback->GetCharWidth(), fallback->GetCharHeight());
    }
    Point scaled;
    return Point::Scale(scaled, size, node.Style().scale);
}

Status TextBox::MeasureRun(MarkupPosition& cursor, Run& run, std::int64_t maxWidth) const
{
    run = Run();
    if (!cursor.SettleOnContent())
        return StatusFail;
    run.start = cursor;
    if (cursor.node->GetKind() == MarkupNode::KindImage)
    {
        const Point size = cursor.node->GetImage()->GetSize();
        run.width = size.x;
        run.height = size.y;
        cursor.node = cursor.node->Next();
        cursor.offset = 0;
        return StatusOk;
    }

    // A run that measured nothing yet: zero-width glyphs count as measured.
    auto isEmpty = [&run] { return run.width == 0 && run.count == 0; };
    for (;;)
    {
        const MarkupNode& node = *cursor.node;
        const std::int64_t spacing = node.Style().charSpacing;
        for (; cursor.offset < node.TextLength(); ++cursor.offset)
        {
            const char16_t character = node.CharAt(cursor.offset);
            if (character == kNewline)
            {
                if (!isEmpty())
                    return StatusOk;
                ++cursor.offset;
                cursor.SettleOnContent();
                return StatusOkStop;
            }
            const Point size = GlyphSize(node, cursor.offset);
            if (IsBlank(character))
            {
                if (!isEmpty())
                    return StatusOk;
                run.width = size.x + spacing;
                run.height = size.y;
                run.count = 1;
                ++cursor.offset;
                return StatusOk;
            }
            if (run.width + size.x > maxWidth)
            {
                if (!isEmpty())
                    return StatusFailStop;
                run.width = size.x;
                run.height = size.y;
                run.count = 1;
                ++cursor.offset;
                return StatusOk;
            }
            run.width += spacing + size.x;
            run.height = std::max<std::int64_t>(run.height, size.y);
            ++run.count;
        }
        // A word may go on in the next text node; an image ends it.
        if (!cursor.SettleOnContent() || cursor.node->GetKind() != MarkupNode::KindText)
            return isEmpty() ? StatusFail : StatusOk;
    }
}

void TextBox::Relayout()
{
    lines_.clear();
    const Point size = GetSize();
    LayoutLines(size.x, size.y);
    textHeight_ = lines_.empty() ? 0 : lines_.back().bottom;
}

void TextBox::LayoutLines(std::int32_t width, std::int32_t height)
{
    MarkupPosition cursor{document_.get(), 0};
    cursor.SettleOnContent();
    LineBuilder lines(lines_, height, cursor);
    Run run;
    for (;;)
    {
        const Status status = MeasureRun(cursor, run, std::int64_t{width} - lines.FloatWidth());
        if (status == StatusFail)
        {
            lines.EndDocument();
            break;
        }
        if (status == StatusOkStop)
            lines.EndAtNewline(run, cursor);
        else if (IsFloatingImage(run.start))
            lines.PlaceFloat(run);
        else
            lines.Add(run);
    }
    widest_ = lines.Widest();
    SyncCaret();
}
