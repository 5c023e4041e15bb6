// The magic wand's selection bytes through its fast forms (the set tested as boxes of colours or
// through its table of cells, the tiles read and written in place, a selection byte shared by
// the whole set) against a plain form: the set asked a colour at a time, and a reference built
// here from the set's own answers, a breadth-first search and the cube's mask values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/Blend/BlendWide.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/fill/SeedFill.h"
#include "editing/selection/SelectionRecords.h"
#include "tools/wand/MagicWand.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

// Pictures wider and taller than a tile, with widths that leave part of a byte and of a tile.
struct Picture {
    const char* what;
    short w, h;
    UInt32 (*pixel)(int x, int y, std::mt19937& rng);
    bool partly_written;  // its second row of tiles left as the document's constant
};

UInt32 TwoFields(int x, int y, std::mt19937&) {
    const UInt32 noise = UInt32((x * 7 + y * 13) % 11);
    const UInt32 base = x < 131 ? 0x00506070u : 0x00D0B030u;
    return base + noise * 0x010101u + UInt32((y / 40) % 4) * 0x020000u;
}

// Blobs of a few colours near each other and far apart, with hues either side of red's wrap.
UInt32 Blobs(int x, int y, std::mt19937& rng) {
    static const UInt32 kColours[] = {0x00FC4020, 0x00044424, 0x00F84828, 0x00208060,
                                      0x00248464, 0x00FFFFFF, 0x00000000, 0x00808080};
    const int blob = ((x / 37) * 5 + (y / 29) * 3 + ((x + y) / 61)) % 8;
    const UInt32 jitter = UInt32(rng() % 6) * 0x010101u;
    return (kColours[blob] & 0x00F8F8F8u) + jitter;
}

UInt32 Noise(int, int, std::mt19937& rng) { return UInt32(rng()) & 0x00FFFFFFu; }

struct Settings {
    int tolerance, feather;  // 0 to 255
    bool antialias, contiguous;
    short style;
    bool limited;
    int points;  // sampled points beyond the seed
};

class WandSelection : public ::testing::Test {
protected:
    void SetUp() override {
        ITileManager::finalize();
        ITileManager::instance()->init_tiles();
        install_selection_document_services(services);
        install_document_services(&services);
        install_wand_searches();
    }
    void TearDown() override {
        wand_color_in_set = nullptr;
        wand_cell_table = nullptr;
        wand_limit_rect = nullptr;
        wand_mask_value = nullptr;
        reset_wand_internals();
        set_wand_tolerance(32 << 16);
        set_wand_color_feather(0);
        set_wand_antialias(true);
        set_wand_contiguous(true);
        wand_sel_style = 0;
        pb_buffer = nullptr;
        pb_picture = nullptr;
        canvas::main_buffer = nullptr;
        if (doc) dispose_picture(doc);
        install_document_services(nullptr);
    }

    // The document's pixels after one wand click at (x, y) on a fresh copy of start, the set
    // told through table (or asked a colour at a time).
    std::vector<UInt32> Click(const Picture& pic, const std::vector<UInt32>& start,
                              const Settings& s, int x, int y,
                              const std::vector<std::pair<int, int>>& more,
                              WandCellTable (*table)(bool (*)(UInt32)), Rect* bounds,
                              std::vector<UInt32>* before = nullptr) {
        if (doc) dispose_picture(doc);
        doc = make_picture(pic.h, pic.w, "", 0x40FFFFFF, false);
        canvas::main_buffer = doc;
        for (short row = 0; row < pic.h; ++row) {
            if (pic.partly_written && row >= 240 && row < 480) continue;  // a row of tiles
            RIP_pb_put(doc->pd, row, 0, pic.w, start.data() + size_t(row) * size_t(pic.w));
        }
        std::vector<UInt32> out(size_t(pic.w) * size_t(pic.h));
        const auto read = [&] {
            for (short row = 0; row < pic.h; ++row)
                RIP_pb_get(doc->pd, row, 0, pic.w, out.data() + size_t(row) * size_t(pic.w));
        };
        if (before) {
            read();
            *before = out;
        }
        // A selection before covers the whole picture, its bytes those of start.
        doc->mask_rect = Rect{0, 0, pic.h, pic.w};
        wand_cell_table = table;
        set_wand_tolerance(long(s.tolerance) << 16);
        set_wand_color_feather(long(s.feather) << 16);
        set_wand_antialias(s.antialias);
        set_wand_contiguous(s.contiguous);
        wand_rt_limited = s.limited;
        wand_rt_limit = Rect{37, -5, short(pic.h - 41), short(pic.w - 113)};
        std::memset(sample_cube->data, 0, size_t(sample_cube->data_length));
        map_cube_valid = false;
        pb_buffer = doc;
        pb_picture = doc;
        add_point_to_sample(doc, x, y);
        for (auto [px, py] : more) add_point_to_sample(doc, px, py);
        seed_point = Point{short(y), short(x)};
        seed_fill_done = true;
        wand_sel_style = s.style;
        wand_fill(nullptr, false);
        *bounds = fill_totrect;
        read();
        return out;
    }

    DocumentServices services{};
    canvas* doc = nullptr;
};

TEST_F(WandSelection, TheFastFormsSelectTheSameBytesAsThePlainOnes) {
    const Picture pictures[] = {
        {"two noisy fields", 263, 251, TwoFields, false},
        {"blobs of near colours", 497, 246, Blobs, false},
        {"blobs, partly constant tiles", 245, 489, Blobs, true},
        {"noise", 250, 243, Noise, false},
    };
    const Settings settings[] = {
        {25, 0, false, true, 0, false, 0},   {102, 0, false, true, 0, false, 0},
        {25, 0, false, false, 0, false, 0},  {102, 0, false, false, 0, false, 0},
        {25, 0, false, true, 1, false, 2},   {25, 0, false, false, 2, false, 0},
        {25, 0, false, true, 0, true, 0},    {60, 0, false, false, 1, true, 3},
        {0, 0, false, true, 0, false, 0},    {180, 0, false, true, 0, false, 0},
        {25, 30, false, true, 0, false, 0},  {40, 90, false, false, 2, false, 1},
        {25, 0, true, true, 0, false, 0},    {25, 0, true, false, 1, false, 0},
        {40, 20, true, true, 2, true, 2},    {25, 0, false, true, 0, false, 24},
        {70, 0, false, false, 0, false, 24},
    };
    std::mt19937 rng(298);
    int turn = 0;
    for (const Picture& pic : pictures) {
        ++turn;
        std::vector<UInt32> start(size_t(pic.w) * size_t(pic.h));
        for (int y = 0; y < pic.h; ++y)
            for (int x = 0; x < pic.w; ++x)
                start[size_t(y) * size_t(pic.w) + size_t(x)] =
                    (UInt32(rng() % 256) << 24) | pic.pixel(x, y, rng);
        for (const Settings& s : settings) {
            // Each setting on every other picture.
            if ((&s - settings + turn) % 2) continue;
            const int x = 20 + int(rng() % unsigned(pic.w - 40));
            const int y = 45 + int(rng() % unsigned(pic.h - 90));
            std::vector<std::pair<int, int>> more;
            for (int i = 0; i < s.points; ++i)
                more.emplace_back(int(rng() % unsigned(pic.w)), int(rng() % unsigned(pic.h)));
            const std::string where =
                std::string(pic.what) + ", tolerance " + std::to_string(s.tolerance) + " feather " +
                std::to_string(s.feather) + (s.antialias ? " smoothed" : "") +
                (s.contiguous ? " connected" : " global") + " style " + std::to_string(s.style) +
                (s.limited ? " limited" : "") + " points " + std::to_string(s.points);
            Rect plain_bounds{0, 0, 0, 0}, fast_bounds{0, 0, 0, 0};
            std::vector<UInt32> before;
            const std::vector<UInt32> plain =
                Click(pic, start, s, x, y, more, nullptr, &plain_bounds);
            // The common loops and the processor's widest path alike.
            const int taken = rip_blend::wide::gLevel;
            std::vector<UInt32> fast;
            for (const int level : {0, taken}) {
                rip_blend::wide::gLevel = level;
                fast = Click(pic, start, s, x, y, more, wand_cells, &fast_bounds, &before);
                rip_blend::wide::gLevel = taken;
                const std::string at_level = where + ", level " + std::to_string(level);
                EXPECT_EQ(fast_bounds.top, plain_bounds.top) << at_level;
                EXPECT_EQ(fast_bounds.left, plain_bounds.left) << at_level;
                EXPECT_EQ(fast_bounds.bottom, plain_bounds.bottom) << at_level;
                EXPECT_EQ(fast_bounds.right, plain_bounds.right) << at_level;
                ASSERT_EQ(fast.size(), plain.size());
                size_t differ = 0, first = 0;
                for (size_t i = 0; i < fast.size(); ++i)
                    if (fast[i] != plain[i] && differ++ == 0) first = i;
                EXPECT_EQ(differ, 0u) << at_level << ": first at " << first % size_t(pic.w) << ","
                                      << first / size_t(pic.w) << " " << std::hex << fast[first]
                                      << " against " << plain[first];
            }
            if (s.antialias) continue;
            // Without smoothing: the set's pixels in the limit (connected to the seed, four
            // ways, when so asked) take the cube's mask value; a new selection leaves every
            // other pixel unselected, the others leave it as it was.
            build_map_cube();
            const bool limited = s.limited;
            const auto at = [&](int i, int j) { return size_t(j) * size_t(pic.w) + size_t(i); };
            const int top = limited ? std::max<int>(wand_rt_limit.top, 0) : 0;
            const int left = limited ? std::max<int>(wand_rt_limit.left, 0) : 0;
            const int bottom = limited ? std::min<int>(wand_rt_limit.bottom, pic.h) : pic.h;
            const int right = limited ? std::min<int>(wand_rt_limit.right, pic.w) : pic.w;
            auto visible = [&](int i, int j) { return before[at(i, j)] & 0xFFFFFF; };
            std::vector<char> in(start.size(), 0), chosen(start.size(), 0);
            for (int j = top; j < bottom; ++j)
                for (int i = left; i < right; ++i) in[at(i, j)] = c_in_set(visible(i, j));
            if (!s.contiguous) {
                chosen = in;
            } else if (x >= left && x < right && y >= top && y < bottom && in[at(x, y)]) {
                std::deque<std::pair<int, int>> todo{{x, y}};
                chosen[at(x, y)] = 1;
                while (!todo.empty()) {
                    const auto [i, j] = todo.front();
                    todo.pop_front();
                    const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                    for (const auto& d : step) {
                        const int ni = i + d[0], nj = j + d[1];
                        if (ni < left || ni >= right || nj < top || nj >= bottom) continue;
                        if (!in[at(ni, nj)] || chosen[at(ni, nj)]) continue;
                        chosen[at(ni, nj)] = 1;
                        todo.emplace_back(ni, nj);
                    }
                }
            }
            size_t wrong = 0, wrong_at = 0;
            for (int j = 0; j < pic.h; ++j)
                for (int i = 0; i < pic.w; ++i) {
                    const UInt32 colour = visible(i, j);
                    UInt32 want = s.style == 0 ? 0xFF000000u | colour : before[at(i, j)];
                    if (chosen[at(i, j)]) want = UInt32(wand_mask_value(colour)) << 24 | colour;
                    if (fast[at(i, j)] != want && wrong++ == 0) wrong_at = at(i, j);
                }
            EXPECT_EQ(wrong, 0u) << where << ": first at " << wrong_at % size_t(pic.w) << ","
                                 << wrong_at / size_t(pic.w) << " " << std::hex << fast[wrong_at];
        }
    }
}

}  // namespace
