#include "editing/transform/Align.h"

#include <algorithm>
#include <cstdio>

#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeGeometry.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/transform/Crop.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

bool (*align_parameters)(short* h, short* v) = nullptr;

namespace {

constexpr SInt32 kAlignTokenLength = 12;  // the header and two 16-bit values
constexpr short kLabels[2] = {106, 107};

short g_hjust = 0, g_vjust = 3;
Rect g_rect{0, 0, 0, 0};        // the target in whole pixels
Bounds g_bounds{0, 0, 0, 0};    // the same in 16.16
Bounds g_collected{0, 0, 0, 0};  // the accumulator
bool g_first = true;

bool raster(const cruiser* c) {
    return c->kind == kCruiserPicture || c->kind == kCruiserWatercolor || c->kind == kCruiserLiquidInk;
}

// A raster layer's rectangle of non-empty pixels, else its layer rectangle.
Rect raster_rect(cruiser* c) {
    Rect r = c->bounds;
    if (auto* p = dynamic_cast<picture*>(c)) {
        Rect b = p->bounds;
        if (canvas* doc = canvas::main_buffer) inval_picture_rect(doc, &b);
        Rect pixels;
        if (compute_minimum_picture_bounds(p, &pixels)) r = pixels;
    }
    return r;
}

Bounds fixed(const Rect& r) {
    return {SInt32(r.left) * 65536, SInt32(r.top) * 65536, SInt32(r.right) * 65536, SInt32(r.bottom) * 65536};
}

void unite(const Bounds& b) {
    if (g_first) {
        g_collected = b;
        g_first = false;
        return;
    }
    g_collected = {std::min(g_collected.min_x, b.min_x), std::min(g_collected.min_y, b.min_y),
                   std::max(g_collected.max_x, b.max_x), std::max(g_collected.max_y, b.max_y)};
}

void add_floater_bounds(cruiser* c) {
    if (!c) return;
    if (raster(c)) {
        unite(fixed(raster_rect(c)));
    } else if (c->kind == kCruiserGroup || c->kind == kCruiserPlugin) {
        unite(fixed(c->bounds));
    } else if (c->kind == kCruiserShape) {
        auto* s = dynamic_cast<shape*>(c);
        if (!s) return;
        unite(s->fixed_bounds);
        Bounds wings = s->fixed_bounds;
        shape_wing_rect(s, &wings);
        unite(wings);
    }
}

// The whole-pixel rectangle of the collected bounds, rounded outward; false when nothing counted.
bool collect(Rect* out) {
    g_first = true;
    for_all_selected_floaters(add_floater_bounds);
    if (g_first) return false;
    auto down = [](SInt32 v) { return short(v >> 16); };
    auto up = [](SInt32 v) { return short((SInt64(v) + 0xFFFF) >> 16); };
    *out = {down(g_collected.min_y), down(g_collected.min_x), up(g_collected.max_y), up(g_collected.max_x)};
    return true;
}

void inval_grown(const Rect& r) {
    Rect g{short(r.top - 3), short(r.left - 3), short(r.bottom + 3), short(r.right + 3)};
    if (canvas* doc = canvas::main_buffer) inval_picture_rect(doc, &g);
}

// The move of a side pair [a0, a1) onto [t0, t1) for an alignment.
long offset(short just, long t0, long t1, long a0, long a1) {
    switch (just) {
        case kAlignLeft: return t0 - a0;
        case kAlignCentre: return (t0 + t1 - a0 - a1) / 2;
        case kAlignRight: return t1 - a1;
        default: return 0;
    }
}

void align_floater(cruiser* c) {
    canvas* doc = canvas::main_buffer;
    if (!c || !doc) return;
    if (c->kind == kCruiserShape) {
        auto* s = dynamic_cast<shape*>(c);
        if (!s) return;
        const Bounds& b = s->fixed_bounds;
        const SInt32 dx = SInt32(offset(g_hjust, g_bounds.min_x, g_bounds.max_x, b.min_x, b.max_x));
        const SInt32 dy = SInt32(offset(g_vjust, g_bounds.min_y, g_bounds.max_y, b.min_y, b.max_y));
        if (!dx && !dy) return;
        add_shape_data_swap(s);
        translate_shape(s, BPoint{dx, dy});
        doc->changed = true;
        return;
    }
    Rect r;
    if (raster(c))
        r = raster_rect(c);
    else if (c->kind == kCruiserGroup || c->kind == kCruiserPlugin)
        r = c->bounds;
    else
        return;  // text layers and other kinds stay
    const short dx = short(offset(g_hjust, g_rect.left, g_rect.right, r.left, r.right));
    const short dy = short(offset(g_vjust, g_rect.top, g_rect.bottom, r.top, r.bottom));
    if (!dx && !dy) return;
    add_undo_trans(c, dx, dy);
    if (c->kind == kCruiserGroup) {
        add_delta_group(c, dx, dy);
    } else {
        c->origin_h = short(c->origin_h + dx);
        c->origin_v = short(c->origin_v + dy);
        c->bounds = {short(c->bounds.top + dy), short(c->bounds.left + dx), short(c->bounds.bottom + dy),
                     short(c->bounds.right + dx)};
        if (auto* l = dynamic_cast<layer*>(c)) normalize_layer_border(l);
    }
    if (!doc->changed) {
        doc->changed = true;
        if (selection_services().menu_update) selection_services().menu_update();
    }
}

}  // namespace

void align_proc(short h, short v) {
    canvas* doc = canvas::main_buffer;
    if (!doc || h < 0 || h > 3 || v < 0 || v > 3) return;
    if (!collect(&g_rect)) return;
    g_bounds = fixed(g_rect);
    inval_grown(g_rect);
    g_hjust = h;
    g_vjust = v;
    init_operations_undo(kAlignToken, doc);
    for_all_selected_floaters(align_floater);
    done_with_undo();
    doc->changed = true;
    Rect after;
    if (collect(&after)) inval_grown(after);
    if (selection_services().menu_update) selection_services().menu_update();
}

void align() {
    if (!canvas::main_buffer || !align_parameters) return;
    short h = 0, v = 3;
    if (!align_parameters(&h, &v)) return;
    align_proc(h, v);
    rec_align(h, v);
}

void rec_align(short h, short v) {
    const token_writer w{nullptr};
    w.header(kAlignToken, kAlignTokenLength);
    w.s16(h);
    w.s16(v);
}

namespace {

// A token of exactly 12 bytes holding two alignments, each 0 to 3.
bool read_align(session_channel* c, token_header* h, short v[2]) {
    if (!h || h->length != kAlignTokenLength) return token_has_data(nullptr, 0);
    for (int i = 0; i < 2; ++i)
        if (session_get_bytes(c, reinterpret_cast<char*>(&v[i]), 2, kElementShorts)) return false;
    return v[0] >= 0 && v[0] <= 3 && v[1] >= 0 && v[1] <= 3;
}

}  // namespace

bool proc_align(short mode, session_channel* c, token_header* h, char** text, bool) {
    short v[2] = {0, 0};
    switch (mode) {
        case kScriptRegister:
            register_keyword("align", proc_align);
            register_token(kAlignToken, proc_align, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            if (!text || !kw_short_in(text, "h_just", &v[0], 0, 3) || !kw_short_in(text, "v_just", &v[1], 0, 3) ||
                !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kAlignToken, kAlignTokenLength);
            w.s16(v[0]);
            w.s16(v[1]);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_align(c, h, v)) return false;
            char line[64];
            std::snprintf(line, sizeof line, "align h_just %d v_just %d\n", int(v[0]), int(v[1]));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_align(c, h, v) || !canvas::main_buffer) return false;
            align_proc(v[0], v[1]);
            rec_align(v[0], v[1]);
            return true;
        case kScriptListElements:
            // Both values are offered, each 0 to 3.
            if (!h || h->length != kAlignTokenLength) return false;
            for (short label : kLabels) {
                add_sl_short(label, get_session_offset(c), 0, 3);
                session_get_bytes(c, nullptr, 2, kElementShorts);
            }
            return true;
        default:
            return true;
    }
}

void install_align() {
    static const script_handler handlers[] = {proc_align};
    add_script_handlers(handlers, 1);
}
