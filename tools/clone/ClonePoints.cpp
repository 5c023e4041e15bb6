/*
 * Keeps the source and destination points that cloning maps between, together with the clone type
 * that decides how many are in use. Presses and played script commands go through the same add
 * functions, which store a point and refigure the mapping, and the callers then record the change.
 * Changing the type may lay the points on the source's corners again. The tracing paper flag and
 * the XOR marker in the source's window also live here; both hold state between calls, so a
 * document must be announced when it changes or goes, and the marker erased before it moves.
 */
#include "tools/clone/ClonePoints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "brushes/controls/MethodPopups.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/CloneMapping.h"
#include "brushes/library/CurrentBrush.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/playback/PlaybackTransforms.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/TokenWriter.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "tools/substitution/BrushSubstitution.h"
#include "window/document/DocEvent.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

// Points as x, y pairs; the short arrays below hold the same points cut to whole pixels, and
// store() writes both together.
double clone_src[8] = {};
double clone_dest[8] = {};
SInt16 clone_org_h[4] = {}, clone_org_v[4] = {};
SInt16 clone_dest_h[4] = {}, clone_dest_v[4] = {};
// clone_cnt source points are placed of the clone_max the type uses; clone_awaiting counts
// destination points still to come, and while there are some, clone_max - clone_awaiting is the
// next one's index.
SInt16 clone_cnt = 0, clone_max = 0, clone_awaiting = 0;
SInt16 clone_delta_h = 0, clone_delta_v = 0, master_clone_delta_h = 0, master_clone_delta_v = 0;
bool clone_tracing = false;
bool clone_marker_onscreen = false;
Point last_clone_marker_ps{0, 0};
Point last_clone_marker{0, 0};

namespace {

using Vexlo::Lumivar::CCursor;
using Vexlo::Lumivar::Tools::BrushSubstitution;
using Vexlo::Lumivar::Tools::CToolSelector;

ClonePointServices gServices;

// Indexed by clone type: types 2 to 5 use two points, 6 three, 7 and 8 four.
constexpr short kPointCounts[9] = {0, 1, 2, 2, 2, 2, 3, 4, 4};
constexpr UInt32 kCloneSourceChanged = 0x40;
constexpr short kCloneTypeCategory = 102, kObeyCategory = 242, kCopyCategory = 114,
                kTilingCategory = 0, kClonePointsCategory = 270, kTracingMenuCategory = 86;
constexpr short kRubberStampTool = 27;
constexpr short kCloneCursor = 2;
constexpr SInt32 kHeader = 8;
constexpr short kNoRange = 1;  // low above high: nothing is clamped
constexpr short kXLabel = 152, kYLabel = 153, kIsSourceLabel = 421, kIndexLabel = 422,
                kDxLabel = 423, kDyLabel = 424;
constexpr double kMoveRange = 64000.0;

picture* source() { return glbLumivar.clone_source ? *glbLumivar.clone_source : nullptr; }
void set_source(picture* p) {
    if (gServices.set_clone_source_picture)
        gServices.set_clone_source_picture(p);
    else if (glbLumivar.clone_source)
        *glbLumivar.clone_source = p;
}

void refresh_points() {
    if (gServices.update_void_dispatcher) gServices.update_void_dispatcher(kClonePointsCategory, true);
}
void send_short(short category, short value) {
    if (gServices.update_short_dispatcher) gServices.update_short_dispatcher(category, value, true);
}
void redo_windows_menu() {
    if (gServices.redo_windows_menu) gServices.redo_windows_menu();
}
picture* current_pattern() { return gServices.current_pattern ? gServices.current_pattern() : nullptr; }

void zero_deltas() { clone_delta_h = clone_delta_v = master_clone_delta_h = master_clone_delta_v = 0; }

void store(double* pairs, SInt16* hs, SInt16* vs, int i, double h, double v) {
    pairs[2 * i] = h;
    pairs[2 * i + 1] = v;
    hs[i] = SInt16(h);
    vs[i] = SInt16(v);
}

void copy_source_to_destination() {
    for (int i = 0; i < 4; ++i) {
        clone_dest[2 * i] = clone_src[2 * i];
        clone_dest[2 * i + 1] = clone_src[2 * i + 1];
        clone_dest_h[i] = clone_org_h[i];
        clone_dest_v[i] = clone_org_v[i];
    }
}

bool brush_clones() { return get_methods_category() == 5 || bdef.clone_sample; }

// Records and reports the state even when the bit already had it, so script and palette follow
// each call.
void set_clone_flag(UInt8 bit, bool on, short parameter, short category) {
    if (on)
        bdef.clone_flags |= bit;
    else
        bdef.clone_flags &= UInt8(~bit);
    rec_short_parameter_change(parameter, on ? 1 : 0);
    send_short(category, on ? 1 : 0);
}

void tracing_off() {
    clone_tracing = false;
    if (gServices.update_menu_category) gServices.update_menu_category(kTracingMenuCategory, 0);
    inval_all_buffers();
    if (gServices.update_frames_for_tracing_paper) gServices.update_frames_for_tracing_paper();
    if (canvas::main_buffer) canvas::main_buffer->Invalidate();
}

// The source window's edit area, when the source is a document shown in one.
LmvrEditArea* source_area() {
    picture* s = source();
    if (!s || !s->is_document) return nullptr;
    return static_cast<canvas*>(s)->edit_area;
}

// A window counts as hidden also when it is shown but wholly covered, its visible region being
// empty. The region made here must be disposed of before returning.
bool window_hidden(WindowRef w) {
    if (!w || !IsWindowVisible(w)) return true;
    RgnHandle visible = NewRgn();
    GetPortVisibleRegion(GetWindowPort(w), visible);
    const bool empty = EmptyRgn(visible);
    DisposeRgn(visible);
    return empty;
}

// Inverts a cross reaching 8 pixels each way around last_clone_marker_ps, so a second call at the
// same place erases it. The window point is worked out afresh from the picture point, and the
// drawing is clipped to the area's rectangle, with the port and clip put back after.
void xor_marker() {
    LmvrEditArea* area = source_area();
    if (!area || !area->GetWindow()) return;
    Point at;
    area->picture_point_to_window_point(&last_clone_marker_ps, &at);
    last_clone_marker = at;
    const Rect r = area->ScreenRect();
    const short x = at.h, y = at.v;
    const Rect box{short(y - 8), short(x - 8), short(y + 9), short(x + 9)};
    Rect meet;
    if (!SectRect(&box, &r, &meet)) return;
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(area->GetWindow());
    RgnHandle clip = NewRgn();
    GetClip(clip);
    ClipRect(&r);
    PenMode(patXor);
    // Each arm is drawn only when its own line lies inside the rectangle, and its ends are cut to
    // it. At y 100 this one runs from 92 to 108, the limit 109 being exclusive.
    if (x >= r.left && x < r.right) {
        MoveTo(x, std::max<short>(r.top, short(y - 8)));
        LineTo(x, short(std::min<short>(r.bottom, short(y + 9)) - 1));
    }
    if (y >= r.top && y < r.bottom) {
        MoveTo(std::max<short>(r.left, short(x - 8)), y);
        LineTo(short(std::min<short>(r.right, short(x + 9)) - 1), y);
    }
    PenMode(patCopy);
    SetClip(clip);
    DisposeRgn(clip);
    SetPort(saved);
}


// A token of two shorts X and Y.
bool read_point(session_channel* c, const token_header* h, Point* p) {
    // The length, 12 with the header, is checked before any read, so a token of another size takes
    // no bytes from the channel here.
    if (!h || h->length != kHeader + 4) return token_has_data(nullptr, 4);
    SInt16 x = 0, y = 0;
    if (session_get_bytes(c, reinterpret_cast<char*>(&x), 2, kElementShorts) ||
        session_get_bytes(c, reinterpret_cast<char*>(&y), 2, kElementShorts))
        return false;
    p->h = x;
    p->v = y;
    return true;
}
void write_point(session_channel* c, short token, Point p) {
    const token_writer w{c};
    w.header(token, kHeader + 4);
    w.s16(p.h);
    w.s16(p.v);
}

struct CloneMove {
    SInt16 is_source = 0, index = 0;
    double dx = 0, dy = 0;
};
// 8 of header, two shorts and two reals of 12 bytes make 36. The element list skips by the same
// sizes.
constexpr SInt32 kMoveLength = kHeader + 4 + 24;
bool read_move(session_channel* c, const token_header* h, CloneMove* m) {
    if (!h || h->length != kMoveLength) return token_has_data(nullptr, kMoveLength - kHeader);
    return !session_get_bytes(c, reinterpret_cast<char*>(&m->is_source), 2, kElementShorts) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&m->index), 2, kElementShorts) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&m->dx), 8, kElementExtended) &&
           !session_get_bytes(c, reinterpret_cast<char*>(&m->dy), 8, kElementExtended);
}
void write_move(session_channel* c, const CloneMove& m) {
    const token_writer w{c};
    w.header(kCloneMoveToken, kMoveLength);
    w.s16(m.is_source);
    w.s16(m.index);
    w.real(m.dx);
    w.real(m.dy);
}

// The source point of a played click: the current document becomes the source.
void play_source_point(Point p, playback_state* state) {
    const bool movie = state && state->mode == 3;
    add_clone_src_cp(p);
    set_source(canvas::main_buffer);
    changed_mask |= kCloneSourceChanged;
    const bool was_movie = gServices.clone_movie && gServices.clone_movie();
    if (gServices.set_clone_movie) gServices.set_clone_movie(movie && was_movie);
    if (gServices.impasto_new_clone) gServices.impasto_new_clone();
    clone_tracing = false;
    redo_windows_menu();
    rec_clone_src_add(p);
}

bool point_command(short mode, session_channel* c, token_header* h, char** text, short token,
                   const char* keyword, script_handler self) {
    // Serves the three point commands, which differ in token and keyword. Which of c, h and text
    // matter depends on the mode; in play, text leads to the playback state instead of characters.
    Point p{0, 0};
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_token(token, self, 2);
            return true;
        case kScriptTextToToken: {
            short x = 0, y = 0;
            if (!text || !kw_short(text, "X", &x, kNoRange, 0) || !kw_short(text, "Y", &y, kNoRange, 0) ||
                !assure_eol(text))
                return false;
            // Point holds v first, so y comes before x.
            write_point(c, token, Point{y, x});
            return true;
        }
        case kScriptTokenToText: {
            if (!read_point(c, h, &p)) return false;
            char line[96];
            std::snprintf(line, sizeof line, "%s X %d Y %d\n", keyword, int(p.h), int(p.v));
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_point(c, h, &p)) return false;
            playback_state* state = playing_state(text);
            // Both points lie in the document played on: they follow its selection.
            if (const playback_state* m = mapping_of(text)) xform_pnt(m, &p);
            if (token == kCloneDestAddToken) {
                add_clone_dest_cp(p);
                clone_tracing = false;
                redo_windows_menu();
                rec_clone_dest_add(p);
                return true;
            }
            // In mode 3 with movie cloning on, a source other than the current document is kept:
            // the click counts as played and changes nothing.
            const bool movie = state && state->mode == 3;
            if (movie && gServices.clone_movie && gServices.clone_movie() && source() != canvas::main_buffer)
                return true;
            // A clone_click ends in one-point cloning: type 4 goes to 0 here, and add_clone_src_cp
            // then raises 0 to 1. The clone_src_add command keeps type 4 and fills its next point.
            if (token == kCloneClickToken && bdef.clone_type > 1) set_clone_type(0, false, true);
            play_source_point(p, state);
            return true;
        }
        case kScriptListElements:
            // Each offset is taken before its two bytes are skipped, in write_point's order;
            // another order would label the wrong value.
            add_sl_short(kXLabel, get_session_offset(c), kNoRange, 0);
            session_get_bytes(c, nullptr, 2, kElementBytes);
            add_sl_short(kYLabel, get_session_offset(c), kNoRange, 0);
            session_get_bytes(c, nullptr, 2, kElementBytes);
            return true;
        default:
            return true;
    }
}

// A short parameter change: the value played through `play`.
bool parameter_command(short mode, session_channel* c, token_header*, char** text, short number,
                       const char* keyword, script_handler self, void (*play)(short value),
                       void (*describe)(long offset)) {
    // The stream holds one short. play applies it, and describe lists it at its offset, which must
    // be taken before the value is skipped.
    short v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword(keyword, self);
            register_parameter_number(number, self, false);
            return true;
        case kScriptTextToToken:
            return text && input_short_parameter(c, *text, number);
        case kScriptTokenToText:
            if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts)) return false;
            output_popup(keyword, v);
            return true;
        case kScriptPlay:
            if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts)) return false;
            play(v);
            return true;
        case kScriptListElements:
            describe(get_session_offset(c));
            session_get_bytes(c, nullptr, 2, kElementBytes);
            return true;
        default:
            return true;
    }
}

}  // namespace

void install_clone_point_services(const ClonePointServices& services) { gServices = services; }

void refresh_clone_points() { refresh_points(); }

short clone_points_of_type(int type) { return type >= 0 && type <= 8 ? kPointCounts[type] : 0; }

// Leaves the stored coordinates and the mapping as they are; the count alone makes the next source
// point number 0, and a full set of destination points is awaited.
void reset_clone_cp() {
    clone_cnt = 0;
    clone_awaiting = clone_max;
    zero_deltas();
}

namespace {
// The document whose tracing paper clone_tracing shows.
canvas* g_tracing_document = nullptr;
}  // namespace

// clone_tracing is the live flag of one document. On a change it is saved into the old document
// and loaded from the new one; for the same document nothing may be loaded, since its stored copy
// can be out of date. A null doc turns the flag off.
void tracing_paper_follows_document(canvas* doc) {
    if (doc == g_tracing_document) return;
    if (g_tracing_document) g_tracing_document->tracing_paper = clone_tracing ? 1 : 0;
    g_tracing_document = doc;
    clone_tracing = doc && doc->tracing_paper;
}

// Needed before a document goes, or the next switch would save the flag into a document that no
// longer exists.
void tracing_paper_document_gone(picture* p) {
    if (p && p == g_tracing_document) g_tracing_document = nullptr;
}

bool tracing_paper_shown(const canvas* doc) {
    if (!doc) return false;
    // The live flag answers for the document it belongs to, or for any while none is followed;
    // other documents answer from their stored copy.
    return doc == g_tracing_document || !g_tracing_document ? clone_tracing : doc->tracing_paper != 0;
}

// force redoes the work for an unchanged type; quiet leaves out the script record, but only when
// the type did not change. The palette values are sent either way.
void set_clone_type(int type, bool quiet, bool force) {
    // A type outside the table is the plain type 0, whichever way it came.
    if (type < 0 || type > 8) type = 0;
    const bool changed = type != bdef.clone_type;
    const SInt16 old_max = clone_max;
    if (force || changed) {
        clone_max = clone_points_of_type(type);
        // Points are laid out again only when their number changes: going from type 2 to 3 keeps
        // both, while 2 to 6 puts three on the corners if there is a source. The copy makes source
        // and destination start equal.
        if (clone_max != old_max) {
            set_clone_src_cp_to_corners();
            copy_source_to_destination();
        }
    }
    bdef.clone_type = UInt8(type);
    if (force || changed) {
        // The corner step refigured the mapping while bdef still held the old type, so it is done
        // again once the type and the zero offsets are in place.
        zero_deltas();
        refigure_clone_mapping();
    }
    refresh_points();
    if (changed || !quiet) rec_short_parameter_change(kCloneTypeParameter, short(type));
    send_short(kCloneTypeCategory, short(type));
    send_short(kObeyCategory, (bdef.clone_flags & kCloneObeySourceSelection) ? 1 : 0);
    send_short(kCopyCategory, (bdef.clone_flags & kCloneCopySourceSelection) ? 1 : 0);
    send_short(kTilingCategory, (bdef.clone_flags & kClone4PtTiling) ? 1 : 0);
    // The tiling control is enabled for types 7 and 8, the ones with four points, and only while
    // the brush clones.
    if (gServices.enable_objects) gServices.enable_objects(brush_clones() && clone_max == 4, kTilingCategory, true);
    // Types 0 and 1 alone go with tracing paper, the limit can_use_tracing_paper also sets for a
    // document without a frame stack.
    if (clone_tracing && type != 0 && type != 1) tracing_off();
}

void set_clone_src_cp_to_corners() {
    picture* s = source();
    if (!s) {
        reset_clone_cp();
        refigure_clone_mapping();
        refresh_points();
        return;
    }
    clone_cnt = clone_max;
    double right = s->width - 1, bottom = s->height - 1;
    if (s == current_pattern() && gServices.pattern_scale) {
        // The pattern shows 1/scale of its pixels per document pixel.
        const double scale = gServices.pattern_scale() / 65536.0;
        // A 200-pixel pattern at scale 2.0 spans 100 document pixels, so its right corner is 99. A
        // scale of zero or less cannot be divided by, so the plain pixel corners stay.
        if (scale > 0) {
            right = std::floor(s->width / scale) - 1;
            bottom = std::floor(s->height / scale) - 1;
        }
    }
    // Clockwise from the top left. All four are stored, though clone_cnt says how many the type
    // uses.
    store(clone_src, clone_org_h, clone_org_v, 0, 0, 0);
    store(clone_src, clone_org_h, clone_org_v, 1, right, 0);
    store(clone_src, clone_org_h, clone_org_v, 2, right, bottom);
    store(clone_src, clone_org_h, clone_org_v, 3, 0, bottom);
    // Destination points still owed are taken as equal to the source, so that none is left
    // outstanding.
    if (clone_awaiting) {
        copy_source_to_destination();
        clone_awaiting = 0;
    }
    refigure_clone_mapping();
    refresh_points();
}

void add_clone_src_cp(Point p) {
    if (bdef.clone_type == 0) set_clone_type(1, false, true);
    // Replacing the point of a complete one-point set asks for a new destination as well. After
    // the switch from type 0 above, clone_cnt can already be 1 from the corners, and the next line
    // sets it back to 0.
    if (clone_cnt == 1 && bdef.clone_type == 1) clone_awaiting = 1;
    // A full set starts over: with two points, the third press replaces number 0.
    if (clone_cnt >= clone_max) clone_cnt = 0;
    picture* s = source();
    if (clone_cnt == 0 && s && s->is_document && gServices.rec_set_clone_source)
        gServices.rec_set_clone_source(std::string(static_cast<canvas*>(s)->getFileName()).c_str());
    if (clone_cnt >= 0 && clone_cnt < 4) {
        store(clone_src, clone_org_h, clone_org_v, clone_cnt, p.h, p.v);
        ++clone_cnt;
    }
    refigure_clone_mapping();
    refresh_points();
}

void add_clone_dest_cp(Point p) {
    if (bdef.clone_type == 0) {
        zero_deltas();
        clone_awaiting = 0;
        clone_cnt = 0;
        return;
    }
    const SInt16 n = clone_awaiting ? clone_awaiting : clone_max;
    // Of four points with 3 awaited, index 1 is filled and 2 stay awaited. With none awaited n is
    // clone_max, so a finished set starts over at index 0.
    const int i = clone_max - n;
    if (i >= 0 && i < 4) store(clone_dest, clone_dest_h, clone_dest_v, i, p.h, p.v);
    clone_awaiting = SInt16(n - 1);
    refigure_clone_mapping();
    refresh_points();
}

void clone_src_down(const DocEvent& event) {
    const Point p = Point(event.docPoint);
    BrushSubstitution* lent = BrushSubstitution::instance();
    // The substitution stays in force until switchToMain at the end, so the type and points change
    // under it; a return in between would leave it switched.
    lent->switchToSubstitution();
    CCursor::set_cursor(kCloneCursor);
    add_clone_src_cp(p);
    if (CToolSelector::CurrentTool() != kRubberStampTool && event.canvas_) set_source(event.canvas_);
    changed_mask |= kCloneSourceChanged;
    if (gServices.set_clone_movie) gServices.set_clone_movie(false);
    clone_tracing = false;
    redo_windows_menu();
    rec_clone_src_add(p);
    lent->switchToMain();
}

void clone_dest_down(const DocEvent& event) {
    const Point p = Point(event.docPoint);
    BrushSubstitution* lent = BrushSubstitution::instance();
    lent->switchToSubstitution();
    CCursor::set_cursor(kCloneCursor);
    add_clone_dest_cp(p);
    clone_tracing = false;
    redo_windows_menu();
    rec_clone_dest_add(p);
    lent->switchToMain();
}

void rec_clone_src_add(Point p) { write_point(nullptr, kCloneSrcAddToken, p); }
void rec_clone_dest_add(Point p) { write_point(nullptr, kCloneDestAddToken, p); }
void rec_clone_move(int isSource, int index, double dx, double dy) {
    write_move(nullptr, CloneMove{SInt16(isSource), SInt16(index), dx, dy});
}

void toggle_obey_source_selection(bool on) {
    set_clone_flag(kCloneObeySourceSelection, on, kObeySourceSelectionParameter, kObeyCategory);
}
void toggle_copy_source_selection(bool on) {
    set_clone_flag(kCloneCopySourceSelection, on, kCopySourceSelectionParameter, kCopyCategory);
}
void toggle_4_pt_tiling(bool on) { set_clone_flag(kClone4PtTiling, on, kFourPointTilingParameter, kTilingCategory); }

// A document with a frame stack always qualifies. Otherwise the clone must lie pixel on pixel over
// its source: type 0 or 1, no offset, another picture that is not the pattern, and no floating
// layer marked as clone source. Sizes must match too, but are compared only when the document has
// an edit area and is not a brush lab canvas.
bool can_use_tracing_paper(canvas* doc) {
    if (!doc) doc = canvas::main_buffer;
    if (!doc) return false;
    if (doc->frame_stack) return true;
    if (bdef.clone_type != 0 && bdef.clone_type != 1) return false;
    picture* s = source();
    bool t = s && s != doc && master_clone_delta_h == 0 && master_clone_delta_v == 0;
    if (doc->floating_picture && (doc->floating_picture->flags & kCruiserCloneSource)) t = false;
    if (doc->edit_area && !doc->brush_lab_canvas && s)
        t = t && doc->width == s->width && doc->height == s->height;
    return t && s != current_pattern();
}

// Forgets the marker without erasing it, for when its pixels are gone or were never drawn.
void init_clone_marker() { clone_marker_onscreen = false; }

void update_clone_marker(short h, short v) {
    LmvrEditArea* area = source_area();
    if (!area || window_hidden(area->GetWindow())) return;
    const Rect r = area->ScreenRect();
    if (r.bottom <= r.top || r.right <= r.left) return;
    // The old cross is erased by way of last_clone_marker_ps, so this must precede the new
    // position; the other order would leave it on screen.
    if (clone_marker_onscreen) xor_marker();
    clone_marker_onscreen = true;
    last_clone_marker_ps = Point{v, h};
    xor_marker();
}

void redraw_clone_marker() {
    // For use after the window's content was painted over; with the cross still there, this would
    // erase it.
    if (clone_marker_onscreen) xor_marker();
}

void remove_clone_marker() {
    if (!clone_marker_onscreen) return;
    LmvrEditArea* area = source_area();
    // A hidden window has nothing to erase, yet the flag is cleared, or the next update would XOR
    // a cross that is no longer there back into view.
    if (area && !window_hidden(area->GetWindow())) xor_marker();
    clone_marker_onscreen = false;
}

bool proc_clone_src_add(short mode, session_channel* c, token_header* h, char** text, bool) {
    return point_command(mode, c, h, text, kCloneSrcAddToken, "clone_src_add", proc_clone_src_add);
}
bool proc_clone_dest_add(short mode, session_channel* c, token_header* h, char** text, bool) {
    return point_command(mode, c, h, text, kCloneDestAddToken, "clone_dest_add", proc_clone_dest_add);
}
bool proc_clone_click(short mode, session_channel* c, token_header* h, char** text, bool) {
    return point_command(mode, c, h, text, kCloneClickToken, "clone_click", proc_clone_click);
}

bool proc_clone_move(short mode, session_channel* c, token_header* h, char** text, bool) {
    CloneMove m;
    switch (mode) {
        case kScriptRegister:
            register_keyword("clone_move", proc_clone_move);
            register_token(kCloneMoveToken, proc_clone_move, 2);
            return true;
        case kScriptTextToToken:
            if (!text || !kw_short(text, "is_source", &m.is_source, 0, 1) ||
                !kw_short(text, "index", &m.index, 0, 3) ||
                !kw_double(text, "dx", &m.dx, -kMoveRange, kMoveRange) ||
                !kw_double(text, "dy", &m.dy, -kMoveRange, kMoveRange) || !assure_eol(text))
                return false;
            write_move(c, m);
            return true;
        case kScriptTokenToText: {
            if (!read_move(c, h, &m)) return false;
            char line[160];
            std::snprintf(line, sizeof line, "clone_move is_source %d index %d dx %s dy %s\n",
                          int(m.is_source), int(m.index), double_text(m.dx).c_str(),
                          double_text(m.dy).c_str());
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            // The offset test below asks whether the size is within range and negates that, so a
            // NaN is refused like a value too large.
            if (!read_move(c, h, &m)) return false;
            // A recorded index or offset out of range moves nothing.
            if (m.index < 0 || m.index > 3 || !(std::fabs(m.dx) <= kMoveRange) || !(std::fabs(m.dy) <= kMoveRange))
                return false;
            const int i = m.index;
            if (m.is_source) {
                // The pixel copy moves by the whole part: dx 2.7 adds 2 here and 2.7 to clone_src.
                clone_org_h[i] = SInt16(clone_org_h[i] + SInt16(m.dx));
                clone_org_v[i] = SInt16(clone_org_v[i] + SInt16(m.dy));
                clone_src[2 * i] += m.dx;
                clone_src[2 * i + 1] += m.dy;
            } else {
                clone_dest_h[i] = SInt16(clone_dest_h[i] + SInt16(m.dx));
                clone_dest_v[i] = SInt16(clone_dest_v[i] + SInt16(m.dy));
                clone_dest[2 * i] += m.dx;
                clone_dest[2 * i + 1] += m.dy;
            }
            refigure_clone_mapping();
            refresh_points();
            inval_all_buffers();
            write_move(nullptr, m);
            return true;
        }
        case kScriptListElements: {
            // Skips 2, 2, 12 and 12 bytes in write_move's order, 28 in all, the token without its
            // header.
            add_sl_short(kIsSourceLabel, get_session_offset(c), 0, 1);
            session_get_bytes(c, nullptr, 2, kElementBytes);
            add_sl_short(kIndexLabel, get_session_offset(c), 0, 3);
            session_get_bytes(c, nullptr, 2, kElementBytes);
            add_sl_double(kDxLabel, get_session_offset(c), -kMoveRange, kMoveRange);
            session_get_bytes(c, nullptr, 12, kElementBytes);
            add_sl_double(kDyLabel, get_session_offset(c), -kMoveRange, kMoveRange);
            session_get_bytes(c, nullptr, 12, kElementBytes);
            return true;
        }
        default:
            return true;
    }
}

bool proc_clone_type(short mode, session_channel* c, token_header* h, char** text, bool) {
    // Forced, so playing the current type still zeroes the offsets and refigures the mapping; a
    // number outside 0 to 8 becomes 0 in set_clone_type.
    return parameter_command(
        mode, c, h, text, kCloneTypeParameter, "clone_type", proc_clone_type,
        [](short v) { set_clone_type(v, false, true); }, [](long at) { add_sl_popup(526, at, 0); });
}
bool proc_obey_source_selection(short mode, session_channel* c, token_header* h, char** text, bool) {
    return parameter_command(
        mode, c, h, text, kObeySourceSelectionParameter, "obey_source_selection", proc_obey_source_selection,
        [](short v) { toggle_obey_source_selection(v != 0); }, [](long at) { add_sl_check_box(411, at); });
}
bool proc_copy_source_selection(short mode, session_channel* c, token_header* h, char** text, bool) {
    return parameter_command(
        mode, c, h, text, kCopySourceSelectionParameter, "copy_source_selection", proc_copy_source_selection,
        [](short v) { toggle_copy_source_selection(v != 0); }, [](long at) { add_sl_check_box(412, at); });
}
bool proc_4_pt_tiling(short mode, session_channel* c, token_header* h, char** text, bool) {
    return parameter_command(
        mode, c, h, text, kFourPointTilingParameter, "4_pt_tiling", proc_4_pt_tiling,
        [](short v) { toggle_4_pt_tiling(v != 0); }, [](long at) { add_sl_check_box(413, at); });
}

void install_clone_point_scripts() {
    static const script_handler handlers[] = {proc_clone_src_add, proc_clone_dest_add, proc_clone_click,
                                              proc_clone_move,    proc_clone_type,     proc_obey_source_selection,
                                              proc_copy_source_selection, proc_4_pt_tiling};
    // The count comes from the array, so a handler added there is installed without another
    // change.
    add_script_handlers(handlers, int(sizeof handlers / sizeof handlers[0]));
}
