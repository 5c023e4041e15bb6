/*
 * Recolours pixels by luminance through the current gradient's sample table, once as a filter with
 * a bias dialog and once as a plain row loop. Both commands fetch the table through current_table
 * and map rows with express_pixels; the biased one goes through effect_rows, which serves the
 * preview and the final run alike. The dialog edits a 16.16 slider value, and take_slider copies
 * it to ei_thresh1, which the run, the recorder and the next opening of the dialog read. Playback
 * sets ei_thresh1 itself and skips the dialog. The undo step is opened before the first pixel is
 * written.
 */
#include "materials/GradientExpress.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/ObeyFrisket.h"
#include "effects/preview/DialogPreview.h"
#include "materials/Gradient.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

double ei_thresh1 = 0;
bool ei_use_mask = false;

namespace {

enum : short { kProgressTitle = 112, kBiasLabel = 101, kBiasListLabel = 134 };
// The header and the bias in its twelve-byte stored form.
constexpr SInt32 kNewTokenLength = 20;
// 256 in 16.16, a bias of 1/256: the same step as the script list's slider below.
constexpr long kSliderStep = 0x10000 / 256;

// What map_row needs, passed through the rule's untyped context. The table is borrowed, not owned.
struct Mapping {
    const UInt32* table = nullptr;
    SInt32 bias = 0;
};

void map_row(const void* context, UInt32* row, long count, bool) {
    const auto& m = *static_cast<const Mapping*>(context);
    express_pixels(m.table, m.bias, row, count);
}

// The sample table brought up to date; a document without a gradient gets the two-colour one.
const UInt32* current_table() {
    // The first call may leave no gradient, hence the second test; callers must handle null.
    if (!global_ramp) init_global_ramp();
    if (!global_ramp) return nullptr;
    test_update_ramp();
    return sample_ramp_table();
}

}  // namespace

// 0.25 gives 16384 and 1 gives 65536. The latter is not 0, so express_index takes its cyclic
// branch: white lands on entry 0 instead of 4096, while the darker tones stay where they were.
SInt32 express_bias(double bias) { return SInt32(std::trunc(bias * 65536.0 + 0.5)); }

void express_pixels(const UInt32* table, SInt32 b, UInt32* row, long count) {
    // Without a bias white has the fraction 65536 and reads entry 4096, the table's last needed
    // one. With a bias of 0.25 it becomes (65536 + 16384) & 0xFFFF = 16384 and reads entry 1024.
    for (long i = 0; i < count; ++i) row[i] = (row[i] & 0xFF000000u) | (table[express_index(row[i], b)] & 0x00FFFFFFu);
}

RowsEnd grad_express(picture* p, const Rect& rect, bool use_mask, double bias, bool preview) {
    Mapping m;
    m.table = current_table();
    // Done also answers a missing picture or table, so do_grad_express tests for the table itself
    // before it opens an undo step.
    if (!p || !m.table) return RowsEnd::Done;
    m.bias = express_bias(bias);
    EffectRule rule;
    rule.apply = map_row;
    // m is a local, so the rule must not outlive this call.
    rule.context = &m;
    // Only the colours change, whatever channel or mask is selected.
    rule.honours_masks = false;
    return effect_rows(p, rect, use_mask, preview, kProgressTitle, rule);
}

// --- The dialog

namespace {

// The slider's value in 16.16; ei_thresh1 follows it only through take_slider. kept_thresh1 holds
// the bias from before the dialog so that it can be put back, and slider_made carries the result
// of fill to ready.
SInt32 local_thresh1 = 0;
double kept_thresh1 = 0;
bool slider_made = false;

void take_slider() { ei_thresh1 = effect_unfixed(local_thresh1); }

// While the slider is dragged the preview follows at once.
void preview_update() {
    take_slider();
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(4);
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    preview_clip_rect(&p, &visible, false);
    if (p) grad_express(p, visible, ei_use_mask, ei_thresh1, true);
    if (ds.set_cursor) ds.set_cursor(-1);
    draw_preview();
}

EffectSliderRow gRow{kExpressBiasItem, kBiasLabel, 0, 0x10000, kSliderStep, &local_thresh1, true, preview_update};

const EffectDialog kDialogSpec = [] {
    EffectDialog e;
    e.id = kExpressDialog;
    e.preview_item = kExpressPreviewItem;
    e.fill = [](DialogRef d) {
        local_thresh1 = express_bias(ei_thresh1);
        slider_made = effect_make_sliders(d, &gRow, 1);
    };
    e.keep = [] { kept_thresh1 = ei_thresh1; };
    e.restore = [] { ei_thresh1 = kept_thresh1; };
    e.item = [](DialogRef d, short item) {
        if (!effect_slider_item(d, &gRow, 1, item)) return false;
        take_slider();
        return true;
    };
    e.accept = [](DialogRef) {
        take_slider();
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool masked) { grad_express(p, visible, masked, ei_thresh1, true); };
    e.closing = [](DialogRef) { effect_dispose_sliders(&gRow, 1); };
    e.ready = [] { return slider_made; };
    return e;
}();

}  // namespace

void do_grad_express(bool from_script) {
    EffectRun run;
    if (!canvas::main_buffer || !effect_target(run, from_script)) return;
    // Set before the dialog runs, because preview_update reads it while the slider is dragged.
    ei_use_mask = run.masked;
    if (!current_table()) return;
    if (!from_script && !run_effect_dialog(kDialogSpec, run)) return;
    aborted = false;
    effect_open_undo(run, kNewExpressGradationToken);
    // A stopped run has undone its own rows, so the step is neither finished nor recorded. The
    // flag is cleared so that the stop does not carry over into later work.
    if (grad_express(run.target, run.rect, ei_use_mask, ei_thresh1, false) != RowsEnd::Done) {
        aborted = false;
        return;
    }
    effect_finish(run, rec_new_express_gradation);
}

void express_image_in_ramp() {
    const UInt32* table = current_table();
    EffectRun run;
    if (!table || !canvas::main_buffer || !effect_target(run, false, true)) return;
    const short width = short(run.rect.right - run.rect.left);
    // An empty rectangle still opens and closes a step and is recorded, as a run over pixels would
    // be.
    if (width <= 0 || run.rect.bottom <= run.rect.top) {
        effect_open_undo(run, kExpressInImageToken);
        effect_finish(run, rec_express_in_image);
        return;
    }
    // Both rows are allocated before the undo step opens, so that a lack of memory leaves no step
    // open. The second is needed only under a selection.
    std::unique_ptr<UInt32[]> row(new (std::nothrow) UInt32[size_t(width)]);
    std::unique_ptr<UInt32[]> old(run.masked ? new (std::nothrow) UInt32[size_t(width)] : nullptr);
    if (!row || (run.masked && !old)) return;
    aborted = false;
    effect_open_undo(run, kExpressInImageToken);
    const DocumentServices& ds = document_services();
    bool stopped = false;
    for (short r = run.rect.top; r < run.rect.bottom && !stopped; ++r) {
        RIP_pb_get(run.target->pd, r, run.rect.left, width, row.get());
        // express_pixels works in place, so the old colours must be set aside first for
        // restore_frisket_mask.
        if (run.masked) std::copy(row.get(), row.get() + width, old.get());
        express_pixels(table, 0, row.get(), width);
        if (run.masked) restore_frisket_mask(run.target, r, run.rect.left, width, row.get(), old.get(), false);
        RIP_pb_put(run.target->pd, r, run.rect.left, width, row.get());
        if (ds.test_abort && ds.test_abort()) {
            aborted = false;
            stopped = true;
        }
    }
    // A stop keeps the rows done; the step is closed all the same so that Undo restores them.
    effect_finish(run, stopped ? nullptr : rec_express_in_image);
}

// --- Script form

void rec_new_express_gradation() {
    const token_writer w{nullptr};
    w.header(kNewExpressGradationToken, kNewTokenLength);
    w.real(ei_thresh1);
}

void rec_express_in_image() {
    const token_writer w{nullptr};
    w.header(kExpressInImageToken, 8);
}

namespace {

bool read_bias(session_channel* c, token_header* h, double* bias) {
    // The length is tested before anything is read, so a token of another size leaves the bias as
    // it was.
    if (!h || h->length != kNewTokenLength) return token_has_data(nullptr, 0);
    return session_get_bytes(c, reinterpret_cast<char*>(bias), 8, kElementExtended) == 0;
}

}  // namespace

bool proc_new_express_gradation(short mode, session_channel* c, token_header* h, char** text, bool) {
    double bias = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("new_express_in_image", proc_new_express_gradation);
            register_token(kNewExpressGradationToken, proc_new_express_gradation, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!text || !kw_double(text, "bias", &bias, 0, 1) || !assure_eol(text)) return false;
            const token_writer w{c};
            w.header(kNewExpressGradationToken, kNewTokenLength);
            w.real(bias);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_bias(c, h, &bias)) return false;
            char line[80];
            // Five decimals are enough for a bias that is a whole number of 1/65536: the rounding
            // is at most 0.000005 x 65536, about 0.33, and express_bias rounds it away. One slider
            // step prints as 0.00391, which gives 256.25 and so 256 again.
            std::snprintf(line, sizeof line, "new_express_in_image bias %8.5f\n", bias);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // A bias outside 0..1 (or no number) is refused rather than wrapped.
            if (!read_bias(c, h, &bias) || !std::isfinite(bias) || bias < 0 || bias > 1) return false;
            // The played bias stays in ei_thresh1 and is where the dialog's slider starts next
            // time.
            ei_thresh1 = bias;
            do_grad_express(true);
            return true;
        case kScriptListElements:
            if (!h) return false;
            // The offset is taken before the read below moves past the bias.
            add_sl_slider_double(kBiasListLabel, get_session_offset(c), 0, 1, 1.0 / 256, 0);
            return session_get_bytes(c, nullptr, 8, kElementExtended) == 0;
        default:
            return true;
    }
}

bool proc_express_in_image(short mode, session_channel* c, token_header*, char** text, bool) {
    return keyword_script_command(mode, c, text, "express_in_image", kExpressInImageToken, express_image_in_ramp,
                                  proc_express_in_image);
}

void install_express_in_image_scripts() {
    static const script_handler handlers[] = {proc_new_express_gradation, proc_express_in_image};
    add_script_handlers(handlers, 2);
}
