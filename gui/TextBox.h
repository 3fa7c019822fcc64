#pragma once
// A window that shows marked-up text with the bitmap fonts: the document is
// laid out in lines (lines end at newlines and before floating images, never
// at the window's width), cut to the window, and drawn as screen-space quads
// through the WindowManager: one mesh per font texture for the glyphs and
// one for their backgrounds. A caret follows clicks and the caret keys, a
// left-button drag selects text, and Delete removes the character after
// the caret.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Color.h"
#include "foundation/Status.h"
#include "gui/FrameWindow.h"
#include "gui/GuiMesh.h"
#include "gui/MarkupNode.h"
#include "gui/SkinnedWindow.h"

class Charset;
class Texture;

// The text box's caret: a 2 x 20 skinned window whose one-tile skin is
// built the first time it updates. The text box keeps it disabled, so it
// never updates and never shows.
class CaretWindow : public SkinnedWindow
{
public:
    CaretWindow();

    bool Update() override;
    using SkinnedWindow::Update;

private:
    bool skinBuilt_ = false;
};

class TextBox : public FrameWindow
{
public:
    // One laid-out line. Character indices number the measured characters
    // of the document (blanks included, newlines not); a line ended by a
    // newline without characters takes one index of its own; a line without
    // characters has (-1, -1).
    struct Line
    {
        MarkupPosition start;  // where the line's first run starts
        std::int32_t bottom = 0;
        std::int32_t height = 0;
        std::int32_t x = 0;      // where the line starts (right of a float)
        std::int32_t right = 0;  // where its last run ends
        std::int32_t first = -1;
        std::int32_t last = -1;
        std::int32_t Top() const { return bottom - height; }
    };

    // One drawn character, in screen pixels.
    struct Glyph
    {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
        char16_t character = 0;
        Charset* charset = nullptr;  // null: no charset covers the character
        std::uint32_t backgroundColor = 0;
        std::uint32_t textColor = 0;
        std::int32_t advance = 0;  // the character spacing after the glyph
    };

    // A line inside the view: its glyphs and the indices they draw.
    struct ShownLine
    {
        std::int32_t line = 0;        // index into the lines
        std::int32_t firstGlyph = 0;  // index into the glyphs
        std::int32_t glyphCount = 0;
        std::int32_t firstIndex = -1;  // the drawn character range, or the
        std::int32_t lastIndex = -1;   // line's own when it draws none
    };

    // One measured run: a word, a blank or an image.
    struct Run
    {
        MarkupPosition start;
        std::int64_t width = 0;
        std::int64_t height = 0;
        std::int32_t count = 0;  // measured characters
    };

    static const Color kSelectionText;        // (200, 0, 0)
    static const Color kSelectionBackground;  // (0, 0, 100)

    TextBox();
    ~TextBox() override;

    // Replaces the document by the parse of markup (keeping the default
    // style); the caret goes to the first character. Returns the parse result.
    bool SetMarkup(const WideString& markup);
    // With a node, replaces that node's text; without, shows text as it
    // stands (tags included).
    void SetText(const WideString& text, MarkupNode* node = nullptr);
    // The default style: the document root's, inherited by every node.
    void SetDefaultStyle(const TextStyle& style);
    const TextStyle& GetDefaultStyle() const { return document_->Style(); }
    MarkupNode& Document() { return *document_; }

    // Lays the document out again for the window's size.
    void Relayout();
    // Measures the next run from cursor and moves the cursor past it:
    // StatusOk a run; StatusOkStop a newline (consumed, empty run);
    // StatusFailStop the run ends because the next character does not fit
    // maxWidth; StatusFail no more text.
    Status MeasureRun(MarkupPosition& cursor, Run& run, std::int64_t maxWidth) const;
    // Places the lines for a window width x height.
    void LayoutLines(std::int32_t width, std::int32_t height);

    // The update: layout, glyphs and their quads; disarms the update once
    // the quads are written (a failure retries at the next draw).
    bool Update() override;
    using FrameWindow::Update;
    // Lays out, builds the glyph records and writes their quads: one mesh per
    // font texture for the glyphs, one for their backgrounds. Every quad is
    // cut to the window's clip. False when a mesh or a lock failed.
    bool FillGeometry();
    // Rebuilds the layout and the glyph records of what the window shows.
    bool BuildGlyphs();

    // Caret and selection.
    // The caret before (or with after, behind) the character of index.
    void SetCaretIndex(std::int32_t index, bool after);
    void SetCaret(std::int32_t line, std::int32_t index);
    void SetCaretFromPoint(std::int32_t x, std::int32_t y);
    bool PlaceCaret();
    void SyncCaret();
    std::int32_t GetCaretIndex() const { return caretIndex_; }
    bool IsCaretAfter() const { return caretAfter_; }
    const MarkupPosition& GetCaretPosition() const { return caretPosition_; }
    std::int32_t GetSelectionStart() const { return selectionStart_; }
    std::int32_t GetSelectionEnd() const { return selectionEnd_; }
    CaretWindow& Caret() { return caret_; }

    const std::vector<Line>& Lines() const { return lines_; }
    const std::vector<Glyph>& Glyphs() const { return glyphs_; }
    const std::vector<ShownLine>& ShownLines() const { return shownLines_; }
    std::int32_t GetWidest() const { return widest_; }
    std::int32_t GetTextHeight() const { return textHeight_; }
    const Point& GetScroll() const { return scroll_; }

    // Clicks place the caret and take the focus, drags select, keys move the
    // caret; then the frame window's handling.
    bool OnEvent(Event event) override;
    // A new kind gives every mesh back (they are made again at the next update).
    void SetAlphaSourceKind(std::int32_t kind);
    void SetAlphaSource(std::int32_t kind) override { SetAlphaSourceKind(kind); }
    // Gives the meshes back (a hidden box draws nothing), then hides.
    void Hide() override;
    // With alpha-source kind 1 the meshes take the new opacity at once.
    void SetOpacity(float opacity) override;

    // The meshes drawn now: one per font texture the shown text uses.
    std::int32_t GetGlyphMeshCount() const { return static_cast<std::int32_t>(glyphMeshes_.size()); }
    bool HasBackgroundMesh() const { return backgroundMesh_.HasMesh(); }

private:
    // The glyphs of one font texture: their mesh and how many triangles the
    // shown text gives it.
    struct GlyphMesh
    {
        Texture* texture = nullptr;
        std::unique_ptr<GuiMesh> mesh;
        std::int32_t triangles = 0;
        std::uint8_t* cursor = nullptr;  // where the next quad goes while locked
    };

    // Counts each texture's triangles, gives back the meshes of textures no
    // longer shown and makes or resizes the others and the background's.
    bool PrepareMeshes();
    bool PrepareGlyphMesh(GlyphMesh& glyphs);
    bool PrepareBackgroundMesh(std::int32_t triangles);
    GlyphMesh* FindGlyphMesh(const Texture* texture);
    void ReleaseMeshes();
    // Locks every block (false, with none left locked, when one fails).
    bool LockMeshes(std::uint8_t*& background);
    void UnlockMeshes();
    void WriteQuads(std::uint8_t* background);

    // The size of a character's glyph as laid out (scaled); a character no
    // charset covers takes the default charset's cell.
    static Point GlyphSize(const MarkupNode& node, std::int32_t index);
    // The first line (of the shown ones) whose drawn range holds index, or -1.
    std::int32_t FindShownLine(std::int32_t index) const;
    // The line whose character range holds index, or -1.
    std::int32_t FindLine(std::int32_t index) const;
    // The glyph records of one line inside the view.
    void BuildLineGlyphs(std::int32_t lineIndex, const Point& origin, std::int32_t width);
    void PlaceImage(MarkupNode& node, const Line& line, std::int64_t x);
    void HandleKey(std::int32_t scanCode);
    void MoveCaretLeft();
    void MoveCaretRight();
    void MoveCaretVertically(std::int32_t step);
    void DeleteAtCaret();
    void AttachImages();
    std::int32_t LastIndex() const;

    MaterialSet glyphMaterials_;
    MaterialSet backgroundMaterials_;
    std::unique_ptr<MarkupNode> document_;
    std::vector<Line> lines_;
    std::int32_t widest_ = 0;
    std::int32_t textHeight_ = 0;
    std::vector<Glyph> glyphs_;
    std::vector<ShownLine> shownLines_;
    CaretWindow caret_;
    Point scroll_;
    std::int32_t selectionStart_ = -1;
    std::int32_t selectionEnd_ = -1;
    std::int32_t caretIndex_ = 0;
    bool caretAfter_ = false;
    MarkupPosition caretPosition_;
    std::int32_t caretLine_ = -1;
    std::int32_t lastButton_ = 0;
    std::int32_t selectionAnchor_ = 0;
    std::vector<GlyphMesh> glyphMeshes_;
    GuiMesh backgroundMesh_{this};
};
