/*
 * Averages each pixel along a drawn path: for every path point it takes one sample, displaced by
 * that point's distance from an anchor point, and the mean becomes the new pixel. A press on the
 * document runs through the capture code, which thins and smooths the pointer samples into pb_buf;
 * a played script fills the same buffer from packed bytes. The dialog, its preview, the final run
 * and the recorder share that buffer, pb_npoints and pb_bias. The run's setup in gSetup and
 * pb_use_mask must be made before the dialog opens, because the preview already blurs with it.
 */
#include "effects/distort/PathBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/FixedMath.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/PictureSampling.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"

// Points are x, y pairs in 16.16 picture coordinates, and only the first pb_npoints entries count.
// The starting state is one point, which is its own anchor, so each pixel samples just its own
// position until a path is drawn or played.
SInt32 pb_buf[kPathMostPoints][2] = {{0, 0}};
short pb_npoints = 1;
// Place of the anchor along the path as a fraction of its point count, 0 for the first point and 1
// for the last; path_blur_anchor turns it into an index.
double pb_bias = 0.1;

namespace {

enum : short { kPathBlurDialog = 402, kPathLists = 400, kPathTitle = 7, kBiasLabel = 173, kBiasList = 134 };
enum : short { kPathCursor = 2, kBusyCursor = 4, kArrowCursor = -1 };

PathStrokeSource gSource;

void set_cursor(int id) {
    if (document_services().set_cursor) document_services().set_cursor(id);
}

bool preserving() { return effect_services().preserve_transparency && effect_services().preserve_transparency(); }

// Writes the high byte first whatever the machine's order, so the packed path reads the same
// everywhere: 1.5 pixels, 0x00018000, becomes the bytes 00 01 80 00.
void put_be(UInt8* out, SInt32 v) {
    const UInt32 u = UInt32(v);
    out[0] = UInt8(u >> 24), out[1] = UInt8(u >> 16), out[2] = UInt8(u >> 8), out[3] = UInt8(u);
}
SInt32 get_be(const UInt8* in) {
    return SInt32(UInt32(in[0]) << 24 | UInt32(in[1]) << 16 | UInt32(in[2]) << 8 | UInt32(in[3]));
}

}  // namespace

// Null empties the source. With no start function path_blur_mouse_down then follows the mouse
// itself.
void install_path_stroke_source(const PathStrokeSource* source) { gSource = source ? *source : PathStrokeSource{}; }

// Starts a new path: setting the count to 1 is what discards the old points, though their values
// stay in the buffer until overwritten.
void path_blur_first_point(const SInt32* point) {
    pb_buf[0][0] = point[0];
    pb_buf[0][1] = point[1];
    pb_npoints = 1;
}

void path_blur_next_point(const SInt32* point) {
    // A full buffer drops further points, so an overlong stroke keeps its beginning.
    if (pb_npoints >= kPathMostPoints) return;
    pb_buf[pb_npoints][0] = point[0];
    pb_buf[pb_npoints][1] = point[1];
    ++pb_npoints;
}

// Eight bytes a point, x then y, in the layout unpack_path_blur_data reads back; a path of no
// points gives an empty vector.
std::vector<UInt8> pack_path_blur_data() {
    std::vector<UInt8> out(size_t(std::max<short>(pb_npoints, 0)) * 8);
    for (short i = 0; i < pb_npoints; ++i) {
        put_be(&out[size_t(i) * 8], pb_buf[i][0]);
        put_be(&out[size_t(i) * 8 + 4], pb_buf[i][1]);
    }
    return out;
}

void unpack_path_blur_data(const UInt8* data, size_t length) {
    // Whole points only: a partial last point is not read past the block's end.
    const size_t n = std::min<size_t>(data ? length / 8 : 0, kPathMostPoints);
    // Replaces the whole path. Null or fewer than eight bytes leave zero points, a state in which
    // pathblur_rect changes nothing; 20 bytes give two points and the last four are ignored.
    for (size_t i = 0; i < n; ++i) {
        pb_buf[i][0] = get_be(data + i * 8);
        pb_buf[i][1] = get_be(data + i * 8 + 4);
    }
    pb_npoints = short(n);
}

// --- Drawing the path

void PathCapture::first(SInt32 x, SInt32 y, SInt32 pressure, SInt32 time, Point local) {
    // Nothing goes into the path yet. The old path survives until a second sample is accepted, so
    // a click without a drag leaves it as it was.
    fifo_[0] = {x, y, time, pressure};
    fifoptr_ = 1;
    npoints_ = 1;
    lasttime_ = time;
    lastloc_ = local;
}

// Takes a sample if it has moved far enough, and adds the point before it to the path, since
// smoothing a point needs its neighbours on both sides. The path thus runs one sample behind until
// end() adds the last. Returns whether the sample was accepted.
bool PathCapture::next(SInt32 x, SInt32 y, SInt32 pressure, SInt32 time, Point local, UInt32 now) {
    if (npoints_ <= 0) return false;
    const long dh = long(local.h) - lastloc_.h, dv = long(local.v) - lastloc_.v;
    const long d2 = dh * dh + dv * dv;
    const SInt16 dt = SInt16(time - lasttime_);
    // The distance is in window pixels, squared. After 3 ticks a move of (1, 1), giving 2, is
    // enough; sooner it takes one such as (3, 1), giving 10. Rejected samples leave the reference
    // place and time alone, so slow movement adds up until it passes.
    if (!((dt >= 3 && d2 >= 2) || (dt < 3 && d2 >= 10))) return false;
    lasttime_ = time;
    lastloc_ = local;
    fifo_[fifoptr_] = {x, y, time, pressure};
    ++npoints_;
    // The ring has four slots and fifoptr_ is now the next one to write, so the newest sample lies
    // at +3, the one before at +2 and the one before that at +1, all modulo 4.
    fifoptr_ = (fifoptr_ + 1) & 3;
    // The second sample releases the first one unsmoothed, so the path begins exactly where the
    // stroke did.
    if (npoints_ == 2) {
        const Sample& a = fifo_[(fifoptr_ + 2) & 3];
        const SInt32 p[2] = {a.x, a.y};
        path_blur_first_point(p);
    } else if (npoints_ >= 3) {
        const Sample& C = fifo_[(fifoptr_ + 3) & 3];
        const Sample& B = fifo_[(fifoptr_ + 2) & 3];
        const Sample& A = fifo_[(fifoptr_ + 1) & 3];
        const double len = FixedVectorLength(C.x - A.x, C.y - A.y);
        SInt32 bx = B.x, by = B.y;
        // Where A and C coincide there is no line to measure B against: B is a corner and
        // keeps its place, as the direction before it would have no meaning.
        if (len != 0) {
            const double ux = std::trunc((double(C.x) - A.x) / len * 65536.0);
            const double uy = std::trunc((double(C.y) - A.y) / len * 65536.0);
            // With (ux, uy) the unit direction from A to C in 16.16, this cross product is the
            // signed distance of B from the line AC, also in 16.16.
            const double cross =
                std::trunc(ux * (double(B.y) - A.y) / 65536.0) - std::trunc(uy * (double(B.x) - A.x) / 65536.0);
            // Less than 5 pixels off the line counts as jitter and is smoothed; more is a corner
            // and stays. For A (0, 0), B (5, 4), C (10, 0) the distance is 4, so B becomes (5, (0
            // + 8 + 0) / 4) = (5, 2). The sums are 64-bit because four coordinates can overflow 32
            // bits.
            if (std::fabs(cross) < 0x50000) {
                bx = SInt32((SInt64(A.x) + 2 * SInt64(B.x) + C.x) >> 2);
                by = SInt32((SInt64(A.y) + 2 * SInt64(B.y) + C.y) >> 2);
            }
        }
        (void)now;
        const SInt32 p[2] = {bx, by};
        path_blur_next_point(p);
    }
    return true;
}

void PathCapture::end() {
    // The last sample is still waiting in the ring and goes in unsmoothed, so the path ends where
    // the stroke did. Clearing npoints_ makes next() refuse samples until first() is called again.
    if (npoints_ >= 2) {
        const Sample& last = fifo_[(fifoptr_ + 3) & 3];
        const SInt32 p[2] = {last.x, last.y};
        path_blur_next_point(p);
    }
    npoints_ = 0;
}

// Tracks one press until its end and leaves the new path in pb_buf. Samples come from the
// installed source if it starts, otherwise from polling the mouse. The current port is left on the
// document window, so a caller drawing elsewhere must set its own.
void path_blur_mouse_down(const DocEvent& event) {
    WindowRef window = event.GetWindow();
    LmvrEditArea* area = event.GetArea();
    if (!window || !area) return;
    SetPortWindowPort(window);
    Point origin{0, 0};
    // The global point (0, 0) made local is the offset that convert adds to each global sample.
    GlobalToLocal(&origin);
    const Point press{SInt16(event.globalPoint.y), SInt16(event.globalPoint.x)};
    Point local_press = press;
    GlobalToLocal(&local_press);
    const bool spooled = gSource.start && gSource.start(local_press, event.when);
    // A global 16.16 sample into picture coordinates and its rounded window-local pixel.
    auto convert = [&](SInt32 gx, SInt32 gy, SInt32* out, Point* local) {
        const long wx = long(gx) + long(origin.h) * 65536, wy = long(gy) + long(origin.v) * 65536;
        *local = Point{SInt16((wy + 32768) >> 16), SInt16((wx + 32768) >> 16)};
        const long in[2] = {wx, wy};
        long pic[2] = {0, 0};
        area->window_fixed_to_picture_fixed(in, pic);
        out[0] = SInt32(pic[0]), out[1] = SInt32(pic[1]);
    };
    PathCapture capture;
    SInt32 x = 0, y = 0, pressure = 0x10000, time = SInt32(event.when);
    // When the source has no sample ready, the press itself becomes the first point.
    if (!(spooled && gSource.next && gSource.next(&x, &y, &pressure, &time))) {
        x = SInt32(press.h) * 65536, y = SInt32(press.v) * 65536, time = SInt32(event.when);
    }
    SInt32 pic[2];
    Point local{0, 0};
    convert(x, y, pic, &local);
    capture.first(pic[0], pic[1], pressure, time, local);
    if (spooled) {
        UInt32 quiet = TickCount();
        while (gSource.going && gSource.going()) {
            SetPortWindowPort(window);
            if (gSource.next && gSource.next(&x, &y, &pressure, &time)) {
                convert(x, y, pic, &local);
                capture.next(pic[0], pic[1], pressure, time, local, TickCount());
                quiet = TickCount();
                continue;
            }
            // Ends the wait if the source still says it is going but has been silent for more than
            // 120 ticks, about two seconds, with the button up. A pen held still with the button
            // down keeps the stroke open.
            if (TickCount() - quiet > 120 && !StillDown()) break;
            UInt32 ticks = 0;
            Delay(1, &ticks);
        }
        if (gSource.end) gSource.end();
    } else {
        // The mouse alone: its position followed until the release.
        while (StillDown()) {
            SetPortWindowPort(window);
            Point m{0, 0};
            GetMouse(&m);
            // GetMouse answers in window coordinates; the origin is taken off here because convert
            // expects global ones and adds it again.
            const SInt32 gx = (SInt32(m.h) - origin.h) * 65536, gy = (SInt32(m.v) - origin.v) * 65536;
            convert(gx, gy, pic, &local);
            capture.next(pic[0], pic[1], pressure, SInt32(TickCount()), local, TickCount());
            UInt32 ticks = 0;
            Delay(1, &ticks);
        }
    }
    capture.end();
}

void VarBlurEventDelegate::doMouseDown(const DocEvent& event) {
    set_cursor(kPathCursor);
    path_blur_mouse_down(event);
    preview_inval();
    // Tracking left the port on the document window; the dialog's drawing needs its own port back.
    if (GetDialog()) SetPortDialogPort(GetDialog());
}

// --- The blur

short path_blur_anchor() {
    // Index of the path point that stays in place while the others spread around it. With 11
    // points and a bias of 0.1 it is lround(10 * 0.1) = 1. A bias that is not finite counts as 0,
    // and the result is a valid index whenever there are points.
    const short n = pb_npoints;
    if (n <= 0) return 0;
    const double bias = std::isfinite(pb_bias) ? std::clamp(pb_bias, 0.0, 1.0) : 0.0;
    return short(std::clamp<long>(std::lround((n - 1) * bias), 0, n - 1));
}

// How many whole pixels the blur can carry content beyond its area on each side. The extremes
// start at 0, the anchor's own offset, so no margin is negative.
void path_blur_margins(short* left, short* top, short* right, short* bottom) {
    *left = *top = *right = *bottom = 0;
    if (pb_npoints <= 0) return;
    const short v = path_blur_anchor();
    SInt64 min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    for (short k = 0; k < pb_npoints; ++k) {
        const SInt64 dx = SInt64(pb_buf[k][0]) - pb_buf[v][0], dy = SInt64(pb_buf[k][1]) - pb_buf[v][1];
        min_x = std::min(min_x, dx), min_y = std::min(min_y, dy);
        max_x = std::max(max_x, dx), max_y = std::max(max_y, dy);
    }
    // Rounds 16.16 up to whole pixels, 2.25 giving 3, so that a partly covered edge pixel is
    // included; the cap keeps the result within a short.
    auto up = [](SInt64 f) { return short(std::min<SInt64>((f + 0xFFFF) >> 16, 32000)); };
    *left = up(-min_x), *top = up(-min_y), *right = up(max_x), *bottom = up(max_y);
}

namespace {

// Colour averages the three colours and keeps the top byte; Weighted averages colours by how
// visible each sample is and the top byte too; MaskByte changes the top byte alone; Channel works
// on a separate mask plane.
enum class BlurMode { Colour, Weighted, MaskByte, Channel };
struct BlurSetup {
    BlurMode mode = BlurMode::Colour;
    bool inverted = false;
    user_mask* plane = nullptr;  // the selected channel blurred in place of the colours
};
// Set by do_path_blur for the current target and read by both preview and final blur; its plane
// pointer is borrowed, not owned.
BlurSetup gSetup;
bool pb_use_mask = false;

// A selected channel wins over the mask byte, and either wins over the layer's own mask. Weighted
// is chosen only for a layer that uses its mask while transparency is not being preserved; with
// preservation on, the plain colour average leaves the top byte alone.
BlurSetup setup_for(picture* target, bool to_layer) {
    BlurSetup s;
    bool channel = false, mask_byte = false;
    effect_mask_targets(canvas::main_buffer, &channel, &mask_byte);
    layer* l = to_layer ? dynamic_cast<layer*>(target) : nullptr;
    if (channel) {
        s.mode = BlurMode::Channel;
        s.plane = canvas::main_buffer->selected_mask->mask;
    } else if (mask_byte) s.mode = BlurMode::MaskByte;
    else if (l && l->layer_flags[kLayerOwnMaskUsed] && !preserving()) s.mode = BlurMode::Weighted;
    s.inverted = l && l->layer_flags[kLayerOwnMaskInverted];
    return s;
}

// Computes one blurred pixel; own supplies the bytes the mode must not change. It divides by the
// number of points, so pb_npoints must be above 0, which pathblur_rect makes sure of. Samples run
// from 0 to 4080, sixteen times a byte, and are rounded to bytes only after averaging.
UInt32 blur_pixel(picture* target, long x, long y, UInt32 own, short v) {
    const int n = pb_npoints;
    const SInt64 ax = pb_buf[v][0], ay = pb_buf[v][1];
    if (gSetup.mode == BlurMode::Weighted) {
        SInt64 c = 0, rw = 0, gw = 0, bw = 0;
        for (int k = 0; k < n; ++k) {
            UInt16 s[4] = {0, 0, 0, 0};
            // The sample lies at the pixel plus anchor minus point: with the anchor at 0 and a
            // point 3 to the right, pixel 10 reads from 7. Content therefore moves along the path
            // in the direction it was drawn.
            pb_get_tmap_color_alpha_transparent(target, long(x * 65536 + ax - pb_buf[k][0]),
                                                long(y * 65536 + ay - pb_buf[k][1]), &s[0], &s[1], &s[2], &s[3]);
            // The weight is the sample's visibility. A top byte of 0 is fully visible normally and
            // 255 is when the mask is inverted.
            const SInt64 w = gSetup.inverted ? s[3] : 4080 - s[3];
            c += w;
            rw += (s[0] * w + 2048) >> 12, gw += (s[1] * w + 2048) >> 12, bw += (s[2] * w + 2048) >> 12;
        }
        // The products were divided by 4096; dividing the weight by 64 here and multiplying by 64
        // in comp makes up for it. A total weight under 64 leaves m at 0, and the pixel becomes
        // wholly transparent in the mask's own sense instead of dividing by zero.
        const SInt64 m = c >> 6;
        if (m == 0) return gSetup.inverted ? 0x00000000u : 0xFF000000u;
        // The clamp is needed because m is rounded down: a single white, fully visible sample
        // gives a sum of 4064 and m = 63, which comes out as 258 before clamping.
        auto comp = [m](SInt64 sum) { return UInt32(std::clamp<SInt64>(((sum * 64 + m / 2) / m + 8) >> 4, 0, 255)); };
        // Coverage is divided by all the points, while colour was divided by visible weight only,
        // so edges fade without darkening. One visible sample in four gives A = 1020, a = 64 and,
        // with the mask not inverted, a top byte of 191.
        const SInt64 A = (c + n / 2) / n, a = std::clamp<SInt64>((A + 8) >> 4, 0, 255);
        const UInt32 top = UInt32(gSetup.inverted ? a : 255 - a);
        return top << 24 | comp(rw) << 16 | comp(gw) << 8 | comp(bw);
    }
    SInt64 r = 0, g = 0, b = 0, t = 0;
    for (int k = 0; k < n; ++k) {
        const long sx = long(x * 65536 + ax - pb_buf[k][0]), sy = long(y * 65536 + ay - pb_buf[k][1]);
        UInt16 s[4] = {0, 0, 0, 0};
        if (gSetup.mode == BlurMode::MaskByte) {
            pb_get_tmap_color_alpha(target, sx, sy, &s[0], &s[1], &s[2], &s[3]);
            t += s[3];
        } else {
            pb_get_tmap_color(target, sx, sy, &s[0], &s[1], &s[2]);
            r += s[0], g += s[1], b += s[2];
        }
    }
    // Rounds twice, once for the mean and once for the step to a byte: samples of 4080 and 0 give
    // 2040, then 128.
    auto avg = [n](SInt64 sum) { return UInt32(std::clamp<SInt64>(((sum + n / 2) / n + 8) >> 4, 0, 255)); };
    if (gSetup.mode == BlurMode::MaskByte) return avg(t) << 24 | (own & 0x00FFFFFFu);
    // The channel's values lie in the blue of its grey copy; they go to the word's low byte.
    if (gSetup.mode == BlurMode::Channel) return (own & 0xFFFFFF00u) | avg(b);
    return (own & 0xFF000000u) | avg(r) << 16 | avg(g) << 8 | avg(b);
}

EffectSliderRow gBiasRow[1];
SInt32 local_bias = 0;
bool gBiasMade = false;
double kept_bias = 0.1;
// Points at the delegate living in do_path_blur while its dialog is open, and is null otherwise.
VarBlurEventDelegate* gDelegate = nullptr;

const EffectDialog kPathDialog = [] {
    EffectDialog e;
    e.id = kPathBlurDialog;
    e.preview_item = 3;
    e.fill = [](DialogRef d) {
        // The slider works on a 16.16 copy of the bias, 0.1 becoming 6554, and its step of 655 is
        // about one percent.
        local_bias = SInt32(std::trunc(pb_bias * 65536 + 0.5));
        gBiasRow[0] = EffectSliderRow{};
        gBiasRow[0].item = 4, gBiasRow[0].label = kBiasLabel, gBiasRow[0].min = 0, gBiasRow[0].max = 0x10000;
        gBiasRow[0].step = 655, gBiasRow[0].copy = &local_bias, gBiasRow[0].percent = true;
        gBiasMade = effect_make_sliders(d, gBiasRow, 1);
        if (gDelegate) gDelegate->Init(LmvrEditArea::GetCurrent(), d);
    };
    e.keep = [] { kept_bias = pb_bias; };
    // Cancel puts the bias back; a path drawn meanwhile stays the path.
    e.restore = [] { pb_bias = kept_bias; };
    e.item = [](DialogRef d, short item) {
        if (item != 4 || !effect_slider_item(d, gBiasRow, 1, item)) return false;
        // Written at each change of the slider, so the next preview already uses the new anchor.
        pb_bias = local_bias / 65536.0;
        return true;
    };
    e.accept = [](DialogRef) {
        pb_bias = local_bias / 65536.0;
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool) {
        Rect r = visible;
        pathblur_rect(p, &r, &r, pb_use_mask, true);
    };
    e.closing = [](DialogRef) { effect_dispose_sliders(gBiasRow, 1); };
    e.ready = [] { return gBiasMade; };
    // Over the document the cursor says a press draws the path.
    e.idle = [](DialogRef, const EventRecord& ev) {
        LmvrEditArea* area = LmvrEditArea::GetCurrent();
        WindowRef w = nullptr;
        if (!area || FindWindow(ev.where, &w) != inContent || w != area->GetWindow()) return false;
        set_cursor(kPathCursor);
        return false;
    };
    return e;
}();

// Widens a rectangle by the margins without passing the bounds; the sums are made in long so that
// they cannot wrap a short before they are limited.
Rect grown(const Rect& r, short left, short top, short right, short bottom, const Rect& within) {
    Rect out{short(std::max<long>(long(r.top) - top, within.top)), short(std::max<long>(long(r.left) - left, within.left)),
             short(std::min<long>(long(r.bottom) + bottom, within.bottom)),
             short(std::min<long>(long(r.right) + right, within.right))};
    return out;
}

}  // namespace

// Blurs the rectangle into the preview or into the target, as gSetup and the current path say. An
// empty rectangle counts as success. False means no memory or a stop by the user; in a final run
// the undo has then already been carried out here, so the caller must not finish the effect.
bool pathblur_rect(picture* target, Rect* rect, Rect* source_rect, bool masked, bool preview) {
    (void)source_rect;
    if (!target || !rect) return false;
    const short width = short(rect->right - rect->left), height = short(rect->bottom - rect->top);
    if (width <= 0 || height <= 0) return true;
    // A path of no points has nothing to average: the picture stays as it is.
    if (pb_npoints <= 0) {
        if (preview) {
            UInt32* dst = preview_write_start();
            if (dst) preview_write_end(dst, 0);
        }
        return true;
    }
    std::unique_ptr<UInt32[]> fresh(new (std::nothrow) UInt32[size_t(width)]);
    std::unique_ptr<UInt32[]> old(new (std::nothrow) UInt32[size_t(width)]);
    std::vector<UInt32> scratch;
    if (!preview) {
        try {
            // The final run collects all its rows here first. Samples are read from above and
            // below the current row, so writing rows back at once would blur pixels already
            // blurred.
            scratch.assign(size_t(width) * size_t(height), 0xFF000000u);
        } catch (const std::bad_alloc&) {
            // Dropping a row buffer sends this failure through the same alert and undo as the
            // check below.
            fresh.reset();
        }
    }
    if (!fresh || !old) {
        if (effect_services().stop_alert) effect_services().stop_alert(1, 11);
        if (!preview) undo(true);
        return false;
    }
    // A selected channel is sampled through a grey copy of its plane, so that every sample
    // reads its values unchanged and between pixels as the colours are.
    user_mask* plane = gSetup.mode == BlurMode::Channel ? gSetup.plane : nullptr;
    // Owns the grey copy and disposes of it on every way out, including a stop in mid-run.
    struct Grey {
        layer* copy = nullptr;
        ~Grey() {
            if (copy) dispose_picture_scrap(copy);
        }
    } grey;
    if (plane) {
        grey.copy = make_picture_scrap(target->height, target->width, 0xFF000000u);
        if (!grey.copy) {
            if (effect_services().stop_alert) effect_services().stop_alert(1, 11);
            if (!preview) undo(true);
            return false;
        }
        std::vector<UInt32> line(size_t(target->width));
        // The whole plane is copied, not just the rectangle, because path offsets reach outside
        // it. A value of 0x80 becomes the grey 0x808080.
        for (short y = 0; y < target->height; ++y) {
            get_mask_span(plane, y, 0, target->width, line.data(), 0);
            for (UInt32& w : line) w = 0xFF000000u | (w & 0xFF) * 0x010101u;
            RIP_pb_put(grey.copy->pd, y, 0, target->width, line.data());
        }
    }
    picture* sampled = plane ? static_cast<picture*>(grey.copy) : target;
    const DocumentServices& ds = document_services();
    UInt32* dst = nullptr;
    if (preview) {
        dst = preview_write_start();
        if (!dst) return true;
    } else {
        set_cursor(kBusyCursor);
        unsigned char name[256] = {0};
        if (ds.get_index_string) ds.get_index_string(name, kPathLists, kPathTitle);
        if (ds.wk_start) ds.wk_start(name);
    }
    const short v = path_blur_anchor();
    const bool all_four = gSetup.mode == BlurMode::Weighted || gSetup.mode == BlurMode::MaskByte;
    float f = 0;
    const float step = 1.0f / float(height);
    for (short y = rect->top; y < rect->bottom; ++y) {
        UInt32* row = fresh.get();
        RIP_pb_get(target->pd, y, rect->left, width, row);
        // For a channel the row's own values must come from the plane, as they feed both
        // blur_pixel and the saved row used for masking.
        if (plane) get_mask_span(plane, y, rect->left, width, row, 0);
        // The unblurred row is kept so that restore_frisket_mask can bring the old pixels back
        // where the mask protects them.
        if (masked) std::copy(row, row + width, old.get());
        for (short i = 0; i < width; ++i) row[i] = blur_pixel(sampled, rect->left + i, y, row[i], v);
        if (masked) restore_frisket_mask(target, y, rect->left, width, row, old.get(), all_four);
        if (preview) {
            // A channel or mask byte is shown as grey, since its value alone would not be visible
            // as a colour.
            for (short i = 0; i < width; ++i)
                dst[i] = plane                              ? (row[i] & 0xFF) * 0x010101u
                         : gSetup.mode == BlurMode::MaskByte ? (row[i] >> 24) * 0x010101u
                                                             : row[i];
            dst += preview_write_next_scan(dst, width);
            continue;
        }
        std::copy(row, row + width, scratch.begin() + long(y - rect->top) * width);
        f += step;
        // The target has not been written yet when the user stops; aborted tells of the stop until
        // do_path_blur clears it.
        if (ds.wk_fraction && ds.wk_fraction(f)) {
            aborted = true;
            if (ds.wk_done) ds.wk_done();
            undo(true);
            return false;
        }
    }
    if (preview) {
        preview_write_end(dst, height);
        return true;
    }
    if (ds.wk_done) ds.wk_done();
    // Sampling is over, so the finished rows can now replace the pixels or the channel's values.
    for (short y = rect->top; y < rect->bottom; ++y) {
        UInt32* done = scratch.data() + long(y - rect->top) * width;
        if (plane) put_mask_span(plane, y, rect->left, width, done, 0);
        else RIP_pb_put(target->pd, y, rect->left, width, done);
    }
    return true;
}

// Runs the effect from the menu with its dialog, or straight from the current path and bias when
// played back. The order matters: target, setup, dialog, growing of the area, undo, blur, and
// recording only after success.
void do_path_blur(short played_back) {
    VarBlurEventDelegate delegate;
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area && !played_back) return;
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    pb_use_mask = run.masked;
    gSetup = setup_for(run.target, run.to_layer);
    if (!played_back) {
        // Clears the pointer on cancel as well as on acceptance, before the local delegate goes
        // away.
        struct Clear {
            ~Clear() { gDelegate = nullptr; }
        } clear;
        gDelegate = &delegate;
        if (!run_effect_dialog(kPathDialog, run)) return;
    }
    aborted = false;
    Rect source = run.rect;
    // These modes change the top byte, so the blur can show outside the area it began with.
    // Without a selection the area grows by the path's margins, and this comes before the undo is
    // opened from the same run.
    if ((gSetup.mode == BlurMode::Weighted || gSetup.mode == BlurMode::MaskByte) && run.to_layer) {
        short l = 0, t = 0, r = 0, b = 0;
        path_blur_margins(&l, &t, &r, &b);
        if (!is_selection(run.doc, nullptr)) {
            const Rect own{0, 0, run.target->height, run.target->width};
            // The offset from layer to document coordinates. With the area's top at 0 in the layer
            // and 100 in the document, dv is 100, and the layer's extent starts there; the
            // document rectangle may grow only where that extent and the document overlap.
            const short dv = short(run.doc_rect.top - run.rect.top), dh = short(run.doc_rect.left - run.rect.left);
            run.rect = grown(run.rect, l, t, r, b, own);
            const Rect extent{dv, dh, short(dv + run.target->height), short(dh + run.target->width)};
            const Rect docs{0, 0, run.doc->height, run.doc->width};
            Rect within{0, 0, 0, 0};
            SectRect(&extent, &docs, &within);
            run.doc_rect = grown(run.doc_rect, l, t, r, b, within);
        }
    }
    effect_open_undo(run, kPathBlurToken, true);
    const bool ok = pathblur_rect(run.target, &run.rect, &source, pb_use_mask, false);
    if (ok) effect_finish(run, rec_path_blur);
    aborted = false;
}

namespace {

void write_token(session_channel* c, const std::vector<UInt8>& data, double bias) {
    const token_writer w{c};
    // The 24 bytes counted besides the path are the same 24 that read_token subtracts when it
    // checks the stated size, so the two must change together.
    w.header(kPathBlurToken, SInt32(24 + data.size()));
    w.real(bias);
    w.s32(SInt32(data.size()));
    // The length of a piece is a short, so long data goes out in parts: 70000 bytes as 32000,
    // 32000 and 6000. read_token splits it the same way.
    for (size_t at = 0; at < data.size(); at += 32000) {
        const short piece = short(std::min<size_t>(32000, data.size() - at));
        w.put(data.data() + at, piece, kElementBytes);
    }
}

// The bias and the packed path of a token; false when the token is short of them.
bool read_token(session_channel* c, token_header* h, double* bias, std::vector<UInt8>* data) {
    if (!h || !token_has_data(h, 16)) return false;
    SInt32 size = 0;
    if (session_get_bytes(c, reinterpret_cast<char*>(bias), sizeof(double), kElementExtended) != 0) return false;
    if (session_get_bytes(c, reinterpret_cast<char*>(&size), 4, kElementLongs) != 0) return false;
    // The stated length never reaches past the token.
    if (size < 0 || size > h->length - 24 || size > 100000000) return false;
    try {
        data->assign(size_t(size), 0);
    } catch (const std::bad_alloc&) {
        if (effect_services().stop_alert) effect_services().stop_alert(1, 11);
        return false;
    }
    for (SInt32 at = 0; at < size; at += 32000) {
        const short piece = short(std::min<SInt32>(32000, size - at));
        if (session_get_bytes(c, reinterpret_cast<char*>(data->data() + at), piece, kElementBytes) != 0) return false;
    }
    return true;
}

}  // namespace

void rec_path_blur() { write_token(nullptr, pack_path_blur_data(), pb_bias); }

// Handles the script modes: registration, text to token, token to text, playing and listing of
// elements. Modes it does not know return true.
bool proc_path_blur(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("path_blur", proc_path_blur);
            register_token(kPathBlurToken, proc_path_blur, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            double bias = 0;
            long size = 0;
            if (!text || !kw_double(text, "bias", &bias, 0, 1) || !kw_long(text, "size", &size, 0, 100000000) ||
                !assure_eol(text))
                return false;
            std::string data;
            if (!read_hex_data(data, size)) return false;
            // The size written is that of the bytes actually read, not the number given in the
            // text.
            write_token(c, std::vector<UInt8>(data.begin(), data.end()), bias);
            return true;
        }
        case kScriptTokenToText: {
            double bias = 0;
            std::vector<UInt8> data;
            if (!read_token(c, h, &bias, &data)) return false;
            char line[120];
            // The bias is printed with five decimals, so a trip through text rounds it; the path's
            // points go out as hex bytes and stay exact.
            std::snprintf(line, sizeof line, "path_blur bias %8.5f size %ld\n", bias, long(data.size()));
            script_output(line);
            write_hex_data(reinterpret_cast<const char*>(data.data()), data.size(), 64);
            return true;
        }
        case kScriptPlay: {
            double bias = 0;
            std::vector<UInt8> data;
            if (!read_token(c, h, &bias, &data)) return false;
            // A token's bias is not checked when read, so it is brought into range here. Playing
            // replaces the current bias and path, and the next dialog opens with them.
            pb_bias = std::isfinite(bias) ? std::clamp(bias, 0.0, 1.0) : 0.0;
            unpack_path_blur_data(data.data(), data.size());
            do_path_blur(1);
            return true;
        }
        case kScriptListElements:
            if (!h) return false;
            // The offset is taken before the bias is read, so the slider refers to the place where
            // the bias starts.
            add_sl_slider_double(kBiasList, get_session_offset(c), 0, 1, 0.01, 0);
            return session_get_bytes(c, nullptr, sizeof(double), kElementExtended) == 0;
        default:
            return true;
    }
}

void install_path_blur() { install_effect_script(proc_path_blur); }
