/*
 * Switches stroke capture and playback mode, and paints the saved stroke repeatedly at random
 * points, from menu commands and from script tokens alike. A run passes from inner_auto_playback,
 * which settles brush, layer and area, to auto_stroker, which opens one undo record and calls
 * play_stroke in a loop. The script handlers turn text into tokens and back, and replay tokens
 * through the same functions. The module shares stroke_playback, the installed services and the
 * stroke drawing globals, which auto_stroker sets before its loop and puts back or clears after
 * it.
 */
#include "tools/stroke/StrokePlayback.h"

#include <algorithm>
#include <cstdio>

#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/wet/LiquidInkCommands.h"
#include "brushes/wet/WaterColorCommands.h"
#include "core/CRandom.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionState.h"
#include "platform/qd/QDRects.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/playback/PlaybackTransforms.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"
#include "tools/clone/ClonePoints.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StrokeTokens.h"
#include "tools/substitution/BrushSubstitution.h"

namespace Vexlo::Lumivar::Tools {

bool stroke_playback = false;

namespace {

// Token lengths count these 8 bytes as well as the payload: a stamp is 8 + 10 = 18 long, an
// auto-playback 8 + 4 = 12. The play branches below reject other lengths, so writer and reader
// must change together.
constexpr SInt32 kHeaderSize = 8;
// The two numbers go to different services: 218 to alert, 625 as an index to message_alert.
constexpr short kWetOnMaskAlert = 218, kInkOnMaskAlert = 625;
constexpr short kCountLabel = 97, kXLabel = 188, kYLabel = 189, kCenteredLabel = 190;
constexpr short kAutoPlaybackUndo = 72;

// Held by value, so the struct given at installation need not outlive the call. Entries may be
// null and are tested before use.
StrokePlaybackServices gServices;

void menu_update() {
    if (gServices.menu_update) gServices.menu_update();
}
// Called by the toggle command only; the script handlers change the switch and update the menus
// without it.
void shown() {
    if (gServices.playback_shown) gServices.playback_shown(stroke_playback);
}

// Clamps to 1..kMaxAutoPlaybackStrokes: 0 becomes 1, 20000 becomes 10000.
long held_count(long n) {
    return n < 1 ? 1 : n > kMaxAutoPlaybackStrokes ? kMaxAutoPlaybackStrokes : n;
}

bool cancelled() {
    if (gServices.cancelled) return gServices.cancelled();
    return CheckForUserCancelEx(15);
}

short mask_type(canvas* doc) {
    return stroke_services().selected_mask_type ? stroke_services().selected_mask_type(doc) : 0;
}

void alert(short number) {
    if (stroke_check_services().alert) stroke_check_services().alert(number);
}
void message_alert(short index) {
    if (stroke_check_services().message_alert) stroke_check_services().message_alert(index);
}

}  // namespace

void install_stroke_playback_services(const StrokePlaybackServices* services) {
    gServices = services ? *services : StrokePlaybackServices{};
}
const StrokePlaybackServices& stroke_playback_services() { return gServices; }

// Arming the capture also leaves playback mode, so the next stroke is not taken as a stamp. The
// flags change before menu_update, which may read them.
void record_a_stroke() {
    stroke_record = true;
    stroke_playback = false;
    menu_update();
    rec_token(kStrokeRecordToken);
}

// The token is chosen after the flip and names the new state, so a replayed script sets that state
// instead of toggling whatever it finds.
void toggle_playback_stroke() {
    stroke_playback = !stroke_playback;
    menu_update();
    rec_token(stroke_playback ? kStrokePlaybackToken : kStrokeStopPlaybackToken);
    shown();
}

// The count of 0 is ignored here: without a script, auto_stroker takes its number from the
// services or the default.
void do_auto_playback() { inner_auto_playback(false, 0); }

void rec_stroke_auto_playback(long count) {
    const token_writer w{nullptr};
    w.header(kAutoPlaybackToken, kHeaderSize + 4);
    w.s32(SInt32(count));
}

// The payload is two 16.16 longs and a short, 4 + 4 + 2 = 10 bytes. proc_a_stroke_playback reads
// the fields back in this order.
void rec_a_stroke_playback(const SInt32* point, bool centered) {
    const token_writer w{nullptr};
    w.header(kStrokePlayAtToken, kHeaderSize + 10);
    w.s32(point[0]);
    w.s32(point[1]);
    w.s16(centered ? 1 : 0);
}

namespace {
bool auto_painting() { return gServices.auto_painting && gServices.auto_painting(); }
// Smart strokes count only while auto-painting is on; such a run needs no saved stroke, which is
// why the nstroke tests let it through.
bool smart_painting() { return auto_painting() && gServices.smart_strokes && gServices.smart_strokes(); }
}  // namespace

// Prepares the layer and area, runs auto_stroker, then records and reports the result. Returns 0
// without painting when there is no document, nothing to paint, a refused mask or a layer that
// cannot be made paintable.
long inner_auto_playback(bool from_script, long count) {
    canvas* doc = canvas::main_buffer;
    if (!doc || (nstroke <= 0 && !smart_painting())) return 0;
    choose_pen_procedures();
    const BrushDefinition* brush = BrushSubstitution::instance()->getCurrentBrush();
    const short mask = mask_type(doc);
    const bool on_mask = mask >= 1 && mask <= 4;
    // With no current layer the kind is -1, which matches no layer kind, so a wet or liquid ink
    // brush then gets a new layer of its own.
    const short kind = doc->floating_picture ? doc->floating_picture->kind : short(-1);
    if (brush->wet || brush->is_water_color_brush()) {
        if (on_mask) {
            alert(kWetOnMaskAlert);
            return 0;
        }
        if (kind != kCruiserWatercolor) do_new_water_color_layer(true, false);
    } else if (brush->is_liquid_ink_brush()) {
        if (on_mask) {
            message_alert(kInkOnMaskAlert);
            return 0;
        }
        if (kind != kCruiserLiquidInk) do_new_liquid_ink_layer(true, false);
    }
    bool rectangular = false, on_floater = false, on_channel = false, whole = false;
    // Asked after the layer creation above, so that the answers describe the layer that will be
    // painted. They decide between canvas and layer as target, and whether the selection bounds
    // the run.
    is_selection_effect(doc, &rectangular, &on_floater, &on_channel, &whole, true);
    picture* target = doc;
    bool made_paintable = false;
    if (on_floater) {
        target = get_drawing_buffer();
        cruiser* layer = doc->floating_picture;
        // A group is refused outright, before the offer to convert the layer.
        if (layer && layer->kind == kCruiserGroup) return 0;
        // Watercolour and liquid ink layers are accepted only with a brush of their own kind; an
        // image layer is accepted with any brush that gets here.
        const bool usable = target && layer &&
                            (layer->kind == kCruiserPicture ||
                             (layer->kind == kCruiserWatercolor && (brush->wet || brush->is_water_color_brush())) ||
                             (layer->kind == kCruiserLiquidInk && brush->is_liquid_ink_brush()));
        // A dynamic layer is locked for the run; any other becomes an image layer first, asked
        // about unless a script plays.
        if (!usable) {
            const StrokeCheckServices& checks = stroke_check_services();
            if (!layer || !checks.make_layer_paintable || !checks.make_layer_paintable(layer, from_script)) return 0;
            made_paintable = true;
            // The conversion may have changed what is painted into, so the target is fetched
            // again.
            target = get_drawing_buffer();
        }
    }
    // Undoes the hold taken by make_layer_paintable and does nothing otherwise. Any return added
    // below this point must call it first.
    const auto release = [&] {
        if (made_paintable && stroke_check_services().release_layer)
            stroke_check_services().release_layer(doc->floating_picture);
    };
    if (!target) {
        release();
        return 0;
    }
    Rect area = doc->selection_rect;
    // Rect fields run top, left, bottom, right, hence height before width. The whole canvas also
    // serves when the selection rectangle is empty, which would otherwise put all random points on
    // one spot or line.
    if (whole || get_pencil_value() == 1 || EmptyRect(&area)) area = Rect{0, 0, doc->height, doc->width};
    Rect changed{0, 0, 0, 0};
    const long painted = auto_stroker(doc, target, &area, &changed, from_script, count);
    // Records the strokes really painted, not those asked for: a run of 60 cancelled after 12
    // replays as 12.
    if (!auto_painting()) rec_stroke_auto_playback(painted);
    release();
    if (gServices.painted) gServices.painted(doc, &changed);
    menu_update();
    return painted;
}

// Paints the run under a single undo record, so that one Undo takes back all its strokes. The
// returns before the area is computed leave changed untouched, so the caller must initialise it.
long auto_stroker(canvas* doc, picture* target, const Rect* area, Rect* changed, bool counted, long count) {
    const bool smart = smart_painting();
    if (!doc || !target || !area || (nstroke <= 0 && !smart)) return 0;
    const StrokeCheckServices& checks = stroke_check_services();
    // Each random stroke clones from the source as the pen's first dab would, not from where the
    // last stroke's offsets left it.
    if (now_cloning()) {
        clone_delta_h = clone_delta_v = master_clone_delta_h = master_clone_delta_v = 0;
        clone_awaiting = 0;
    }
    // Asked before the undo record is opened, so a refusal leaves no empty record behind.
    if (!image_hose_ready()) return 0;
    if (checks.busy_cursor) checks.busy_cursor(true);
    Rect margin{0, 0, 0, 0};
    if (nstroke > 0) stroke_max_rect(&margin);
    // The margins are offsets added to the edges, plus one pixel all round. With area top 100 and
    // margin top -20 the result is 79; with bottom 200 and margin 20 it is 221. Strokes centred
    // near an edge reach outside area, and the screen update must cover them.
    Rect grown{SInt16(area->top + margin.top - 1), SInt16(area->left + margin.left - 1),
               SInt16(area->bottom + margin.bottom + 1), SInt16(area->right + margin.right + 1)};
    if (changed) *changed = grown;
    stroke_aborted = false;
    main_drawing_buffer = doc;
    main_drawing_picture = target;
    // The canvas and a layer have separate undo openers; the choice follows the target, not the
    // current selection.
    bool opened;
    if (target == doc)
        opened = init_undo(doc, false, kAutoPlaybackUndo, nullptr);
    else
        opened = init_floating_undo(doc, dynamic_cast<layer*>(target), false, kAutoPlaybackUndo, nullptr);
    if (!opened) {
        if (stroke_check_services().busy_cursor) stroke_check_services().busy_cursor(false);
        return 0;
    }
    // The engine saves the tiles it paints into the stroke's record: without it named, the run's
    // record held nothing and Undo gave no pixel back.
    main_drawing_undo = newest_entry(&doc->undo_queue);
    // Playback mode is forced on for the run and restored afterwards, so the user's own switch
    // survives. From here the loop is left by break only, since a return would skip the restoring
    // below.
    const bool was_playback = stroke_playback;
    stroke_playback = true;
    stroke_undo_owned = true;
    const bool painting = auto_painting();
    // Auto-painting's strokes take their colour from the clone source dab by dab.
    replay_in_clone_colour = painting;
    // Auto-painting's count is only kept from going negative and may exceed 10000. Otherwise the
    // script's count, the service's count or the default of 60 is used, in that order, and
    // clamped.
    long n = 0;
    if (painting && gServices.auto_painting_count)
        n = std::max(0L, gServices.auto_painting_count());
    else
        n = held_count(counted ? count : gServices.random_stroke_count ? gServices.random_stroke_count()
                                                                     : kDefaultAutoPlaybackStrokes);
    const SInt32 width = SInt32(area->right - area->left), height = SInt32(area->bottom - area->top);
    long painted = 0;
    // Smart strokes replace the loop: n becomes 0 so no copies follow, and the whole document is
    // reported as changed because the saved stroke's margins say nothing about them.
    if (smart) {
        if (changed) *changed = Rect{0, 0, doc->height, doc->width};
        painted = gServices.paint_smart_strokes ? gServices.paint_smart_strokes() : 0;
        n = 0;
    }
    while (painted < n) {
        // Two separate statements fix the order of the draws, horizontal first, so the same random
        // sequence gives the same points.
        const UInt16 r1 = FixRand();
        const UInt16 r2 = FixRand();
        // Each draw is a fraction of 65536 scaled to the area, in 16.16. With left 100, width 200
        // and r1 32768 the result is 100 + 100 = 200.0; the largest draw, 65535, stays just short
        // of the right edge. The product needs 64 bits: 65535 * 200 * 65536 is far beyond 32.
        SInt32 point[2] = {SInt32(area->left) * 65536 + SInt32((SInt64(r1) * width * 65536) / 65536),
                           SInt32(area->top) * 65536 + SInt32((SInt64(r2) * height * 65536) / 65536)};
        if (painting && gServices.next_stroke) gServices.next_stroke();
        // A stroke that fails ends the run and is not counted. One that succeeds is counted before
        // the pause and cancel tests, so the total stays right when either stops the run.
        if (!play_stroke(point, true, true, 1, 0)) break;
        ++painted;
        if (painting && gServices.speed_pause && !gServices.speed_pause()) break;
        // A long run stops where the user asks it to; what it painted stays.
        if (cancelled()) break;
    }
    replay_in_clone_colour = false;
    stroke_undo_owned = false;
    done_with_undo();
    main_drawing_undo = nullptr;
    stroke_playback = was_playback;
    if (stroke_check_services().busy_cursor) stroke_check_services().busy_cursor(false);
    return painted;
}

namespace {

// The script modes shared by commands that consist of a keyword alone. Their token carries no
// payload, so converting to text prints the keyword, and play runs the given action without
// recording it here.
bool bare_command(short mode, session_channel* c, char** text, const char* keyword, short token,
                  script_handler self, void (*play)()) {
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_token(token, self, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken:
            if (!assure_eol(text)) return false;
            rec_token_direct(c, token);
            return true;
        case kScriptTokenToText: {
            char line[64];
            std::snprintf(line, sizeof line, "%s\n", keyword);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            play();
            return true;
        default:
            return true;
    }
}

// Moves the caller's pointer past white space even when the answer is false. Missing text counts
// as the end of the line.
bool at_line_end(char** text) {
    if (!text || !*text) return true;
    skwhit(text);
    return **text == '\r' || **text == '\0' || **text == '\n';
}

}  // namespace

bool proc_stroke_record(short mode, session_channel* c, token_header*, char** text, bool) {
    return bare_command(mode, c, text, "stroke_record", kStrokeRecordToken, proc_stroke_record, [] {
        stroke_record = true;
        stroke_playback = false;
        menu_update();
    });
}

// Sets the mode rather than toggling it, so replay gives the same result whatever the switch was
// before.
bool proc_stroke_playback(short mode, session_channel* c, token_header*, char** text, bool) {
    return bare_command(mode, c, text, "stroke_playback", kStrokePlaybackToken, proc_stroke_playback, [] {
        stroke_playback = true;
        menu_update();
    });
}

bool proc_stroke_stop_playback(short mode, session_channel* c, token_header*, char** text, bool) {
    return bare_command(mode, c, text, "stroke_stop_playback", kStrokeStopPlaybackToken,
                        proc_stroke_stop_playback, [] {
                            stroke_playback = false;
                            menu_update();
                        });
}

// Handles the stamp at a point, whose text is "stroke_playback x 10.0 y 20.0" with an optional
// "centered". It shares its keyword with the bare command, so its text branch must be able to emit
// either token.
bool proc_a_stroke_playback(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("stroke_playback", proc_a_stroke_playback);
            register_token(kStrokePlayAtToken, proc_a_stroke_playback, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            // Both commands begin with the same word; the bare one switches playback on.
            if (at_line_end(text)) {
                rec_token_direct(c, kStrokePlaybackToken);
                return true;
            }
            SInt32 x = 0, y = 0;
            if (!kw_fixed_in(text, "x", &x) || !kw_fixed_in(text, "y", &y)) return false;
            const bool centered = kw_optional(text, "centered");
            if (!assure_eol(text)) return false;
            const token_writer w{c};
            w.header(kStrokePlayAtToken, kHeaderSize + 10);
            w.s32(x);
            w.s32(y);
            w.s16(centered ? 1 : 0);
            return true;
        }
        case kScriptTokenToText:
        case kScriptPlay: {
            // Checked before any read, so the 10 payload bytes are known to be announced by the
            // header.
            if (!h || h->length != kHeaderSize + 10) return token_has_data(nullptr, 0);
            SInt32 p[2] = {0, 0};
            SInt16 centered = 0;
            if (session_get_bytes(c, reinterpret_cast<char*>(p), 8, kElementLongs) ||
                session_get_bytes(c, reinterpret_cast<char*>(&centered), 2, kElementShorts))
                return false;
            if (mode == kScriptTokenToText) {
                char line[128];
                // Divides 16.16 by 65536 for display: 98304 prints as 1.50000. The words and their
                // order must match what the text branch above parses.
                std::snprintf(line, sizeof line, "stroke_playback x %10.5f y %10.5f%s\n", p[0] / 65536.0,
                              p[1] / 65536.0, centered ? " centered" : "");
                script_output(line);
                return true;
            }
            // In play mode the text argument carries the playback state instead of characters, so
            // it must not be parsed here. It may be null, and then the point is used unmapped.
            playback_state* s = text ? reinterpret_cast<playback_state*>(text) : nullptr;
            if (s && s->mapping_active) xform_fixed_pnt(s, p);
            // Recorded after the mapping, so a script captured during playback holds the point
            // where the stamp actually lands.
            rec_a_stroke_playback(p, centered != 0);
            choose_pen_procedures();
            play_stroke(p, centered != 0, true, 1, 0);
            // A single stamp does not set stroke_undo_owned as auto_stroker does; its undo is
            // closed here, once the stroke is done.
            done_with_undo();
            return true;
        }
        case kScriptListElements:
            // Each offset is taken before the read that steps over its 4 bytes, so the three
            // controls address x, y and the flag at 0, 4 and 8 bytes into the payload.
            add_sl_Fixed(kXLabel, get_session_offset(c), -0x7FFFFFFF, 0x7FFFFFFF);
            session_get_bytes(c, nullptr, 4, kElementBytes);
            add_sl_Fixed(kYLabel, get_session_offset(c), -0x7FFFFFFF, 0x7FFFFFFF);
            session_get_bytes(c, nullptr, 4, kElementBytes);
            add_sl_check_box(kCenteredLabel, get_session_offset(c));
            return true;
        default:
            return true;
    }
}

bool proc_stroke_auto_playback(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("auto_playback", proc_stroke_auto_playback);
            register_token(kAutoPlaybackToken, proc_stroke_auto_playback, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            long n = 0;
            // Text outside 1..kMaxAutoPlaybackStrokes is held to that range by the parser's
            // limits, while a token's count is clamped separately when played.
            if (!kw_long(text, nullptr, &n, 1, kMaxAutoPlaybackStrokes) || !assure_eol(text)) return false;
            const token_writer w{c};
            w.header(kAutoPlaybackToken, kHeaderSize + 4);
            w.s32(SInt32(n));
            return true;
        }
        case kScriptTokenToText:
        case kScriptPlay: {
            if (!h || h->length != kHeaderSize + 4) return token_has_data(nullptr, 0);
            SInt32 n = 0;
            if (session_get_bytes(c, reinterpret_cast<char*>(&n), 4, kElementLongs)) return false;
            if (mode == kScriptTokenToText) {
                char line[64];
                std::snprintf(line, sizeof line, "auto_playback %ld\n", long(n));
                script_output(line);
            } else {
                // Passing true makes the run use this count and tells make_layer_paintable that a
                // script is playing.
                inner_auto_playback(true, held_count(n));
            }
            return true;
        }
        case kScriptListElements:
            add_sl_long(kCountLabel, get_session_offset(c), 1, kMaxAutoPlaybackStrokes);
            return true;
        default:
            return true;
    }
}

// Both proc_a_stroke_playback and proc_stroke_playback register the keyword "stroke_playback" but
// different tokens, so both must stay in the list for either token to play.
void install_stroke_playback_scripts() {
    static const script_handler handlers[] = {proc_stroke_record, proc_a_stroke_playback, proc_stroke_playback,
                                              proc_stroke_stop_playback, proc_stroke_auto_playback};
    add_script_handlers(handlers, int(sizeof handlers / sizeof handlers[0]));
}

}  // namespace Vexlo::Lumivar::Tools
