#include "editing/text/TextPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/fonts/FontList.h"
#include "document/layers/Cruiser.h"
#include "document/text/TextCodes.h"
#include "document/undo/UndoFixture.h"
#include "document/undo/UndoPerform.h"
#include "editing/shapes/RenderPng.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/text/CText.h"
#include "document/view/CanvasTransforms.h"
#include "editing/text/DTRenderers.h"
#include "platform/dnd/Scrap.h"

namespace {

CScanConverterBase* Converter() {
    if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
    return the_scan_converter;
}

CPixel Pixel(UInt32 v) {
    CPixel p;
    p.Put(v);
    return p;
}

// One text layer with its placement in a document of its own, the text undo service installed.
class TextLayout : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        Converter();
        MakeSharedDTBezierEvaluator();
        fonts = std::make_unique<CFontList>(TFontList::GetFontList(), Converter());
        sans = fonts->LoadFont("DejaVu Sans");
        ASSERT_TRUE(sans && sans->Name() == "DejaVu Sans");
        doc = Doc(200, 300, 0x00FFFFFF);
        install_text_undo_services();
        layer = new text_cruiser;
        layer->text = new CText;
        doc->AppendChild(layer);
        p = new CTextPlacement(layer->text, sans, Pixel(0), curve);
        layer->text->placement = p;
        p->layer = layer;
        p->InitBasePoint(Vector2D(0, 0));
    }
    void TearDown() override {
        // The document's disposal does not reach the text without the text layers' services.
        delete layer->text;
        layer->text = nullptr;
        p = nullptr;
        UndoTest::TearDown();
        fonts.reset();
    }
    void Type(const std::string& utf8, bool user = true) {
        const char* s = utf8.c_str();
        while (UInt32 c = GetNextChar(s)) {
            DTBounds r;
            ASSERT_EQ(p->AddAnotherCharacter(long(c), r, user), 1);
        }
    }
    float X(size_t i) const { return p->characters[i]->Position().x; }
    float Y(size_t i) const { return p->characters[i]->Position().y; }
    float W(size_t i) const { return p->characters[i]->GetWidth(); }

    std::unique_ptr<CFontList> fonts;
    CFont* sans = nullptr;
    canvas* doc = nullptr;
    text_cruiser* layer = nullptr;
    DTCurveTransformation curve;
    CTextPlacement* p = nullptr;
};

// Glyphs come from the platform font in placement units (36 to the em, y down from the
// baseline): "A" stands above its baseline, "O" is one outline holding its hole, a space has
// an advance and no outline, a line break has neither.
TEST_F(TextLayout, GlyphsAreNestedOrientedOutlinesOnTheBaseline) {
    Type("AO \r");
    ASSERT_EQ(p->characters.size(), 4u);
    DTBounds a;
    p->characters[0]->PlacementBounds(a);
    EXPECT_NEAR(a.bottom, 0.0f, 0.5f);
    EXPECT_NEAR(a.top, -0.73f * 36, 1.5f);  // the cap height of the face
    EXPECT_GT(W(0), 20.0f);
    EXPECT_LT(W(0), 36.0f);
    const std::vector<DTShape*>& o = p->characters[1]->Shapes();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0]->children.GetElemCount(), 1u);
    EXPECT_EQ(o[0]->BoundaryOrientation(), 0);
    EXPECT_EQ(o[0]->children[0]->BoundaryOrientation(), 1);
    EXPECT_EQ(o[0]->PtInside(Vector2D(X(1) + W(1) / 2, -13)), 0);  // in the hole
    EXPECT_TRUE(p->characters[2]->Shapes().empty());
    EXPECT_GT(W(2), 5.0f);
    EXPECT_TRUE(p->characters[2]->BoundsAfterCurveTransform().Null());
    EXPECT_EQ(W(3), 0.0f);
    // Every outline closes with record count a copy of record 0.
    for (DTShape* s : o) EXPECT_EQ(s->points[s->count].anchor, s->points[0].anchor);
}

// "A", a line break and "B" under each justification: each line is placed on the origin's x
// by its left end, its middle or its right end; the second baseline lies one leading below;
// the line break ends the first line.
TEST_F(TextLayout, TwoLinesUnderEachJustification) {
    Type("A\rB");
    for (char j : {0, 1, 2}) {
        SCOPED_TRACE(int(j));
        ASSERT_TRUE(p->SetHJust(j));
        const float a0 = X(0), a1 = X(0) + W(0), b0 = X(2), b1 = X(2) + W(2);
        const float anchorA = j == 0 ? a0 : j == 1 ? (a0 + a1) / 2 : a1;
        const float anchorB = j == 0 ? b0 : j == 1 ? (b0 + b1) / 2 : b1;
        EXPECT_NEAR(anchorA, 0.0f, 1e-4f);
        EXPECT_NEAR(anchorB, 0.0f, 1e-4f);
        EXPECT_EQ(Y(0), 0.0f);
        EXPECT_EQ(Y(2), 36.0f);
        EXPECT_NEAR(X(1), a1, 1e-4f);  // the line break at the end of its line
        EXPECT_EQ(p->caretPoint, Vector2D(X(2) + W(2), 36.0f));
    }
    // Any other value keeps the previous line's anchor: the first line's is then 0.
    ASSERT_TRUE(p->SetHJust(0));
    ASSERT_TRUE(p->SetHJust(3));
    EXPECT_NEAR(X(0), 0.0f, 1e-4f);
    ASSERT_TRUE(p->SetLeading(1.5f));
    EXPECT_EQ(Y(2), 54.0f);
}

// Tracking adds its 16.16 step after every glyph; kerning of a pair is applied between them,
// never before the first character nor after a line break.
TEST_F(TextLayout, KerningAndTrackingSpaceTheGlyphs) {
    Type("AV\rVA");
    const Fixed k = sans->GetKerningOffset('A', 'V');
    ASSERT_LT(k, 0);
    const float kern = float(std::trunc(double(k) * 36) / 65536);
    EXPECT_NEAR(X(1) - X(0), W(0) + kern, 1e-4f);
    EXPECT_NEAR(X(3), 0.0f, 1e-4f);  // after the break: no kerning with 'V'
    ASSERT_TRUE(p->SetTracking(0.1f));
    const double t = std::trunc(0.1 * 65536 + 0.5);
    const float step = float(std::trunc(t * 36) / 65536);
    EXPECT_NEAR(X(1) - X(0), W(0) + kern + step, 1e-4f);
    const Fixed k2 = sans->GetKerningOffset('V', 'A');
    EXPECT_NEAR(X(4) - X(3), W(3) + float(std::trunc(double(k2) * 36) / 65536) + step, 1e-4f);
    // Appending lays out incrementally and agrees with a full layout.
    Type("W");
    const float incremental = X(5);
    ASSERT_TRUE(p->UpdateProperties());
    EXPECT_NEAR(X(5), incremental, 1e-3f);
}

// Everything a character's glyph is, bit for bit: position, width, and every record, flag,
// bound and orientation of its outlines and their holes.
std::vector<UInt32> GlyphRecord(CCharacter* c) {
    std::vector<UInt32> r;
    auto words = [&](const void* p, size_t n) {
        const size_t at = r.size();
        r.resize(at + n / 4);
        std::memcpy(r.data() + at, p, n);
    };
    const Vector2D at = c->Position();
    const float w = c->GetWidth();
    words(&at, sizeof at);
    words(&w, sizeof w);
    std::function<void(DTShape*)> shape = [&](DTShape* s) {
        r.push_back(s->flags);
        r.push_back(UInt32(s->count) << 16 | UInt32(UInt16(s->orientation)));
        for (short i = 0; s->points && i <= s->count; ++i) {
            const TShapePoint& q = s->points[i];
            r.push_back(q.flags);
            for (const Vector2D* v : {&q.anchor, &q.c1, &q.c2}) words(v, sizeof *v);
        }
        words(&s->bounds, sizeof s->bounds);
        r.push_back(s->children.GetElemCount());
        for (UInt32 i = 0; i < s->children.GetElemCount(); ++i) shape(s->children[i]);
    };
    for (DTShape* s : c->Shapes()) shape(s);
    return r;
}

// Glyphs kept through a layout are those building them afresh would make: after each edit,
// every character equals itself after a change of font and back, which builds every glyph
// again, under each justification.
TEST_F(TextLayout, GlyphsKeptThroughLayoutsAreThoseBuiltAfresh) {
    CFont* serif = fonts->LoadFont("DejaVu Serif");
    ASSERT_TRUE(serif && serif != sans);
    Type("Painters mix\rcolour on a palette\rand lay a wash");
    auto all = [&] {
        std::vector<std::vector<UInt32>> g;
        for (CCharacter* c : p->characters) g.push_back(GlyphRecord(c));
        return g;
    };
    const struct {
        const char* edit;
        std::function<void()> make;
    } edits[] = {
        {"typed into the first line", [&] { p->SetCaretPos(4); Type("V"); }},
        {"typed into the second line", [&] { p->SetCaretPos(20); Type("AW"); }},
        {"a break typed", [&] { p->SetCaretPos(8); Type("\r"); }},
        {"deleted", [&] { p->SetCaretPos(6); ASSERT_TRUE(p->DeleteLastCharacter(true)); }},
        {"tracking", [&] { ASSERT_TRUE(p->SetTracking(0.05f)); }},
        {"leading", [&] { ASSERT_TRUE(p->SetLeading(1.25f)); }},
        {"a selection replaced", [&] { p->SetSelection(2, 15); Type("x"); }},
    };
    for (char j : {0, 1, 2}) {
        ASSERT_TRUE(p->SetHJust(j));
        for (const auto& e : edits) {
            SCOPED_TRACE(std::string(e.edit) + " justified " + std::to_string(j));
            e.make();
            const auto kept = all();
            p->SetFont(serif);
            p->SetFont(sans);
            EXPECT_EQ(kept, all());
        }
    }
}

// Typing, deleting, cutting, pasting and clearing are each undone and redone through the undo
// store; a selection ending before its start is ordered first.
TEST_F(TextLayout, EditsAreUndoneAndRedone) {
    Type("abc");
    Type("d");
    EXPECT_EQ(p->GetText(), "abcd");
    undo(false);
    EXPECT_EQ(p->GetText(), "abc");
    redo();
    EXPECT_EQ(p->GetText(), "abcd");

    ASSERT_TRUE(p->DeleteLastCharacter(true));
    EXPECT_EQ(p->GetText(), "abc");
    undo(false);
    EXPECT_EQ(p->GetText(), "abcd");
    redo();
    EXPECT_EQ(p->GetText(), "abc");

    p->SetSelection(3, 1);  // backwards
    p->Cut();
    EXPECT_EQ(p->GetText(), "a");
    undo(false);
    EXPECT_EQ(p->GetText(), "abc");
    redo();
    EXPECT_EQ(p->GetText(), "a");

    p->SetCaretPos(0);
    ASSERT_TRUE(p->PasteInner("xy\rz"));
    EXPECT_EQ(p->GetText(), "xy\rza");
    undo(false);
    EXPECT_EQ(p->GetText(), "a");
    redo();
    EXPECT_EQ(p->GetText(), "xy\rza");

    p->SetSelection(1, 4);
    p->Clear();
    EXPECT_EQ(p->GetText(), "xa");
    undo(false);
    EXPECT_EQ(p->GetText(), "xy\rza");
    EXPECT_EQ(Y(3), 36.0f);  // laid out again after the restoring

    // Typing over a selection is one record: the selection comes back with one undo.
    p->SetSelection(0, 2);
    Type("Q");
    EXPECT_EQ(p->GetText(), "Q\rza");
    undo(false);
    EXPECT_EQ(p->GetText(), "xy\rza");
    redo();
    EXPECT_EQ(p->GetText(), "Q\rza");
}

// Copy puts UTF-8 on the clipboard and paste takes it back as the same code points.
TEST_F(TextLayout, UnicodeRoundTripsThroughTheClipboard) {
    Type("\xC3\xA9\xE2\x82\xAC\xD0\x96");  // é € Ж
    ASSERT_EQ(p->characters.size(), 3u);
    EXPECT_EQ(p->characters[0]->Code(), 0xE9);
    EXPECT_EQ(p->characters[1]->Code(), 0x20AC);
    EXPECT_EQ(p->characters[2]->Code(), 0x416);
    p->SelectAll();
    p->Copy();
    ScrapRef scrap = nullptr;
    Size size = 0;
    ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
    ASSERT_EQ(GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size), noErr);
    EXPECT_EQ(size, 7);
    p->SetCaretPos(3);
    p->Paste();
    EXPECT_EQ(p->GetText(), "\xC3\xA9\xE2\x82\xAC\xD0\x96\xC3\xA9\xE2\x82\xAC\xD0\x96");
    EXPECT_EQ(p->characters.size(), 6u);
}

// The text never passes its byte limit: a character or a paste that would is refused whole,
// before any undo record is written.
TEST_F(TextLayout, EditsPastTheByteLimitAreRefusedWithoutRecords) {
    ASSERT_TRUE(p->PasteInner(std::string(kTextByteLimit - 1, 'x').c_str()));
    EXPECT_EQ(p->ByteCount(), kTextByteLimit - 1);
    DTBounds r;
    EXPECT_EQ(p->AddAnotherCharacter(0xE9, r, true), -1);  // two bytes do not fit
    EXPECT_EQ(p->ByteCount(), kTextByteLimit - 1);
    undo_stack_entry* newest = Newest(doc);
    EXPECT_FALSE(p->PasteInner("ab"));
    EXPECT_EQ(Newest(doc), newest);
    EXPECT_EQ(p->AddAnotherCharacter('y', r, true), 1);
    EXPECT_EQ(p->ByteCount(), kTextByteLimit);
    EXPECT_FALSE(p->AddCarriageReturn(true));
    // Replacing a selection frees its bytes first.
    p->SetSelection(0, 2);
    EXPECT_TRUE(p->PasteInner("\xC3\xA9"));
    EXPECT_EQ(p->ByteCount(), kTextByteLimit);
}

// The caret stands before the character at its index, the arrows move it and collapse a
// selection, a point finds the nearest caret index, and words are the runs between spaces and
// line breaks.
TEST_F(TextLayout, CaretMovesAndWordsSelect) {
    EXPECT_EQ(p->FindInsertionPoint(Vector2D(50, 50)), 0u);
    Type("ab cd\ref");
    EXPECT_EQ(p->caretPoint, Vector2D(X(7) + W(7), 36.0f));
    p->MoveCaret(28);
    EXPECT_EQ(p->selStart, 7u);
    EXPECT_EQ(p->caretPoint, p->characters[7]->Position());
    p->SetSelection(5, 2);
    p->MoveCaret(28);  // collapses to the start and moves no further
    EXPECT_EQ(p->selStart, 5u);
    EXPECT_EQ(p->selEnd, 5u);
    p->SetCaretPos(0);
    p->MoveCaret(28);
    EXPECT_EQ(p->selStart, 0u);
    EXPECT_TRUE(p->caretVisible);
    // The caret blinks only when its tick has come, and never over a selection.
    p->BlinkCaret();
    EXPECT_TRUE(p->caretVisible);
    p->nextBlinkTick = 0;
    p->BlinkCaret();
    EXPECT_FALSE(p->caretVisible);
    EXPECT_GT(p->nextBlinkTick, 0u);
    p->SetSelection(0, 2);
    p->nextBlinkTick = 0;
    p->BlinkCaret();
    EXPECT_FALSE(p->caretVisible);
    p->SetCaretPos(0);

    EXPECT_EQ(p->FindInsertionPoint(Vector2D(X(1) + 1, -3)), 1u);
    EXPECT_EQ(p->FindInsertionPoint(Vector2D(X(7) + W(7) + 5, 40)), 8u);  // past the end
    EXPECT_EQ(p->FindInsertionPoint(Vector2D(500, 0)), 5u);  // the line break ending line one
    const float tie = (X(0) + X(1)) / 2;
    EXPECT_EQ(p->FindInsertionPoint(Vector2D(tie, 0)), 0u);  // the earlier wins a tie

    struct Word {
        unsigned index, start, end;
    } words[] = {{0, 0, 2}, {1, 0, 2}, {2, 0, 2}, {3, 3, 5}, {5, 3, 5}, {6, 6, 8}, {8, 6, 8}};
    for (const Word& w : words) {
        unsigned s = 99, e = 99;
        p->WordSearch(w.index, s, e);
        EXPECT_EQ(s, w.start) << w.index;
        EXPECT_EQ(e, w.end) << w.index;
    }
}

// A click places the caret, a second click near it soon after selects the word (the space
// selects the word ending at it), a drag extends, a shift-click moves the nearer end, and a
// press outside the text box does nothing.
TEST_F(TextLayout, ClicksDragsAndShiftClicksSelect) {
    Type("one two three");
    auto still = [](Vector2D&) { return false; };
    EXPECT_FALSE(p->SelectionDown(Vector2D(0, 200), false, still));
    const Vector2D inTwo(X(5) + 1, -5);
    ASSERT_TRUE(p->SelectionDown(inTwo, false, still));
    EXPECT_EQ(p->selStart, 5u);
    EXPECT_EQ(p->selEnd, 5u);
    ASSERT_TRUE(p->SelectionDown(inTwo, false, still));
    EXPECT_EQ(p->selStart, 4u);
    EXPECT_EQ(p->selEnd, 7u);
    // The space after "one" selects "one".
    ASSERT_TRUE(p->SelectionDown(Vector2D(X(3) + 1, -5), false, still));
    ASSERT_TRUE(p->SelectionDown(Vector2D(X(3) + 1, -5), false, still));
    EXPECT_EQ(p->selStart, 0u);
    EXPECT_EQ(p->selEnd, 3u);

    p->lastClickTick = 0;
    std::vector<Vector2D> path = {Vector2D(X(6), -5), Vector2D(X(10), -5)};
    size_t step = 0;
    auto drag = [&](Vector2D& at) {
        if (step == path.size()) return false;
        at = path[step++];
        return true;
    };
    ASSERT_TRUE(p->SelectionDown(Vector2D(X(2), -5), false, drag));
    EXPECT_EQ(p->selStart, 2u);
    EXPECT_EQ(p->selEnd, 10u);
    ASSERT_TRUE(p->SelectionDown(Vector2D(X(8), -5), true, still));  // nearer the end
    EXPECT_EQ(p->selStart, 2u);
    EXPECT_EQ(p->selEnd, 8u);
    ASSERT_TRUE(p->SelectionDown(Vector2D(X(12), -5), true, still));  // past the end
    EXPECT_EQ(p->selStart, 2u);
    EXPECT_EQ(p->selEnd, 12u);
}

// In a window the caret stands a screen pixel beyond its line: the second click of a double
// click redraws the caret the first one left, as well as the word it selects.
TEST_F(TextLayout, ADoubleClickRedrawsTheCaretItReplaces) {
    Type("one two three");
    CanvasTransforms window;
    const CFixedPoint2 anchor{0, 0};
    const Fixed identity[4] = {65536, 0, 0, 65536};
    window.Init(&anchor, &anchor, 2 * 65536, identity);
    layer->text->SetWindowTransforms(&window);
    auto still = [](Vector2D&) { return false; };
    const Vector2D atTwo(X(4) + 1, -5);
    p->lastClickTick = 0;
    ASSERT_TRUE(p->SelectionDown(atTwo, false, still));
    ASSERT_EQ(p->selStart, 4u);
    DTBounds caret;
    p->CalculateCaretBounds(&caret);
    p->TakeRedraw();
    ASSERT_TRUE(p->SelectionDown(atTwo, false, still));
    ASSERT_EQ(p->selEnd, 7u);
    const DTBounds drawn = p->TakeRedraw();
    EXPECT_LE(drawn.left, caret.left);
    EXPECT_LE(drawn.top, caret.top);
    EXPECT_GE(drawn.bottom, caret.bottom);
    layer->text->SetWindowTransforms(nullptr);
}

// The box of an empty text is the caret's line box one screen pixel wide, grown by three; a
// text ending in a line break takes in the empty line below; the display bounds hold caret,
// origin mark and glyphs.
TEST_F(TextLayout, TextBoxAndDisplayBounds) {
    DTBounds b;
    p->CalculatePlacementSpaceTextBounds(b);
    EXPECT_FLOAT_EQ(b.left, -3);
    EXPECT_FLOAT_EQ(b.right, 4);
    EXPECT_FLOAT_EQ(b.top, -27 - 3);
    EXPECT_FLOAT_EQ(b.bottom, 9 + 3);
    Type("Hi\r");
    p->CalculatePlacementSpaceTextBounds(b);
    EXPECT_FLOAT_EQ(b.bottom, 36 + 9 + 3);
    DTBounds display, text, caret, originMark;
    p->GetDisplayBounds(&display);
    p->GetTextBoundsNoBlur(text);
    p->CalculateCaretBounds(&caret);
    p->CalculateOriginBounds(&originMark);
    for (const DTBounds* part : {&text, &caret, &originMark}) {
        EXPECT_LE(display.left, part->left);
        EXPECT_GE(display.right, part->right);
        EXPECT_LE(display.top, part->top);
        EXPECT_GE(display.bottom, part->bottom);
    }
    EXPECT_FLOAT_EQ(caret.bottom - caret.top, 36);  // in no window
    // Deleting the trailing line break moves the last line up again.
    ASSERT_TRUE(p->DeleteLastCharacter(true));
    EXPECT_EQ(p->lineStart.y, 0.0f);
}

// Everything drawn: the glyphs through the placement, then the selection highlight, the
// caret, the origin mark and the text box, straight and along a curve path; written as PNGs.
TEST_F(TextLayout, BodiesAndOverlaysAreDrawn) {
    p->fTransform.Init(1.5f, 0.0f, 0.0f, 1.5f, 0.0f, 0.0f);
    curve.MoveBezier(Vector2D(50, 120));
    p->InvalidateCharacterBounds();
    ASSERT_TRUE(p->SetHJust(0));
    Type("Lumi\rvar");
    ASSERT_TRUE(p->UpdateProperties());
    CRect whole(0, 0, 200, 300);
    DTAffine2D view;
    view.InitIdent();
    std::vector<UInt32> pixels(200 * 300);
    auto draw = [&](const std::string& name) {
        std::fill(pixels.begin(), pixels.end(), 0x00FFFFFFu);
        const Rect all{0, 0, 200, 300};
        EXPECT_TRUE(layer->text->Render(view, pixels.data(), 300, 200, all, false));
        EXPECT_TRUE(layer->text->RenderSelection(view, pixels.data(), 300, 200, all));
        CPicture picture;
        picture.Init(200, 300, reinterpret_cast<CPixel*>(pixels.data()));
        SaveRender(name, picture);
        int ink = 0, highlight = 0, overlay = 0;
        for (short y = 0; y < 200; ++y)
            for (short x = 0; x < 300; ++x) {
                const UInt32 v = picture.RowPointer(y)[x].Get() & 0xFFFFFF;
                ink += v == 0;
                highlight += v == 0xFFC000;
                overlay += (v & 0xFF) > 0x80 && ((v >> 16) & 0xFF) < 0xE0 && v != 0xFFC000 &&
                           ((v >> 16) & 0xFF) == ((v >> 8) & 0xFF);
            }
        EXPECT_GT(ink, 200) << name;
        EXPECT_GT(overlay, 50) << name;
        return highlight;
    };
    p->SetSelection(1, 3);
    EXPECT_GT(draw("text-straight-selection"), 100);
    p->SetCaretPos(4);
    p->InitCaretBlink();
    EXPECT_EQ(draw("text-straight-caret"), 0);
    ASSERT_TRUE(curve.SetCurveMode(1));
    p->InvalidateCharacterBounds();
    p->SetSelection(5, 8);
    EXPECT_GT(draw("text-curve-selection"), 50);
    // A clip in the buffer: only its pixels change, at their own places.
    std::vector<UInt32> whole_drawn = pixels;
    std::fill(pixels.begin(), pixels.end(), 0x00FFFFFFu);
    const Rect right_half{0, 150, 200, 300};
    EXPECT_TRUE(layer->text->Render(view, pixels.data(), 300, 200, right_half, false));
    EXPECT_TRUE(layer->text->RenderSelection(view, pixels.data(), 300, 200, right_half));
    int changed_left = 0, differing_right = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const UInt32 v = pixels[size_t(y) * 300 + x] & 0xFFFFFF;
            if (x < 150) changed_left += v != 0xFFFFFF;
            else differing_right += v != (whole_drawn[size_t(y) * 300 + x] & 0xFFFFFF);
        }
    EXPECT_EQ(changed_left, 0);
    EXPECT_EQ(differing_right, 0);
}

// Shown in a window at 200 %, the caret's bounds reach half a document pixel (one screen pixel)
// beyond its line, the text box three screen pixels beyond the lines, and the display bounds
// take in the text box and the path's handles.
TEST_F(TextLayout, InAWindowBoundsReachScreenPixelsFurther) {
    Type("Hi");
    DTBounds caret, box, display;
    p->CalculateCaretBounds(&caret);
    EXPECT_FLOAT_EQ(caret.bottom - caret.top, 36);
    CanvasTransforms window;
    const CFixedPoint2 anchor{0, 0};
    const Fixed identity[4] = {65536, 0, 0, 65536};
    window.Init(&anchor, &anchor, 2 * 65536, identity);
    layer->text->SetWindowTransforms(&window);
    p->CalculateCaretBounds(&caret);
    EXPECT_FLOAT_EQ(caret.bottom - caret.top, 37);
    p->CalculatePlacementSpaceTextBounds(box);
    Vector2D a{X(0), -27}, b{X(1) + W(1), 9};
    EXPECT_FLOAT_EQ(box.left, a.x - 1.5f);
    EXPECT_FLOAT_EQ(box.bottom, b.y + 1.5f);
    p->GetDisplayBounds(&display);
    EXPECT_LE(display.left, box.left);
    EXPECT_GE(display.bottom, box.bottom);
    ASSERT_TRUE(curve.ToggleDrawHandle(true));
    DTBounds handles;
    curve.BezierPictureBounds(handles, 2);
    p->GetDisplayBounds(&display);
    EXPECT_LE(display.left, handles.left);
    EXPECT_GE(display.right, handles.right);
    layer->text->SetWindowTransforms(nullptr);
}

// A glyph the font cannot build shows its alert once: 4 while typing, 164 in a full layout,
// and again only after a new font; the character stays, the pen does not pass it.
TEST_F(TextLayout, MissingGlyphsAlertOnceUntilTheFontChanges) {
    static std::vector<short> alerts;
    alerts.clear();
    DocumentServices services = document_services();
    services.stop_alert = [](short n) -> short {
        alerts.push_back(n);
        return 1;
    };
    install_document_services(&services);
    gDisplayMessage = true;
    const std::string unbuildable = "\xF0\x9F\x98\x80";  // beyond the font's 16-bit codes
    Type("a" + unbuildable + unbuildable + "b");
    EXPECT_EQ(alerts, std::vector<short>{4});
    ASSERT_EQ(p->characters.size(), 4u);
    EXPECT_NEAR(X(3), X(0) + W(0), 1e-4f);
    ASSERT_TRUE(p->UpdateProperties());
    EXPECT_EQ(alerts, std::vector<short>{4});
    p->SetFont(sans);
    EXPECT_EQ(alerts, (std::vector<short>{4, 164}));
    ASSERT_TRUE(p->SetTracking(0.1f));
    EXPECT_EQ(alerts, (std::vector<short>{4, 164}));
    services.stop_alert = nullptr;
    install_document_services(&services);
}

// Each contour becomes a shape layer named after its character, its hole inside it, carrying
// the composite method; the shadow's lie at the shadow offset in the shadow's colour.
TEST_F(TextLayout, ContoursBecomeShapeLayers) {
    Type("O:");
    p->fMethod = 5;
    p->fShadowMethod = 3;
    p->SetShadowColor(Pixel(0x00FF0000));
    p->SetShadowOpacity(0.5f);
    cruiser_group* body = make_empty_cruiser_group(nullptr, TKVStringUTF8("body"));
    cruiser_group* shadow = make_empty_cruiser_group(nullptr, TKVStringUTF8("shadow"));
    ASSERT_TRUE(body && shadow);
    EXPECT_EQ(p->GenerateShapesBody(doc, body), 0);
    EXPECT_EQ(p->GenerateShapesShadow(doc, shadow), 0);
    std::vector<shape*> made, shadows;
    for (queue* q = body->children.next; q != &body->children; q = q->next)
        made.push_back(static_cast<shape*>(cruiser::FromLink(q)));
    for (queue* q = shadow->children.next; q != &shadow->children; q = q->next)
        shadows.push_back(static_cast<shape*>(cruiser::FromLink(q)));
    ASSERT_EQ(made.size(), 3u);  // the "O" and the two dots of ":"
    ASSERT_EQ(shadows.size(), 3u);
    const std::string o = made[0]->name.StrGet();
    EXPECT_EQ(o.substr(o.size() - 1), "O");
    EXPECT_EQ(std::string(made[2]->name.StrGet()).back(), ':');
    EXPECT_FALSE(emptyqueue(&made[0]->members));  // the hole
    for (shape* s : made) EXPECT_EQ((s->flags >> 20) & 0x3F, 5u);
    for (shape* s : shadows) {
        EXPECT_EQ((s->flags >> 20) & 0x3F, 3u);
        EXPECT_EQ(s->fill_color & 0xFFFFFF, 0xFF0000u);
    }
    EXPECT_NEAR(made[0]->fixed_bounds.min_x + 4 * 65536, shadows[0]->fixed_bounds.min_x, 2);
    EXPECT_NEAR(made[0]->fixed_bounds.min_y + 4 * 65536, shadows[0]->fixed_bounds.min_y, 2);
    // The glyphs keep their own colour.
    EXPECT_EQ(p->characters[0]->Shapes()[0]->fillColor.Get() & 0xFFFFFF, 0u);
    dispose_cruiser(body);
    dispose_cruiser(shadow);
}

// A placement that maps to no finite numbers under a bending curve mode: hit tests, box bounds
// and the box outline stop at once instead of halving edges without end.
TEST_F(TextLayout, NonFiniteMappingsNeverSubdivide) {
    Type("ab");
    ASSERT_TRUE(curve.SetCurveMode(3));
    p->fTransform.Init(NAN, 0.0f, 0.0f, INFINITY, 0.0f, 0.0f);
    p->InvalidateCharacterBounds();
    EXPECT_FALSE(p->PointInsideTextBox(Vector2D(1, 1)));
    DTAffine2D view;
    view.InitIdent();
    DTBounds b;
    p->CalculateTextBoxBounds(&b, view);
    EXPECT_TRUE(b.Null());
    CRect whole(0, 0, 20, 20);
    CPicture picture(&whole);
    picture.Fill(Pixel(0x00FFFFFF));
    p->RenderTextBoundsIntoPicture(&picture, whole, view);
    EXPECT_EQ(picture.RowPointer(10)[10].Get() & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
