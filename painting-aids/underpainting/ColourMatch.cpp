/*
 * Recolours an area of a picture so that the mean and spread of its brightness and colour channels
 * move toward a goal. match_area codes the area to YCbCr in a work database, measures it, blends
 * the goal in by weights, remaps the channels through tables, turns the result back to RGB and
 * hands it to CopyResult. The goal comes from a built-in scheme or from measuring another whole
 * picture. Channel 0 is the pixel's top byte, which the coding and matching leave unchanged; 1 to
 * 3 are Y, Cb and Cr.
 */
#include "painting-aids/underpainting/ColourMatch.h"

#include "painting-aids/underpainting/RasterRows.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/layers/Cruiser.h"

namespace underpainting {

namespace {

constexpr float kChannelScale = 0.003921569f;
constexpr short kDocumentNames = 400, kMatchTitle = 234;

const UnderpaintingColorScheme kSchemes[kSchemeCount] = {
    // Plain: the picture's own means and spreads, neither moved nor scaled (spreads of 0 would
    // flatten every channel to its mean).
    {0, 0, 0, 0, 0, 0, 0, 1.0, 0, 1.0},
    {111.403781, 36.3068622, 124.382415, 9.70083682, 124.291308, 9.50263728, 0.75, 0.75, 0.75, 2.0},
    {82.3737155, 51.7229825, 115.873826, 13.0643351, 138.543913, 9.77789619, 1.0, 1.25, 0.75, 1.25},
    {119.353464, 60.0300341, 117.173626, 20.4352415, 139.407547, 19.5350691, 0, 2.0, 0, 2.0},
    {162.974176, 43.1948381, 124.269666, 13.2431741, 130.437686, 12.9935756, 1.0, 1.0, 1.0, 1.0},
    {175.105090, 30.3512488, 112.796377, 4.84840914, 139.236231, 4.08473023, 0.75, 1.5, 0.75, 0.75},
    {131.209888, 44.7572154, 108.028109, 10.1591378, 139.983916, 7.42308156, 1.0, 1.0, 1.0, 1.5},
};

int shift_of(int channel) { return 24 - 8 * channel; }

// trunc(v + 0.5) held to a byte; the value is limited first so that no cast overflows.
UInt32 byte_of(double v) {
    // Written this way round so that a NaN also gives 0. The half for rounding is added by the
    // caller.
    if (!(v > 0)) return 0;
    return UInt32(std::trunc(std::min(v, 255.0)));
}

bool convert(IPictureDatabase* source, IPictureDatabase* destination, const Rect& area, UInt32 (*f)(UInt32)) {
    return map_rows(source, destination, area, nullptr, f);
}

Rect clipped(const picture* p, const Rect& area) {
    // The result can be empty or inside out when the area lies off the picture, which is why
    // match_area tests it with usable.
    return Rect{std::max<short>(area.top, 0), std::max<short>(area.left, 0), std::min(area.bottom, p->height),
                std::min(area.right, p->width)};
}

const bool kYCbCr[4] = {false, true, true, true};

// The target statistics: the picture's moved toward the goal's by the weights, the deviations
// then spread.
ChannelStats blended(const ChannelStats& own, const ChannelStats& goal, double lw, double ls, double cw, double cs) {
    // Weights act before spreads. Own mean 100 and goal 120 at weight 0.75 give 115; own deviation
    // 20 and goal 10 give 12.5, and a spread of 2 makes that 25. Weight 0 with spread 1 returns
    // the picture's own figures.
    ChannelStats t = own;
    for (int c = 1; c < 4; ++c) {
        const double w = c == 1 ? lw : cw, spread = c == 1 ? ls : cs;
        t.mean[c] = own.mean[c] + (goal.mean[c] - own.mean[c]) * w;
        t.dev[c] = (own.dev[c] + (goal.dev[c] - own.dev[c]) * w) * spread;
    }
    return t;
}

// The picture's area coded, matched toward goal and written back.
bool match_area(picture* p, const Rect& area, bool keep_mask, PreviewRows preview, const ChannelStats* goal,
                picture* source, double lw, double ls, double cw, double cs) {
    if (!p || !p->pd.valid()) return false;
    const Rect a = clipped(p, area);
    if (!usable(a)) return false;
    picture_database work;
    // The work database has the picture's full size, so the area's coordinates serve for both.
    picture_database::new_database(work, p, p->width, p->height, 0xFF000000u, 0, false, 0, 0);
    if (!work.valid()) return false;
    bool ok = RGB2YCbCr(p->pd, work, a);
    ChannelStats own;
    if (ok) GetChannelStatistics(work, a, kYCbCr, own);
    // Declared out here because goal may point at it after the block below has ended.
    ChannelStats from_source;
    if (ok && !goal && source) {
        // The other picture's statistics over the whole of it.
        picture_database coded;
        const Rect whole{0, 0, source->height, source->width};
        if (source->pd.valid() && usable(whole))
            picture_database::new_database(coded, source, source->width, source->height, 0xFF000000u, 0, false, 0, 0);
        ok = coded.valid() && RGB2YCbCr(source->pd, coded, whole);
        if (ok) GetChannelStatistics(coded, whole, kYCbCr, from_source);
        if (coded.valid()) RIP_dispose_database(coded);
        goal = &from_source;
    }
    // Each step runs only if the one before succeeded, and the picture is handed over for the
    // result in the last one, so an earlier failure does not reach it.
    if (ok && goal) {
        const ChannelStats target = blended(own, *goal, lw, ls, cw, cs);
        ok = MatchChannels(work, a, kYCbCr, target, own) && YCbCr2RGB(work, work, a) &&
             CopyResult(work, p, preview, a, keep_mask);
    }
    RIP_dispose_database(work);
    // With neither a goal nor a source there is nothing to match, which counts as failure.
    return ok && goal;
}

ChannelStats stats_of(const UnderpaintingColorScheme& s) {
    ChannelStats t;
    t.mean[1] = s.y_mean, t.dev[1] = s.y_dev;
    t.mean[2] = s.cb_mean, t.dev[2] = s.cb_dev;
    t.mean[3] = s.cr_mean, t.dev[3] = s.cr_dev;
    return t;
}

}  // namespace

// Values start at 1 and those out of range go to the nearest end: 0 gives the first scheme.
const UnderpaintingColorScheme& color_scheme(int value) { return kSchemes[std::clamp(value, 1, kSchemeCount) - 1]; }

UInt32 rgb_to_ycbcr(UInt32 p) {
    const float r = float((p >> 16) & 0xFF) * kChannelScale, g = float((p >> 8) & 0xFF) * kChannelScale,
                b = float(p & 0xFF) * kChannelScale;
    const float y = 0.299f * r + 0.5876f * g + 0.114f * b;
    const float cb = -0.169f * r - 0.331f * g + 0.5f * b;
    const float cr = 0.5f * r - 0.419f * g - 0.081f * b;
    // Y runs from 16 to 235, and Cb and Cr centre on 128. White gives 219 + 16 = 235 with both
    // colour values at 128; pure blue gives a Cb of 112 + 128 = 240.
    const SInt32 Y = SInt32(y * 219.0f + 0.5f) + 16, Cb = SInt32(cb * 224.0f + 0.5f) + 128,
                 Cr = SInt32(cr * 224.0f + 0.5f) + 128;
    return (p & 0xFF000000u) | UInt32(std::clamp(Y, 0, 255)) << 16 | UInt32(std::clamp(Cb, 0, 255)) << 8 |
           UInt32(std::clamp(Cr, 0, 255));
}

UInt32 ycbcr_to_rgb(UInt32 p) {
    // Undoes the coding: the factors are 1/219 and 1/224. Y 235 gives 0.9994 * 255 + 0.5 = 255.35,
    // so white comes back as 255.
    const float y = float(SInt32((p >> 16) & 0xFF) - 16) * 0.00456621f;
    const float cb = float(SInt32((p >> 8) & 0xFF) - 128) * 0.004464285f;
    const float cr = float(SInt32(p & 0xFF) - 128) * 0.004464285f;
    const float R = 0.9994f * y - 0.0007f * cb + 1.4021f * cr;
    const float G = 0.9994f * y - 0.3435f * cb - 0.7137f * cr;
    const float B = 0.9994f * y + 1.7724f * cb + 0.0014f * cr;
    // Matched channels can describe colours outside RGB: a grey of Y 250 gives about 272, which
    // without the clamp would spill into the neighbouring byte.
    auto ch = [](float v) { return UInt32(std::clamp(SInt32(v * 255.0f + 0.5f), 0, 255)); };
    return (p & 0xFF000000u) | ch(R) << 16 | ch(G) << 8 | ch(B);
}

bool RGB2YCbCr(IPictureDatabase* source, IPictureDatabase* destination, const Rect& area) {
    return convert(source, destination, area, rgb_to_ycbcr);
}
bool YCbCr2RGB(IPictureDatabase* source, IPictureDatabase* destination, const Rect& area) {
    return convert(source, destination, area, ycbcr_to_rgb);
}

void GetChannelStatistics(IPictureDatabase* db, const Rect& area, const bool use[4], ChannelStats& stats) {
    // On an early return stats stays as it was passed in, and channels not in use are not written
    // either.
    if (!db || !usable(area)) return;
    auto row = row_buffer(area);
    if (!row) return;
    const short w = width_of(area);
    const double count = double(w) * double(area.bottom - area.top);
    double sum[4] = {0, 0, 0, 0}, squares[4] = {0, 0, 0, 0};
    for (short v = area.top; v < area.bottom; ++v) {
        RIP_pb_get(db, v, area.left, w, row.get());
        for (short i = 0; i < w; ++i)
            for (int c = 0; c < 4; ++c)
                if (use[c]) sum[c] += double((row[i] >> shift_of(c)) & 0xFF);
    }
    double mean[4];
    for (int c = 0; c < 4; ++c) mean[c] = sum[c] / count;
    // The squares need the finished mean, hence a second reading of the rows. Two pixels of 10 and
    // 30 give mean 20 and deviation 10, the sum being divided by the full count.
    for (short v = area.top; v < area.bottom; ++v) {
        RIP_pb_get(db, v, area.left, w, row.get());
        for (short i = 0; i < w; ++i)
            for (int c = 0; c < 4; ++c)
                if (use[c]) {
                    const double d = double((row[i] >> shift_of(c)) & 0xFF) - mean[c];
                    squares[c] += d * d;
                }
    }
    for (int c = 0; c < 4; ++c)
        if (use[c]) stats.mean[c] = mean[c], stats.dev[c] = std::sqrt(squares[c] / count);
}

bool MatchChannels(IPictureDatabase* db, const Rect& area, const bool use[4], const ChannelStats& target,
                   const ChannelStats& source) {
    if (!db || !usable(area)) return false;
    auto row = row_buffer(area);
    if (!row) return false;
    // Each channel as a table of its 256 values.
    UInt8 table[4][256];
    for (int c = 0; c < 4; ++c) {
        // A flat channel has no spread to divide by; with 1 in its place the channel's one value
        // simply moves to the target mean.
        const double sd = source.dev[c] < 0.00001 ? 1.0 : source.dev[c];
        // With source mean 100 and deviation 20, and target 115 and 25, the value 120 becomes 20 *
        // 25 / 20 + 115 = 140. Channels not in use map to themselves.
        for (int v = 0; v < 256; ++v)
            table[c][v] = use[c] ? UInt8(byte_of((v - source.mean[c]) * target.dev[c] / sd + target.mean[c] + 0.5))
                                 : UInt8(v);
    }
    const short w = width_of(area);
    for (short v = area.top; v < area.bottom; ++v) {
        RIP_pb_get(db, v, area.left, w, row.get());
        for (short i = 0; i < w; ++i) {
            UInt32 out = 0;
            for (int c = 0; c < 4; ++c) out |= UInt32(table[c][(row[i] >> shift_of(c)) & 0xFF]) << shift_of(c);
            row[i] = out;
        }
        RIP_pb_put(db, v, area.left, w, row.get());
    }
    return true;
}

bool MatchColourToPreset(const UnderpaintingColorScheme& scheme, picture* p, const Rect& area, bool keep_mask,
                         PreviewRows preview) {
    const ChannelStats goal = stats_of(scheme);
    return match_area(p, area, keep_mask, preview, &goal, nullptr, scheme.luminance_weight,
                      scheme.luminance_spread, scheme.colour_weight, scheme.colour_spread);
}

bool MatchColour(picture* source, picture* target, const Rect& area, bool keep_mask, double luminance_spread,
                 double colour_spread, double luminance_weight, double colour_weight, PreviewRows preview) {
    if (!source) return false;
    // match_area takes weight before spread, for luminance and then for colour, while this
    // function takes both spreads first. They are plain doubles, so the compiler would not catch a
    // swap.
    return match_area(target, area, keep_mask, preview, nullptr, source, luminance_weight, luminance_spread,
                      colour_weight, colour_spread);
}

bool DoColorMatchEffect(picture* source, picture* target, const Rect& area, bool keep_mask, PreviewRows preview,
                        bool with_progress, double luminance, double luminance_spread, double colour,
                        double colour_spread, double intensity) {
    const DocumentServices& ds = document_services();
    const bool shown = with_progress && !preview;
    if (shown) {
        if (ds.set_cursor) ds.set_cursor(4);
        unsigned char title[256] = {0};
        if (ds.get_index_string) ds.get_index_string(title, kDocumentNames, kMatchTitle);
        if (ds.wk_start) ds.wk_start(title);
    }
    // Intensity scales the distance from no change: at 0 the spreads are 1 and the weights 0, so
    // the target equals the picture's own statistics. At 0.5 a luminance_spread of 0.4 gives 1.2
    // and a luminance of 0.8 gives 0.4.
    const bool ok = MatchColour(source, target, area, keep_mask, 1 + luminance_spread * intensity,
                                1 + colour_spread * intensity, luminance * intensity, colour * intensity, preview);
    if (shown) {
        // Runs whether or not the match succeeded, so the progress begun by wk_start is ended on
        // failure too.
        if (ds.wk_done) ds.wk_done();
        if (ds.set_cursor) ds.set_cursor(-1);
    }
    return ok;
}

}  // namespace underpainting
