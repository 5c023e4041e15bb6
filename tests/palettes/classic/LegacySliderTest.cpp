// The older dialogs' slider and pop-up in a dialog of the program's resources, driven by input
// as the screen gives it, on the stopped tick clock.
#include "palettes/classic/LegacySlider.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "commands/legacy/LegacyOperations.h"
#include "palettes/classic/LegacyPopup.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/events/EventTestSupport.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

namespace {

std::vector<UInt32> g_steps;
void record_step() { g_steps.push_back(TickCount()); }

std::string text_of(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

class LegacyControls : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        dialog = GetNewDialog(3100, nullptr, reinterpret_cast<WindowRef>(-1));
        ASSERT_NE(dialog, nullptr);
        window = GetDialogWindow(dialog);
        ShowWindow(window);
        SetPortWindowPort(window);
        g_steps.clear();
    }
    void TearDown() override {
        dispose_slider(s);
        DisposeDialog(dialog);
        legacy_operations::clear();
        CloseAllResFiles();
        EventsFixture::TearDown();
    }
    Rect Item(short n) {
        DialogItemType kind;
        Handle h;
        Rect r;
        GetDialogItem(dialog, n, &kind, &h, &r);
        return r;
    }
    // The slider of item 3, from -10.0 to 10.0 in steps of 0.5, titled and read out.
    void MakeSlider() {
        Rect r = Item(3);
        apply_slider_space(&r, window, 60, 40);
        s = make_slider(&r, -10 * 0x10000L, 10 * 0x10000L, &value, window, record_step, "Amount",
                        f41_report_proc, 0x8000, true);
        ASSERT_NE(s, nullptr);
    }
    Point Global(Point local) const {
        SetPortWindowPort(window);
        LocalToGlobal(&local);
        return local;
    }
    // A press as the dialog's loop takes it: the event, then the slider tracks the rest.
    void Press(Point local) {
        const Point g = Global(local);
        FeedMouse(kEventMouseDown, g.h, g.v);
        EventRecord e;
        ASSERT_TRUE(WaitNextEvent(mDownMask, &e, 0, nullptr));
        Point where = e.where;
        SetPortWindowPort(window);
        GlobalToLocal(&where);
        ASSERT_TRUE(pt_in_slider(where, s));
        track_slider(s, &where);
    }
    // Input fed by the clock at a tick after now: a release or a move to a local point.
    struct Later {
        UInt32 kind;
        Point at;
    };
    void FeedAt(UInt32 ticksFromNow, UInt32 kind, Point local) {
        auto* later = new Later{kind, Global(local)};
        EventLoopTimerRef t = nullptr;
        InstallEventLoopTimer(
            GetMainEventLoop(), ticksFromNow / 60.0, 0,
            [](EventLoopTimerRef timer, void* data) {
                auto* l = static_cast<Later*>(data);
                FeedMouse(l->kind, l->at.h, l->at.v);
                delete l;
                RemoveEventLoopTimer(timer);
            },
            later, &t);
    }
    std::string Readout() {
        unsigned char text[256];
        s->report_proc(value, text, true);
        return text_of(text);
    }

    DialogRef dialog = nullptr;
    WindowRef window = nullptr;
    slider* s = nullptr;
    SInt32 value = 0;
};

TEST_F(LegacyControls, TheSliderStandsInItsItemWithItsTitleAndReadout) {
    const Rect item = Item(3);
    MakeSlider();
    // The item narrowed for the title and the readout, then the slider's own geometry.
    EXPECT_EQ(s->frame_rect.left, item.left + 63 + 1);
    EXPECT_EQ(s->frame_rect.right, item.right - 44 - 1);
    EXPECT_EQ(s->frame_rect.top, item.top + 1 + 1);
    EXPECT_EQ(s->frame_rect.bottom, item.bottom - 1 - 4);
    const short arrow = short(s->frame_rect.bottom - s->frame_rect.top + 1);
    EXPECT_EQ(s->bar_rect.left, s->frame_rect.left + arrow);
    EXPECT_EQ(s->bar_rect.right, s->frame_rect.right - arrow);
    EXPECT_EQ(s->track_length, s->bar_rect.right - s->bar_rect.left);
    EXPECT_EQ(s->indicator_pos, (s->track_length + 1) / 2);  // the half rounds up
    EXPECT_EQ(s->last_reported, 0);
    EXPECT_EQ(s->readout_chars, 3);  // "0.0"
    EXPECT_EQ(Readout(), "0.0");
    // The value part is painted up to the indicator, the rest in the light grey.
    PixMap* pixels = *GetPortPixMap(GetWindowPort(window));
    const short row = short(s->bar_rect.top + 1);
    EXPECT_EQ(GetPixel32(pixels, short(s->bar_rect.left + 2), row) & 0xFFFFFF, 0x87B9E7u);
    EXPECT_EQ(GetPixel32(pixels, short(s->bar_rect.right - 2), row) & 0xFFFFFF, 0xDDDDDDu);
    EXPECT_EQ(sliders->previous, &s->link);

    // The graphite look paints the value part in its own grey-blue.
    SetThemeVariantName("Graphite");
    draw_slider(s);
    SetThemeVariantName(nullptr);
    EXPECT_EQ(GetPixel32(pixels, short(s->bar_rect.left + 2), row) & 0xFFFFFF, 0x647383u);
}

// A moved indicator leaves nothing of itself behind: the slider reads as one drawn afresh at
// the new value, whichever way it went and however far.
TEST_F(LegacyControls, AMovedIndicatorLeavesTheSliderAsIfDrawnAfresh) {
    MakeSlider();
    PixMap* pixels = *GetPortPixMap(GetWindowPort(window));
    const Rect area{short(s->frame_rect.top - 3), short(s->frame_rect.left - 3), short(s->frame_rect.bottom + 3),
                    short(s->frame_rect.right + 3)};
    auto shown = [&] {
        std::vector<UInt32> out;
        for (short y = area.top; y < area.bottom; ++y)
            for (short x = area.left; x < area.right; ++x) out.push_back(GetPixel32(pixels, x, y) & 0xFFFFFF);
        return out;
    };
    for (long to : {-10 * 0x10000L, 3 * 0x10000L, 2 * 0x10000L + 0x8000, 10 * 0x10000L, -0x8000L}) {
        set_slider(s, to, false);
        const std::vector<UInt32> moved = shown();
        draw_slider(s);
        EXPECT_EQ(moved, shown()) << to / 65536.0;
    }
}

// A slider that shows a picture in its bar draws the picture there, over the light grey, in
// place of the value's colour; a moved indicator leaves it as if drawn afresh.
TEST_F(LegacyControls, ASliderWithAPictureShowsItInItsBar) {
    MakeSlider();
    s->use_picture = 1;
    s->picture_id = 12201;  // the selected tab's middle
    PixMap* pixels = *GetPortPixMap(GetWindowPort(window));
    const Rect bar = s->bar_rect;
    auto bar_pixels = [&] {
        std::vector<UInt32> out;
        for (short y = bar.top; y < bar.bottom; ++y)
            for (short x = bar.left; x < bar.right; ++x) out.push_back(GetPixel32(pixels, x, y) & 0xFFFFFF);
        return out;
    };
    // What the picture alone gives over the bar's background, the indicator kept far right.
    set_slider_value(s, 10 * 0x10000L);
    draw_slider(s);
    const std::vector<UInt32> drawn = bar_pixels();
    SetPortWindowPort(window);
    const RGBColor grey{0xDDDD, 0xDDDD, 0xDDDD};
    RGBForeColor(&grey);
    PaintRect(&bar);
    Rect left = bar;
    left.right = short(bar.right - 12);
    DrawPikt(12201, bar, left, window);
    const std::vector<UInt32> alone = bar_pixels();
    const size_t width = size_t(bar.right - bar.left);
    bool pictured = false;
    for (size_t i = 0; i < drawn.size(); ++i) {
        if (i % width >= width - 12) continue;  // the indicator's place
        EXPECT_EQ(drawn[i], alone[i]) << i % width << "," << i / width;
        pictured = pictured || drawn[i] != 0xDDDDDDu;
    }
    EXPECT_TRUE(pictured);
    for (long to : {-10 * 0x10000L, 3 * 0x10000L, 10 * 0x10000L}) {
        set_slider(s, to, false);
        const std::vector<UInt32> moved = bar_pixels();
        draw_slider(s);
        EXPECT_EQ(moved, bar_pixels()) << to / 65536.0;
    }
}

TEST_F(LegacyControls, AnUntitledSliderShowsItsReadoutOnlyWhenItsValueChanges) {
    Rect r = Item(3);
    s = make_slider(&r, 0, 9 * 0x10000L, &value, window, nullptr, nullptr,
                    [](long v, unsigned char* text, bool) {
                        text[0] = 1;
                        text[1] = UInt8('0' + v / 0x10000);
                    },
                    0x10000, true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->readout_chars, 4);  // nothing read out yet
    value = 0x30000;
    draw_slider(s);
    EXPECT_EQ(s->last_reported, 0);
    set_slider(s, 0x50000, false);
    EXPECT_EQ(s->last_reported, 0x50000);
    EXPECT_EQ(s->readout_chars, 2);  // one character counts as two
}

TEST_F(LegacyControls, DraggingTheIndicatorMovesItByThePointerAndAPressOnTheBarJumps) {
    MakeSlider();
    const short mid = short((s->indicator_rect.top + s->indicator_rect.bottom) / 2);
    const short at = short(s->indicator_rect.left + 2);  // off the indicator's centre: no jump
    const short start = s->indicator_pos;
    const Point down = Global(Point{mid, at});
    FeedMouse(kEventMouseDown, down.h, down.v);
    FeedMouse(kEventMouseDragged, short(down.h + 10), down.v);
    FeedMouse(kEventMouseUp, short(down.h + 10), down.v);
    EventRecord e;
    ASSERT_TRUE(WaitNextEvent(mDownMask, &e, 0, nullptr));
    Point where{mid, at};
    track_slider(s, &where);
    EXPECT_EQ(s->indicator_pos, start + 10);
    EXPECT_EQ(value, slider_value_at(s, short(start + 10)));
    EXPECT_EQ(s->last_reported, value);
    EXPECT_FALSE(g_steps.empty());
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.1f", value / 65536.0);
    EXPECT_EQ(Readout(), shown);

    // A press on the bar's left end brings the indicator there; dragging past the end holds it.
    g_steps.clear();
    FeedMouse(kEventMouseUp, 0, 0);
    TestResetEvents();
    const Point bar = Global(Point{short(s->bar_rect.top + 1), short(s->bar_rect.left + 3)});
    FeedMouse(kEventMouseDown, bar.h, bar.v);
    FeedMouse(kEventMouseDragged, short(bar.h - 40), bar.v);
    FeedMouse(kEventMouseUp, short(bar.h - 40), bar.v);
    ASSERT_TRUE(WaitNextEvent(mDownMask, &e, 0, nullptr));
    Point onBar{short(s->bar_rect.top + 1), short(s->bar_rect.left + 3)};
    track_slider(s, &onBar);
    EXPECT_EQ(s->indicator_pos, 0);
    EXPECT_EQ(value, -10 * 0x10000);
    EXPECT_EQ(Readout(), "-10.0");
    EXPECT_EQ(s->readout_chars, 5);
}

// Each step of a drag reaches the screen while the button is held, whether or not the slider has
// a change procedure that draws more.
TEST_F(LegacyControls, ADragIsShownOnTheScreenWithOrWithoutAChangeProcedure) {
    CGrafPtr port = GetWindowPort(window);
    for (const slider_action_proc change :
         {slider_action_proc(nullptr), slider_action_proc(record_step)}) {
        SCOPED_TRACE(change ? "with a change procedure" : "without one");
        TestResetEvents();
        Rect r = Item(3);
        apply_slider_space(&r, window, 60, 40);
        s = make_slider(&r, -10 * 0x10000L, 10 * 0x10000L, &value, window, change, "Amount",
                        f41_report_proc, 0x8000, true);
        ASSERT_NE(s, nullptr);
        SetEmptyRgn(port->flushed);
        const short mid = short((s->indicator_rect.top + s->indicator_rect.bottom) / 2);
        const Point at{mid, short(s->indicator_rect.left + 2)};
        const Point down = Global(at);
        FeedMouse(kEventMouseDown, down.h, down.v);
        FeedMouse(kEventMouseDragged, short(down.h + 10), down.v);
        FeedMouse(kEventMouseUp, short(down.h + 10), down.v);
        EventRecord e;
        ASSERT_TRUE(WaitNextEvent(mDownMask, &e, 0, nullptr));
        Point where = at;
        track_slider(s, &where);
        EXPECT_TRUE(RectInRgn(&s->indicator_rect, port->flushed));
        dispose_slider(s);
        s = nullptr;
    }
}

TEST_F(LegacyControls, AHeldArrowStepsAtOnceThenAfter33TicksEvery3WhileThePointerIsInIt) {
    MakeSlider();
    const Point arrow{short(s->frame_rect.top + 3), short(s->frame_rect.left + 2)};
    const Point away{short(s->frame_rect.top + 3), short(s->frame_rect.left - 30)};
    const UInt32 t0 = TickCount();
    // Out at 37 ticks, back at 50, released at 60.
    FeedAt(37, kEventMouseDragged, away);
    FeedAt(50, kEventMouseDragged, arrow);
    FeedAt(60, kEventMouseUp, arrow);
    Press(arrow);
    std::vector<UInt32> after;
    for (UInt32 t : g_steps) after.push_back(t - t0);
    EXPECT_EQ(after, (std::vector<UInt32>{0, 33, 36, 53, 56, 59}));
    EXPECT_EQ(value, -6 * 0x8000);
    EXPECT_EQ(left_inverted, 0);
    EXPECT_EQ(Readout(), "-3.0");

    // The right arrow, held short of the first delay, steps once; at the limit it stays.
    g_steps.clear();
    set_slider(s, 10 * 0x10000L - 0x4000, false);
    const Point right{short(s->frame_rect.top + 3), short(s->frame_rect.right - 2)};
    FeedAt(20, kEventMouseUp, right);
    Press(right);
    EXPECT_EQ(g_steps.size(), 1u);
    EXPECT_EQ(value, 10 * 0x10000);
    EXPECT_EQ(s->indicator_pos, s->track_length);
}

TEST_F(LegacyControls, SetSliderClampsAndFiltersAndAFilterlessSetWritesOnly) {
    MakeSlider();
    static std::vector<std::pair<long, long>> filtered;
    filtered.clear();
    s->filter_proc = [](long oldValue, long newValue) {
        filtered.emplace_back(oldValue, newValue);
        return newValue / 0x10000 * 0x10000;  // whole numbers
    };
    set_slider(s, 99 * 0x10000L, true);
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0], (std::pair<long, long>{0, 10 * 0x10000L}));
    EXPECT_EQ(value, 10 * 0x10000);
    set_slider(s, 0x18000, true);
    EXPECT_EQ(value, 0x10000);
    set_slider(s, 0x18000, false);
    EXPECT_EQ(value, 0x18000);
    set_slider_value(s, -99 * 0x10000L);
    EXPECT_EQ(value, -10 * 0x10000);
    EXPECT_EQ(s->indicator_pos, 0);
    EXPECT_TRUE(g_steps.empty());  // programmatic changes call no action

    // Without a value pointer nothing is drawn until the caller gives one.
    Rect r = Item(3);
    slider* bare = make_slider(&r, 0, 0x10000, nullptr, window, nullptr, nullptr, nullptr, 1, false);
    ASSERT_NE(bare, nullptr);
    draw_slider(bare);
    EXPECT_EQ(bare->last_reported, 0);
    SInt32 v = 0x8000;
    bare->value_ptr = &v;
    draw_slider(bare);
    EXPECT_EQ(bare->indicator_pos, bare->track_length / 2);
    dispose_slider(bare);
}

TEST(LegacySliderValues, PositionsAndValuesKeepTheirPrecisionOverTheWholeRange) {
    // A range near the 32-bit limit overflows any 32-bit product of position and range.
    slider s;
    s.min_value = -0x3FFF0000;
    s.max_value = 0x3FFF0000;
    s.value_range = s.max_value - s.min_value;
    s.track_length = 300;
    EXPECT_EQ(slider_position_of(&s, s.min_value), 0);
    EXPECT_EQ(slider_position_of(&s, s.max_value), 300);
    EXPECT_EQ(slider_position_of(&s, 0), 150);
    EXPECT_EQ(slider_value_at(&s, 0), s.min_value);
    EXPECT_EQ(slider_value_at(&s, 300), s.max_value);
    EXPECT_NEAR(double(slider_value_at(&s, 150)), 0.0, double(s.value_range) / 65536.0);
    EXPECT_EQ(slider_position_of(&s, s.max_value + 0x10000L), 300);  // clamped
}

TEST(LegacySliderValues, AValueFarOutsideTheRangeLandsAtAnEnd) {
    // A value a palette file or a script gives can lie anywhere a long reaches.
    const struct {
        SInt32 min, max;
        long value;
        short expected;
    } cases[] = {
        {0, 1, LONG_MAX, 300},
        {0, 1, LONG_MIN, 0},
        {-5, 5, 1L << 52, 300},
        {-5, 5, -(1L << 52), 0},
        {-0x7FFFFFFF, 0x7FFFFFFF, LONG_MAX, 300},
        {100, 200, 150, 150},
    };
    for (const auto& c : cases) {
        slider s;
        s.min_value = c.min;
        s.max_value = c.max;
        s.value_range = SInt32(int64_t(c.max) - c.min > INT32_MAX ? INT32_MAX : c.max - c.min);
        s.track_length = 300;
        EXPECT_EQ(slider_position_of(&s, c.value), c.expected) << c.min << ".." << c.max << " at " << c.value;
    }
}

TEST(LegacySliderReadouts, EveryKindWritesItsTextWithTheUsersDecimalPointWithinItsBuffer) {
    struct Case {
        slider_report_proc proc;
        long value;
        bool flag;
        const char* text;
    };
    const Case cases[] = {
        {f41_report_proc, 0x18000, true, "1.5"},
        {f41_report_proc, -0x18000, true, "-1.5"},
        {f42_report_proc, 0x18000, true, "1.50"},
        {f43_report_proc, 0x10000 / 8, true, "0.125"},
        {integer_pixels_report_proc, 0x28000, true, "3 px"},
        {integer_pixels_report_proc, 0x27FFF, true, "2 px"},
        {percent_report_proc, 0x8000, true, " 50%"},
        {percent_report_proc, 0x8000, false, " 50"},
        {trimmed_percent_report_proc, 0x8000, true, "50%"},
        {trimmed_percent_report_proc, 0x10000 * 3 / 200 + 1, true, "2%"},
        {tenths_percent_report_proc, 0x10000, true, "100.0%"},
        {tenths_percent_report_proc, 0x8000, true, " 50.0%"},
        {tenths_percent_report_proc, 0x10000 / 20, true, "  5.0%"},
        {tenths_percent_report_proc, -0x8000, true, "  0.0%"},
    };
    for (const Case& c : cases) {
        unsigned char text[256];
        c.proc(c.value, text, c.flag);
        EXPECT_EQ(text_of(text), c.text) << c.text;
    }
    install_operation("get_decimal_point", +[] { return ','; });
    unsigned char text[256];
    f42_report_proc(0x18000, text, true);
    EXPECT_EQ(text_of(text), "1,50");
    tenths_percent_report_proc(0x8000, text, true);
    EXPECT_EQ(text_of(text), " 50,0%");
    legacy_operations::clear();

    // Whatever the value, each text fits its Pascal string; the byte after it is untouched.
    for (slider_report_proc proc : {f41_report_proc, f42_report_proc, f43_report_proc,
                                    integer_pixels_report_proc, percent_report_proc,
                                    trimmed_percent_report_proc, tenths_percent_report_proc})
        for (long v : {LONG_MAX, LONG_MIN, 0L}) {
            unsigned char buffer[257];
            std::memset(buffer, 0xA5, sizeof buffer);
            proc(v, buffer, true);
            EXPECT_LE(buffer[0], 64);
            EXPECT_EQ(buffer[1 + buffer[0]], 0xA5);
        }
}

TEST_F(LegacyControls, APopUpItemIsPickedThroughTheMenuAndItsMarkMoves) {
    short chosen = 1, square = 2;
    popup_record wide, arrowOnly;
    popup_initialize(dialog);
    popup_install(&wide, CurResFile(), dialog, 0, 4, 5, 3100, nullptr, &chosen, nullptr, true, false);
    popup_install(&arrowOnly, CurResFile(), dialog, 0, 6, -1, -1, wide.menu, &square, nullptr, false, false);
    ASSERT_NE(wide.menu, nullptr);
    EXPECT_EQ(wide.enabled, 1);
    EXPECT_EQ(wide.flags, 0);
    EXPECT_EQ(reinterpret_cast<popup_record*>(GetWRefCon(window)), &arrowOnly);
    EXPECT_EQ(arrowOnly.next, &wide);
    CharParameter mark = 0;
    GetItemMark(wide.menu, 1, &mark);
    EXPECT_NE(mark, 0);

    {
        DialogAnswerer answers;
        answers.PickPopUpItem({"Large"});
        EXPECT_TRUE(popup_respond(&wide));
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_EQ(chosen, 3);
    GetItemMark(wide.menu, 1, &mark);
    EXPECT_EQ(mark, 0);
    GetItemMark(wide.menu, 3, &mark);
    EXPECT_NE(mark, 0);
    TKVStringUTF8 picked;
    popup_get_selected_string(&wide, picked);
    EXPECT_EQ(std::string(picked), "Large");

    // The same item again is no change; the square pop-up moves no mark.
    {
        DialogAnswerer answers;
        answers.PickPopUpItem({"Large"}).PickPopUpItem({"Small"});
        EXPECT_FALSE(popup_respond(&wide));
        EXPECT_TRUE(popup_respond(&arrowOnly));
    }
    EXPECT_EQ(square, 1);
    GetItemMark(wide.menu, 3, &mark);
    EXPECT_NE(mark, 0);

    // Disabled, a click asks nothing.
    popup_disable(&wide);
    EXPECT_FALSE(popup_respond(&wide));
    // Drawn as a user item: its frame, the arrow and the item chosen; disabled, the frame in
    // the grey pattern and the arrow and the item in grey, never an empty box.
    PixMap* pixels = *GetPortPixMap(GetWindowPort(window));
    const Rect& b = wide.item_rect;
    const short arrowH = short(b.right - 1 - 5 - 6), arrowV = short(b.top + 8);
    auto black = [&](short h, short v) { return (GetPixel32(pixels, h, v) & 0xFFFFFF) == 0; };
    auto grey = [&](short h, short v) {
        const UInt32 p = GetPixel32(pixels, h, v) & 0xFFFFFF;
        return p != 0 && p != 0xFFFFFF;
    };
    auto inked = [&] {  // the text's pixels, left of the arrow
        int n = 0;
        for (short v = short(b.top + 2); v < b.bottom - 2; ++v)
            for (short h = short(b.left + 2); h < arrowH - 8; ++h) n += (GetPixel32(pixels, h, v) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    };
    popup_update(&wide);
    EXPECT_NE(black(b.left, short(b.top + 5)), black(b.left, short(b.top + 6)));
    EXPECT_TRUE(grey(arrowH, arrowV));
    EXPECT_GT(inked(), 10);
    popup_enable(&wide);
    popup_update(&wide);
    EXPECT_TRUE(black(b.left, short(b.top + 5)) && black(b.left, short(b.top + 6)));
    EXPECT_TRUE(black(arrowH, arrowV));
    popup_terminate(dialog);
    EXPECT_EQ(GetWRefCon(window), 0);
    EXPECT_EQ(wide.menu, nullptr);
    EXPECT_EQ(wide.menu_id, -1);
}

TEST_F(LegacyControls, TerminatingStopsAtARecordOfAnotherWindow) {
    short a = 1, b = 1;
    popup_record own, foreign;
    popup_initialize(dialog);
    popup_install(&own, CurResFile(), dialog, 0, 4, -1, 3100, nullptr, &a, nullptr, true, false);
    // A record of another window ahead of it in the chain.
    popup_install(&foreign, CurResFile(), dialog, 0, 6, -1, 3100, nullptr, &b, nullptr, true, false);
    WindowRef other = nullptr;
    Rect r{300, 300, 400, 400};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &r, &other), noErr);
    foreign.window = other;
    popup_terminate(dialog);
    EXPECT_NE(own.menu, nullptr);  // never reached
    EXPECT_EQ(GetWRefCon(window), 0);
    DisposeWindow(other);
    popup_remove(&own);
    popup_remove(&foreign);
    EXPECT_EQ(own.menu, nullptr);
}

// The colour wells of the ruler, grid and bucket dialogs: the colour inside a black frame, and
// nothing drawn outside the box.
TEST(ColourSwatch, PaintsTheColourInsideABlackFrame) {
    GWorldPtr world = nullptr;
    const Rect all{0, 0, 20, 20};
    ASSERT_EQ(NewGWorld(&world, 32, &all), noErr);
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(world);
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&white);
    PaintRect(&all);
    draw_colour_swatch(Rect{4, 5, 12, 15}, 0x3366CC);
    auto at = [](short h, short v) {
        RGBColor c;
        GetCPixel(h, v, &c);
        return UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8);
    };
    EXPECT_EQ(at(8, 8), 0x3366CCu);
    EXPECT_EQ(at(6, 5), 0x3366CCu);
    for (const Point p : {Point{4, 5}, Point{11, 14}, Point{8, 5}, Point{4, 10}}) EXPECT_EQ(at(p.h, p.v), 0u);
    for (const Point p : {Point{3, 8}, Point{12, 8}, Point{8, 4}, Point{8, 15}}) EXPECT_EQ(at(p.h, p.v), 0xFFFFFFu);
    SetPort(saved);
    DisposeGWorld(world);
}

}  // namespace
