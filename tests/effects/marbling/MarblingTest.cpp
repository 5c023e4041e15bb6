// Marbling: single passes against hand-worked positions, the sampling qualities, the run on a
// document (colour only, one undo step, a stop, no memory), its script token with the list it
// carries, and rake recipes stored, listed, read back and deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/Mip/PictureAccess.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "SourceTree.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/frame/EffectFrame.h"
#include "effects/marbling/Marbling.h"
#include "effects/marbling/RakeRecipes.h"
#include "painting-aids/presets/PresetResources.h"
#include "platform/core/ComputeLimits.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/ProgramResources.h"
#include "scripts/ScriptTestSupport.h"
#include "tests/effects/EffectLayers.h"
#include "tests/effects/frame/ProgressRecord.h"

namespace {

MarblePass Pass(bool horizontal, float waviness, float wavelength, float phase, float spacing,
                float pull, float offset) {
    MarblePass p;
    p.horizontal = horizontal;
    p.waviness = waviness;
    p.wavelength = wavelength;
    p.phase = phase;
    p.spacing = spacing;
    p.pull = pull;
    p.offset = offset;
    return p;
}

std::vector<PreparedPass> Prepared(const std::vector<MarblePass>& passes) {
    std::vector<PreparedPass> out;
    EXPECT_TRUE(prepare_passes(passes, out));
    return out;
}

}  // namespace

TEST(MarbleMap, SinglePassesLandOnTheHandWorkedPositions) {
    struct Case {
        MarblePass pass;
        double a, b, along, across;
        const char* why;
    } cases[] = {
        // Spacing 1/2: tines at across 0.5 + k/2; P = 0.05 ln(sin(pi x)).
        {Pass(true, 0, 0.25f, 0, 0.5f, 0.1f, 0), 0.5, 0.5005, 0.230935979, 0.5005,
         "next to a tine: the deepest cell"},
        {Pass(true, 0, 0.25f, 0, 0.5f, 0.1f, 0), 0.5, 0.25, 0.499999941, 0.25,
         "midway between tines: nearly no drag"},
        {Pass(true, 0, 0.25f, 0, 0.5f, 0.1f, 0), 0.01, 0.25, 0.013333307, 0.25,
         "the near soft edge"},
        {Pass(true, 0, 0.25f, 0, 0.5f, 0, 0), 0.99, 0.3, 0.986666667, 0.3,
         "pull 0 takes the far soft edge"},
        {Pass(true, 1, 0.5f, 0, 0.25f, 0.2f, 0), 0.6, 0.4, 0.594315441, 0.393812149, "wavy tines"},
        {Pass(true, 1, 0.5f, 0.25f, 0.25f, -0.3f, 0.5f), 1.0, 0.7, 0.992837324, 0.701022888,
         "along 1 reads the last wave entry; a reversed pull"},
        {Pass(true, 2, 0, 0, 0.25f, 0.2f, 0), 0.6, 0.4, 0.597485924, 0.4,
         "a wave of no length is flat"},
    };
    for (const Case& c : cases) {
        const std::vector<PreparedPass> p = Prepared({c.pass});
        double along = 0, across = 0;
        marble_func(c.a, c.b, &along, &across, p[0]);
        EXPECT_NEAR(along, c.along, 2e-8) << c.why;
        EXPECT_NEAR(across, c.across, 2e-8) << c.why;
    }
    // A vertical pass moves y: the same pass with the axes exchanged.
    const std::vector<PreparedPass> v = Prepared({Pass(false, 0, 0.25f, 0, 0.5f, 0.1f, 0)});
    double x = 0.5005, y = 0.5;
    marble_point(v, &x, &y);
    EXPECT_NEAR(y, 0.230935979, 2e-8);
    EXPECT_DOUBLE_EQ(x, 0.5005);
}

TEST(MarbleMap, PassesRunBackwardsFromTheLast) {
    const MarblePass first = Pass(true, 0, 0.25f, 0, 0.5f, 0.1f, 0),
                     second = Pass(false, 0, 0.25f, 0, 0.5f, 0.1f, 0);
    const std::vector<PreparedPass> both = Prepared({first, second}), a = Prepared({first}),
                                    b = Prepared({second});
    double x = 0.3, y = 0.5005;
    marble_point(both, &x, &y);
    double ex = 0.3, ey = 0.5005;
    marble_point(b, &ex, &ey);
    marble_point(a, &ex, &ey);
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey);
}

TEST(MarbleMap, QualitiesResampleAndSupersampleOnlyWhereTheMapStretches) {
    const long w = 40, h = 30;
    std::vector<UInt32> pixels(size_t(w * h));
    for (long i = 0; i < w * h; ++i)
        pixels[size_t(i)] = UInt32((i * 2654435761u) >> 8) | 0xAB000000u;
    const MarbleSource source{pixels.data(), w, h};
    auto run = [&](const std::vector<PreparedPass>& passes, short quality) {
        MarbleRows rows(source, passes, quality);
        EXPECT_TRUE(rows.ready());
        std::vector<UInt32> out(size_t(w * h));
        for (long y = 0; y < h; ++y) rows.row(y, out.data() + y * w);
        return out;
    };
    // No passes: nearest sampling gives the picture back; the fine qualities find nothing
    // stretched and take the single interpolated sample.
    const std::vector<PreparedPass> none;
    EXPECT_EQ(run(none, 1), pixels);
    const std::vector<UInt32> bilinear = run(none, 2);
    EXPECT_EQ(bilinear[0], pixels[0] & 0x00FFFFFFu) << "the corner clamps onto its own pixel";
    EXPECT_EQ(run(none, 3), bilinear);
    EXPECT_EQ(run(none, 4), bilinear);
    EXPECT_EQ(run(none, 9), bilinear) << "any other quality is the finest";
    // A strong pull stretches near the tines: there the finest quality averages sub-samples;
    // elsewhere it is the interpolated sample.
    const std::vector<PreparedPass> pull = Prepared({Pass(true, 0, 0.25f, 0, 0.25f, 2.0f, 0.3f)});
    const std::vector<UInt32> two = run(pull, 2), four = run(pull, 4);
    std::vector<double> sx(size_t(w * h)), sy(size_t(w * h));
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x) {
            double X = x / double(w), Y = y / double(h);
            marble_point(pull, &X, &Y);
            sx[size_t(y * w + x)] = X * w;
            sy[size_t(y * w + x)] = Y * h;
        }
    int same = 0, averaged = 0;
    for (long y = 1; y < h; ++y)
        for (long x = 1; x < w; ++x) {
            const size_t i = size_t(y * w + x);
            double d = 0;
            for (size_t n : {i - 1, i - size_t(w)})
                d = std::max({d, std::fabs(sx[i] - sx[n]), std::fabs(sy[i] - sy[n])});
            if (d < 2) {
                EXPECT_EQ(four[i], two[i]) << x << "," << y;
                ++same;
            } else {
                averaged += four[i] != two[i];
            }
        }
    EXPECT_GT(same, 0);
    EXPECT_GT(averaged, 0) << "the stretched pixels are averaged";
}

namespace {

// The rows of a run worked the plain way, point by point, each point alone through
// marble_point: at quality 3 and 4 each pixel's grid from its neighbours' source points, every
// sub-point sampled and the samples averaged. How many pixels were taken from one sample (calm)
// and from a grid (stretched), and the most sub-points one row took.
struct PlainRows {
    std::vector<UInt32> pixels;
    long calm = 0, stretched = 0, most = 0;
};

PlainRows Plain(const MarbleSource& source, const std::vector<PreparedPass>& passes,
                short quality) {
    const long w = source.width, h = source.height;
    auto sample = [&](short q, double x, double y) {
        marble_point(passes, &x, &y);
        const double sx = x * w, sy = y * h;
        return q == 1 || q == 3 ? source.at(long(sx), long(sy))
                                : source.bilinear(long(sx * 65536 + 0.5), long(sy * 65536 + 0.5));
    };
    PlainRows out;
    out.pixels.resize(size_t(w * h));
    std::vector<double> before(size_t(2 * w)), above(size_t(2 * w));
    for (long y = 0; y < h; ++y) {
        long sub_points = 0;
        for (long x = 0; x < w; ++x) {
            const double X = x / double(w), Y = y / double(h);
            double sx = X, sy = Y;
            marble_point(passes, &sx, &sy);
            sx *= w;
            sy *= h;
            UInt32 want = quality <= 2 ? sample(quality, X, Y) : 0;
            if (quality >= 3) {
                double dx = 0, dy = 0;
                if (x > 0) {
                    dx = std::fabs(sx - before[size_t(2 * x - 2)]);
                    dy = std::fabs(sy - before[size_t(2 * x - 1)]);
                }
                if (y > 0) {
                    dx = std::max(dx, std::fabs(sx - above[size_t(2 * x)]));
                    dy = std::max(dy, std::fabs(sy - above[size_t(2 * x + 1)]));
                }
                const int nx = dx >= 8 ? 8 : dx < 1 ? 1 : int(dx);
                const int ny = dy >= 8 ? 8 : dy < 1 ? 1 : int(dy);
                if (nx < 2 && ny < 2) {
                    want = sample(2, X, Y);
                    ++out.calm;
                } else {
                    int sums[3] = {};
                    for (int i = 0; i < ny; ++i)
                        for (int k = 0; k < nx; ++k) {
                            const UInt32 s =
                                sample(quality, X + (1.0 / (2 * nx) - 0.5 + double(k) / nx) / w,
                                       Y + (1.0 / (2 * ny) - 0.5 + double(i) / ny) / h);
                            for (int b = 0; b < 3; ++b) sums[b] += int(s >> (16 - 8 * b) & 0xFF);
                        }
                    const int n = nx * ny;
                    for (int b = 0; b < 3; ++b)
                        want |= UInt32((sums[b] + n / 2) / n) << (16 - 8 * b);
                    ++out.stretched;
                    sub_points += n;
                }
            }
            out.pixels[size_t(y * w + x)] = want;
            before[size_t(2 * x)] = sx;
            before[size_t(2 * x + 1)] = sy;
        }
        above = before;
        out.most = std::max(out.most, sub_points);
    }
    return out;
}

// Passes that stretch the map strongly in places and leave it calm in others.
std::vector<PreparedPass> StrongPasses() {
    return Prepared(
        {Pass(true, 0, 0.25f, 0, 0.05f, 6, 0.3f), Pass(false, 2, 0.2f, 0.1f, 0.04f, -5, 0.5f)});
}

}  // namespace

// Rows worked pass by pass across the row give each pixel the sample marble_point's own point
// gives: nearest and bilinear, through a wavy vertical pass between two horizontal ones; and the
// finest qualities, whose stretched pixels' sub-points wait and go through the passes together,
// give the plain form's pixels. A narrow picture, and a wide one whose rows gather more
// sub-points than go through the passes at once.
TEST(MarbleMap, RowsSampleWhereEachPointAloneLands) {
    const std::vector<PreparedPass> passes = Prepared(
        {Pass(true, 0, 0.25f, 0, 0.2f, 1.5f, 0.3f), Pass(false, 0.8f, 0.3f, 0.1f, 0.1f, 1, 0.5f),
         Pass(true, 0, 0.25f, 0, 0.25f, -1.5f, 0.4f)});
    const std::vector<PreparedPass> strong = StrongPasses();
    struct Case {
        long w, h;
        const std::vector<PreparedPass>* passes;
        long most_sub_points;  // at least this many in one row
    };
    for (const Case& c : {Case{37, 23, &passes, 0}, Case{311, 9, &strong, 4097}}) {
        const long w = c.w, h = c.h;
        std::vector<UInt32> pixels(size_t(w * h));
        for (long i = 0; i < w * h; ++i) pixels[size_t(i)] = UInt32((i * 2654435761u) >> 8);
        const MarbleSource source{pixels.data(), w, h};
        for (short quality : {1, 2, 3, 4}) {
            const PlainRows want = Plain(source, *c.passes, quality);
            MarbleRows rows(source, *c.passes, quality);
            ASSERT_TRUE(rows.ready());
            std::vector<UInt32> out(size_t(w * h));
            for (long y = 0; y < h; ++y) rows.row(y, out.data() + y * w);
            for (long i = 0; i < w * h; ++i)
                ASSERT_EQ(out[size_t(i)], want.pixels[size_t(i)])
                    << w << " wide, " << quality << " at " << i % w << "," << i / w;
            if (quality >= 3) {
                EXPECT_GT(want.calm, 0) << w << " wide";
                EXPECT_GT(want.stretched, 0) << w << " wide";
                EXPECT_GE(want.most, c.most_sub_points) << w << " wide";
            }
        }
    }
}

TEST(RakeLines, TinesLieWhereTheDialogsFormulasPutThem) {
    struct Case {
        RakeValues v;
        short top, left, pw, ph;
        std::vector<short> across;  // each line's place across at its first point
        const char* why;
    } cases[] = {
        {{0x4000, 0, 0, 0x4000, 0, true},
         10,
         20,
         8,
         100,
         {10, 35, 60, 85},
         "a quarter apart from the top"},
        {{0x4000, 0x8000, 0, 0x4000, 0, true},
         10,
         20,
         8,
         100,
         {23, 48, 73, 98},
         "half a spacing on, rounded"},
        {{0x4000, 0, 0x10000, 0x10000, 0, false},
         5,
         30,
         40,
         64,
         {20, 30, 40, 50, 60, 70},
         "vertical wavy lines"},
    };
    for (const Case& c : cases) {
        const std::vector<RakeLine> lines = rake_lines(c.v, c.top, c.left, c.pw, c.ph);
        std::vector<short> across;
        for (const RakeLine& l : lines) {
            ASSERT_EQ(l.points.size(), size_t(c.v.horizontal ? c.pw : c.ph)) << c.why;
            across.push_back(c.v.horizontal ? l.points[0].v : l.points[0].h);
            for (size_t i = 0; i < l.points.size(); ++i)
                EXPECT_EQ(c.v.horizontal ? l.points[i].h : l.points[i].v,
                          short((c.v.horizontal ? c.left : c.top) + short(i)))
                    << c.why;
        }
        EXPECT_EQ(across, c.across) << c.why;
    }
    // A wave as long as the preview is high, one spacing high: a quarter of the way down each
    // vertical line stands one spacing (10 pixels) to the right, halfway it is back.
    const std::vector<RakeLine> wavy = rake_lines(cases[2].v, 5, 30, 40, 64);
    ASSERT_FALSE(wavy.empty());
    EXPECT_EQ(wavy[1].points[16].h, wavy[1].points[0].h + 10);
    EXPECT_EQ(wavy[1].points[32].h, wavy[1].points[0].h);
    // A wave of no length is flat; a spacing of nothing draws nothing.
    RakeValues flat = cases[2].v;
    flat.wavelength = 0;
    for (const RakeLine& l : rake_lines(flat, 5, 30, 40, 64))
        EXPECT_EQ(l.points[16].h, l.points[0].h);
    RakeValues none = flat;
    none.spacing = 0;
    EXPECT_TRUE(rake_lines(none, 5, 30, 40, 64).empty());
}

namespace {

char gEditArea;
std::vector<std::pair<short, short>> gAlerts;
int gRows = 0;
int gStopAt = -1;
short gCautionAnswer = 1;

class Marbling : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        gAlerts.clear();
        gRows = 0;
        gStopAt = -1;
        DocumentServices s{};
        install_selection_document_services(s);
        s.wk_fraction = [](float) { return gRows++ == gStopAt || aborted; };
        install_document_services(&s);
        EffectServices e;
        e.stop_alert = [](short list, short index) -> short {
            gAlerts.emplace_back(list, index);
            return 1;
        };
        install_effect_services(&e);
        doc = make_picture(H, W, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, H, W};
        canvas::main_buffer = doc;
        clear_script_handlers();
        install_marbling();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        InstallMipServices();
        marble_steps = {Pass(true, 0.5f, 0.25f, 0, 1.0f / 6, 0.5f, 0),
                        Pass(false, 1, 0.5f, 0.1f, 0.2f, -0.7f, 0.3f)};
        marble_quality = 2;
        // Colours across, fourth bytes that differ pixel to pixel.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                Put(x, y,
                    UInt32((x + y) & 1 ? 0 : 0x40) << 24 | UInt32(x * 5) << 16 |
                        UInt32(y * 7) << 8 | 0x5A);
    }
    void TearDown() override {
        TestResetAllocationFailures();
        aborted = false;
        marble_steps.clear();
        marble_quality = 1;
        install_preset_services(PresetServices{});
        install_recipe_services(RecipeServices{});
        if (presets != kResFileNotOpened) CloseResFile(presets);
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        install_effect_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        RIP_SetPictureAccess(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    UInt32 Get(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
        return v;
    }
    void Put(int x, int y, UInt32 v) { RIP_pb_put(doc->pd, short(y), short(x), 1, &v); }
    std::vector<UInt32> Pixels() {
        std::vector<UInt32> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) out.push_back(Get(x, y));
        return out;
    }
    // The rows the map gives for the list over the pixels, each keeping its own fourth byte.
    // They are read from a picture of their own, as the run reads the target's saved pixels: a
    // canvas, or a layer like the test's (its pixels past its data offset).
    std::vector<UInt32> Expected(const std::vector<UInt32>& before,
                                 const std::vector<MarblePass>& list, short quality,
                                 bool as_layer = false) {
        const std::vector<PreparedPass> p = Prepared(list);
        const Rect r{0, 0, H, W};
        picture* from = as_layer
                            ? static_cast<picture*>(make_floating_picture(doc, &r, 0xFF000000u))
                            : make_picture(H, W, "", 0xFFFFFFFF, false);
        const short left = as_layer ? from->data_left : 0, top = as_layer ? from->data_top : 0;
        for (int y = 0; y < H; ++y)
            RIP_pb_put(from->pd, short(top + y), left, W, before.data() + y * W);
        const MarbleSource source = marble_source(from, left, top, W, H);
        MarbleRows rows(source, p, quality);
        std::vector<UInt32> out(before.size());
        for (long y = 0; y < H; ++y) rows.row(y, out.data() + y * W);
        if (as_layer)
            dispose_cruiser(static_cast<layer*>(from));
        else
            dispose_picture(from);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = (before[i] & 0xFF000000u) | (out[i] & 0x00FFFFFFu);
        return out;
    }
    // A presets file of the test's own, which the recipes use.
    void OpenPresets() {
        FSSpec spec{};
        std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", tmp.path().c_str());
        spec.name[0] = UInt8(std::strlen("Presets.rsrc"));
        std::memcpy(spec.name + 1, "Presets.rsrc", spec.name[0]);
        ASSERT_EQ(FSpCreateResFile(&spec, 'DED1', 'rsrc', 0), noErr);
        FSRef ref;
        const std::string p = tmp / "Presets.rsrc";
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(p.c_str()), &ref, nullptr), noErr);
        const short program = CurResFile();
        presets = FSOpenResFile(&ref, fsRdWrPerm);
        ASSERT_NE(presets, kResFileNotOpened);
        // The program's resources stay current, as in the program.
        UseResFile(program);
        gPresets = presets;
        PresetServices ps;
        ps.presets_file = [] { return short(gPresets); };
        // The question is the program's: asked with the presets file current it is not found.
        ps.caution_alert = [](short) {
            return CurResFile() == gPresets ? short(-1) : gCautionAnswer;
        };
        install_preset_services(ps);
        RecipeServices rs;
        // A display name of its own for one key, as the string substitution gives them.
        rs.display_name = [](const unsigned char* key, unsigned char* display) {
            static const unsigned char kKey[] =
                "\x07"
                "key.001",
                                       kShown[] =
                                           "\x05"
                                           "Combs";
            const unsigned char* from =
                key[0] == kKey[0] && std::memcmp(key, kKey, 8) == 0 ? kShown : key;
            std::memcpy(display, from, size_t(from[0]) + 1);
        };
        rs.to_key = [](unsigned char* name) {
            if (name[0] == 5 && std::memcmp(name + 1, "Combs", 5) == 0)
                std::memcpy(name,
                            "\x07"
                            "key.001",
                            8);
        };
        install_recipe_services(rs);
    }
    static constexpr int H = 24, W = 36;
    canvas* doc = nullptr;
    ResFileRefNum presets = kResFileNotOpened;
    static inline ResFileRefNum gPresets = kResFileNotOpened;
};

}  // namespace

TEST_F(Marbling, TheListMovesOnlyColourInOneUndoStepRecordedOnce) {
    const std::vector<UInt32> before = Pixels();
    EXPECT_EQ(RecordedTokens([] { do_marbleize(true); }), std::vector<short>{kMarblingToken});
    const std::vector<UInt32> after = Pixels();
    EXPECT_EQ(after, Expected(before, marble_steps, 2));
    EXPECT_NE(after, before);
    EXPECT_TRUE(doc->changed);
    ASSERT_FALSE(emptyqueue(&doc->undo_queue));
    EXPECT_EQ(newest_entry(&doc->undo_queue)->name_token, kMarblingToken);
    undo(false);
    EXPECT_EQ(Pixels(), before);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
}

// The command without its dialog (none can be made here) says so and changes nothing.
TEST_F(Marbling, ADialogThatCannotBeMadeIsSaidAndChangesNothing) {
    const std::vector<UInt32> before = Pixels();
    EXPECT_TRUE(RecordedTokens([] { do_marbleize(false); }).empty());
    EXPECT_EQ(gAlerts, (std::vector<std::pair<short, short>>{{1, 217}}));
    EXPECT_EQ(Pixels(), before);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue));
}

// A picture that repeats as a pattern is read across its seams. With no passes every pixel is
// sampled at its own position less half a pixel, so at quality 2 it is the mean of itself and
// its left neighbour: at the left edge that neighbour is the far column of a repeating picture,
// the edge column itself of one that does not repeat.
TEST_F(Marbling, APatternPictureIsSampledAcrossItsSeams) {
    auto blue_of = [](int x) { return x == 0 ? 0x10u : x == W - 1 ? 0x70u : 0x40u; };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Put(x, y, blue_of(x));
    struct Case {
        bool repeats;
        UInt32 first, second, last;
    } cases[] = {
        {true, (0x70 + 0x10) / 2, (0x10 + 0x40) / 2, (0x40 + 0x70) / 2},
        {false, 0x10, (0x10 + 0x40) / 2, (0x40 + 0x70) / 2},
    };
    for (const Case& c : cases) {
        doc->pattern_flag = c.repeats;
        doc->pattern_type = 1;
        marble_steps.clear();
        marble_quality = 2;
        do_marbleize(true);
        for (int y : {0, H / 2, H - 1}) {
            EXPECT_EQ(Get(0, y) & 0xFF, c.first) << c.repeats << " row " << y;
            EXPECT_EQ(Get(1, y) & 0xFF, c.second) << c.repeats << " row " << y;
            EXPECT_EQ(Get(W / 2, y) & 0xFF, 0x40u) << c.repeats << " row " << y;
            EXPECT_EQ(Get(W - 1, y) & 0xFF, c.last) << c.repeats << " row " << y;
        }
        undo(false);
        EXPECT_EQ(Get(0, 0), blue_of(0));
    }
    doc->pattern_flag = 0;
}

// Read from a picture, as the run reads the saved pixels, the finest qualities' stretched pixels
// take their sub-points' samples together and give the plain form's pixels: held inside the
// picture, and wrapped around it when it repeats as a pattern.
TEST_F(Marbling, APicturesRowsSampleAsEachPointAlone) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) Put(x, y, UInt32((y * W + x) * 2654435761u) >> 8);
    const std::vector<PreparedPass> strong = StrongPasses();
    for (bool repeats : {false, true}) {
        doc->pattern_flag = repeats;
        doc->pattern_type = 1;
        const MarbleSource source = marble_source(doc, 0, 0, W, H);
        ASSERT_EQ(source.wraps, repeats);
        for (short quality : {3, 4}) {
            const PlainRows want = Plain(source, strong, quality);
            EXPECT_GT(want.calm, 0);
            EXPECT_GT(want.stretched, 0);
            MarbleRows rows(source, strong, quality);
            std::vector<UInt32> out(size_t(W * H));
            for (long y = 0; y < H; ++y) rows.row(y, out.data() + y * W);
            EXPECT_EQ(out, want.pixels) << repeats << " " << quality;
        }
    }
    doc->pattern_flag = 0;
}

// The map spans the whole canvas whatever the selection: inside a rectangular selection the
// pixels are those of the whole canvas's run, outside it they stay.
TEST_F(Marbling, ARectangularSelectionTakesItsPixelsFromTheWholeCanvasMap) {
    const std::vector<UInt32> before = Pixels();
    const std::vector<UInt32> whole = Expected(before, marble_steps, 2);
    const Rect area{4, 6, 15, 23};
    doc->selection_flags[kSelSelectionActive] = 1;
    doc->selection_state = 1;
    doc->selection_rect = area;
    do_marbleize(true);
    int inside = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool in = y >= area.top && y < area.bottom && x >= area.left && x < area.right;
            const size_t i = size_t(y * W + x);
            ASSERT_EQ(Get(x, y), in ? whole[i] : before[i]) << x << "," << y;
            inside += in && whole[i] != before[i];
        }
    EXPECT_GT(inside, 20);
    undo(false);
    EXPECT_EQ(Pixels(), before);
    doc->selection_flags[kSelSelectionActive] = 0;
    doc->selection_state = 0;
}

// The tine lines' pens come from the program's four pattern lists, eight steps each, every
// step the one before moved a pixel the way the rake drags.
TEST_F(Marbling, TheRakesPensMarchFromItsPatternLists) {
    for (short id = 2; id <= 5; ++id) {
        Handle h = GetResource(FOUR_CHAR_CODE("PAT#"), id);
        ASSERT_NE(h, nullptr) << id;
        ASSERT_EQ(GetHandleSize(h), 2 + 8 * 8) << id;
    }
    auto rotate = [](UInt8 b, bool right) {
        return UInt8(right ? (b >> 1 | b << 7) : (b << 1 | b >> 7));
    };
    for (const bool horizontal : {true, false})
        for (const bool reversed : {false, true})
            for (int step = 0; step < 8; ++step) {
                const Pattern now = rake_pen(horizontal, reversed, step);
                const Pattern next = rake_pen(horizontal, reversed, step + 1);
                int set = 0;
                for (int r = 0; r < 8; ++r) {
                    set += __builtin_popcount(now.pat[r]);
                    const UInt8 want = horizontal ? rotate(now.pat[r], !reversed)
                                                  : now.pat[(r + (reversed ? 1 : 7)) & 7];
                    EXPECT_EQ(next.pat[r], want)
                        << horizontal << reversed << " step " << step << " row " << r;
                }
                EXPECT_EQ(set, 32) << "dashes half on, half off";
            }
}

TEST_F(Marbling, ASelectedLayerIsMarbledWithinItselfKeepingItsTransparency) {
    layer* l = add_plain_layer(doc, H, W);
    ASSERT_NE(l, nullptr);
    std::vector<UInt32> layer_before;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const UInt32 v =
                UInt32((x * 7 + y) & 0xFF) << 24 | UInt32(y * 9) << 16 | UInt32(x * 6) << 8 | 0x11;
            RIP_pb_put(l->pd, short(l->data_top + y), short(l->data_left + x), 1, &v);
            layer_before.push_back(v);
        }
    auto layer_pixels = [&] {
        std::vector<UInt32> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                UInt32 v = 0;
                RIP_pb_get(l->pd, short(l->data_top + y), short(l->data_left + x), 1, &v);
                out.push_back(v);
            }
        return out;
    };
    const std::vector<UInt32> canvas_before = Pixels();
    do_marbleize(true);
    EXPECT_EQ(layer_pixels(), Expected(layer_before, marble_steps, 2, true));
    EXPECT_EQ(Pixels(), canvas_before) << "the canvas stays";
    undo(false);
    EXPECT_EQ(layer_pixels(), layer_before);
}

// A stop takes the rows back and records nothing. Without memory for the tables or the rows
// nothing is written, and the run ends as a whole one: one undo step over the unchanged
// picture, its token recorded, after the memory alert.
TEST_F(Marbling, AStopLeavesNothingAndNoMemoryEndsAsAWholeRunOverTheUnchangedPicture) {
    const std::vector<UInt32> before = Pixels();
    enum class Fail { Stop, Tables, Rows };
    struct Case {
        Fail fail;
        bool whole_run;
    };
    for (const Case& k :
         {Case{Fail::Stop, false}, Case{Fail::Tables, true}, Case{Fail::Rows, true}}) {
        const int f = int(k.fail);
        gRows = 0;
        gStopAt = k.fail == Fail::Stop ? 10 : -1;
        gAlerts.clear();
        doc->changed = false;
        if (k.fail == Fail::Tables) TestSetAllocationFailure("marble tables");
        if (k.fail == Fail::Rows) TestSetAllocationFailure("effect rows");
        const std::vector<short> recorded = RecordedTokens([] { do_marbleize(true); });
        TestResetAllocationFailures();
        EXPECT_EQ(recorded, k.whole_run ? std::vector<short>{kMarblingToken} : std::vector<short>{})
            << f;
        EXPECT_EQ(Pixels(), before) << f;
        EXPECT_EQ(countqueue(&doc->undo_queue), k.whole_run ? 1 : 0) << f;
        if (k.whole_run && !emptyqueue(&doc->undo_queue)) {
            EXPECT_EQ(newest_entry(&doc->undo_queue)->name_token, kMarblingToken) << f;
        }
        EXPECT_EQ(doc->changed, k.whole_run) << f;
        EXPECT_FALSE(aborted) << f;
        if (k.fail == Fail::Stop)
            EXPECT_TRUE(gAlerts.empty());
        else
            EXPECT_EQ(gAlerts.at(0), (std::pair<short, short>{1, 11})) << f;
        if (k.whole_run) undo(false);
        EXPECT_EQ(Pixels(), before) << f;
        EXPECT_TRUE(emptyqueue(&doc->undo_queue)) << f;
    }
}

// A picture taller than the run's bands, marbled into another one by teams of several sizes.
class TallMarbling : public Marbling {
protected:
    static constexpr short kTallH = 600, kTallW = 30;
    void SetUp() override {
        Marbling::SetUp();
        from = make_picture(kTallH, kTallW, "", 0xFFFFFFFF, false);
        to = make_picture(kTallH, kTallW, "", 0xFFFFFFFF, false);
        ASSERT_TRUE(from && to);
        for (short y = 0; y < kTallH; ++y)
            for (short x = 0; x < kTallW; ++x) {
                const UInt32 v = UInt32((y * kTallW + x) * 2654435761u) >> 8;
                RIP_pb_put(from->pd, y, x, 1, &v);
            }
    }
    void TearDown() override {
        SetTeamSize(0);
        dispose_picture(from);
        dispose_picture(to);
        Marbling::TearDown();
    }
    UInt32 Written(int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(to->pd, short(y), short(x), 1, &v);
        return v;
    }
    const std::vector<MarblePass> strong = {Pass(true, 0, 0.25f, 0, 0.05f, 6, 0.3f),
                                            Pass(false, 2, 0.2f, 0.1f, 0.04f, -5, 0.5f)};
    const Rect whole{0, 0, kTallH, kTallW};
    picture* from = nullptr;
    picture* to = nullptr;
};

// Rows made by a team, in bands and a few rows a worker at a time, are the plain form's: the
// finest qualities' comparisons with the row above hold across each worker's rows and across
// the bands' edges, over the whole picture and over a part of it that starts part way down.
TEST_F(TallMarbling, EveryTeamGivesThePlainFormsRows) {
    const MarbleSource source = marble_source(from, 0, 0, kTallW, kTallH);
    const Rect part{301, 5, 577, 25};
    for (short quality : {2, 4}) {
        const PlainRows want = Plain(source, Prepared(strong), quality);
        for (const Rect& area : {whole, part})
            for (int team : {1, 3, 7}) {
                SCOPED_TRACE("quality " + std::to_string(quality) + ", team of " + std::to_string(team) +
                             (area.top ? ", part" : ", whole"));
                SetTeamSize(team);
                ASSERT_EQ(marbleize(from, to->pd, whole, area, strong, quality, false), MarbleEnd::Done);
                int differ = 0;
                for (int y = area.top; y < area.bottom; ++y)
                    for (int x = area.left; x < area.right; ++x)
                        differ += (Written(x, y) & 0x00FFFFFFu) != (want.pixels[size_t(y * kTallW + x)] & 0x00FFFFFFu);
                EXPECT_EQ(differ, 0);
            }
    }
}

// On a team the calling thread reports the rows done in order up to the end, and a stop ends
// the run with the rows past it not written.
TEST_F(TallMarbling, ATeamReportsItsRowsInOrderAndStops) {
    ProgressRecord::install();
    const std::vector<float>& fractions = ProgressRecord::fractions;
    SetTeamSize(4);
    ASSERT_EQ(marbleize(from, to->pd, whole, whole, strong, 4, false), MarbleEnd::Done);
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GT(fractions.back(), 0.9f);
    picture* fresh = make_picture(kTallH, kTallW, "", 0xFFFFFFFF, false);
    ASSERT_NE(fresh, nullptr);
    std::swap(fresh, to);
    dispose_picture(fresh);
    ProgressRecord::stop_from = 0.3f;
    ProgressRecord::fractions.clear();
    EXPECT_EQ(marbleize(from, to->pd, whole, whole, strong, 4, false), MarbleEnd::Stopped);
    EXPECT_EQ(Written(0, kTallH - 1), 0xFFFFFFFFu) << "the last band is never made";
}

TEST_F(Marbling, ItsScriptTextReadsBackWithItsPassesAndReplaysTheSamePixels) {
    struct Case {
        const char* line;
        const char* text;  // printed back, or null when refused
    } cases[] = {
        {"apply_marbling spacing 0.25 offset 0.5 pull -2 waviness 1 wavelength 0.5 phase 0.125 "
         "quality 3 vertical",
         "apply_marbling spacing    0.25000 offset    0.50000 pull   -2.00000 waviness    1.00000 "
         "wavelength    "
         "0.50000 phase    0.12500 quality 3 vertical\n"},
        {"apply_marbling spacing 0 offset 2 pull 20 waviness 11 wavelength 2 phase -1 quality 9 "
         "horizontal",
         "apply_marbling spacing    0.00101 offset    1.00000 pull   10.00000 waviness   10.00000 "
         "wavelength    "
         "1.00000 phase    0.00000 quality 4 horizontal\n"},
        {"apply_marbling spacing 0.25 offset 0.5 pull 1 waviness 1 wavelength 0.5 phase 0 quality "
         "1 diagonal",
         nullptr},
        {"apply_marbling spacing 0.25 offset 0.5 pull 1 waviness 1 quality 1 horizontal", nullptr},
        {"apply_marbling spacing 0.25 offset 0.5 pull 1 waviness 1 wavelength 0.5 phase 0 quality "
         "1",
         nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<UInt8> t = ToToken(c.line);
        if (!c.text) {
            EXPECT_TRUE(t.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(t.size(), 36u) << c.line;
        EXPECT_EQ(ToText(t), c.text) << c.line;
    }
    // The token of the fixed fields alone plays with the list the program holds.
    const std::vector<UInt32> before = Pixels();
    const std::vector<MarblePass> held = marble_steps;
    ASSERT_TRUE(Run(ToToken("apply_marbling spacing 0.5 offset 0 pull 1 waviness 0 wavelength 0.5 "
                            "phase 0 quality 1 horizontal"),
                    kScriptPlay));
    EXPECT_EQ(marble_steps, held);
    EXPECT_EQ(marble_quality, 1);
    EXPECT_EQ(Pixels(), Expected(before, held, 1));
    undo(false);
    // Recorded with its list, printed, read back and played in a program holding another list:
    // the same pixels.
    marble_steps.push_back(Pass(true, 0.3f, 0.123456789f, 0.7f, 0.05f, 3.25f, 0.9f));
    marble_quality = 4;
    session_channel* c = Recording();
    do_marbleize(true);
    const std::vector<UInt8> recorded = written_bytes(c);
    token_end(c);
    session_free(c);
    const std::vector<UInt32> direct = Pixels();
    EXPECT_NE(direct, before);
    undo(false);
    ASSERT_EQ(recorded.size(), size_t(36 + 2 + 26 * 3));
    const std::string text = ToText(recorded);
    const size_t eol = text.find('\n');
    ASSERT_NE(eol, std::string::npos) << text;
    EXPECT_NE(text.find(" passes 3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  marbling_pass horizontal waviness 0.300000012 wavelength 0.123456791"),
              std::string::npos)
        << text;
    std::string rest = text.substr(eol + 1);
    for (char& ch : rest)
        if (ch == '\n') ch = '\r';
    std::FILE* stream = fmemopen(rest.data(), rest.size(), "r");
    init_scriptin_stream(stream);
    const std::vector<UInt8> again = ToToken(text.substr(0, eol));
    term_scriptin_stream();
    std::fclose(stream);
    EXPECT_EQ(again, recorded);
    marble_steps = {Pass(false, 0, 0, 0, 1, 0, 0)};
    marble_quality = 1;
    ASSERT_TRUE(Run(again, kScriptPlay));
    EXPECT_EQ(marble_quality, 4);
    EXPECT_EQ(marble_steps.size(), 3u);
    EXPECT_EQ(Pixels(), direct);
    undo(false);
    // A count that its length does not hold is refused unplayed.
    std::vector<UInt8> bad = recorded;
    bad[37] = 4;
    EXPECT_FALSE(Run(bad, kScriptPlay));
    std::vector<UInt8> cut(recorded.begin(), recorded.end() - 4);
    cut[7] = UInt8(cut.size());
    EXPECT_FALSE(Run(cut, kScriptPlay));
    EXPECT_EQ(Pixels(), before);
}

TEST(RakeRecipe, BytesReadBackAndTheCountIsHeldToWhatTheResourceHolds) {
    const std::vector<MarblePass> list = {Pass(true, 0.5f, 0.25f, 0, 1.0f / 6, 0.5f, 0),
                                          Pass(false, 1, 0.5f, 0.1f, 0.2f, -0.7f, 0.3f)};
    std::vector<UInt8> bytes = pack_recipe(list, 3);
    ASSERT_EQ(bytes.size(), 4u + 2 * 42);
    std::vector<MarblePass> read;
    short quality = 0;
    ASSERT_TRUE(unpack_recipe(bytes.data(), bytes.size(), &read, &quality));
    EXPECT_EQ(read, list);
    EXPECT_EQ(quality, 3);
    struct Case {
        SInt16 count;
        size_t size;
        size_t passes;
    } cases[] = {{2, bytes.size(), 2},
                 {1000, bytes.size(), 2},
                 {2, bytes.size() - 1, 1},
                 {-5, bytes.size(), 0},
                 {0, 4, 0},
                 {3, 45, 0}};
    for (const Case& c : cases) {
        std::memcpy(bytes.data(), &c.count, 2);
        EXPECT_TRUE(unpack_recipe(bytes.data(), c.size, &read, &quality))
            << c.count << " " << c.size;
        EXPECT_EQ(read.size(), c.passes) << c.count << " " << c.size;
    }
    EXPECT_FALSE(unpack_recipe(bytes.data(), 3, &read, &quality));
}

TEST_F(Marbling, RecipesAreStoredByKeyListedByDisplayNameReadBackAndDeleted) {
    OpenPresets();
    const std::vector<MarblePass> list = marble_steps;
    const unsigned char zebra[] =
        "\x05"
        "Zebra",
                        combs[] =
                            "\x05"
                            "Combs",
                        empty[] =
                            "\x05"
                            "Empty";
    ASSERT_TRUE(store_recipe(zebra, list, 3, true));
    ASSERT_TRUE(store_recipe(combs, {list[1]}, 2, true));
    ASSERT_TRUE(store_recipe(empty, {}, 1, true));
    // A name kept already is kept when told not to replace it.
    EXPECT_FALSE(store_recipe(zebra, {}, 4, false));
    using Row = std::pair<std::string, std::string>;
    EXPECT_EQ(list_recipes(),
              (std::vector<Row>{{"key.001", "Combs"}, {"Empty", "Empty"}, {"Zebra", "Zebra"}}));
    std::vector<MarblePass> read;
    short quality = 0;
    ASSERT_TRUE(load_recipe(zebra, &read, &quality));
    EXPECT_EQ(read, list);
    EXPECT_EQ(quality, 3);
    ASSERT_TRUE(load_recipe(reinterpret_cast<const unsigned char*>("\x07"
                                                                   "key.001"),
                            &read, &quality));
    EXPECT_EQ(read, std::vector<MarblePass>{list[1]});
    ASSERT_TRUE(load_recipe(empty, &read, &quality));
    EXPECT_TRUE(read.empty());
    // Answering the question with Cancel keeps the recipe; Delete removes it.
    gCautionAnswer = 2;
    EXPECT_FALSE(delete_recipe(zebra, zebra));
    EXPECT_TRUE(load_recipe(zebra, &read, &quality));
    gCautionAnswer = 1;
    EXPECT_TRUE(delete_recipe(zebra, zebra));
    EXPECT_FALSE(load_recipe(zebra, &read, &quality));
    EXPECT_EQ(list_recipes().size(), 2u);
}
