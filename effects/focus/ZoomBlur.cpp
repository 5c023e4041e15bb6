/*
 * Blurs pixels along lines through a centre, averaging samples taken between two scaled copies of
 * each pixel's position. The dialog, a press in the document and a played script all set the same
 * amount, direction and centre, and zoomblur_rect reads them for the preview and the final run
 * alike. do_zoomblur picks the target, grows the area where streaks can spread transparency, opens
 * the undo record and only then computes. The centre is kept in document coordinates and moved
 * into the layer's own just before use.
 */
#include "effects/focus/ZoomBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/FixedMath.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/resample/PictureSampling.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "effects/focus/FocusRows.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"

double zoomblur_amount = 0.1;
bool zoomblur_zoom_in = false;
// Horizontal then vertical, in 16.16. The unset value stands until the dialog first opens, a press
// places the centre or a script supplies one.
SInt32 zoomblur_cen[2] = {kZoomCentreUnset, kZoomCentreUnset};

namespace {

enum : short { kDialog = 401, kPreviewItem = 3, kAmountItem = 4, kZoomInItem = 5, kAmountLabel = 282, kTitle = 5 };
enum : short { kScriptLabels = 24, kScriptAmount = 381, kScriptIn = 382, kScriptCenX = 383, kScriptCenY = 384 };
enum : short { kCentreCursor = 2 };
constexpr long kOne = 0x10000;

bool zoomblur_use_mask = false;

// With no such service installed, transparency counts as not preserved.
bool preserving() { return effect_services().preserve_transparency && effect_services().preserve_transparency(); }
void set_cursor(int id) {
    if (document_services().set_cursor) document_services().set_cursor(id);
}

// Decides which bytes of a pixel change: Channel the low byte, Transparency the mask byte, Colour
// the three colour bytes, and Weighted all four, with colours weighted by coverage.
enum class ZoomMode { Colour, Channel, Transparency, Weighted };
struct ZoomSetup {
    ZoomMode mode = ZoomMode::Colour;
    bool alpha_sense = false;
    user_mask* plane = nullptr;
};

// The order of the tests matters: a selected channel wins over the mask byte, and the mask byte
// over the weighted blur. Weighted needs a layer with its own mask in use and transparency not
// preserved; whatever is left falls back to Colour, which leaves the mask byte alone.
ZoomSetup setup_for(picture* p) {
    ZoomSetup s;
    canvas* doc = canvas::main_buffer;
    bool channel = false, mask_byte = false;
    effect_mask_targets(doc, &channel, &mask_byte);
    layer* l = p != doc ? dynamic_cast<layer*>(p) : nullptr;
    if (channel) s.mode = ZoomMode::Channel, s.plane = doc->selected_mask->mask;
    else if (mask_byte && l) s.mode = ZoomMode::Transparency;
    else if (l && l->layer_flags[kLayerOwnMaskUsed] && !preserving()) s.mode = ZoomMode::Weighted;
    // When set, the mask byte itself is the coverage; otherwise coverage is its complement, so
    // zoom_pixel turns it round on the way in and on the way out.
    s.alpha_sense = l && l->layer_flags[kLayerOwnMaskInverted];
    return s;
}

// Scales the distance from c by the 16.16 factor s and truncates towards c. With v at 10.0, c at
// 4.0 and s at 0.5 the result is 7.0. Doubles hold the product, which could overflow a 32-bit
// long.
long trunc_scaled(long v, long c, long s) { return c + long(std::trunc((double(v) - c) * double(s) / 65536.0)); }

}  // namespace

// Gives the two 16.16 scales between which a streak runs; one of them is 1.0, so the streak starts
// or ends at the pixel itself. An amount of 0.1 gives 58982 and 65536 when zooming in, 65536 and
// 72818 when zooming out. The outward scale stops at 10.0, which also avoids a division by zero at
// full amount. An amount that isn't finite counts as 0, giving two equal scales and no streak.
void zoomblur_scales(double amount, bool zoom_in, long* s0, long* s1) {
    const double s = 1.0 - (std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) : 0.0);
    if (zoom_in) {
        *s0 = long(std::trunc(s * 65536 + 0.5));
        *s1 = kOne;
    } else {
        *s0 = kOne;
        *s1 = s < 0.1 ? 0xA0000 : long(std::trunc(65536 / s + 0.5));
    }
}

// All positions are 16.16 and must share one coordinate system with centre; out0 belongs to s0 and
// out1 to s1.
void compute_wing_points(long x, long y, const long* centre, long s0, long s1, long* out0, long* out1) {
    out0[0] = trunc_scaled(x, centre[0], s0), out0[1] = trunc_scaled(y, centre[1], s0);
    out1[0] = trunc_scaled(x, centre[0], s1), out1[1] = trunc_scaled(y, centre[1], s1);
}

// One sample for each pixel of streak length, rounded: ends 3.0 and 4.0 apart on the two axes are
// 5.0 apart and give 5 samples. Ends that coincide still give 2, so callers can divide by the
// result.
int zoomblur_samples(const long* p0, const long* p1) {
    const SInt64 dx = SInt64(p0[0]) - p1[0], dy = SInt64(p0[1]) - p1[1];
    // Streaks longer than a 16.16 length can hold are as long as any: 120 samples.
    if (std::llabs(dx) > 0x3FFFFFFF || std::llabs(dy) > 0x3FFFFFFF) return 120;
    const SInt64 n = (SInt64(FixedVectorLength(SInt32(dx), SInt32(dy))) + 0x8000) >> 16;
    return int(std::clamp<SInt64>(n, 2, 120));
}

// Finds how far outside rect a pixel can lie and still have its streak touch the content. A pixel
// at q samples near q times the scale, so the content's corners are mapped by the inverse scales.
// With columns 0 to 99, a centre at 50.0 and amount 0.5 zooming in, the inverse scale 2.0 sends 0
// to -50 and 99 to 148, giving 50 at the left and 48 at the right. The order of out is top, left,
// bottom, right.
void zoomblur_outsets(const Rect& rect, double amount, bool zoom_in, const SInt32* centre, short* out) {
    // The scales of the amount as single precision holds it.
    const float s = float(1.0 - amount);
    long s0 = 0, s1 = 0;
    zoomblur_scales(1.0 - double(s), zoom_in, &s0, &s1);
    // This must come before the inverses, which would otherwise divide by zero.
    if (s0 <= 0 || s1 <= 0) {
        // Zoom in at full amount streaks from the centre itself: the whole picture can change.
        out[0] = out[1] = out[2] = out[3] = 32000;
        return;
    }
    const long i0 = long(std::trunc(65536.0 / (s0 / 65536.0) + 0.5)), i1 = long(std::trunc(65536.0 / (s1 / 65536.0) + 0.5));
    const long c[2] = {centre[0], centre[1]};
    const long corners[4][2] = {{rect.left, rect.top}, {rect.right - 1, rect.top}, {rect.left, rect.bottom - 1},
                                {rect.right - 1, rect.bottom - 1}};
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    bool first = true;
    // Scaling about a point keeps a rectangle a rectangle, so its four corners under both scales
    // give the extremes.
    for (const auto& k : corners) {
        long a[2], b[2];
        compute_wing_points(k[0] * kOne, k[1] * kOne, c, i0, i1, a, b);
        for (const long* q : {a, b}) {
            if (first) min_x = max_x = double(q[0]), min_y = max_y = double(q[1]), first = false;
            min_x = std::min(min_x, double(q[0])), max_x = std::max(max_x, double(q[0]));
            min_y = std::min(min_y, double(q[1])), max_y = std::max(max_y, double(q[1]));
        }
    }
    // A side that moves inwards gives a negative distance and is held at 0, so the area can't
    // shrink. The upper limit keeps the value within a short.
    auto held = [](double v) { return short(std::clamp(v, 0.0, 32000.0)); };
    out[0] = held(rect.top - std::floor(min_y / 65536.0));
    out[1] = held(rect.left - std::floor(min_x / 65536.0));
    out[2] = held(std::ceil(max_y / 65536.0) - rect.bottom);
    out[3] = held(std::ceil(max_x / 65536.0) - rect.right);
}

namespace {

// Computes one pixel; own is its present value and supplies the bytes that the mode leaves alone.
// The samples start at p0 and advance by an nth of the streak, so the last one falls a step short
// of p1.
UInt32 zoom_pixel(picture* p, const ZoomSetup& z, long x, long y, const long* c, long s0, long s1, UInt32 own) {
    long p0[2], p1[2];
    compute_wing_points(x, y, c, s0, s1, p0, p1);
    const int n = zoomblur_samples(p0, p1);
    const long sx = long((SInt64(p1[0]) - p0[0]) / n), sy = long((SInt64(p1[1]) - p0[1]) / n);
    const SInt64 h = n / 2;
    // Samples carry 16 steps to each 8-bit level, up to 4080. The mean is rounded, then brought
    // back to 8 bits: samples of 4080 and 0 sum to 4080, average 2040 and give 128.
    auto avg = [n, h](SInt64 sum) { return UInt32(std::clamp<SInt64>(((sum + h) / n + 8) >> 4, 0, 255)); };
    SInt64 r = 0, g = 0, b = 0, a = 0;
    if (z.mode == ZoomMode::Weighted) {
        SInt64 W = 0;
        for (int k = 0; k < n; ++k) {
            UInt16 s[4] = {0, 0, 0, 0};
            pb_get_tmap_color_alpha_transparent(p, p0[0] + k * sx, p0[1] + k * sy, &s[0], &s[1], &s[2], &s[3]);
            // Coverage from 0 to 4080, whichever way round the mask is stored. Transparent samples
            // weigh nothing, so their hidden colours don't bleed into the result.
            const SInt64 w = z.alpha_sense ? s[3] : 4080 - s[3];
            W += w;
            r += (s[0] * w + 2048) >> 12, g += (s[1] * w + 2048) >> 12, b += (s[2] * w + 2048) >> 12;
        }
        // The products were divided by 4096 as they were summed; dividing W by 64 here and
        // multiplying by 64 in comp restores that factor. Rounding can overshoot: two opaque
        // samples of 4080 sum to 8128, d is 127, and comp reaches 256 before the clamp makes it
        // 255.
        const SInt64 d = W >> 6;
        // Total coverage below 64 leaves d at zero, and comp would divide by it.
        if (d == 0) return 0xFF000000u;
        auto comp = [d](SInt64 sum) { return UInt32(std::clamp<SInt64>(((sum * 64 + d / 2) / d + 8) >> 4, 0, 255)); };
        const SInt64 a8 = std::clamp<SInt64>((((W + h) / n) + 8) >> 4, 0, 255);
        return UInt32(z.alpha_sense ? a8 : 255 - a8) << 24 | comp(r) << 16 | comp(g) << 8 | comp(b);
    }
    for (int k = 0; k < n; ++k) {
        const long px = p0[0] + k * sx, py = p0[1] + k * sy;
        if (z.mode == ZoomMode::Channel) {
            // Channel mode gathers its single value in b, since the result goes to the low byte.
            b += pb_get_tmap_mask_fine(p, z.plane, Fixed(px), Fixed(py));
        } else if (z.mode == ZoomMode::Transparency) {
            UInt16 s[4] = {0, 0, 0, 0};
            pb_get_tmap_color_alpha(p, px, py, &s[0], &s[1], &s[2], &s[3]);
            a += s[3];
        } else {
            UInt16 s[3] = {0, 0, 0};
            pb_get_tmap_color(p, px, py, &s[0], &s[1], &s[2]);
            r += s[0], g += s[1], b += s[2];
        }
    }
    if (z.mode == ZoomMode::Channel) return (own & 0xFFFFFF00u) | avg(b);
    if (z.mode == ZoomMode::Transparency) return avg(a) << 24 | (own & 0x00FFFFFFu);
    return (own & 0xFF000000u) | avg(r) << 16 | avg(g) << 8 | avg(b);
}

}  // namespace

// Blurs work with the current settings. content is the area before it was grown and limits which
// pixels the edged reader takes from the picture; null or empty, it defaults to work.
bool zoomblur_rect(picture* p, Rect* work, Rect* content, bool masked, bool preview) {
    if (!p || !work) return false;
    const Rect r = *work;
    const Rect in = content && !EmptyRect(content) ? *content : r;
    const ZoomSetup z = setup_for(p);
    long s0 = 0, s1 = 0;
    zoomblur_scales(zoomblur_amount, zoomblur_zoom_in, &s0, &s1);
    const cruiser* l = p != canvas::main_buffer ? dynamic_cast<cruiser*>(p) : nullptr;
    const SInt32 cx = zoomblur_cen[0] == kZoomCentreUnset ? SInt32((p->width / 2) * kOne) : zoomblur_cen[0];
    const SInt32 cy = zoomblur_cen[1] == kZoomCentreUnset ? SInt32((p->height / 2) * kOne) : zoomblur_cen[1];
    // The samplers count from the layer's own corner, so the layer's origin is taken off: a centre
    // at 300.0 on a layer starting at 100 becomes 200.0.
    const long c[2] = {long(cx) - (l ? long(l->origin_h) * kOne : 0), long(cy) - (l ? long(l->origin_v) * kOne : 0)};
    const bool edged = z.mode == ZoomMode::Transparency || z.mode == ZoomMode::Weighted;
    const short width = short(r.right - r.left);
    FocusRows f;
    f.target = p;
    f.rect = r;
    f.masked = masked;
    f.preview = preview;
    f.alpha_blend = edged;
    f.plane = z.plane;
    f.show = z.mode == ZoomMode::Channel ? FocusShow::LowByte
             : z.mode == ZoomMode::Transparency ? FocusShow::MaskByte : FocusShow::Colour;
    f.title = kTitle;
    // Both callbacks hold references to locals of this function, which works because focus_rows
    // finishes with them before it returns.
    f.read = [&](short y, UInt32* row) {
        if (!edged) {
            RIP_pb_get(p->pd, y, r.left, width, row);
        } else {
            focus_read_edged_row(p, in, r, y, row);
        }
        // The channel's values go in after the pixels, so that the selection's blend compares
        // channel values with channel values.
        if (z.plane) get_mask_span(z.plane, y, r.left, width, row, 0);
    };
    f.compute = [&](short y, UInt32* row) {
        // The samples come from the picture and not from row, so overwriting row from left to
        // right doesn't disturb later pixels.
        for (short i = 0; i < width; ++i)
            row[i] = zoom_pixel(p, z, long(r.left + i) * kOne, long(y) * kOne, c, s0, s1, row[i]);
    };
    return focus_rows(f);
}

// --- The command

namespace {

EffectSliderRow gAmountRow[1];
// The slider works on this 16.16 copy through the pointer in gAmountRow, so it has to outlive the
// dialog's controls.
SInt32 local_amount = 0;
bool local_zoom_in = false;
bool gSliderMade = false;
ZoomBlurEventDelegate* gDelegate = nullptr;
// The settings as they stood before the dialog. The centre is among them because a press in the
// document changes it at once, before the dialog is accepted.
struct Kept {
    double amount;
    bool zoom_in;
    SInt32 cen[2];
} kept{0.1, false, {kZoomCentreUnset, kZoomCentreUnset}};

void show_zoom_in(DialogRef d) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, kZoomInItem, &c) == noErr && c) SetControlValue(c, local_zoom_in ? 1 : 0);
}

const EffectDialog kDialogSpec = [] {
    EffectDialog e;
    e.id = kDialog;
    e.preview_item = kPreviewItem;
    e.fill = [](DialogRef d) {
        // Rounded to the nearest 16.16 step: 0.1 becomes 6554, which accept turns back into about
        // 0.100006 even if the slider wasn't touched.
        local_amount = SInt32(std::trunc(zoomblur_amount * 65536 + 0.5));
        local_zoom_in = zoomblur_zoom_in;
        gAmountRow[0] = EffectSliderRow{kAmountItem, kAmountLabel, 0, kOne, kOne / 100, &local_amount};
        gSliderMade = effect_make_sliders(d, gAmountRow, 1);
        show_zoom_in(d);
        if (gDelegate) gDelegate->Init(LmvrEditArea::GetCurrent(), d);
    };
    e.keep = [] { kept = {zoomblur_amount, zoomblur_zoom_in, {zoomblur_cen[0], zoomblur_cen[1]}}; };
    e.restore = [] {
        zoomblur_amount = kept.amount;
        zoomblur_zoom_in = kept.zoom_in;
        zoomblur_cen[0] = kept.cen[0], zoomblur_cen[1] = kept.cen[1];
    };
    e.item = [](DialogRef d, short item) {
        if (item == kZoomInItem) {
            local_zoom_in = !local_zoom_in;
            // The global changes along with the local copy because the preview reads only the
            // globals.
            zoomblur_zoom_in = local_zoom_in;
            show_zoom_in(d);
            return true;
        }
        if (item != kAmountItem || !effect_slider_item(d, gAmountRow, 1, item)) return false;
        zoomblur_amount = local_amount / 65536.0;
        focus_redraw_item(d, item);
        return true;
    };
    e.accept = [](DialogRef) {
        zoomblur_amount = local_amount / 65536.0;
        zoomblur_zoom_in = local_zoom_in;
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool) {
        Rect v = visible;
        zoomblur_rect(p, &v, &v, zoomblur_use_mask, true);
    };
    e.closing = [](DialogRef) { effect_dispose_sliders(gAmountRow, 1); };
    // Reports whether fill managed to make the slider.
    e.ready = [] { return gSliderMade; };
    // Over the document the cursor says a press moves the centre.
    e.idle = [](DialogRef, const EventRecord& ev) {
        LmvrEditArea* area = LmvrEditArea::GetCurrent();
        WindowRef w = nullptr;
        if (!area || FindWindow(ev.where, &w) != inContent || w != area->GetWindow()) return false;
        set_cursor(kCentreCursor);
        // False on both paths: this only sets the cursor and leaves the event to others.
        return false;
    };
    return e;
}();

// Moves each side out by its distance but not past within. The sums are made in long because a
// right side of 1000 plus an outset of 32000 doesn't fit a short.
Rect outset(const Rect& r, const short* o, const Rect& within) {
    Rect out{short(std::max<long>(long(r.top) - o[0], within.top)), short(std::max<long>(long(r.left) - o[1], within.left)),
             short(std::min<long>(long(r.bottom) + o[2], within.bottom)),
             short(std::min<long>(long(r.right) + o[3], within.right))};
    return out;
}

}  // namespace

void ZoomBlurEventDelegate::doMouseDown(const DocEvent& event) {
    set_cursor(kCentreCursor);
    if (LmvrEditArea* area = event.GetArea()) {
        const Point w = Point(event.winPoint);
        long at[2] = {0, 0};
        area->window_point_to_picture_fixed(&w, at);
        // Held to plus or minus 32767.0, the same limit in_range applies, so a centre placed here
        // can be recorded and played back.
        zoomblur_cen[0] = SInt32(std::clamp<long>(at[0], -0x7FFF0000L, 0x7FFF0000L));
        zoomblur_cen[1] = SInt32(std::clamp<long>(at[1], -0x7FFF0000L, 0x7FFF0000L));
    } else {
        zoomblur_cen[0] = SInt32(event.docPoint.x) * 65536, zoomblur_cen[1] = SInt32(event.docPoint.y) * 65536;
    }
    // The preview was drawn around the old centre, so it has to be computed again.
    preview_inval();
    if (GetDialog()) SetPortDialogPort(GetDialog());
}

void do_zoomblur(short played_back) {
    // Declared outside the dialog block so that it outlives gDelegate, which Clear resets on each
    // way out of that block, a cancelled dialog included.
    ZoomBlurEventDelegate delegate;
    if (!canvas::main_buffer) return;
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    zoomblur_use_mask = run.masked;
    if (!played_back) {
        if (zoomblur_cen[0] == kZoomCentreUnset && zoomblur_cen[1] == kZoomCentreUnset) {
            const cruiser* l = run.to_layer ? dynamic_cast<cruiser*>(run.target) : nullptr;
            // The default is the middle of the target, with a layer's origin added because the
            // centre is kept in document coordinates.
            zoomblur_cen[0] = SInt32(((l ? l->origin_h : 0) + run.target->width / 2) * kOne);
            zoomblur_cen[1] = SInt32(((l ? l->origin_v : 0) + run.target->height / 2) * kOne);
        }
        struct Clear {
            ~Clear() { gDelegate = nullptr; }
        } clear;
        gDelegate = &delegate;
        if (!run_effect_dialog(kDialogSpec, run)) return;
    }
    aborted = false;
    // Copied before the area grows; the edged reader must still know where the real content ends.
    Rect content = run.rect;
    const ZoomSetup z = setup_for(run.target);
    if ((z.mode == ZoomMode::Weighted || z.mode == ZoomMode::Transparency) && run.to_layer) {
        // Transparent pixels can become partly opaque where streaks reach past the content.
        const cruiser* l = dynamic_cast<cruiser*>(run.target);
        const SInt32 c[2] = {SInt32(zoomblur_cen[0] - (l ? l->origin_h : 0) * kOne),
                             SInt32(zoomblur_cen[1] - (l ? l->origin_v : 0) * kOne)};
        short o[4];
        zoomblur_outsets(run.rect, zoomblur_amount, zoomblur_zoom_in, c, o);
        // With a selection the area stays as it is, so the growth applies only when nothing is
        // selected.
        if (!is_selection(run.doc, nullptr)) {
            const Rect own{0, 0, run.target->height, run.target->width};
            // The offset from layer to document coordinates, taken while the two rectangles still
            // match: a document top of 120 and a layer top of 20 give 100. Once run.rect has
            // grown, the difference would be wrong.
            const short dv = short(run.doc_rect.top - run.rect.top), dh = short(run.doc_rect.left - run.rect.left);
            run.rect = outset(run.rect, o, own);
            const Rect extent{dv, dh, short(dv + run.target->height), short(dh + run.target->width)};
            const Rect docs{0, 0, run.doc->height, run.doc->width};
            Rect within{0, 0, 0, 0};
            SectRect(&extent, &docs, &within);
            run.doc_rect = outset(run.doc_rect, o, within);
        }
    }
    // Opened after the growth, so that the record is made with the final area, and before the
    // blur, which rolls this record back if it fails or is stopped. Only a completed run reaches
    // effect_finish, which is given the recorder.
    effect_open_undo(run, kZoomBlurToken, true);
    if (zoomblur_rect(run.target, &run.rect, &content, zoomblur_use_mask, false))
        effect_finish(run, rec_zoomblur);
    aborted = false;
}

// --- Script form

namespace {

constexpr SInt32 kLength = 30;
// A centre within what 16.16 holds of a document's 16-bit coordinates.
constexpr double kMostCentre = 32767.0;

// The order and kinds of these four fields must stay in step with read_fields and with the list
// elements in proc_zoomblur.
void write_fields(session_channel* c, double amount, bool zoom_in, const SInt32* cen) {
    const token_writer w{c};
    w.header(kZoomBlurToken, kLength);
    w.real(amount);
    w.s16(zoom_in ? 1 : 0);
    w.put(&cen[0], 4, kElementFixed);
    w.put(&cen[1], 4, kElementFixed);
}

// Stops at the first field that can't be read, and earlier outputs may already be changed by then;
// callers must drop them all on false.
bool read_fields(session_channel* c, token_header* h, double* amount, short* zoom_in, SInt32* cen) {
    if (!h || !token_has_data(h, 22)) return false;
    return session_get_bytes(c, reinterpret_cast<char*>(amount), sizeof(double), kElementExtended) == 0 &&
           session_get_bytes(c, reinterpret_cast<char*>(zoom_in), 2, kElementShorts) == 0 &&
           session_get_bytes(c, reinterpret_cast<char*>(&cen[0]), 4, kElementFixed) == 0 &&
           session_get_bytes(c, reinterpret_cast<char*>(&cen[1]), 4, kElementFixed) == 0;
}

// A played token skips the limits applied to typed text, so they are tested here before any
// setting changes. The finite test also rejects an amount that isn't a number.
bool in_range(double amount, short zoom_in, const SInt32* cen) {
    auto centre_ok = [](SInt32 v) { return std::fabs(v / 65536.0) <= kMostCentre; };
    return std::isfinite(amount) && amount >= 0 && amount <= 1 && zoom_in >= 0 && zoom_in <= 1 && centre_ok(cen[0]) &&
           centre_ok(cen[1]);
}

}  // namespace

void rec_zoomblur() { write_fields(nullptr, zoomblur_amount, zoomblur_zoom_in, zoomblur_cen); }

bool proc_zoomblur(short mode, session_channel* c, token_header* h, char** text, bool) {
    double amount = 0;
    short zoom_in = 0;
    SInt32 cen[2] = {0, 0};
    switch (mode) {
        case kScriptRegister:
            register_keyword("zoom_blur", proc_zoomblur);
            register_token(kZoomBlurToken, proc_zoomblur, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            long x = 0, y = 0;
            // The keywords are asked for in the order the text form prints them, and nothing is
            // written unless all four are read and the line ends there.
            if (!text || !kw_double(text, "amount", &amount, 0, 1) || !kw_short(text, "in", &zoom_in, 0, 1) ||
                !kw_fixed(text, "cen_x", &x, -kMostCentre, kMostCentre) ||
                !kw_fixed(text, "cen_y", &y, -kMostCentre, kMostCentre) || !assure_eol(text))
                return false;
            cen[0] = SInt32(x), cen[1] = SInt32(y);
            write_fields(c, amount, zoom_in != 0, cen);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_fields(c, h, &amount, &zoom_in, cen)) return false;
            char line[160];
            // The centre passes through single precision and four decimals, while a 16.16 step is
            // about 0.000015, so a centre that goes through text can come back slightly moved.
            std::snprintf(line, sizeof line, "zoom_blur amount %8.5f in %d cen_x %1.4f cen_y %1.4f\n", amount,
                          int(zoom_in), double(float(cen[0] / 65536.0)), double(float(cen[1] / 65536.0)));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // Both tests come before the globals are set, so a bad token leaves the current
            // settings alone.
            if (!read_fields(c, h, &amount, &zoom_in, cen) || !in_range(amount, zoom_in, cen)) return false;
            zoomblur_amount = amount;
            zoomblur_zoom_in = zoom_in != 0;
            zoomblur_cen[0] = cen[0], zoomblur_cen[1] = cen[1];
            do_zoomblur(1);
            return true;
        case kScriptListElements:
            if (!h) return false;
            // Each element takes the offset of its field before the read below it steps past that
            // field; swapping the two would tie the control to the next field.
            add_sl_slider_double(kScriptAmount, get_session_offset(c), 0, 1, 0.01, 0);
            if (session_get_bytes(c, nullptr, sizeof(double), kElementExtended) != 0) return false;
            add_sl_check_box(kScriptIn, get_session_offset(c));
            if (session_get_bytes(c, nullptr, 2, kElementShorts) != 0) return false;
            add_sl_slider_fixed(kScriptCenX, get_session_offset(c), 0x10000, 0, 0, 2);
            if (session_get_bytes(c, nullptr, 4, kElementFixed) != 0) return false;
            add_sl_slider_fixed(kScriptCenY, get_session_offset(c), 0x10000, 0, 0, 2);
            return session_get_bytes(c, nullptr, 4, kElementFixed) == 0;
        default: return true;
    }
}

void install_zoomblur() { install_effect_script(proc_zoomblur); }
