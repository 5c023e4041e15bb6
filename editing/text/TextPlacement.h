// The layout of a text object's characters in placement space (one em is 36 units, x along the
// baseline, y down; the first baseline starts at the origin): lines broken at code 13, spaced by
// the leading, with tracking and pair kerning, each line justified left, centred or right on the
// origin; appending and deleting at the end lay out incrementally, every other change lays out
// afresh. Also the editing of the text with its undo records, the caret and the selection, hit
// testing, the text's bounds and the editing overlays (caret, selection, origin mark, text box).
// Text is a run of Unicode code points; its UTF-8 form never exceeds kTextByteLimit bytes.
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "editing/text/CAALine.h"
#include "editing/text/CCharacter.h"
#include "editing/text/ObjectPlacement.h"

class CFont;
class canvas;
class cruiser;
class cruiser_group;

// Whether the next glyph that cannot be built shows its alert; a new font raises it again.
extern bool gDisplayMessage;

class CTextPlacement : public CObjectPlacement {
public:
    CTextPlacement(CText* text, CFont* font, const CPixel& colour, DTCurveTransformation& curve);
    ~CTextPlacement() override;

    void InitBasePoint(const Vector2D& p);
    bool SetVJust(char v);
    bool SetHJust(char h);
    void InitCaretBlink();
    void InvalidateCharacterBounds() override;
    void Dispose();

    // 1, or -1 when the character could not be added (or would take the text past its limit).
    int AddAnotherCharacter(long code, DTBounds& redraw, bool user);
    bool AddCarriageReturn(bool user);
    bool DeleteLastCharacter(bool user);
    void DeleteSelection();
    void SelectAll();
    void Clear();
    void Cut();
    void Copy();
    void Paste();
    // False, nothing changed, when the text would not fit.
    bool PasteInner(const char* text, bool user = true);
    // The text as UTF-8, at most kTextByteLimit bytes and a terminating 0.
    void GetText(char* buffer) const;
    std::string GetText() const;
    bool Empty() const { return characters.empty(); }
    // UTF-8 bytes of the text.
    size_t ByteCount() const;
    // The characters from index start (as many as text holds) taken out, or text put in there.
    void RemoveAt(unsigned start, const char* text);
    void InsertAt(unsigned start, const char* text);

    void SetFont(CFont* f);
    CFont* GetFont() const { return font; }
    bool SetLeading(float l);
    bool SetTracking(float t);
    void ColorChange(const CPixel& c);
    void SetOpacity(float o);
    bool FontChange(CFont*) { return true; }
    bool UpdateProperties();
    bool Rejustify(DTBounds& changed);

    // Caret, selection and hit testing.
    void RecomputeCaret();
    void GetSelection(unsigned& start, unsigned& end) const {
        start = selStart;
        end = selEnd;
    }
    void SetSelection(unsigned start, unsigned end);
    void SetCaretPos(unsigned index);
    void BlinkCaret();
    void MoveCaret(char key);
    unsigned FindInsertionPoint(const Vector2D& point) const;
    void WordSearch(unsigned index, unsigned& start, unsigned& end) const;
    static bool is_whitespace(long code) { return code == 32 || code == 13; }
    // A press at a document point: false outside the text box, else follows the mouse in port
    // until the button is released; shift (modifier bit 0x200) extends the selection.
    bool SelectionDown(const Vector2D& point, UInt32 modifiers, struct GrafPort* port);
    // The same with track giving the mouse's document point while the button is down (false
    // once it is released).
    bool SelectionDown(const Vector2D& point, bool shift,
                       const std::function<bool(Vector2D&)>& track);
    bool PointInsideTextBox(const Vector2D& point) const;
    static short FindCrossing(const Vector2D& point, const Vector2D& a, const Vector2D& b);
    void PITBTransformedLine(const Vector2D& point, short& crossings, const Vector2D& a,
                             const Vector2D& b, const DTFullTransform& t, int depth = 0) const;
    static bool Near(const Vector2D& a, const Vector2D& b);

    // Bounds.
    void GetTextBoundsNoBlur(DTBounds& out);
    void GetBoundsNoBlur(DTBounds& out) override { GetTextBoundsNoBlur(out); }
    void ExtendBoundsWithBlur(DTBounds& b, bool shadow) const { DefocusOutsize(&b, shadow); }
    void GetTextDisplayBounds(DTBounds& out);
    void GetShadowDisplayBounds(DTBounds& out);
    void CalculateCaretBounds(DTBounds* out) const;
    void CalculateCaretBoundsPoints(Vector2D& p1, Vector2D& p2, Vector2D& p3, Vector2D& p4) const;
    void CalculateOriginBounds(DTBounds* out) const;
    void CharRangeBounds(unsigned start, unsigned end, DTBounds* out) const;
    void CalculatePlacementSpaceTextBounds(DTBounds& out) const;
    void CalculateTextBoxBounds(DTBounds* out, const DTAffine2D& view) const;
    void CalculatePlacementBounds(DTBounds& out) const;
    void GetDisplayBounds(DTBounds* out);
    void TransformedLinePictureBounds(const Vector2D& a, const Vector2D& b,
                                      const DTFullTransform& t, const DTAffine2D& view,
                                      DTBounds& out, int depth = 0) const;
    void OneDatabasePixel(float& dx, float& dy) const override;

    // Overlays into a picture whose first pixel is clip's top-left (clip in view pixels).
    bool RenderSelectionIntoPicture(CPicture* picture, const CRect& clip, const DTAffine2D& view);
    void RenderCaretIntoPicture(CPicture* picture, const CRect& clip, const DTAffine2D& view);
    void RenderOriginIntoPicture(CPicture* picture, const CRect& clip, const DTAffine2D& view);
    void RenderTextBoundsIntoPicture(CPicture* picture, const CRect& clip, const DTAffine2D& view);
    void DrawTransformedLine(CAALine& line, const Vector2D& a, const Vector2D& b,
                             const DTFullTransform& t, const DTAffine2D& view, int depth = 0) const;

    // Rendering for the object placement.
    bool RenderIntoMask(const Vector2D& offset, CMask8* mask, const CRect& rect,
                        const DTAffine2D& view) override;
    bool RenderShadow(CPicture* picture, const CRect& rect, const DTAffine2D& view, bool layer,
                      bool special) override;
    void RenderShadowMask(CMask8* mask, const CRect& rect, const DTAffine2D& view) override;
    bool RenderBody(CPicture* picture, const CRect& rect, const DTAffine2D& view, bool layer,
                    bool special) override;
    void RenderBodyMask(CMask8* mask, const CRect& rect, const DTAffine2D& view) override;
    // Every character's contours as shape layers into group, with the body's composite method,
    // or the shadow's method, colour and opacity; 0.
    int GenerateShapesBody(canvas* doc, cruiser_group* group);
    int GenerateShapesShadow(canvas* doc, cruiser_group* group);

    // The area the last edits asked to redraw, in document pixels (emptied by the reader).
    DTBounds TakeRedraw();
    // The layer whose undo records the edits write; null writes none.
    cruiser* layer = nullptr;

    std::vector<CCharacter*> characters;  // owned
    bool caretVisible = false;
    signed char hJust = 0;
    signed char vJust = 2;
    float tracking = 0;
    float leading = 1;
    CFont* font;
    Vector2D origin{0, 0};
    Vector2D lineStart{0, 0};
    Vector2D pen{0, 0};
    Vector2D caretPoint{0, 0};
    UInt32 selStart = 0;
    UInt32 selEnd = 0;
    UInt32 nextBlinkTick = 0;
    Vector2D lastClickPoint{0, 0};
    UInt32 lastClickTick = 0;

private:
    float LineHeight() const { return 36.0f * leading; }
    float TrackingStep() const;
    float KerningStep(CFont* f, long a, long b) const;
    // The character's glyph at its position, its old contours let go; with reuse, a glyph that
    // is already as the build would make it is kept.
    bool BuildGlyph(CCharacter* c, bool reuse = false);
    CCharacter* NewCharacter();
    // The selection ordered: start ≤ end.
    void Ordered(unsigned& start, unsigned& end) const;
    std::string Codes(unsigned start, unsigned end) const;
    // The character's box (of the text box, the selection and hit tests) in placement space.
    void CharacterBox(size_t i, Vector2D corners[4]) const;
    DTFullTransform Default() const { return DTFullTransform(this, Vector2D(0, 0), origin); }
    DTFullTransform Based(const Vector2D& base) const {
        return DTFullTransform(this, Vector2D(0, 0), base);
    }
    bool Rigid() const;  // curve mode 2
    void DrawBounds(const DTBounds& b);
    void RemoveRange(unsigned start, unsigned end);
    void ExtendTo(unsigned h, unsigned& previous, unsigned anchor);
    // The caret's bounds, or the selection's when there is one.
    void CaretOrSelectionBounds(DTBounds* out) const;

    DTBounds fRedraw{1, 1, 0, 0};
};
