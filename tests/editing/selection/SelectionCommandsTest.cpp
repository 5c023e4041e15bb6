/*
 * Drives the selection commands on a small tiled document and checks them by the document's flags
 * and rectangles, by the mask byte of single pixels, and by the script tokens they record. The
 * fixture builds the tile store, then the document, then the script tables; its helpers turn a
 * line of text into a token, a token into text, and a token into a played command. The tests share
 * state through canvas::main_buffer, the current document, and through the anti-alias setting,
 * which set-up and tear-down both turn on.
 */
#include "editing/selection/SelectionCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/Marquee.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "scripts/playback/Playback.h"

namespace {

char gEditArea;  // stands for the document's view: only whether there is one is asked

// A current document of 40 x 30 with a view, and the selection's script commands registered.
class Selections : public ScriptLibraryFile {
protected:
    // The tile store has to be ready before make_picture, because the picture's pixels live in it,
    // and finalize first drops any instance an earlier test left. make_picture takes the height
    // before the width, so 30, 40 is a picture 40 wide.
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        doc = make_picture(30, 40, "", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, 30, 40};
        canvas::main_buffer = doc;
        set_selection_antialiased(true);
        clear_script_handlers();
        install_selection_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    // The order matters: the current-document pointer goes before the document it points to, and
    // the document goes before the tile store that holds its pixels. edit_area is cleared because
    // it holds the address of a plain char, not of a real view.
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        delete_all_friskets(doc);  // what the document services free in the program
        dispose_picture(doc);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        set_selection_antialiased(true);
        ScriptLibraryFile::TearDown();
    }
    // The selection lives in the top byte of each pixel, and it is inverted: 0 is fully selected
    // and 255 is not selected. The calls below take x before y, while the picture routine takes
    // the row first.
    UInt8 Mask(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return UInt8(v >> 24);
    }
    // Replaces the whole pixel, so the colour becomes white along with the new mask byte.
    void SetMask(int x, int y, UInt8 m) {
        UInt32 v = 0x00FFFFFF | UInt32(m) << 24;
        RIP_pb_put(doc->pd, short(y), short(x), 1, &v);
    }
    bool Active() { return doc->selection_flags[kSelSelectionActive] != 0; }
    bool Shown() { return doc->selection_flags[kSelMarqueeShown] != 0; }
    // The tokens recorded while f runs: each token's number and the flags word.
    template <class F>
    std::vector<std::pair<short, short>> Recorded(F f) {
        session_channel* c = Recording();
        f();
        std::vector<std::pair<short, short>> out;
        const std::vector<UInt8> bytes = written_bytes(c);
        // A token is a big-endian header of 8 bytes, holding number, flags and length, followed by
        // its data. The length counts the header too, so adding it to the offset lands on the next
        // token.
        for (size_t at = 0; at + 8 <= bytes.size();) {
            const UInt8* b = bytes.data() + at;
            const SInt32 length = SInt32(b[4]) << 24 | b[5] << 16 | b[6] << 8 | b[7];
            out.push_back({short(b[0] << 8 | b[1]), short(b[2] << 8 | b[3])});
            // A length below 8 could not move past its own header, and 0 would loop for good. The
            // token is already in the list by now, so a test still sees it.
            if (length < 8) break;
            at += size_t(length);
        }
        token_end(c);
        session_free(c);
        return out;
    }
    // A line of script text made into its token by its keyword's handler, with the keyword's
    // alternate flag as the text reader gives it.
    static std::vector<UInt8> Token(const std::string& line) {
        // The result is empty when the line has no keyword, the keyword has no handler or the
        // handler refuses the line, so a caller that checks the size notices all three. getid
        // moves p past the keyword, and the handler reads its arguments from there; p points into
        // text, which therefore has to outlive the call.
        session_channel* c = token_start(0, 1);
        std::string text = line + "\r";
        char* p = text.data();
        char word[64];
        std::vector<UInt8> out;
        bool alternate = false;
        if (getid(&p, word, false))
            if (script_handler h = script_keyword_handler(word, &alternate))
                if (h(kScriptTextToToken, c, nullptr, &p, alternate)) out = written_bytes(c);
        token_end(c);
        session_free(c);
        return out;
    }
    // What a handler writes for a header-only token.
    static std::string Written(script_handler handler, token_header h) {
        // The handler prints to the global ochan, which is pointed at this buffer for the one
        // call. The stream has to be closed before out is read, since the text may sit in the
        // stream's own buffer until then.
        char out[128] = {};
        ochan = fmemopen(out, sizeof out, "w");
        const bool ok = handler(kScriptTokenToText, nullptr, &h, nullptr, false);
        std::fclose(ochan);
        ochan = nullptr;
        return ok ? out : "(failed)";
    }
    // A header-only token played by its handler.
    static bool Play(script_handler handler, short token, short flags = 0) {
        token_header h{token, flags, 8};
        return handler(kScriptPlay, nullptr, &h, nullptr, false);
    }
    // The forms differ in length: 16 bytes hold the four sides, 18 add the style, and 20 add the
    // anti-alias flag and then the style, so the fifth value changes its meaning between the last
    // two. The length is passed in rather than counted, and has to be 8 plus 2 for each value.
    static std::vector<UInt8> RectToken(SInt32 length, std::vector<short> values) {
        // Stored big-endian, as scripts hold them.
        std::vector<UInt8> t{0, 25, 0, 0, UInt8(length >> 24), UInt8(length >> 16), UInt8(length >> 8),
                             UInt8(length)};
        for (short v : values) {
            t.push_back(UInt8(UInt16(v) >> 8));
            t.push_back(UInt8(v));
        }
        return t;
    }
    canvas* doc = nullptr;
};

bool same(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// The active flag alone is not a selection: it needs a rectangle, a pixel mask or a rendered path
// beside it. A rectangle without the flag does not count either.
TEST_F(Selections, IsSelectionAnswersByTheStateOfTheDocument) {
    // Path coordinates are 16.16 fixed point, so 2 << 16 is 2 pixels.
    const BPoint square[] = {{2 << 16, 2 << 16}, {8 << 16, 2 << 16}, {8 << 16, 8 << 16}, {2 << 16, 8 << 16}};
    struct Case {
        const char* what;
        bool active, rect, pixels, rendered_path, unrendered_path;
        bool answer, is_rect;
    } cases[] = {
        {"nothing", true, false, false, false, false, false, false},
        {"a rectangle", true, true, false, false, false, true, true},
        {"a rectangle hidden", false, true, false, false, false, false, false},
        {"a pixel selection", true, false, true, false, false, true, false},
        {"a rendered path", true, false, false, true, false, true, false},
        {"paths none of them rendered", true, false, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delete_all_friskets(doc);
        doc->selection_flags[kSelSelectionActive] = c.active;
        doc->selection_state = c.rect;
        doc->selection_flags[kSelMaskWithoutPaths] = c.pixels;
        if (c.rendered_path || c.unrendered_path) {
            frisket* f = make_polygon_frisket(square, 4);
            f->flags = c.rendered_path ? kFrisketRendered : 0;
            insqueue(doc->friskets.previous, &f->link);
        }
        // Starts as the opposite of what is expected, so the check passes only if is_selection
        // writes the answer, also when it returns false.
        bool rect = !c.is_rect;
        EXPECT_EQ(is_selection(doc, &rect), c.answer);
        EXPECT_EQ(rect, c.is_rect);
    }
    // The last case left the active flag on, so this state would count as a rectangle if the
    // picture were still a document. The null second argument shows that the rectangle answer is
    // optional.
    doc->selection_state = 1;
    doc->is_document = 0;  // a layer's picture, not a document's own
    EXPECT_FALSE(is_selection(doc, nullptr));
    doc->is_document = 1;
    delete_all_friskets(doc);
}

// The inval_back lambda captures nothing, so it needs a global to leave its calls in.
std::vector<cruiser*> gRedrawn;

TEST_F(Selections, ALayerObjectIsFloatingOnADocumentAndIsRedrawnByItsOwnArea) {
    EXPECT_FALSE(is_floating(doc));
    layer* l = make_floating_picture(doc, &doc->bounds, 0xFF000000u);
    ASSERT_NE(l, nullptr);
    doc->AppendChild(l);
    doc->floating_picture = l;
    EXPECT_TRUE(is_floating(doc));
    doc->is_document = 0;
    EXPECT_FALSE(is_floating(doc));
    doc->is_document = 1;
    DocumentServices s{};
    s.inval_back = [](canvas*, cruiser* layer, Rect*, bool, bool) { gRedrawn.push_back(layer); };
    install_document_services(&s);
    inval_floating_selection(doc, l);
    // Passing the document itself instead of a layer reaches the service as a null layer, which is
    // the second entry expected below.
    inval_floating_selection(doc, doc);
    install_document_services(nullptr);
    EXPECT_EQ(gRedrawn, (std::vector<cruiser*>{l, nullptr}));
    // The layer is unlinked from the document in both places before it is freed, so that tear-down
    // does not reach it through the document.
    doc->floating_picture = nullptr;
    remqueue(&l->link);
    dispose_picture(l);
}

TEST_F(Selections, AnEffectAppliesToTheSelectionTheWholePictureOrAFloater) {
    bool rect = false, floater = false, mask = false, whole = false;
    // No selection: the whole picture, as a rectangle.
    is_selection_effect(doc, &rect, &floater, &mask, &whole, true);
    EXPECT_TRUE(rect && whole && !floater && !mask);
    EXPECT_TRUE(same(doc->selection_rect, Rect{0, 0, 30, 40}));
    // A rectangle selection keeps its rectangle and its window rectangle as they are.
    ASSERT_TRUE(make_rect_selection(doc, Rect{5, 6, 10, 12}, 0, false));
    // These numbers have nothing to do with the selected rectangle, so a recomputed window
    // rectangle would show.
    doc->selection_screen_rect = {1, 2, 3, 4};
    is_selection_effect(doc, &rect, &floater, &mask, &whole, true);
    EXPECT_TRUE(rect && !whole);
    EXPECT_TRUE(same(doc->selection_rect, Rect{5, 6, 10, 12}));
    EXPECT_TRUE(same(doc->selection_screen_rect, Rect{1, 2, 3, 4}));
    // A feathered rectangle is soft past its edges: masked, not the plain rectangle.
    ASSERT_TRUE(make_rect_selection(doc, Rect{8, 10, 20, 30}, 0, false, 3 << 16));
    is_selection_effect(doc, &rect, &floater, &mask, &whole, true);
    EXPECT_FALSE(rect);
    EXPECT_FALSE(same(doc->selection_rect, Rect{8, 10, 20, 30}));
    // A pixel selection is masked over its bounds.
    doc->selection_state = 0;
    // The active flag is still on from the rectangle above. With selection_state cleared and the
    // pixel flag set, the answer has to come from mask_rect.
    doc->mask_rect = {4, 4, 9, 9};
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    is_selection_effect(doc, &rect, &floater, &mask, &whole, true);
    EXPECT_FALSE(rect);
    EXPECT_TRUE(same(doc->selection_rect, Rect{4, 4, 9, 9}));
    // A shape floater without a selection: its bounds, not a whole layer.
    do_selection_remove(doc);
    // The shape lives on the stack, so the document's pointer to it is cleared straight after the
    // call and before anything can dispose of the document.
    shape s;
    s.kind = kCruiserShape;
    s.bounds = {3, 3, 7, 9};
    doc->floating_picture = &s;
    is_selection_effect(doc, &rect, &floater, &mask, &whole, true);
    doc->floating_picture = nullptr;
    EXPECT_TRUE(rect && floater && !whole);
    EXPECT_TRUE(same(doc->selection_rect, Rect{3, 3, 7, 9}));
}

// Remove takes away the paths and the mask but first keeps them in frisket_backup_record, from
// which Reselect restores the mask bytes, the path and the marquee. Each records one token without
// flags, 327 and 328.
TEST_F(Selections, RemoveSavesTheSelectionAndReselectBringsItBack) {
    ASSERT_TRUE(make_rect_selection(doc, Rect{5, 6, 10, 12}, 0, false));
    EXPECT_TRUE(Active() && Shown());
    EXPECT_EQ(Mask(6, 5), 0);
    EXPECT_EQ(countqueue(&doc->friskets), 1);
    EXPECT_FALSE(emptyqueue(&doc->marquee_edges));
    const auto removed = Recorded([&] { do_selection_remove(doc); });
    EXPECT_FALSE(is_selection(doc, nullptr));
    EXPECT_EQ(Mask(6, 5), 255);
    EXPECT_TRUE(emptyqueue(&doc->friskets));
    ASSERT_NE(doc->frisket_backup_record, nullptr);
    EXPECT_TRUE(doc->frisket_backup_record->can_reselect());
    // A byte outside the saved area is left as it is by Reselect.
    SetMask(20, 20, 7);
    const auto reselected = Recorded([&] { do_selection_reselect(doc); });
    bool rect = false;
    EXPECT_TRUE(is_selection(doc, &rect) && rect);
    // The rectangle covers columns 6 to 11 and rows 5 to 9, as right and bottom are exclusive. So
    // (6, 5) and (11, 9) are its first and last pixels, and (12, 9) is the first one beyond it.
    EXPECT_EQ(Mask(6, 5), 0);
    EXPECT_EQ(Mask(11, 9), 0);
    EXPECT_EQ(Mask(12, 9), 255);
    EXPECT_EQ(Mask(20, 20), 7);
    EXPECT_EQ(countqueue(&doc->friskets), 1);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(removed, (std::vector<std::pair<short, short>>{{327, 0}}));
    EXPECT_EQ(reselected, (std::vector<std::pair<short, short>>{{328, 0}}));
    // While a drawing mode is on Reselect restores but records nothing.
    doc->selection_flags[kSelDrawModeOn] = 1;
    EXPECT_TRUE(Recorded([&] { do_selection_reselect(doc); }).empty());
}

// Unlike Remove, Deselect turns off the two flags and leaves the path and the mask bytes where
// they are, which is why the marquee can be traced again from the mask further down.
TEST_F(Selections, DeselectHidesAndKeepsTheSelectionRecordingSelNoneOnlyWhenThereIsOne) {
    EXPECT_TRUE(Recorded([&] { do_selection_none(doc); }).empty());
    ASSERT_TRUE(make_rect_selection(doc, Rect{0, 0, 30, 40}, 0, false));
    const auto none = Recorded([&] { do_selection_none(doc); });
    // Token 30 serves both deselect and sel_none, and the flags word tells them apart.
    EXPECT_EQ(none, (std::vector<std::pair<short, short>>{{30, 1}}));
    EXPECT_FALSE(Active() || Shown());
    EXPECT_EQ(countqueue(&doc->friskets), 1);
    EXPECT_EQ(Mask(0, 0), 0);
    // Showing the ants again on a document whose outline was never traced traces the mask.
    cleanup_edges(doc);
    // Null links differ from an empty queue, whose links lead back to its own head. They stand for
    // a head that was never set up, and do_set_marquee_state has to cope with that before it adds
    // edges.
    doc->marquee_edges = {nullptr, nullptr};
    const auto shown = Recorded([&] { do_set_marquee_state(doc, true); });
    EXPECT_EQ(shown, (std::vector<std::pair<short, short>>{{29, 0}}));
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(emptyqueue(&doc->marquee_edges));
    EXPECT_TRUE(same(doc->mask_rect, Rect{0, 0, 30, 40}));
    // An outline traced from the mask marks the selection as one of pixels.
    EXPECT_TRUE(doc->selection_flags[kSelMaskWithoutPaths]);
}

TEST_F(Selections, SelectAllSelectsThePictureAndAnAddedRectangleGrowsTheOutline) {
    // Select All has no token of its own: it records the rectangle token, 25.
    const auto all = Recorded([] { do_selection_all(true); });
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].first, 25);
    bool rect = false;
    EXPECT_TRUE(is_selection(doc, &rect) && rect);
    EXPECT_TRUE(same(doc->selection_rect, Rect{0, 0, 30, 40}));
    EXPECT_TRUE(same(doc->mask_rect, Rect{0, 0, 30, 40}));
    do_selection_remove(doc);
    ASSERT_TRUE(make_rect_selection(doc, Rect{2, 2, 6, 6}, 0, false));
    // The 1 adds to the selection where 0 replaces it. The sum of two separate squares is no
    // longer a rectangle, and mask_rect grows to enclose both, including the unselected gap at (8,
    // 8).
    ASSERT_TRUE(make_rect_selection(doc, Rect{10, 10, 20, 30}, 1, false));
    EXPECT_TRUE(is_selection(doc, &rect));
    EXPECT_FALSE(rect);
    EXPECT_EQ(Mask(3, 3), 0);
    EXPECT_EQ(Mask(25, 15), 0);
    EXPECT_EQ(Mask(8, 8), 255);
    EXPECT_TRUE(same(doc->mask_rect, Rect{2, 2, 20, 30}));
    // Two squares' outlines: 16 sides of the small one and 60 of the large one.
    double length = 0;
    // The queue is a ring, so the walk ends on returning to the head. The cast relies on the link
    // being at the start of an edge.
    for (queue* q = doc->marquee_edges.next; q != &doc->marquee_edges; q = q->next) {
        const edge* e = reinterpret_cast<const edge*>(q);
        // Edge ends are 16.16 fixed point, and dividing by 65536 gives pixels without rounding, so
        // the sum can be compared exactly. The large rectangle is 10 high and 20 wide, hence 2 *
        // (10 + 20) = 60.
        length += double(std::abs(e->end_x - e->start_x) + std::abs(e->end_y - e->start_y)) / 65536;
    }
    EXPECT_EQ(length, 16 + 60);
}

// Each line goes from text to token and back. Style and anti-alias are optional on the way in and
// come back as 0 and 1 when left out, while a side left out, a value out of range or a trailing
// word refuses the whole line.
TEST_F(Selections, TheRectangleCommandReadsAndWritesEveryForm) {
    struct Case {
        const char* line;
        const char* text;
    } cases[] = {
        {"rectangle_selection top 1 left 2 bottom 3 right 4",
         "rectangle_selection top 1 left 2 bottom 3 right 4 style 0 antialias 1\n"},
        {"rectangle_selection top -5 left 2 bottom 30 right 40 style 2 antialias 0",
         "rectangle_selection top -5 left 2 bottom 30 right 40 style 2 antialias 0\n"},
        {"rectangle_selection top 1 left 2 bottom 3 right 4 style 3", "(refused)"},
        {"rectangle_selection top 1 left 2 bottom 3 right 4 antialias 2", "(refused)"},
        {"rectangle_selection top 1 left 2 bottom 3", "(refused)"},
        {"rectangle_selection top 1 left 2 bottom 3 right 4 extra", "(refused)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(round_trip_script_line(proc_rect_selection, 25, c.line), c.text) << c.line;
    // The older forms write what they hold.
    EXPECT_EQ(ToText(RectToken(16, {1, 2, 3, 4})), "rectangle_selection top 1 left 2 bottom 3 right 4\n");
    EXPECT_EQ(ToText(RectToken(18, {1, 2, 3, 4, 2})),
              "rectangle_selection top 1 left 2 bottom 3 right 4 style 2\n");
    // Two pairs of keywords share a number, so writing the right word back proves that the flags
    // word carries the choice.
    struct Bare {
        const char* line;
        short token;
        script_handler handler;
    } bare[] = {{"reselect", 328, proc_reselect},
                {"remove_selection", 327, proc_remove_selection},
                {"show_marquee", 29, proc_marquee_state},
                {"hide_marquee", 29, proc_marquee_state},
                {"deselect", 30, proc_deselect},
                {"sel_none", 30, proc_deselect},
                {"transform_selection", 285, proc_transform_selection}};
    for (const Bare& b : bare) {
        // A header of the token the line makes, written back as text by its handler.
        const std::vector<UInt8> t = Token(b.line);
        // Eight bytes is a header with no data. The assertion also guards the indexing below, as
        // Token returns an empty vector on failure.
        ASSERT_EQ(t.size(), 8u) << b.line;
        token_header h{SInt16(t[0] << 8 | t[1]), SInt16(t[2] << 8 | t[3]), 8};
        EXPECT_EQ(h.token, b.token);
        EXPECT_EQ(Written(b.handler, h), std::string(b.line) + "\n") << b.line;
    }
}

TEST_F(Selections, APlayedRectangleSelectsAndABadTokenChangesNothing) {
    // Turned off first, so that the check below can see the 16-byte form turn it on.
    set_selection_antialiased(false);
    // The oldest form replaces the selection and turns anti-aliasing on.
    EXPECT_TRUE(Run(RectToken(16, {2, 3, 12, 13}), kScriptPlay));
    bool rect = false;
    EXPECT_TRUE(is_selection(doc, &rect) && rect);
    EXPECT_TRUE(is_selection_antialiased());
    EXPECT_TRUE(same(doc->selection_rect, Rect{2, 3, 12, 13}));
    // Added in style 1, clipped to the picture.
    EXPECT_TRUE(Run(RectToken(20, {20, 30, 99, 99, 1, 1}), kScriptPlay));
    // The rectangle asked for ends at 99, and clipping leaves rows 20 to 29 and columns 30 to 39.
    // Pixel (5, 5) belongs to the first rectangle and shows that it was kept.
    EXPECT_EQ(Mask(35, 25), 0);
    EXPECT_EQ(Mask(5, 5), 0);
    EXPECT_FALSE(doc->selection_state);
    const Rect bounds = doc->mask_rect;
    // All of these start at (1, 1), outside the current selection, so even a partly played one
    // would move mask_rect or select that pixel.
    const std::vector<UInt8> bad[] = {
        RectToken(22, {1, 1, 5, 5, 1, 0, 0}),  // a length no form has
        RectToken(14, {1, 1, 5}),
        RectToken(20, {1, 1, 5, 5, 1, 3}),  // style 3
        RectToken(20, {1, 1, 5, 5, 2, 0}),  // anti-alias 2
        RectToken(18, {1, 1, 5, 5, -1}),
    };
    for (const std::vector<UInt8>& t : bad) EXPECT_FALSE(Run(t, kScriptPlay));
    EXPECT_TRUE(same(doc->mask_rect, bounds));
    EXPECT_EQ(Mask(1, 1), 255);
}

TEST_F(Selections, PlayedDeselectHidesTheSelectionAndPlayedMarqueeCommandsShowAndHide) {
    ASSERT_TRUE(make_rect_selection(doc, Rect{0, 0, 10, 10}, 0, false));
    EXPECT_TRUE(Run(Token("hide_marquee"), kScriptPlay));
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(Run(Token("show_marquee"), kScriptPlay));
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(Run(Token("sel_none"), kScriptPlay));
    EXPECT_FALSE(Active());
    // Reselect also works after a deselect, not just after a removal.
    EXPECT_TRUE(Play(proc_reselect, 328));
    EXPECT_TRUE(Active());
    EXPECT_TRUE(Play(proc_remove_selection, 327));
    EXPECT_FALSE(is_selection(doc, nullptr));
    // Converting a selection to a path is not there yet: it changes nothing.
    EXPECT_TRUE(Play(proc_transform_selection, 285));
    EXPECT_TRUE(emptyqueue(&doc->friskets));
    // A header-only command with data is refused.
    token_header long_one{328, 0, 10};
    EXPECT_FALSE(proc_reselect(kScriptPlay, nullptr, &long_one, nullptr, false));
}

}  // namespace
