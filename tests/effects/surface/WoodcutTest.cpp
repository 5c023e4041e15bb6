#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "effects/surface/Woodcut.h"
#include "effects/colour/VariationSources.h"
#include "effects/preview/DialogPreview.h"
#include "platform/ui/Controls.h"
#include "tests/platform/events/EventTestSupport.h"
#include "tests/effects/generative/GenerativeDocument.h"
#include "tests/support/platform/Answerer.h"

TEST(Woodcut, EachPixelTakesTheFillOfItsNearestMatchTheLowerIndexOnATie) {
    const UInt32 match[3] = {0x000000, 0x202020, 0x404040};
    const UInt32 fill[3] = {0x111111, 0x222222, 0x333333};
    // 0x101010 lies as far from entries 0 and 1: entry 0 wins. The mask byte stays.
    UInt32 row[6] = {0xAB101010u, 0x00000000u, 0x12303030u, 0x00FFFFFFu, 0xAB101010u, 0x00212121u};
    separate_scanline(row, 6, match, fill, 3);
    EXPECT_EQ(row[0], 0xAB111111u);
    EXPECT_EQ(row[1], 0x00111111u);
    EXPECT_EQ(row[2], 0x12222222u);  // 0x303030 ties 1 and 2: the lower index
    EXPECT_EQ(row[3], 0x00333333u);
    EXPECT_EQ(row[4], 0xAB111111u);  // from the cache
    EXPECT_EQ(row[5], 0x00222222u);
    // One entry: every pixel its fill.
    UInt32 one[2] = {0xFF0000, 0x00FF00};
    separate_scanline(one, 2, match, fill, 1);
    EXPECT_EQ(one[0], 0x111111u);
    EXPECT_EQ(one[1], 0x111111u);
}

// A colour picked from the preview selects the fill nearest it, the lower index on a tie; the
// mask byte of the pixel does not count.
TEST(Woodcut, APickedColourSelectsTheNearestFill) {
    const UInt32 fill[3] = {0x000000, 0x202020, 0xFF0000};
    struct Case {
        UInt32 pixel;
        short n, want;
    } cases[] = {{0x00101010u, 3, 0},
                 {0xFF1F2121u, 3, 1},
                 {0x00E01010u, 3, 2},
                 {0x00E01010u, 2, 1},
                 {0, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(nearest_fill_index(c.pixel, fill, c.n), c.want) << std::hex << c.pixel;
}

// A stored preset is big-endian with the two flag bytes unswapped; values out of range are held.
TEST(Woodcut, StoredPresetsReadBackAndAreHeldToTheirRanges) {
    woodcut_preset p;
    p.output_black = 0;
    p.color_source = 2;
    p.n_colors = 9;
    p.erosion_time = 12;
    p.black_edge = 33.5f;
    p.heaviness = 0.75f;
    UInt8 bytes[kWoodcutPresetSize];
    woodcut_preset_to_bytes(p, bytes);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes[5], 9);
    woodcut_preset back;
    ASSERT_TRUE(woodcut_preset_from_bytes(bytes, sizeof bytes, &back));
    EXPECT_EQ(back.n_colors, 9);
    EXPECT_EQ(back.erosion_time, 12);
    EXPECT_EQ(back.color_source, 2);
    EXPECT_FLOAT_EQ(back.black_edge, 33.5f);
    EXPECT_FLOAT_EQ(back.heaviness, 0.75f);
    EXPECT_FALSE(woodcut_preset_from_bytes(bytes, sizeof bytes - 1, &back));

    woodcut_preset wild;
    wild.n_colors = 1000;
    wild.erosion_time = -4;
    wild.color_source = 9;
    wild.heaviness = NAN;
    wild.black_edge = 1e30f;
    woodcut_preset_to_bytes(wild, bytes);
    ASSERT_TRUE(woodcut_preset_from_bytes(bytes, sizeof bytes, &back));
    EXPECT_EQ(back.n_colors, 256);
    EXPECT_EQ(back.erosion_time, 0);
    EXPECT_EQ(back.color_source, 2);
    EXPECT_EQ(back.heaviness, 0.0f);
    EXPECT_EQ(back.black_edge, 100.0f);
    wild.n_colors = 0;
    woodcut_preset_to_bytes(wild, bytes);
    ASSERT_TRUE(woodcut_preset_from_bytes(bytes, sizeof bytes, &back));
    EXPECT_EQ(back.n_colors, 1);
}

namespace {

class WoodcutDialog : public GenerativeDocument {
protected:
    void InstallScripts() override {}
    void SetUp() override {
        GenerativeDocument::SetUp();
        EffectServices e = effect_services();
        e.slider_make = [](DialogRef, short item, short, short, const short*, int, long, long, SInt32*, long,
                           bool, void (*)()) -> void* {
            made().push_back(item);
            return &made().back();
        };
        e.slider_decimals = [](void* slider, int decimals) {
            if (decimals == 0) whole().push_back(*static_cast<short*>(slider));
        };
        e.slider_enable = [](void* slider, bool on) {
            const short item = *static_cast<short*>(slider);
            if (on) disabled_.erase(item);
            else disabled_.insert(item);
        };
        // The dialog is still up as its pop-ups end: what the radio buttons show then.
        e.popup_terminate = [](DialogRef d) {
            dimmed_.clear();
            for (short item : {13, 14}) {
                ControlRef c = nullptr;
                if (GetDialogItemAsControl(d, item, &c) == noErr && c && GetControlHilite(c) == 255)
                    dimmed_.insert(item);
            }
        };
        install_effect_services(&e);
        made().clear();
        whole().clear();
        disabled_.clear();
        dimmed_.clear();
        saved_ = G;
    }
    void TearDown() override {
        G = saved_;
        GenerativeDocument::TearDown();
    }
    // The sliders disabled, and the source buttons dimmed as the dialog closed.
    inline static std::set<short> disabled_, dimmed_;
    woodcut_preset saved_;
    static std::deque<short>& made() {
        static std::deque<short> m;
        return m;
    }
    static std::vector<short>& whole() {
        static std::vector<short> w;
        return w;
    }
};

// The erosion time and the number of colours are counts: their sliders read out whole numbers,
// the edges and the heaviness their fractions.
TEST_F(WoodcutDialog, TheCountSlidersReadOutWholeNumbers) {
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 2));
        do_woodcut(0);
        for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
    }
    EXPECT_EQ(made(), (std::deque<short>{9, 10, 11, 12, 15, 16}));
    EXPECT_EQ(whole(), (std::vector<short>{10, 15}));
}

// The controls a painter may use follow the outputs: the line sliders only while lines are made,
// the colour sliders and the palette's source buttons only while colours are, the number of
// colours only for a palette computed from the picture; as the dialog opens and as the check
// boxes and source buttons are clicked.
TEST_F(WoodcutDialog, TheControlsOfAnOutputTurnedOffAreDisabled) {
    const std::set<short> none, lines{9, 10, 11, 12}, colours{15, 16}, count{15};
    const struct Case {
        const char* what;
        UInt8 black, colour;
        SInt16 source;
        std::vector<short> clicks;
        std::set<short> disabled;
        bool buttons_dimmed;
    } cases[] = {
        {"both outputs, from the picture", 1, 1, 1, {}, none, false},
        {"no lines, the colour set", 0, 1, 0, {}, {9, 10, 11, 12, 15}, false},
        {"no colours", 1, 0, 1, {}, colours, true},
        {"the lines turned off", 1, 1, 1, {7}, lines, false},
        {"the lines turned off and on", 1, 1, 1, {7, 7}, none, false},
        {"the colours turned off", 1, 1, 1, {8}, colours, true},
        {"the colours turned on, from the picture", 1, 0, 1, {8}, none, false},
        {"the colours turned on, the colour set", 1, 0, 0, {8}, count, false},
        {"the colour set chosen", 1, 1, 1, {14}, count, false},
        {"the colour set, then the picture", 1, 1, 1, {14, 13}, none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        G = woodcut_preset{};
        G.output_black = c.black;
        G.output_color = c.colour;
        G.color_source = c.source;
        disabled_.clear();
        {
            DialogAnswerer answers;
            answers.Then(TypedAnswer({}, 2, c.clicks));
            do_woodcut(0);
            for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
        }
        EXPECT_EQ(disabled_, c.disabled);
        EXPECT_EQ(dimmed_, c.buttons_dimmed ? (std::set<short>{13, 14}) : none);
    }
}

// A press held on the palette selects each chip the mouse passes, and a Command-press held in the
// preview each entry whose fill lies nearest the pixel under the mouse; each selection makes its
// fill the painting colour. A painting colour chosen afterwards elsewhere (the colour picker's
// window, handled while the dialog is up) becomes the selected entry's fill, which the run uses.
TEST_F(WoodcutDialog, AHeldPressSelectsEntriesAndTheNextPaintingColourBecomesTheSelectedFill) {
    struct Drag {
        bool preview;
        Point from, to;  // in the dialog
    };
    static Drag drag;
    static std::vector<UInt32> picks, want;
    static UInt32 paint;
    static bool chosen;
    constexpr UInt32 kChosen = 0x123456;
    VariationServices v;
    v.main_colour = [] { return paint; };
    v.set_main_colour = [](UInt32 rgb) {
        picks.push_back(rgb);
        paint = rgb;
    };
    install_variation_services(&v);
    EffectServices e = effect_services();
    e.slider_make = [](DialogRef d, short item, short, short, const short*, int, long, long, SInt32*, long,
                       bool, void (*)()) -> void* {
        made().push_back(item);
        if (item == 16) {
            SetPortDialogPort(d);
            const bool preview = drag.preview;
            const Rect box = effect_item_box(d, preview ? 3 : 17);
            if (preview) {
                // Across the picture, which the preview shows from its top left corner.
                const PreviewState shown = preview_state();
                const short row = short(box.top + std::min<int>(shown.rows, H) / 2);
                drag.from = Point{row, short(box.left + 4)};
                drag.to = Point{row, short(box.left + std::min<int>(shown.columns, W) / 2)};
            } else {
                // The chips' size: the largest whose grid holds every entry.
                const int n = G.n_colors, H = box.bottom - box.top, W = box.right - box.left;
                int size = 0;
                while ((H / (size + 3)) * (W / (size + 3)) >= n) ++size;
                const int pitch = size + 2, columns = W / pitch;
                auto centre = [&](int k) {
                    return Point{short(box.top + 1 + (k / columns) * pitch + size / 2),
                                 short(box.left + 1 + (k % columns) * pitch + size / 2)};
                };
                drag.from = centre(1);
                drag.to = centre(2);
            }
            Point a = drag.from, b = drag.to;
            LocalToGlobal(&a);
            LocalToGlobal(&b);
            const UInt32 mods = preview ? cmdKey : 0;
            ClickWith(FeedMouse, a, {b}, mods);
        }
        return &made().back();
    };
    // Once the drag is handled: the painter chooses a colour in another window, then OK.
    e.modal_event = [](EventRecord* event, DialogRef d) {
        if (event->what != nullEvent || picks.empty() || chosen) return true;
        chosen = true;
        paint = kChosen;
        if (drag.preview) {
            // What the preview shows at the two places, as the entries nearest it.
            want.clear();
            for (Point p : {drag.from, drag.to}) {
                UInt32 pixel = 0;
                EXPECT_TRUE(preview_get_pixel(p, &pixel));
                const UInt32 fill = global_sub_colors[nearest_fill_index(pixel, global_sub_colors, G.n_colors)];
                if (want.empty() || want.back() != fill) want.push_back(fill);
            }
        }
        SetPortDialogPort(d);
        const Rect ok = effect_item_box(d, 1);
        Point o{short((ok.top + ok.bottom) / 2), short((ok.left + ok.right) / 2)};
        LocalToGlobal(&o);
        ClickWith(FeedMouse, o, {}, 0);
        FeedKey(0x35, 0x1B);  // Escape, should OK be missed
        return true;
    };
    install_effect_services(&e);
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "the preview" : "the palette");
        G = woodcut_preset{};
        G.output_black = 0;
        drag = Drag{preview, {0, 0}, {0, 0}};
        picks.clear();
        paint = 0;
        chosen = false;
        TestResetEvents();
        do_woodcut(0);
        TestResetEvents();
        ASSERT_TRUE(chosen);
        if (!preview) want = {global_colors[1], global_colors[2]};
        ASSERT_EQ(want.size(), 2u);  // two entries on the way
        EXPECT_EQ(picks, want);
        // The last entry picked now fills with the chosen colour; the first picked kept its own.
        const short last = nearest_fill_index(want.back(), global_colors, G.n_colors);
        EXPECT_EQ(global_sub_colors[last], kChosen);
        EXPECT_EQ(global_colors[last], want.back());
        undo(false);
    }
}

}  // namespace
