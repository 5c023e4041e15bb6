/*
 * Adds an empty picture layer to a document. do_new_floater picks the rectangle and hands it to
 * create_floater, which makes the picture, links it among the document's children and then, as its
 * arguments ask, takes an undo step, records a script token and selects the layer.
 * create_layer_command turns that token into text and back, and plays it through do_new_floater.
 * Both work on canvas::main_buffer as the current document, and a watercolour layer is refused for
 * any other canvas.
 */
#include "editing/selection/NewLayer.h"

#include <cstdio>

#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/LayerNames.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/FloatSelection.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

constexpr short kNoLayerAlert = 590;
constexpr short kLeftLabel = 188, kTopLabel = 189, kWidthLabel = 325, kHeightLabel = 326;
constexpr SInt32 kCreateFloaterLength = 16;
constexpr SInt16 kWaterColorFlag = 1;

// Writes left, top, width and height as four shorts, the order in which read_rect takes them back.
// The flag for a watercolour layer is not set here, because create_floater returns before this
// point for one.
void rec_create_floater(short left, short top, short width, short height) {
    const token_writer w{nullptr};
    w.header(kCreateFloaterToken, kCreateFloaterLength);
    w.s16(left);
    w.s16(top);
    w.s16(width);
    w.s16(height);
}

}  // namespace

layer* (*make_water_color_floater)(bool above_current) = nullptr;

layer* create_floater(canvas* c, short left, short top, short width, short height, bool watercolour,
                      bool above_current, UInt32 fill, bool select, bool undo, bool name) {
    // The installed maker gets above_current and nothing else, so the rectangle, fill, select,
    // undo and name arguments have no effect on a watercolour layer.
    if (watercolour)
        return c && c == canvas::main_buffer && make_water_color_floater
                   ? make_water_color_floater(above_current)
                   : nullptr;
    if (!c || width < 1 || height < 1) return nullptr;
    const Rect r{top, left, short(top + height), short(left + width)};
    layer* l = make_floating_picture(c, &r, fill);
    if (!l) return nullptr;
    l->kind = kCruiserPicture;
    l->bounds = r;
    // The origin is the rectangle's corner less the layer's own data offset: with left 20 and
    // data_left 4, origin_h becomes 16.
    l->origin_h = short(left - l->data_left);
    l->origin_v = short(top - l->data_top);
    l->opacity = 0xFFFF;
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    if (name) name_this_layer(l, c);
    l->link = {nullptr, nullptr};
    // A current layer counts as a neighbour when it is linked into a list. Without one, a request
    // for above_current falls through to the last branch below.
    cruiser* t = is_floating(c) ? c->floating_picture : nullptr;
    if (!above_current) {
        c->AppendChild(l);
    } else if (t && t->link.next) {
        // Above the group a layer lies in when that group is itself an image layer.
        cruiser_group* g = find_tightest_enclosing_group(c, t);
        cruiser* under = g && g != c && g->kind == kCruiserPicture && t->kind == kCruiserPicture ? g : t;
        insqueue(&under->link, &l->link);
        deselect_floater(c, false);
    } else {
        // insqueue puts the new link directly after the one given, so giving it the list head
        // makes this the first child, the bottom of the stack.
        insqueue(&c->children, &l->link);
    }
    if (undo && init_other_undo(c, kUndoLayerAdded, kCreateFloaterToken, false)) {
        // The undo entry points at the new layer itself, so the layer must already be linked in.
        // If no undo step can be opened, the layer stays but nothing is recorded.
        if (undo_stack_entry* e = newest_entry(&c->undo_queue)) e->saved_neighbour = l;
        done_with_undo();
        rec_create_floater(left, top, width, height);
    }
    if (select) {
        // The new layer's own token selects it when played.
        select_floater(c, l, true, false, false);
        inval_floating_selection(c, l);
        if (selection_services().menu_update) selection_services().menu_update();
    }
    c->changed = true;
    mask_list_reset();
    return l;
}

layer* do_new_floater(bool watercolour, bool above_current, UInt32 fill) {
    canvas* c = canvas::main_buffer;
    if (!c) return nullptr;
    bool rectangular = true;
    Rect r{0, 0, c->height, c->width};
    // A current layer uses selection_rect too. With top 10, left 20, bottom 110, right 220 the
    // call below gets left 20, top 10, width 200, height 100. An empty rectangle falls back to the
    // whole document, since create_floater refuses a width or height under 1.
    if (is_selection(c, &rectangular) || c->floating_picture) r = c->selection_rect;
    if (r.bottom <= r.top || r.right <= r.left) r = Rect{0, 0, c->height, c->width};
    layer* l = create_floater(c, r.left, r.top, short(r.right - r.left), short(r.bottom - r.top), watercolour,
                              above_current, fill, true, true, true);
    if (!l && document_services().stop_alert) document_services().stop_alert(kNoLayerAlert);
    return l;
}

// ---- the script command

namespace {

// Fills v with left, top, width, height. A nonzero result from session_get_bytes means the read
// failed. The limits match those of the text form, so -32768 is refused as a position and 0 as a
// size.
bool read_rect(session_channel* c, token_header* h, SInt16* v) {
    if (!h || h->length != kCreateFloaterLength) return token_has_data(nullptr, 0);
    if (session_get_bytes(c, reinterpret_cast<char*>(v), 8, kElementShorts)) return false;
    return v[2] >= 1 && v[3] >= 1 && v[0] >= -32767 && v[1] >= -32767;
}

// Both keywords' command: flag bit 0 of its header marks the watercolour layer (the alternate
// keyword in text).
bool create_layer_command(short mode, session_channel* c, token_header* h, char** text,
                          bool watercolour) {
    SInt16 v[4] = {0, 0, 0, 0};
    // Writing a token takes the kind of layer from the keyword (watercolour); turning one into
    // text or playing it takes the kind from the header's flag.
    const bool flagged = h && (h->flags & kWaterColorFlag);
    switch (mode) {
        case kScriptTextToToken: {
            if (!text || !kw_short_in(text, "x", &v[0], -32767, 32767) || !kw_short_in(text, "y", &v[1], -32767, 32767) ||
                !kw_short_in(text, "width", &v[2], 1, 32767) || !kw_short_in(text, "height", &v[3], 1, 32767) ||
                !assure_eol(text))
                return false;
            const token_header header{kCreateFloaterToken,
                                      watercolour ? kWaterColorFlag : SInt16(0),
                                      kCreateFloaterLength};
            const token_writer w{c};
            w.put(&header, sizeof header, kElementHeader);
            for (SInt16 s : v) w.s16(s);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_rect(c, h, v)) return false;
            char line[96];
            // The longest line, create_water_color with two positions of -32767 and two sizes of
            // 32767, takes 62 characters, well within the buffer.
            std::snprintf(line, sizeof line, "%s x %d y %d width %d height %d\n",
                          flagged ? "create_water_color" : "create_floater", v[0], v[1], v[2],
                          v[3]);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // The layer covers what the document then has selected, as the command would.
            if (!read_rect(c, h, v)) return false;
            return do_new_floater(flagged, false, 0xFF000000u) != nullptr;
        case kScriptListElements:
            if (!h) return false;
            // The four offsets step by 2, the size of a short, from the channel's position before
            // the last call takes all 8 bytes.
            add_sl_short(kLeftLabel, get_session_offset(c), -32767, 32767);
            add_sl_short(kTopLabel, get_session_offset(c) + 2, -32767, 32767);
            add_sl_short(kWidthLabel, get_session_offset(c) + 4, 1, 32767);
            add_sl_short(kHeightLabel, get_session_offset(c) + 6, 1, 32767);
            return !session_get_bytes(c, nullptr, 8, kElementBytes);
        default:
            return true;
    }
}

}  // namespace

bool proc_create_floater(short mode, session_channel* c, token_header* h, char** text, bool alt) {
    if (mode == kScriptRegister) {
        // Both keywords share one token and one handler; the last argument comes back as alt and
        // tells them apart.
        register_keyword_alternate("create_water_color", proc_create_floater, true);
        register_keyword_alternate("create_floater", proc_create_floater, false);
        register_token(kCreateFloaterToken, proc_create_floater, kTokenNeedsDocument);
        return true;
    }
    return create_layer_command(mode, c, h, text, alt);
}

void install_new_layer_scripts() {
    static const script_handler handlers[] = {proc_create_floater};
    add_script_handlers(handlers, 1);
}
