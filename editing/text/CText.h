#pragma once

#include <string>

#include "LumivarRIPLib/Source/CPixel.h"
#include "document/DocumentServices.h"
#include "editing/text/DTCurve.h"
#include "editing/text/Vector2D.h"
#include "platform/core/MacTypes.h"

// The text of a text layer: its laid-out characters (the placement, which edits them, keeps
// the caret and the selection and renders them), the path they follow, their font and colours,
// the layer and the document it is shown in, and the document window's transforms. As yet it
// has none of the size, angle, blur or shadow settings of a text layer: its characters stand
// 24 points high on a straight baseline. Main thread only.
class CFont;
class CTextPlacement;
class CanvasTransforms;
class canvas;
class cruiser;
class text_cruiser;
struct GrafPort;

class CText {
public:
    // A text without characters of its own (no placement): edits do nothing.
    CText() = default;
    // A text whose first baseline starts at the document point origin, laid out in font (none:
    // the interface font), shown through the window transforms (none: not in a window).
    CText(text_cruiser* layer, canvas* doc, CanvasTransforms* transforms, const Vector2D& origin,
          CFont* font, const CPixel& colour);
    virtual ~CText();
    CText(const CText&) = delete;
    CText& operator=(const CText&) = delete;
    bool HasFailed() const { return failed; }

    // Typing (user edits are undoable), through the placement.
    bool InsertCharacter(UInt32 code, bool user);
    bool InsertCarriageReturn(bool user);
    // False when nothing was deleted.
    bool DeleteCharacter(bool user);
    void MoveCaret(char key);
    // The caret one character further (29) or back (28) with the other end of the selection kept.
    void ExtendSelection(char key);
    // A press at a document point: false outside the text box, else follows the mouse in port
    // until the button is released; shift (modifier bit 0x200) extends the selection.
    bool SelectionDown(const Vector2D& point, UInt32 modifiers, GrafPort* port);
    void BlinkCaret();
    std::string GetText() const;

    CFont* GetFont() const { return font; }
    text_cruiser* GetLayer() const { return layer; }
    canvas* GetCanvas() const { return doc; }
    short GetCurveMode() const { return curve.GetCurveMode(); }
    // The document window's transforms, or null when the text is not shown in one.
    const CanvasTransforms* GetWindowTransforms() const { return transforms; }
    void SetWindowTransforms(CanvasTransforms* t) { transforms = t; }

    // The text's fill and shadow colours, owned by the text; its slant and width ratio.
    CPixel* GetFill() { return &fill; }
    CPixel* GetShadowFill() { return &shadowFill; }
    double GetSlant() const { return slant; }
    double GetRatio() const { return ratio; }

    // Document bounds of everything the text may paint.
    void GetDisplayBounds(DTBounds& out) const;
    // The layer's rectangle from the display bounds (unchanged when they are empty).
    void UpdateFloaterBounds();
    // Draws that part of the document into its window at once.
    void DrawBounds(const DTBounds& b);

    // Text and shadow, or the editing overlays (caret, selection, origin mark, text box), into
    // a row-major buffer of width × height pixels; t maps the document to the buffer, clip is
    // in buffer pixels.
    bool Render(const DTAffine2D& t, UInt32* pixels, int width, int height, const Rect& clip,
                bool flag);
    bool RenderSelection(const DTAffine2D& t, UInt32* pixels, int width, int height,
                         const Rect& clip);

    CPixel fill{0};
    CPixel shadowFill{0};
    float slant = 0.0f;
    float ratio = 1.0f;
    // The laid-out characters with their glyphs, when the text has them; owned.
    CTextPlacement* placement = nullptr;
    DTCurveTransformation curve;

private:
    void Edited();

    text_cruiser* layer = nullptr;
    canvas* doc = nullptr;
    CanvasTransforms* transforms = nullptr;
    CFont* font = nullptr;
    bool failed = false;
};

// A new text layer whose text starts at the 16.16 document point (x, y), not yet in the
// document; null when it cannot be made.
text_cruiser* new_text(Fixed x, Fixed y, canvas* doc, CanvasTransforms* transforms);

// Puts a new text layer on top of the document's layers as its selected floating layer, with an
// undo record that takes it out again, and draws it.
void link_new_text(canvas* doc, text_cruiser* layer);

void install_text_document_services(DocumentServices& s);
// Text layers drawn in the document's compositing and in its window (with the editing overlays
// while the text tool types into them).
struct CompositeServices;
void install_text_composite_services(CompositeServices& s);
// Undo and redo put text back into a text layer's placement, or take it out.
void install_text_undo_services();

// The document's text layer being typed into: its current layer when that is a selected text
// layer with its text, else null.
CText* text_tool_target(canvas* doc);
void text_tool_return(canvas* doc);
void delete_text_character(canvas* doc);
void text_arrow_key(canvas* doc, char arrow);
void text_arrow_key_select(canvas* doc, char arrow);
void insert_text_character(canvas* doc, UInt32 character);
// The idle step: the caret of the text being typed into with the text tool blinks.
void text_loop(canvas* doc);
