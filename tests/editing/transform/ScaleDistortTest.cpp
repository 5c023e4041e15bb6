// Scaling and the four-corner distort: the projective map and its inverse, a layer replaced by
// its resampled copy at the right place and brought back by undo, a side beyond 32,767 refused
// before anything changes, and the two script commands' values checked on the way in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "SetUpFault.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "editing/resample/PictureSampling.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/transform/CurrentDocument.h"
#include "editing/transform/LayerTransforms.h"
#include "editing/transform/Rotate.h"
#include "editing/transform/ScaleDistort.h"
#include "scripts/ScriptTokenTesting.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

quad corners(const std::vector<double>& xy) {
    quad q;
    auto v = xy.begin();
    for (auto& c : q.corner) c[0] = *v++, c[1] = *v++;
    return q;
}

// The position inverse_map::at divides out for document point (dx, dy) under q's map of a w x h
// source, in 16.16; false outside.
bool plain_position(const quad& q, double dx, double dy, double w, double h, long& u, long& v) {
    const double* m = q.inverse;
    const double wh = m[2] * dx + m[5] * dy + m[8];
    const double su = (m[0] * dx + m[3] * dy + m[6]) / wh, sv = (m[1] * dx + m[4] * dy + m[7]) / wh;
    const double fu = std::trunc(su * 65536.0 + 0.5), fv = std::trunc(sv * 65536.0 + 0.5);
    if (!(std::isfinite(su) && std::isfinite(sv) && fu >= 0 && fv >= 0 && fu < w * 65536.0 &&
          fv < h * 65536.0))
        return false;
    u = long(fu);
    v = long(fv);
    return true;
}

// The plain form of the oversampled colour of document pixel (x, y) from old: the rounded mean
// of nine pb_get_tmap_alpha samples at a third of a pixel about its centre, at the divided
// positions, the background outside.
UInt32 plain_oversampled_colour(layer* old, const quad& q, int x, int y) {
    const double w = old->bounds.right - old->bounds.left, h = old->bounds.bottom - old->bounds.top;
    const long ox = long(old->data_left) << 16, oy = long(old->data_top) << 16;
    UInt32 sum[4] = {4, 4, 4, 4}, colour = 0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            long u = 0, v = 0;
            const UInt32 s = plain_position(q, x + 0.5 + i / 3.0, y + 0.5 + j / 3.0, w, h, u, v)
                                 ? pb_get_tmap_alpha(old, u + ox, v + oy)
                                 : old->pd->GetConstValue();
            for (int b = 0; b < 4; ++b) sum[b] += (s >> (8 * b)) & 0xFF;
        }
    for (int b = 0; b < 4; ++b) colour |= (sum[b] / 9) << (8 * b);
    return colour;
}

// Four bytes against four: the largest difference of one, and how many differ.
struct LevelGap {
    int most = 0;
    long differing = 0, bytes = 0;
    void add(UInt32 got, UInt32 plain) {
        for (int b = 0; b < 4; ++b) {
            const int d = std::abs(int((got >> (8 * b)) & 0xFF) - int((plain >> (8 * b)) & 0xFF));
            most = std::max(most, d);
            differing += d != 0;
            ++bytes;
        }
    }
};

// The unit square's corners land on the quad's corners, and the inverse takes each corner back
// to the source's own, for parallelograms and true perspectives alike.
TEST(FourCornerMap, ForwardAndInverseMeetAtTheCorners) {
    const quad cases[] = {
        corners({10, 20, 40, 20, 40, 50, 10, 50}), corners({0, 0, 30, 10, 40, 40, 10, 30}),
        corners({5, 5, 60, 0, 50, 45, -5, 30}), corners({0, 0, 20, 5, 20, 25, 0, 20})};
    const double w = 30, h = 20;
    const double unit[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (quad q : cases) {
        calculate_quad(q, w, h);
        for (int i = 0; i < 4; ++i) {
            double x = 0, y = 0;
            quad_forward(q, unit[i][0], unit[i][1], &x, &y);
            EXPECT_NEAR(x, q.corner[i][0], 1e-9) << i;
            EXPECT_NEAR(y, q.corner[i][1], 1e-9) << i;
            const double* m = q.inverse;
            const double px = q.corner[i][0], py = q.corner[i][1];
            const double wh = m[2] * px + m[5] * py + m[8];
            EXPECT_NEAR((m[0] * px + m[3] * py + m[6]) / wh, unit[i][0] * w, 1e-6) << i;
            EXPECT_NEAR((m[1] * px + m[4] * py + m[7]) / wh, unit[i][1] * h, 1e-6) << i;
        }
    }
}

// The two script commands on the current document.
class ScalingAndDistorting : public CurrentDocument {
protected:
    void InstallHandlers() override { install_scale_and_distort(); }
    // A current layer of w x h at (left, top): the left half `left_colour`, the rest
    // `right_colour`.
    layer* AddLayer(short left, short top, short w, short h, UInt32 left_colour,
                    UInt32 right_colour) {
        const Rect r{top, left, short(top + h), short(left + w)};
        layer* l = make_floating_picture(doc, &r, 0xFF000000u);
        l->bounds = r;
        l->origin_h = short(left - l->data_left);
        l->origin_v = short(top - l->data_top);
        l->opacity = 0xFFFF;
        std::vector<UInt32> row(static_cast<size_t>(w));
        for (short x = 0; x < w; ++x) row[size_t(x)] = x < w / 2 ? left_colour : right_colour;
        for (short y = 0; y < h; ++y)
            RIP_pb_put(l->pd, short(l->data_top + y), l->data_left, w, row.data());
        doc->AppendChild(l);
        l->selected = 1;
        set_floating_picture(doc, l);
        return l;
    }
    // A current layer of w x h at (left, top) over tiles of 0x80102030, its first rows rows
    // painted pixel(x, y).
    template <class Pixel>
    layer* AddPaintedLayer(short left, short top, short w, short h, short rows, Pixel pixel) {
        const Rect r{top, left, short(top + h), short(left + w)};
        layer* l = make_floating_picture(doc, &r, 0x80102030u);
        l->bounds = r;
        l->origin_h = short(left - l->data_left);
        l->origin_v = short(top - l->data_top);
        std::vector<UInt32> row(static_cast<size_t>(w));
        for (short y = 0; y < rows; ++y) {
            for (short x = 0; x < w; ++x) row[size_t(x)] = pixel(x, y);
            RIP_pb_put(l->pd, short(l->data_top + y), l->data_left, w, row.data());
        }
        doc->AppendChild(l);
        l->selected = 1;
        set_floating_picture(doc, l);
        return l;
    }
    // The strongest detail, on a 262 x 251 layer at (3, 2) crossing the tiles' seams both ways,
    // its lowest tiles left constant, with a layer mask: every byte its own (noisy), or single
    // pixels of black and white, half of them transparent.
    static constexpr short kDetailLeft = 3, kDetailTop = 2, kDetailW = 262, kDetailH = 251;
    layer* AddDetailLayer(bool noisy) {
        const short w = kDetailW, h = kDetailH;
        layer* l = AddPaintedLayer(kDetailLeft, kDetailTop, w, h, 235, [&](int x, int y) {
            return noisy ? (UInt32(x) * 2654435761u) ^ (UInt32(y) * 0x9E3779B1u) ^ UInt32(x * y)
                         : ((x + y) & 1 ? 0x00FFFFFFu : 0u) | (x % 4 < 2 ? 0xFF000000u : 0u);
        });
        if (!initialize_layer_mask(l, l->bounds, l->bounds, 40)) return nullptr;
        for (short y = 0; y < h; ++y) {
            std::vector<UInt8> m(static_cast<size_t>(w));
            for (short x = 0; x < w; ++x) m[size_t(x)] = UInt8(x * 37 + y * 11);
            RIP_pb_put_mask_packed(l->mask->pixels, y, 0, w, m.data());
        }
        return l;
    }
    // The outlines that try the oversampled colour's runs, each on a detail layer of its own.
    struct DetailCase {
        const char* name;
        bool noisy;
        std::vector<double> outline;
    };
    static std::vector<DetailCase> DetailCases() {
        const double r0 = kDetailLeft, t0 = kDetailTop, r1 = kDetailLeft + kDetailW,
                     t1 = kDetailTop + kDetailH, w = kDetailW, h = kDetailH, cx = r0 + w / 2,
                     cy = t0 + h / 2, c = std::cos(0.5), sn = std::sin(0.5);
        auto turned = [&](double x, double y, double k) {
            return std::pair<double, double>{cx + k * ((x - cx) * c - (y - cy) * sn),
                                             cy + k * ((x - cx) * sn + (y - cy) * c)};
        };
        const auto a = turned(r0, t0, 0.8), b = turned(r1, t0, 0.8), d = turned(r1, t1, 0.8),
                   e = turned(r0, t1, 0.8);
        return {
            {"a third off its place",
             true,
             {r0 + 1 / 3.0, t0 + 1 / 3.0, r1 + 1 / 3.0, t0 + 1 / 3.0, r1 + 1 / 3.0, t1 + 1 / 3.0,
              r0 + 1 / 3.0, t1 + 1 / 3.0}},
            {"seen at a slant", false, {r0, t0, r1, t0, r1 - 40, t1, r0 + 40, t1}},
            {"turned",
             true,
             {a.first, a.second, b.first, b.second, d.first, d.second, e.first, e.second}},
            {"mirrored", false, {r1, t0, r0, t0, r0, t1, r1, t1}},
            {"flattened to a sliver", true, {r0, t0, r1, t0 + 2, r1, t0 + 3.5, r0, t0 + 1.25}},
            {"nearly a triangle", false, {r0, t0, r1, t0, r1 - 130, t1, r1 - 130.02, t1 + 0.01}},
            {"enlarged past the edges", true, {-40.5, -30.25, 330, -20, 310.75, 320.5, -30, 300}},
            {"reduced to a quarter",
             false,
             {r0, t0, r0 + w / 4.0, t0, r0 + w / 4.0, t0 + h / 4.0, r0, t0 + h / 4.0}},
        };
    }
    // The colour at document (x, y) of the layer, transparency included.
    static UInt32 At(layer* l, int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &v);
        return v;
    }
    layer* Current() const { return dynamic_cast<layer*>(doc->floating_picture); }
};

constexpr UInt32 kRed = 0x00D02020, kBlue = 0x002040D0;

// 150 % of a 6 x 4 layer: 9 x 6, grown evenly about the old place, its halves still red and blue;
// 100 % keeps the place and the pixels. Undo brings the old layer back in its place.
TEST_F(ScalingAndDistorting, ScaleGrowsTheLayerAboutItsMiddleAndUndoes) {
    layer* old = AddLayer(20, 10, 6, 4, kRed, kBlue);
    ASSERT_TRUE(perform_scale(150, 150));
    layer* l = Current();
    ASSERT_NE(l, old);
    EXPECT_EQ(l->bounds.left, 19);
    EXPECT_EQ(l->bounds.top, 9);
    EXPECT_EQ(l->bounds.right - l->bounds.left, 9);
    EXPECT_EQ(l->bounds.bottom - l->bounds.top, 6);
    EXPECT_EQ(At(l, 19, 11), kRed);
    EXPECT_EQ(At(l, 27, 11), kBlue);
    undo(false);
    EXPECT_EQ(Current(), old);
    EXPECT_EQ(old->bounds.left, 20);
    EXPECT_EQ(At(old, 25, 13), kBlue);

    ASSERT_TRUE(perform_scale(100, 100));
    l = Current();
    EXPECT_EQ(l->bounds.left, 20);
    EXPECT_EQ(l->bounds.right, 26);
    for (int x = 20; x < 26; ++x) EXPECT_EQ(At(l, x, 12), x < 23 ? kRed : kBlue) << x;
    EXPECT_TRUE(gAlerts.empty());
}

// A percentage that takes a side past 32,767 is refused with alert 20 before any plane is made:
// no undo record and the layer as it was.
TEST_F(ScalingAndDistorting, ScaleBeyondTheLargestSideIsRefused) {
    layer* old = AddLayer(0, 0, 4000, 4, kRed, kBlue);
    EXPECT_FALSE(perform_scale(1000, 100));
    EXPECT_EQ(gAlerts, std::vector<short>{20});
    EXPECT_EQ(Current(), old);
    EXPECT_EQ(newest_entry(&doc->undo_queue), nullptr);
}

// Corners on the layer's own give it back pixel for pixel, its layer mask too; corners swapped
// left for right give its mirror. Undo brings back the old layer.
TEST_F(ScalingAndDistorting, DistortMapsTheLayerOntoTheCorners) {
    layer* old = AddLayer(10, 8, 8, 6, kRed, kBlue);
    ASSERT_TRUE(initialize_layer_mask(old, old->bounds, old->bounds, 255));
    const std::vector<UInt8> hide(3, 0);
    for (short y = 0; y < 6; ++y) RIP_pb_put_mask_packed(old->mask->pixels, y, 5, 3, hide.data());
    quad same = corners({10, 8, 18, 8, 18, 14, 10, 14});
    ASSERT_TRUE(perform_distort(same, false));
    layer* l = Current();
    ASSERT_NE(l, old);
    EXPECT_EQ(l->bounds.left, 10);
    EXPECT_EQ(l->bounds.top, 8);
    EXPECT_EQ(l->bounds.right, 18);
    EXPECT_EQ(l->bounds.bottom, 14);
    for (int x = 10; x < 18; ++x) {
        EXPECT_EQ(At(l, x, 10), x < 14 ? kRed : kBlue) << x;
        UInt8 shown = 0;
        ASSERT_NE(l->mask, nullptr);
        l->mask->GetRow(10, short(x), 1, &shown);
        EXPECT_EQ(shown, x < 15 ? 255 : 0) << x;
    }
    undo(false);
    EXPECT_EQ(Current(), old);

    quad mirror = corners({18, 8, 10, 8, 10, 14, 18, 14});
    ASSERT_TRUE(perform_distort(mirror, true));
    l = Current();
    EXPECT_EQ(At(l, 11, 10), kBlue);
    EXPECT_EQ(At(l, 16, 10), kRed);
    EXPECT_TRUE(gAlerts.empty());
    undo(false);
    // The old layer has its own mask back, not the mirrored one.
    ASSERT_NE(old->mask, nullptr);
    for (int x = 10; x < 18; ++x) {
        UInt8 shown = 0;
        old->mask->GetRow(10, short(x), 1, &shown);
        EXPECT_EQ(shown, x < 15 ? 255 : 0) << x;
    }

    // Corners all on one point map nothing: the new layer holds no pixels, and nothing breaks.
    quad point = corners({12, 10, 12, 10, 12, 10, 12, 10});
    EXPECT_TRUE(perform_distort(point, false));
    undo(false);
    // A corner past the largest side is refused before anything is made.
    quad far = corners({10, 8, 32767.5, 8, 18, 14, 10, 14});
    EXPECT_FALSE(perform_distort(far, false));
    EXPECT_EQ(gAlerts, std::vector<short>{20});
    EXPECT_EQ(Current(), old);
}

// The distort of one sample a pixel gives, at every pixel of the new layer, what today's
// per-pixel arithmetic gives: the inverse map at the pixel centre to a rounded 16.16 source
// position, outside it the source's background, inside the one-position bicubic sample of the
// colour plane and of the depth plane, and the nearest mask value. Odd sizes, outlines
// reaching past the source's edges, a mirror, and rows wider than the sampler's runs.
TEST_F(ScalingAndDistorting, OneSampleDistortGivesThePerPixelValues) {
    struct Case {
        const char* name;
        std::initializer_list<double> outline;
    } cases[] = {
        {"own corners", {11, 7, 18, 7, 18, 12, 11, 12}},
        {"perspective", {9.3, 5.1, 21.7, 6.4, 19.2, 15.8, 10.6, 13.3}},
        {"past the edges", {-3.5, -2.25, 30.5, 4, 25, 20.75, 2, 17}},
        {"mirror", {18, 7, 11, 7, 11, 12, 18, 12}},
        {"wider than a run", {0, 3, 611, 0, 590, 9, 4, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer* old = AddLayer(11, 7, 7, 5, kRed, kBlue);
        std::vector<UInt32> row(7);
        for (short y = 0; y < 5; ++y) {
            for (short x = 0; x < 7; ++x)
                row[size_t(x)] = UInt32(x * 0x3B1F07 + y * 0x0A5C91 + (x * y) * 0x11000000u);
            RIP_pb_put(old->pd, short(old->data_top + y), old->data_left, 7, row.data());
        }
        picture_database::new_database(old->dd, old, old->width, old->height, 0, 2, false, 0,
                                       65535);
        ASSERT_TRUE(old->dd.valid());
        for (short y = 0; y < old->height; ++y) {
            std::vector<UInt32> d(size_t(old->width));
            for (short x = 0; x < old->width; ++x)
                d[size_t(x)] = UInt32((x * 331 + y * 977) % 65536);
            RIP_pb_put(old->dd, y, 0, old->width, d.data());
        }
        ASSERT_TRUE(initialize_layer_mask(old, old->bounds, old->bounds, 40));
        for (short y = 0; y < 5; ++y) {
            std::vector<UInt8> m(7);
            for (short x = 0; x < 7; ++x) m[size_t(x)] = UInt8(x * 37 + y * 11);
            RIP_pb_put_mask_packed(old->mask->pixels, y, 0, 7, m.data());
        }
        quad q = corners(c.outline);
        ASSERT_TRUE(perform_distort(q, false));
        layer* l = Current();
        ASSERT_NE(l, old);
        ASSERT_TRUE(l->dd.valid());
        ASSERT_NE(l->mask, nullptr);
        const double* m = q.inverse;
        const double w = 7, h = 5;
        const long ox = long(old->data_left) << 16, oy = long(old->data_top) << 16;
        int wrong = 0;
        for (int y = l->bounds.top; y < l->bounds.bottom; ++y)
            for (int x = l->bounds.left; x < l->bounds.right; ++x) {
                const double dx = x + 0.5, dy = y + 0.5;
                const double wh = m[2] * dx + m[5] * dy + m[8];
                const double su = (m[0] * dx + m[3] * dy + m[6]) / wh,
                             sv = (m[1] * dx + m[4] * dy + m[7]) / wh;
                const double fu = std::trunc(su * 65536.0 + 0.5),
                             fv = std::trunc(sv * 65536.0 + 0.5);
                const bool in = std::isfinite(su) && std::isfinite(sv) && fu >= 0 && fv >= 0 &&
                                fu < w * 65536.0 && fv < h * 65536.0;
                const long u = in ? long(fu) : 0, v = in ? long(fv) : 0;
                const UInt32 colour =
                    in ? pb_get_cubic_tmap_alpha(old, u + ox, v + oy) : old->pd->GetConstValue();
                const UInt32 depth =
                    in ? pb_get_tmap_dd(old, u + ox, v + oy) : old->dd->GetConstValue();
                UInt8 shade = old->mask->outside_value;
                if (in) old->mask->GetRow(short(7 + (v >> 16)), short(11 + (u >> 16)), 1, &shade);
                UInt32 got_depth = 0;
                RIP_pb_get(l->dd, short(y - l->origin_v), short(x - l->origin_h), 1, &got_depth);
                UInt8 got_shade = 0;
                l->mask->GetRow(short(y), short(x), 1, &got_shade);
                if ((At(l, x, y) != colour || got_depth != depth || got_shade != shade) &&
                    wrong++ < 3) {
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << At(l, x, y)
                                  << " " << got_depth << " " << int(got_shade) << " for " << colour
                                  << " " << depth << " " << int(shade);
                }
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(gAlerts.empty());
        undo(false);
        EXPECT_EQ(Current(), old);
    }
}

// The oversampled distort gives, at every pixel of the new layer, the rounded mean of nine
// samples at a third of a pixel about its centre: the source's background outside, the bilinear
// colour sample and the bicubic depth sample inside. The depth is the per-position arithmetic's
// exactly; the colour, whose positions take a reciprocal in place of two divisions, within a
// level of it. The cases as above, a row wider than the sampler's runs among them.
TEST_F(ScalingAndDistorting, OversampledDistortGivesTheMeanOfNinePerPositionSamples) {
    const std::initializer_list<double> outlines[] = {{11, 7, 18, 7, 18, 12, 11, 12},
                                                      {9.3, 5.1, 21.7, 6.4, 19.2, 15.8, 10.6, 13.3},
                                                      {-3.5, -2.25, 30.5, 4, 25, 20.75, 2, 17},
                                                      {18, 7, 11, 7, 11, 12, 18, 12},
                                                      {0, 3, 611, 0, 590, 9, 4, 8}};
    for (const auto& outline : outlines) {
        SCOPED_TRACE(outline.begin()[2]);
        layer* old = AddLayer(11, 7, 7, 5, kRed, kBlue);
        std::vector<UInt32> row(7);
        for (short y = 0; y < 5; ++y) {
            for (short x = 0; x < 7; ++x)
                row[size_t(x)] = UInt32(x * 0x3B1F07 + y * 0x0A5C91 + (x * y) * 0x11000000u);
            RIP_pb_put(old->pd, short(old->data_top + y), old->data_left, 7, row.data());
        }
        picture_database::new_database(old->dd, old, old->width, old->height, 0, 2, false, 0,
                                       65535);
        ASSERT_TRUE(old->dd.valid());
        for (short y = 0; y < old->height; ++y) {
            std::vector<UInt32> d(size_t(old->width));
            for (short x = 0; x < old->width; ++x)
                d[size_t(x)] = UInt32((x * 331 + y * 977) % 65536);
            RIP_pb_put(old->dd, y, 0, old->width, d.data());
        }
        quad q = corners(outline);
        ASSERT_TRUE(perform_distort(q, true));
        layer* l = Current();
        ASSERT_NE(l, old);
        ASSERT_TRUE(l->dd.valid());
        const double w = 7, h = 5;
        const long ox = long(old->data_left) << 16, oy = long(old->data_top) << 16;
        int wrong = 0;
        LevelGap gap;
        for (int y = l->bounds.top; y < l->bounds.bottom; ++y)
            for (int x = l->bounds.left; x < l->bounds.right; ++x) {
                double depth_sum = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i) {
                        long u = 0, v = 0;
                        depth_sum +=
                            plain_position(q, x + 0.5 + i / 3.0, y + 0.5 + j / 3.0, w, h, u, v)
                                ? double(pb_get_tmap_dd(old, u + ox, v + oy))
                                : double(old->dd->GetConstValue());
                    }
                const UInt32 depth = UInt32(std::trunc((depth_sum + 4) * (1.0 / 9.0)));
                UInt32 got_depth = 0;
                RIP_pb_get(l->dd, short(y - l->origin_v), short(x - l->origin_h), 1, &got_depth);
                gap.add(At(l, x, y), plain_oversampled_colour(old, q, x, y));
                if (got_depth != depth && wrong++ < 3)
                    ADD_FAILURE() << "at " << x << ", " << y << ": depth " << got_depth << " for "
                                  << depth;
            }
        EXPECT_LE(gap.most, 1);
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(gAlerts.empty());
        undo(false);
        EXPECT_EQ(Current(), old);
    }
}

// The oversampled colour across tile seams, on tiles still of one value and on any number of
// workers: every pixel within a level of the rounded mean of the nine per-position samples, and
// the same whatever the team.
// An odd-sized layer whose rows and columns cross the tiles' edges, its lowest tiles left
// constant, mapped onto its own place moved by a third of a pixel, a slant reaching past its
// edges, and a mirror.
TEST_F(ScalingAndDistorting, OversampledColourIsTheSameAcrossSeamsForEveryTeam) {
    const short left = 3, top = 2, w = 251, h = 517;
    struct Case {
        const char* name;
        std::initializer_list<double> outline;
    } cases[] = {
        {"a third off its place",
         {3 + 1 / 3.0, 2, 254 + 1 / 3.0, 2, 254 + 1 / 3.0, 519, 3 + 1 / 3.0, 519}},
        {"slant past the edges", {-6.5, 10.25, 260, -3, 240.75, 530.5, 9, 500}},
        {"mirror", {254, 2, 3, 2, 3, 519, 254, 519}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows below 300 vary pixel to pixel; the lowest tiles keep the picture's value.
        layer* old = AddPaintedLayer(left, top, w, h, 300, [](int x, int y) {
            return UInt32(x * 0x2F1B3D + y * 0x0C5A97 + (x ^ y) * 0x03010000u) ^
                   (UInt32(x * y) << 24);
        });
        std::vector<UInt32> first;
        for (int team : {1, 2, 5}) {
            SCOPED_TRACE(team);
            quad q = corners(c.outline);
            ASSERT_TRUE(perform_distort(q, true, team));
            layer* l = Current();
            ASSERT_NE(l, old);
            std::vector<UInt32> got;
            LevelGap gap;
            for (int y = l->bounds.top; y < l->bounds.bottom; ++y)
                for (int x = l->bounds.left; x < l->bounds.right; ++x) {
                    got.push_back(At(l, x, y));
                    if (team == 1) gap.add(got.back(), plain_oversampled_colour(old, q, x, y));
                }
            EXPECT_LE(gap.most, 1);
            if (team == 1)
                first = got;
            else
                EXPECT_TRUE(got == first);
            undo(false);
            EXPECT_EQ(Current(), old);
        }
        EXPECT_TRUE(gAlerts.empty());
    }
}

// The oversampled colour against its plain form over pictures of the strongest detail, through
// turns, slants, a mirror, near-degenerate outlines, enlargement and reduction: every byte within
// a level of the plain form's, few of them differing at all, every team giving the same, and the
// layer mask still each pixel's nearest value. The layer crosses the tiles' seams both ways and
// its lowest tiles keep the picture's value.
TEST_F(ScalingAndDistorting, OversampledColourStaysWithinALevelOfThePlainForm) {
    const short left = kDetailLeft, top = kDetailTop, w = kDetailW, h = kDetailH;
    const std::vector<DetailCase> cases = DetailCases();
    for (const DetailCase& k : cases) {
        SCOPED_TRACE(k.name);
        layer* old = AddDetailLayer(k.noisy);
        ASSERT_NE(old, nullptr);
        std::vector<UInt32> first;
        for (int team : {1, 3}) {
            SCOPED_TRACE(team);
            quad q = corners(k.outline);
            ASSERT_TRUE(perform_distort(q, true, team));
            layer* l = Current();
            ASSERT_NE(l, old);
            ASSERT_NE(l->mask, nullptr);
            std::vector<UInt32> got;
            LevelGap gap;
            int wrong_shade = 0;
            for (int y = l->bounds.top; y < l->bounds.bottom; ++y)
                for (int x = l->bounds.left; x < l->bounds.right; ++x) {
                    got.push_back(At(l, x, y));
                    if (team != 1) continue;
                    gap.add(got.back(), plain_oversampled_colour(old, q, x, y));
                    long u = 0, v = 0;
                    UInt8 shade = old->mask->outside_value, got_shade = 0;
                    if (plain_position(q, x + 0.5, y + 0.5, w, h, u, v))
                        old->mask->GetRow(short(top + (v >> 16)), short(left + (u >> 16)), 1,
                                          &shade);
                    l->mask->GetRow(short(y), short(x), 1, &got_shade);
                    wrong_shade += got_shade != shade;
                }
            if (team == 1) {
                EXPECT_LE(gap.most, 1);
                // A position moves by a 1/65536 only near a unit's rounding edge, and its sample
                // by a level more rarely still.
                EXPECT_LT(double(gap.differing), 0.01 * double(gap.bytes))
                    << gap.differing << " of " << gap.bytes;
                RecordProperty(std::string("differing_bytes_") + (k.noisy ? "noise_" : "checks_") +
                                   std::to_string(&k - cases.data()),
                               std::to_string(gap.differing) + " of " + std::to_string(gap.bytes));
                EXPECT_EQ(wrong_shade, 0);
                first = got;
            } else {
                EXPECT_TRUE(got == first);
            }
            undo(false);
            EXPECT_EQ(Current(), old);
        }
        EXPECT_TRUE(gAlerts.empty());
    }
}

// The oversampled colour's kernel gives the same bytes in every width it has (sixteen lanes where
// the processor has AVX-512, eight with AVX2, one position at a time), on every detail layer and
// outline above, so that the widest form changes no pixel.
TEST_F(ScalingAndDistorting, OversampledColourIsTheSameInEveryKernelWidth) {
    const int widest = gNineLanes;
    if (LUMIVAR_NINE_SIXTEEN && widest < 16)
        SKIP_OR_FAIL_UNDER_CI("the processor lacks AVX-512 (BW and VL) for the sixteen-lane form");
    std::vector<int> widths = {0};
    for (int lanes : {8, 16})
        if (lanes <= widest) widths.push_back(lanes);
    for (const DetailCase& k : DetailCases()) {
        SCOPED_TRACE(k.name);
        layer* old = AddDetailLayer(k.noisy);
        ASSERT_NE(old, nullptr);
        std::vector<UInt32> first;
        for (int lanes : widths) {
            SCOPED_TRACE(lanes);
            quad q = corners(k.outline);
            gNineLanes = lanes;
            const bool done = perform_distort(q, true, 2);
            gNineLanes = widest;
            ASSERT_TRUE(done);
            layer* l = Current();
            ASSERT_NE(l, old);
            std::vector<UInt32> got;
            for (int y = l->bounds.top; y < l->bounds.bottom; ++y)
                for (int x = l->bounds.left; x < l->bounds.right; ++x) got.push_back(At(l, x, y));
            if (first.empty()) {
                first = got;
            } else {
                ASSERT_EQ(got.size(), first.size());
                size_t wrong = 0, at = 0;
                for (size_t i = 0; i < got.size(); ++i)
                    if (got[i] != first[i] && wrong++ == 0) at = i;
                EXPECT_EQ(wrong, 0u)
                    << "first at " << at << ": " << std::hex << got[at] << " not " << first[at];
            }
            undo(false);
            ASSERT_EQ(Current(), old);
        }
    }
    EXPECT_TRUE(gAlerts.empty());
}

std::vector<float> gReports;
int gStopAfter = 0;

// A distort stopped at a progress report leaves the layer, its pixels and the undo as they were,
// one sample a pixel or nine, on one worker or several; run to its end it reports rising
// fractions up to the whole.
TEST_F(ScalingAndDistorting, AStoppedDistortLeavesTheLayerAsItWas) {
    DocumentServices s = document_services();
    s.wk_fraction = [](float f) {
        gReports.push_back(f);
        return gStopAfter > 0 && int(gReports.size()) >= gStopAfter;
    };
    install_document_services(&s);
    layer* old = AddPaintedLayer(3, 2, 500, 300, 300,
                                 [](int x, int y) { return UInt32(x * 0x010203 + y * 0x030201); });
    auto records = [&] {
        int n = 0;
        for (queue* e = doc->undo_queue.next; e && e != &doc->undo_queue; e = e->next) ++n;
        return n;
    };
    std::vector<UInt32> before;
    for (int y = 2; y < 302; ++y)
        for (int x = 3; x < 503; ++x) before.push_back(At(old, x, y));
    for (auto [oversampled, team, stop_after] :
         {std::tuple{true, 1, 2}, {true, 3, 1}, {false, 1, 3}}) {
        SCOPED_TRACE(team);
        gReports.clear();
        gStopAfter = stop_after;
        quad q = corners({0, 0, 520, 10, 500, 320, 10, 300});
        EXPECT_FALSE(perform_distort(q, oversampled, team)) << oversampled;
        EXPECT_EQ(int(gReports.size()), stop_after);
        EXPECT_EQ(Current(), old);
        EXPECT_EQ(records(), 0);
        std::vector<UInt32> after;
        for (int y = 2; y < 302; ++y)
            for (int x = 3; x < 503; ++x) after.push_back(At(old, x, y));
        EXPECT_TRUE(after == before);
    }
    for (bool oversampled : {true, false}) {
        gReports.clear();
        gStopAfter = 0;
        quad q = corners({0, 0, 520, 10, 500, 320, 10, 300});
        ASSERT_TRUE(perform_distort(q, oversampled, 3));
        ASSERT_FALSE(gReports.empty());
        EXPECT_TRUE(std::is_sorted(gReports.begin(), gReports.end()));
        EXPECT_GT(gReports.front(), 0.0f);
        EXPECT_LE(gReports.back(), 1.0f);
        undo(false);
        EXPECT_EQ(Current(), old);
    }
    EXPECT_TRUE(gAlerts.empty());
}

double gCorners[4][2];
bool gAnswer = true;

// The Layers > Transform commands take the dialogs' numbers into one undo step each; a
// cancelled dialog changes nothing. The distort dialog first shows the layer's own corners.
TEST_F(ScalingAndDistorting, TheTransformCommandsTakeTheirDialogsNumbers) {
    scale_layers_parameters = [](float* x, float* y) {
        *x = 150;
        *y = 50;
        return gAnswer;
    };
    rotate_layers_parameters = [](double* degrees) {
        *degrees = 90;
        return gAnswer;
    };
    distort_layer_parameters = [](double c[4][2]) {
        std::copy(&c[0][0], &c[0][0] + 8, &gCorners[0][0]);
        // Left for right: the mirror.
        std::swap(c[0][0], c[1][0]);
        std::swap(c[2][0], c[3][0]);
        return gAnswer;
    };
    layer* old = AddLayer(20, 10, 6, 4, kRed, kBlue);
    struct Case {
        bool (*command)();
        int w, h;
        UInt32 left;  // next to the new layer's left edge, halfway down
    };
    const Case cases[] = {{scale_layers, 9, 2, kRed}, {rotate_layers, 4, 6, 0}, {distort_layer, 6, 4, kBlue}};
    for (const Case& c : cases) {
        gAnswer = false;
        EXPECT_FALSE(c.command());
        EXPECT_EQ(Current(), old);
        EXPECT_EQ(newest_entry(&doc->undo_queue), nullptr);
        gAnswer = true;
        ASSERT_TRUE(c.command());
        layer* l = Current();
        ASSERT_NE(l, old);
        EXPECT_EQ(l->bounds.right - l->bounds.left, c.w);
        EXPECT_EQ(l->bounds.bottom - l->bounds.top, c.h);
        if (c.left) {
            EXPECT_EQ(At(l, l->bounds.left + 1, (l->bounds.top + l->bounds.bottom) / 2), c.left);
        }
        undo(false);
        EXPECT_EQ(Current(), old);
        EXPECT_EQ(newest_entry(&doc->undo_queue), nullptr);
    }
    const double own[8] = {20, 10, 26, 10, 26, 14, 20, 14};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(gCorners[i / 2][i % 2], own[i]) << i;
    EXPECT_TRUE(gAlerts.empty());
    scale_layers_parameters = nullptr;
    rotate_layers_parameters = nullptr;
    distort_layer_parameters = nullptr;
}

// The text of both commands: percentages clamped to 0.0999 to 1000 and written back; the
// distort's eight corner and middle values must be finite and fit 16.16.
TEST_F(ScalingAndDistorting, TheScriptValuesAreCheckedBothWays) {
    EXPECT_EQ(round_trip_script_line(proc_scale_selection, kScaleSelectionToken,
                                     "scale_selection xfactor 150 yfactor 5000"),
              "scale_selection xfactor  150.00 yfactor 1000.00\n");
    EXPECT_EQ(round_trip_script_line(proc_scale_selection, kScaleSelectionToken,
                                     "scale_selection xfactor nan yfactor 100"),
              "(refused)");
    struct Case {
        const char* corners;
        bool taken;
    } cases[] = {{"0 p0Y 0 p1X 8 p1Y 0 p2X 8 p2Y 6 p3X 0 p3Y 6", true},
                 {"40000 p0Y 0 p1X 8 p1Y 0 p2X 8 p2Y 6 p3X 0 p3Y 6", false},
                 {"0 p0Y 0 p1X inf p1Y 0 p2X 8 p2Y 6 p3X 0 p3Y 6", false}};
    for (const Case& c : cases) {
        std::string lines = std::string("quad1 p0X ") + c.corners +
                            "\nquad2 p01X 4 p01Y 0 p12X 8 p12Y 3 p23X 4 p23Y 6 p30X 0 p30Y 3\n";
        FILE* f = fmemopen(lines.data(), lines.size(), "r");
        init_scriptin_stream(f);
        const std::string out = round_trip_script_line(
            proc_distort, kDistortToken, "distort top 0 left 0 bottom 6 right 8 oversampled");
        term_scriptin_stream();
        std::fclose(f);
        if (c.taken)
            EXPECT_EQ(out,
                      "distort top 0 left 0 bottom 6 right 8 oversampled\n"
                      "quad1 p0X    0.000 p0Y    0.000 p1X    8.000 p1Y    0.000 p2X    8.000 p2Y  "
                      "  6.000 p3X    "
                      "0.000 p3Y    6.000\n"
                      "quad2 p01X    4.000 p01Y    0.000 p12X    8.000 p12Y    3.000 p23X    4.000 "
                      "p23Y    6.000 "
                      "p30X    0.000 p30Y    3.000\n");
        else
            EXPECT_EQ(out, "(refused)") << c.corners;
    }
}

// Both work on the selected layers: played without a selection or a current layer they are
// passed over.
TEST_F(ScalingAndDistorting, BothCommandsNeedASelectionOrALayer) {
    for (short token : {kScaleSelectionToken, kDistortToken})
        EXPECT_EQ(script_token_entry(token)->requirements, kTokenNeedsDocument | kTokenNeedsSelectionOrLayer) << token;
}

// Tokens as a hostile file may hold them: each field is checked before the token is taken.
TEST_F(ScalingAndDistorting, HostileTokensAreRefused) {
    struct Case {
        SInt32 length;
        double corner;
        SInt16 top, bottom, flag;
        bool taken;
    } cases[] = {{418, 8, 0, 6, 1, true},           {418, 40000, 0, 6, 1, false}, {418, NAN, 0, 6, 1, false},
                 {418, INFINITY, 0, 6, 1, false},   {418, 8, 6, 0, 1, false},     {418, 8, 0, 6, 2, false},
                 {400, 8, 0, 6, 1, false}};
    for (const Case& c : cases) {
        session_channel* w = token_start(0, 1);
        rec_token_direct(w, kScriptVersionToken);
        const token_writer t{w};
        t.header(kDistortToken, c.length);
        t.s32(0);
        for (int i = 0; i < 33; ++i) t.real(i == 2 ? c.corner : 0.0);
        for (SInt16 v : {c.top, SInt16(0), c.bottom, SInt16(8)}) t.s16(v);
        t.s16(c.flag);
        token_end(w);
        const short id = w->first_id;
        session_free(w);
        const std::string out = replay_script_token(proc_distort, kDistortToken, id, kScriptTokenToText);
        EXPECT_EQ(out != "(failed)", c.taken) << c.corner << " " << c.top << " " << c.flag << " " << c.length;
    }
    for (float x : {NAN, 0.01f, 5000.0f}) {
        session_channel* w = token_start(0, 1);
        rec_token_direct(w, kScriptVersionToken);
        const token_writer t{w};
        t.header(kScaleSelectionToken, 16);
        t.put(&x, 4, kElementLongs);
        t.put(&x, 4, kElementLongs);
        token_end(w);
        const short id = w->first_id;
        session_free(w);
        EXPECT_EQ(replay_script_token(proc_scale_selection, kScaleSelectionToken, id, kScriptTokenToText), "(failed)")
            << x;
    }
}

}  // namespace
