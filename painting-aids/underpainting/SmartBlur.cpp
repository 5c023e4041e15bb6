/*
 * Codes the picture's brightness into a plane of floats, lets it flow for a number of small time
 * steps, then rebuilds pixels from the smoothed brightness and the original colours. The picture
 * is only read until the last pass, so a failure on the way leaves it as it was. Each step takes
 * gradients, normalises them, takes their divergence and updates the brightness, in that order,
 * and the working planes change their meaning from pass to pass. Progress goes through one
 * file-level pointer, because the row callbacks carry no context of their own.
 */
#include "painting-aids/underpainting/SmartBlur.h"

#include "painting-aids/underpainting/RasterRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/layers/Cruiser.h"
#include "core/FixedMath.h"

namespace underpainting {

namespace {

// 1/255, so that a full channel byte becomes 1.0.
constexpr float kChannelScale = 0.003921569f;
constexpr short kDocumentNames = 400, kSmartBlurTitle = 234;

// Copies the bits instead of converting the number: a cast would turn the cell's integer value
// into a float and lose the stored one.
float as_float(UInt32 cell) {
    float f;
    std::memcpy(&f, &cell, sizeof f);
    return f;
}
UInt32 as_cell(float f) {
    UInt32 c;
    std::memcpy(&c, &f, sizeof c);
    return c;
}

// Rows count from the area's top, so a pass of 100 rows reports 0 to 0.99; the step to the next
// pass comes from the pass counter.
void report(RowProgress progress, const Rect& a, short row) {
    if (progress) progress(float(row - a.top) / float(a.bottom - a.top));
}

// The channel to 0..255, rounded half to even.
UInt32 channel(float v) { return UInt32(std::clamp<SInt32>(double2int(v), 0, 255)); }

// The progress display of a whole smart blur: each pass one equal step of it.
struct Passes {
    int count = 1, done = 0;
};
// Null while no display runs, and then the passes report nothing. It points at a local of
// SmartBlur, which has to take it down before returning.
Passes* gPasses = nullptr;
// With 4 iterations there are 27 passes; halfway through the second one done is 1 and the display
// gets 1.5 / 27, about 0.056.
void pass_fraction(float f) {
    if (!gPasses || !document_services().wk_fraction) return;
    document_services().wk_fraction((float(gPasses->done) + f) / float(gPasses->count));
}

}  // namespace

bool ConvertRGB2Y(IPictureDatabase* source, IPictureDatabase* destination, const Rect& area, RowProgress progress) {
    return map_rows(source, destination, area, progress, [](UInt32 p) {
        const float r = float((p >> 16) & 0xFF) * kChannelScale, g = float((p >> 8) & 0xFF) * kChannelScale,
                    b = float(p & 0xFF) * kChannelScale;
        // White gives 219 and black 0: the usual offset of 16 is left out, and ConvertYCbCr2RGB
        // relies on that when it scales back.
        return as_cell(65.481f * r + 128.553f * g + 24.966f * b);
    });
}

bool GradientX(IPictureDatabase* source, IPictureDatabase* destination, const Rect& area, RowProgress progress) {
    if (!source || !destination || !usable(area)) return false;
    // Separate input and output rows: a cell needs both neighbours unchanged, and this is what
    // allows source and destination to be the same plane.
    auto in = row_buffer(area), out = row_buffer(area);
    if (!in || !out) return false;
    const short w = width_of(area);
    for (short v = area.top; v < area.bottom; ++v) {
        RIP_pb_get(source, v, area.left, w, in.get());
        if (w == 1) {
            out[0] = as_cell(0.0f);
        } else {
            // A row of 10, 20, 40 becomes 10, 15, 20.
            out[0] = as_cell(as_float(in[1]) - as_float(in[0]));
            for (short i = 1; i < w - 1; ++i) out[i] = as_cell((as_float(in[i + 1]) - as_float(in[i - 1])) * 0.5f);
            out[w - 1] = as_cell(as_float(in[w - 1]) - as_float(in[w - 2]));
        }
        RIP_pb_put(destination, v, area.left, w, out.get());
        report(progress, area, v);
    }
    return true;
}

bool GradientY(IPictureDatabase* source, IPictureDatabase* destination, const Rect& area, RowProgress progress) {
    // Writing in place is refused because row v - 1 would already hold its gradient when row v
    // reads it.
    if (!source || !destination || source == destination || !usable(area)) return false;
    auto above = row_buffer(area), below = row_buffer(area), out = row_buffer(area);
    if (!above || !below || !out) return false;
    const short w = width_of(area);
    for (short v = area.top; v < area.bottom; ++v) {
        if (area.bottom - area.top == 1) {
            std::fill(out.get(), out.get() + w, as_cell(0.0f));
        } else {
            // The rows on either side; the row itself at the area's first and last row.
            const short up = v == area.top ? v : short(v - 1), down = v == area.bottom - 1 ? v : short(v + 1);
            // Inside, the two rows lie two apart and their difference is halved; at the first and
            // last row they lie one apart.
            const float factor = (up == v || down == v) ? 1.0f : 0.5f;
            RIP_pb_get(source, up, area.left, w, above.get());
            RIP_pb_get(source, down, area.left, w, below.get());
            for (short i = 0; i < w; ++i) out[i] = as_cell((as_float(below[i]) - as_float(above[i])) * factor);
        }
        RIP_pb_put(destination, v, area.left, w, out.get());
        report(progress, area, v);
    }
    return true;
}

bool ConvertYCbCr2RGB(IPictureDatabase* colour, IPictureDatabase* luminance, const Rect& area, RowProgress progress) {
    if (!colour || !luminance || !usable(area)) return false;
    auto src = row_buffer(area), lum = row_buffer(area);
    if (!src || !lum) return false;
    const short w = width_of(area);
    for (short v = area.top; v < area.bottom; ++v) {
        RIP_pb_get(colour, v, area.left, w, src.get());
        RIP_pb_get(luminance, v, area.left, w, lum.get());
        // lum is both input and output: each cell's float is read before the finished pixel
        // replaces it.
        for (short i = 0; i < w; ++i) {
            const UInt32 p = src[i];
            const float r = float((p >> 16) & 0xFF) * kChannelScale, g = float((p >> 8) & 0xFF) * kChannelScale,
                        b = float(p & 0xFF) * kChannelScale;
            // The coefficients of each of these sums add up to 0, so a grey pixel has no colour
            // part and stays grey whatever its new luminance.
            const float cr = 112.0f * r - 93.786f * g - 18.214f * b;
            const float cb = -37.797f * r - 74.203f * g + 112.0f * b;
            // The factor is 1/219, so the 219 of white comes back as 1 and then as 255.
            const float y = as_float(lum[i]) * 0.00456621f;
            const float R = 255.0f * (y + 0.00625893f * cr);
            const float G = 255.0f * (y - 0.00153632f * cb - 0.00318811f * cr);
            const float B = 255.0f * (y + 0.00791071f * cb);
            // A value out of every range (a luminance grown without bound) is clamped, not cast.
            lum[i] = (p & 0xFF000000u) | channel(std::isfinite(R) ? std::clamp(R, -1.0f, 256.0f) : 0.0f) << 16 |
                     channel(std::isfinite(G) ? std::clamp(G, -1.0f, 256.0f) : 0.0f) << 8 |
                     channel(std::isfinite(B) ? std::clamp(B, -1.0f, 256.0f) : 0.0f);
        }
        RIP_pb_put(luminance, v, area.left, w, lum.get());
        report(progress, area, v);
    }
    return true;
}

bool CopyResult(IPictureDatabase* result, picture* p, PreviewRows preview, const Rect& area, bool keep_mask,
                RowProgress progress) {
    if (!result || !p || !p->pd.valid() || !usable(area)) return false;
    auto row = row_buffer(area), old = row_buffer(area);
    if (!row || !old) return false;
    const short w = width_of(area);
    for (short v = area.top; v < area.bottom; ++v) {
        RIP_pb_get(result, v, area.left, w, row.get());
        if (keep_mask) {
            // The picture's own mask values (its top bytes) stay as they were.
            RIP_pb_get(p->pd, v, area.left, w, old.get());
            for (short i = 0; i < w; ++i) row[i] = (row[i] & 0x00FFFFFFu) | (old[i] & 0xFF000000u);
        }
        // A preview receives the merged row; the picture is then not written and no progress is
        // reported.
        if (preview) {
            preview(row.get(), w);
        } else {
            RIP_pb_put(p->pd, v, area.left, w, row.get());
            report(progress, area, v);
        }
    }
    return true;
}

int smart_blur_iterations(float amount) {
    // Written as a negation so that NaN ends here as well.
    if (!(amount > 0)) return 0;
    // An amount of 0.1 gives 3.2, raised to 4 iterations of 0.8; 0.5 gives 16 iterations of 1.0.
    // The cap of 64 holds the count to 2048.
    const float scaled = 32.0f * std::min(amount, 64.0f);
    return std::max(4, int(std::ceil(scaled)));
}

// Count times step equals 32 times the capped amount, and as the count is rounded up the step does
// not exceed 1.
float smart_blur_step(float amount) {
    const int n = smart_blur_iterations(amount);
    return n ? 32.0f * std::min(amount, 64.0f) / float(n) : 0.0f;
}

namespace {

bool normalise(IPictureDatabase* gx, IPictureDatabase* gy, const Rect& area, RowProgress progress) {
    auto x = row_buffer(area), y = row_buffer(area);
    if (!x || !y) return false;
    const short w = width_of(area);
    for (short v = area.top; v < area.bottom; ++v) {
        RIP_pb_get(gx, v, area.left, w, x.get());
        RIP_pb_get(gy, v, area.left, w, y.get());
        for (short i = 0; i < w; ++i) {
            float a = as_float(x[i]), b = as_float(y[i]);
            const float m = a * a + b * b;
            // A gradient of (3, 4) becomes about (0.6, 0.8). The small term bounds the factor in
            // nearly flat places, and a zero gradient stays zero.
            const float f = m > 0 ? 1.0f / (std::sqrt(m) + 0.000001f) : 1.0f;
            a *= f, b *= f;
            x[i] = as_cell(a), y[i] = as_cell(b);
        }
        RIP_pb_put(gx, v, area.left, w, x.get());
        RIP_pb_put(gy, v, area.left, w, y.get());
        report(progress, area, v);
    }
    return true;
}

// Y += dt * (d gx / dx + d gy / dy): gx holds the first term already.
bool flow(IPictureDatabase* y, IPictureDatabase* gx, IPictureDatabase* dy, const Rect& area, float dt,
          RowProgress progress) {
    auto l = row_buffer(area), a = row_buffer(area), b = row_buffer(area);
    if (!l || !a || !b) return false;
    const short w = width_of(area);
    for (short v = area.top; v < area.bottom; ++v) {
        RIP_pb_get(y, v, area.left, w, l.get());
        RIP_pb_get(gx, v, area.left, w, a.get());
        RIP_pb_get(dy, v, area.left, w, b.get());
        // Only the cell's own values enter the sum, so y can be updated in place.
        for (short i = 0; i < w; ++i) l[i] = as_cell(as_float(l[i]) + dt * (as_float(a[i]) + as_float(b[i])));
        RIP_pb_put(y, v, area.left, w, l.get());
        report(progress, area, v);
    }
    return true;
}

}  // namespace

// On entry only y matters; the other planes are overwritten. dy is needed because GradientY
// refuses to write into its source, while gx can be differentiated in place.
bool smart_blur_iteration(IPictureDatabase* y, IPictureDatabase* gx, IPictureDatabase* gy, IPictureDatabase* dy,
                          const Rect& area, float dt) {
    const RowProgress progress = gPasses ? pass_fraction : nullptr;
    // Counts the pass whether it succeeded or not; the && chain below stops at the first failure.
    auto pass = [](bool ok) {
        if (gPasses) ++gPasses->done;
        return ok;
    };
    // The normalised gradient's divergence: d(gx)/dx in place, d(gy)/dy into its own plane.
    return pass(GradientX(y, gx, area, progress)) && pass(GradientY(y, gy, area, progress)) &&
           pass(normalise(gx, gy, area, progress)) && pass(GradientX(gx, gx, area, progress)) &&
           pass(GradientY(gy, dy, area, progress)) && pass(flow(y, gx, dy, area, dt, progress));
}

bool SmartBlur(picture* p, const Rect& area, bool keep_mask, PreviewRows preview, bool with_progress, float amount) {
    if (!p || !p->pd.valid() || !usable(area) || !(amount > 0) || !std::isfinite(amount)) return false;
    const Rect whole{0, 0, p->height, p->width};
    Rect a{std::max(area.top, whole.top), std::max(area.left, whole.left), std::min(area.bottom, whole.bottom),
           std::min(area.right, whole.right)};
    if (!usable(a)) return false;
    const int n = smart_blur_iterations(amount);
    const float dt = smart_blur_step(amount);
    picture_database y, gx, gy, dy;
    // The planes have the picture's full size so that the area's coordinates fit all of them
    // unchanged; memory therefore depends on the picture, not on the area.
    for (picture_database* db : {&y, &gx, &gy, &dy})
        picture_database::new_database(*db, p, p->width, p->height, 0xFF000000u, 0, false, 0, 0);
    if (!y.valid() || !gx.valid() || !gy.valid() || !dy.valid()) {
        // Some planes may exist although another could not be had, so each is tested before it is
        // disposed of.
        for (picture_database* db : {&y, &gx, &gy, &dy})
            if (db->valid()) RIP_dispose_database(*db);
        return false;
    }
    const DocumentServices& ds = document_services();
    Passes passes;
    // Six passes per iteration, plus coding, rebuilding and write-back: amount 0.5 gives 16
    // iterations and 99 passes.
    passes.count = 6 * n + 3;
    // Kept so that a blur started while another display is up hands the pointer back at the end.
    Passes* const outer = gPasses;
    if (with_progress && !preview) {
        if (ds.set_cursor) ds.set_cursor(4);
        unsigned char title[256] = {0};
        if (ds.get_index_string) ds.get_index_string(title, kDocumentNames, kSmartBlurTitle);
        if (ds.wk_start) ds.wk_start(title);
        gPasses = &passes;
    }
    const RowProgress progress = gPasses ? pass_fraction : nullptr;
    bool ok = ConvertRGB2Y(p->pd, y, a, progress);
    ++passes.done;
    for (int i = 0; ok && i < n; ++i) ok = smart_blur_iteration(y, gx, gy, dy, a, dt);
    // From here on y holds finished pixels instead of floats.
    ok = ok && ConvertYCbCr2RGB(p->pd, y, a, progress);
    ++passes.done;
    ok = ok && CopyResult(y, p, preview, a, keep_mask, progress);
    gPasses = outer;
    // Reached after a failed pass too, so the display and cursor set above are always put back.
    if (with_progress && !preview) {
        if (ds.wk_done) ds.wk_done();
        if (ds.set_cursor) ds.set_cursor(-1);
    }
    for (picture_database* db : {&y, &gx, &gy, &dy}) RIP_dispose_database(*db);
    return ok;
}

}  // namespace underpainting
