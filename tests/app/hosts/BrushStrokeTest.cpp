// Strokes through the program's own road below the window: the brush tool driven with pen and
// mouse input captured by the tablet layer, the spooler, the point processor and stroke drawing
// into the brush engine bound as the program binds it, undo and redo of the stroke.
#include <algorithm>
#include <cmath>
#include <string>
#include <typeindex>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "app/hosts/BrushEngineHost.h"
#include "app/hosts/BrushServices.h"
#include "app/hosts/LayerCommit.h"
#include "app/hosts/StrokeHost.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/BrushExpressions.h"
#include "brushes/engine/ImageHoseState.h"
#include "brushes/engine/StrokeEntries.h"
#include "brushes/engine/output/PaintWells.h"
#include "brushes/engine/pen/DabShapes.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/WindowMenu.h"
#include "document/undo/UndoPerform.h"
#include "document/compositing/TestLayers.h"
#include "document/compositing/CompositeServices.h"
#include "document/view/DrawPicture.h"
#include "document/layers/Cruiser.h"
#include "editing/resample/MipServices.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/Marquee.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "framework/strings/StringTable.h"
#include "tests/framework/strings/ProgramStrings.h"
#include "platform/core/Ticks.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "platform/tablet/PenInput.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/SourceTree.h"
#include "tests/app/hosts/EngineStartup.h"
#include "tools/brush/BrushTool.h"
#include "tools/clone/ClonePoints.h"
#include "tools/stroke/StoredStrokes.h"
#include "tools/stroke/StrokePlayback.h"
#include "tools/stroke/StrokeSelection.h"
#include "tools/stroke/StrokeTokens.h"
#include "tools/selector/ToolSelector.h"
#include "tools/stroke/PointSpooler.h"
#include "tools/stroke/StrokeDrawing.h"
#include "window/document/DocEvent.h"
#include "window/document/ViewFixture.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

constexpr UInt32 kWhite = 0x00FFFFFF;

struct Counts {
    int firsts = 0, nexts = 0, ends = 0, recorded_ends = 0;
    int cancel_after = -1;  // engine points after which the user cancels
    // The clone offsets and the awaiting count the first dab of the last stroke found.
    SInt16 first_offsets[4] = {0, 0, 0, 0}, first_awaiting = 0;
} gCounts;

void count_first(BrushSavePnt* p, StrokeParams& s, StructuredCloneParams& c, bool o) {
    ++gCounts.firsts;
    const SInt16 offsets[4] = {clone_delta_h, clone_delta_v, master_clone_delta_h, master_clone_delta_v};
    std::copy(offsets, offsets + 4, gCounts.first_offsets);
    gCounts.first_awaiting = clone_awaiting;
    BrushEngine_brush_first_point(p, s, c, o);
}
void count_next(BrushSavePnt* p, StrokeParams& s, StructuredCloneParams& c, bool o) {
    ++gCounts.nexts;
    // The clock moves on, so that the cancel check asks again.
    TestAdvanceTicks(20);
    BrushEngine_brush_next_point(p, s, c, o);
}
void count_end() {
    ++gCounts.ends;
    BrushEngine_brush_draw_end();
}
const StrokeEngine kCountingEngine{count_first, count_next, count_end, well_init};

class BrushStroke : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // The engine's pixel reads go through the pictures' access, as start-up installs it.
        InstallMipServices();
        ASSERT_TRUE(start_brush_engine_for_tests());
        bdef = BrushDefinition();
        starting_brush(bdef);
        bdef.radius = 6.0f;
        bdef.ncubicintermediates = 3;
        build_current_variant(false);
        set_brush_colors(0x00203080, kWhite);

        saved_services = stroke_services();
        StrokeServices s = saved_services;
        s.rec_stroke_end = [] { ++gCounts.recorded_ends; };
        s.user_cancelled = [] {
            return gCounts.cancel_after >= 0 && gCounts.nexts >= gCounts.cancel_after;
        };
        install_stroke_services(&s);
        set_stroke_engine(&kCountingEngine);
        gCounts = {};

        ResetPenInput();
        tablet = TKVTablet::Create(250, 10000);
        wacom_available = tablet && tablet->HasTablet();
        ASSERT_TRUE(wacom_available);
        CSpooler::init();
        CToolSelector::Instance().SetNewTool(1);
        shown_ = &Show(300, 200);
        canvas::main_buffer = shown_->doc;
        LmvrEditArea::SetCurrent(shown_->area);
    }
    void TearDown() override {
        set_stroke_engine(nullptr);
        install_stroke_services(&saved_services);
        clear_drawing_buffer();
        CSpooler::dispose();
        delete tablet;
        tablet = nullptr;
        wacom_available = false;
        ResetPenInput();
        canvas::main_buffer = nullptr;
        RemoveMipServices();
        ViewTest::TearDown();
        end_brush_engine_for_tests();
    }

    // The global point of a picture point.
    Point global_of(double x, double y) {
        Point p{SInt16(std::lround(y)), SInt16(std::lround(x))}, w;
        shown_->area->picture_point_to_window_point(&p, &w);
        SetPortWindowPort(shown_->window);
        LocalToGlobal(&w);
        return w;
    }
    // A stroke along the picture points; with a pen the pressure goes up to 1 and back down.
    void stroke(const std::vector<std::pair<double, double>>& path, bool with_pen,
                bool move = true) {
        const double start_ms = double(TickCount()) * 1000.0 / 60.0 + 1000.0;
        PenDevice device;
        device.systemId = 7;
        device.capabilities = kPenHasPressure | kPenHasTilt;
        const size_t n = path.size();
        for (size_t i = 0; i < n; ++i) {
            const Point g = global_of(path[i].first, path[i].second);
            const double ms = start_ms + 17.0 * double(i);
            const bool first = i == 0, last = i + 1 == n;
            if (with_pen) {
                PenSample s;
                s.device = device;
                s.phase = first ? kPenPress : last ? kPenRelease : kPenMove;
                s.globalX = g.h;
                s.globalY = g.v;
                s.timestampMs = ms;
                s.pressure = std::sin(M_PI * (double(i) + 0.5) / double(n));
                s.buttons = last ? 0 : 1;
                DeliverPenSample(s);
            } else {
                MouseSample s;
                s.phase = first ? kMousePress : last ? kMouseRelease : kMouseMove;
                s.globalX = g.h;
                s.globalY = g.v;
                s.timestampMs = ms;
                s.primaryDown = !last;
                DeliverMouseSample(s);
            }
        }
        const Point g = global_of(path[0].first, path[0].second);
        DocEvent press(shown_->window, WinPoint(g), false, 0);
        press.when = UInt32(EventTimeToTicks(start_ms / 1000.0));
        CTool* tool = CToolSelector::GetCurrentTool();
        ASSERT_TRUE(tool && tool->IsBrushingTool());
        tool->OnMouseDown(press);
        EXPECT_TRUE(tool->IsActive());
        // Without a move the release reads the whole stroke.
        if (move) tool->OnMouseMove(press);
        tool->OnMouseUp(press);
        EXPECT_FALSE(tool->IsActive());
    }
    UInt32 pixel(short x, short y) {
        UInt32 p = 0;
        RIP_pb_get(shown_->doc->pd, y, x, 1, &p);
        return p & 0x00FFFFFF;
    }
    // Painted pixels in the column around a row.
    int painted_across(short x, short y) {
        int n = 0;
        for (short r = short(y - 12); r <= y + 12; ++r) n += pixel(x, r) != kWhite;
        return n;
    }
    static std::vector<std::pair<double, double>> line(double y) {
        std::vector<std::pair<double, double>> path;
        for (int i = 0; i <= 40; ++i) path.push_back({40.0 + 5.0 * i, y});
        return path;
    }

    Shown* shown_ = nullptr;
    StrokeServices saved_services;
};

TEST_F(BrushStroke, APenStrokePaintsAlongItsPathWithItsPressure) {
    stroke(line(60), true);
    EXPECT_EQ(gCounts.firsts, 1);
    EXPECT_GT(gCounts.nexts, 20);
    EXPECT_EQ(gCounts.ends, 1);
    EXPECT_EQ(gCounts.recorded_ends, 1);
    for (short x : {short(60), short(140), short(200)}) EXPECT_NE(pixel(x, 60), kWhite) << x;
    EXPECT_EQ(pixel(20, 60), kWhite);   // before it
    EXPECT_EQ(pixel(140, 90), kWhite);  // beside it
    EXPECT_EQ(pixel(260, 60), kWhite);  // after it
    // The pressure rises and falls, and the size with it: widest in the middle.
    EXPECT_GT(painted_across(140, 60), painted_across(50, 60));
    EXPECT_GT(painted_across(140, 60), painted_across(230, 60));
    // The stroke is one undo record: undone, the picture is white again; redone, it is back.
    ASSERT_EQ(countqueue(&shown_->doc->undo_queue), 1);
    undo(false);
    for (short x : {short(60), short(140), short(200)}) EXPECT_EQ(pixel(x, 60), kWhite) << x;
    redo();
    for (short x : {short(60), short(140), short(200)}) EXPECT_NE(pixel(x, 60), kWhite) << x;
}

TEST_F(BrushStroke, AMouseStrokePaintsAtTheMousePressure) {
    stroke(line(140), false);
    EXPECT_EQ(gCounts.ends, 1);
    for (short x : {short(60), short(140), short(220)}) EXPECT_NE(pixel(x, 140), kWhite) << x;
    // Full pressure all along: the same width at both ends and in the middle.
    EXPECT_NEAR(painted_across(60, 140), painted_across(140, 140), 1);
    EXPECT_EQ(pixel(140, 60), kWhite);
}

TEST_F(BrushStroke, ACancelledStrokeIsEndedOnce) {
    // Cancelled while a drag reads the stroke, and while the release reads it.
    for (bool move : {true, false}) {
        gCounts = {};
        gCounts.cancel_after = 4;
        const short y = move ? 40 : 100;
        stroke(line(y), true, move);
        EXPECT_EQ(gCounts.firsts, 1) << move;
        EXPECT_EQ(gCounts.ends, 1) << move;
        EXPECT_EQ(gCounts.recorded_ends, 1) << move;
        EXPECT_EQ(countqueue(&shown_->doc->undo_queue), move ? 1 : 2);
        EXPECT_FALSE(stroke_is_open());
        // What was painted before the cancel stays; the rest of the path is not painted.
        EXPECT_NE(pixel(42, y), kWhite) << move;
        EXPECT_EQ(pixel(200, y), kWhite) << move;
        TestAdvanceTicks(20);
    }
    gCounts = {};
    // The next stroke starts afresh once the cancel check asks again.
    gCounts.cancel_after = -1;
    TestAdvanceTicks(20);
    stroke(line(160), true);
    EXPECT_EQ(gCounts.ends, 1);
    EXPECT_NE(pixel(200, 160), kWhite);
}

// A cloning stroke paints the clone source's pixels, read through the program's samplers.
TEST_F(BrushStroke, ACloneStrokePaintsTheSourcesPixels) {
    layer* source = make_picture_scrap(200, 300, 0x0000C040);
    ASSERT_NE(source, nullptr);
    clone_source = source;
    bdef.clone_sample = true;
    build_current_variant(false);
    stroke(line(100), true);
    clone_source = nullptr;
    bdef.clone_sample = false;
    build_current_variant(false);
    dispose_picture_scrap(source);
    EXPECT_EQ(gCounts.ends, 1);
    for (short x : {short(100), short(140), short(180)}) {
        const UInt32 p = pixel(x, 100);
        EXPECT_NE(p, kWhite) << x;
        // Green from the source, none of the brush's own blue.
        EXPECT_GT((p >> 8) & 0xFF, (p >> 16) & 0xFF) << std::hex << p;
        EXPECT_GT((p >> 8) & 0xFF, p & 0xFF) << std::hex << p;
    }
}

// Start-up holds the dab builds while it installs brush after brush: a build asked meanwhile
// counts as made, and letting go builds one dab, for the brush last asked for and still current.
TEST_F(BrushStroke, HeldDabBuildsMakeOneDabForTheBrushLastAskedFor) {
    auto well = [] {
        const Rect& r = *glbLumivar.wellbuf_rect;
        return std::vector<short>{r.top, r.left, r.bottom, r.right};
    };
    auto built_for = [&](float radius) {
        bdef.radius = radius;
        build_current_variant(false);
        return well();
    };
    const std::vector<short> small = built_for(3), middle = built_for(6), large = built_for(12);
    ASSERT_NE(small, middle);
    ASSERT_NE(middle, large);
    struct Case {
        const char* name;
        std::vector<float> asked;  // radii installed with a build asked, in turn
        float then = 0;            // a radius set afterwards with no build asked (0: none)
        std::vector<short> built;  // the dab after letting go
        bool modified;             // whether it then differs from the brush's settings
    };
    const Case cases[] = {
        {"one asked", {12}, 0, large, false},
        {"the last of several", {12, 6}, 0, middle, false},
        {"the first again", {12, 3}, 0, small, false},
        {"none asked", {}, 0, small, false},
        {"changed since, unasked", {12}, 6, small, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(built_for(3), small);
        hold_dab_builds(true);
        for (float radius : c.asked) {
            bdef.radius = radius;
            build_current_variant(false);
            EXPECT_FALSE(pdef_modified());
            EXPECT_EQ(well(), small);
        }
        if (c.then) bdef.radius = c.then;
        hold_dab_builds(false);
        EXPECT_EQ(well(), c.built);
        EXPECT_EQ(pdef_modified(), c.modified);
        // Let go, a build is made at once.
        hold_dab_builds(false);
        EXPECT_EQ(built_for(12), large);
    }
    bdef.radius = 6.0f;
    build_current_variant(false);
}

// Every rebuild of the dab reaches the Brush Creator's controller, one that a control asks for
// too; a rebuild test that finds nothing to build tells it nothing.
TEST_F(BrushStroke, EveryDabRebuildTellsTheBrushCreator) {
    static int told = 0;
    const std::string name = "BLBrushController::currentBrushChanged";
    const auto kept = legacy_operations::find(name, std::type_index(typeid(void (*)())));
    install_operation(name, +[] { ++told; });
    told = 0;
    bdef.radius = 9.0f;
    standard_build_test(false);
    EXPECT_EQ(told, 1);
    standard_build_test(false);
    EXPECT_EQ(told, 1);
    legacy_operations::install(name, std::type_index(typeid(void (*)())), kept);
    bdef.radius = 6.0f;
    build_current_variant(false);
}

// A dab build the painter waits for (the release of a control) shows its progress under its
// title, and the painter may stop it; a build made without feedback shows nothing.
TEST_F(BrushStroke, ADabBuildWithFeedbackShowsItsProgress) {
    static std::vector<std::string> titles;
    titles.clear();
    const LumivarGlobalFunctions kept = glbFunc;
    glbFunc.wk_start = [](unsigned char* t) { titles.emplace_back(reinterpret_cast<const char*>(t + 1), t[0]); };
    glbFunc.wk_fraction = [](UInt16, bool) { return false; };
    glbFunc.wk_done = [] {};
    // The title is the program's own text.
    const ResFileRefNum current = CurResFile();
    const ResFileRefNum program = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(program, kResFileNotOpened);
    bdef.radius = 9.0f;
    EXPECT_EQ(standard_build_test(true), 0);
    EXPECT_EQ(titles, std::vector<std::string>{"Building the brush"});
    bdef.radius = 7.0f;
    EXPECT_EQ(standard_build_test(false), 0);
    EXPECT_EQ(titles.size(), 1u);
    EXPECT_FALSE(pdef_modified());
    CloseResFile(program);
    UseResFile(current);
    glbFunc = kept;
    bdef.radius = 6.0f;
    build_current_variant(false);
}

// The pixels of the document's window port that the ants darkened (the picture is white), in
// picture rows top..bottom and columns left..right.
int ants_over(LmvrEditArea* area, WindowRef w, short top, short left, short bottom, short right) {
    const PixMap* pm = *GetWindowPort(w)->portPixMap;
    int n = 0;
    for (short y = top; y <= bottom; ++y)
        for (short x = left; x <= right; ++x) {
            Point p{y, x}, at;
            area->picture_point_to_window_point(&p, &at);
            const short h = short(at.h - pm->bounds.left), v = short(at.v - pm->bounds.top);
            if (h < 0 || v < 0 || h >= pm->bounds.right - pm->bounds.left ||
                v >= pm->bounds.bottom - pm->bounds.top)
                continue;
            const UInt32* row = reinterpret_cast<const UInt32*>(
                pm->baseAddr + SInt64(v) * (pm->rowBytes & kPixMapRowBytesMask));
            n += (row[h] & 0xFFFFFF) != kWhite;
        }
    return n;
}

// A masking brush on the canvas paints the document's selection: the painted mask becomes the
// selection and its outline marches along the stroke's edge in the window while the stroke is
// drawn, not inside it; Select None takes it away, and the next stroke starts afresh.
TEST_F(BrushStroke, AMaskingStrokeOnTheCanvasShowsTheSelectionItPaints) {
    struct Case {
        const char* variant;
        SInt16 method;
        UInt32 colour;
        short y;
    } const cases[] = {{"Linoleum", 33, 0x00203080, 60}, {"Mask Pen", 32, kWhite, 140}};
    canvas* doc = shown_->doc;
    // The picture is drawn into its window, as the program draws it.
    const CompositeServices saved = composite_services();
    CompositeServices drawn = saved;
    drawn.edit_area_canvas = [](const LmvrEditArea& a) { return a.GetCanvas(); };
    drawn.window_port = [](canvas* d) { return GetWindowPort(d->window); };
    install_composite_services(&drawn);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        bdef.pen_type = c.method;
        build_current_variant(false);
        set_brush_colors(c.colour, kWhite);
        EXPECT_FALSE(is_selection(doc, nullptr));
        EXPECT_EQ(
            ants_over(shown_->area, shown_->window, short(c.y - 12), 60, short(c.y + 12), 200), 0);
        stroke(line(c.y), false);
        UInt32 v = 0;
        RIP_pb_get(doc->pd, c.y, 140, 1, &v);
        EXPECT_GE(v >> 24, 128u) << std::hex << v;
        EXPECT_EQ(pixel(140, c.y), kWhite);  // a mask, no paint
        EXPECT_TRUE(is_selection(doc, nullptr));
        // Above and below the stroke's middle the outline crosses every column; its middle
        // row holds none.
        const int above = ants_over(shown_->area, shown_->window, short(c.y - 10), 80,
                                    short(c.y - 2), 200),
                  below = ants_over(shown_->area, shown_->window, short(c.y + 2), 80,
                                    short(c.y + 10), 200);
        EXPECT_GT(above, 40);
        EXPECT_GT(below, 40);
        EXPECT_EQ(ants_over(shown_->area, shown_->window, c.y, 80, c.y, 200), 0);
        // Begun with no selection shown, the stroke started from everything selected: what the
        // stroke before left in the mask is no part of the outline.
        if (&c != cases) {
            EXPECT_EQ(ants_over(shown_->area, shown_->window, short(cases[0].y - 12), 60,
                                short(cases[0].y + 12), 200),
                      0);
        }
        do_selection_none(doc);
        EXPECT_FALSE(is_selection(doc, nullptr));
        // The window drawn again shows the picture alone, and no frame brings the ants back.
        Rect whole{0, 0, doc->height, doc->width};
        Lumivar_draw_picture(doc, &whole, nullptr);
        TestAdvanceTicks(20);
        put_marquee(doc, true);
        EXPECT_EQ(
            ants_over(shown_->area, shown_->window, short(c.y - 12), 60, short(c.y + 12), 200), 0);
    }
    install_composite_services(&saved);
    bdef.pen_type = BrushDefinition().pen_type;
    build_current_variant(false);
}

// The checks before a stroke answer with the program's own alerts, each with its text.
TEST_F(BrushStroke, APressThatCannotPaintShowsItsAlertAndPaintsNothing) {
    using Vexlo::Lumivar::Framework::String::Table;
    const ResFileRefNum program = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(program, kResFileNotOpened);
    LoadProgramStrings();
    layer* l = add_test_layer(shown_->doc, kWhite, 0, 0xFFFF, Rect{20, 20, 180, 280});
    // No clone source, whatever an earlier test of this program left.
    picture* const source = clone_source;
    clone_source = nullptr;
    struct Case {
        UInt32 flags;
        short kind;
        bool clone_sample;
        const char* alert;
        const char* says;
    } cases[] = {
        {kCruiserLocked, l->kind, false, "stop alert 6", "The layer is locked."},
        {0, kCruiserGroup, false, "stop alert 219", "A layer group cannot be painted on."},
        {0, l->kind, true, "stop alert 30", "Choose a clone source first."},
        // A liquid-ink layer is drawn from its ink: other paint there would be lost.
        {0, kCruiserLiquidInk, false, "stop alert 6", "cannot paint on a liquid ink layer"},
    };
    // A press at the document's middle is refused with one alert whose lines say `says` (and
    // whose title is `title`, when given), and paints nothing.
    auto refused_press = [&](const char* title, const char* says) {
        DialogAnswerer answerer;
        answerer.PressButton(AskKind::Alert, 1);
        const Point g = global_of(100, 100);
        DocEvent press(shown_->window, WinPoint(g), false, 0);
        CTool* tool = CToolSelector::GetCurrentTool();
        ASSERT_TRUE(tool && tool->IsBrushingTool());
        tool->OnMouseDown(press);
        EXPECT_FALSE(tool->IsActive());
        ASSERT_EQ(answerer.asked().size(), 1u);
        if (title) EXPECT_EQ(answerer.asked()[0].title, title);
        const std::vector<std::string>& lines = answerer.asked()[0].lines;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(says) != std::string::npos;
        })) << ::testing::PrintToString(lines);
        EXPECT_EQ(gCounts.firsts, 0);
    };
    const short kind = l->kind;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alert);
        l->flags = (l->flags & ~UInt32(kCruiserLocked)) | c.flags;
        l->kind = c.kind;
        bdef.clone_sample = c.clone_sample;
        shown_->doc->floating_picture = l;
        refused_press(c.alert, c.says);
    }
    l->kind = kind;
    bdef.clone_sample = false;
    // A hidden channel is not painted blind.
    {
        user_mask channel;
        channel.visible = 0;
        mask_entry entry;
        entry.kind = kMaskCanvasChannel;
        entry.mask = &channel;
        shown_->doc->selected_mask = &entry;
        refused_press(nullptr, "is hidden");
        shown_->doc->selected_mask = nullptr;
    }
    clone_source = source;
    shown_->doc->floating_picture = nullptr;
    CloseResFile(program);
    Table::finalize();
}


// Stroke Selection and Auto Playback ask, as a press of the brush does, for what the brush
// needs before they paint: the program's own questions, answered by the test.
class AskingStroke : public BrushStroke {
protected:
    void SetUp() override {
        BrushStroke::SetUp();
        program_ = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(program_, kResFileNotOpened);
        LoadProgramStrings();
        saved_checks_ = stroke_check_services();
        install_stroke_check_services(&stroke_check_host_services());
        forget_commit_answer();
        layer_ = add_test_layer(shown_->doc, kWhite, 0, 0xFFFF, Rect{20, 20, 180, 280});
        kind_ = layer_->kind;
        shown_->doc->floating_picture = nullptr;
        // A rectangle selection to stroke.
        canvas* doc = shown_->doc;
        doc->selection_rect = Rect{40, 40, 120, 160};
        doc->selection_state = 1;
        doc->selection_flags[kSelSelectionActive] = 1;
        // A saved stroke to play.
        start_stroke();
        for (int i = 0; i < 5; ++i) save_stroke(BrushSavePnt{(100 + 4 * i) << 16, 100 << 16, i, 0x10000, 0, 0, 0x10000, 0});
    }
    void TearDown() override {
        layer_->kind = kind_;
        shown_->doc->floating_picture = nullptr;
        shown_->doc->selection_state = 0;
        shown_->doc->selection_flags[kSelSelectionActive] = 0;
        nstroke = 0;
        bdef.stroke_type = 0;
        install_stroke_check_services(&saved_checks_);
        CloseResFile(program_);
        Vexlo::Lumivar::Framework::String::Table::finalize();
        BrushStroke::TearDown();
    }
    // What the case's question showed, and whether its lines say `says`.
    static bool showed(const Asked& asked, const char* says) {
        return std::any_of(asked.lines.begin(), asked.lines.end(),
                           [&](const std::string& line) { return line.find(says) != std::string::npos; });
    }

    struct Case {
        const char* what;
        void (*arrange)(AskingStroke&);
        AskKind kind;
        short button;
        const char* title;
        const char* says;
        bool paints;
    };
    static void stale_dab(AskingStroke&) {
        bdef.radius = 9.0f;  // the dab was built for 6
    }
    static void image_hose(AskingStroke&) {
        bdef.stroke_type = 3;
        structured_clone_source = nullptr;
    }
    static void shape_layer(AskingStroke& t) {
        t.layer_->kind = kCruiserShape;
        t.shown_->doc->floating_picture = t.layer_;
    }
    static const Case kBuildDeclined, kBuildAccepted, kNozzleDeclined, kNozzleNotChosen, kShapeKept;

    ResFileRefNum program_ = kResFileNotOpened;
    StrokeCheckServices saved_checks_;
    layer* layer_ = nullptr;
    short kind_ = 0;
};

const AskingStroke::Case AskingStroke::kBuildDeclined{
    "a changed brush, not built", stale_dab, AskKind::Alert, 2, "caution alert 3", "has changed since it was last built", false};
const AskingStroke::Case AskingStroke::kBuildAccepted{
    "a changed brush, built", stale_dab, AskKind::Alert, 1, "caution alert 3", "has changed since it was last built", true};
const AskingStroke::Case AskingStroke::kNozzleDeclined{
    "the image hose without a nozzle, none opened", image_hose, AskKind::Alert, 2, "caution alert 146", "no nozzle is loaded", false};
const AskingStroke::Case AskingStroke::kNozzleNotChosen{
    "the image hose without a nozzle, no file chosen", image_hose, AskKind::Alert, 1, "caution alert 146", "no nozzle is loaded", false};
const AskingStroke::Case AskingStroke::kShapeKept{
    "a shape layer, kept", shape_layer, AskKind::Dialog, 2, "", "", false};

TEST_F(AskingStroke, StrokeSelectionAsksForTheBuildTheNozzleAndTheCommitFirst) {
    for (const Case& c : {kBuildDeclined, kBuildAccepted, kNozzleDeclined, kNozzleNotChosen, kShapeKept}) {
        SCOPED_TRACE(c.what);
        build_current_variant(false);
        c.arrange(*this);
        gCounts = {};
        DialogAnswerer answerer;
        answerer.PressButton(c.kind, c.button);
        stroke_all_selections();
        ASSERT_GE(answerer.asked().size(), 1u);
        EXPECT_EQ(answerer.asked()[0].kind, c.kind);
        if (*c.title) EXPECT_EQ(answerer.asked()[0].title, c.title);
        if (*c.says) EXPECT_TRUE(showed(answerer.asked()[0], c.says)) << ::testing::PrintToString(answerer.asked()[0].lines);
        EXPECT_EQ(gCounts.firsts > 0, c.paints);
        // The selection is there as it was.
        EXPECT_TRUE(is_selection(shown_->doc, nullptr));
        bdef.radius = 6.0f;
        bdef.stroke_type = 0;
        layer_->kind = kind_;
        shown_->doc->floating_picture = nullptr;
    }
    EXPECT_FALSE(pdef_modified());  // built when the user agreed
}

TEST_F(AskingStroke, AutoPlaybackAsksForTheNozzleAndTheCommitFirst) {
    for (const Case& c : {kNozzleDeclined, kNozzleNotChosen, kShapeKept}) {
        SCOPED_TRACE(c.what);
        c.arrange(*this);
        gCounts = {};
        DialogAnswerer answerer;
        answerer.PressButton(c.kind, c.button);
        EXPECT_EQ(inner_auto_playback(false, 0), 0);
        ASSERT_GE(answerer.asked().size(), 1u);
        EXPECT_EQ(answerer.asked()[0].kind, c.kind);
        if (*c.title) EXPECT_EQ(answerer.asked()[0].title, c.title);
        if (*c.says) EXPECT_TRUE(showed(answerer.asked()[0], c.says)) << ::testing::PrintToString(answerer.asked()[0].lines);
        EXPECT_EQ(gCounts.firsts, 0);
        bdef.stroke_type = 0;
        layer_->kind = kind_;
        shown_->doc->floating_picture = nullptr;
    }
}

// Each random stroke of a cloning brush starts from the source as a pen stroke would, not from
// the offsets a stroke before it left.
TEST_F(AskingStroke, AutoPlaybackStartsTheCloneOffsetsAfresh) {
    picture* const source = clone_source;
    clone_source = shown_->doc;
    bdef.clone_sample = true;
    clone_delta_h = 5, clone_delta_v = -3, master_clone_delta_h = 7, master_clone_delta_v = 2;
    clone_awaiting = 0;
    EXPECT_EQ(inner_auto_playback(true, 1), 1);
    EXPECT_EQ(gCounts.firsts, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gCounts.first_offsets[i], 0) << i;
    bdef.clone_sample = false;
    clone_source = source;
}


// Afterwards the selection shows again as the document's paths make it: drawn into the mask
// afresh, its marquee traced, the paths the document's own.
TEST_F(AskingStroke, StrokeSelectionDrawsAPathSelectionAgain) {
    canvas* doc = shown_->doc;
    doc->selection_state = 0;
    const BPoint square[4] = {{40 << 16, 40 << 16}, {160 << 16, 40 << 16}, {160 << 16, 120 << 16}, {40 << 16, 120 << 16}};
    frisket* f = make_polygon_frisket(square, 4);
    ASSERT_NE(f, nullptr);
    f->flags = kFrisketRendered;
    insqueue(doc->friskets.previous, &f->link);
    doc->selection_flags[kSelMaskWithoutPaths] = 0;
    doc->selection_flags[kSelMarqueeTraced] = 0;
    ASSERT_TRUE(is_selection(doc, nullptr));
    DialogAnswerer answerer;
    stroke_all_selections();
    EXPECT_TRUE(answerer.asked().empty());
    EXPECT_EQ(doc->selection_flags[kSelMarqueeTraced], 1);
    EXPECT_EQ(doc->friskets.next, &f->link);
    EXPECT_EQ(f->link.next, &doc->friskets);
    free_frisket_queue(&doc->friskets);
}

}  // namespace
