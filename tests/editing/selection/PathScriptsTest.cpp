// Path selections on a document: picking and deleting paths, the path selection script
// commands, the path text form both ways and the one token each path change records.
#include "editing/selection/PathScripts.h"
#include "editing/selection/SelectionPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/PackedFrisket.h"
#include "editing/selection/PathDisplay.h"
#include "editing/selection/PathEntry.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/playback/Playback.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"

namespace {

char gEditArea;  // stands for the document's view: only whether there is one is asked

constexpr SInt32 F(double v) { return SInt32(std::lround(v * 65536)); }

frisket* Square(double l, double t, double r, double b) {
    const BPoint p[4] = {{F(l), F(t)}, {F(r), F(t)}, {F(r), F(b)}, {F(l), F(b)}};
    return make_polygon_frisket(p, 4);
}

// One hole, a name, every written flag but the group ones, and the optional fields.
const char* const kOnePath =
    "frisket_selection create_undo top 2 left 3 bottom 20 right 30 count 2 feather 1.5\n"
    "frisket points 5 holes 1 grouplevel 2 opacity 40000 feather_radius 65536 name \"Outer one\" "
    "inverted winding\n"
    "frisket_start_points\n"
    "  fpnt x 3 y 2\n"
    "  fpnt x 30 y 2\n"
    "  fpnt x 30 y 20\n"
    "  fpnt x 3 y 20\n"
    "  fpnt x 3 y 2\n"
    "frisket_end_points\n"
    "frisket_hole 0\n"
    "frisket points 4 holes 0\n"
    "frisket_start_points\n"
    "  fpnt x 5.25 y 5.5\n"
    "  fpnt x 10.75 y 5.5\n"
    "  fpnt x 8.33 y 9\n"
    "  fpnt x 5.25 y 5.5\n"
    "frisket_end_points\n"
    "end_frisket\n"
    "frisket_end_hole 0\n"
    "end_frisket\n"
    "frisket cpoints 2 holes 0 control_points\n"
    "frisket_start_points\n"
    "cpt fl 3 x 1 y 2 c1x 3.5 c1y -4.125 c2x 5 c2y 6\n"
    "cpt fl 0 x 7 y 8 c1x 9 c1y 10 c2x 11 c2y 12\n"
    "frisket_end_points\n"
    "end_frisket\n"
    "frisket_selection_end\n";

class PathScripts : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        doc = make_picture(30, 40, "", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        clear_selection_mask(doc);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, 30, 40};
        canvas::main_buffer = doc;
        initqueue(&doc->friskets);
        set_selection_antialiased(false);
        clear_script_handlers();
        install_selection_scripts();
        install_path_scripts();
        install_selection_palette_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        pick_shift = false;
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        delete_all_friskets(doc);
        dispose_picture(doc);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        set_selection_antialiased(true);
        ScriptLibraryFile::TearDown();
    }
    UInt8 Mask(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return UInt8(v >> 24);
    }
    void Add(frisket* f, UInt16 flags) {
        f->flags |= flags;
        insqueue(doc->friskets.previous, &f->link);
    }
    int Count() {
        int n = 0;
        for (queue* q = doc->friskets.next; q != &doc->friskets; q = q->next) ++n;
        return n;
    }
    frisket* Nth(int n) {
        queue* q = doc->friskets.next;
        while (n-- > 0) q = q->next;
        return frisket_of(q);
    }
    // Script text read into tokens; empty when a line is refused.
    std::vector<UInt8> Read(const std::string& text) {
        const std::string p = tmp / "script.txt";
        WriteWholeFile(p, text);
        session_channel* c = token_start(0, 1);
        const bool done = text_file_to_session(c, p.c_str());
        std::vector<UInt8> bytes = done ? written_bytes(c) : std::vector<UInt8>{};
        token_end(c);
        session_free(c);
        clear_script_text_error();
        return bytes;
    }
    // Every token of bytes handed to its handler in mode, as playback reads them.
    bool Each(const std::vector<UInt8>& bytes, short mode, playback_state* state = nullptr) {
        session_channel r{};
        r.readable = SInt32(bytes.size());
        r.buffer = NewHandle(r.readable);
        std::memcpy(*r.buffer, bytes.data(), bytes.size());
        r.cursor = *r.buffer;
        r.flags = kChannelLastChunk;
        r.next_id = 1;
        bool ok = true;
        for (;;) {
            token_header h{};
            if (session_get_bytes(&r, reinterpret_cast<char*>(&h), 8, kElementHeader) != 0) break;
            script_handler handler = script_handler_for(&h);
            if (!handler || !handler(mode, &r, &h, reinterpret_cast<char**>(state), false)) {
                ok = false;
                break;
            }
        }
        session_term(&r);
        return ok;
    }
    std::string Text(const std::vector<UInt8>& bytes) {
        static char out[1 << 16];
        std::memset(out, 0, sizeof out);
        ochan = fmemopen(out, sizeof out, "w");
        const bool ok = Each(bytes, kScriptTokenToText);
        std::fclose(ochan);
        ochan = nullptr;
        return ok ? out : "(failed)";
    }
    // The tokens recorded while f runs, and their header flags into flags when given.
    template <class Fn>
    std::vector<short> Recorded(Fn f, std::vector<UInt16>* flags = nullptr) {
        session_channel* c = Recording();
        f();
        std::vector<short> out;
        const std::vector<UInt8> bytes = written_bytes(c);
        for (size_t at = 0; at + 8 <= bytes.size();) {
            const UInt8* b = bytes.data() + at;
            const SInt32 length = SInt32(b[4]) << 24 | b[5] << 16 | b[6] << 8 | b[7];
            out.push_back(short(b[0] << 8 | b[1]));
            if (flags) flags->push_back(UInt16(b[2] << 8 | b[3]));
            if (length < 8) break;
            at += size_t(length);
        }
        token_end(c);
        session_free(c);
        return out;
    }
    canvas* doc = nullptr;
};

TEST_F(PathScripts, TextTokenTextGivesTheSameText) {
    const std::vector<UInt8> token = Read(kOnePath);
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(Text(token), kOnePath);
    // The block is sound: it unpacks to both paths with their fields.
    queue q;
    initqueue(&q);
    ASSERT_TRUE(unpack_frisket_block(&q, reinterpret_cast<const char*>(token.data()) + 20, long(token.size()) - 20,
                                     false, nullptr));
    const frisket* f = frisket_of(q.next);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f->name + 1), f->name[0]), "Outer one");
    EXPECT_EQ(f->grouplevel, 2);
    EXPECT_EQ(f->opacity, 40000);
    EXPECT_EQ(f->feather_radius, 65536);
    EXPECT_TRUE(f->flags & kFrisketInverted);
    EXPECT_TRUE(f->flags & kFrisketWinding);
    EXPECT_EQ(frisket_of(f->holes.next)->point_count, 3);
    free_frisket_queue(&q);

    const std::string one =
        "incremental_frisket_selection op 2 create_undo antialias 0\n"
        "frisket points 2 holes 0\nfrisket_start_points\n  fpnt x 1 y 2\n  fpnt x 1 y 2\n"
        "frisket_end_points\nend_frisket\nfrisket_selection_end\n"
        "translate_selection dx -3 dy 4\n";
    EXPECT_EQ(Text(Read(one)), one);

    // Points and feathers between the steps of a short decimal form keep every bit.
    const std::string fine =
        "frisket_selection top 0 left 0 bottom 9 right 9 count 2 feather 1.00001\n"
        "frisket points 2 holes 0\nfrisket_start_points\n  fpnt x 1.00002 y -2.0625\n"
        "  fpnt x 3.33333 y 7.99999\nfrisket_end_points\nend_frisket\n"
        "frisket cpoints 1 holes 0 control_points\nfrisket_start_points\n"
        "cpt fl 1 x 0.00002 y -0.00003 c1x 1.2345 c1y -4.12501 c2x 5.00005 c2y 6.1\n"
        "frisket_end_points\nend_frisket\nfrisket_selection_end\n";
    const std::vector<UInt8> exact = Read(fine);
    ASSERT_FALSE(exact.empty());
    EXPECT_EQ(Read(Text(exact)), exact) << Text(exact);
}

TEST_F(PathScripts, TheReaderClampsDefaultsAndRefusesWhatDoesNotFit) {
    auto path = [](const std::string& header, const std::string& rest = "") {
        return "frisket_selection top 0 left 0 bottom 1 right 1 count 1 feather 75\n" + header +
               "\nfrisket_start_points\n  fpnt x 1 y 1\nfrisket_end_points\n" + rest + "end_frisket\nfrisket_selection_end\n";
    };
    // Opacity 65,536 is none; a feather above 50 is 50; the first hole may carry any number.
    const std::string clamped = Text(Read(path("frisket points 1 holes 1 opacity 65536",
                                               "frisket_hole 7\nfrisket points 0 holes 0\nfrisket_start_points\n"
                                               "frisket_end_points\nend_frisket\nfrisket_end_hole 9\n")));
    EXPECT_NE(clamped.find("feather 50\nfrisket points 1 holes 1\n"), std::string::npos) << clamped;
    EXPECT_NE(clamped.find("frisket_hole 0\nfrisket cpoints 0 holes 0\n"), std::string::npos) << clamped;
    const char* const refused[] = {
        "frisket polygon 1 holes 0",                    // neither points nor cpoints
        "frisket points 1 holes 0 winding inverted",    // flags out of their order
        "frisket points 1 holes 0 name",                // a name without its text
        "frisket points 1 holes 0 extra",               // trailing text
        "frisket points 2 holes 0",                     // fewer point lines than counted
        "frisket points 1 holes 2",                     // holes counted and missing
        "frisket points 1 holes 0 opacity -x",          // a value that is no number
    };
    for (const char* line : refused) EXPECT_TRUE(Read(path(line)).empty()) << line;
    // A hole number that is no number.
    EXPECT_TRUE(Read(path("frisket points 1 holes 1", "frisket_hole x\n")).empty());
    // Holes nested deeper than a block may be.
    std::string deep = "frisket_selection top 0 left 0 bottom 1 right 1 count 1 feather 0\n";
    for (int i = 0; i < 100; ++i) deep += "frisket points 0 holes 1\nfrisket_start_points\nfrisket_end_points\nfrisket_hole 0\n";
    EXPECT_TRUE(Read(deep).empty());
}

TEST_F(PathScripts, PlayingAPathSelectionRendersItAndARunAppliesOnlyTheLast) {
    const std::string first =
        "frisket_selection top 0 left 0 bottom 10 right 10 count 1 feather 0\n"
        "frisket points 5 holes 0\nfrisket_start_points\n  fpnt x 0 y 0\n  fpnt x 10 y 0\n  fpnt x 10 y 10\n"
        "  fpnt x 0 y 10\n  fpnt x 0 y 0\nfrisket_end_points\nend_frisket\nfrisket_selection_end\n";
    std::string second = first;
    for (auto [from, to] : {std::pair<std::string, std::string>{"x 0 ", "x 20 "}, {"x 10 ", "x 30 "}})
        for (size_t at = second.find(from); at != std::string::npos; at = second.find(from, at + to.size()))
            second.replace(at, from.size(), to);
    playback_state state;
    state.format_known = true;
    std::vector<short> recorded = Recorded([&] { EXPECT_TRUE(Each(Read(first + second), kScriptPlay, &state)); });
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Mask(25, 5), 0);
    EXPECT_EQ(Mask(5, 5), 255);
    EXPECT_TRUE(Nth(0)->flags & kFrisketSelected);
    EXPECT_TRUE(Nth(0)->flags & kFrisketRendered);
    EXPECT_TRUE(doc->selection_flags[kSelMarqueeTraced]);
    EXPECT_TRUE(is_selection(doc, nullptr));
    // The played selection is recorded once, as the paths it made.
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), kFrisketSelectionToken), 1);
    // A path selection that ends its stream applies.
    EXPECT_TRUE(Each(Read(first), kScriptPlay, &state));
    EXPECT_EQ(Mask(5, 5), 0);
    EXPECT_EQ(Mask(25, 5), 255);
    // Too short to hold its fields: refused, so that playback does not read on from inside it.
    const std::vector<UInt8> short_token = {0, 26, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(Each(short_token, kScriptPlay, &state));
    // A block the unpacker refuses (its one offset points past it) leaves no paths.
    std::vector<UInt8> damaged = {0, 26, 0, 0, 0, 0, 0, 40, 0, 0, 0, 0, 0, 10, 0, 10, 0, 0, 0, 0,
                                  'F', 'S', 'K', 'T', 0, 0, 0, 1, 0, 0, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(Each(damaged, kScriptPlay, &state));
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Mask(5, 5), 255);
}

// A played path selection whose feather is not the palette's starts the path settings afresh,
// and one of no paths leaves the path-drawing mode off.
TEST_F(PathScripts, APlayedPathSelectionResetsTheFeatherAndEndsDrawingWithoutPaths) {
    const std::string square =
        "frisket points 5 holes 0\nfrisket_start_points\n  fpnt x 0 y 0\n  fpnt x 10 y 0\n  fpnt x 10 y 10\n"
        "  fpnt x 0 y 10\n  fpnt x 0 y 0\nfrisket_end_points\nend_frisket\n";
    struct {
        const char* feather;
        int paths;
        Fixed palette_after;
        short pencil_after;
    } const cases[] = {
        {"4.00", 1, F(4), 2},  // the palette's own feather: kept
        {"1.50", 1, 0, 2},     // another: reset, no selected path gave one
        {"4.00", 0, F(4), 0},  // no paths: drawing ends
    };
    playback_state state;
    state.format_known = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.feather) + " " + std::to_string(c.paths));
        frisket_palette_feather = F(4);
        external_set_pencil(2);
        std::string text = "frisket_selection top 0 left 0 bottom 10 right 10 count " + std::to_string(c.paths) +
                           " feather " + c.feather + "\n";
        for (int i = 0; i < c.paths; ++i) text += square;
        text += "frisket_selection_end\n";
        const std::vector<UInt8> token = Read(text);
        ASSERT_FALSE(token.empty());
        EXPECT_TRUE(Each(token, kScriptPlay, &state));
        EXPECT_EQ(frisket_palette_feather, c.palette_after);
        EXPECT_EQ(get_pencil_value(), c.pencil_after);
        EXPECT_EQ(Count(), c.paths);
    }
    frisket_palette_feather = 0;
    external_set_pencil(0);
}

TEST_F(PathScripts, AnIncrementalReplaceClearsPixelsAndAnAddBurnsIntoThem) {
    const std::string path =
        "frisket points 5 holes 0\nfrisket_start_points\n  fpnt x 0 y 0\n  fpnt x 4 y 0\n  fpnt x 4 y 4\n"
        "  fpnt x 0 y 4\n  fpnt x 0 y 0\nfrisket_end_points\nend_frisket\nfrisket_selection_end\n";
    UInt32 v = 0x00FFFFFF;
    RIP_pb_put(doc->pd, 20, 20, 1, &v);
    dirty_selection(nullptr);
    ASSERT_TRUE(doc->selection_flags[kSelMaskWithoutPaths]);
    EXPECT_TRUE(Each(Read("incremental_frisket_selection op 1\n" + path), kScriptPlay));
    EXPECT_EQ(Count(), 0);  // burnt into the pixel selection, no path kept
    EXPECT_EQ(Mask(2, 2), 0);
    EXPECT_EQ(Mask(20, 20), 0);
    EXPECT_TRUE(Each(Read("incremental_frisket_selection op 0\n" + path), kScriptPlay));
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Mask(2, 2), 0);
    EXPECT_EQ(Mask(20, 20), 255);
    EXPECT_FALSE(doc->selection_flags[kSelMaskWithoutPaths]);
}

TEST_F(PathScripts, MovingThePixelSelectionStaysOnThePicture) {
    Add(Square(0, 0, 4, 4), kFrisketRendered);
    render_friskets(doc);
    doc->mask_rect = {0, 0, 4, 4};
    std::vector<short> recorded = Recorded([&] { sel_trans(doc, -10, 0); });
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(Mask(1, 1), 0);
    recorded = Recorded([&] { EXPECT_TRUE(Each(Read("translate_selection dx 5 dy 2\n"), kScriptPlay)); });
    EXPECT_EQ(recorded, std::vector<short>{kTranslateSelectionToken});
    EXPECT_EQ(Mask(1, 1), 255);
    EXPECT_EQ(Mask(6, 3), 0);
    EXPECT_EQ(doc->mask_rect.left, 5);
    EXPECT_EQ(doc->mask_rect.top, 2);
}

TEST_F(PathScripts, PickingSelectsByOutlineInsideOrRectangle) {
    frisket* a = Square(2, 2, 12, 12);
    frisket* b = Square(20, 2, 30, 12);
    Add(a, kFrisketRendered);
    Add(b, kFrisketRendered);
    auto pick = [&](double x, double y, bool shift) {
        pickstart(doc, shift);
        const long p[2] = {F(x), F(y)};
        return pick_frisket(doc, p);
    };
    EXPECT_TRUE(pick(12.5, 7, false));  // on the outline
    EXPECT_TRUE(a->flags & kFrisketSelected);
    EXPECT_TRUE(pick(25, 7, true));  // inside, added with shift
    EXPECT_TRUE(a->flags & kFrisketSelected);
    EXPECT_TRUE(b->flags & kFrisketSelected);
    EXPECT_TRUE(pick(25, 7, true));  // shift again: out
    EXPECT_FALSE(b->flags & kFrisketSelected);
    EXPECT_FALSE(pick(16, 20, false));  // beside both: none selected
    EXPECT_FALSE(a->flags & kFrisketSelected);
    // A rectangle that merely touches a path's bounds picks it.
    Bounds touch{F(12), F(13), F(19), F(20)};
    pick_friskets_within(touch);
    EXPECT_FALSE(a->flags & kFrisketSelected);
    touch.min_y = F(12);
    pick_friskets_within(touch);
    EXPECT_TRUE(a->flags & kFrisketSelected);
    EXPECT_FALSE(b->flags & kFrisketSelected);
    // Inside an open group the member is picked, never the group.
    frisket* g = new_frisket_group();
    frisket* m = Square(2, 20, 8, 28);
    add_frisket_hole(g, m);
    g->open = 1;
    frisket_bounds(g);
    Add(g, 0);
    EXPECT_TRUE(pick(5, 24, false));
    EXPECT_TRUE(m->flags & kFrisketSelected);
    EXPECT_FALSE(g->flags & kFrisketSelected);
}

TEST_F(PathScripts, DeletingDuplicatingAndSmoothingEachRecordOneToken) {
    frisket* a = Square(2, 2, 12, 12);
    frisket* g = new_frisket_group();
    frisket* m = Square(20, 2, 30, 12);
    add_frisket_hole(g, m);
    g->open = 1;
    Add(a, kFrisketSelected);
    Add(g, 0);
    m->flags |= kFrisketSelected | kFrisketRendered;
    // A copy of a selected member lies just before it in its group.
    copy_selected_friskets(&doc->friskets);
    ASSERT_EQ(frisket_of(g->holes.next)->flags & kFrisketSelected, kFrisketSelected);
    EXPECT_EQ(frisket_of(g->holes.next->next), m);
    EXPECT_FALSE(m->flags & kFrisketSelected);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(frisket_of(doc->friskets.next)->flags & kFrisketSelected, kFrisketSelected);
    // Smoothing the selected paths: one token.
    EXPECT_EQ(Recorded([&] { relax_set(doc); }), std::vector<short>{kFrisketSelectionToken});
    // Deleting them: the group keeps its unselected member, then goes with it.
    EXPECT_EQ(Recorded([&] { kill_set(doc); }), std::vector<short>{kFrisketSelectionToken});
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(frisket_of(g->holes.next), m);
    m->flags |= kFrisketSelected;
    EXPECT_EQ(Recorded([&] { kill_set(doc); }), std::vector<short>{kFrisketSelectionToken});
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Mask(25, 7), 255);  // the rendered member's area was rendered afresh without it
}

// Deleting the selected paths ends the path-drawing mode and hides the marquee only when no path
// is left, and does so through the switches that tell the palette, the menu and the brushes.
TEST_F(PathScripts, DeletingTheLastPathEndsDrawingModeAndHidesTheMarquee) {
    static std::vector<std::pair<short, short>> told;
    SelectionServices s;
    s.update_menu_category = [](short category, short value) { told.emplace_back(category, value); };
    s.update_short_dispatcher = [](short category, short value) { told.emplace_back(category, value); };
    install_selection_services(&s);
    struct {
        bool another_kept;
        short pencil_after;
        UInt8 marquee_after;
    } const cases[] = {{true, 2, 1}, {false, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.another_kept);
        Add(Square(2, 2, 12, 12), kFrisketSelected | kFrisketRendered);
        if (c.another_kept) Add(Square(20, 2, 30, 12), kFrisketRendered);
        external_set_pencil(2);
        ASSERT_EQ(doc->selection_flags[kSelMarqueeShown], 1);
        told.clear();
        kill_set(doc);
        EXPECT_EQ(get_pencil_value(), c.pencil_after);
        EXPECT_EQ(doc->selection_flags[kSelMarqueeShown], c.marquee_after);
        const bool marquee_told = std::count(told.begin(), told.end(), std::pair<short, short>{19, 0}) > 0;  // 19: the marquee menu item
        const bool pencil_told = std::count(told.begin(), told.end(), std::pair<short, short>{kPencilCategory, 0}) > 0;
        EXPECT_EQ(marquee_told, !c.another_kept);
        EXPECT_EQ(pencil_told, !c.another_kept);
        delete_all_friskets(doc);
    }
    install_selection_services(nullptr);
}

// With the path adjuster current, the paths' hotspots hide with the marquee and come back with it
// while there is a selection.
TEST_F(PathScripts, TheHotspotsHideAndShowWithTheMarquee) {
    SelectionServices s;
    s.current_tool = [] { return kPathAdjusterTool; };
    install_selection_services(&s);
    Add(Square(2, 2, 12, 12), kFrisketSelected | kFrisketRendered);
    change_friskets(doc);
    doc->selection_flags[kSelSelectionActive] = 1;
    set_marquee_state(doc, true);
    set_frisket_hotspot_display(doc, true);
    set_marquee_state(doc, false);
    EXPECT_FALSE(frisket_hotspots_shown);
    set_marquee_state(doc, true);
    EXPECT_TRUE(frisket_hotspots_shown);
    // Without a selection showing the marquee leaves them hidden.
    set_marquee_state(doc, false);
    doc->selection_flags[kSelSelectionActive] = 0;
    set_marquee_state(doc, true);
    EXPECT_FALSE(frisket_hotspots_shown);
    // Deselecting hides them also when the marquee was hidden already.
    doc->selection_flags[kSelSelectionActive] = 1;
    set_marquee_state(doc, false);
    set_frisket_hotspot_display(doc, true);
    do_selection_none(doc);
    EXPECT_FALSE(frisket_hotspots_shown);
    install_selection_services(nullptr);
    set_frisket_hotspot_display(doc, false);
}

TEST_F(PathScripts, SelectedPathsBecomeRenderedAndBack) {
    frisket* a = Square(2, 2, 12, 12);
    Add(a, kFrisketSelected);
    rerender_all_friskets(doc);
    EXPECT_EQ(a->flags & (kFrisketSelected | kFrisketRendered), kFrisketRendered);
    derender_all_friskets(doc);  // the document's own: the mark only goes
    EXPECT_EQ(a->flags & (kFrisketSelected | kFrisketRendered), 0);
}

}  // namespace

TEST_F(PathScripts, TheSelectionPaletteCommandsReadBackAsTheyWereWritten) {
    const std::string text =
        "mask_color red 10 green 200 blue 3\n"
        "clear_friskets\n"
        "frisket_draw_mode 2\n";
    EXPECT_EQ(Text(Read(text)), text);
    // A mode out of range is held to 0 to 2.
    EXPECT_EQ(Text(Read("frisket_draw_mode 7\n")), "frisket_draw_mode 2\n");
    EXPECT_TRUE(Read("clear_friskets now\n").empty());
}

TEST_F(PathScripts, APlayedDrawModeIsCheckedBeforeItIsSet) {
    EXPECT_TRUE(Each(Read("frisket_draw_mode 1\n"), kScriptPlay));
    EXPECT_EQ(get_pencil_value(), 1);
    // A mode of 7, a token too long and one too short are refused and change nothing.
    const std::vector<UInt8> bad[] = {{0, 28, 0, 0, 0, 0, 0, 10, 0, 7},
                                      {0, 28, 0, 0, 0, 0, 0, 12, 0, 2, 0, 0},
                                      {0, 28, 0, 0, 0, 0, 0, 8}};
    for (const auto& bytes : bad) EXPECT_FALSE(Each(bytes, kScriptPlay));
    EXPECT_EQ(get_pencil_value(), 1);
    EXPECT_FALSE(Each({0, 27, 0, 0, 0, 0, 0, 10, 0, 0}, kScriptTokenToText));
    EXPECT_TRUE(Each(Read("frisket_draw_mode 0\n"), kScriptPlay));
    EXPECT_EQ(get_pencil_value(), 0);
}

TEST_F(PathScripts, ClearingAPixelSelectionRecordsItAndSelectedPathsGoWithOneUndoStep) {
    UInt32 v = 0x00FFFFFF;
    RIP_pb_put(doc->pd, 5, 5, 1, &v);
    doc->mask_rect = {5, 5, 6, 6};
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    doc->selection_flags[kSelSelectionActive] = 1;
    dirty_selection(&doc->mask_rect);
    ASSERT_FALSE(emptyqueue(&doc->marquee_edges));
    EXPECT_EQ(Recorded([] { clear_out_frisket(); }), std::vector<short>{kFrisketClearToken});
    EXPECT_EQ(Mask(5, 5), 255);
    EXPECT_FALSE(is_selection(doc, nullptr));
    // The ants of the pixels cleared go with them.
    EXPECT_TRUE(emptyqueue(&doc->marquee_edges));
    frisket* a = Square(2, 2, 12, 12);
    frisket* b = Square(20, 2, 30, 12);
    Add(a, kFrisketRendered);
    Add(b, kFrisketRendered | kFrisketSelected);
    const long before = countqueue(&doc->undo_queue);
    clear_out_frisket();
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Nth(0), a);
    EXPECT_EQ(countqueue(&doc->undo_queue), before + 1);
}

TEST_F(PathScripts, TheFeatherSliderFeathersSelectedPathsOnlyAndWaitsWithoutThem) {
    // With no path selected the value is kept for the next new path.
    set_path_feather(F(4));
    feather_sel_respond_proc();
    EXPECT_EQ(frisket_palette_feather, F(4));
    frisket* a = Square(2, 2, 12, 12);
    frisket* b = Square(20, 2, 30, 12);
    Add(a, kFrisketRendered);
    Add(b, kFrisketRendered | kFrisketSelected);
    feather_sel_respond_proc();
    EXPECT_EQ(a->feather_radius, 0);
    EXPECT_EQ(b->feather_radius, F(4));
    // The selection is rendered again with it: the edge of b is soft, that of a hard.
    const UInt8 soft = Mask(20, 7), hard = Mask(2, 7);
    EXPECT_GT(soft, 0);
    EXPECT_LT(soft, 255);
    EXPECT_EQ(hard, 0);
    EXPECT_EQ(frisket_palette_feather, F(4));
    // The slider holds 0 to 50 pixels.
    set_path_feather(F(80));
    EXPECT_EQ(frisket_palette_feather, kMaxPathFeather);
    set_path_feather(-5);
    EXPECT_EQ(frisket_palette_feather, 0);
}

TEST_F(PathScripts, APixelSelectionTakesNoFeatherAndTheSliderGoesBackToZero) {
    doc->mask_rect = {5, 5, 6, 6};
    doc->selection_flags[kSelMaskWithoutPaths] = 1;
    frisket* a = Square(2, 2, 12, 12);
    Add(a, kFrisketSelected);
    set_path_feather(F(3));
    feather_sel_respond_proc();
    EXPECT_EQ(frisket_palette_feather, 0);
    EXPECT_EQ(a->feather_radius, 0);
}

TEST_F(PathScripts, ANewRectangleTakesTheFeatherAndIsRecordedAsItsPath) {
    std::vector<UInt16> flags;
    EXPECT_EQ(Recorded([&] { make_rect_selection(doc, Rect{5, 5, 20, 30}, 0, false, F(2)); }, &flags).back(),
              kIncrementalFrisketSelectionToken);
    // Played back, it saves an undo step first, as drawing it did.
    EXPECT_TRUE(flags.back() & kPathTokenCreatesUndo);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Nth(0)->feather_radius, F(2));
    EXPECT_GT(Mask(5, 12), 0);
    EXPECT_LT(Mask(5, 12), 255);
    // Unfeathered, the rectangle token is enough.
    EXPECT_EQ(Recorded([&] { make_rect_selection(doc, Rect{5, 5, 20, 30}, 0, false); }).back(), 25);
    EXPECT_EQ(Nth(0)->feather_radius, 0);
    EXPECT_EQ(Mask(5, 12), 0);
}

TEST_F(PathScripts, TheClearButtonTurnsTheDrawingModeOffWithTheLastPath) {
    external_set_pencil(2);
    frisket* a = Square(2, 2, 12, 12);
    frisket* b = Square(20, 2, 30, 12);
    Add(a, kFrisketRendered);
    Add(b, kFrisketRendered | kFrisketSelected);
    change_friskets(doc);
    frisket_clear_btn_proc();
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(get_pencil_value(), 2);
    // The last path gone, nothing is selected, not even the rectangle it was made from.
    doc->selection_state = 1;
    a->flags |= kFrisketSelected;
    frisket_clear_btn_proc();
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(get_pencil_value(), 0);
    EXPECT_FALSE(is_selection(doc, nullptr));
    // The mode buttons' values other than 0 to 2 change nothing.
    external_set_pencil(1);
    external_set_pencil(3);
    EXPECT_EQ(get_pencil_value(), 1);
}
