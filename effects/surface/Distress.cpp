/*
 * Turns a rectangle of a picture into a hard-edged, textured rendering of its luminance, and runs
 * that effect from a dialog or a script. distress_rect does the pixel work for both the dialog's
 * preview and the final run, taking its settings from file-wide parameters rather than arguments.
 * The dialog edits fixed-point copies of them, which must be converted back before a render can
 * see a change. do_distress wraps a run in an undo record and finishes with rec_distress, which
 * writes the same parameters as a token. proc_distress converts between token and text, and plays
 * a token by loading the parameters and calling do_distress.
 */
#include "effects/surface/Distress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/undo/UndoPerform.h"
#include "effects/colour/VariationSources.h"
#include "effects/filters/FloatKernels.h"
#include "effects/filters/PictureOps.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "platform/ui/Menus.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// The working settings, shared by the dialog, script playback and recording. They keep their
// values between runs, so a played token also changes what the next dialog starts from.
float edge_size = 12.0f, edge_amount = 0.5f, smoothing = 3.0f, variance = 0.6f, threshold = 0.5f;
// Chooses the texture: 1 is the grain, 2 the clone source's luminance. With another value
// distress_rect adds no texture.
short di_using = 1;

namespace {

enum : short { kPreviewItem = 3, kEdgeSizeItem = 4, kEdgeAmountItem = 5, kSmoothingItem = 6, kVarianceItem = 7,
               kThresholdItem = 8, kUsingLabel = 9, kUsingItem = 10 };
enum : short { kEdgeSizeLabel = 169, kEdgeAmountLabel = 170, kSmoothingLabel = 160, kVarianceLabel = 161,
               kThresholdLabel = 162 };
enum : short { kGeneralMessages = 1, kNoMemory = 11, kFilteringTitle = 609 };
enum : short { kEdgeSizeList = 476, kEdgeAmountList = 477, kSmoothingList = 461, kVarianceList = 462,
               kThresholdList = 463 };
// The payload takes 22 of these bytes: five four-byte floats and a two-byte short. read_payload
// refuses a token of another length, so a new field has to change this number along with the
// reader and the writer.
constexpr SInt32 kTokenLength = 30;

// Set by do_distress before the dialog opens, because di_preview_update has no run at hand to ask
// about the selection.
bool di_use_mask = false;

// Does nothing when the host has installed no alert service.
void alert(short list, short index) {
    if (effect_services().stop_alert) effect_services().stop_alert(list, index);
}

// A NaN or an infinity of either sign becomes the low end, not the nearer one; std::clamp alone
// would let a NaN through.
float finite_in(float v, float low, float high) { return std::isfinite(v) ? std::clamp(v, low, high) : low; }

// Every parameter held to what the pipeline can take.
struct Held {
    float edge_size, edge_amount, smoothing, variance, threshold;
};
Held held() {
    return {finite_in(edge_size, 0, 100), finite_in(edge_amount, 0, 100), finite_in(smoothing, 0, 100),
            finite_in(variance, 0, 2), finite_in(threshold, 0, 3)};
}

}  // namespace

void distress_rect(picture* target, const Rect* rect, bool masked, bool preview) {
    if (!target || !rect || !target->pd.valid()) return;
    const short n = short(rect->right - rect->left), height = short(rect->bottom - rect->top);
    if (n <= 0 || height <= 0) return;
    const Held p = held();
    // With a zero amount the highpass is skipped, and with it the third plane, which no other
    // stage uses.
    const bool edges = p.edge_amount != 0;
    // The planes are as large as the whole target so that they can be addressed in its own
    // coordinates, while the row buffers below are only as wide as the rectangle.
    picture_database A, B, C;
    picture_database::new_database(A, target, target->width, target->height, 0xFF000000u, 0, false, 0, 0);
    picture_database::new_database(B, target, target->width, target->height, 0xFF000000u, 0, false, 0, 0);
    if (edges) picture_database::new_database(C, target, target->width, target->height, 0xFF000000u, 0, false, 0, 0);
    std::unique_ptr<UInt8[]> grain(new (std::nothrow) UInt8[size_t(n)]);
    std::unique_ptr<UInt32[]> fresh(new (std::nothrow) UInt32[size_t(n)]);
    std::unique_ptr<UInt32[]> old(new (std::nothrow) UInt32[size_t(n)]);
    // The buffers come from nothrow new, so a failure shows up as null here. This is tested before
    // plane_run_start, so that no run is left open without its plane_run_end.
    if (!A.valid() || !B.valid() || (edges && !C.valid()) || !grain || !fresh || !old) {
        alert(kGeneralMessages, kNoMemory);
        return;
    }
    FracProc progress = nullptr;
    UInt32* dst = nullptr;
    if (!plane_run_start(preview, kFilteringTitle, &progress, &dst)) return;
    wk_offset = 0.0f;
    // One equal share of the progress bar per stage: copy, luminance, highpass, soften, texture,
    // threshold and write-back make seven, or six without the highpass. A stage added or removed
    // has to change these fractions.
    wk_stepfactor = edges ? 1.0f / 7.0f : 1.0f / 6.0f;
    copy_database(target->pd, A, rect, progress);
    wk_offset += wk_stepfactor;
    convert_to_luminance(A, rect, progress);
    wk_offset += wk_stepfactor;
    if (edges) {
        CFloatDatabase high;
        high.Highpass(A, B, C, rect, p.edge_size, p.edge_amount, progress);
        wk_offset += wk_stepfactor;
    }
    {
        CFloatDatabase soft;
        soft.Soften(A, B, rect, p.smoothing, progress);
        wk_offset += wk_stepfactor;
    }
    // The texture: the grain or the clone source's luminance, scaled by the variance.
    VariationSource source;
    source.kind = di_using == 1 ? kVaryGrain : di_using == 2 ? kVaryCloneLuminance : 0;
    if (source.kind) {
        std::vector<float> values(static_cast<size_t>(n));
        // A texture byte of 255 adds the full variance. At a variance of 0.6, a byte of 128 adds
        // 128 * 0.6 / 255, about 0.3.
        const float scale = p.variance / 255.0f;
        for (short r = rect->top; r < rect->bottom; ++r) {
            RIP_pb_get(A, r, rect->left, n, fresh.get());
            // The plane's 32-bit cells hold floats at this stage, so the bits are copied across
            // unchanged; a numeric conversion from UInt32 would give wrong values.
            std::memcpy(values.data(), fresh.get(), size_t(n) * 4);
            RIP_pb_get(target->pd, r, rect->left, n, old.get());
            variation_row(source, target, r, rect->left, n, old.get(), grain.get());
            for (short x = 0; x < n; ++x) values[size_t(x)] += float(grain[x]) * scale;
            std::memcpy(fresh.get(), values.data(), size_t(n) * 4);
            RIP_pb_put(A, r, rect->left, n, fresh.get());
            if (progress) progress(float(r - rect->top) / float(height));
        }
    }
    wk_offset += wk_stepfactor;
    // The texture can raise a value by as much as the variance, so the cut rises with it. A
    // variance of 0.6 and a threshold of 0.5 give (1 + 0.6) * 0.5 = 0.8. The factor applies even
    // when no texture was added.
    convert_to_pixel(A, rect, (1.0f + p.variance) * p.threshold, progress);
    wk_offset += wk_stepfactor;
    put_plane_rows(A, target, rect, masked, &dst, fresh.get(), old.get(), progress);
    plane_run_end(preview, dst, height);
}

// --- The dialog

namespace {

// The sliders' copies of the settings in 16.16 fixed point, where 65536 stands for 1.0. The slider
// rows hold pointers to them, so they must outlive the dialog.
SInt32 local_edge_size = 0, local_edge_amount = 0, local_smoothing = 0, local_variance = 0, local_threshold = 0;
short local_using = 1;
EffectSliderRow gRows[5];
bool gSlidersMade = false;
bool gPopup = false;
// The settings as they stood when the dialog's keep callback ran, for restore to put back.
float kept[5] = {0, 0, 0, 0, 0};
short kept_using = 1;

// Dividing by 65536 undoes the fixed-point form: 32768 becomes 0.5.
void sliders_to_parameters() {
    edge_size = float(local_edge_size / 65536.0);
    edge_amount = float(local_edge_amount / 65536.0);
    smoothing = float(local_smoothing / 65536.0);
    variance = float(local_variance / 65536.0);
    threshold = float(local_threshold / 65536.0);
}

// The sliders' change callback. The parameters are refreshed first because distress_rect reads
// those and not the slider copies.
void di_preview_update() {
    sliders_to_parameters();
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(4);
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    preview_clip_rect(&p, &visible, false);
    if (p) distress_rect(p, &visible, di_use_mask, true);
    if (ds.set_cursor) ds.set_cursor(-1);
    draw_preview();
}

// The local copies are loaded before the sliders are made, since each row points at one of them.
void fill(DialogRef d) {
    local_edge_size = effect_fixed(edge_size);
    local_edge_amount = effect_fixed(edge_amount);
    local_smoothing = effect_fixed(smoothing);
    local_variance = effect_fixed(variance);
    local_threshold = effect_fixed(threshold);
    auto row = [](short item, short label, long min, long max, long step, SInt32* copy, bool percent) {
        EffectSliderRow r;
        r.item = item, r.label = label, r.min = min, r.max = max, r.step = step, r.copy = copy;
        r.percent = percent, r.change = di_preview_update;
        return r;
    };
    // Limits and steps are fixed point too: this slider runs from 1.0 to 100.0 in steps of about
    // 0.1.
    gRows[0] = row(kEdgeSizeItem, kEdgeSizeLabel, 0x10000, 100L << 16, 0x10000 / 10, &local_edge_size, false);
    // The slider covers 0 to 1, though the script's text form takes amounts up to 100.
    gRows[1] = row(kEdgeAmountItem, kEdgeAmountLabel, 0, 0x10000, 0x10000 / 100, &local_edge_amount, true);
    gRows[2] = row(kSmoothingItem, kSmoothingLabel, 0x10000, 100L << 16, 0x10000 / 10, &local_smoothing, false);
    gRows[3] = row(kVarianceItem, kVarianceLabel, 0, 2L << 16, 0x10000 / 256, &local_variance, true);
    gRows[4] = row(kThresholdItem, kThresholdLabel, 0, 3L << 16, 0x10000 / 256, &local_threshold, true);
    gSlidersMade = effect_make_sliders(d, gRows, 5);
    // The document's masks follow the grain and the clone source; a mask chosen gives no texture,
    // and one that is gone becomes the grain.
    local_using = di_using;
    const VariationServices& v = variation_services();
    const bool offered[2] = {true, v.clone_source_exists && v.clone_source_exists()};
    gPopup =
        effect_source_popup(d, kUsingItem, kUsingLabel, kDistressMenu, 2, &local_using, offered);
    // Copied back because the popup call was given a pointer to local_using and may have replaced
    // the choice.
    di_using = local_using;
}

// Returns true only when a setting was taken over into the parameters. The range test relies on
// the five slider items being numbered consecutively.
bool item(DialogRef d, short hit) {
    if (hit >= kEdgeSizeItem && hit <= kThresholdItem) {
        if (!effect_slider_item(d, gRows, 5, hit)) return false;
        sliders_to_parameters();
        return true;
    }
    if (hit == kUsingItem && gPopup) {
        if (!effect_source_respond()) return false;
        di_using = local_using;
        return true;
    }
    return false;
}

// The callbacks capture nothing and work on the variables above, so only one such dialog can be
// open at a time.
const EffectDialog kDialog = [] {
    EffectDialog e;
    e.id = kDistressDialog;
    e.preview_item = kPreviewItem;
    e.fill = fill;
    e.keep = [] {
        kept[0] = edge_size, kept[1] = edge_amount, kept[2] = smoothing, kept[3] = variance, kept[4] = threshold;
        kept_using = di_using;
    };
    e.restore = [] {
        edge_size = kept[0], edge_amount = kept[1], smoothing = kept[2], variance = kept[3], threshold = kept[4];
        di_using = kept_using;
    };
    e.item = item;
    e.accept = [](DialogRef) {
        sliders_to_parameters();
        di_using = local_using;
        return true;
    };
    // Renders from the parameters as they stand; item has already brought them up to date after a
    // slider or popup change.
    e.preview = [](picture* p, const Rect& visible, bool masked) { distress_rect(p, &visible, masked, true); };
    e.closing = [](DialogRef d) {
        effect_dispose_sliders(gRows, 5);
        if (effect_services().popup_terminate) effect_services().popup_terminate(d);
        gPopup = false;
    };
    e.ready = [] { return gSlidersMade; };
    return e;
}();

}  // namespace

void do_distress(short played_back) {
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    di_use_mask = run.masked;
    if (!played_back && !run_effect_dialog(kDialog, run)) return;
    // Cleared after the dialog, so that a stop during a preview does not count against the real
    // run.
    aborted = false;
    // The record has to be open before any pixel is written, because the undo below relies on it
    // to take back a stopped run.
    effect_open_undo(run, kDistressToken);
    distress_rect(run.target, &run.rect, di_use_mask, false);
    if (aborted) {
        // The steps ran to their end; the whole run goes back.
        aborted = false;
        undo(true);
        return;
    }
    effect_finish(run, rec_distress);
}

// --- Script form

namespace {

struct Payload {
    float edge_size, edge_amount, smoothing, variance, threshold;
    short using_;
};

// Fields are read in the order write_payload puts them. On a short read p may be partly filled, so
// callers drop it when this returns false.
bool read_payload(session_channel* c, token_header* h, Payload& p) {
    if (!h || h->length != kTokenLength) return token_has_data(nullptr, 0);
    float* f[5] = {&p.edge_size, &p.edge_amount, &p.smoothing, &p.variance, &p.threshold};
    for (float* v : f)
        if (session_get_bytes(c, reinterpret_cast<char*>(v), 4, kElementFraction) != 0) return false;
    return session_get_bytes(c, reinterpret_cast<char*>(&p.using_), 2, kElementShorts) == 0;
}

void write_payload(session_channel* c, const Payload& p) {
    const token_writer w{c};
    w.header(kDistressToken, kTokenLength);
    for (float v : {p.edge_size, p.edge_amount, p.smoothing, p.variance, p.threshold}) w.put(&v, 4, kElementFraction);
    w.s16(p.using_);
}

}  // namespace

// Records the parameters as they are at the time of the call, with a null channel in place of a
// session's own.
void rec_distress() { write_payload(nullptr, {edge_size, edge_amount, smoothing, variance, threshold, di_using}); }

bool proc_distress(short mode, session_channel* c, token_header* h, char** text, bool) {
    Payload p{};
    switch (mode) {
        case kScriptRegister:
            register_keyword("distress", proc_distress);
            register_token(kDistressToken, proc_distress, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            double es = 0, ea = 0, sm = 0, va = 0, th = 0;
            // Keywords are taken in this fixed order, the same one the token-to-text line prints,
            // so that text reads back. Nothing is written to the channel until the whole line has
            // parsed.
            if (!text || !kw_double(text, "edge_size", &es, 0, 100) || !kw_double(text, "edge_amount", &ea, 0, 100) ||
                !kw_double(text, "smoothing", &sm, 0, 100) || !kw_double(text, "variance", &va, 0, 2) ||
                !kw_double(text, "threshold", &th, 0, 3) || !kw_short(text, "using", &p.using_, 1, 2) ||
                !assure_eol(text))
                return false;
            p.edge_size = float(es), p.edge_amount = float(ea), p.smoothing = float(sm);
            p.variance = float(va), p.threshold = float(th);
            write_payload(c, p);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_payload(c, h, p)) return false;
            char line[256];
            std::snprintf(line, sizeof line,
                          "distress edge_size %8.5f edge_amount %8.5f smoothing %8.5f variance %8.5f threshold %8.5f "
                          "using %d\n",
                          double(p.edge_size), double(p.edge_amount), double(p.smoothing), double(p.variance),
                          double(p.threshold), int(p.using_));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_payload(c, h, p)) return false;
            // A token's values are held to the ranges of the text form.
            edge_size = finite_in(p.edge_size, 0, 100);
            edge_amount = finite_in(p.edge_amount, 0, 100);
            smoothing = finite_in(p.smoothing, 0, 100);
            variance = finite_in(p.variance, 0, 2);
            threshold = finite_in(p.threshold, 0, 3);
            // The source is not clamped like the others; a value other than 1 or 2 plays without
            // texture.
            di_using = p.using_;
            // Played back, so no dialog opens and the values just loaded are used directly.
            do_distress(1);
            return true;
        case kScriptListElements: {
            if (!h) return false;
            float f = 0;
            short s = 0;
            const struct {
                short label;
                float high, step;
                short form;
            } rows[5] = {{kEdgeSizeList, 100, 0.1f, 3}, {kEdgeAmountList, 1, 0.01f, 0}, {kSmoothingList, 100, 0.1f, 3},
                         {kVarianceList, 2, 0.003f, 0}, {kThresholdList, 3, 0.003f, 0}};
            // The rows must follow the payload's order. Each element is given the channel offset
            // before its value is read, so it refers to that value; the read then moves on to the
            // next.
            for (const auto& r : rows) {
                add_sl_slider_float(r.label, get_session_offset(c), 0, r.high, r.step, r.form);
                if (session_get_bytes(c, reinterpret_cast<char*>(&f), 4, kElementFraction) != 0) return false;
            }
            add_sl_popup(kDistressMenu, get_session_offset(c), 0);
            return session_get_bytes(c, reinterpret_cast<char*>(&s), 2, kElementShorts) == 0;
        }
        default: return true;
    }
}

void install_distress() {
    static const script_handler handlers[] = {proc_distress};
    add_script_handlers(handlers, 1);
}
