#include "editing/text/CText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/Queue.h"
#include "core/fonts/FontList.h"
#include "document/undo/UndoFixture.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/pictures/DisplayBuffers.h"
#include "document/view/DrawPicture.h"
#include "tests/support/platform/TickClock.h"
#include "document/layers/Cruiser.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "editing/text/DTShape.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/FloaterPicking.h"
#include "document/undo/UndoServices.h"
#include "editing/text/TextFonts.h"
#include "platform/core/MacMemory.h"
#include "editing/text/TextPlacement.h"
#include "editing/text/TextSettings.h"

namespace {

// A new text layer stands at the whole pixel nearest the click, its first baseline there; what
// is typed goes into its placement, and the layer's rectangle grows over the glyphs.
TEST(CText, ANewTextLayerTakesTypingIntoItsLayout) {
    if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
    MakeSharedDTBezierEvaluator();
    CFontList* kept = the_font_list;
    auto fonts = std::make_unique<CFontList>(TFontList::GetFontList(), the_scan_converter);
    the_font_list = fonts.get();
    text_cruiser* layer = new_text(Fixed(100.5 * 65536), Fixed(20.25 * 65536), nullptr, nullptr);
    ASSERT_NE(layer, nullptr);
    CText* t = layer->text;
    ASSERT_TRUE(t && t->placement && !t->HasFailed());
    EXPECT_EQ(layer->origin_h, 101);
    EXPECT_EQ(layer->origin_v, 20);
    Vector2D centre;
    t->GetCenter(centre);
    EXPECT_EQ(centre.x, 101);
    EXPECT_EQ(centre.y, 20);
    EXPECT_EQ(t->GetLayer(), layer);
    EXPECT_NE(t->GetFont(), nullptr);
    EXPECT_FALSE(t->DeleteCharacter(true));
    for (UInt32 c : {UInt32('T'), UInt32(0xE9), UInt32(0x20AC)}) EXPECT_TRUE(t->InsertCharacter(c, false));
    EXPECT_TRUE(t->InsertCarriageReturn(false));
    EXPECT_EQ(t->GetText(), "T\xC3\xA9\xE2\x82\xAC\r");
    DTBounds glyphs;
    t->placement->GetTextBoundsNoBlur(glyphs);
    ASSERT_FALSE(glyphs.Null());
    EXPECT_LT(layer->bounds.left, glyphs.left);
    EXPECT_GT(layer->bounds.right, glyphs.right);
    EXPECT_LT(layer->bounds.top, 20 - 10);  // 24-point capitals stand over the baseline
    EXPECT_GT(layer->bounds.bottom, 20);
    EXPECT_NEAR(glyphs.left, 101, 3);
    EXPECT_TRUE(t->DeleteCharacter(false));
    EXPECT_EQ(t->GetText(), "T\xC3\xA9\xE2\x82\xAC");
    // Shift-arrows widen the selection from its ends.
    t->ExtendSelection(28);
    t->ExtendSelection(28);
    unsigned s, e;
    t->placement->GetSelection(s, e);
    EXPECT_EQ(s, 1u);
    EXPECT_EQ(e, 3u);
    delete layer->text;  // the layer's disposal reaches it only through the text services
    layer->text = nullptr;
    dispose_cruiser(layer);
    fonts.reset();
    the_font_list = kept;
}

// The fill and shadow colours are the text's own, changed in place through the addresses
// handed out; slant and width ratio read as the text holds them.
TEST(CText, FillsAreItsOwnAndSlantAndRatioReadBack) {
    CText t;
    EXPECT_EQ(t.GetFill(), &t.fill);
    EXPECT_EQ(t.GetShadowFill(), &t.shadowFill);
    EXPECT_NE(t.GetFill(), t.GetShadowFill());
    t.GetFill()->Put(0x00112233u);
    EXPECT_EQ(t.fill.Get(), 0x00112233u);
    EXPECT_DOUBLE_EQ(t.GetRatio(), 0.5);
    t.slant = 0.25f;
    t.ratio = 1.5f;
    EXPECT_DOUBLE_EQ(t.GetSlant(), 0.25);
    EXPECT_DOUBLE_EQ(t.GetRatio(), 1.5);
    // Without a layout, edits do nothing.
    EXPECT_TRUE(t.InsertCharacter('a', true));
    EXPECT_EQ(t.GetText(), "");
}

}  // namespace

namespace {

class TextIdle : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        DocumentServices s{};
        s.current_tool = &TextIdle::Tool;
        install_text_document_services(s);
        install_document_services(&s);
        if (!the_scan_converter) the_scan_converter = CScanConverter::Create();
        MakeSharedDTBezierEvaluator();
        kept = the_font_list;
        fonts = std::make_unique<CFontList>(TFontList::GetFontList(), the_scan_converter);
        the_font_list = fonts.get();
    }
    void TearDown() override {
        UndoTest::TearDown();
        fonts.reset();
        the_font_list = kept;
        tool = 15;
        text_settings = kept_settings;  // a drag of a handle takes the new size into the settings
    }
    CFontList* kept = nullptr;
    const text_settings_values kept_settings = text_settings;
    std::unique_ptr<CFontList> fonts;
    static short Tool() { return tool; }
    // A 400 x 300 document made current with undo, and a new text layer in it at (50, 100).
    text_cruiser* HandledLayer() {
        install_text_undo_services();
        canvas* doc = Doc(300, 400, 0xFFFFFFFF);
        if (!doc) return nullptr;
        canvas::main_buffer = doc;
        text_cruiser* layer = new_text(Fixed(50 << 16), Fixed(100 << 16), doc, nullptr);
        link_new_text(doc, layer);
        return layer;
    }
    static inline short tool = 15;
    // A text layer in doc at the whole document point (x, y), current, holding the text.
    static text_cruiser* Typed(canvas* doc, short x, short y, const char* text) {
        canvas::main_buffer = doc;
        text_cruiser* t = new_text(Fixed(x << 16), Fixed(y << 16), doc, nullptr);
        link_new_text(doc, t);
        t->text->ChangeText(text);
        return t;
    }
};

// At idle the caret of the text typed into with the text tool blinks once its time is up, and
// stays as it is under another tool or when the layer is not selected.
TEST_F(TextIdle, TheCaretBlinksOnlyUnderTheTextToolInTheSelectedTextLayer) {
    canvas* doc = Doc(64, 64, 0xFFFFFFFF);
    ASSERT_NE(doc, nullptr);
    TestSetTickCount(1000);
    text_cruiser* layer = new_text(Fixed(10 << 16), Fixed(30 << 16), doc, nullptr);
    ASSERT_TRUE(layer && layer->text && layer->text->placement);
    doc->AppendChild(layer);
    doc->floating_picture = layer;
    layer->selected = 1;
    CTextPlacement* p = layer->text->placement;
    p->InitCaretBlink();
    ASSERT_TRUE(p->caretVisible);
    text_loop(doc);
    EXPECT_TRUE(p->caretVisible);  // not yet its time
    struct Case { short tool; bool selected; bool blinks; };
    for (const Case c : {Case{15, true, true}, Case{15, true, true}, Case{3, true, false},
                         Case{15, false, false}}) {
        tool = c.tool;
        layer->selected = c.selected;
        const bool before = p->caretVisible;
        TestAdvanceTicks(40);
        text_loop(doc);
        EXPECT_EQ(p->caretVisible != before, c.blinks) << c.tool << " " << c.selected;
    }
    text_loop(nullptr);
    TestUseRealClock();
}

// A new text layer goes on top as the selected floating layer, the only one selected (the
// layers chosen before, in a group too, let go); Undo takes it out, Redo puts the same layer back.
TEST_F(TextIdle, MakingATextLayerIsUndone) {
    canvas* doc = Doc(64, 64, 0xFFFFFFFF);
    ASSERT_NE(doc, nullptr);
    for (const bool floating : {true, false}) {
        SCOPED_TRACE(floating ? "a current layer" : "none current");
        canvas* d = Doc(64, 64, 0xFFFFFFFF);
        ASSERT_NE(d, nullptr);
        layer* chosen = Layer(d, 4, 4, 0xFF000000);
        cruiser_group* group = make_empty_cruiser_group(nullptr, TKVStringUTF8("group"));
        layer* member = make_picture_scrap(4, 4, 0xFF000000);
        ASSERT_TRUE(chosen && group && member);
        d->AppendChild(group);
        group->AppendChild(member);
        chosen->selected = member->selected = 1;
        d->floating_picture = floating ? chosen : nullptr;
        text_cruiser* made = new_text(Fixed(10 << 16), Fixed(30 << 16), d, nullptr);
        ASSERT_NE(made, nullptr);
        link_new_text(d, made);
        EXPECT_EQ(d->floating_picture, made);
        EXPECT_TRUE(made->selected);
        EXPECT_FALSE(chosen->selected);
        EXPECT_FALSE(member->selected);
    }
    canvas::main_buffer = doc;
    text_cruiser* layer = new_text(Fixed(10 << 16), Fixed(30 << 16), doc, nullptr);
    ASSERT_NE(layer, nullptr);
    link_new_text(doc, layer);
    ASSERT_FALSE(emptyqueue(&doc->children));
    EXPECT_EQ(cruiser::FromLink(doc->children.previous), layer);
    EXPECT_EQ(doc->floating_picture, layer);
    EXPECT_TRUE(layer->selected);
    EXPECT_TRUE(bool(doc->changed));
    ASSERT_NE(Newest(doc), nullptr);
    EXPECT_EQ(Newest(doc)->name_token, 309);
    undo(false);
    EXPECT_TRUE(emptyqueue(&doc->children));
    redo();
    ASSERT_FALSE(emptyqueue(&doc->children));
    EXPECT_EQ(cruiser::FromLink(doc->children.previous), layer);
}


// An empty text layer left behind goes: just made, its making is taken back and forgotten;
// typed into and emptied, its deletion is a step that Undo takes back. A text layer with
// characters stays.
TEST_F(TextIdle, AnEmptyTextLayerGoesWhenEditingEnds) {
    canvas* doc = Doc(64, 64, 0xFFFFFFFF);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    text_cruiser* made = new_text(Fixed(10 << 16), Fixed(30 << 16), doc, nullptr);
    link_new_text(doc, made);
    delete_empty_text_floater(doc);
    EXPECT_TRUE(emptyqueue(&doc->children));
    EXPECT_EQ(doc->floating_picture, nullptr);
    EXPECT_EQ(Newest(doc), nullptr);

    text_cruiser* typed = new_text(Fixed(10 << 16), Fixed(30 << 16), doc, nullptr);
    link_new_text(doc, typed);
    insert_text_character(doc, 'a');
    delete_text_character(doc);
    ASSERT_TRUE(typed->text->Empty());
    delete_empty_text_floater(doc);
    EXPECT_TRUE(emptyqueue(&doc->children));
    undo(false);
    ASSERT_FALSE(emptyqueue(&doc->children));
    EXPECT_EQ(cruiser::FromLink(doc->children.next), typed);

    text_cruiser* kept = new_text(Fixed(20 << 16), Fixed(40 << 16), doc, nullptr);
    link_new_text(doc, kept);
    insert_text_character(doc, 'b');
    delete_empty_text_floater(doc);
    EXPECT_EQ(cruiser::FromLink(doc->children.previous), kept);
    EXPECT_EQ(doc->floating_picture, kept);
}

// The Edit menu's clipboard commands on the characters typed into: Copy changes nothing, Cut,
// Clear and Paste are one undo step each, and each rename the layer and fit its rectangle to
// what is left; without a text typed into they are not the text's.
TEST_F(TextIdle, CutCopyPasteAndClearActOnTheSelectedCharacters) {
    install_text_undo_services();
    canvas* doc = Doc(80, 160, 0xFFFFFFFF);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    EXPECT_FALSE(text_clipboard_edit(doc, TextClipboardEdit::kCut));
    text_cruiser* t = new_text(Fixed(10 << 16), Fixed(50 << 16), doc, nullptr);
    link_new_text(doc, t);
    for (UInt32 c : {'W', 'i', 'd', 'e'}) insert_text_character(doc, c);
    const short wide = short(t->bounds.right - t->bounds.left);
    EXPECT_FALSE(text_characters_selected(doc));
    t->text->ExtendSelection(28);
    t->text->ExtendSelection(28);
    ASSERT_TRUE(text_characters_selected(doc));
    const long steps = countqueue(&doc->undo_queue);
    ASSERT_TRUE(text_clipboard_edit(doc, TextClipboardEdit::kCopy));
    EXPECT_EQ(countqueue(&doc->undo_queue), steps);
    EXPECT_EQ(t->text->GetText(), "Wide");
    ASSERT_TRUE(text_clipboard_edit(doc, TextClipboardEdit::kCut));
    EXPECT_EQ(t->text->GetText(), "Wi");
    EXPECT_EQ(std::string(t->name), "Wi");
    EXPECT_LT(t->bounds.right - t->bounds.left, wide);
    EXPECT_EQ(countqueue(&doc->undo_queue), steps + 1);
    EXPECT_FALSE(text_characters_selected(doc));
    ASSERT_TRUE(text_clipboard_edit(doc, TextClipboardEdit::kPaste));
    ASSERT_TRUE(text_clipboard_edit(doc, TextClipboardEdit::kPaste));
    EXPECT_EQ(t->text->GetText(), "Widede");
    EXPECT_EQ(std::string(t->name), "Widede");
    EXPECT_GT(t->bounds.right - t->bounds.left, wide);
    EXPECT_EQ(countqueue(&doc->undo_queue), steps + 3);
    t->text->ExtendSelection(28);
    ASSERT_TRUE(text_clipboard_edit(doc, TextClipboardEdit::kClear));
    EXPECT_EQ(t->text->GetText(), "Wided");
    EXPECT_EQ(countqueue(&doc->undo_queue), steps + 4);
    undo(false);
    EXPECT_EQ(t->text->GetText(), "Widede");
    // Not selected, the layer is not typed into.
    t->selected = 0;
    EXPECT_FALSE(text_clipboard_edit(doc, TextClipboardEdit::kPaste));
    EXPECT_EQ(t->text->GetText(), "Widede");
}

// Shift-arrows grow the selection away from where it began and shrink it back toward there:
// the end that moves is the one away from the caret the selection started at.
TEST_F(TextIdle, ShiftArrowsMoveTheSelectionsFarEnd) {
    install_text_undo_services();
    canvas* doc = Doc(80, 240, 0xFFFFFFFF);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    text_cruiser* t = new_text(Fixed(10 << 16), Fixed(50 << 16), doc, nullptr);
    link_new_text(doc, t);
    for (UInt32 c : {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'}) insert_text_character(doc, c);
    struct Case {
        unsigned caret;
        std::vector<char> keys;
        std::vector<std::pair<unsigned, unsigned>> after;
    };
    const Case cases[] = {
        {5, {29, 29, 28}, {{5, 6}, {5, 7}, {5, 6}}},
        {5, {28, 28, 29}, {{4, 5}, {3, 5}, {4, 5}}},
        {5, {29, 28, 28}, {{5, 6}, {5, 5}, {4, 5}}},
        {0, {28, 29}, {{0, 0}, {0, 1}}},
        {10, {29, 28, 29}, {{10, 10}, {9, 10}, {10, 10}}},
        {5, {30, 31}, {{5, 5}, {5, 5}}},
    };
    for (const Case& c : cases) {
        t->text->placement->SetSelection(c.caret, c.caret);
        for (size_t i = 0; i < c.keys.size(); ++i) {
            text_arrow_key_select(doc, c.keys[i]);
            unsigned s, e;
            t->text->placement->GetSelection(s, e);
            EXPECT_EQ(std::make_pair(s, e), c.after[i]) << "caret " << c.caret << ", key " << i;
        }
    }
    // Selecting leaves the document as it was; moving the caret marks it changed.
    doc->changed = false;
    text_arrow_key_select(doc, 28);
    EXPECT_FALSE(doc->changed);
    text_arrow_key(doc, 28);
    EXPECT_TRUE(doc->changed);
}

// A track that reaches each of the document points in turn, then the release.
TextTrack points_track(std::vector<Vector2D> points) {
    auto at = std::make_shared<size_t>(0);
    return [points = std::move(points), at](Point& window, Vector2D& picture) {
        if (*at >= points.size()) return false;
        picture = points[(*at)++];
        window = Point{short(picture.y), short(picture.x)};
        return true;
    };
}

// Handle drags: scaling by a corner with Shift keeps the proportions of the wider side, an edge
// scales only its own share, a turn with Shift snaps to 45 degrees within 0 to 2 pi, an edge
// skew slants by the horizontal motion over the height, and a drag through the anchor that
// would give a negative size changes nothing. Each changing drag is one undo step that Undo
// takes back; one that changes nothing leaves none.
TEST_F(TextIdle, HandleDragsScaleTurnAndSkewFromThePress) {
    text_cruiser* layer = HandledLayer();
    ASSERT_NE(layer, nullptr);
    canvas* doc = canvas::main_buffer;
    for (UInt32 c : {'H', 'i'}) insert_text_character(doc, c);
    CText* t = layer->text;
    const Rect box{60, 40, 110, 140};  // 100 wide, 50 high
    auto reset = [&] {
        layer->bounds = box;
        t->SetPointSize(24);
        t->SetRatio(0.5f);
        t->SetAngle(0);
        t->SetSlant(0);
    };
    // Handle 6 (bottom-right) from (left + 100, top + 50) to (left + 200, top + 75) with Shift:
    // fx = 2, fy = 1.5 taken as 2.
    reset();
    ASSERT_TRUE(t->AdjustDown(Vector2D(140, 110), 6, 0x200, points_track({Vector2D(240, 135)})));
    EXPECT_FLOAT_EQ(t->GetPointSize(), 48);
    EXPECT_FLOAT_EQ(float(t->GetRatio()), 0.5f);
    // Handle 3 (top edge) doubles the height: the horizontal share s0 * r0 stays 12.
    reset();
    ASSERT_TRUE(t->AdjustDown(Vector2D(90, 60), 3, 0, points_track({Vector2D(90, 10)})));
    EXPECT_FLOAT_EQ(t->GetPointSize(), 36);
    EXPECT_NEAR(t->GetPointSize() * t->GetRatio(), 12, 1e-4);
    // Through the anchor (40, 60): both factors negative, the size would be negative.
    reset();
    EXPECT_FALSE(t->AdjustDown(Vector2D(140, 110), 6, 0, points_track({Vector2D(20, 30), Vector2D(40, 60)})));
    EXPECT_FLOAT_EQ(t->GetPointSize(), 24);
    EXPECT_TRUE(std::isfinite(t->GetRatio()));
    // A turn with Shift from the right of the centre (90, 85) to just past its upper right.
    reset();
    ASSERT_TRUE(t->RotateDown(Vector2D(140, 85), 0x200, points_track({Vector2D(130, 40)})));
    EXPECT_NEAR(t->GetAngle(), std::acos(-1.0) / 4, 1e-5);
    // Turning clockwise from 0 wraps to just under 2 pi.
    reset();
    ASSERT_TRUE(t->RotateDown(Vector2D(140, 85), 0, points_track({Vector2D(140, 86)})));
    EXPECT_GT(t->GetAngle(), 6.2f);
    EXPECT_LE(t->GetAngle(), 6.2832f);
    // Handle 7 (bottom edge) dragged 25 right: slant 25 / 50 about the top edge.
    reset();
    ASSERT_TRUE(t->SkewDown(Vector2D(90, 110), 7, 0x100, points_track({Vector2D(115, 110)})));
    EXPECT_FLOAT_EQ(t->GetSlant(), 0.5f);
    EXPECT_FLOAT_EQ(t->GetPointSize(), 24);
    // The whole drag through its entry point: one undo step, undone.
    reset();
    const long steps = countqueue(&doc->undo_queue);
    ASSERT_TRUE(text_handle_down(layer, Vector2D(140, 110), 6, 0, points_track({Vector2D(190, 135), Vector2D(240, 160)})));
    EXPECT_EQ(countqueue(&doc->undo_queue), steps + 1);
    EXPECT_FLOAT_EQ(t->GetPointSize(), 48);
    undo(false);
    EXPECT_FLOAT_EQ(t->GetPointSize(), 24);
    const long now = countqueue(&doc->undo_queue);
    layer->bounds = box;
    EXPECT_FALSE(text_handle_down(layer, Vector2D(140, 110), 6, 0, points_track({Vector2D(10, 10)})));
    EXPECT_EQ(countqueue(&doc->undo_queue), now);
    // A command-drag of a corner turns the text.
    layer->bounds = box;
    ASSERT_TRUE(text_handle_down(layer, Vector2D(140, 60), 4, 0x100, points_track({Vector2D(90, 20)})));
    EXPECT_GT(t->GetAngle(), 0.5f);
    undo(false);
    // Scaling and skewing follow the positions snapped to the guides when the caller gives them;
    // a turn follows the mouse as it is.
    struct Case {
        const char* what;
        int handle;
        UInt32 modifiers;
        Vector2D press, mouse, snapped;
        bool follows_snapped;
    };
    const Case cases[] = {
        {"scale by a corner", 6, 0, {140, 110}, {237, 135}, {240, 135}, true},
        {"skew by an edge", 7, 0x100, {90, 110}, {112, 110}, {115, 110}, true},
        {"turn by a corner", 4, 0x100, {140, 60}, {90, 20}, {120, 20}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        reset();
        int plain_steps = 0, snapped_steps = 0;
        const TextTrack plain = points_track({k.mouse}), snapped = points_track({k.snapped});
        const TextTrack counted_plain = [&](Point& w, Vector2D& p) { return plain(w, p) && ++plain_steps; };
        const TextTrack counted_snapped = [&](Point& w, Vector2D& p) {
            return snapped(w, p) && ++snapped_steps;
        };
        ASSERT_TRUE(text_handle_down(layer, k.press, k.handle, k.modifiers, counted_plain, counted_snapped));
        EXPECT_EQ(snapped_steps, k.follows_snapped ? 1 : 0);
        EXPECT_EQ(plain_steps, k.follows_snapped ? 0 : 1);
        undo(false);
    }
}

// A press on a handle of the text's rectangle shows the drag's cursor for as long as the drag
// lasts: each scaling handle its own, a turn of a corner one, a skew of an edge the one of its
// axis.
TEST_F(TextIdle, HandleDragsShowTheirCursors) {
    text_cruiser* layer = HandledLayer();
    ASSERT_NE(layer, nullptr);
    static int shown = -1;
    DocumentServices s = document_services();
    s.set_cursor = [](int id) { shown = id; };
    install_document_services(&s);
    struct Case {
        int handle;
        UInt32 modifiers;
        int cursor;
    };
    const Case cases[] = {{0, 0, 120},     {1, 0, 118},     {2, 0, 117},     {3, 0, 119},
                          {4, 0, 116},     {5, 0, 118},     {6, 0, 121},     {7, 0, 119},
                          {0, 0x100, 217}, {4, 0x100, 217}, {1, 0x100, 123}, {5, 0x100, 123},
                          {3, 0x100, 122}, {7, 0x100, 122}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        layer->bounds = Rect{60, 40, 110, 140};
        shown = -1;
        int cursor_while_dragging = -1;
        const TextTrack track = [&, done = false](Point& w, Vector2D& p) mutable {
            cursor_while_dragging = shown;
            if (done) return false;
            done = true;
            w = Point{100, 100};
            p = Vector2D(100, 100);
            return true;
        };
        text_handle_down(layer, Vector2D(120, 90), c.handle, c.modifiers, track, track);
        EXPECT_EQ(cursor_while_dragging, c.cursor);
    }
}

// The Add Point and Remove Point tools on a text on a path: a press adds a point of the curve there
// (none on a point already there), or removes the point under it; each change is one undo step.
// A text not on a path takes neither.
TEST_F(TextIdle, PointsAreAddedToAndRemovedFromATextsCurve) {
    text_cruiser* layer = HandledLayer();
    ASSERT_NE(layer, nullptr);
    canvas* doc = canvas::main_buffer;
    CText* t = layer->text;
    const Vector2D start = t->curve.Displayed().start;
    const Point on_start{short(std::lround(start.y)), short(std::lround(start.x))};
    // Well below the path, which runs across from its start.
    const Point away{short(on_start.v + 90), short(on_start.h + 20)};
    const auto segments = [&] { return t->curve.Displayed().Count(); };
    const long n = segments();
    EXPECT_EQ(t->AddCPDown(away, 0, nullptr), -1) << "not on a path";
    EXPECT_EQ(t->RemoveCPDown(on_start), -1) << "not on a path";
    EXPECT_EQ(segments(), n);
    ASSERT_TRUE(t->SetCurveMode(3));
    const long steps = countqueue(&doc->undo_queue);
    struct Case {
        const char* what;
        bool add;  // the Add Point tool, else Remove Point
        Point at;
        bool changes;
        long segments_after;
    };
    const Case cases[] = {
        {"a point added away from the path", true, away, true, n + 1},
        {"no point added on the one just added", true, away, false, n + 1},
        {"nothing removed where no point is", false, Point{short(away.v + 40), away.h}, false, n + 1},
        {"the added point removed", false, away, true, n},
    };
    long expected_steps = steps;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int result = k.add ? t->AddCPDown(k.at, 0, nullptr) : t->RemoveCPDown(k.at);
        EXPECT_EQ(result >= 0, k.changes) << result;
        EXPECT_EQ(segments(), k.segments_after);
        if (k.changes) ++expected_steps;
        EXPECT_EQ(countqueue(&doc->undo_queue), expected_steps);
    }
    // Undo brings the removed point back, then takes the added one away.
    undo(false);
    EXPECT_EQ(segments(), n + 1);
    undo(false);
    EXPECT_EQ(segments(), n);
}

// The shadow moves by the vector given, its stored position rounded half away from zero.
TEST(CText, MovingTheShadowRoundsItsStoredPosition) {
    CText t;
    t.MoveShadowOffset(Vector2D(0.5f, -0.5f));
    EXPECT_EQ(t.GetShadowPosition().h, 5);
    EXPECT_EQ(t.GetShadowPosition().v, 4);
}

// Text to layers: the text layer's place holds an image layer of the same pixels as the text
// drew (over white, to a unit or two of rounding), named after the text; with a shadow, a group
// of the two, the shadow below unless it is an inside shadow; Undo puts the text layer back.
TEST_F(TextIdle, TextToLayersGivesImageLayersOfTheSamePixels) {
    canvas* doc = Doc(80, 120, 0xFFFFFFFF);
    ASSERT_NE(doc, nullptr);
    text_cruiser* t = Typed(doc, 10, 50, "Hi\xC3\xA9");
    update_text_layer_name(t);
    t->text->UpdateFloaterBounds();
    const Rect r = t->bounds;
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<UInt32> drawn(size_t(w * h), 0x00FFFFFFu);
    DTAffine2D view;
    view.InitIdent();
    view.Translate(Vector2D(-float(r.left), -float(r.top)));
    t->text->Render(view, drawn.data(), w, h, Rect{0, 0, short(h), short(w)}, false);

    ASSERT_TRUE(convert_text_to_layers(t, true));
    ASSERT_FALSE(emptyqueue(&doc->children));
    cruiser* c = cruiser::FromLink(doc->children.previous);
    ASSERT_EQ(c->kind, kCruiserPicture);
    auto* l = static_cast<layer*>(c);
    EXPECT_EQ(std::string(l->name), "Hi\xC3\xA9");
    EXPECT_EQ(l->opacity, 0xFFFF);
    EXPECT_EQ(doc->floating_picture, l);
    EXPECT_EQ(cruiser::FromLink(doc->children.next), l);  // the text layer is gone
    int ink = 0, worst = 0;
    std::vector<UInt32> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        const int dy = r.top + y - l->origin_v;
        if (dy < 0 || dy >= l->height) continue;
        RIP_pb_get(l->pd, short(dy), short(r.left - l->origin_h), short(w), row.data());
        for (int x = 0; x < w; ++x) {
            const UInt32 p = row[size_t(x)];
            const double clear = double(p >> 24) / 255.0;
            const UInt32 want = drawn[size_t(y * w + x)];
            for (int shift : {0, 8, 16}) {
                const double c0 = double((p >> shift) & 0xFF) * (1 - clear) + 255 * clear;
                worst = std::max(worst, int(std::fabs(c0 - double((want >> shift) & 0xFF))));
            }
            ink += ((want >> 8) & 0xFF) < 0x40;
        }
    }
    EXPECT_GT(ink, 10);
    EXPECT_LE(worst, 2);
    undo(false);
    EXPECT_EQ(cruiser::FromLink(doc->children.previous), t);
    EXPECT_EQ(cruiser::FromLink(doc->children.next), t);

    // With a shadow, a group of two; behind the text the shadow comes first.
    for (signed char method : {1, 2}) {
        SCOPED_TRACE(int(method));
        text_cruiser* s = new_text(Fixed(10 << 16), Fixed(50 << 16), doc, nullptr);
        link_new_text(doc, s);
        s->text->ChangeText("Sh");
        s->text->SetShadowMethod(method);
        ASSERT_TRUE(convert_text_to_layers(s, true));
        cruiser* g = cruiser::FromLink(doc->children.previous);
        ASSERT_EQ(g->kind, kCruiserGroup);
        auto* group = static_cast<cruiser_group*>(g);
        ASSERT_FALSE(emptyqueue(&group->children));
        cruiser* first = cruiser::FromLink(group->children.next);
        cruiser* second = cruiser::FromLink(group->children.previous);
        ASSERT_NE(first, second);
        // The shadow layer takes the program's shadow name, which the tests' resources lack.
        EXPECT_NE(std::string(method == 1 ? first->name : second->name), "Sh");
        EXPECT_EQ(std::string(method == 1 ? second->name : first->name), "Sh");
    }

    // Nothing to see: nothing changes.
    text_cruiser* empty = new_text(Fixed(5 << 16), Fixed(5 << 16), doc, nullptr);
    link_new_text(doc, empty);
    EXPECT_FALSE(convert_text_to_layers(empty, true));
    empty->text->ChangeText("x");
    empty->text->SetOpacity(0);
    EXPECT_FALSE(convert_text_to_layers(empty, true));
    EXPECT_EQ(cruiser::FromLink(doc->children.previous), empty);
}

// A redraw shows the text and the view as they are now, never a glyph kept from before: a text
// changed from "Hi" to "Ho" draws as a text made as "Ho" at each view, and again the same.
TEST_F(TextIdle, ARedrawShowsTheTextAndTheViewAsTheyAreNow) {
    canvas* doc = Doc(80, 120, 0xFFFFFFFF);
    ASSERT_NE(doc, nullptr);
    canvas::main_buffer = doc;
    constexpr int w = 160, h = 120;
    auto draw = [&](text_cruiser* t, float scale) {
        std::vector<UInt32> px(size_t(w * h), 0x00FFFFFFu);
        DTAffine2D view;
        view.Init(scale, 0.0f, 0.0f, scale, 0.3f, -0.2f);
        t->text->Render(view, px.data(), w, h, Rect{0, 0, short(h), short(w)}, false);
        return px;
    };
    text_cruiser* t = new_text(Fixed(10 << 16), Fixed(50 << 16), doc, nullptr);
    link_new_text(doc, t);
    t->text->ChangeText("Hi");
    const std::vector<UInt32> hi = draw(t, 1.0f);
    EXPECT_EQ(draw(t, 1.0f), hi);
    t->text->ChangeText("Ho");
    text_cruiser* u = new_text(Fixed(10 << 16), Fixed(50 << 16), doc, nullptr);
    link_new_text(doc, u);
    u->text->ChangeText("Ho");
    for (float scale : {1.0f, 1.5f, 1.0f}) {
        SCOPED_TRACE(scale);
        const std::vector<UInt32> ho = draw(t, scale);
        EXPECT_EQ(ho, draw(u, scale));
        EXPECT_EQ(draw(t, scale), ho);
        if (scale == 1.0f) {
            EXPECT_NE(ho, hi);
        }
    }
}

// Drawn into its window, a selected text's highlighted characters show over the opaque layer
// above the text while a tool that edits texts or their paths is current; under another tool
// nothing of them shows.
TEST_F(TextIdle, TheHighlightShowsOverTheLayersAbove) {
    ASSERT_TRUE(composite_init());
    canvas* doc = Doc(80, 160, 0xFFFFFFFF);
    ASSERT_NE(doc, nullptr);
    text_cruiser* t = Typed(doc, 10, 50, "Hello");
    ASSERT_TRUE(t && t->text && t->text->placement);
    t->selected = 1;
    t->text->placement->SetSelection(0, 5);
    Layer(doc, 80, 160, 0x00204060);  // opaque, over the text
    static char token;
    doc->edit_area = reinterpret_cast<LmvrEditArea*>(&token);
    const CFixedPoint2 origin{0, 0};
    const Fixed identity[4] = {0x10000, 0, 0, 0x10000};
    doc->transforms.Init(&origin, &origin, 0x10000, identity);
    doc->image_rect = doc->view_rect = Rect{0, 0, 80, 160};
    static GWorldPtr world;
    world = nullptr;
    ASSERT_EQ(NewGWorld(&world, 32, &doc->image_rect), noErr);
    static canvas* shown;
    shown = doc;
    CompositeServices services{};
    install_text_composite_services(services);
    services.edit_area_canvas = [](const LmvrEditArea&) { return shown; };
    services.window_port = [](canvas*) { return world; };
    install_composite_services(&services);
    for (auto [tool_now, shows] : {std::pair<short, bool>{15, true}, {16, true}, {19, true}, {1, false}}) {
        tool = tool_now;
        draw_picture(doc, nullptr, nullptr);
        int highlight = 0;
        for (short v = 0; v < 80; ++v)
            for (short h = 0; h < 160; ++h)
                highlight += (GetPixel32(*GetGWorldPixMap(world), h, v) & 0xFFFFFF) == 0xFFC000;
        if (shows)
            EXPECT_GT(highlight, 50) << tool_now;
        else
            EXPECT_EQ(highlight, 0) << tool_now;
    }
    install_composite_services(nullptr);
    deinitializeDisplayCode();
    DisposeGWorld(world);
    doc->edit_area = nullptr;
}

// Text to shapes: the current text layer becomes a group of shape layers, one or more for each
// character outline, named after the text; blurred text stays; Undo puts the text back.
TEST_F(TextIdle, TextToShapesGivesAGroupOfOutlines) {
    canvas* doc = Doc(80, 120, 0xFFFFFFFF);
    canvas::main_buffer = doc;
    text_cruiser* t = new_text(Fixed(10 << 16), Fixed(50 << 16), doc, nullptr);
    link_new_text(doc, t);
    t->text->ChangeText("Ab");
    t->text->SetBlurAmplitude(3);
    EXPECT_FALSE(convert_text_to_shapes());
    t->text->SetBlurAmplitude(0);
    ASSERT_TRUE(convert_text_to_shapes());
    cruiser* g = cruiser::FromLink(doc->children.previous);
    ASSERT_EQ(g->kind, kCruiserGroup);
    EXPECT_EQ(std::string(g->name), "Ab");
    EXPECT_EQ(doc->floating_picture, g);
    int shapes = 0;
    auto* group = static_cast<cruiser_group*>(g);
    for (queue* q = group->children.next; q != &group->children; q = q->next)
        shapes += cruiser::FromLink(q)->kind == kCruiserShape;
    EXPECT_GE(shapes, 2);
    undo(false);
    EXPECT_EQ(cruiser::FromLink(doc->children.previous), t);
}

// A text layer is named after its text: line breaks as spaces, cut at a character boundary to
// at most 31 bytes.
// The box of the pixels the text's glyphs cover, in document pixels.
Rect inked(CText& t, short height, short width) {
    std::vector<UInt32> drawn(size_t(height) * size_t(width), 0xFF000000u);
    DTAffine2D view;
    view.InitIdent();
    t.RenderTextOnly(view, drawn.data(), width, height, Rect{0, 0, height, width});
    Rect box{height, width, 0, 0};
    for (short y = 0; y < height; ++y)
        for (short x = 0; x < width; ++x)
            if ((drawn[size_t(y) * size_t(width) + size_t(x)] >> 24) != 0xFF) {
                box.top = std::min(box.top, y), box.left = std::min(box.left, x);
                box.bottom = std::max(box.bottom, short(y + 1)), box.right = std::max(box.right, short(x + 1));
            }
    return box;
}

// A text layer moved the way every layer move goes (the adjuster's drag, the arrow keys, paste
// placement, Flip Canvas, and their undoing) takes its glyphs with its rectangle, and it is
// picked where its glyphs are, not in the empty parts of its box.
TEST_F(TextIdle, ATextLayerMovesWithItsGlyphsAndIsPickedByThem) {
    UndoServices u = undo_services();
    u.translate_floater = add_delta_group;
    install_undo_services(&u);
    canvas* doc = Doc(80, 160, 0xFFFFFFFF);
    ASSERT_NE(doc, nullptr);
    text_cruiser* t = Typed(doc, 20, 50, "Hi");
    t->text->UpdateFloaterBounds();
    t->selected = 1;
    const Rect bounds = t->bounds, ink = inked(*t->text, doc->height, doc->width);
    ASSERT_LT(ink.left, ink.right);

    move_selected_floaters(doc, 10, 7, false);
    const Rect moved_ink = inked(*t->text, doc->height, doc->width);
    EXPECT_EQ(t->bounds.left, bounds.left + 10);
    EXPECT_EQ(t->bounds.top, bounds.top + 7);
    EXPECT_EQ(moved_ink.left, ink.left + 10);
    EXPECT_EQ(moved_ink.top, ink.top + 7);
    EXPECT_EQ(moved_ink.right, ink.right + 10);
    EXPECT_EQ(moved_ink.bottom, ink.bottom + 7);
    undo(false);
    EXPECT_EQ(t->bounds.left, bounds.left);
    EXPECT_EQ(inked(*t->text, doc->height, doc->width).left, ink.left);

    // Somewhere in the box the glyphs cover and somewhere they leave empty.
    Point on{0, 0}, off{0, 0};
    bool found_on = false, found_off = false;
    for (short y = t->bounds.top; y < t->bounds.bottom; ++y)
        for (short x = t->bounds.left; x < t->bounds.right; ++x) {
            UInt8 glyphs = 0, shadow = 0;
            text_coverage_at(t, Point{y, x}, glyphs, shadow);
            if (glyphs == 255 && !found_on) on = Point{y, x}, found_on = true;
            if (glyphs == 0 && shadow == 0 && !found_off) off = Point{y, x}, found_off = true;
        }
    ASSERT_TRUE(found_on && found_off);
    const long fixed_on[2] = {long(on.h) << 16, long(on.v) << 16}, fixed_off[2] = {long(off.h) << 16, long(off.v) << 16};
    EXPECT_TRUE(floater_shows_at(doc, t, on, fixed_on));
    EXPECT_FALSE(floater_shows_at(doc, t, off, fixed_off));
}

// A text keeps its point size when the document's resolution changes, so its size in pixels
// follows, inside groups too, and follows back when the change is undone and redone.
TEST_F(TextIdle, TextFollowsTheDocumentsResolutionThroughUndo) {
    install_text_undo_services();
    canvas* doc = Doc(64, 64, 0xFFFFFFFF);
    doc->resolution = 72.0f;
    text_cruiser* top = new_text(Fixed(10 << 16), Fixed(30 << 16), doc, nullptr);
    text_cruiser* inner = new_text(Fixed(20 << 16), Fixed(40 << 16), doc, nullptr);
    cruiser_group* group = make_empty_cruiser_group(nullptr, TKVStringUTF8("group"));
    ASSERT_TRUE(top && inner && group);
    doc->AppendChild(top);
    doc->AppendChild(group);
    group->AppendChild(inner);
    for (text_cruiser* t : {top, inner}) t->text->SetPointSize(24.0f);
    const float at72 = top->text->GetPixelSize();
    ASSERT_TRUE(init_other_undo(doc, 23, 0, false));
    Newest(doc)->saved_resolution = 72.0;
    done_with_undo();
    doc->resolution = 144.0f;
    text_res_update(doc);
    auto expect = [&](float pixels, const char* when) {
        for (text_cruiser* t : {top, inner}) {
            EXPECT_FLOAT_EQ(t->text->GetPointSize(), 24.0f) << when;
            EXPECT_NEAR(t->text->GetPixelSize(), pixels, 1e-3f) << when << (t == inner ? " (in the group)" : "");
        }
    };
    expect(2 * at72, "at 144");
    undo(false);
    EXPECT_FLOAT_EQ(doc->resolution, 72.0f);
    expect(at72, "undone");
    redo();
    expect(2 * at72, "redone");
}

TEST_F(TextIdle, ATextLayerIsNamedAfterItsText) {
    canvas* doc = Doc(64, 64, 0xFFFFFFFF);
    text_cruiser* layer = new_text(Fixed(10 << 16), Fixed(30 << 16), doc, nullptr);
    ASSERT_NE(layer, nullptr);
    struct Case { const char* text; const char* name; };
    for (const Case c : {Case{"One\rtwo", "One two"}, Case{"\r\r", "  "},
                         Case{"abcdefghijklmnopqrstuvwxyz0123456789ABCD", "abcdefghijklmnopqrstuvwxyz01234"},
                         Case{"abcdefghijklmnopqrstuvwxyz0123\xE2\x82\xAC",
                              "abcdefghijklmnopqrstuvwxyz0123"}}) {
        layer->text->ChangeText(c.text);
        update_text_layer_name(layer);
        EXPECT_EQ(std::string(layer->name), c.name) << c.text;
    }
    dispose_cruiser(layer);
}

}  // namespace


namespace {

class TextRecord : public ::testing::Test {
protected:
    TextFonts fonts;
    text_cruiser* Make(float x, float y) {
        text_cruiser* l = new_text(Fixed(x * 65536), Fixed(y * 65536), nullptr, nullptr);
        made.push_back(l);
        return l;
    }
    void TearDown() override {
        for (text_cruiser* l : made) {
            delete l->text;
            l->text = nullptr;
            dispose_cruiser(l);
        }
    }
    std::vector<text_cruiser*> made;
};

// A text packed and read into a new text is the same text: its characters, every setting and
// its place, and so the same bounds.
TEST_F(TextRecord, ATextReadsBackAsItWasWritten) {
    CText* a = Make(40, 30)->text;
    a->ChangeText("Ab\r\xC3\xA9\xE2\x82\xAC");
    a->SetPointSize(18);
    a->SetRatio(0.4f);
    a->SetAngle(0.25f);
    a->SetSlant(0.1f);
    a->SetTracking(2);
    a->SetLeading(1.5f);
    a->SetJustification(3);
    a->SetOpacity(0.5f);
    a->SetShadowMethod(2);
    a->SetShadowOpacity(0.25f);
    a->SetShadowBlurMethod(1);
    a->SetShadowBlurAmplitude(3);
    a->SetShadowMotionDirection(1);
    a->SetCompositeMethod(3);
    a->SetShadowCompositeMethod(5);
    a->SetColorMethod(1);
    a->SetShadowColorMethod(2);
    a->SetShadowOffset(Vector2D(5.5f, -2.25f));
    a->ColorChange(CPixel{0x00336699u});
    a->ShadowColorChange(CPixel{0x00AABBCCu});
    Handle h = a->PackData();
    ASSERT_NE(h, nullptr);
    const UInt8* r = reinterpret_cast<const UInt8*>(*h);
    EXPECT_EQ(r[0] << 8 | r[1], 4);
    EXPECT_EQ(long(r[2] << 8 | r[3]), long(GetHandleSize(h)));
    EXPECT_EQ(r[65], 1 + 16 + 192);
    EXPECT_EQ(r[74], 3);
    EXPECT_EQ(r[44] << 8 | r[45], 30);
    EXPECT_EQ(r[46] << 8 | r[47], 40);
    CText* b = Make(0, 0)->text;
    ASSERT_TRUE(b->UnpackData(h, false));
    EXPECT_EQ(b->GetText(), a->GetText());
    EXPECT_EQ(b->GetFontName(), a->GetFontName());
    EXPECT_FLOAT_EQ(b->GetPointSize(), 18);
    EXPECT_FLOAT_EQ(b->GetRatio(), 0.4f);
    EXPECT_FLOAT_EQ(b->GetAngle(), 0.25f);
    EXPECT_EQ(b->GetJustification(), 3);
    EXPECT_EQ(b->GetShadowMethod(), 2);
    EXPECT_EQ(b->GetShadowBlurMethod(), 1);
    EXPECT_EQ(b->GetCompositeMethod(), 3);
    EXPECT_EQ(b->GetShadowCompositeMethod(), 5);
    EXPECT_EQ(b->GetColorMethod(), 1);
    EXPECT_EQ(b->GetShadowColorMethod(), 2);
    EXPECT_EQ(b->GetFill()->Get(), 0x00336699u);
    EXPECT_EQ(b->GetShadowFill()->Get(), 0x00AABBCCu);
    Vector2D ca, cb, oa, ob;
    a->GetCenter(ca);
    b->GetCenter(cb);
    a->GetShadowOffset(oa);
    b->GetShadowOffset(ob);
    EXPECT_EQ(ca.x, cb.x);
    EXPECT_EQ(ca.y, cb.y);
    EXPECT_EQ(oa.x, ob.x);
    EXPECT_EQ(oa.y, ob.y);
    DTBounds ba, bb;
    a->GetDisplayBounds(ba);
    b->GetDisplayBounds(bb);
    EXPECT_FLOAT_EQ(ba.left, bb.left);
    EXPECT_FLOAT_EQ(ba.top, bb.top);
    EXPECT_FLOAT_EQ(ba.right, bb.right);
    EXPECT_FLOAT_EQ(ba.bottom, bb.bottom);
    // And written again, byte for byte.
    Handle again = b->PackData();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(GetHandleSize(again), GetHandleSize(h));
    EXPECT_EQ(std::memcmp(*again, *h, size_t(GetHandleSize(h))), 0);
    DisposeHandle(again);
    DisposeHandle(h);
}

}  // namespace

namespace {

void Put16(std::vector<char>& r, size_t at, int v) {
    r[at] = char((v >> 8) & 0xFF);
    r[at + 1] = char(v & 0xFF);
}

void PutFloat(std::vector<char>& r, size_t at, float f) {
    UInt32 bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i) r[at + size_t(i)] = char((bits >> (24 - 8 * i)) & 0xFF);
}

Handle ToHandle(const std::vector<char>& r) {
    Handle h = NewHandle(Size(r.size()));
    if (h && !r.empty()) std::memcpy(*h, r.data(), r.size());
    return h;
}

std::vector<char> Bytes(Handle h) {
    return std::vector<char>(*h, *h + GetHandleSize(h));
}

// A first-layout record: the header ends at byte 68, the text and the font name follow, then
// the two flat colours and nothing more.
std::vector<char> FirstLayout(int version, const std::string& text, UInt8 flags) {
    std::vector<char> r(68, 0);
    Put16(r, 0, version);
    Put16(r, 4, int(text.size()));
    PutFloat(r, 8, 30);  // a pixel size
    PutFloat(r, 12, 0.5f);
    PutFloat(r, 28, 1);
    PutFloat(r, 32, 1);
    PutFloat(r, 48, 1);
    Put16(r, 44, 12);
    Put16(r, 46, 34);
    r[64] = char(flags);
    r[65] = char(2 << 6);
    // Sized first and copied into: g++ takes an insert after the fixed fields for an overrun.
    const size_t at = r.size();
    r.resize(at + text.size());
    std::copy(text.begin(), text.end(), r.begin() + std::ptrdiff_t(at));
    for (UInt32 c : {0x00102030u, 0x00405060u}) {
        r.push_back(0);
        for (int i = 0; i < 4; ++i) r.push_back(char((c >> (24 - 8 * i)) & 0xFF));
    }
    return r;
}

// Older records: every version outside 2 to 10 has the first layout, its flags in byte 64, its
// size a pixel size; a font the list does not hold falls back and the record still reads.
TEST_F(TextRecord, OlderRecordsReadWithTheFirstLayout) {
    for (int version : {1, 11, -3}) {
        SCOPED_TRACE(version);
        CText* t = Make(0, 0)->text;
        Handle h = ToHandle(FirstLayout(version, "Old\rtext", 0x88));
        ASSERT_TRUE(t->UnpackData(h, false));
        DisposeHandle(h);
        EXPECT_EQ(t->GetText(), "Old\rtext");
        EXPECT_EQ(t->GetBlurMethod(), 1);
        EXPECT_EQ(t->GetShadowMethod(), 1);
        EXPECT_EQ(t->GetShadowBlurMethod(), 0);
        EXPECT_FALSE(t->storedFlag1);
        EXPECT_FALSE(t->storedFlag2);
        EXPECT_EQ(t->GetJustification(), 2);
        EXPECT_FLOAT_EQ(t->GetPixelSize(), 30);
        EXPECT_EQ(t->GetFill()->Get(), 0x00102030u);
        EXPECT_EQ(t->GetShadowFill()->Get(), 0x00405060u);
        EXPECT_NE(t->GetFont(), nullptr);
        Vector2D c;
        t->GetCenter(c);
        EXPECT_EQ(c.x, 34);
        EXPECT_EQ(c.y, 12);
    }
}

// A blur amplitude from a file is brought into range: near 1,000 a text renders for minutes.
TEST_F(TextRecord, BlurAmplitudesReadWithinTheirRange) {
    std::vector<char> r = FirstLayout(1, "Soft", 0);
    PutFloat(r, 36, 1000);
    PutFloat(r, 52, -5);
    CText* t = Make(0, 0)->text;
    Handle h = ToHandle(r);
    ASSERT_TRUE(t->UnpackData(h, false));
    DisposeHandle(h);
    EXPECT_FLOAT_EQ(t->GetBlurAmplitude(), 100);
    EXPECT_FLOAT_EQ(t->GetShadowBlurAmplitude(), 0);
}

// A damaged record is refused, never read as an empty text: lengths beyond a text, a font name
// or the record's own bytes, numbers that are no finite numbers, and a record cut anywhere.
TEST_F(TextRecord, DamagedRecordsAreRefused) {
    CText* source = Make(10, 20)->text;
    source->ChangeText("Kept");
    Handle good = source->PackData();
    ASSERT_NE(good, nullptr);
    const std::vector<char> whole = Bytes(good);
    DisposeHandle(good);
    const size_t fontAt = 76 + 4;
    struct Case {
        const char* what;
        std::vector<char> bytes;
    };
    std::vector<Case> cases;
    auto with = [&](const char* what, auto change) {
        std::vector<char> r = whole;
        change(r);
        cases.push_back({what, r});
    };
    with("a text of 1,024 bytes", [](std::vector<char>& r) { Put16(r, 4, 1024); });
    with("a negative text length", [](std::vector<char>& r) { Put16(r, 4, -1); });
    with("a font name of 64 bytes", [](std::vector<char>& r) { Put16(r, 6, 64); });
    with("text beyond the record", [&](std::vector<char>& r) { Put16(r, 4, int(r.size())); });
    with("a size that is no number", [](std::vector<char>& r) { PutFloat(r, 8, NAN); });
    with("an endless opacity", [](std::vector<char>& r) { PutFloat(r, 32, INFINITY); });
    with("a shadow offset that is no number",
         [](std::vector<char>& r) { PutFloat(r, r.size() - 4, NAN); });
    for (size_t cut : {size_t(0), size_t(40), size_t(75), fontAt + 3, fontAt + 20,
                       whole.size() - 20, whole.size() - 1})
        cases.push_back({"cut short", std::vector<char>(whole.begin(), whole.begin() + long(cut))});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(c.bytes.size());
        CText* t = Make(0, 0)->text;
        Handle h = ToHandle(c.bytes);
        EXPECT_FALSE(t->UnpackData(h, false));
        DisposeHandle(h);
    }
    // No record at all changes nothing.
    CText* t = Make(0, 0)->text;
    EXPECT_TRUE(t->UnpackData(nullptr, false));
    EXPECT_EQ(t->GetText(), "");
}

// A copy of a text layer stands exactly where its source stands, between pixels too: the record
// keeps only the whole-pixel position.
TEST_F(TextRecord, ACopyStandsAtItsSourcesCentre) {
    text_cruiser* source = Make(40, 30);
    source->text->ChangeText("Ab");
    source->text->SetCenter(Vector2D(40.5f, 30.25f));
    Vector2D from, to;
    source->text->GetCenter(from);
    cruiser* copy = copytext(source);
    ASSERT_NE(copy, nullptr);
    auto* made_copy = static_cast<text_cruiser*>(copy);
    made.push_back(made_copy);
    made_copy->text->GetCenter(to);
    EXPECT_FLOAT_EQ(to.x, from.x);
    EXPECT_FLOAT_EQ(to.y, from.y);
    EXPECT_EQ(made_copy->text->GetText(), "Ab");
}

// Font names too long for the record are cut at a character boundary, to at most 63 bytes.
TEST(TextRecordFontName, LongNamesAreCutAtACharacterBoundary) {
    EXPECT_EQ(stored_font_name("Sans"), "Sans");
    const std::string sixtyThree(63, 'a');
    EXPECT_EQ(stored_font_name(sixtyThree), sixtyThree);
    EXPECT_EQ(stored_font_name(sixtyThree + "b"), sixtyThree);
    // "é" takes bytes 62 and 63: it is not split.
    const std::string split = std::string(62, 'a') + "\xC3\xA9" + "zz";
    EXPECT_EQ(stored_font_name(split), std::string(62, 'a'));
    const std::string euro = std::string(61, 'a') + "\xE2\x82\xAC";
    EXPECT_EQ(stored_font_name(euro + "x"), std::string(61, 'a'));
}

}  // namespace
