#include "editing/selection/FloaterMoves.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/geometry/FixedGeometry.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Duplicate.h"
#include "document/layers/Grouping.h"
#include "document/layers/LayerNames.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/DropFloaters.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/ShapeGeometry.h"
#include "editing/text/CText.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/PlaybackTransforms.h"
#include "scripts/registry/BareCommands.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"
#include "platform/ui/MacWindows.h"

namespace {

constexpr SInt32 kDeltaLength = 12, kRectLength = 16;
constexpr short kDeleteUndoKind = 49;
constexpr short kXLabel = 301, kYLabel = 302, kTopLabel = 82;

void menu_update() {
    if (selection_services().menu_update) selection_services().menu_update();
}

bool copy_memory_error = false;
bool kill_floater_undo_save = false;

// An object that can become current: any layer object but a document's own picture.
bool usable(cruiser* o) { return o && o->is_document == 0; }

Rect moved(const Rect& r, short dh, short dv) {
    return {short(r.top + dv), short(r.left + dh), short(r.bottom + dv), short(r.right + dh)};
}

cruiser* outermost(canvas* c, cruiser* o) {
    CruiserIterator it;
    cruiser* g = it.real_find_enclosing_group(c, o);
    return g && g != o ? g : nullptr;
}

std::vector<cruiser*> selected(canvas* c) {
    static std::vector<cruiser*>* out = nullptr;
    std::vector<cruiser*> list;
    out = &list;
    canvas* saved = canvas::main_buffer;
    canvas::main_buffer = c;
    for_all_selected_floaters([](cruiser* o) { out->push_back(o); });
    canvas::main_buffer = saved;
    out = nullptr;
    return list;
}

void option_copy_proc(canvas* c, cruiser* src) {
    if (aborted || copy_memory_error) return;
    cruiser* copy = duplicate_cruiser(src, &src->bounds);
    if (!copy || aborted) {
        if (copy) dispose_cruiser(copy);
        copy_memory_error = true;
        return;
    }
    // Wet paint copied with the pixels goes on drying in the copy as in its source.
    if (auto* from = dynamic_cast<picture*>(src); from && src->kind == kCruiserPicture && from->digital_wet &&
                                                  document_services().make_digital_wet)
        document_services().make_digital_wet(static_cast<picture*>(copy));
    insqueue(&src->link, &copy->link);
    add_undo_insert(copy, nullptr, c);
    inval_floating_selection(c, copy);
    src->selected = 0;
    copy->selected = 1;
    deselect_all_control_points_in(src);
    if (c->floating_picture == src) {
        set_floating_picture(c, copy);
        c->selection_rect = copy->bounds;
    }
}

void kill_floater(canvas* c, cruiser* f) {
    if (f->kind == kCruiserGroup && f->group_open) return;
    // Cloning must not go on reading a layer that is gone.
    const SelectionServices& s = selection_services();
    if (s.clone_source && s.reset_clone_source && s.clone_source() && s.clone_source() == dynamic_cast<picture*>(f))
        s.reset_clone_source();
    cruiser* g = outermost(c, f);
    cruiser* next = find_next_current_floater(c, f, g);
    const bool was_current = c->floating_picture == f;
    if (!kill_floater_undo_save || !add_undo_delete(f, nullptr)) {
        // Nothing keeps it.
        if (f->link.next) remqueue(&f->link);
        f->link = {nullptr, nullptr};
        dispose_cruiser(f);
    }
    if (g && g->kind == kCruiserGroup) compute_group_rect(g);
    if (was_current) c->floating_picture = next;
}

}  // namespace

cruiser* find_next_current_floater(canvas* c, cruiser* f, cruiser* g) {
    if (!c || !f || c->floating_picture != f) return nullptr;
    cruiser_group* holder = find_tightest_enclosing_group(c, f);
    queue* head = holder ? &holder->children : &c->children;
    queue* before = f->link.previous;
    if (before == &c->children) return g && g != c && usable(g) ? g : nullptr;
    if (before != head && usable(cruiser::FromLink(before))) return cruiser::FromLink(before);
    queue* after = f->link.next;
    if (after == &c->children) return nullptr;
    if (after != head && usable(cruiser::FromLink(after))) return cruiser::FromLink(after);
    return g && usable(g) ? g : nullptr;
}

void add_delta_group(cruiser* o, short dh, short dv) {
    canvas* c = canvas::main_buffer;
    if (!o) return;
    if (c && document_services().layer_mask_cover_oversize)
        document_services().layer_mask_cover_oversize(o, c->bounds, true);
    o->origin_h = short(o->origin_h + dh);
    o->origin_v = short(o->origin_v + dv);
    o->bounds = moved(o->bounds, dh, dv);
    if (o->mask) {
        auto* m = o->mask;
        m->origin_rect = moved(m->origin_rect, dh, dv);
    }
    switch (o->kind) {
        case kCruiserPicture:
        case kCruiserWatercolor:
        case kCruiserLiquidInk:
            if (auto* l = dynamic_cast<layer*>(o)) {
                normalize_layer_border(l);
                if (l->ref_kind) {
                    l->ref_transform.v[0] += SInt32(dh) * 65536;
                    l->ref_transform.v[1] += SInt32(dv) * 65536;
                }
            }
            if (c && document_services().layer_mask_cover_oversize)
                document_services().layer_mask_cover_oversize(o, c->bounds, false);
            break;
        case kCruiserShape: {
            auto* s = static_cast<shape*>(o);
            translate_shape(s, BPoint{SInt32(dh) * 65536, SInt32(dv) * 65536});
            const Bounds& fb = s->fixed_bounds;
            o->origin_h = o->bounds.left = short(fb.min_x >> 16);
            o->origin_v = o->bounds.top = short(fb.min_y >> 16);
            o->bounds.right = short((fb.max_x + 0xFFFF) >> 16);
            o->bounds.bottom = short((fb.max_y + 0xFFFF) >> 16);
            break;
        }
        case kCruiserText:
            // The glyphs are drawn from the text's own place, which goes with the layer.
            translate_text(static_cast<text_cruiser*>(o), SInt32(dh) * 65536, SInt32(dv) * 65536);
            break;
        default: break;
    }
    if (o->kind == kCruiserGroup || (o->kind == kCruiserPicture && is_cruiser_container(o))) {
        auto* g = static_cast<cruiser_group*>(o);
        for (queue* q = g->children.next; q != &g->children; q = q->next)
            add_delta_group(cruiser::FromLink(q), dh, dv);
    }
}

short duplicate_selected_floater() {
    canvas* c = canvas::main_buffer;
    if (!c || !c->floating_picture) return 0;
    if (document_services().set_cursor) document_services().set_cursor(4);
    copy_memory_error = false;
    init_operations_undo(kFloatDuplicateToken, c);
    for (cruiser* o : selected(c)) option_copy_proc(c, o);
    done_with_undo();
    // Cancelled, the copies made before go again with their step, and nothing is recorded.
    if (aborted) {
        undo(true);
        if (document_services().set_cursor) document_services().set_cursor(-1);
        return 1;
    }
    c->changed = true;
    mask_list_reset();
    redo_flo_list();
    rec_float_duplicate();
    if (document_services().set_cursor) document_services().set_cursor(-1);
    return 1;
}

void delete_floater_with_undo(canvas* c, cruiser* f) {
    if (!c || !f) return;
    init_operations_undo(kFloatKillToken, c);
    if (undo_stack_entry* e = newest_entry(&c->undo_queue)) e->saved_neighbour = c->floating_picture;
    kill_floater_undo_save = true;
    kill_floater(c, f);
    kill_floater_undo_save = false;
    done_with_undo();
    set_floating_picture(c, c->floating_picture);
    c->changed = true;
}

void delete_selected_floaters() {
    canvas* c = canvas::main_buffer;
    if (!c) return;
    const std::vector<cruiser*> list = selected(c);
    if (list.empty()) return;
    for (cruiser* o : list) inval_floating_selection(c, o);
    init_operations_undo(kFloatKillToken, c);
    if (undo_stack_entry* e = newest_entry(&c->undo_queue)) e->saved_neighbour = c->floating_picture;
    kill_floater_undo_save = true;
    for (cruiser* o : list) kill_floater(c, o);
    kill_floater_undo_save = false;
    done_with_undo();
    set_floating_picture(c, c->floating_picture);
    c->changed = true;
    mask_list_reset();
    redo_flo_list();
    menu_update();
    rec_float_kill();
    (void)kDeleteUndoKind;
}

namespace {

// The selected objects less those inside another of them (they move with it).
std::vector<cruiser*> moving(canvas* c) {
    std::vector<cruiser*> list = selected(c);
    std::vector<cruiser*> all = list;
    list.erase(std::remove_if(list.begin(), list.end(), [&](cruiser* o) {
                   cruiser* holder = find_tightest_enclosing_group(c, o);
                   return std::find(all.begin(), all.end(), holder) != all.end();
               }),
               list.end());
    return list;
}

Rect inval_rect_in(canvas* c, cruiser* f);

// The layer is drawn again, and the window around it where its handles and outline lie (they
// are inverted over the picture, beyond its bounds).
void inval_moving(canvas* c, cruiser* o) {
    inval_floating_selection(c, o);
    if (!c->window || !c->edit_area) return;
    const Rect w = inval_rect_in(c, o);
    if (w.top < w.bottom && w.left < w.right) InvalWindowRect(c->window, &w);
}

void shift(canvas* c, const std::vector<cruiser*>& list, short dx, short dy, bool undo) {
    for (cruiser* o : list) inval_moving(c, o);
    for (cruiser* o : list) {
        add_delta_group(o, dx, dy);
        if (auto* p = dynamic_cast<picture*>(o);
            p && o->kind == kCruiserPicture && p->digital_wet && selection_services().translate_wet)
            selection_services().translate_wet(p, dx, dy);
        if (undo) add_undo_trans(o, dx, dy);
        if (cruiser* g = outermost(c, o); g && g->kind == kCruiserGroup) compute_group_rect(g);
    }
    for (cruiser* o : list) inval_moving(c, o);
}

}  // namespace

void move_selected_floaters(canvas* c, short dx, short dy, bool autorepeat) {
    if (!c || (!dx && !dy)) return;
    const std::vector<cruiser*> list = moving(c);
    if (list.empty()) return;
    undo_stack_entry* last = newest_entry(&c->undo_queue);
    const bool continued = autorepeat && last && last->kind == kUndoOperations &&
                           last->name_token == kFloatMoveToken;
    if (!continued) init_operations_undo(kFloatMoveToken, c);
    shift(c, list, dx, dy, true);
    if (!continued) done_with_undo();
    mask_list_reset();
    redo_flo_list();
    c->changed = true;
    menu_update();
    rec_float_delta_move(dx, dy);
}

void drag_selected_floaters(canvas* c, short dx, short dy) {
    if (!c || (!dx && !dy)) return;
    shift(c, moving(c), dx, dy, false);
}

bool add_floater_rects_first = false;
Rect afr_p_rect{0, 0, 0, 0}, afr_w_rect{0, 0, 0, 0};

namespace {

Rect united(const Rect& a, const Rect& b) {
    return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

}  // namespace

Rect (*floater_annotations_rect)(cruiser* f) = nullptr;

Rect floating_selection_inval_rect(cruiser* f) { return inval_rect_in(canvas::main_buffer, f); }

namespace {

Rect inval_rect_in(canvas* c, cruiser* f) {
    if (!c || !f) return {0, 0, 0, 0};
    const Rect& b = f->bounds;
    const Point corners[4] = {{b.top, b.left}, {b.bottom, b.left}, {b.top, b.right}, {b.bottom, b.right}};
    Fixed top = 0, left = 0, bottom = 0, right = 0;
    for (int i = 0; i < 4; ++i) {
        CFixedPoint2 w;
        c->_picture_point_to_window_fixed(&corners[i], &w);
        top = i ? std::min(top, w.y) : w.y, bottom = i ? std::max(bottom, w.y) : w.y;
        left = i ? std::min(left, w.x) : w.x, right = i ? std::max(right, w.x) : w.x;
    }
    // Whole pixels: the top-left's integer part (floor), the bottom-right rounded up.
    auto floor_of = [](Fixed v) { return int(v >> 16); };
    auto ceiling_of = [](Fixed v) { return int((SInt64(v) + 0xFFFF) >> 16); };
    auto* l = dynamic_cast<layer*>(f);
    // A text layer's squares are as wide as the other handles.
    const bool handles = f->kind == kCruiserGroup || f->kind == kCruiserShape || f->kind == kCruiserPlugin ||
                         f->kind == kCruiserText || (f->kind == kCruiserPicture && l && l->ref_kind > 0);
    const int out = handles ? 4 : 2;
    auto clamp = [](int v) { return short(std::clamp(v, -32768, 32767)); };
    Rect r{clamp(floor_of(top) - out), clamp(floor_of(left) - out), clamp(ceiling_of(bottom) + out),
           clamp(ceiling_of(right) + out)};
    // Its annotations' lines and labels reach beyond its bounds.
    if (floater_annotations_rect) {
        const Rect a = floater_annotations_rect(f);
        if (a.top < a.bottom && a.left < a.right) r = united(r, a);
    }
    return r;
}

}  // namespace

void add_floater_rects(cruiser* f) {
    if (!f || !canvas::main_buffer || !canvas::main_buffer->edit_area) return;
    Rect p = f->bounds;
    // An image layer's wet paint counts as part of it, for this reckoning only.
    Rect wet;
    if (auto* pic = dynamic_cast<picture*>(f); pic && f->kind == kCruiserPicture && selection_services().wet_rect &&
                                               selection_services().wet_rect(pic, &wet))
        p = united(p, wet);
    const Rect w = floating_selection_inval_rect(f);
    if (add_floater_rects_first) {
        add_floater_rects_first = false;
        afr_p_rect = p;
        afr_w_rect = w;
    } else {
        afr_p_rect = united(afr_p_rect, p);
        afr_w_rect = united(afr_w_rect, w);
    }
}

namespace {

constexpr short kFloaterLeftCategory = 191, kFloaterTopCategory = 198, kFloaterWidthCategory = 201,
                kFloaterHeightCategory = 190;
Fixed g_place_fields[2] = {0, 0};

// The combined bounds of the selected objects; false when none is selected.
bool selected_bounds(canvas* c, Rect* out) {
    bool any = false;
    for (cruiser* o : selected(c)) {
        *out = any ? united(*out, o->bounds) : o->bounds;
        any = true;
    }
    return any;
}

void tell_place(canvas* c) {
    Rect b{0, 0, 0, 0};
    selected_bounds(c, &b);
    g_place_fields[0] = Fixed(long(b.left) << 16);
    g_place_fields[1] = Fixed(long(b.top) << 16);
    if (!selection_services().update_short_dispatcher) return;
    selection_services().update_short_dispatcher(kFloaterLeftCategory, b.left);
    selection_services().update_short_dispatcher(kFloaterTopCategory, b.top);
    selection_services().update_short_dispatcher(kFloaterWidthCategory, short(b.right - b.left));
    selection_services().update_short_dispatcher(kFloaterHeightCategory, short(b.bottom - b.top));
}

}  // namespace

Fixed* floater_place_field(bool top) { return &g_place_fields[top ? 1 : 0]; }

bool move_selected_floaters_to(canvas* c, bool top, long value) {
    Rect b;
    if (!c || !selected_bounds(c, &b)) return false;
    const long to = (std::clamp(value, -(0x7FFFL << 16), 0x7FFFL << 16) + 0x8000) >> 16;
    const long by = to - (top ? b.top : b.left);
    // The bounds stay within the coordinates a rectangle can hold, moved by at most what a
    // single move can carry.
    const long lo = std::max(-32768L, std::min(-32768L - (top ? b.top : b.left), 0L));
    const long hi = std::min(32767L, std::max(32767L - (top ? b.bottom : b.right), 0L));
    const short d = short(std::clamp(by, lo, hi));
    move_selected_floaters(c, top ? 0 : d, top ? d : 0, false);
    update_layer_corner_info(true);
    tell_place(c);
    return true;
}

void update_layer_corner_info(bool redraw) {
    canvas* c = canvas::main_buffer;
    if (!c || !c->floating_picture) return;
    tell_place(c);
    add_floater_rects_first = true;
    for (cruiser* o : selected(c)) add_floater_rects(o);
    // A first flag still standing: no object was passed.
    const Rect shown = add_floater_rects_first ? Rect{0, 0, 0, 0} : afr_p_rect;
    add_floater_rects_first = false;
    if (selection_services().update_floater_rect_info) selection_services().update_floater_rect_info(shown, redraw);
}

void translate_selection(picture* p, short dx, short dy) {
    if (!p || !p->pd.valid() || (!dx && !dy)) return;
    const short w = p->width, h = p->height;
    std::vector<UInt32> a, b;
    try {
        a.resize(size_t(w));
        b.resize(size_t(w));
    } catch (const std::bad_alloc&) {
        return;
    }
    auto shift_row = [&](short r) {
        RIP_pb_get(p->pd, r, 0, w, a.data());
        RIP_pb_get(p->pd, short(r - dy), 0, w, b.data());
        for (short j = 0; j < w; ++j) {
            const int from = j - dx;
            const UInt32 m = from < 0 || from >= w ? 0xFF000000u : (b[size_t(from)] & 0xFF000000u);
            a[size_t(j)] = (a[size_t(j)] & 0x00FFFFFFu) | m;
        }
        RIP_pb_put(p->pd, r, 0, w, a.data());
    };
    auto clear_row = [&](short r) {
        RIP_pb_get(p->pd, r, 0, w, a.data());
        for (UInt32& v : a) v |= 0xFF000000u;
        RIP_pb_put(p->pd, r, 0, w, a.data());
    };
    if (dy > 0) {
        for (short r = short(h - 1); r >= dy; --r) shift_row(r);
        for (short r = 0; r < std::min<short>(dy, h); ++r) clear_row(r);
    } else {
        for (short r = 0; r < h + dy; ++r) shift_row(r);
        for (short r = short(std::max(0, h + dy)); r < h; ++r) clear_row(r);
    }
}

// ---- script commands

void rec_float_duplicate() { rec_token(kFloatDuplicateToken); }
void rec_float_kill() { rec_token(kFloatKillToken); }
void rec_float_delta_move(short dx, short dy) {
    const token_writer w{nullptr};
    w.header(kFloatMoveToken, kDeltaLength);
    w.s16(dx);
    w.s16(dy);
}

bool proc_float_duplicate(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kFloatDuplicateToken, "floating_duplicate_selection",
                        [] { duplicate_selected_floater(); }, proc_float_duplicate,
                        kTokenNeedsDocument | kTokenNeedsLayer);
}

bool proc_float_kill(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kFloatKillToken, "delete_floating_selection",
                        delete_selected_floaters, proc_float_kill,
                        kTokenNeedsDocument | kTokenNeedsLayer);
}

namespace {

// The new form's two shorts or the old form's rectangle, each within the script range.
bool read_move(session_channel* c, token_header* h, short v[4], bool* old_form) {
    if (!h || (h->length != kDeltaLength && h->length != kRectLength))
        return token_has_data(nullptr, 0);
    *old_form = h->length == kRectLength;
    const int n = *old_form ? 4 : 2;
    for (int i = 0; i < n; ++i) {
        if (session_get_bytes(c, reinterpret_cast<char*>(&v[i]), 2, kElementShorts)) return false;
        if (v[i] < -32767) return false;
    }
    return true;
}

}  // namespace

bool proc_float_delta_move(short mode, session_channel* c, token_header* h, char** text, bool alt) {
    short v[4] = {0, 0, 0, 0};
    bool old_form = false;
    switch (mode) {
        case kScriptRegister:
            register_keyword_alternate("float_move_delta", proc_float_delta_move, false);
            register_keyword_alternate("float_move", proc_float_delta_move, true);
            register_token(kFloatMoveToken, proc_float_delta_move, kTokenNeedsDocument | kTokenNeedsLayer);
            return true;
        case kScriptTextToToken: {
            if (!text) return false;
            const token_writer w{c};
            if (!alt) {
                if (!kw_short(text, "x", &v[0], -32767, 32767) ||
                    !kw_short(text, "y", &v[1], -32767, 32767) || !assure_eol(text))
                    return false;
                w.header(kFloatMoveToken, kDeltaLength);
                w.s16(v[0]);
                w.s16(v[1]);
                return true;
            }
            const char* const names[4] = {"top", "left", "bottom", "right"};
            for (int i = 0; i < 4; ++i)
                if (!kw_short(text, names[i], &v[i], -32767, 32767)) return false;
            if (!assure_eol(text)) return false;
            w.header(kFloatMoveToken, kRectLength);
            for (short s : v) w.s16(s);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_move(c, h, v, &old_form)) return false;
            char line[120];
            if (old_form)
                std::snprintf(line, sizeof line, "float_move top %d left %d bottom %d right %d\n", v[0],
                              v[1], v[2], v[3]);
            else
                std::snprintf(line, sizeof line, "float_move_delta x %d y %d\n", v[0], v[1]);
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_move(c, h, v, &old_form)) return false;
            canvas* doc = canvas::main_buffer;
            if (!doc) return true;
            const playback_state* m = mapping_of(text);
            short dx = v[0], dy = v[1];
            if (old_form) {
                // The old form holds where the layers went: mapped as a place, then made a move.
                Rect to{v[0], v[1], v[2], v[3]};
                if (m) xform_Rect(m, &to);
                dy = short(to.top - doc->selection_rect.top);
                dx = short(to.left - doc->selection_rect.left);
            } else if (m) {
                xform_delta_x(m, &dx);
                xform_delta_y(m, &dy);
            }
            move_selected_floaters(doc, dx, dy, false);
            return true;
        }
        case kScriptListElements: {
            if (!h) return false;
            const bool rect = h->length == kRectLength;
            const int n = rect ? 4 : 2;
            for (int i = 0; i < n; ++i) {
                add_sl_short(short(rect ? kTopLabel + i : (i == 0 ? kXLabel : kYLabel)),
                             get_session_offset(c), 1, 0);
                session_get_bytes(c, nullptr, 2, kElementShorts);
            }
            return true;
        }
        default:
            return true;
    }
}

void install_floater_moves() {
    static const script_handler handlers[] = {proc_float_duplicate, proc_float_kill,
                                              proc_float_delta_move};
    add_script_handlers(handlers, 3);
}
