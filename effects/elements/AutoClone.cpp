/*
 * Paints brush dabs at random places of the selection or the whole canvas, until a click or,
 * played back, until a recorded count is reached, and records the run as a script token. Command
 * and playback both go through rain_and_record to virtual_raindrops, which makes its checks, notes
 * the generator seeds, and then paints. If the tiles for the whole area exceed tile memory, the
 * area is cut into pieces painted in turn. The brush, clock, mouse, undo and redraw are reached
 * through one shared table of optional services. The seeds are shared too: each run sets them
 * before its first dab, and the recording reads them afterwards.
 */
#include "effects/elements/AutoClone.h"

#include <algorithm>
#include <cstdio>

#include "brushes/engine/ImageHoseState.h"
#include "brushes/engine/SingleDabs.h"
#include "core/CRandom.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionState.h"
#include "effects/elements/ElementStrings.h"
#include "effects/frame/EffectFrame.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

AutoCloneServices gServices;
// Generator states as they stood before the latest run's first dab. A run that is refused leaves
// the earlier values here.
AutoCloneSeeds gRunSeeds;

constexpr UInt32 kRedrawTicks = 60;  // about once a second
// The two token lengths differ by the two 4-byte seeds, and read_token tells the forms apart by
// length alone.
constexpr SInt32 kPlainLength = 12, kSeededLength = 20;
enum : short { kNoBufferAlert = 606, kCountLabel = 96 };

void alert(short list, short index) {
    if (effect_services().stop_alert) effect_services().stop_alert(list, index);
}

// Without a clock, time stands still at 0: the timed redraw never comes due, and the first piece
// of an interactive cut run is left only by a click.
UInt32 ticks() { return gServices.ticks ? gServices.ticks() : 0; }

// True only when a source picture exists, so code behind this test may use clone_source() without
// checking it again.
bool cloning(const AutoCloneBrush& b) {
    return gServices.clone_source && gServices.clone_source() &&
           (b.clone_sample || (b.method >= 11 && b.method <= 14));
}

Rect moved(const Rect& r, short dh, short dv) {
    return Rect{short(r.top + dv), short(r.left + dh), short(r.bottom + dv), short(r.right + dh)};
}

// An inverted rectangle counts as empty too.
bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// One dab at a random place of piece (drawing-picture coordinates).
Rect one_dab(const Rect& piece) {
    // The seven draws must keep their number and order. A replay starts from the recorded seeds,
    // so an added, dropped or swapped draw would move and change the dabs of scripts already
    // recorded.
    const SInt32 r1 = FixRand(), r2 = FixRand();
    // The position is 16.16 fixed point, the draw being a fraction in 65536ths. With left 100, a
    // width of 50 and a draw of 32768, it is 100 * 65536 + 32768 * 50, which is 125.0.
    SInt32 loc[2] = {SInt32(piece.left) * 65536 + r1 * (piece.right - piece.left),
                     SInt32(piece.top) * 65536 + r2 * (piece.bottom - piece.top)};
    const SInt32 pressure = FixRand(), angle = FixRand();
    const SInt32 rank1 = FixRand(), rank2 = FixRand(), rank3 = FixRand();
    Rect dab{0, 0, 0, 0};
    if (gServices.dab) {
        gServices.dab(loc, &dab, pressure, angle, rank1, rank2, rank3);
    } else {
        StructuredCloneParams hose = image_hose_params();
        dab_of_paint(loc, &dab, pressure, angle, 0x10000, 0x10000, rank1, rank2, rank3, false, hose);
    }
    return dab;
}

// The interactive run ends at a click; without a way to see one it ends after a dab.
bool clicked() { return !gServices.mouse_down || gServices.mouse_down(); }

}  // namespace

// The table is copied, and null puts back an empty one. Any entry may be missing, so test each
// before calling it.
void install_auto_clone_services(const AutoCloneServices* s) { gServices = s ? *s : AutoCloneServices{}; }
const AutoCloneServices& auto_clone_services() { return gServices; }

// Tiles are 240 pixels square. The rectangle is clipped to the picture, and null means all of it.
// The count is deliberately generous, one extra row and column: 480 by 480 gives (479 / 240 - 0 +
// 2) = 3 each way, so 9 tiles where 4 would cover it.
short n_tiles_touched(short height, short width, const Rect* r) {
    Rect c = r ? *r : Rect{0, 0, height, width};
    c.top = std::max<short>(c.top, 0), c.left = std::max<short>(c.left, 0);
    c.bottom = std::min(c.bottom, height), c.right = std::min(c.right, width);
    const long rows = (c.bottom - 1) / 240 - c.top / 240 + 2, columns = (c.right - 1) / 240 - c.left / 240 + 2;
    return short(rows * columns);
}

// Grown is the area widened by the brush's largest dab rectangle and one pixel more, since a dab
// centred on the edge paints beyond it. With a dab reaching from -10 to 10, an area from 0 to 100
// grows to -11 to 111. It is filled in whatever the answer, and callers also use it as the
// rectangle to redraw.
bool rain_fits_in_memory(const Rect& area, Rect* grown) {
    Rect d{0, 0, 0, 0};
    if (gServices.dab_max_rect) gServices.dab_max_rect(&d);
    *grown = {short(area.top + d.top - 1), short(area.left + d.left - 1), short(area.bottom + d.bottom + 1),
              short(area.right + d.right + 1)};
    picture* p = gServices.drawing_picture ? gServices.drawing_picture() : nullptr;
    long tiles = p ? n_tiles_touched(p->height, p->width, grown) : 0;
    const AutoCloneBrush b = gServices.brush ? gServices.brush() : AutoCloneBrush{};
    // Cloning also reads the source picture, so the tiles under the same area, shifted by the
    // master offsets, count against the same memory.
    if (cloning(b)) {
        picture* source = gServices.clone_source();
        SInt16 h = 0, v = 0;
        if (gServices.master_offsets) gServices.master_offsets(&h, &v);
        const Rect at = moved(*grown, h, v);
        tiles += n_tiles_touched(source->height, source->width, &at);
    }
    // Four gigabytes or more, or no memory service at all, counts as enough without comparing
    // tiles.
    const UInt64 memory = gServices.tile_memory ? gServices.tile_memory() : (UInt64(1) << 32);
    return memory >= (UInt64(1) << 32) || memory >= UInt64(tiles) * UInt64(kTileBytes);
}

// Pieces have whole-pixel sizes, and the last column and row take the remainder, so together they
// cover the area without gap or overlap. A width of 100 cut in 3 gives 33, 33 and 34.
Rect rain_piece(const Rect& area, short nx, short ny, short i, short j) {
    const short w = short((area.right - area.left) / nx), h = short((area.bottom - area.top) / ny);
    Rect r{short(area.top + j * h), short(area.left + i * w), short(area.top + (j + 1) * h),
           short(area.left + (i + 1) * w)};
    if (i == nx - 1) r.right = area.right;
    if (j == ny - 1) r.bottom = area.bottom;
    return r;
}

// Each turn adds one column or row, then tests the pieces until one does not fit; that piece's
// longer side decides the next cut, a square one adding a row. The first cut is made before any
// test, so call this only when the whole area is known not to fit. The limits are the picture's
// tile counts, which guarantees an end.
void rain_cut(const Rect& area, short tile_columns, short tile_rows, const std::function<bool(const Rect&)>& fits,
              short* nx, short* ny) {
    *nx = *ny = 1;
    Rect look = area;
    for (;;) {
        const bool wider = look.right - look.left > look.bottom - look.top;
        if (wider && *nx < tile_columns) ++*nx;
        else if (*ny < tile_rows) ++*ny;
        else if (*nx < tile_columns) ++*nx;
        else return;  // the finest cut, fitting or not
        bool all = true;
        for (short j = 0; j < *ny && all; ++j)
            for (short i = 0; i < *nx && all; ++i) {
                const Rect piece = rain_piece(area, *nx, *ny, i, j);
                if (!fits(piece)) look = piece, all = false;
            }
        if (all) return;
    }
}

namespace {

// Whether the selected layer (if any) takes the brush; a layer that is not plain pixels is
// committed first. False stops the run.
bool layer_ready(canvas* doc, const AutoCloneBrush& b, bool played_back) {
    cruiser* l = doc->floating_picture;
    const bool watercolour = l && l->kind == kCruiserWatercolor;
    // A wet brush is refused without a watercolour layer, even when no layer is selected; any
    // other brush is refused on one.
    if (b.wet && !watercolour) return alert(kElementStrings, kCloneNeedsWatercolour), false;
    if (!b.wet && watercolour) return alert(kElementStrings, kCloneNotOnWatercolour), false;
    if (!l || watercolour) return true;
    if (l->kind == kCruiserGroup) return false;
    const auto* image = dynamic_cast<layer*>(l);
    if (l->kind == kCruiserPicture && image && image->ref_kind == 0) return true;
    // A plug-in layer that can be locked is painted as it is. If the lock fails, it falls through
    // to the commit below, like other kinds of layer.
    if (l->kind == kCruiserPlugin && gServices.lock_dynamic_layer && gServices.lock_dynamic_layer(l)) return true;
    return effect_services().commit_layer && effect_services().commit_layer(l, !played_back);
}

// Whatever way the run ends, a dynamic layer locked for it is let go.
struct dynamic_lock_release {
    cruiser* l;
    ~dynamic_lock_release() {
        if (gServices.release_dynamic_layer) gServices.release_dynamic_layer(l);
    }
};

}  // namespace

// Returns the number of dabs painted, with changed in document coordinates. Zero means the run was
// refused or had nothing to do, and changed is then empty.
long virtual_raindrops(canvas* doc, const Rect& doc_area, Rect* changed, bool played_back, long count) {
    *changed = {0, 0, 0, 0};
    if (!doc || empty(doc_area) || (played_back && count <= 0)) return 0;
    const AutoCloneBrush b = gServices.brush ? gServices.brush() : AutoCloneBrush{};
    // Made before layer_ready, which may take the lock, so that every later return releases it.
    const dynamic_lock_release release{doc->floating_picture};
    if (!layer_ready(doc, b, played_back)) return 0;
    if (!gServices.set_drawing_buffer || !gServices.set_drawing_buffer()) return alert(1, kNoBufferAlert), 0;
    picture* p = gServices.drawing_picture ? gServices.drawing_picture() : doc;
    if (!p) p = doc;
    if (cloning(b)) {
        // Type 0 paints every place from the same place of the source.
        if (b.clone_type == 0) {
            if (gServices.zero_clone_offsets) gServices.zero_clone_offsets();
        } else if (gServices.clone_awaiting && gServices.clone_awaiting()) {
            if (gServices.beep) gServices.beep();
            return 0;
        }
        if (gServices.clear_awaiting) gServices.clear_awaiting();
    }
    // Stroke type 3 needs a nozzle: when none is loaded the user is asked, and the run ends if
    // none is supplied.
    if (b.stroke_type == 3 && !(gServices.nozzle_loaded && gServices.nozzle_loaded()) &&
        !(gServices.ask_for_nozzle && gServices.ask_for_nozzle()))
        return 0;
    // Every refusal lies above this line. From here to end_undo there must be no return, or the
    // busy state and the undo step would stay open.
    gRunSeeds = {start_rnd(), eng_state()};
    if (gServices.busy) gServices.busy(true);
    if (gServices.start_undo) gServices.start_undo(kAutoCloneToken);
    // Dabs are placed in the drawing picture's coordinates, redraws in the document's. For a layer
    // whose origin is at 100, document position 150 becomes 50 here, and redraw adds the 100 back.
    const short dh = p == doc ? 0 : p->origin_h, dv = p == doc ? 0 : p->origin_v;
    const Rect area = moved(doc_area, short(-dh), short(-dv));
    Rect grown{0, 0, 0, 0};
    const bool fits = rain_fits_in_memory(area, &grown);
    long n = 0;
    auto redraw = [&](const Rect& r) {
        if (gServices.redraw) gServices.redraw(doc, moved(r, dh, dv));
    };
    if (fits) {
        UInt32 last = ticks();
        for (;;) {
            one_dab(area);
            ++n;
            // The unsigned difference stays right when the tick counter wraps.
            if (ticks() - last >= kRedrawTicks) {
                redraw(grown);
                last = ticks();
            }
            // The test follows the dab, so a run that gets this far paints at least one. Playback
            // watches only the count, not the mouse.
            if (played_back ? n >= count : clicked()) break;
        }
        redraw(grown);
    } else {
        short nx = 1, ny = 1;
        rain_cut(area, short((p->width + 239) / 240), short((p->height + 239) / 240),
                 [](const Rect& piece) {
                     Rect g;
                     return rain_fits_in_memory(piece, &g);
                 },
                 &nx, &ny);
        // The first piece sets how many dabs each piece gets; passes over the pieces repeat until
        // a click, or, played back, until the count is painted.
        const long pieces = long(nx) * ny;
        // Zero means not yet known: an interactive run measures it on the first piece. Played
        // back, 10 dabs over 4 pieces give 2 each; the first pass paints 8 and the second ends in
        // the first piece with the last 2.
        long per = played_back ? std::max(1L, count / pieces) : 0;
        bool done = false;
        while (!done) {
            for (short j = 0; j < ny && !done; ++j)
                for (short i = 0; i < nx && !done; ++i) {
                    const Rect piece = rain_piece(area, nx, ny, i, j);
                    const UInt32 start = ticks();
                    for (long k = 0;; ++k) {
                        if (per > 0 && k >= per) break;
                        one_dab(piece);
                        ++n;
                        if (played_back ? n >= count : clicked()) {
                            done = true;
                            break;
                        }
                        // The dabs the first piece took in about a second become the quota of each
                        // later piece, which keeps the density even.
                        if (per == 0 && ticks() - start >= kRedrawTicks) {
                            per = k + 1;
                            break;
                        }
                    }
                    if (per == 0) per = std::max(1L, n);
                    Rect g;
                    // Called only for the grown rectangle, so dabs overlapping the piece's edges
                    // are redrawn too; the answer is ignored.
                    rain_fits_in_memory(piece, &g);
                    redraw(g);
                }
        }
    }
    if (gServices.end_undo) gServices.end_undo();
    if (gServices.busy) gServices.busy(false);
    *changed = moved(grown, dh, dv);
    return n;
}

namespace {

// The dabs, then the token with the number painted; a run that painted nothing leaves no
// record and no change.
void rain_and_record(canvas* doc, const Rect& area, bool played_back, long count) {
    Rect changed{0, 0, 0, 0};
    const long painted = virtual_raindrops(doc, area, &changed, played_back, count);
    if (painted > 0) {
        // Must follow the run directly, since it records the seeds that run left in gRunSeeds.
        rec_auto_clone(painted);
        inval_picture_rect(doc, &changed);
        doc->changed = true;
    }
    if (effect_services().menu_update) effect_services().menu_update();
}

}  // namespace

void do_auto_clone() {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    const AutoCloneBrush b = gServices.brush ? gServices.brush() : AutoCloneBrush{};
    if (b.computed) return;
    bool whole = true, to_layer = false;
    if (doc->edit_area) is_selection_effect(doc, &whole, &to_layer, nullptr, nullptr, false);
    const Rect area = doc->selection_flags[kSelDrawModeOn] || empty(doc->selection_rect)
                          ? Rect{0, 0, doc->height, doc->width}
                          : doc->selection_rect;
    // The count is ignored in an interactive run, so 0 does not stop it.
    rain_and_record(doc, area, false, 0);
}

namespace {

void write_token(session_channel* c, long count, const AutoCloneSeeds* seeds) {
    const token_writer w{c};
    w.header(kAutoCloneToken, seeds ? kSeededLength : kPlainLength);
    w.s32(SInt32(count));
    if (!seeds) return;
    w.s32(seeds->rnd);
    w.s32(seeds->eng);
}

// The count, and the seeds when the token carries them.
bool read_token(session_channel* c, token_header* h, SInt32* count, AutoCloneSeeds* seeds, bool* seeded) {
    // Any other length leaves before a byte is read, so count and seeds are filled only from a
    // known form.
    if (!h || (h->length != kPlainLength && h->length != kSeededLength)) return token_has_data(nullptr, 0);
    if (session_get_bytes(c, reinterpret_cast<char*>(count), 4, kElementLongs) != 0) return false;
    *seeded = h->length == kSeededLength;
    if (!*seeded) return true;
    return session_get_bytes(c, reinterpret_cast<char*>(&seeds->rnd), 4, kElementLongs) == 0 &&
           session_get_bytes(c, reinterpret_cast<char*>(&seeds->eng), 4, kElementLongs) == 0;
}

}  // namespace

void rec_auto_clone(long count) { write_token(nullptr, count, &gRunSeeds); }

bool proc_auto_clone(short mode, session_channel* c, token_header* h, char** text, bool) {
    SInt32 count = 0;
    AutoCloneSeeds seeds;
    bool seeded = false;
    switch (mode) {
        case kScriptRegister:
            register_keyword("auto_clone", proc_auto_clone);
            register_token(kAutoCloneToken, proc_auto_clone, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            long n = 0, a = 0, e = 0;
            if (!text || !kw_long(text, nullptr, &n, 1, 0)) return false;
            seeded = kw_optional(text, "seeds");
            // The bounds keep both seeds above 0 and within SInt32, so the casts below lose
            // nothing.
            if (seeded && (!kw_long(text, nullptr, &a, 1, 2147483646) || !kw_long(text, nullptr, &e, 1, 2147483646)))
                return false;
            if (!assure_eol(text)) return false;
            seeds = {SInt32(a), SInt32(e)};
            write_token(c, n, seeded ? &seeds : nullptr);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_token(c, h, &count, &seeds, &seeded)) return false;
            // The longest line, with three 11-character numbers, takes 54 bytes including the
            // terminator.
            char line[80];
            if (seeded)
                std::snprintf(line, sizeof line, "auto_clone %ld seeds %ld %ld\n", long(count), long(seeds.rnd),
                              long(seeds.eng));
            else
                std::snprintf(line, sizeof line, "auto_clone %ld\n", long(count));
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!read_token(c, h, &count, &seeds, &seeded)) return false;
            // Without seeds (an older recording) the dabs fall from the generators as they are.
            if (seeded) {
                // Set before the run starts, because it both notes its seeds and draws its dabs
                // from these generators.
                set_rnd_seed(seeds.rnd);
                set_eng_seed(seeds.eng);
            }
            canvas* doc = canvas::main_buffer;
            // The token's data has been read by now, so with no document open the command is
            // passed over and the script goes on.
            if (!doc) return true;
            bool whole = true, to_layer = false;
            if (doc->edit_area) is_selection_effect(doc, &whole, &to_layer, nullptr, nullptr, false);
            const Rect area = empty(doc->selection_rect) ? Rect{0, 0, doc->height, doc->width} : doc->selection_rect;
            rain_and_record(doc, area, true, count);
            return true;
        }
        case kScriptListElements:
            if (!h) return false;
            // The offset is taken before the count's four bytes are read, so it marks where the
            // count itself lies. The seeds are not listed.
            add_sl_long(kCountLabel, get_session_offset(c), 1, 1000000000);
            return session_get_bytes(c, nullptr, 4, kElementLongs) == 0;
        default: return true;
    }
}

void install_auto_clone() { install_effect_script(proc_auto_clone); }
