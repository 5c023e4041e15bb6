// Blobs: where a point takes its colour from, the layout from a seed, the run on a document with
// its undo step and recording, the clipboard fill, a stop, and the script form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/CRandom.h"
#include "document/undo/UndoOpen.h"
#include "editing/resample/PictureSampling.h"
#include "editing/resample/PixelLoading.h"
#include "effects/generative/Blobs.h"
#include "effects/generative/GenerativeDocument.h"
#include "tests/effects/frame/ProgressRecord.h"
#include "tests/support/platform/Answerer.h"
#include "platform/core/ComputeLimits.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

// The third member, 0.5 / r, turns an offset from the centre into a fraction of the source: an
// offset of -r gives -0.5, the source's near edge once the centre's 0.5 is added, and +r gives its
// far edge. The fourth is the radius squared. r must not be 0.
blob Blob(float x, float y, float r, UInt32 colour = 0) {
    return {x, y, float(0.5 / r), r * r, colour};
}

// Works single points by hand. A held point maps by 0.5 + offset * 0.5 / r: x 6 in a blob at 10 of
// radius 5 gives 0.5 - 4 * 0.1 = 0.1, which is pixel 10 of a source 100 wide. A point no blob
// holds comes back with index -1 and its pushed place.
TEST(BlobPoints, EachPointComesFromTheFirstBlobHoldingItOrFromWhereTheBlobsPushedIt) {
    struct Case {
        const char* what;
        std::vector<blob> blobs;
        double x, y;
        short index;
        double u, v;  // 16.16 source place (a blob) or document place (none), in pixels
    };
    // The source size is passed in 16.16, so the u and v that come back are 16.16 too and the
    // checks divide them by 65536.
    const float S = 100 * 65536.0f;  // a source of 100 × 100
    // In the last case both blobs hold the point. The first gives 0.5 + 1 * 0.1, pixel 60, where
    // the second would give 56.25, so u shows which of them was used as well as the index does.
    const Case cases[] = {
        {"the centre lies in its blob", {Blob(10, 10, 5)}, 10, 10, 0, 50, 50},
        {"a blob's left edge maps to the source's", {Blob(10, 10, 5)}, 6, 10, 0, 10, 50},
        // Outside, the point moves toward the centre by r² / d: 10 - 25/10 along x.
        {"outside is pushed from", {Blob(0, 0, 5)}, 10, 0, -1, 7.5, 0},
        // Pulled by blob 0 from x 10 to 7.5, the point then lies in blob 1 (centre 7, radius 1).
        {"a later blob takes the moved point", {Blob(0, 0, 5), Blob(7, 0, 1)}, 10, 0, 1, 75, 50},
        {"the first holder wins", {Blob(0, 0, 5), Blob(0, 0, 8)}, 1, 0, 0, 60, 50},
    };
    for (const Case& k : cases) {
        // No case expects 7, so an index left unwritten by the call fails the check.
        short index = 7;
        SInt32 u = 0, v = 0;
        solve_point(k.blobs.data(), short(k.blobs.size()), S, S, k.x, k.y, &index, &u, &v);
        EXPECT_EQ(index, k.index) << k.what;
        EXPECT_NEAR(u / 65536.0, k.u, 1e-3) << k.what;
        EXPECT_NEAR(v / 65536.0, k.v, 1e-3) << k.what;
    }
}

// A colour source for layouts whose colours no test reads. It is constant, so a layout made with
// it depends on the other arguments alone.
UInt32 Grey() { return 0x808080; }

// Holds solve_points to solve_point bit for bit: the index and both 16.16 places are compared with
// ASSERT_EQ and no tolerance, so a change in rounding in just one of the two functions fails here.
TEST(BlobPoints, ManyAtOnceGiveWhatEachGivesAlone) {
    // A sparse layout over a few points, and a crowded one over every half pixel of it.
    for (const bool crowded : {false, true}) {
        SCOPED_TRACE(crowded);
        const auto blobs =
            lay_out_blobs(crowded ? 400 : 30, 4, 12, 5, Rect{0, 0, 40, 60}, 0, 0, Grey);
        std::vector<double> xs, ys;
        // The crowded count is 80 rows of 120 half-pixel steps plus 3 points more, and the sparse
        // one is 37; neither is a multiple of 16.
        for (int i = 0; i < (crowded ? 9603 : 37); ++i) {  // groups and a remainder
            // Crowded points run over x 0 to 59.5 and y from -0.5, half a pixel above the area.
            // The sparse ones step by 7 modulo 60, which shares no factor with 7, so their 37
            // columns are all different.
            xs.push_back(crowded ? (i % 120) * 0.5 : (i * 7) % 60 + 0.25);
            ys.push_back(crowded ? (i / 120) * 0.5 - 0.5 : (i * 11) % 40 - 0.5);
        }
        std::vector<short> index(xs.size());
        std::vector<SInt32> u(xs.size()), v(xs.size());
        solve_points(blobs.data(), short(blobs.size()), 3e6f, 2e6f, xs.data(), ys.data(),
                     long(xs.size()), index.data(), u.data(), v.data());
        int inside = 0;
        for (size_t i = 0; i < xs.size(); ++i) {
            short k = 0;
            SInt32 uu = 0, vv = 0;
            solve_point(blobs.data(), short(blobs.size()), 3e6f, 2e6f, xs[i], ys[i], &k, &uu, &vv);
            ASSERT_EQ(index[i], k) << i;
            ASSERT_EQ(u[i], uu) << i;
            ASSERT_EQ(v[i], vv) << i;
            // An index of 0 or more means a blob holds the point, so this counts the held ones.
            inside += k >= 0;
        }
        EXPECT_GT(inside, 0);
        // The sparse layout must also leave some point outside the blobs, or the pushed result
        // would go uncompared. The crowded one may cover all its points and is excused.
        EXPECT_TRUE(crowded || inside < int(xs.size()));
    }
}

// Uses exact comparison again, on sizes and distances that a seeded layout of ordinary blobs would
// not produce, where a shortcut in the grouped arithmetic would be likeliest to part from the
// single-point result.
TEST(BlobPoints, ManyAtOnceGiveWhatEachGivesAloneForHugeTinyAndFarBlobs) {
    // Hand-made sets: radii from a hundredth of a pixel to beyond the picture, centres far
    // outside it, a blob holding every point, and counts that end in short groups.
    struct Set {
        const char* what;
        std::vector<blob> blobs;
    };
    const Set sets[] = {
        {"tiny", {Blob(3.5f, 2.5f, 0.01f), Blob(10, 10, 0.3f), Blob(0, 0, 0.05f)}},
        {"huge", {Blob(20, 15, 5000), Blob(-4000, 30, 4100), Blob(5, 5, 2)}},
        {"far outside", {Blob(-1e5f, -1e5f, 40), Blob(3e4f, 2, 9000), Blob(12, 8, 3)}},
        {"mixed",
         {Blob(9, 9, 0.02f), Blob(30, 20, 70), Blob(-50, 10, 48), Blob(15, -3, 6),
          Blob(2e6f, 2e6f, 1e3f), Blob(7, 7, 1)}},
    };
    for (const Set& set : sets) {
        // The counts straddle 16: one point alone, one short of 16, exactly 16, one over, and 333,
        // which is 20 sixteens and 13 left.
        for (const long count : {1L, 15L, 16L, 17L, 333L}) {
            std::vector<double> xs, ys;
            for (long i = 0; i < count; ++i) {
                // The coordinates are multiples of an eighth, which float and double both hold
                // exactly, so converting an input adds no difference of its own. x runs from
                // -0.375 to 39.625 and y from 0.125 to 21.125.
                xs.push_back(double((i * 13) % 41) - 0.375);
                ys.push_back(double((i * 7) % 29) * 0.75 + 0.125);
            }
            std::vector<short> index(xs.size());
            std::vector<SInt32> u(xs.size()), v(xs.size());
            solve_points(set.blobs.data(), short(set.blobs.size()), 3e6f, 2e6f, xs.data(),
                         ys.data(), count, index.data(), u.data(), v.data());
            for (size_t i = 0; i < xs.size(); ++i) {
                short k = 0;
                SInt32 uu = 0, vv = 0;
                solve_point(set.blobs.data(), short(set.blobs.size()), 3e6f, 2e6f, xs[i], ys[i], &k,
                            &uu, &vv);
                ASSERT_EQ(index[i], k) << set.what << " " << count << " " << i;
                ASSERT_EQ(u[i], uu) << set.what << " " << count << " " << i;
                ASSERT_EQ(v[i], vv) << set.what << " " << count << " " << i;
            }
        }
    }
}

// The sizes passed are diameters: 10 to 30 must give radii of 5 to 15. The rectangle is top, left,
// bottom, right, so centres lie within 20 to 220 across and 10 to 110 down.
TEST(BlobLayout, TheSeedGivesTheLayoutAndFixedPointsOfTheGeneratorFallBack) {
    const Rect r{10, 20, 110, 220};
    const auto a = lay_out_blobs(20, 10, 30, 99, r, 0, 0, Grey);
    const auto b = lay_out_blobs(20, 10, 30, 99, r, 0, 0, Grey);
    ASSERT_EQ(a.size(), 20u);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].cx, b[i].cx);
        EXPECT_EQ(a[i].r2, b[i].r2);
        EXPECT_GE(a[i].cx, 20);
        EXPECT_LE(a[i].cx, 220);
        EXPECT_GE(a[i].cy, 10);
        EXPECT_LE(a[i].cy, 110);
        // Only the squared radius is stored, as a float, so its root may miss the bound by a
        // little; hence the 1e-4.
        EXPECT_GE(std::sqrt(a[i].r2), 5 - 1e-4);
        EXPECT_LE(std::sqrt(a[i].r2), 15 + 1e-4);
    }
    const auto fallback = lay_out_blobs(20, 10, 30, kBlobFallbackSeed, r, 0, 0, Grey);
    // Each of these seeds must lay out the blobs just as kBlobFallbackSeed does.
    for (SInt32 still : {0, 2147483647, -2147483647}) {
        const auto c = lay_out_blobs(20, 10, 30, still, r, 0, 0, Grey);
        // Equality with the fallback would still hold if both layouts had collapsed to one point,
        // so the centres must also differ among themselves.
        bool spread = false;
        for (size_t i = 0; i < c.size(); ++i) {
            EXPECT_EQ(c[i].cx, fallback[i].cx) << still;
            spread |= c[i].cx != c[0].cx;
        }
        EXPECT_TRUE(spread) << still << ": every blob in one place";
    }
}

class Blobs : public GenerativeDocument {
protected:
    void InstallScripts() override { install_blobs(); }
    // The settings are globals that a run or a dialog can change, so they are set afresh for each
    // test. The base goes first because it makes the document the tests run on.
    void SetUp() override {
        GenerativeDocument::SetUp();
        stone_nblobs = 6;
        stone_minsize = 10;
        stone_maxsize = 20;
        stone_nsub = 3;
        blobmethod = kBlobColour;
        blobseed = 4321;
    }
    // The blobs the current settings lay out over the document.
    std::vector<blob> Layout() {
        // Laying out sets the generator's seed; it is put back below, so asking for the expected
        // layout does not disturb the random state of the code under test.
        const SInt32 kept = seed;
        // The arguments must match what do_blobs uses for the whole document, or the centres found
        // here are not those of the run. The grey is a filler: callers use only where the blobs
        // lie.
        auto b = lay_out_blobs(stone_nblobs, stone_minsize, stone_maxsize, blobseed,
                               Rect{0, 0, H, W}, 0, 0, Grey);
        set_rnd_seed(kept);
        return b;
    }
};

// Passing true to do_blobs runs from the current settings without the dialog. The test then
// follows one run through its token, pixels, undo record, undo and a repeat.
TEST_F(Blobs, ARunFillsTheBlobsPushesThePictureAndIsOneRecordedUndoStep) {
    const std::vector<UInt32> before = Pixels();
    EXPECT_EQ(RecordedTokens([] { do_blobs(true); }), std::vector<short>{kBlobsToken});
    EXPECT_TRUE(gAlerts.empty());
    // Each blob's centre pixel holds the blob colour, alpha kept.
    for (const blob& b : Layout()) {
        // The centre is rounded to the nearest pixel, which can fall just outside the picture for
        // a blob at its edge; such a blob is skipped.
        const int x = int(std::lround(b.cx)), y = int(std::lround(b.cy));
        if (x < 0 || y < 0 || x >= W || y >= H) continue;
        short index = -1;
        SInt32 u, v;
        const auto layout = Layout();
        // Solves the centre against the whole layout, since an earlier blob may hold the point or
        // push it out of its own blob. The source size of 0 does no harm here because only the
        // index is used.
        solve_point(layout.data(), short(layout.size()), 0, 0, x, y, &index, &u, &v);
        // With an earlier blob's push the centre can end in no blob at all, and then it shows the
        // picture and not the blob colour. Which blob holds it otherwise does not matter, as they
        // share kCurrentColour.
        if (index < 0) continue;
        EXPECT_EQ(Get(x, y), (before[size_t(y * W + x)] & 0xFF000000u) | kCurrentColour)
            << x << "," << y;
    }
    EXPECT_NE(Pixels(), before);
    EXPECT_TRUE(doc->changed);
    ASSERT_FALSE(emptyqueue(&doc->undo_queue));
    EXPECT_EQ(newest_entry(&doc->undo_queue)->name_token, kBlobsToken);
    const std::vector<UInt32> after = Pixels();
    undo(false);
    EXPECT_EQ(Pixels(), before);
    // The same seed gives the same pixels.
    do_blobs(true);
    EXPECT_EQ(Pixels(), after);
}

TEST_F(Blobs, OnALayerTheBlobsLieWhereTheyLieOnTheDocument) {
    const std::vector<UInt32> before = Pixels();
    do_blobs(true);
    const std::vector<UInt32> on_document = Pixels();
    undo(false);
    // The layer holds the document's pixels at an offset into its own plane.
    layer* l = AddLayer();
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->data_left != 0 || l->data_top != 0) << "the layer's pixels begin past a margin";
    // Reads the layer by document position: the plane's own coordinates begin at data_top and
    // data_left, so both are added.
    auto at = [&](int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(l->pd, short(l->data_top + y), short(l->data_left + x), 1, &v);
        return v;
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The layer is made fully opaque, so its fourth bytes may differ from the document's;
            // the comparisons below therefore mask them off.
            const UInt32 v = before[size_t(y * W + x)] | 0xFF000000u;
            RIP_pb_put(l->pd, short(l->data_top + y), short(l->data_left + x), 1, &v);
        }
    do_blobs(true);
    int differ = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            differ += (at(x, y) & 0x00FFFFFF) != (on_document[size_t(y * W + x)] & 0x00FFFFFF);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(Pixels(), before) << "the document's own picture stays";
    undo(false);
    EXPECT_EQ(at(5, 5) & 0x00FFFFFF, before[5 * W + 5] & 0x00FFFFFF);
    doc->floating_picture = nullptr;
}

// The first run has no clipboard picture and must rewrite blobmethod itself, so that the recorded
// method is the one that drew. The second has a green picture to draw with.
TEST_F(Blobs, TheClipboardsPictureFillsTheBlobsAndAMissingOneFallsBackToTheColour) {
    blobmethod = kBlobClipboard;
    do_blobs(true);
    EXPECT_EQ(blobmethod, kBlobColour) << "the method used is the one recorded";
    const std::vector<UInt32> with_colour = Pixels();
    undo(false);
    layer* scrap = make_picture_scrap(8, 8, 0xFF00FF00);
    ASSERT_NE(scrap, nullptr);
    scrap->bounds = {0, 0, 8, 8};
    for (short y = 0; y < 8; ++y)
        for (short x = 0; x < 8; ++x) {
            const UInt32 green = 0xFF00FF00;
            RIP_pb_put(scrap->pd, y, x, 1, &green);
        }
    scrap_cruiser = scrap;
    // The run without a clipboard picture changed the method to the colour, so it has to be chosen
    // again.
    blobmethod = kBlobClipboard;
    do_blobs(true);
    EXPECT_EQ(blobmethod, kBlobClipboard);
    int green = 0;
    for (const blob& b : Layout()) {
        const int x = int(b.cx), y = int(b.cy);
        if (x < 1 || y < 1 || x >= W - 1 || y >= H - 1) continue;
        // Counted, not required of each blob, because an earlier blob can cover or push a later
        // one's centre.
        green += (Get(x, y) & 0x00FFFFFF) == 0x00FF00;
    }
    EXPECT_GT(green, 0);
    EXPECT_NE(Pixels(), with_colour);
}

// Two ways for a run to end early, each checked for the same result: pixels, changed flag, undo
// queue and recording as if it had not begun.
TEST_F(Blobs, AStopOrMissingMemoryKeepsAndRecordsNothing) {
    const std::vector<UInt32> before = Pixels();
    for (bool no_memory : {false, true}) {
        SCOPED_TRACE(no_memory ? "no memory" : "stopped");
        gRows = 0;
        // One cause at a time: -1 asks for no stop, so in the second pass the refused allocation
        // alone ends the run. The stopped pass comes first, before any allocation is set to fail.
        gStopAt = no_memory ? -1 : 5;
        if (no_memory) TestSetAllocationFailure("effect rows");
        doc->changed = false;
        EXPECT_TRUE(RecordedTokens([] { do_blobs(true); }).empty());
        EXPECT_EQ(Pixels(), before);
        EXPECT_FALSE(doc->changed);
        EXPECT_TRUE(emptyqueue(&doc->undo_queue) ||
                    newest_entry(&doc->undo_queue)->name_token != kBlobsToken);
        // A flag left set would carry the stop over into the next run.
        EXPECT_FALSE(aborted);
    }
}

// A document taller than the run's bands, so that rows meet the rows above them across a
// band's edge, run on teams of several sizes.
class TallBlobs : public Blobs {
protected:
    static constexpr short kTallH = 600, kTallW = 70;
    void SetUp() override {
        Blobs::SetUp();
        // The base's document is replaced by a taller one. The edit area, view and main_buffer
        // must all be set again, as main_buffer would otherwise still point at the disposed
        // picture.
        dispose_picture(doc);
        doc = make_picture(kTallH, kTallW, "", 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, kTallH, kTallW};
        canvas::main_buffer = doc;
        // Red rises by 3 a column, to 207, and green by 1 a row, wrapping after 249, so a pixel
        // fetched from the wrong column or a neighbouring row shows up.
        for (int y = 0; y < kTallH; ++y)
            for (int x = 0; x < kTallW; ++x) Put(x, y, UInt32(x * 3) << 16 | UInt32(y % 250) << 8 | 0x5A);
        stone_nblobs = 60;
        stone_nsub = 3;
    }
    void TearDown() override {
        // The team size outlasts a test, so it is reset before the base tears down.
        SetTeamSize(0);
        Blobs::TearDown();
    }
    std::vector<UInt32> TallPixels() {
        std::vector<UInt32> out;
        for (int y = 0; y < kTallH; ++y)
            for (int x = 0; x < kTallW; ++x) out.push_back(Get(x, y));
        return out;
    }
    Rect whole{0, 0, kTallH, kTallW};
    // The rows as a plain loop gives them, a point at a time, the picture as it was read from
    // the open undo record.
    std::vector<UInt32> Reference(const std::vector<UInt32>& before) {
        // An undo record must be open when this is called, because the picture is read through the
        // undo functions; the caller opens it with save_for_undo. The seed is kept and restored
        // around the layout as in Layout.
        const SInt32 kept = seed;
        const std::vector<blob> blobs = lay_out_blobs(stone_nblobs, stone_minsize, stone_maxsize,
                                                      blobseed, whole, 0, 0,
                                                      [] { return kCurrentColour; });
        set_rnd_seed(kept);
        const short n = short(blobs.size()), nsub = stone_nsub;
        auto solve = [&](double x, double y, SInt32* u, SInt32* v) {
            short k = -1;
            solve_point(blobs.data(), n, 0, 0, x, y, &k, u, v);
            return k;
        };
        std::vector<UInt32> out(before.size());
        // Two rows of blob indices are enough, as a pixel is compared only with neighbours already
        // solved.
        std::vector<short> above(static_cast<size_t>(kTallW)), here(static_cast<size_t>(kTallW));
        for (int r = 0; r < kTallH; ++r) {
            for (int c = 0; c < kTallW; ++c) {
                SInt32 u = 0, v = 0;
                const short k = solve(c, r, &u, &v);
                here[size_t(c)] = k;
                // A pixel is an edge when its index differs from the one to its left, above, or
                // above and to the right. The right and lower neighbours are not looked at, so of
                // two differing neighbours the later in scan order is the one smoothed.
                const bool edge = (c > 0 && k != here[size_t(c - 1)]) ||
                                  (r > 0 && (k != above[size_t(c)] ||
                                             (c + 1 < kTallW && k != above[size_t(c + 1)])));
                UInt32 colour = 0;
                if (!edge) {
                    colour = k < 0 ? pb_get_tmap_undo(doc, u, v) : blobs[size_t(k)].colour;
                } else {
                    SInt64 sum[3] = {0, 0, 0};
                    // With nsub 3 the samples lie at -1/3, 0 and 1/3 of a pixel around the centre
                    // in each direction, nine in all.
                    for (int j = 0; j < nsub; ++j)
                        for (int q = 0; q < nsub; ++q) {
                            SInt32 su = 0, sv = 0;
                            const short sk = solve(c + (q + 0.5) / nsub - 0.5,
                                                   r + (j + 0.5) / nsub - 0.5, &su, &sv);
                            auto at = [](SInt32 p, int most) {
                                // Rounds a 16.16 place to the nearest pixel and holds it inside
                                // the picture: 1.5 becomes 2, and -0.6 becomes -1 and then 0. The
                                // sum is 64-bit so that adding the half cannot overflow.
                                return SInt16(std::clamp(SInt32((SInt64(p) + 0x8000) >> 16), 0, most - 1));
                            };
                            const UInt32 w = sk < 0 ? load_pixel_undo(doc, at(su, kTallW), at(sv, kTallH))
                                                    : blobs[size_t(sk)].colour;
                            for (int b = 0; b < 3; ++b) sum[b] += w >> (16 - 8 * b) & 0xFF;
                        }
                    const SInt64 n2 = SInt64(nsub) * nsub;
                    // Adding half the divisor rounds to nearest: nine samples summing to 260 give
                    // (260 + 4) / 9 = 29, where plain division would give 28.
                    for (int b = 0; b < 3; ++b) colour |= UInt32((sum[b] + n2 / 2) / n2) << (16 - 8 * b);
                }
                out[size_t(r * kTallW + c)] = (before[size_t(r * kTallW + c)] & 0xFF000000u) | (colour & 0x00FFFFFFu);
            }
            // The row just solved becomes the one above. The other is overwritten from the left
            // before it is read, so it needs no clearing.
            std::swap(above, here);
        }
        return out;
    }
    RowsEnd Run() {
        // The record must be open before make_stone runs. After a completed run the caller closes
        // it with done_with_undo; after a stop there is none left to close.
        save_for_undo(doc, &whole, kBlobsToken);
        return make_stone(doc, doc, whole, stone_nblobs, stone_minsize, stone_maxsize, stone_nsub,
                          blobseed, false, nullptr);
    }
};

TEST_F(TallBlobs, EveryTeamGivesThePixelsOfAPlainLoopAPointAtATime) {
    const std::vector<UInt32> before = TallPixels();
    // This record is opened only so that Reference can read through it. undo(true) then takes it
    // away, and the picture must be unchanged before the first team runs.
    save_for_undo(doc, &whole, kBlobsToken);
    const std::vector<UInt32> expected = Reference(before);
    undo(true);
    ASSERT_EQ(TallPixels(), before);
    // If the reference equalled the untouched picture, a run that did nothing would pass.
    ASSERT_NE(expected, before);
    for (int team : {1, 3, 7}) {
        SCOPED_TRACE("team of " + std::to_string(team));
        SetTeamSize(team);
        ASSERT_EQ(Run(), RowsEnd::Done);
        done_with_undo();
        const std::vector<UInt32> got = TallPixels();
        int differ = 0;
        for (size_t i = 0; i < got.size(); ++i) differ += got[i] != expected[i];
        EXPECT_EQ(differ, 0);
        undo(false);
        // Each team must start from the same pixels, or a difference could come from the run
        // before it.
        ASSERT_EQ(TallPixels(), before);
    }
}

TEST_F(TallBlobs, ATeamReportsItsRowsInOrderAndAStopPutsEveryRowBack) {
    ProgressRecord::install();
    // A reference, not a copy, so it shows the reports of each later run.
    const std::vector<float>& fractions = ProgressRecord::fractions;
    const std::vector<UInt32> before = TallPixels();
    SetTeamSize(4);
    ASSERT_EQ(Run(), RowsEnd::Done);
    done_with_undo();
    ASSERT_FALSE(fractions.empty());
    // Equal neighbours are allowed; only a fraction that goes backwards fails.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GT(fractions.back(), 0.9f);
    undo(false);
    // Stopped past the first band: what was written goes back, and the record with it.
    ProgressRecord::stop_from = 0.88f;
    ProgressRecord::fractions.clear();
    // make_stone is called directly here, so it is make_stone itself that restores the rows and
    // drops the record when stopped.
    EXPECT_EQ(Run(), RowsEnd::Stopped);
    EXPECT_EQ(TallPixels(), before);
    EXPECT_TRUE(emptyqueue(&doc->undo_queue) ||
                newest_entry(&doc->undo_queue)->name_token != kBlobsToken);
}

TEST_F(Blobs, TheDialogChecksItsFieldsAndASeedOfZeroBecomesTheFallback) {
    struct Case {
        const char* what;
        std::vector<Answer> answers;
        bool ran;
        SInt32 seed;
        short alert;  // shown, or 0
    };
    // Fills the dialog's fields by item number, with the fourth always "2". Button 1 accepts and
    // button 2 cancels.
    auto typed = [](const char* n, const char* lo, const char* hi, const char* seed_text,
                    short button) {
        return TypedAnswer({{3, n}, {4, lo}, {5, hi}, {6, "2"}, {18, seed_text}}, button);
    };
    // A refused entry keeps the dialog open, so those cases need a second answer. Only a minimum
    // above the maximum records an alert, 13; a count of 0 or a size of 2000 is refused with none
    // recorded.
    const Case cases[] = {
        {"accepted", {typed("5", "10", "20", "99", 1)}, true, 99, 0},
        {"seed 0", {typed("5", "10", "20", "0", 1)}, true, kBlobFallbackSeed, 0},
        {"a fixed point of the generator",
         {typed("5", "10", "20", "2147483647", 1)},
         true,
         kBlobFallbackSeed,
         0},
        {"minimum above maximum, then corrected",
         {typed("5", "30", "20", "7", 1), typed("5", "10", "20", "7", 1)},
         true,
         7,
         13},
        {"no blobs, then Cancel",
         {typed("0", "10", "20", "7", 1), typed("0", "10", "20", "7", 2)},
         false,
         0,
         0},
        {"a size too large, then Cancel",
         {typed("5", "10", "2000", "7", 1), typed("5", "10", "20", "7", 2)},
         false,
         0,
         0},
    };
    const std::vector<UInt32> before = Pixels();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        gAlerts.clear();
        {
            // The answerer lives only in this block, so its failures are read before it goes.
            DialogAnswerer answers;
            for (const Answer& a : k.answers) answers.Then(a);
            EXPECT_EQ(RecordedTokens([] { do_blobs(false); }).size(), k.ran ? 1u : 0u);
            for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
        }
        EXPECT_EQ(Pixels() != before, k.ran);
        if (k.ran) {
            // The seed is checked after the run as stored: 0 and 2147483647 must both have been
            // replaced by the fallback, so that the seed recorded is the one that drew.
            EXPECT_EQ(blobseed, k.seed);
            EXPECT_EQ(stone_nblobs, 5);
            // Only a case that ran has a step to undo, and undoing it gives the next case the same
            // starting pixels.
            undo(false);
        }
        EXPECT_EQ(gAlerts, k.alert ? std::vector<short>{k.alert} : std::vector<short>{});
    }
}

TEST_F(Blobs, ItsScriptTextReadsBackAndItsTokenPlaysTheSamePixels) {
    struct Case {
        const char* line;
        // The length tells which optional values are present: 20 bytes without a method, 22 with
        // one and 26 with a seed as well. A line without a method is written with method 1, and a
        // seed of 0 is left out, giving 22.
        size_t size;
        const char* text;  // printed back, or null when refused
    } cases[] = {
        {"blobs n 5 min_size 10 max_size 20 subsample 2 method 3 seed 77", 26,
         "blobs n 5 min_size   10.00000 max_size   20.00000 subsample 2 method 3 seed 77\n"},
        {"blobs n 5 min_size 10 max_size 20 subsample 2", 22,
         "blobs n 5 min_size   10.00000 max_size   20.00000 subsample 2 method 1\n"},
        {"blobs n 5 min_size 10 max_size 20 subsample 2 method 2 seed 0", 22,
         "blobs n 5 min_size   10.00000 max_size   20.00000 subsample 2 method 2\n"},
        {"blobs n 0 min_size 0 max_size 2000 subsample 0 method 9", 22,
         "blobs n 1 min_size    0.09990 max_size 1000.00000 subsample 1 method 3\n"},
        {"blobs n 5 min_size 10 max_size 20", 0, nullptr},
        {"blobs n 5 min_size 10 max_size 20 subsample 2 seed 5", 0, nullptr},
        {"blobs n 5 min_size 10 max_size 20 subsample 2 method 1 seed 5 more", 0, nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<UInt8> t = ToToken(c.line);
        // Refused lines are those lacking subsample, giving a seed without a method, or having a
        // word too many. Values out of range are not refused but held to their bounds, as n 0
        // becoming 1 shows.
        if (!c.text) {
            EXPECT_TRUE(t.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(t.size(), c.size) << c.line;
        EXPECT_EQ(ToText(t), c.text) << c.line;
    }
    // A token of the short form prints with method 1.
    std::vector<UInt8> old = ToToken("blobs n 5 min_size 10 max_size 20 subsample 2");
    old.resize(20);
    // Byte 7 holds the token's length and has to agree with the shortened data.
    old[7] = 20;
    EXPECT_EQ(ToText(old),
              "blobs n 5 min_size   10.00000 max_size   20.00000 subsample 2 method 1\n");

    // Run, recorded, undone, played back: the same pixels.
    const std::vector<UInt32> before = Pixels();
    session_channel* rec = Recording();
    do_blobs(true);
    // The bytes are copied out before the channel is closed and freed.
    const std::vector<UInt8> recorded = written_bytes(rec);
    token_end(rec);
    session_free(rec);
    const std::vector<UInt32> direct = Pixels();
    undo(false);
    ASSERT_EQ(Pixels(), before);
    ASSERT_EQ(recorded.size(), 26u);
    // Both settings are spoiled first, so the matching pixels can only come from values the token
    // carried.
    stone_nblobs = 1;
    blobseed = 5;
    ASSERT_TRUE(Run(recorded, kScriptPlay));
    EXPECT_EQ(stone_nblobs, 6);
    EXPECT_EQ(blobseed, 4321);
    EXPECT_EQ(Pixels(), direct);
}

}  // namespace
