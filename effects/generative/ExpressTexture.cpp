/*
 * Turns brightness, a channel's value or a layer's opacity into new values by a curve that also
 * takes a texture value for each pixel. The dialog, the slider callback and script playback all go
 * through grain_express, which builds a Context on its stack and lets effect_rows call express_row
 * for the rows. They share the ge_ settings, which have to be set before a run starts.
 * do_grain_express opens the undo record before any row is written and calls effect_finish only
 * when the run ended as Done. The script form carries the same four settings as text or as a
 * fixed-length token.
 */
#include "effects/generative/ExpressTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoPerform.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/colour/VariationSources.h"
#include "effects/preview/DialogPreview.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// Settings shared by the dialog, its preview and playback. They outlive a run, so a played script
// also changes what the dialog next opens with.
short ge_using = kTexturePaper;
double ge_thresh1 = 1.1;
double ge_thresh2 = 0.8;
double ge_contrast = 3.0;
// Set by do_grain_express from the run, so that preview_update, a callback without arguments,
// knows whether to blend through the selection.
bool ge_use_mask = false;

namespace {

enum : short { kDialog = 22, kPreviewItem = 3, kThresh1Item = 4, kThresh2Item = 5, kContrastItem = 6,
               kSourceLabel = 7, kSourceItem = 8 };
enum : short { kSourceMenu = 95, kBuiltinSources = 3 };
enum : short { kThresh1Label = 97, kThresh2Label = 98, kContrastLabel = 99 };
enum : short { kProgressTitle = 112 };
enum : short { kUsingListLabel = 123, kThresh1ListLabel = 180, kThresh2ListLabel = 181, kContrastListLabel = 182 };
// Header, the source and three doubles in their twelve-byte stored form.
constexpr SInt32 kTokenLength = 46;
constexpr long kSliderTop = 0x40000;  // 4.0
// 256 in 16.16, which is 1/256; the script list's sliders use the same step.
constexpr long kSliderStep = 0x10000 / 256;

// Which part of the 32-bit word is rewritten: Colour and Channel replace the low 24 bits and keep
// the top byte, Transparency does the reverse.
enum class Mode { Colour, Channel, Transparency };

// What one run hands to its row callback. texture and pixels are borrowed from buffers
// grain_express owns, each one row long, so they are valid only during that call.
struct Context {
    ExpressCurve curve;
    Mode mode = Mode::Colour;
    bool opacity_byte = false;  // the layer's mask byte is its opacity (else its transparency)
    picture* target = nullptr;
    VariationSource source;
    UInt8* texture = nullptr;
    UInt32* pixels = nullptr;  // the picture's own row while the row holds a channel's values
};

// Rewrites one row in place. count must not exceed the width of the rectangle given to
// grain_express, since both scratch rows have that length.
void express_row(const void* context, UInt32* row, long count, short v, short h) {
    const Context& c = *static_cast<const Context*>(context);
    const UInt32* own = row;
    if (c.mode == Mode::Channel) {
        // In this mode row holds channel values, so the picture's own pixels are fetched
        // separately for the variation source to work from.
        RIP_pb_get(c.target->pd, v, h, short(count), c.pixels);
        own = c.pixels;
    }
    variation_row(c.source, c.target, v, h, short(count), own, c.texture);
    for (long i = 0; i < count; ++i) {
        const UInt32 w = row[i];
        const int t = c.texture[i];
        switch (c.mode) {
            case Mode::Colour: {
                // Weighted brightness with weights adding up to 100; the 50 rounds to nearest.
                // Pure red gives (255 * 30 + 50) / 100 = 77, and white stays 255.
                const int b = int(((w >> 16 & 0xFF) * 30 + (w >> 8 & 0xFF) * 59 + (w & 0xFF) * 11 + 50) / 100);
                // The multiplication copies one byte into all three colour bytes, 0x80 becoming
                // 0x808080. It needs a curve result from 0 to 255, as a larger one would carry
                // into the neighbouring byte.
                row[i] = (w & 0xFF000000u) | UInt32(express_value(c.curve, t, b)) * 0x010101u;
                break;
            }
            case Mode::Channel:
                row[i] = (w & 0xFF000000u) | UInt32(express_value(c.curve, t, int(w & 0xFF))) * 0x010101u;
                break;
            case Mode::Transparency: {
                const int a = int(w >> 24);
                // The curve works on opacity, so a byte holding transparency is inverted on the
                // way in and again on the way out: 55 enters as 200, and a result of 200 is stored
                // as 55.
                const int opacity = c.opacity_byte ? a : 255 - a;
                const int out = express_value(c.curve, t, opacity);
                row[i] = (w & 0x00FFFFFFu) | UInt32(c.opacity_byte ? out : 255 - out) << 24;
                break;
            }
        }
    }
}

// Leaves the row untouched, so effect_rows can run as usual without changing a pixel.
void keep_row(const void*, UInt32*, long, short, short) {}

void memory_alert() {
    if (effect_services().stop_alert) effect_services().stop_alert(1, 11);
}

}  // namespace

ExpressCurve express_curve(double thresh1, double thresh2, double contrast) {
    ExpressCurve c;
    c.t1 = short(std::trunc(255.0 * thresh1 + 0.5));
    c.t2 = SInt32(std::trunc(thresh2 * 65536.0 + 0.5));
    c.k = SInt32(std::trunc(contrast * contrast * 65536.0 + 0.5));
    return c;
}

RowsEnd grain_express(picture* target, const Rect* rect, double thresh1, double thresh2, double contrast,
                      short using_source, bool masked, bool preview) {
    if (!target || !rect) return RowsEnd::Done;
    canvas* doc = canvas::main_buffer;
    Context c;
    c.curve = express_curve(thresh1, thresh2, contrast);
    c.target = target;
    bool channel = false, mask_byte = false;
    effect_mask_targets(doc, &channel, &mask_byte);
    // The document itself is never handled as a mask byte, so it falls through to Colour unless a
    // channel is the target.
    if (target->is_document) mask_byte = false;
    // A channel target takes precedence over the mask byte.
    c.mode = channel ? Mode::Channel : mask_byte ? Mode::Transparency : Mode::Colour;
    // The cast gives null for a picture that is not a layer, and its byte is then read as
    // transparency.
    const layer* l = dynamic_cast<const layer*>(target);
    c.opacity_byte = l && l->layer_flags[kLayerOwnMaskInverted];
    // The sources' numbers are the variation sources' less their uniform one.
    const bool usable = resolve_variation_source(doc, short(using_source + 1), &c.source);
    // Outside the preview, a source that names nothing ends as Done with no pixel written.
    if (!usable && !preview) return RowsEnd::Done;
    // At least one element, so an empty or inverted rectangle cannot turn into a huge size_t.
    const long width = std::max<long>(rect->right - rect->left, 1);
    std::unique_ptr<UInt8[]> texture(new (std::nothrow) UInt8[size_t(width)]);
    std::unique_ptr<UInt32[]> pixels(new (std::nothrow) UInt32[size_t(width)]);
    if (!texture || !pixels) {
        memory_alert();
        // The caller has already opened the undo record for a real run, so it is undone here; a
        // preview has none to undo.
        if (!preview) undo(true);
        return RowsEnd::NoMemory;
    }
    c.texture = texture.get();
    c.pixels = pixels.get();
    EffectRule rule;
    // The rule points at a local, which is sound because effect_rows finishes with it before this
    // function returns.
    rule.context = &c;
    // The preview of a source that names nothing shows the picture as it stays.
    rule.apply_at = usable ? express_row : keep_row;
    return effect_rows(target, *rect, masked, preview, kProgressTitle, rule);
}

// --- The dialog

namespace {

// The sliders' own 16.16 copies. They are loaded from the ge_ doubles when the dialog fills and
// written back by take_sliders.
SInt32 local_thresh1 = 0, local_thresh2 = 0, local_contrast = 0;
double kept_thresh1 = 0, kept_thresh2 = 0, kept_contrast = 0;
short kept_using = kTexturePaper;
bool sliders_made = false;

void take_sliders() {
    ge_thresh1 = effect_unfixed(local_thresh1);
    ge_thresh2 = effect_unfixed(local_thresh2);
    ge_contrast = effect_unfixed(local_contrast);
}

// While a slider is dragged the preview follows at once.
void preview_update() {
    // Must come first, because the rendering below reads the ge_ settings and not the sliders'
    // copies.
    take_sliders();
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(4);
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    preview_clip_rect(&p, &visible, false);
    // Without a picture the rendering is skipped, but the cursor is still reset and the preview
    // redrawn.
    if (p) grain_express(p, &visible, ge_thresh1, ge_thresh2, ge_contrast, ge_using, ge_use_mask, true);
    if (ds.set_cursor) ds.set_cursor(-1);
    draw_preview();
}

// Each row ties a dialog item to its label, a range of 0 to 4.0 and the variable the slider edits.
// The same table serves creation, item handling and disposal.
EffectSliderRow gRows[3] = {
    {kThresh1Item, kThresh1Label, 0, kSliderTop, kSliderStep, &local_thresh1, true, preview_update},
    {kThresh2Item, kThresh2Label, 0, kSliderTop, kSliderStep, &local_thresh2, true, preview_update},
    {kContrastItem, kContrastLabel, 0, kSliderTop, kSliderStep, &local_contrast, true, preview_update},
};

bool clone_source_exists() {
    return variation_services().clone_source_exists && variation_services().clone_source_exists();
}

const EffectDialog kDialogSpec = [] {
    EffectDialog e;
    e.id = kDialog;
    e.preview_item = kPreviewItem;
    e.fill = [](DialogRef d) {
        local_thresh1 = effect_fixed(ge_thresh1);
        local_thresh2 = effect_fixed(ge_thresh2);
        local_contrast = effect_fixed(ge_contrast);
        sliders_made = effect_make_sliders(d, gRows, 3);
        // The clone source is offered only while there is one.
        const bool offered[kBuiltinSources] = {true, true, clone_source_exists()};
        // A remembered clone source may have gone since the last use, so the setting falls back to
        // paper before the popup is built around it.
        if (ge_using == kTextureClone && !offered[2]) ge_using = kTexturePaper;
        effect_source_popup(d, kSourceItem, kSourceLabel, kSourceMenu, kBuiltinSources, &ge_using, offered);
    };
    // keep and restore are a pair covering the four dialog settings; a setting added to one has to
    // be added to the other.
    e.keep = [] {
        kept_thresh1 = ge_thresh1;
        kept_thresh2 = ge_thresh2;
        kept_contrast = ge_contrast;
        kept_using = ge_using;
    };
    e.restore = [] {
        ge_thresh1 = kept_thresh1;
        ge_thresh2 = kept_thresh2;
        ge_contrast = kept_contrast;
        ge_using = kept_using;
    };
    e.item = [](DialogRef d, short item) {
        if (item == kSourceItem) return effect_source_respond();
        // False tells the dialog code that the item belongs to none of the sliders; otherwise the
        // moved value is copied to the settings before true is returned.
        if (!effect_slider_item(d, gRows, 3, item)) return false;
        take_sliders();
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool masked) {
        grain_express(p, &visible, ge_thresh1, ge_thresh2, ge_contrast, ge_using, masked, true);
    };
    e.closing = [](DialogRef d) {
        effect_dispose_sliders(gRows, 3);
        if (effect_services().popup_terminate) effect_services().popup_terminate(d);
    };
    // Reports whether fill managed to create the sliders.
    e.ready = [] { return sliders_made; };
    return e;
}();

}  // namespace

// Mode 0 shows the dialog first and gives up if it is not confirmed; any other value runs with the
// current settings, as playback does.
void do_grain_express(short mode) {
    EffectRun run;
    if (!effect_target(run, mode != 0)) return;
    ge_use_mask = run.masked;
    if (mode == 0 && !run_effect_dialog(kDialogSpec, run)) return;
    aborted = false;
    // Has to precede grain_express, whose out-of-memory path calls undo.
    effect_open_undo(run, kExpressTextureToken);
    const RowsEnd end = grain_express(run.target, &run.rect, ge_thresh1, ge_thresh2, ge_contrast, ge_using,
                                      ge_use_mask, false);
    // A stopped or failed run clears the flag and leaves before effect_finish, so the recorder is
    // never passed on for it.
    if (end != RowsEnd::Done) {
        aborted = false;
        return;
    }
    effect_finish(run, rec_express_texture);
}

// --- Script form

namespace {

struct Fields {
    short using_source = kTexturePaper;
    double thresh1 = 0, thresh2 = 0, contrast = 0;
};

// Field order is the token's layout and must match read_fields and the list elements below. The
// source takes 2 bytes and the doubles 3 * 12 = 36, which leaves 8 of the 46 for the header.
void write_fields(session_channel* c, const Fields& f) {
    const token_writer w{c};
    w.header(kExpressTextureToken, kTokenLength);
    w.s16(f.using_source);
    w.real(f.thresh1);
    w.real(f.thresh2);
    w.real(f.contrast);
}

bool read_fields(session_channel* c, token_header* h, Fields& f) {
    if (!h || h->length != kTokenLength) return token_has_data(nullptr, 0);
    // Reads in the order written and stops at the first failure. f may then be partly filled, so
    // callers drop it on false.
    return session_get_bytes(c, reinterpret_cast<char*>(&f.using_source), 2, kElementShorts) == 0 &&
           session_get_bytes(c, reinterpret_cast<char*>(&f.thresh1), 8, kElementExtended) == 0 &&
           session_get_bytes(c, reinterpret_cast<char*>(&f.thresh2), 8, kElementExtended) == 0 &&
           session_get_bytes(c, reinterpret_cast<char*>(&f.contrast), 8, kElementExtended) == 0;
}

// A token's doubles held to the range the text allows; what is no number becomes 0.
double in_range(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 4.0) : 0.0; }

}  // namespace

void rec_express_texture() { write_fields(nullptr, {ge_using, ge_thresh1, ge_thresh2, ge_contrast}); }

bool proc_express_texture(short mode, session_channel* c, token_header* h, char** text, bool) {
    Fields f;
    switch (mode) {
        case kScriptRegister:
            register_keyword("express_texture", proc_express_texture);
            register_token(kExpressTextureToken, proc_express_texture, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken:
            // Every channel-list entry the dialog offers can be named, so a script replays its
            // channel.
            if (!text || !kw_short(text, "using", &f.using_source, 1, kTextureLastUsing) ||
                !kw_double(text, "thresh1", &f.thresh1, 0, 4) || !kw_double(text, "thresh2", &f.thresh2, 0, 4) ||
                !kw_double(text, "contrast", &f.contrast, 0, 4) || !assure_eol(text))
                return false;
            write_fields(c, f);
            return true;
        case kScriptTokenToText: {
            if (!read_fields(c, h, f)) return false;
            char line[160];
            // Five decimals are fewer than the token keeps: one slider step, 0.00390625, is
            // written as 0.00391.
            std::snprintf(line, sizeof line, "express_texture using %d thresh1 %8.5f thresh2 %8.5f contrast %8.5f\n",
                          int(f.using_source), f.thresh1, f.thresh2, f.contrast);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_fields(c, h, f)) return false;
            // A token can hold any short, unlike the text form, whose range is given to the
            // parser; 0 would become 1 here.
            ge_using = std::clamp<short>(f.using_source, 1, kTextureLastUsing);
            ge_thresh1 = in_range(f.thresh1);
            ge_thresh2 = in_range(f.thresh2);
            ge_contrast = in_range(f.contrast);
            // True is returned however the run ends, so a stopped effect is not reported as a bad
            // token.
            do_grain_express(1);
            return true;
        case kScriptListElements: {
            if (!h) return false;
            // The offset is taken before the field is read past, so each control refers to the
            // start of its own value.
            add_sl_popup(kUsingListLabel, get_session_offset(c), 0);
            if (session_get_bytes(c, nullptr, 2, kElementShorts) != 0) return false;
            for (short label : {kThresh1ListLabel, kThresh2ListLabel, kContrastListLabel}) {
                add_sl_slider_double(label, get_session_offset(c), 0, 4, 1.0 / 256, 0);
                if (session_get_bytes(c, nullptr, 8, kElementExtended) != 0) return false;
            }
            return true;
        }
        default: return true;
    }
}

void install_express_texture() { install_effect_script(proc_express_texture); }
