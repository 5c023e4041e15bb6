/*
 * Two distortions that work backwards: for each output pixel the code computes which point of the
 * old picture it shows, then samples there. Quick Warp puts the whole rectangle through one
 * formula chosen by a type, while Image Warp moves points through a list of circular fields drawn
 * by dragging in the preview. Dialog, preview, final run and script playback share the settings
 * held in globals, so these must be set before pixels are computed. A final run picks its target,
 * shows the dialog unless it is played back, secures the old pixels, opens the undo record,
 * rewrites the rows and then hands over the routine that writes its token. The script procedures
 * translate that token to and from text and replay it.
 */
#include "effects/distort/Warps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/PictureSampling.h"
#include "editing/selection/Frisket.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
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

// The Quick Warp settings, shared by dialog, playback and refl_function. They outlive a run, so
// the next dialog opens with the last values. The reciprocal is derived from refl_pow and is
// brought up to date where rows are drawn, not where the power is changed.
short refl_functype = kWarpSphere;
double refl_pow = 2.0, refl_pow_recip = 0.5, refl_angle_factor = 2.0;

// The fields of the Image Warp in progress, in the order they were drawn. Playback fills the list
// before calling field_dialog, and the dialog fills it by drags. rec_image_warp reads it, so it
// must last until the run is finished.
std::vector<warp_field> fields;
short vfield_func = 1;
double field_amount = 0.5;
// The part of field space the target covers, set by set_field_space for the target's proportions.
// Drags, rows and previews all convert through these values, so they must belong to the same
// rectangle throughout a run.
double field_xoff = 0, field_xmax = 1, field_yoff = 0, field_ymax = 1, field_d_width = 1, field_d_height = 1;

namespace {

enum : short { kQuickWarpDialog = 207, kImageWarpDialog = 148 };
enum : short { kQuickWarpTitle = 546, kImageWarpTitle = 274 };
enum : short { kPowerLabel = 120, kAngleFactorLabel = 121, kAmountLabel = 2 };
enum : short { kStopLists = 1, kNoMemory = 11, kUndoMissing = 249 };

// Answers false when no such service is installed.
bool preserving() { return effect_services().preserve_transparency && effect_services().preserve_transparency(); }

bool read_bytes(session_channel* c, void* v, short n, short type) {
    return session_get_bytes(c, static_cast<char*>(v), n, type) == 0;
}

// A 16.16 value of the parameters, as the token and the dialog hold them.
SInt32 fixed16(double v) {
    // Rounds by adding a half before truncating: 0.1 gives 6553.6, then 6554.1, stored as 6554.
    // The clamp is done while the value is still a double, because converting an out-of-range
    // double to an integer is undefined.
    const double f = std::trunc(v * 65536.0 + 0.5);
    return SInt32(std::clamp(f, -2147483648.0, 2147483647.0));
}


// --- Quick Warp

// The target's pixels as they were, which every output pixel samples: the canvas's own undo
// copy, or a copy of the layer made before the rows change.
struct WarpRun {
    picture* source = nullptr;  // sampled when not from the undo copy
    canvas* undo_of = nullptr;  // sampled from its undo record
    Rect whole{0, 0, 0, 0};     // the target's rectangle at its own origin
    bool keep_top = true;       // the pixel keeps its own mask byte
};

// Coordinates are 16.16. The undo record takes precedence when it is set. Otherwise keep_top picks
// the sampler: the plain one when the mask byte will be kept from the replaced pixel, the alpha
// one when the whole sampled pixel is used.
UInt32 sample(const WarpRun& w, long x, long y) {
    if (w.undo_of) return pb_get_tmap_undo(w.undo_of, x, y);
    return w.keep_top ? pb_get_tmap(w.source, x, y) : pb_get_tmap_alpha(w.source, x, y);
}

// u of column j as the running sum of 1/W from 0, as the rows sum it.
double running(long steps, double step) {
    double u = 0;
    for (long i = 0; i < steps; ++i) u += step;
    return u;
}

// The warped pixel at (u, v) of the whole rectangle, each 0 … 1; own is the pixel it replaces.
UInt32 quick_warp_pixel(const WarpRun& w, double u, double v, UInt32 own) {
    // The formula works in fractions of the rectangle, so its result is scaled back to 16.16
    // pixels here: with W 200 and uo 0.75 the sample lies 150 pixels from the left edge, or
    // 9830400. Truncation happens before the left edge is added.
    const long W = w.whole.right - w.whole.left, H = w.whole.bottom - w.whole.top;
    double uo = 0, vo = 0;
    refl_function(u, v, &uo, &vo);
    const long x = long(w.whole.left) * 65536 + long(std::trunc(double(W) * 65536.0 * uo));
    const long y = long(w.whole.top) * 65536 + long(std::trunc(double(H) * 65536.0 * vo));
    const UInt32 s = sample(w, x, y);
    // With the mask byte kept, an own pixel 0x80112233 and a sample 0xFF445566 give 0x80445566.
    return w.keep_top ? (own & 0xFF000000u) | (s & 0x00FFFFFFu) : s;
}

// Row callback for effect_rows: v and h are the position of the first pixel of this piece of a
// row. The context is the WarpRun set in the rule, which must outlive the effect_rows call.
void quick_warp_row(const void* context, UInt32* row, long count, short v, short h) {
    const WarpRun& w = *static_cast<const WarpRun*>(context);
    const long W = w.whole.right - w.whole.left, H = w.whole.bottom - w.whole.top;
    if (W <= 0 || H <= 0) return;
    const double du = 1.0 / double(W), dv = 1.0 / double(H);
    // Adding 1/W repeatedly does not give exactly j/W in floating point. Summing from the
    // rectangle's edge, rather than multiplying, makes a piece that starts at column 64 carry the
    // same u there as a piece that started at column 0, so no seam can arise between pieces.
    const double vv = running(v - w.whole.top, dv);
    double u = running(h - w.whole.left, du);
    for (long i = 0; i < count; ++i, u += du) row[i] = quick_warp_pixel(w, u, vv, row[i]);
}

// The preview: the whole rectangle, drawn into the visible part's pixels (u and v the column
// and row over its width and height), so that the warp is seen whole.
void quick_warp_preview_rows(picture* p, const Rect& visible, const WarpRun& w) {
    // refl_function uses the reciprocal for any power but 2, so it is refreshed before the first
    // pixel. A power of zero gives 0 instead of an infinity.
    refl_pow_recip = refl_pow != 0 ? 1.0 / refl_pow : 0.0;
    UInt32* dst = preview_write_start();
    if (!dst) return;
    const short pw = short(visible.right - visible.left), ph = short(visible.bottom - visible.top);
    const long W = w.whole.right - w.whole.left, H = w.whole.bottom - w.whole.top;
    // Once writing has started, both ways out pass through preview_write_end, here with no rows
    // drawn.
    if (pw <= 0 || ph <= 0 || W <= 0 || H <= 0) {
        preview_write_end(dst, 0);
        return;
    }
    const double du = 1.0 / double(pw), dv = 1.0 / double(ph);
    double v = 0;
    for (short r = 0; r < ph; ++r, v += dv) {
        double u = 0;
        for (short c = 0; c < pw; ++c, u += du) {
            // The replaced pixel is looked up at the matching place in the picture: with H 600 and
            // 150 preview rows, row 10 reads picture row 40. Its mask byte is needed when keep_top
            // is set.
            UInt32 own = 0;
            RIP_pb_get(p->pd, short(w.whole.top + r * H / ph), short(w.whole.left + c * W / pw), 1, &own);
            dst[c] = quick_warp_pixel(w, u, v, own);
        }
        dst += preview_write_next_scan(dst, pw);
    }
    preview_write_end(dst, ph);
}

// The reciprocal is prepared once here, since the row callback reads it but does not compute it.
// The run is passed as unmasked because quick_warp_target accepts whole rectangles only.
void quick_warp_rows(picture* target, const Rect& rect, const WarpRun& w, bool preview) {
    refl_pow_recip = refl_pow != 0 ? 1.0 / refl_pow : 0.0;
    EffectRule rule;
    rule.context = &w;
    rule.apply_at = quick_warp_row;
    rule.honours_masks = false;
    effect_rows(target, rect, false, preview, kQuickWarpTitle, rule);
}

// The dialog: the type's radio buttons, the power slider (sphere and ripple only) and the
// angle factor's.
struct TypeRanges {
    long power_min, power_max, angle_min, angle_max;
    double power, angle;
};
// Indexed by warp type. The slider limits are 16.16, while the last two columns are the plain
// starting values a newly chosen type gets. The sphere's power begins at 256, which is 256/65536
// or about 0.0039, so its slider cannot reach a zero power.
const TypeRanges kRanges[5] = {
    {256, 16 << 16, 0, 3 << 16, 2, 2},       {0, 1 << 16, 0, 1 << 16, 0, 0},
    {0, 1 << 16, 0, 1 << 16, 0, 0},          {-(10 << 16), 10 << 16, -(10 << 16), 10 << 16, 0, 0},
    {0, 1 << 16, 0, 1 << 16, 0, 0},
};
enum : short { kPowerItem = 4, kAngleItem = 5, kFirstType = 6 };
// The dialog's working copies, in 16.16, which the slider rows point to. They reach the refl
// settings through quick_changeproc.
SInt32 local_power = 0, local_angle_factor = 0;
short local_functype = 0;
EffectSliderRow gQuickRows[2];
bool gQuickMade = false;
double kept_quick[3];
// What the dialog's preview draws from. perform_scaling sets the rectangle and the mask rule
// before the dialog opens, and the preview callback then supplies just the picture.
WarpRun gPreviewWarp;

bool shows_power(short type) { return type == kWarpSphere || type == kWarpRipple; }

// Publishes the working copies to the shared settings first and then asks for a redraw, as the
// preview computes its pixels from the shared settings.
void quick_changeproc() {
    refl_pow = effect_unfixed(local_power);
    refl_angle_factor = effect_unfixed(local_angle_factor);
    refl_functype = local_functype;
    preview_inval();
}

// Builds both slider rows for the current type, so local_functype must be set beforehand. The
// power row is made even for types that hide it, which lets both rows be disposed of together.
void make_quick_sliders(DialogRef d) {
    const TypeRanges& t = kRanges[std::clamp<short>(local_functype, 0, 4)];
    auto row = [](short item, short label, long min, long max, SInt32* copy) {
        EffectSliderRow r;
        // A step of 655 is very nearly 0.01 in 16.16.
        r.item = item, r.label = label, r.min = min, r.max = max, r.step = 655, r.copy = copy;
        r.change = quick_changeproc;
        r.decimals = 1;  // a power or a factor reads in tenths
        return r;
    };
    // Values are brought into the type's range before a slider shows them. With type bump, for
    // example, a kept power of 2.0 (131072) becomes 1.0 (65536).
    local_power = std::clamp<SInt32>(local_power, SInt32(t.power_min), SInt32(t.power_max));
    local_angle_factor = std::clamp<SInt32>(local_angle_factor, SInt32(t.angle_min), SInt32(t.angle_max));
    gQuickRows[0] = row(kPowerItem, kPowerLabel, t.power_min, t.power_max, &local_power);
    gQuickRows[1] = row(kAngleItem, kAngleFactorLabel, t.angle_min, t.angle_max, &local_angle_factor);
    gQuickMade = effect_make_sliders(d, gQuickRows, 2);
    if (shows_power(local_functype)) ShowDialogItem(d, kPowerItem);
    else HideDialogItem(d, kPowerItem);
}

void check_type(DialogRef d) {
    for (short i = 0; i < 5; ++i) {
        ControlRef c = nullptr;
        if (GetDialogItemAsControl(d, short(kFirstType + i), &c) == noErr && c) SetControlValue(c, i == local_functype);
    }
}

// Returns true when a setting changed. A slider event goes straight to the shared settings,
// whereas a new type first resets both values to that type's defaults and rebuilds the sliders, so
// values tuned for the former type are not carried over.
bool quick_item(DialogRef d, short item) {
    if (item == kPowerItem || item == kAngleItem) {
        if (item == kPowerItem && !shows_power(local_functype)) return false;
        if (!effect_slider_item(d, gQuickRows, 2, item)) return false;
        quick_changeproc();
        return true;
    }
    if (item < kFirstType || item > kFirstType + 4) return false;
    local_functype = short(item - kFirstType);
    const TypeRanges& t = kRanges[local_functype];
    local_power = effect_fixed(t.power);
    local_angle_factor = effect_fixed(t.angle);
    check_type(d);
    // The ranges are the type's: the sliders are made afresh.
    effect_dispose_sliders(gQuickRows, 2);
    // Must come after the old rows are disposed of, because it overwrites gQuickRows and with it
    // what effect_dispose_sliders needs.
    make_quick_sliders(d);
    quick_changeproc();
    return true;
}

const EffectDialog kQuickDialog = [] {
    EffectDialog e;
    e.id = kQuickWarpDialog;
    e.preview_item = 3;
    e.no_preview_alert = kNoMemory;
    e.fill = [](DialogRef d) {
        // The stored type may come from a played token, so it is brought into 0 to 4 before it is
        // used as an index into kRanges.
        local_functype = std::clamp<short>(refl_functype, 0, 4);
        local_power = effect_fixed(refl_pow);
        local_angle_factor = effect_fixed(refl_angle_factor);
        make_quick_sliders(d);
        check_type(d);
    };
    e.keep = [] { kept_quick[0] = refl_pow, kept_quick[1] = refl_angle_factor, kept_quick[2] = refl_functype; };
    // The values last previewed stay the settings after Cancel, as the preview wrote them.
    e.restore = [] {};
    e.item = quick_item;
    e.accept = [](DialogRef) {
        quick_changeproc();
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool) {
        gPreviewWarp.source = p;
        quick_warp_preview_rows(p, visible, gPreviewWarp);
    };
    e.closing = [](DialogRef) { effect_dispose_sliders(gQuickRows, 2); };
    e.ready = [] { return gQuickMade; };
    return e;
}();

// The whole target or nothing: a layer's own rectangle, or the canvas without a selection.
bool quick_warp_target(EffectRun& run, bool played_back) {
    if (!effect_target(run, played_back)) return false;
    run.channel = run.mask_byte = false;
    if (run.to_layer) {
        run.rect = {0, 0, run.target->height, run.target->width};
        run.masked = false;
        return true;
    }
    const Rect whole{0, 0, run.doc->height, run.doc->width};
    if (run.masked || !EqualRect(&run.rect, &whole)) return false;
    return true;
}

}  // namespace

// Draws with the shared settings as they stand, using a context of its own, so gPreviewWarp is
// left alone.
void quick_warp_preview(picture* p, const Rect& whole, const Rect& visible, bool keep_top) {
    WarpRun w;
    w.source = p;
    w.whole = whole;
    w.keep_top = keep_top;
    quick_warp_preview_rows(p, visible, w);
}

// The caller owns the result and must hand it to dispose_picture_scrap. On failure the alert has
// already been shown and null is returned, so callers simply stop.
layer* copy_of_layer(picture* target) {
    layer* copy = make_picture_scrap(target->height, target->width, 0);
    if (!copy || !copy->pd.valid()) {
        dispose_picture_scrap(copy);
        if (effect_services().stop_alert) effect_services().stop_alert(kStopLists, kNoMemory);
        return nullptr;
    }
    // One row of memory carries the pixels across, row by row, with their mask bytes included.
    std::vector<UInt32> row(size_t(target->width));
    for (short y = 0; y < target->height; ++y) {
        RIP_pb_get(target->pd, y, 0, target->width, row.data());
        RIP_pb_put(copy->pd, y, 0, target->width, row.data());
    }
    copy->bounds = {0, 0, target->height, target->width};
    return copy;
}

// Maps an output point to the point it shows. Both are fractions of the rectangle, turned into X
// and Y from -1 to 1 about its centre. The result may lie outside 0 to 1, and a type not listed
// returns the point as it came, apart from rounding.
void refl_function(double u, double v, double* u_out, double* v_out) {
    double X = 2.0 * u - 1.0, Y = 2.0 * v - 1.0;
    const double r = X * X + Y * Y, rho = std::sqrt(r);
    // A smooth falloff in the distance from the centre: 1 at the centre, 0.5 halfway and 0 at
    // distance 1, level at both ends. Bump, valley and swirl therefore join the untouched area
    // outside the circle without a visible edge.
    const double f = 1.0 - 3.0 * r + 2.0 * r * rho;
    const double a = refl_angle_factor;
    switch (refl_functype) {
        case kWarpSphere: {
            // n is the distance measured with the chosen power: 2 gives circles and larger powers
            // give squarer outlines. The plain root serves for exactly 2, which avoids three pow
            // calls per pixel.
            const double n =
                refl_pow == 2.0 ? rho : std::pow(std::pow(std::fabs(X), refl_pow) + std::pow(std::fabs(Y), refl_pow), refl_pow_recip);
            // The centre has no direction, so the division is skipped there and the point stays
            // put.
            if (n != 0) X /= n, Y /= n;
            // Keeps the direction and replaces the distance. With power 2 and factor 2, u 0.75 and
            // v 0.5 give X 0.5, an arcsine of 30 degrees, doubled to 60, a sine of 0.866 and so u
            // 0.933. The clamp is needed because corners have n above 1, where the arcsine is
            // undefined.
            const double s = std::sin(std::asin(std::min(1.0, std::max(-1.0, n))) * a);
            X *= s, Y *= s;
            break;
        }
        case kWarpBump:
            // Sampling nearer the centre enlarges the middle. With factor 0.5, X 0.5 and Y 0, f is
            // 0.5, so X becomes 0.375 and u goes from 0.75 to 0.6875.
            if (r < 1) X *= 1 - f * a, Y *= 1 - f * a;
            break;
        case kWarpValley:
            // The reverse of the bump: sampling further out shrinks the middle.
            if (r < 1) X *= 1 + f * a, Y *= 1 + f * a;
            break;
        case kWarpSwirl:
            if (r < 1) {
                // Turns the point by f times the factor, in radians: the full angle at the centre,
                // dying away to none at the circle. Both new coordinates are computed before
                // either is stored, as each needs the old pair.
                const double t = f * a, c = std::cos(t), s = std::sin(t);
                const double x2 = X * c - Y * s, y2 = X * s + Y * c;
                X = x2, Y = y2;
            }
            break;
        case kWarpRipple: {
            // One cosine wave of the distance shifts both axes, down by w and left by half of it.
            // The power sets the height of the wave, which is still 0.1 at power 0, and the factor
            // sets how closely the rings follow each other.
            const double w = (0.1 + refl_pow) * std::cos(rho * (50.0 * a + 3.1416));
            Y += w;
            X -= 0.5 * w;
            break;
        }
        default: break;
    }
    *u_out = (X + 1.0) * 0.5;
    *v_out = (Y + 1.0) * 0.5;
}

// With played_back set, the shared settings are used as they are and no dialog is shown.
void perform_scaling(bool played_back) {
    EffectRun run;
    if (!quick_warp_target(run, played_back)) return;
    // Must be ready before the dialog runs, since its preview callback reads the rectangle and the
    // mask rule from here.
    gPreviewWarp = WarpRun{};
    gPreviewWarp.whole = run.rect;
    gPreviewWarp.keep_top = !run.to_layer || preserving();
    if (!played_back && !run_effect_dialog(kQuickDialog, run)) return;
    WarpRun w;
    w.whole = run.rect;
    w.keep_top = !run.to_layer || preserving();
    // A layer is sampled from a copy of itself made before its rows change; the canvas from
    // its undo record.
    layer* copy = nullptr;
    if (run.to_layer) {
        copy = copy_of_layer(run.target);
        if (!copy) return;
        w.source = copy;
    } else {
        // The undo record does not exist yet at this point. It is opened below, before the first
        // pixel is sampled.
        w.undo_of = run.doc;
    }
    aborted = false;
    effect_open_undo(run, kQuickWarpToken, false);
    // Confirms that the newest undo entry is the one just asked for. Without it the canvas would
    // have no old pixels to sample, so the run stops before any row is changed and the layer copy
    // is released.
    undo_stack_entry* e = newest_entry(&run.doc->undo_queue);
    if (!e || e->name_token != kQuickWarpToken) {
        dispose_picture_scrap(copy);
        if (effect_services().stop_alert) effect_services().stop_alert(kStopLists, kUndoMissing);
        return;
    }
    quick_warp_rows(run.target, run.rect, w, false);
    dispose_picture_scrap(copy);
    // A stopped run clears the flag and leaves before effect_finish, so rec_quick_warp is not
    // handed over.
    if (aborted) {
        aborted = false;
        return;
    }
    run.doc_rect = {0, 0, run.doc->height, run.doc->width};
    effect_finish(run, rec_quick_warp);
}

void rec_quick_warp() {
    const token_writer w{nullptr};
    // The values take ten bytes (2 + 4 + 4) and the length of 18 counts eight more for the header.
    // The order of type, power and angle factor must match the reads in proc_quick_warp.
    w.header(kQuickWarpToken, 18);
    w.s16(refl_functype);
    w.s32(fixed16(refl_pow));
    w.s32(fixed16(refl_angle_factor));
}

// One entry point for all script modes. The modes that take data from a token return false when it
// is short or cannot be read, and a mode not listed succeeds without doing anything.
bool proc_quick_warp(short mode, session_channel* c, token_header* h, char** text, bool) {
    short type = 0;
    SInt32 power = 0, angle = 0;
    auto read = [&] {
        if (!h || !token_has_data(h, 10)) return false;
        return read_bytes(c, &type, 2, kElementShorts) && read_bytes(c, &power, 4, kElementLongs) &&
               read_bytes(c, &angle, 4, kElementLongs);
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("quick_warp", proc_quick_warp);
            register_token(kQuickWarpToken, proc_quick_warp, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            long p = 0, a = 0;
            // All keywords must parse and the line must end before anything is written, so a bad
            // line leaves no partial token.
            if (!text || !kw_short(text, "type", &type, 0, 4) || !kw_fixed(text, "power", &p, 0.0039, 20) ||
                !kw_fixed(text, "angle_factor", &a, 0.0039, 20) || !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kQuickWarpToken, 18);
            w.s16(type);
            w.s32(SInt32(p));
            w.s32(SInt32(a));
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[160];
            std::snprintf(line, sizeof line, "quick_warp type %d power %10.5f angle_factor %10.5f\n", type,
                          power / 65536.0, angle / 65536.0);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read()) return false;
            // Playback overwrites the shared settings, so the next dialog opens with the played
            // values.
            refl_functype = type;
            refl_pow = power / 65536.0;
            refl_angle_factor = angle / 65536.0;
            perform_scaling(true);
            return true;
        case kScriptListElements:
            if (!h) return false;
            // The offset is taken before the matching read, because reading moves the channel on
            // to the next value. Swapping the two would tie the control to the wrong bytes.
            add_sl_radio_buttons(207, get_session_offset(c), 5);
            if (!read_bytes(c, nullptr, 2, kElementShorts)) return false;
            add_sl_slider_fixed(205, get_session_offset(c), 0, 0x10000, 256, 3);
            if (!read_bytes(c, nullptr, 4, kElementLongs)) return false;
            add_sl_slider_fixed(206, get_session_offset(c), 0, 0x10000, 256, 3);
            return read_bytes(c, nullptr, 4, kElementLongs);
        default:
            return true;
    }
}

// --- Image Warp

bool field_vector_function(const warp_field& f, double x, double y, double* dx, double* dy) {
    const double ex = x - f.x, ey = y - f.y, d2 = ex * ex + ey * ey;
    if (d2 >= f.radius_sq) return false;
    double k = 0;
    switch (f.type) {
        case 0: k = 1.0 - std::sqrt(d2) * f.inv_radius; break;
        case 1: {
            const double e = 1.0 - std::sqrt(d2) * f.inv_radius;
            k = 3 * e * e - 2 * e * e * e;
            break;
        }
        // The product with the rounded reciprocal may come out a hair above 1 near the rim, so the
        // maximum keeps the root from receiving a negative number.
        case 2: k = std::sqrt(std::max(0.0, 1.0 - d2 * f.inv_radius_sq)); break;
        default: k = d2; break;
    }
    *dx = f.dx * k;
    *dy = f.dy * k;
    return true;
}

// Passes the point through the fields in list order, each working on the position the earlier ones
// left. The order thus matters: a shift by one field can carry the point into or out of the next.
// Returns false when no field reached it, with the point unchanged.
bool total_vector_transform(double x, double y, double* x_out, double* y_out) {
    bool moved = false;
    for (const warp_field& f : fields) {
        double dx = 0, dy = 0;
        if (!field_vector_function(f, x, y, &dx, &dy)) continue;
        x += dx, y += dy;
        moved = true;
    }
    *x_out = x, *y_out = y;
    return moved;
}

namespace {

// Two to the power of 30, the scale of a 2.30 fraction. In signed 32 bits such values run from -2
// to just under 2.
constexpr double kTwoThirty = 1073741824.0;

// Computes the squared radius and the reciprocals once per field, as they are needed for every
// pixel. Fields should be built here rather than edited, or the derived values go stale. A zero
// radius gets zero reciprocals.
warp_field field_of(short type, double x, double y, double dx, double dy, double radius) {
    warp_field f;
    f.type = type;
    f.x = x, f.y = y, f.dx = dx, f.dy = dy, f.radius = radius;
    f.radius_sq = radius * radius;
    f.inv_radius = radius != 0 ? 1.0 / radius : 0;
    f.inv_radius_sq = f.inv_radius * f.inv_radius;
    return f;
}

}  // namespace

// Truncates towards zero, so 0.5 becomes 536870912. Values of 2 and above are held at the largest
// number that fits, and infinities and NaN become 0, since neither can be converted to an integer.
SInt32 to_two_thirty(double v) {
    if (!std::isfinite(v)) return 0;
    return SInt32(std::clamp(std::trunc(v * kTwoThirty), -2147483648.0, 2147483647.0));
}

// Builds a field from stored 2.30 values. The type is set to 1 here, and both callers put the real
// type in afterwards.
warp_field pack_field(SInt32 x, SInt32 y, SInt32 dx, SInt32 dy, SInt32 radius) {
    return field_of(1, x / kTwoThirty, y / kTwoThirty, dx / kTwoThirty, dy / kTwoThirty, radius / kTwoThirty);
}

// Gives the longer side a span of 1 and the shorter side its proportion, so a circle in field
// space is a circle in pixels. A target of 300 by 400 gets a width of 0.75, running from 0.125 to
// 0.875. Empty sizes and squares keep the unit square.
void set_field_space(short ncols, short nrows) {
    field_xoff = 0, field_xmax = 1, field_yoff = 0, field_ymax = 1, field_d_width = 1, field_d_height = 1;
    if (ncols <= 0 || nrows <= 0) return;
    if (ncols < nrows) {
        field_d_width = double(ncols) / nrows;
        field_xoff = (1 - field_d_width) / 2;
        field_xmax = field_xoff + field_d_width;
    } else if (nrows < ncols) {
        field_d_height = double(nrows) / ncols;
        // Kept as recorded fields were read: the landscape span starts above the middle.
        field_yoff = 1 - (1 - field_d_height) / 2;
        field_ymax = field_yoff + field_d_height;
    }
}

// Makes a field centred on the release point whose shift leads back towards the press, so the
// picture seems to follow the pointer. Positions are in picture pixels, and set_field_space must
// have been called for the same size.
bool field_from_drag(double h0, double v0, double h1, double v1, short ncols, short nrows, double amount,
                     short type, warp_field* out) {
    if (ncols <= 0 || nrows <= 0 || amount <= 0) return false;
    const double sx = field_d_width / ncols, sy = field_d_height / nrows;
    // Pixel rows count downwards and field space upwards, hence the subtraction from field_ymax.
    const double x0 = field_xoff + h0 * sx, y0 = field_ymax - v0 * sy;
    const double x = field_xoff + h1 * sx, y = field_ymax - v1 * sy;
    const double L = std::hypot(h1 - h0, v1 - v0);
    // In a 400 by 400 picture at amount 0.5, a drag from (100, 200) to (200, 200) has L 100, so
    // the radius is 200 pixels or 0.5 and the centre is x 0.5. The shift is (0.25 - 0.5) * 0.5, or
    // -0.125. The horizontal scale serves for both axes because the two scales are equal.
    const double radius = L / amount * sx;
    // A click without movement has no length and makes no field.
    if (radius == 0) return false;
    *out = field_of(type, x, y, (x0 - x) * amount, (y0 - y) * amount, radius);
    return true;
}

namespace {

struct ImageWarpRun {
    picture* source = nullptr;  // sampled directly (the preview), else the undo copy
    canvas* undo_of = nullptr;
    Rect rect{0, 0, 0, 0};      // the target's rectangle, which field space spans
    bool canvas_target = true;
};

// The pixel that field-space point (x, y) shows once the fields moved it; own is the pixel it
// replaces, which keeps it when the fields give no answer.
UInt32 image_warp_pixel(const ImageWarpRun& w, double x, double y, UInt32 own) {
    const long ncols = w.rect.right - w.rect.left, nrows = w.rect.bottom - w.rect.top;
    double xo = 0, yo = 0;
    // A pixel no field reaches is returned as it is rather than resampled, so the picture outside
    // the circles does not change at all.
    if (!total_vector_transform(x, y, &xo, &yo)) return own;
    // A point carried out of the target shows white. The canvas keeps its mask byte, while a
    // layer's pixel becomes opaque white.
    if (xo < field_xoff || xo >= field_xmax || yo < field_yoff || yo >= field_ymax)
        return w.canvas_target ? (own & 0xFF000000u) | 0x00FFFFFFu : 0xFFFFFFFFu;
    const double col = (xo - field_xoff) * ncols / field_d_width;
    const double rw = (field_ymax - yo) * nrows / field_d_height;
    // Places the sample half a pixel in (32768) and rounds to the nearest 16.16 step. In a square
    // 400 pixels wide, xo 0.375 is column 150, which gives 9863168 from the left edge.
    const long sxp = long(w.rect.left) * 65536 + 32768 + long(col * 65536 + 0.5);
    const long syp = long(w.rect.top) * 65536 + 32768 + long(rw * 65536 + 0.5);
    const UInt32 s = w.undo_of ? pb_get_tmap_undo(w.undo_of, sxp, syp) : pb_get_tmap_alpha(w.source, sxp, syp);
    return w.canvas_target ? (own & 0xFF000000u) | (s & 0x00FFFFFFu) : s;
}

// Row callback for effect_rows. Each column's position is multiplied out from the target's left
// edge, so it does not depend on where the piece of row begins, and y is the same for the whole
// piece.
void image_warp_row(const void* context, UInt32* row, long count, short v, short h) {
    const ImageWarpRun& w = *static_cast<const ImageWarpRun*>(context);
    const long ncols = w.rect.right - w.rect.left, nrows = w.rect.bottom - w.rect.top;
    if (ncols <= 0 || nrows <= 0) return;
    const double sx = field_d_width / ncols, sy = field_d_height / nrows;
    const double y = field_ymax - double(v - w.rect.top) * sy;
    for (long i = 0; i < count; ++i)
        row[i] = image_warp_pixel(w, field_xoff + double(h - w.rect.left + i) * sx, y, row[i]);
}

// Where the whole rectangle is drawn in a preview of pw × ph pixels: fitted, its sides kept in
// proportion, and centred across the other way.
Rect fitted_preview(const ImageWarpRun& w, short pw, short ph) {
    const long ncols = w.rect.right - w.rect.left, nrows = w.rect.bottom - w.rect.top;
    if (ncols <= 0 || nrows <= 0 || pw <= 0 || ph <= 0) return Rect{0, 0, 0, 0};
    // Compares the proportions by cross multiplication, which avoids fractions. A 400 by 200
    // picture in a 100 by 100 preview gives 40000 against 20000, so it takes the full width, with
    // height 50 and top 25. The minimum of 1 keeps a very thin picture visible.
    if (ncols * ph <= nrows * pw) {
        const short fw = short(std::max<long>(1, ncols * ph / nrows)), left = short((pw - fw + 1) / 2);
        return Rect{0, left, ph, short(left + fw)};
    }
    const short fh = short(std::max<long>(1, nrows * pw / ncols)), top = short((ph - fh + 1) / 2);
    return Rect{top, 0, short(top + fh), pw};
}

// The preview: the whole rectangle fitted into the visible part's pixels, white around it.
void image_warp_preview_rows(picture* p, const Rect& visible, const ImageWarpRun& w) {
    UInt32* dst = preview_write_start();
    if (!dst) return;
    const short pw = short(visible.right - visible.left), ph = short(visible.bottom - visible.top);
    const Rect f = fitted_preview(w, pw, ph);
    const long ncols = w.rect.right - w.rect.left, nrows = w.rect.bottom - w.rect.top;
    const short fw = short(f.right - f.left), fh = short(f.bottom - f.top);
    if (fw <= 0 || fh <= 0) {
        preview_write_end(dst, 0);
        return;
    }
    // The steps here are per preview pixel, not per picture pixel. Since fields are kept in field
    // space, the same list draws the small preview and the full picture.
    const double sx = field_d_width / fw, sy = field_d_height / fh;
    for (short r = 0; r < ph; ++r) {
        for (short c = 0; c < pw; ++c) {
            if (r < f.top || r >= f.bottom || c < f.left || c >= f.right) {
                dst[c] = 0xFFFFFFFFu;
                continue;
            }
            UInt32 own = 0;
            RIP_pb_get(p->pd, short(w.rect.top + (r - f.top) * nrows / fh),
                       short(w.rect.left + (c - f.left) * ncols / fw), 1, &own);
            dst[c] = image_warp_pixel(w, field_xoff + double(c - f.left) * sx, field_ymax - double(r - f.top) * sy, own);
        }
        dst += preview_write_next_scan(dst, pw);
    }
    preview_write_end(dst, ph);
}

// Unlike Quick Warp, this hands the caller's masked flag on, as Image Warp accepts a canvas with a
// selection.
void image_warp_rows(picture* target, const Rect& rect, bool masked, bool preview, const ImageWarpRun& w) {
    EffectRule rule;
    rule.context = &w;
    rule.apply_at = image_warp_row;
    rule.honours_masks = false;
    effect_rows(target, rect, masked, preview, kImageWarpTitle, rule);
}

enum : short { kAmountItem = 4, kFirstFieldType = 5 };
SInt32 local_amount = 0;
EffectSliderRow gAmountRow[1];
bool gAmountMade = false;
short kept_func = 1;
double kept_amount = 0.5;
// Filled by field_dialog before the dialog opens. Besides the preview, warp_press uses its
// rectangle to turn pointer positions into picture pixels.
ImageWarpRun gWarpPreview;

void check_field_type(DialogRef d) {
    for (short i = 0; i < 3; ++i) {
        ControlRef c = nullptr;
        if (GetDialogItemAsControl(d, short(kFirstFieldType + i), &c) == noErr && c) SetControlValue(c, i == vfield_func);
    }
}

// A drag in the preview: from the press to the release, the field's circle followed; on the
// release a field is made from the press to the release point, in picture pixels.
bool warp_press(DialogRef d, const EventRecord& e) {
    // The slider's lowest setting is stored as 0.001, so at that setting presses draw nothing.
    if (field_amount <= 0.001) return false;
    const PreviewState s = preview_state();
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    preview_clip_rect(&p, &visible, false);
    if (!p) return false;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    // The pointer is read and the circle drawn in the dialog's coordinates. The former port is put
    // back before any of the later returns.
    SetPortDialogPort(d);
    Point start = e.where;
    GlobalToLocal(&start);
    Point last = start;
    // The field's reach follows the pointer, the circle drawn before taken away.
    Rect circle{0, 0, 0, 0};
    bool drawn = false;
    while (StillDown()) {
        Point now{0, 0};
        GetMouse(&now);
        if (!drawn || now.h != last.h || now.v != last.v) {
            // The circle is drawn by inverting, so drawing the same rectangle again removes it.
            // This must happen before circle is replaced, or the old outline stays on the screen.
            if (drawn) draw_field_drag_circle(circle);
            circle = field_drag_circle(start, now, field_amount);
            draw_field_drag_circle(circle);
            drawn = true;
        }
        last = now;
    }
    if (drawn) draw_field_drag_circle(circle);
    Point release{0, 0};
    GetMouse(&release);
    // A reading of (0, 0) is not taken as the release point. The last position followed in the
    // loop stands instead.
    if (release.h != 0 || release.v != 0) last = release;
    SetPort(saved);
    // The preview shows the whole picture fitted: its points are taken back to picture pixels.
    const short ncols = short(gWarpPreview.rect.right - gWarpPreview.rect.left);
    const short nrows = short(gWarpPreview.rect.bottom - gWarpPreview.rect.top);
    const Rect fit = fitted_preview(gWarpPreview, short(visible.right - visible.left), short(visible.bottom - visible.top));
    const double fw = fit.right - fit.left, fh = fit.bottom - fit.top;
    if (fw <= 0 || fh <= 0) return true;
    // Takes off the preview's corner and the margin of the fitted picture, then scales. With 400
    // picture columns shown in 100 pixels, a point 25 pixels inside the fitted picture is column
    // 100. The fit must be computed from the same sizes as in image_warp_preview_rows.
    const double h0 = (start.h - s.rect.left - fit.left) * ncols / fw, v0 = (start.v - s.rect.top - fit.top) * nrows / fh;
    const double h1 = (last.h - s.rect.left - fit.left) * ncols / fw, v1 = (last.v - s.rect.top - fit.top) * nrows / fh;
    warp_field f;
    // The press counts as handled even when it makes no field.
    if (!field_from_drag(h0, v0, h1, v1, ncols, nrows, field_amount, vfield_func, &f)) return true;
    fields.push_back(f);
    preview_inval();
    return true;
}

const EffectDialog kWarpDialog = [] {
    EffectDialog e;
    e.id = kImageWarpDialog;
    e.preview_item = 3;
    // Its preview is where the fields are drawn: without it nothing can be applied.
    e.no_preview_alert = kNoMemory;
    e.fill = [](DialogRef d) {
        local_amount = effect_fixed(field_amount);
        gAmountRow[0] = EffectSliderRow{};
        gAmountRow[0].item = kAmountItem, gAmountRow[0].label = kAmountLabel;
        gAmountRow[0].min = 0, gAmountRow[0].max = 0x10000, gAmountRow[0].step = 256;
        gAmountRow[0].copy = &local_amount, gAmountRow[0].percent = true;
        gAmountMade = effect_make_sliders(d, gAmountRow, 1);
        check_field_type(d);
    };
    // Cancel brings back the type and the amount. The fields drawn meanwhile are cleared by
    // field_dialog.
    e.keep = [] { kept_func = vfield_func, kept_amount = field_amount; };
    e.restore = [] { vfield_func = kept_func, field_amount = kept_amount; };
    e.item = [](DialogRef d, short item) {
        if (item == kAmountItem) {
            if (!effect_slider_item(d, gAmountRow, 1, item)) return false;
            // The floor keeps the amount above zero, by which field_from_drag divides. A change
            // affects later drags only, because a finished field holds its own type, shift and
            // radius.
            field_amount = std::max(0.001, local_amount / 65536.0);
            return false;
        }
        if (item >= kFirstFieldType && item < kFirstFieldType + 3) {
            vfield_func = short(item - kFirstFieldType);
            check_field_type(d);
        }
        return false;
    };
    e.accept = [](DialogRef) {
        field_amount = std::max(0.001, local_amount / 65536.0);
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool) {
        gWarpPreview.source = p;
        gWarpPreview.undo_of = nullptr;
        image_warp_preview_rows(p, visible, gWarpPreview);
    };
    e.closing = [](DialogRef) { effect_dispose_sliders(gAmountRow, 1); };
    e.ready = [] { return gAmountMade; };
    e.preview_press = warp_press;
    return e;
}();

}  // namespace

// The circle is centred on the pointer with the radius field_from_drag will use, length over
// amount. A drag of 30 across and 40 down at amount 0.5 has length 50 and radius 100. The cap of
// 16000 limits what is added to the 16-bit coordinates, and an amount that is not positive gives
// an empty rectangle.
Rect field_drag_circle(Point press, Point now, double amount) {
    if (!(amount > 0)) return Rect{now.v, now.h, now.v, now.h};
    const double length = std::hypot(double(now.h) - press.h, double(now.v) - press.v);
    const long r = long(std::min(length / amount + 0.5, 16000.0));
    return Rect{short(now.v - r), short(now.h - r), short(now.v + r), short(now.h + r)};
}

// Draws by exclusive or, so a second call with the same rectangle takes the circle away again. The
// port's pen state is restored afterwards.
void draw_field_drag_circle(const Rect& circle) {
    if (EmptyRect(&circle)) return;
    PenState kept;
    GetPenState(&kept);
    Pattern grey;
    PenNormal();
    PenMode(patXor);
    PenPat(GetQDGlobalsGray(&grey));
    FrameOval(&circle);
    SetPenState(&kept);
}

void image_warp_preview(picture* p, const Rect& whole, const Rect& visible, bool canvas_target) {
    ImageWarpRun w;
    w.source = p;
    w.rect = whole;
    w.canvas_target = canvas_target;
    image_warp_preview_rows(p, visible, w);
}

// For playback the caller has already put the token's fields in the list. Otherwise the list
// starts empty and the dialog fills it. Every exit after a target has been found leaves the list
// empty, so no field carries over into the next run.
void field_dialog(bool played_back) {
    EffectRun run;
    if (!effect_target(run, played_back)) return;
    run.channel = run.mask_byte = false;
    if (run.to_layer) {
        run.rect = {0, 0, run.target->height, run.target->width};
        run.masked = false;
    }
    const short ncols = short(run.rect.right - run.rect.left), nrows = short(run.rect.bottom - run.rect.top);
    // Comes before the dialog because drags are converted to fields through these spans, and the
    // final rows must use the same ones.
    set_field_space(ncols, nrows);
    if (!played_back) {
        fields.clear();
        gWarpPreview = ImageWarpRun{};
        gWarpPreview.rect = run.rect;
        gWarpPreview.canvas_target = !run.to_layer;
        if (!run_effect_dialog(kWarpDialog, run)) {
            fields.clear();
            return;
        }
        // The run warps by the values its token stores, so that playing it back gives the
        // same pixels.
        for (warp_field& f : fields) {
            // pack_field sets the type to 1, so the drawn type is set aside and put back.
            const short type = f.type;
            f = pack_field(to_two_thirty(f.x), to_two_thirty(f.y), to_two_thirty(f.dx), to_two_thirty(f.dy),
                           to_two_thirty(f.radius));
            f.type = type;
        }
    }
    ImageWarpRun w;
    w.rect = run.rect;
    w.canvas_target = !run.to_layer;
    layer* copy = nullptr;
    if (run.to_layer) {
        // The copy has to be taken before the rows change. Otherwise later pixels would sample
        // ones that are already warped.
        copy = copy_of_layer(run.target);
        if (!copy) {
            fields.clear();
            return;
        }
        w.source = copy;
    } else {
        w.undo_of = run.doc;
    }
    aborted = false;
    effect_open_undo(run, kImageWarpToken, false);
    undo_stack_entry* e = newest_entry(&run.doc->undo_queue);
    // The canvas is sampled from this undo entry, so without it no row may be touched.
    if (!e || e->name_token != kImageWarpToken) {
        dispose_picture_scrap(copy);
        if (effect_services().stop_alert) effect_services().stop_alert(kStopLists, kUndoMissing);
        fields.clear();
        return;
    }
    image_warp_rows(run.target, run.rect, run.masked, false, w);
    dispose_picture_scrap(copy);
    if (aborted) {
        aborted = false;
        fields.clear();
        return;
    }
    // A layer's outline paths no longer fit the pixels the fields moved: its own mask bytes
    // stand for its outline, over the whole layer.
    if (run.to_layer) {
        free_frisket_queue(&run.target->friskets);
        run.target->mask_rect = {0, 0, run.target->height, run.target->width};
        run.target->selection_flags[kSelMaskWithoutPaths] = 1;
    }
    run.doc_rect = {0, 0, run.doc->height, run.doc->width};
    // The list is emptied after this call, since rec_image_warp takes the fields from it.
    effect_finish(run, rec_image_warp);
    fields.clear();
}

void rec_image_warp() {
    const token_writer w{nullptr};
    // The count stops at 255, the most the text form accepts. Each field takes 22 bytes, a 2-byte
    // type and five 4-byte values, so three fields give a length of 10 + 66 = 76.
    const short n = short(std::min<size_t>(fields.size(), 255));
    w.header(kImageWarpToken, 10 + 22 * n);
    w.s16(n);
    for (short i = 0; i < n; ++i) {
        const warp_field& f = fields[size_t(i)];
        w.s16(f.type);
        for (double v : {f.x, f.y, f.dx, f.dy, f.radius}) w.s32(to_two_thirty(v));
    }
}

// The text form is a heading with the count, one vector_field line per field and a closing line.
// The token holds the same values in the same order. Converting to text, playing and listing
// elements share one reading loop, as all three walk the token alike.
bool proc_image_warp(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("image_warp", proc_image_warp);
            register_token(kImageWarpToken, proc_image_warp, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            short n = 0;
            if (!text || !kw_short(text, "fields", &n, 0, 255) || !assure_eol(text)) return false;
            // Lines are collected here first. The token is written only after the closing line has
            // been found, so an error in any line leaves nothing behind.
            std::vector<std::pair<short, std::array<SInt32, 5>>> read;
            char buffer[258];
            for (short i = 0; i < n; ++i) {
                char* line = buffer;
                short type = 0;
                double v[5] = {0};
                if (!continuation_line(&line, buffer, "vector_field")) return false;
                if (!kw_short(&line, "type", &type, 0, 255) ||
                    !kw_double(&line, "x", &v[0], -1, 2) || !kw_double(&line, "y", &v[1], -1, 2) ||
                    !kw_double(&line, "dx", &v[2], -2, 2) || !kw_double(&line, "dy", &v[3], -2, 2) ||
                    !kw_double(&line, "radius", &v[4], 0, 3) || !assure_eol(&line))
                    return false;
                std::array<SInt32, 5> fixed{};
                for (int k = 0; k < 5; ++k) fixed[size_t(k)] = to_two_thirty(v[k]);
                read.emplace_back(type, fixed);
            }
            char* line = buffer;
            if (!continuation_line(&line, buffer, "end_image_warp")) return false;
            const token_writer w{c};
            w.header(kImageWarpToken, 10 + 22 * n);
            w.s16(n);
            for (const auto& [type, values] : read) {
                w.s16(type);
                for (SInt32 v : values) w.s32(v);
            }
            return true;
        }
        case kScriptTokenToText:
        case kScriptPlay:
        case kScriptListElements: {
            if (!h || !token_has_data(h, 2)) return false;
            short n = 0;
            if (!read_bytes(c, &n, 2, kElementShorts)) return false;
            // The count never claims more fields than the token holds.
            if (n < 0 || SInt32(n) > (h->length - 10) / 22) return false;
            // The count has just been read, so its own place is two bytes back.
            if (mode == kScriptListElements) add_sl_short(148, get_session_offset(c) - 2, 1, 255);
            std::vector<warp_field> got;
            char line[220];
            if (mode == kScriptTokenToText) {
                std::snprintf(line, sizeof line, "image_warp fields %d\n", n);
                script_output(line);
            }
            for (short i = 0; i < n; ++i) {
                short type = 0;
                SInt32 v[5] = {0};
                if (mode == kScriptListElements) add_sl_radio_buttons(149, get_session_offset(c), 3);
                if (!read_bytes(c, &type, 2, kElementShorts)) return false;
                for (int k = 0; k < 5; ++k) {
                    // The values are 2.30 fractions, edited as such over 0 ... 1.
                    if (mode == kScriptListElements)
                        add_sl_Fract(short(152 + k), get_session_offset(c), 0, 0x40000000);
                    if (!read_bytes(c, &v[k], 4, kElementLongs)) return false;
                }
                if (mode == kScriptTokenToText) {
                    std::snprintf(line, sizeof line,
                                  "  vector_field type %d x %7.5f y %7.5f dx %7.5f dy %7.5f radius %7.5f\n", type,
                                  v[0] / kTwoThirty, v[1] / kTwoThirty, v[2] / kTwoThirty, v[3] / kTwoThirty,
                                  v[4] / kTwoThirty);
                    script_output(line);
                }
                // The derived values are computed on reading, and the type from the token replaces
                // the one pack_field sets.
                warp_field f = pack_field(v[0], v[1], v[2], v[3], v[4]);
                f.type = type;
                got.push_back(f);
            }
            if (mode == kScriptTokenToText) script_output("end_image_warp\n");
            if (mode != kScriptPlay) return true;
            // Only the three falloffs are fields; a token naming another is refused.
            for (const warp_field& f : got)
                if (f.type < 0 || f.type > 2) return false;
            // The shared list is replaced only once the whole token has been read and checked, so
            // a refused token leaves it as it was.
            fields = std::move(got);
            field_dialog(true);
            return true;
        }
        default:
            return true;
    }
}

// The number passed must match the length of the array.
void install_warps() {
    static const script_handler handlers[] = {proc_quick_warp, proc_image_warp};
    add_script_handlers(handlers, 2);
}
