/*
 * Fills the selected area of the document or its floating layer with the current source, previews
 * that fill in place, and reads and writes three script commands for it. do_fill finds the target
 * through area_command_target, settles source and opacity, and hands over to fill_rect, which
 * prepares the shared fill state and picks the routine that suits the selection. The preview uses
 * the same preparation but paints rows from a saved copy, so it can be redrawn or taken back.
 * Source and opacity travel in the globals fill_with and fill_opacity, which script playback sets
 * before it calls do_fill.
 */
#include "editing/fill/FillCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoStore.h"
#include "editing/fill/AreaFill.h"
#include "editing/fill/BucketSettings.h"
#include "editing/fill/FillState.h"
#include "editing/fill/PaintBucket.h"
#include "editing/fill/SeedFill.h"
#include "editing/resample/PixelLoading.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionState.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// From 0 to 1. fill_rect, the preview rows and the recorded token read it here, so it must be set
// before any of them runs.
double fill_opacity = 1.0;

namespace {

FillCommandServices g_services;
constexpr short kMemoryAlert = 11;
constexpr SInt32 kFillLength = 10, kOpacityFillLength = 22;
constexpr short kSourceButtons = 99, kOpacitySlider = 108;

// Without the service this reads as off, and set_preserving does nothing.
bool preserving() { return g_services.preserve_transparency && g_services.preserve_transparency(); }
void set_preserving(bool on) {
    if (g_services.set_preserve_transparency) g_services.set_preserve_transparency(on);
}
// The picture's place in the document, for the invalidation of a layer's fill.
void fill_now(canvas* doc, picture* target, const Rect& area, bool interactive) {
    // The token is recorded only after the fill succeeded, so a failed fill leaves none in the
    // script.
    if (fill_rect(target, area, false)) {
        if (interactive) rec_lv3_fill_with_opacity();
        doc->Invalidate(doc->selection_rect);
        doc->changed = true;
        if (g_services.menu_update) g_services.menu_update();
    } else if (g_services.stop_alert) {
        g_services.stop_alert(kMemoryAlert);
    }
}

}  // namespace

// A floating picture that is not a layer counts as ordinary, because the cast gives null; a layer
// with a nonzero ref_kind does not.
bool is_ordinary_image_layer(const cruiser* f) {
    if (!f || f->kind != kCruiserPicture) return false;
    const auto* l = dynamic_cast<const layer*>(f);
    return !(l && l->ref_kind != 0);
}

// On success out.target and out.rect belong together: the document with its selection_rect, or the
// floating picture with its own selection_layer_rect. On false, `out` may be partly filled and
// must not be used.
bool area_command_target(canvas* doc, bool ask, AreaTarget& out) {
    out = AreaTarget{};
    if (!doc) return false;
    is_selection_effect(doc, &out.rectangular, &out.on_floater, &out.on_mask, &out.whole, false);
    out.target = doc;
    out.rect = doc->selection_rect;
    if (!out.on_floater) return true;
    cruiser* f = doc->floating_picture;
    // Cleared so that the failing returns below do not leave the document as target when a layer
    // was meant.
    out.target = nullptr;
    if (!f || f->kind == kCruiserGroup) return false;
    if (!is_ordinary_image_layer(f)) {
        if (!fill_commit_layer || !fill_commit_layer(doc, ask)) return false;
        // Committing may change which picture floats, so the pointer is fetched and tested again,
        // and the selection flags are asked for anew.
        f = doc->floating_picture;
        if (!is_ordinary_image_layer(f)) return false;
        out.committed = true;
        is_selection_effect(doc, &out.rectangular, &out.on_floater, &out.on_mask, &out.whole, false);
    }
    out.target = dynamic_cast<picture*>(f);
    if (!out.target) return false;
    out.rect = out.target->selection_layer_rect;
    return true;
}

// Null puts back an empty set of services; the code here tests each hook before calling it.
void install_fill_command_services(const FillCommandServices* services) {
    g_services = services ? *services : FillCommandServices{};
}

// A source of -1 means the current fill_with, after the dialog when interactive; any other value
// is used for this one fill. The unnamed argument is ignored: the opacity comes from fill_opacity.
void do_fill(short source, double, bool interactive) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    // Read before the target is looked up and put back at the end, so that forcing it on for a
    // committed layer does not outlast this fill.
    const bool kept_preserve = preserving();
    pb_buffer = doc;
    AreaTarget t;
    if (!area_command_target(doc, true, t)) return;
    // A committed layer keeps its shape: only its pixels take the fill.
    if (t.committed) set_preserving(true);
    picture* target = t.target;
    Rect area = t.rect;
    // Works in the layer's coordinates: with origin_h = -100, a layer 800 wide and a document 500
    // wide, the columns run from max(0, 100) = 100 to min(800, 600) = 600.
    if (t.on_floater && t.whole && !t.on_mask) {
        // A layer larger than the document is filled only where it lies over it.
        area = {SInt16(std::max(0, -int(target->origin_v))), SInt16(std::max(0, -int(target->origin_h))),
                SInt16(std::min(int(target->height), doc->height - target->origin_v)),
                SInt16(std::min(int(target->width), doc->width - target->origin_h))};
    }
    totrect = area;
    pb_picture = target;
    // Kept because the dialog may change both globals; if it is cancelled they go back to these
    // values.
    const double kept_opacity = fill_opacity;
    const SInt16 kept_with = fill_with;
    if (source != -1) {
        fill_with = source;
        fill_now(doc, target, area, interactive);
        fill_with = kept_with;
    } else if (!interactive) {
        fill_now(doc, target, area, false);
    } else if (g_services.dialog && g_services.dialog(target, area)) {
        fill_now(doc, target, area, true);
    } else {
        fill_opacity = kept_opacity;
        fill_with = kept_with;
    }
    // A passing source and a cancelled dialog have been undone by now, so this reports a source
    // that an accepted dialog left behind.
    if (fill_with != kept_with) {
        bucket_control_push(kFillWithSourceCategory, fill_with);
        bucket_control_notify(kFillPreviewCategory);
    }
    set_preserving(kept_preserve);
}

// With preview set, this does all the preparation (colour, seed, gradient fit) and returns true
// before painting. fill_document_preview_show relies on that state when it renders its rows.
bool fill_rect(picture* p, const Rect& rect, bool preview) {
    canvas* doc = canvas::main_buffer;
    if (!p || !doc) return false;
    // The top byte of a pixel holds its mask, so only the 24 colour bits are taken; without the
    // service the colour is 0.
    fill_pix = (g_services.current_colour ? g_services.current_colour() : 0) & 0xFFFFFF;
    totrect = rect;
    pb_picture = p;
    pb_buffer = doc;
    fill_picture = p;
    // The seed is the middle of the area, rounded toward zero: left 10 and right 21 give 15. The
    // sum is made in int, so two large short values do not overflow.
    gseedx = SInt16((rect.left + rect.right) / 2);
    gseedy = SInt16((rect.top + rect.bottom) / 2);
    bool rectangular = false, on_floater = false, on_mask = false;
    is_selection_effect(doc, &rectangular, &on_floater, &on_mask, nullptr, false);
    const bool gradient = fill_with == kFillWithGradient;
    const FillWeaveScope weave(rect);
    bool ok = true;
    // A rectangular selection or a mask fits the gradient to the rectangle, an irregular selection
    // to its own shape. A mask goes to fillmask whatever the shape, which is passed along as the
    // last argument.
    if (rectangular || on_mask) {
        if (gradient && fill_gradient.fit_rect) fill_gradient.fit_rect();
        if (preview) return true;
        if (on_mask) {
            Rect r = rect;
            ok = fillmask(p, r, fill_opacity, kFillToken, !rectangular);
        } else {
            ok = fillselection(p, rect, fill_opacity, kFillToken);
        }
    } else {
        if (gradient && fill_gradient.fit_selection) fill_gradient.fit_selection();
        if (preview) return true;
        ok = fillfrisket(p, rect, false, fill_opacity, kFillToken);
    }
    // Runs after a failed fill as well, so the undo record does not stay open.
    done_with_undo();
    if (on_floater && p != static_cast<picture*>(doc)) inval_floating_selection(doc, p);
    // The failure is reported by the return value; a flag left set could stop the next command
    // that tests it.
    if (!ok) aborted = false;
    return ok;
}

// Replaces the colour and keeps the top byte: at strength 0xFFFF, pixel 0x80112233 with source
// 0x445566 becomes 0x80445566. The source is rendered for x, y in the target's coordinates, so
// fill_rect must have prepared the fill state first.
void fill_preview_row(UInt32* pixels, short x, short y, short count) {
    if (!pixels || count <= 0) return;
    std::vector<UInt32> source(static_cast<size_t>(count));
    fill_source_row(source.data(), x, y, count);
    const UInt16 o = fill_strength(fill_opacity);
    for (short i = 0; i < count; ++i) {
        const UInt32 s = source[size_t(i)] & 0xFFFFFF;
        const UInt32 top = pixels[i] & 0xFF000000u;
        pixels[i] = (o == 0xFFFF ? s : mix_colors(pixels[i], s, o) & 0xFFFFFF) | top;
    }
}

namespace {

// A null target means that no preview is on. `kept` holds the area's original pixels row after row
// without gaps; the picture itself is not owned and must live until the preview ends.
struct DocumentPreview {
    picture* target = nullptr;
    Rect area{0, 0, 0, 0};
    bool masked = false;
    std::vector<UInt32> kept;
    short width() const { return short(area.right - area.left); }
};
DocumentPreview g_preview;

// Needs g_preview.target, so it has to run before the preview is reset.
void preview_inval_target() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !g_preview.target) return;
    if (g_preview.target == static_cast<picture*>(doc)) {
        Rect r = g_preview.area;
        inval_picture_rect(doc, &r);
    } else {
        inval_floating_selection(doc, g_preview.target);
    }
}

// Row y starts at (y - top) * width in `kept`: with top 10 and width 50, row 12 starts at word
// 100.
void put_kept_rows() {
    const short w = g_preview.width();
    for (short y = g_preview.area.top; y < g_preview.area.bottom; ++y)
        RIP_pb_put(g_preview.target->pd, y, g_preview.area.left, w,
                   g_preview.kept.data() + size_t(y - g_preview.area.top) * size_t(w));
}

}  // namespace

bool fill_document_preview_start(picture* p, const Rect& area, bool masked) {
    // A running preview is taken back first; otherwise its painted pixels would be copied below as
    // the originals.
    fill_document_preview_end();
    if (!p || !p->pd || area.right <= area.left || area.bottom <= area.top) return false;
    // Built aside and moved into g_preview only when all rows are read, so running out of memory
    // leaves no half-made preview.
    DocumentPreview next;
    next.target = p;
    next.area = area;
    next.masked = masked;
    const size_t w = size_t(next.width()), h = size_t(area.bottom - area.top);
    try {
        next.kept.resize(w * h);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (short y = area.top; y < area.bottom; ++y)
        RIP_pb_get(p->pd, y, area.left, short(w), next.kept.data() + size_t(y - area.top) * w);
    g_preview = std::move(next);
    return true;
}

bool fill_document_preview_on() { return g_preview.target != nullptr; }

void fill_document_preview_show() {
    if (!g_preview.target) return;
    const short w = g_preview.width();
    // Called for its preparation alone; it is repeated at each showing because source, colour or
    // opacity may have changed since the last.
    if (!fill_rect(g_preview.target, g_preview.area, true)) return;
    // The weave renders only while started: held over the rows, from the corner the fill uses.
    const FillWeaveScope weave(g_preview.area);
    std::vector<UInt32> row(static_cast<size_t>(w));
    for (short y = g_preview.area.top; y < g_preview.area.bottom; ++y) {
        const UInt32* before = g_preview.kept.data() + size_t(y - g_preview.area.top) * size_t(w);
        // Each showing starts from the original row, not from what the picture holds now, so
        // repeated showings at partial opacity do not build up.
        std::copy(before, before + w, row.begin());
        fill_preview_row(row.data(), g_preview.area.left, y, w);
        if (g_preview.masked)
            restore_frisket_mask(g_preview.target, y, g_preview.area.left, w, row.data(), before, false);
        RIP_pb_put(g_preview.target->pd, y, g_preview.area.left, w, row.data());
    }
    preview_inval_target();
}

// Writes the original pixels back over the whole area. A real fill made while the preview is on
// would therefore be lost here, so the preview must end before it.
void fill_document_preview_end() {
    if (!g_preview.target) return;
    put_kept_rows();
    preview_inval_target();
    g_preview = DocumentPreview{};
}

void fill_with_checkerboard(picture* p, short plane, UInt32 value_a, UInt32 value_b, short cell) {
    // A cell of 0 would divide by zero below.
    if (!p || p->width <= 0 || cell <= 0) return;
    for (short x = 0; x < p->width; ++x) {
        // The + 1 shifts the pattern by one pixel: with cell = 8, columns 0 to 6 form the first
        // band and 7 to 14 the second. Pixels whose row and column bands have the same parity take
        // value_a.
        const bool X = ((x + 1) / cell) % 2 != 0;
        for (short y = 0; y < p->height; ++y) {
            const bool Y = ((y + 1) / cell) % 2 != 0;
            save_pixel_layer(p, plane, x, y, X == Y ? value_a : value_b);
        }
    }
}

// ---- script commands

void rec_lv3_fill_with_opacity() {
    const token_writer w{nullptr};
    w.header(kOpacityFillToken, kOpacityFillLength);
    w.s16(fill_with);
    w.real(fill_opacity);
}

namespace {

// Turns the zero-for-success answer of session_get_bytes into true. The list-elements cases pass
// null, as they need no value, only to get past it.
bool read(session_channel* c, void* v, short n, short type) {
    return session_get_bytes(c, static_cast<char*>(v), n, type) == 0;
}

// The source of a "fill" or "fill_3" token: false for a token of a length that cannot be
// read; has_source false for a "fill" token without one.
bool read_source(session_channel* c, const token_header* h, SInt16& source, bool& has_source, bool need) {
    has_source = false;
    source = 0;
    if (!h) return false;
    if (h->length != kFillLength) {
        // With `need` clear, a token of another length is accepted and source stays 0, so such a
        // "fill" plays as source 0.
        if (need) return token_has_data(nullptr, 0);
        return true;
    }
    if (!read(c, &source, 2, kElementShorts)) return false;
    has_source = true;
    return true;
}

bool read_opacity_fill(session_channel* c, const token_header* h, SInt16& source, double& opacity) {
    if (!h || h->length != kOpacityFillLength) return token_has_data(nullptr, 0);
    if (!read(c, &source, 2, kElementShorts) || !read(c, &opacity, 8, kElementExtended)) return false;
    // Tested for finite first, since clamping a NaN gives no usable number: 1.7 becomes 1.0, and
    // NaN also becomes 1.0.
    opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
    return true;
}

void write_source_token(session_channel* c, short token, SInt16 source) {
    const token_writer w{c};
    w.header(token, kFillLength);
    w.s16(source);
}

// fill_with is set before do_fill saves it, so the value that do_fill puts back afterwards is this
// source: a played source stays current. Passing true for interactive records the fill again as an
// opacity token.
void play(SInt16 source) {
    // A token's source outside the numbers the fills know paints the current colour there.
    fill_with = source;
    do_fill(source, 1.0, true);
}

}  // namespace

bool proc_fill(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 source = 0;
    bool has_source = false;
    switch (mode) {
        case kScriptRegister:
            register_keyword("fill", proc_fill);
            register_token(kFillToken, proc_fill, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken:
            if (!text) return false;
            // The source is optional: a bare "fill" skips the number and writes source 0.
            if (kw_optional(text, "with") && !kw_short_in(text, nullptr, &source, 0, 20)) return false;
            if (!assure_eol(text)) return false;
            write_source_token(c, kFillToken, source);
            return true;
        case kScriptTokenToText: {
            if (!read_source(c, h, source, has_source, false)) return false;
            char line[40];
            std::snprintf(line, sizeof line, "fill with %d\n", int(source));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // The token carries no opacity, so the fill uses whatever fill_opacity holds.
            if (!read_source(c, h, source, has_source, false)) return false;
            play(source);
            return true;
        case kScriptListElements:
            if (!h) return false;
            // Without a source in the token there is nothing to list, which is no failure.
            if (h->length != kFillLength) return true;
            add_sl_radio_buttons(kSourceButtons, get_session_offset(c), 4);
            return read(c, nullptr, 2, kElementShorts);
        default:
            return true;
    }
}

bool proc_lumivar3_fill(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 source = 0;
    bool has_source = false;
    switch (mode) {
        case kScriptRegister:
            register_keyword("fill_3", proc_lumivar3_fill);
            register_token(kFill3Token, proc_lumivar3_fill, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken:
            if (!text || !kw_short_in(text, "with", &source, 0, 255) || !assure_eol(text)) return false;
            write_source_token(c, kFill3Token, source);
            return true;
        case kScriptTokenToText: {
            if (!read_source(c, h, source, has_source, true)) return false;
            char line[40];
            std::snprintf(line, sizeof line, "fill_3 with %d\n", int(source));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_source(c, h, source, has_source, true)) return false;
            // This command is always opaque. The 1.0 stays in fill_opacity afterwards, because
            // do_fill restores the opacity only when its dialog is cancelled.
            fill_opacity = 1.0;
            play(source);
            return true;
        case kScriptListElements:
            if (!h || h->length != kFillLength) return token_has_data(nullptr, 0);
            add_sl_radio_buttons(kSourceButtons, get_session_offset(c), 4);
            return read(c, nullptr, 2, kElementShorts);
        default:
            return true;
    }
}

bool proc_lv3_fill_with_opacity(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt16 source = 0;
    double opacity = 1.0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("opac_fill_3", proc_lv3_fill_with_opacity);
            register_token(kOpacityFillToken, proc_lv3_fill_with_opacity, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!text || !kw_short_in(text, "with", &source, 0, 255) || !kw_double(text, "opacity", &opacity, 0, 1) ||
                !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kOpacityFillToken, kOpacityFillLength);
            w.s16(source);
            w.real(std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_opacity_fill(c, h, source, opacity)) return false;
            char line[64];
            std::snprintf(line, sizeof line, "opac_fill_3 with %d opacity %8.5f\n", int(source), opacity);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_opacity_fill(c, h, source, opacity)) return false;
            // Set before play, as both the fill and the token recorded after it take the opacity
            // from this global.
            fill_opacity = opacity;
            play(source);
            return true;
        case kScriptListElements:
            if (!h || h->length != kOpacityFillLength) return token_has_data(nullptr, 0);
            // Each control takes the session offset before its own value is read past, so the
            // order of offset, read, offset, read ties the buttons to the source and the slider to
            // the opacity. The slider's step is 1/256.
            add_sl_radio_buttons(kSourceButtons, get_session_offset(c), 4);
            if (!read(c, nullptr, 2, kElementShorts)) return false;
            add_sl_slider_double(kOpacitySlider, get_session_offset(c), 0.0, 1.0, 0.00390625, 0);
            return read(c, nullptr, 8, kElementExtended);
        default:
            return true;
    }
}

void install_fill_command() {
    // Static, so the table outlives this call; the count passed below must match its entries.
    static const script_handler handlers[] = {proc_fill, proc_lumivar3_fill, proc_lv3_fill_with_opacity};
    add_script_handlers(handlers, 3);
}
