#include <vector>
// Interpolated reads of the document model's pictures: pixel centres, the clamps at the edges,
// the seams of repeating pictures in every mode, blocks at tile edges, transparency-aware and
// bicubic planes, and the composited document.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "document/DocumentFixture.h"
#include "document/compositing/TestLayers.h"
#include "editing/resample/DocumentPictureAccess.h"
#include "editing/resample/MipServices.h"
#include "editing/resample/PictureSampling.h"
#include "editing/resample/ResampleKernels.h"

namespace {

constexpr long kOne = 65536;
long Centre(long i) { return i * kOne + kOne / 2; }

class PictureSampling : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallMipServices();
        ASSERT_TRUE(init_cubic_tables());
    }
    void TearDown() override {
        for (layer* l : made) dispose_picture_scrap(l);
        install_composite_services(nullptr);
        RemoveMipServices();
        DocumentTest::TearDown();
    }
    // A w × h picture whose pixel (x, y) is at(x, y).
    layer* Make(short w, short h, const std::function<UInt32(int, int)>& at) {
        layer* l = make_picture_scrap(h, w, 0);
        made.push_back(l);
        Fill(l->pd, w, h, at);
        return l;
    }
    static void Fill(picture_database& db, int w, int h, const std::function<UInt32(int, int)>& at) {
        std::vector<UInt32> row(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) row[size_t(x)] = at(x, y);
            RIP_pb_put(db, short(y), 0, short(w), row.data());
        }
    }
    static void Pattern(layer* l, short mode, short shift) {
        l->pattern_flag = 1;
        l->pattern_type = mode;
        l->pattern_shift = shift;
    }
    std::vector<layer*> made;
};

UInt32 Mixed(int x, int y) { return UInt32(0x01030507u * UInt32(7 * x + 13 * y + 1)) ^ 0x5A00A500u; }

// On a pixel centre every sampler returns that pixel in its own units: bilinear everywhere but
// the last column and row, bicubic away from the edges, and a repeating picture everywhere.
TEST_F(PictureSampling, PixelCentresReturnThePixel) {
    const int w = 7, h = 6;
    layer* p = Make(w, h, Mixed);
    for (bool wraps : {false, true}) {
        if (wraps) Pattern(p, 1, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                SCOPED_TRACE(testing::Message() << wraps << " " << x << "," << y);
                const UInt32 v = Mixed(x, y);
                const bool bilinear = wraps || (x < w - 1 && y < h - 1);
                if (bilinear) {
                    EXPECT_EQ(pb_get_tmap_alpha(p, Centre(x), Centre(y)), v);
                    EXPECT_EQ(pb_get_tmap(p, Centre(x), Centre(y)), v & 0x00FFFFFF);
                    UInt16 r, g, b, a;
                    pb_get_tmap_color_alpha(p, Centre(x), Centre(y), &r, &g, &b, &a);
                    EXPECT_EQ(r, 16 * ((v >> 16) & 0xFF));
                    EXPECT_EQ(a, 16 * (v >> 24));
                    pb_get_tmap_color(p, Centre(x), Centre(y), &r, &g, &b);
                    EXPECT_EQ(b, 16 * (v & 0xFF));
                }
                if (wraps || (x >= 1 && x <= w - 3 && y >= 1 && y <= h - 3)) {
                    EXPECT_EQ(pb_get_cubic_tmap_alpha(p, Centre(x), Centre(y)), v);
                }
            }
    }
}

// Without wrap-around the neighbourhood stays inside: right of the last centre the block is
// the last two columns at fraction 65,535; bicubic left of column 1's centre reads column 1.
TEST_F(PictureSampling, EdgesClampTheNeighbourhood) {
    layer* p = Make(4, 4, [](int x, int) { return x == 3 ? 0x00FFFFFFu : 0u; });
    EXPECT_EQ(pb_get_tmap_alpha(p, Centre(3), Centre(1)), 0x00FEFEFEu);
    EXPECT_EQ(pb_get_tmap_alpha(p, 40 * kOne, Centre(1)), 0x00FEFEFEu);
    EXPECT_EQ(pb_get_tmap_alpha(p, -5 * kOne, -kOne), 0u);
    layer* q = Make(5, 5, [](int x, int y) { return UInt32(x * 40 + y); });
    for (long x : {Centre(1), Centre(0), -3 * kOne})
        EXPECT_EQ(pb_get_cubic_tmap_alpha(q, x, Centre(2)), 42u) << x;
    // A picture narrower than the block repeats its edge pixels.
    layer* thin = Make(1, 3, [](int, int y) { return UInt32(100 * y); });
    EXPECT_EQ(pb_get_tmap_alpha(thin, Centre(5), Centre(1)), 100u);
    EXPECT_EQ(pb_get_cubic_tmap_alpha(thin, Centre(0), Centre(1)), 100u);
    UInt32 top[2], bottom[2];
    unsigned short fx, fy;
    long x = 9 * kOne, y = -2;
    clip_pixel_coords(p, x, y, nullptr, 0);
    EXPECT_EQ(x, 4 * kOne - 1);
    EXPECT_EQ(y, 0);
    pb_get_tmap_neighborhood(p, 0, Centre(3), Centre(1) + kOne / 4, top, bottom, &fx, &fy,
                             nullptr, 0);
    EXPECT_EQ(fx, 32767);
    EXPECT_EQ(fy, 8192);
}

// The bilinear value of the picture repeated without end by its mode: each band of repeats is
// shifted by the shift for every period it lies from the first.
UInt32 Repeated(int w, int h, short mode, short shift, const std::function<UInt32(int, int)>& at,
                long X, long Y) {
    auto floorDiv = [](long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    long k;
    if (mode == 2) {
        k = floorDiv(Y, h);
        Y -= k * h;
        X -= k * shift;
    } else if (mode == 3) {
        k = floorDiv(X, w);
        X -= k * w;
        Y -= k * shift;
    }
    X -= floorDiv(X, w) * w;
    Y -= floorDiv(Y, h) * h;
    return at(int(X), int(Y));
}

// The 2 x 2 blend floors every channel at both steps, columns first, with either sign of
// difference and at the largest fractions; fractions from 2^15 up follow the same rule.
TEST(NeighbourhoodBlend, EveryChannelFloorsAtBothSteps) {
    struct Case {
        UInt32 top[2], bottom[2];
        UInt16 fx, fy;
        UInt32 want;
    };
    const Case cases[] = {
        {{0, 0xFFFFFFFF}, {0, 0xFFFFFFFF}, 0x4000, 0, 0x7F7F7F7F},
        {{0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}, 0x4000, 0x1234, 0x7F7F7F7F},
        {{0, 0xFFFFFFFF}, {0, 0xFFFFFFFF}, 0x7FFF, 0x7FFF, 0xFEFEFEFE},
        {{0x10203040, 0x50607080}, {0x90A0B0C0, 0xD0E0F000}, 0x2000, 0x6000, 0x8090A080},
        {{0x01FF00FE, 0xFE00FF01}, {0x80808080, 0x7F7F7F7F}, 0x0001, 0x7FFF, 0x7F7F7F7F},
        {{0x12345678, 0x9ABCDEF0}, {0x0F1E2D3C, 0x4B5A6978}, 0, 0, 0x12345678},
    };
    for (const Case& c : cases)
        EXPECT_EQ(interpolate_neighborhood(c.top, c.bottom, c.fx, c.fy), c.want)
            << std::hex << c.top[0] << " " << c.fx << " " << c.fy;
    auto rule = [](const UInt32* top, const UInt32* bottom, long fx, long fy) {
        UInt32 out = 0;
        for (int sh = 0; sh < 32; sh += 8) {
            auto at = [sh](UInt32 p) { return long((p >> sh) & 0xFF); };
            auto lerp = [](long a, long b, long f) { return a + (((b - a) * f) >> 15); };
            const long left = lerp(at(top[0]), at(bottom[0]), fy), right = lerp(at(top[1]), at(bottom[1]), fy);
            out |= UInt32(lerp(left, right, fx) & 0xFF) << sh;
        }
        return out;
    };
    UInt32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    std::vector<UInt32> blocks, singly;
    std::vector<UInt16> fxs, fys;
    for (int i = 0; i < 20000; ++i) {
        const UInt32 top[2] = {next(), next()}, bottom[2] = {next(), next()};
        const UInt16 fx = UInt16(next() >> (i % 2 ? 17 : 16)), fy = UInt16(next() >> (i % 3 ? 17 : 16));
        ASSERT_EQ(interpolate_neighborhood(top, bottom, fx, fy), rule(top, bottom, fx, fy))
            << std::hex << top[0] << " " << top[1] << " " << bottom[0] << " " << bottom[1] << " " << fx << " " << fy;
        blocks.insert(blocks.end(), {top[0], top[1], bottom[0], bottom[1]});
        fxs.push_back(fx);
        fys.push_back(fy);
        singly.push_back(interpolate_neighborhood(top, bottom, fx, fy));
    }
    // The run form gives each block's own value.
    std::vector<UInt32> run(singly.size(), 0xDEADBEEF);
    interpolate_neighborhoods(blocks.data(), fxs.data(), fys.data(), SInt32(run.size()), run.data());
    EXPECT_EQ(run, singly);
}

// Sampled across every band edge and every seam of the tile, a repeating picture is continuous:
// the block on a seam holds the pixels of the endless pattern, in each mode.
TEST_F(PictureSampling, RepeatingPicturesSampleAcrossEverySeam) {
    const int w = 5, h = 4;
    layer* p = Make(w, h, Mixed);
    for (short mode : {1, 2, 3})
        for (short shift : {0, 2, 7}) {
            Pattern(p, mode, shift);
            for (long Y = -h - 1; Y <= 2 * h; ++Y)
                for (long X = -w - 1; X <= 2 * w; ++X) {
                    SCOPED_TRACE(testing::Message() << mode << " shift " << shift << " at " << X
                                                    << "," << Y);
                    UInt32 top[2], bottom[2];
                    unsigned short fx, fy;
                    // A quarter into the block whose upper-left pixel is (X, Y).
                    const long x = X * kOne + kOne / 2 + kOne / 4, y = Y * kOne + kOne / 2 + kOne / 4;
                    pb_get_tmap_neighborhood(p, 0, x, y, top, bottom, &fx, &fy, nullptr, 0);
                    const UInt32 want[4] = {Repeated(w, h, mode, shift, Mixed, X, Y),
                                            Repeated(w, h, mode, shift, Mixed, X + 1, Y),
                                            Repeated(w, h, mode, shift, Mixed, X, Y + 1),
                                            Repeated(w, h, mode, shift, Mixed, X + 1, Y + 1)};
                    EXPECT_EQ(top[0], want[0]);
                    EXPECT_EQ(top[1], want[1]);
                    EXPECT_EQ(bottom[0], want[2]);
                    EXPECT_EQ(bottom[1], want[3]);
                    EXPECT_EQ(fx, 8192);
                    EXPECT_EQ(pb_get_tmap_alpha(p, x, y), interpolate_neighborhood(top, bottom, fx, fy));
                    // The bicubic block holds the same endless pattern.
                    UInt32 rows[4][4];
                    UInt16 cx, cy;
                    pb_get_tmap_4x4_neighborhood(p, 0, x + kOne, y + kOne, rows[0], rows[1],
                                                 rows[2], rows[3], &cx, &cy, nullptr, 0);
                    for (int r = 0; r < 4; ++r)
                        for (int c = 0; c < 4; ++c)
                            EXPECT_EQ(rows[r][c], Repeated(w, h, mode, shift, Mixed, X + c, Y + r))
                                << r << " " << c;
                }
        }
    // One period on: mode 1 at the width is the start, mode 2 a height down reads as the shift
    // back, mode 3 a width right as the shift up.
    Pattern(p, 1, 0);
    EXPECT_EQ(pb_get_tmap_alpha(p, w * kOne + 1234, 77777), pb_get_tmap_alpha(p, 1234, 77777));
    Pattern(p, 2, 2);
    EXPECT_EQ(pb_get_tmap_alpha(p, 3 * kOne, 70000 + h * kOne), pb_get_tmap_alpha(p, kOne, 70000));
    Pattern(p, 3, 2);
    EXPECT_EQ(pb_get_tmap_alpha(p, 70000 + w * kOne, 3 * kOne), pb_get_tmap_alpha(p, 70000, kOne));
    SInt16 ix = SInt16(w), iy = 1;
    wrap_coord(p, ix, iy);
    EXPECT_EQ(ix, 0);
    EXPECT_EQ(iy, h - 1);
}

// Blocks whose pixels lie in two or four tiles read what the pixels read one by one.
TEST_F(PictureSampling, BlocksAtTileEdgesReadTheSamePixels) {
    layer* p = Make(500, 490, Mixed);
    const long spots[][2] = {{239, 10}, {479, 238}, {10, 239}, {239, 239}, {236, 236}, {238, 480}};
    for (const auto& s : spots) {
        SCOPED_TRACE(testing::Message() << s[0] << "," << s[1]);
        UInt32 top[2], bottom[2];
        unsigned short fx, fy;
        pb_get_tmap_neighborhood(p, 0, Centre(s[0]), Centre(s[1]), top, bottom, &fx, &fy,
                                 nullptr, 0);
        EXPECT_EQ(top[0], Mixed(int(s[0]), int(s[1])));
        EXPECT_EQ(top[1], Mixed(int(s[0]) + 1, int(s[1])));
        EXPECT_EQ(bottom[0], Mixed(int(s[0]), int(s[1]) + 1));
        EXPECT_EQ(bottom[1], Mixed(int(s[0]) + 1, int(s[1]) + 1));
        UInt32 rows[4][4];
        UInt16 cx, cy;
        pb_get_tmap_4x4_neighborhood(p, 0, Centre(s[0]) + kOne, Centre(s[1]) + kOne, rows[0],
                                     rows[1], rows[2], rows[3], &cx, &cy, nullptr, 0);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(rows[r][c], load_pixel(p, SInt16(s[0] + c), SInt16(s[1] + r)));
    }
}

// The bicubic run gives at every position what the one-position sampler gives: a cluster of
// sub-pixel positions across tile seams (read as one block), positions at and past the edges
// and in a picture narrower than the block (sampled one by one), a repeating picture, and the
// depth plane's own format; runs longer than a dab's are taken too.
TEST_F(PictureSampling, CubicRunsGiveTheOnePositionValues) {
    layer* wide = Make(500, 490, Mixed);
    layer* thin = Make(3, 40, Mixed);
    layer* repeated = Make(60, 50, Mixed);
    Pattern(repeated, 2, 7);
    layer* depth = Make(300, 260, Mixed);
    picture_database::new_database(depth->dd, depth, 300, 260, 0, 2, false, 0, 65535);
    Fill(depth->dd, 300, 260, [](int x, int y) { return UInt32((x * 331 + y * 977) % 65536); });
    struct Case {
        const char* name;
        layer* p;
        PictureLayerType plane;
        long cx, cy, spread;  // positions within spread pixels of (cx, cy)
        int count;
    } cases[] = {
        {"seams", wide, 0, 240, 240, 40, 3001},
        {"sparse", wide, 0, 240, 240, 40, 61},
        {"far corner", wide, 0, 495, 485, 12, 400},
        {"outside", wide, 0, -5, 250, 30, 400},
        {"thin", thin, 0, 1, 20, 6, 300},
        {"repeating", repeated, 0, 55, 45, 30, 400},
        {"depth", depth, 2, 240, 100, 30, 20000},
    };
    UInt32 seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SInt32> x(size_t(c.count)), y(size_t(c.count));
        for (int i = 0; i < c.count; ++i) {
            x[size_t(i)] = SInt32((c.cx - c.spread) * kOne + long(next() % UInt32(2 * c.spread * kOne)));
            y[size_t(i)] = SInt32((c.cy - c.spread) * kOne + long(next() % UInt32(2 * c.spread * kOne)));
        }
        std::vector<UInt32> run(size_t(c.count), 1u);
        pb_get_cubic_tmap_run(c.p, c.plane, c.count, x.data(), y.data(), run.data());
        int wrong = 0;
        for (int i = 0; i < c.count; ++i) {
            const UInt32 one = c.plane == 0 ? pb_get_cubic_tmap_alpha(c.p, x[size_t(i)], y[size_t(i)])
                                            : pb_get_tmap_dd(c.p, x[size_t(i)], y[size_t(i)]);
            if (run[size_t(i)] != one && wrong++ < 3)
                ADD_FAILURE() << "at " << x[size_t(i)] << "," << y[size_t(i)] << ": " << run[size_t(i)] << " not " << one;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Fully transparent corners give no colour: four of them give black, a transparent column the
// other column's colour unblended; the transparency byte blends as usual.
TEST_F(PictureSampling, TransparentCornersGiveNoColour) {
    const UInt32 clear = 0xFF00FF00, red = 0x00FF0000, blue = 0x000000FF;
    layer* p = Make(2, 2, [&](int x, int) { return x == 0 ? clear : red; });
    const long mid = kOne;  // between the four centres
    EXPECT_EQ(pb_get_tmap_alpha_transparent(p, mid, mid), 0x7FFF0000u);
    EXPECT_EQ(pb_get_tmap_alpha(p, mid, mid), 0x7F7F7F00u);
    Fill(p->pd, 2, 2, [&](int, int) { return clear; });
    EXPECT_EQ(pb_get_tmap_alpha_transparent(p, mid, mid), 0xFF000000u);
    // A colour mixed only from the corners that hold one; on a centre of a clear pixel the
    // colour comes from its neighbours.
    Fill(p->pd, 2, 2, [&](int x, int y) { return x == 0 && y == 0 ? clear : x ? blue : red; });
    EXPECT_EQ(pb_get_tmap_alpha_transparent(p, Centre(0), Centre(0)) & 0x00FFFFFFu, red);
    // The 1/16 form: for a floating layer whose item mask protects; 0 is the clear byte when
    // that mask is inverted.
    p->is_floating = 1;
    p->layer_flags[kLayerOwnMaskUsed] = 1;
    Fill(p->pd, 2, 2, [&](int x, int) { return x == 0 ? clear : red; });
    UInt16 r, g, b, a;
    pb_get_tmap_color_alpha_transparent(p, mid, mid, &r, &g, &b, &a);
    EXPECT_EQ(r, 16 * 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(a, 2040);  // 4080 halfway to 0, rounded
    p->layer_flags[kLayerOwnMaskInverted] = 1;
    Fill(p->pd, 2, 2, [&](int x, int) { return x == 0 ? 0x0000FF00u : 0xFFFF0000u; });
    pb_get_tmap_color_alpha_transparent(p, mid, mid, &r, &g, &b, &a);
    EXPECT_EQ(r, 16 * 255);
    EXPECT_EQ(g, 0);
    p->layer_flags[kLayerOwnMaskUsed] = 0;  // no protection: the plain blend
    pb_get_tmap_color_alpha_transparent(p, mid, mid, &r, &g, &b, &a);
    EXPECT_EQ(g, 2040);
}

// The further planes are sampled bicubically by their element format, within their range.
TEST_F(PictureSampling, PlanesInterpolateByTheirFormat) {
    layer* p = Make(8, 8, [](int, int) { return 0u; });
    picture_database::new_database(p->dd, p, 8, 8, 0, 2, false, 0, 65535);
    Fill(p->dd, 8, 8, [](int x, int) { return x < 4 ? 0u : 65535u; });
    EXPECT_EQ(pb_get_tmap_dd(p, Centre(2), Centre(3)), 0u);
    EXPECT_EQ(pb_get_tmap_dd(p, 4 * kOne, Centre(3)), 32768u);
    EXPECT_EQ(pb_get_tmap_dd(p, 5 * kOne, Centre(3)), 65535u);  // 1.0625, clamped
    Fill(p->dd, 8, 8, [](int, int) { return 0x8000u; });
    EXPECT_EQ(pb_get_tmap_dd(p, 123456, 234567), 0x8000u);  // a uniform block is kept

    picture_database::new_database(p->wd, p, 8, 8, 0, 5, false, 0, 0);
    Fill(p->wd, 8, 8, [](int x, int) { return x < 4 ? 0u : 0x3FFFFFFFu; });
    EXPECT_EQ(pb_get_tmap_wd(p, 4 * kOne, Centre(3)), 0x20080200u);
    EXPECT_EQ(pb_get_tmap_wd(p, 5 * kOne, Centre(3)), 0x3FFFFFFFu);

    picture_database::new_database(p->fd, p, 8, 8, 0, 3, false, -1, 1);
    float half = 0.75f;
    UInt32 bits;
    std::memcpy(&bits, &half, 4);
    Fill(p->fd, 8, 8, [&](int, int) { return bits; });
    EXPECT_EQ(pb_get_tmap_fd(p, 200000, 200000), bits);
    // No rule for paired 16-bit or mask planes.
    picture_database::new_database(p->fd, p, 8, 8, 0x12345678, 1, false, 0, 0);
    EXPECT_EQ(pb_get_tmap_fd(p, 200000, 200000), 0u);

    // The colour plane's own format decides pb_get_tmap: paired fields blend each by itself.
    layer* pairs = make_picture_scrap(2, 2, 0);
    made.push_back(pairs);
    picture_database::new_database(pairs->pd, pairs, 2, 2, 0, 1, false, 0, 0);
    Fill(pairs->pd, 2, 2, [](int x, int) { return x ? 0xFFFF0000u : 0x0000FFFFu; });
    EXPECT_EQ(pb_get_tmap(pairs, kOne, kOne), 0x7FFF7FFFu);

    // Single pixels: a wet plane's stored 0 reads as all ones; a missing plane reads 0.
    EXPECT_EQ(load_pixel_layer(p, 3, 1, 1), 0x12345678u);
    picture_database::new_database(p->fd, p, 8, 8, 0, 0, false, 0, 0);
    EXPECT_EQ(load_pixel_layer(p, 3, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(load_pixel_layer(p, 4, 1, 1), 0u);
    EXPECT_EQ(load_pixel_layer(p, 9, 1, 1), 0u);
    EXPECT_EQ(load_pixel(p, 100, -4), 0u);  // clamped to (7, 0)
}

// The document as it shows: the canvas under its layers, or only what lies below a layer.
TEST_F(PictureSampling, TheCompositedDocumentIsSampledThroughItsLayers) {
    CompositeServices services{};
    install_sampling_composite_services(services);
    install_composite_services(&services);
    canvas* doc = Current(20, 20, 0x00FFFFFF);
    layer* top = add_test_layer(doc, 0x00204080, 0, 0xFFFF, Rect{5, 5, 15, 15});
    EXPECT_EQ(pb_get_tmap_composited(doc, Centre(8), Centre(8)), 0x00204080u);
    EXPECT_EQ(pb_get_tmap_composited_below_floater(doc, top, Centre(8), Centre(8)), 0x00FFFFFFu);
    EXPECT_EQ(pb_get_tmap_composited(doc, Centre(2), Centre(2)), 0x00FFFFFFu);
    // A rectangle fits the canvas's own position: the block is kept inside it.
    Put(doc->pd, 2, 3, 0x00010203);
    FixRect left{0, 0, 4 * kOne, 4 * kOne};
    UInt32 upper[2], lower[2];
    unsigned short fx, fy;
    pb_get_tmap_composited_neighborhood(doc, Centre(12), Centre(1), upper, lower, &fx, &fy, &left,
                                        0);
    EXPECT_EQ(lower[1], 0x00010203u);
    EXPECT_EQ(fx, 32767);
    UInt16 r, g, b;
    pb_get_tmap_color_composited(doc, Centre(8), Centre(8), &r, &g, &b);
    EXPECT_EQ(r, 16 * 0x20);
    EXPECT_EQ(b, 16 * 0x80);
    dispose_picture(doc);
}

}  // namespace
