/*
 * Keeps wet paint in a plane beside a picture's colour plane, spreads it and finally merges it
 * into the colours. In the wet plane a zero pixel means no paint, and kSettled marks paint that
 * diffusion leaves alone. ApplyEffects runs wet_diffuse over a rectangle, settles the paint and
 * repaints the grown area; DryAll folds the plane into the colours and clears it. The object's
 * rectangle and dry flag summarise the plane but can lag behind it after an undo. The script
 * commands and compositing hooks at the end reach the same methods.
 */
#include "brushes/wet/DigitalWet.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/wet/PaperGrain.h"
#include "brushes/wet/WaterColorCommands.h"
#include "document/compositing/CompositeServices.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "platform/frameworks/ZoziruvaPigments.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

constexpr int kTile = 240;
constexpr short kDryLabel = 65;
constexpr short kOutOfMemoryAlert = 11;
constexpr short kDryQuestionAlert = 146;
constexpr short kDryQuestionList = 400, kDryQuestionIndex = 229;

const BrushDefinition* current_brush() { return glbLumivar.bdef; }
bool marker_brush() { return current_brush() && current_brush()->is_marker_brush(); }

// The engine sees pictures only through its boundary: a picture it cannot measure is not
// one whose planes can be made.
bool measurable(picture* p) {
    SInt16 h = 0, w = 0;
    return p && glbFunc.zvtGetPictureSize && glbFunc.zvtGetPictureSize(p, &h, &w) == 0 && h > 0 &&
           w > 0;
}
// False for a null picture, an absent service or a missing plane alike, so callers need no test of
// their own. In this code 3 goes with fd and 4 with td.
bool plane_valid(picture* p, SInt16 plane) {
    IPictureDatabase* db =
        p && glbFunc.get_picture_database ? glbFunc.get_picture_database(p, plane) : nullptr;
    return db && db->IsValid();
}

int tiles_across(IPictureDatabase* db) { return db ? db->GetXTiles() : 0; }
int tiles_down(IPictureDatabase* db) { return db ? db->GetYTiles() : 0; }

void set_cursor(int id) {
    if (document_services().set_cursor) document_services().set_cursor(id);
}
void stop_alert(short n) {
    if (document_services().stop_alert) document_services().stop_alert(n);
}

// Reads count pixels of db's row (clamped to the picture) into buffer with the edge pixels
// replicated outside 0..width-1.
void replicated_row(IPictureDatabase* db, int height, int width, int row, int col, int count,
                    UInt32* buffer) {
    if (count <= 0) return;
    if (!db || height <= 0 || width <= 0) {
        std::fill(buffer, buffer + count, 0u);
        return;
    }
    // The row is clamped as well, so rows above or below the picture repeat its first or last one.
    row = std::clamp(row, 0, height - 1);
    const int first = std::max(col, 0), last = std::min(col + count, width);
    if (first >= last) {
        // Wholly outside: the nearest edge pixel everywhere.
        UInt32 edge = 0;
        RIP_pb_get(db, short(row), short(col < 0 ? 0 : width - 1), 1, &edge);
        std::fill(buffer, buffer + count, edge);
        return;
    }
    // Columns inside the picture are read straight into place, then both ends are filled. With col
    // -2, count 8 and width 100, columns 0 to 5 land in buffer[2..7] and buffer[0..1] repeat
    // buffer[2].
    RIP_pb_get(db, short(row), short(first), short(last - first), buffer + (first - col));
    std::fill(buffer, buffer + (first - col), buffer[first - col]);
    std::fill(buffer + (last - col), buffer + count, buffer[last - col - 1]);
}

// The paper's grain value at a grain row and column, flat without paper.
struct Grain {
    PaperGrain g = PaperGrain::Current();
    int row_of(int image_row) const {
        if (g.flat()) return 0;
        const int r = (image_row + g.y_offset) % g.rows;
        return r < 0 ? g.rows - 1 : r;
    }
    int col_of(int image_col) const {
        if (g.flat()) return 0;
        const int c = (image_col + g.x_offset) % g.cols;
        return c < 0 ? 0 : c;
    }
    const UInt8* row_ptr(int grain_row) const {
        return g.flat() ? nullptr : g.body + size_t(grain_row) * size_t(g.stride);
    }
    // Stepping wraps to 0 at the paper's edge, so a walk over the image divides just once, at its
    // start.
    int next_row(int r) const { return g.flat() ? 0 : (r + 1 >= g.rows ? 0 : r + 1); }
    int next_col(int c) const { return g.flat() ? 0 : (c + 1 >= g.cols ? 0 : c + 1); }
};

// Density of a channel byte and back, by the engine's tables.
struct Densities {
    const short* absorption = Zoziruva::getAbsorptionTable();
    const unsigned char* density = Zoziruva::getDensityTable();
    int of(UInt32 pixel, int shift) const {
        // An empty output pixel counts as white.
        return pixel == 0 ? absorption[255] : absorption[(pixel >> shift) & 0xFF];
    }
    // A sum of two amounts can pass the table's end and a difference can fall below 0, so the
    // index is clamped.
    UInt32 byte(int d) const {
        return density[std::clamp(d, 0, Zoziruva::kDensityTableLength - 1)];
    }
};
const Densities& densities() {
    // The table pointers are looked up once, at the first use, and kept for the whole run.
    static const Densities d;
    return d;
}

// Works on whole tiles, so paint outside r changes too when it shares a tile with it. Setting the
// bits holds paint still in wet_diffuse; clearing them lets it move again.
void mark_tiles(picture* p, const Rect* r, bool settle) {
    if (!p || !r || !p->fd.valid()) return;
    IPictureDatabase* db = p->fd;
    const int c0 = std::max(0, int(r->left) / kTile);
    const int c1 = std::min(tiles_across(db) - 1, (int(r->right) + 238) / kTile);
    const int r0 = std::max(0, int(r->top) / kTile);
    const int r1 = std::min(tiles_down(db) - 1, (int(r->bottom) + 238) / kTile);
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) {
            // A constant empty tile has nothing to mark.
            const ITileControl* e = db->GetTileControl(row * tiles_across(db) + col);
            if (e->IsConstant() && e->GetConstValue() == 0) continue;
            ITile* t = RIP_load_tile(db, short(col), short(row), true, false);
            if (!t) continue;
            t->Lock();
            UInt32* px = t->GetData();
            // Empty pixels stay zero: a flag in one would make it count as paint in SetWetRect and
            // has_wet_tiles.
            for (int i = 0; i < kTile * kTile; ++i)
                if (px[i]) px[i] = settle ? (px[i] | DigitalWet::kSettled) : (px[i] & ~DigitalWet::kSettled);
            t->Unlock();
        }
}

// Undo of r of the target: the canvas's own, or its layer's.
void save_undo(canvas* c, picture* p, Rect* r, short label) {
    if (p == c) {
        save_for_undo(c, r, label);
    } else {
        save_floating_for_undo(c, p, r, label);
    }
}

}  // namespace

// ---- rows

void xpb_get_wet(picture* p, int row, int col, int count, UInt32* buffer) {
    // Without a wet plane the null database makes the whole row zero, which reads as no paint.
    replicated_row(p && p->fd.valid() ? p->fd.get() : nullptr, p ? p->height : 0,
                   p ? p->width : 0, row, col, count, buffer);
}

void xpb_get(picture* p, int row, int col, int count, UInt32* buffer) {
    replicated_row(p && p->pd.valid() ? p->pd.get() : nullptr, p ? p->height : 0,
                   p ? p->width : 0, row, col, count, buffer);
}

// Clips to the picture instead of replicating. wet_diffuse relies on this: it writes from two rows
// and two columns before its rectangle, and at the picture's corner those are negative.
void xpb_put(picture* p, int row, int col, int count, const UInt32* buffer) {
    if (!p || !p->fd.valid() || row < 0 || row >= p->height) return;
    const int first = std::max(col, 0), last = std::min(col + count, int(p->width));
    if (first >= last) return;
    RIP_pb_put(p->fd, short(row), short(first), short(last - first), buffer + (first - col));
}

// Turns empty pixels white, so that COST sees them as the lightest neighbours and wet_diffuse can
// skip them as centres. It belongs on input rows only; written back, it would fill bare areas of
// the plane with paint.
void normalize_outside_data(UInt32* buffer, int count) {
    for (int i = 0; i < count; ++i)
        if (buffer[i] == 0) buffer[i] = 0xFFFFFFFFu;
}

// ---- the diffusion step

SInt16 COST(UInt32 neighbour, int neighbour_grain, UInt32 centre, int centre_grain) {
    // The score of a move is the largest gain in channel lightness plus half the gain in grain, so
    // paint seeks lighter spots of higher grain. A white neighbour of a centre with channels 200,
    // 100 and 50 scores 205, and grains of 40 against 20 add 10, giving 215.
    int most = -256;
    for (int s = 16; s >= 0; s -= 8)
        most = std::max(most, int((neighbour >> s) & 0xFF) - int((centre >> s) & 0xFF));
    return SInt16(most + ((neighbour_grain - centre_grain) >> 1));
}

// Moves dye channel by channel. The amount comes from the two input pixels, yet it is added to and
// taken from the output pixels, which may already hold dye moved by other centres. Both sides use
// the same amount, so dye is kept except for rounding and clamping at the table's ends.
void STORE(UInt32 centre_in, UInt32* target_out, UInt32 target_in, UInt32* centre_out) {
    const Densities& d = densities();
    // The results start from the flags alone, so whatever the output pixels held above their
    // colour bytes is dropped.
    UInt32 to = DigitalWet::kChangedFlags, from = DigitalWet::kChangedFlags;
    for (int s = 16; s >= 0; s -= 8) {
        // A channel in which the target is already as dense as the centre moves nothing; dye never
        // flows back.
        const int transfer =
            (std::max(0, d.absorption[(centre_in >> s) & 0xFF] - d.absorption[(target_in >> s) & 0xFF]) *
             DigitalWet::kDiffFactor) >>
            4;
        to |= d.byte(d.of(*target_out, s) + transfer) << s;
        from |= d.byte(d.of(*centre_out, s) - transfer) << s;
    }
    *target_out = to;
    *centre_out = from;
}

// ---- the object

DigitalWet::DigitalWet(picture* owner, SInt16 undoKind, bool forceWet) : m_undoKind(undoKind) {
    // An existing wet plane is scanned because it may already hold paint, while a new one starts
    // dry. With the marker plane nothing is scanned, as the rectangle and the flag describe fd.
    const bool marker = use_marker_plane(forceWet);
    if (!plane_valid(owner, marker ? 4 : 3)) {
        CreateWetDB(owner, forceWet);
    } else if (!marker) {
        SetWetRect(owner);
    }
}

bool DigitalWet::use_marker_plane(bool forceWet) const { return marker_brush() && !forceWet; }

// Moves the remembered rectangle only; the pixels of the plane stay where they are.
void DigitalWet::Translate(int dx, int dy) {
    m_wetRect.left = short(m_wetRect.left + dx);
    m_wetRect.right = short(m_wetRect.right + dx);
    m_wetRect.top = short(m_wetRect.top + dy);
    m_wetRect.bottom = short(m_wetRect.bottom + dy);
}

bool DigitalWet::WetDBValid(picture* p) { return plane_valid(p, 3); }
bool DigitalWet::MarkerWetDBValid(picture* p) { return plane_valid(p, 4); }

void DigitalWet::CreateWetDB(picture* owner, bool forceWet) {
    if (measurable(owner)) {
        const bool marker = marker_brush();
        // This test does not look at forceWet, so forcing a wet plane under a marker brush can
        // bring a marker plane as well. Its size is a whole number of tiles: three tiles across
        // give 720 pixels, even if the picture is narrower.
        if (marker && owner->pd.valid() && !owner->td.valid()) {
            IPictureDatabase* colour = owner->pd;
            picture_database::new_database(owner->td, owner, short(colour->GetXTiles() * kTile),
                                           short(colour->GetYTiles() * kTile), 0, 0, true, 0,
                                           4294967295.0);
        }
        if ((!marker || forceWet) && !owner->fd.valid())
            picture_database::new_database(owner->fd, owner, owner->width, owner->height, 0, 0,
                                           true, 0, 4294967295.0);
    }
    // Also reached for a picture that cannot be measured, which then simply counts as dry.
    m_allDry = true;
    m_wetRect = Rect{0, 0, 0, 0};
}

// Rebuilds the rectangle and the dry flag from the pixels themselves, so it can be trusted after
// the plane was filled by other means. The cost is a read of every tile row that is not constant
// and empty.
void DigitalWet::SetWetRect(picture* owner) {
    m_wetRect = Rect{0, 0, 0, 0};
    m_allDry = true;
    if (!owner || !owner->fd.valid()) return;
    IPictureDatabase* db = owner->fd;
    const int w = tiles_across(db) * kTile, h = tiles_down(db) * kTile;
    // The bounds start inside out, so the first painted pixel sets all four, and bottom still at
    // -1 afterwards means that no paint was found.
    int top = h, left = w, bottom = -1, right = -1;
    std::vector<UInt32> row(size_t(std::max(w, 1)));
    for (int ty = 0; ty < tiles_down(db); ++ty) {
        // Constant empty tiles hold no paint: their rows need no reading.
        bool any = false;
        for (int tx = 0; tx < tiles_across(db) && !any; ++tx) {
            const ITileControl* e = db->GetTileControl(ty * tiles_across(db) + tx);
            any = !(e->IsConstant() && e->GetConstValue() == 0);
        }
        if (!any) continue;
        for (int y = ty * kTile; y < (ty + 1) * kTile; ++y) {
            RIP_pb_get(db, short(y), 0, short(w), row.data());
            for (int x = 0; x < w; ++x) {
                if (!row[size_t(x)]) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    if (bottom < 0) return;
    // Right and bottom are exclusive, so that a one-pixel-wide area is not empty.
    m_wetRect = Rect{short(top), short(left), short(bottom + 1), short(right + 1)};
    m_allDry = false;
}

void DigitalWet::MarkWetMask(picture* owner, const Rect* r) { mark_tiles(owner, r, false); }
void DigitalWet::RestoreWetMask(picture* owner, const Rect* r) { mark_tiles(owner, r, true); }

// Frees settled paint first, as wet_diffuse would otherwise skip it. With inStroke false,
// ApplyEffects works on the whole picture and does not use the rectangle passed here.
void DigitalWet::PostDiffuse(picture* owner, canvas* c) {
    if (!owner || !c) return;
    const Rect bounds{0, 0, c->height, c->width};
    MarkWetMask(owner, &bounds);
    ApplyEffects(owner, c, bounds, true, false);
}

void DigitalWet::ApplyEffects(picture* owner, canvas* c, const Rect& r, bool diffuse,
                              bool inStroke) {
    if (!owner || !c) return;
    Rect work = inStroke ? r : Rect{0, 0, owner->height, owner->width};
    const short passes = current_brush() ? current_brush()->post_diffuse : 0;
    if (diffuse && passes != 0) {
        // wet_diffuse widens work by its spread, so the settling, the screen update and the
        // remembered rectangle below all cover the pixels that the paint reached.
        wet_diffuse(owner, c, &work, passes, inStroke);
        // The paint is settled again, so that a later diffusion over the same area leaves it where
        // it is.
        RestoreWetMask(owner, &work);
        m_pending = false;
    }
    if (inStroke) {
        if (glbFunc.output_point_update) glbFunc.output_point_update(&work, 0, true);
        // An empty rectangle is replaced, not joined: joining its zeros would stretch the area to
        // the picture's corner.
        if (m_wetRect.left == m_wetRect.right) {
            m_wetRect = work;
        } else {
            m_wetRect.top = std::min(m_wetRect.top, work.top);
            m_wetRect.left = std::min(m_wetRect.left, work.left);
            m_wetRect.bottom = std::max(m_wetRect.bottom, work.bottom);
            m_wetRect.right = std::max(m_wetRect.right, work.right);
        }
    } else {
        // A layer's pixels count from its own corner, so its origin is added before the canvas,
        // which counts from the document's corner, is invalidated.
        Rect shown = work;
        if (owner != c) {
            shown.left = short(shown.left + owner->origin_h);
            shown.right = short(shown.right + owner->origin_h);
            shown.top = short(shown.top + owner->origin_v);
            shown.bottom = short(shown.bottom + owner->origin_v);
        }
        inval_picture_rect(c, &shown);
        c->Invalidate(shown);
    }
    m_allDry = false;
}

// Each pass slides a window of five rows down the plane. The in rows hold the plane as it was
// before the pass and steer the choices, while the out rows collect the moved dye, so a pixel's
// choice does not depend on which centres were handled earlier. The early returns leave r as it
// was; otherwise it comes back as the grown rectangle, even when the buffers could not be had.
void DigitalWet::wet_diffuse(picture* owner, canvas* c, Rect* r, short passes, bool inStroke) {
    if (!owner || !r || !owner->digital_wet || !owner->fd.valid() || passes <= 0) return;
    set_cursor(4);
    // One pass carries paint at most two pixels along either axis, so three passes need a margin
    // of 6.
    const int grow = 2 * passes;
    Rect g{short(std::max(0, r->top - grow)), short(std::max(0, r->left - grow)),
           short(std::min(int(owner->height), r->bottom + grow)),
           short(std::min(int(owner->width), r->right + grow))};
    if (g.bottom <= g.top || g.right <= g.left) {
        set_cursor(-1);
        return;
    }
    // The spread reaches 2 × passes pixels past the dabs, into tiles the dabs may not have
    // touched: in a stroke those wet tiles go into the stroke's undo record before they change,
    // so that undoing the stroke gives back every pixel of the wet plane.
    if (!inStroke) save_undo(c, owner, &g, m_undoKind);
    else if (glbFunc.zvtTouchRect) glbFunc.zvtTouchRect(&g, owner, 3);
    const int width = g.right - g.left, n = width + 4;
    // Five input and five output rows; index 0 is column left - 2.
    std::vector<UInt32> storage;
    bool made = true;
    try {
        storage.assign(size_t(n) * 10, 0u);
    } catch (const std::bad_alloc&) {
        // The failure is only noted here, so that the cursor is still restored, the alert shown
        // and the undo record closed below.
        made = false;
    }
    if (made) {
        const Grain grain;
        UInt32* in[5];
        UInt32* out[5];
        const UInt8* grow_rows[5];
        for (int i = 0; i < 5; ++i) {
            in[i] = storage.data() + size_t(i) * size_t(n);
            out[i] = storage.data() + size_t(5 + i) * size_t(n);
        }
        // Stands for paper without grain; grain_at knows it by its address and gives 0 without
        // indexing it.
        static const UInt8 flat_row[1] = {0};
        // Grain values of the row window at window column i (column left - 2 + i).
        std::vector<UInt8> grain_cols(size_t(n), 0);
        std::vector<int> grain_col_index(size_t(n), 0);
        {
            // The paper column of each window column is worked out once and reused for all rows
            // and passes.
            int gc = grain.col_of(g.left - 2);
            for (int i = 0; i < n; ++i) {
                grain_col_index[size_t(i)] = gc;
                gc = grain.next_col(gc);
            }
        }
        auto grain_at = [&](int slot, int i) -> int {
            const UInt8* row = grow_rows[slot];
            return row == flat_row ? 0 : row[grain_col_index[size_t(i)]];
        };
        // The out copy is taken before empty pixels turn white, so those that receive no dye go
        // back to the plane as zero.
        auto read_row = [&](int slot, int y) {
            xpb_get_wet(owner, y, g.left - 2, n, in[slot]);
            std::copy_n(in[slot], n, out[slot]);
            normalize_outside_data(in[slot], n);
        };
        // A pass sees the result of the one before it through the plane itself, as the window is
        // read afresh.
        for (short pass = 0; pass < passes; ++pass) {
            // Before the first rotation slot k holds row top - 3 + k with its grain row.
            int grain_row = grain.row_of(g.top - 2);
            for (int k = 1; k < 5; ++k) {
                read_row(k, g.top - 3 + k);
                const UInt8* p = grain.row_ptr(grain_row);
                grow_rows[k] = p ? p : flat_row;
                grain_row = grain.next_row(grain_row);
            }
            grow_rows[0] = flat_row;
            int next_grain = grain_row;
            // Runs two rows past the rectangle because row y - 2 is the one written: y = bottom +
            // 1 stores row bottom - 1, the last.
            for (int y = g.top; y <= g.bottom + 1; ++y) {
                // Rotate: slot 0 takes the oldest row, which is then read anew as row y + 2.
                UInt32* oldest_in = in[0];
                UInt32* oldest_out = out[0];
                for (int i = 0; i < 4; ++i) {
                    in[i] = in[i + 1];
                    out[i] = out[i + 1];
                    grow_rows[i] = grow_rows[i + 1];
                }
                in[4] = oldest_in;
                out[4] = oldest_out;
                {
                    const UInt8* p = grain.row_ptr(next_grain);
                    grow_rows[4] = p ? p : flat_row;
                    next_grain = grain.next_row(next_grain);
                }
                // Row y + 2 is read before this pass writes to it, so the window holds the values
                // from before the pass. Below the picture the clamped read repeats its last row.
                read_row(4, y + 2);
                if (y < g.bottom) {
                    for (int x = g.left; x < g.right; ++x) {
                        // i runs from 2 to width + 1, so offsets of two either way stay within the
                        // n columns of the window.
                        const int i = x - g.left + 2;
                        const UInt32 centre = in[2][i];
                        // A bare pixel has nothing to move, and settled paint must stay.
                        if (centre == 0xFFFFFFFFu || (centre & kSettled)) continue;
                        const int cg = grain_at(2, i);
                        // Two steps away: 0 up, then clockwise.
                        static const int dx[8] = {0, 2, 2, 2, 0, -2, -2, -2};
                        static const int dy[8] = {-2, -2, 0, 2, 2, 2, 0, -2};
                        SInt16 cost[8];
                        for (int d = 0; d < 8; ++d)
                            cost[d] = COST(in[2 + dy[d]][i + dx[d]], grain_at(2 + dy[d], i + dx[d]),
                                           centre, cg);
                        // The comparison is strict, so among equal costs the earlier in the order
                        // wins. A cost of -256 or less is never chosen, which can leave best at
                        // -1.
                        auto best_of = [&](const int order[4], int& best, int& best_cost) {
                            best = -1;
                            best_cost = -256;
                            for (int k = 0; k < 4; ++k) {
                                const int d = order[k];
                                if (cost[d] > best_cost) {
                                    best = d;
                                    best_cost = cost[d];
                                }
                            }
                        };
                        static const int straight_order[4] = {0, 2, 4, 6};
                        static const int diagonal_order[4] = {7, 1, 3, 5};
                        int straight, straight_cost, diagonal, diagonal_cost;
                        best_of(straight_order, straight, straight_cost);
                        best_of(diagonal_order, diagonal, diagonal_cost);
                        // With positive costs a diagonal must beat the straight move by more than
                        // a quarter. Against a straight cost of 100, a diagonal 125 still loses
                        // (500 <= 500) and 126 wins (504 > 500).
                        const bool straight_wins = 4 * diagonal_cost <= 5 * straight_cost;
                        const int winner = straight_wins ? straight : diagonal;
                        if (winner < 0) continue;
                        int tx = i + dx[winner], ty = 2 + dy[winner];
                        // Rows past the rectangle are not written back: paint stays put
                        // rather than leave through them.
                        const bool low = y + 2 >= g.bottom;
                        if (!straight_wins) {
                            // Beside the diagonal target: the candidate of higher grain.
                            static const int first[8][2] = {{0, 0},  {1, -2},  {0, 0}, {2, 1},
                                                            {0, 0},  {-1, 2},  {0, 0}, {-2, -1}};
                            static const int second[8][2] = {{0, 0}, {2, -1}, {0, 0}, {1, 2},
                                                             {0, 0}, {-2, 1}, {0, 0}, {-1, -2}};
                            // A diagonal move ends a knight's step away, not at the corner that
                            // was scored. For up-right, (1, -2) competes with (2, -1), and equal
                            // grain takes the second.
                            const int ax = i + first[winner][0], ay = 2 + first[winner][1];
                            const int bx = i + second[winner][0], by = 2 + second[winner][1];
                            const bool take_first = grain_at(ay, ax) > grain_at(by, bx);
                            tx = take_first ? ax : bx;
                            ty = take_first ? ay : by;
                        }
                        // ty is a window slot, so y + ty - 2 is the image row: with bottom at 100,
                        // y = 98 and slot 4 name row 100, which is refused.
                        if (low && y + ty - 2 >= g.bottom) continue;
                        STORE(centre, &out[ty][tx], in[ty][tx], &out[2][i]);
                    }
                }
                // Row y - 2 is final.
                xpb_put(owner, y - 2, g.left - 2, n, out[0]);
            }
        }
    }
    set_cursor(-1);
    if (!made) stop_alert(kOutOfMemoryAlert);
    *r = g;
    // Closes the record that save_undo opened above; in a stroke none was opened here, so none is
    // closed.
    if (!inStroke) done_with_undo();
}

// ---- drying

void DigitalWet::ApplyWetPaint(UInt32* pixels, const UInt32* wet, long count, long amount) {
    // amount is 16.16 fixed point: 65536 becomes 1.0 and 32768 becomes 0.5.
    Zoziruva::applyWetPaint(pixels, wet, count, float(amount) / 65536.0f);
}
void DigitalWet::ApplyWetPaintLayer(UInt32* pixels, const UInt32* wet, long count, long amount) {
    Zoziruva::applyWetPaintLayer(pixels, wet, count, float(amount) / 65536.0f);
}

namespace {

// Merges the paint row by row and zeroes it in the same loop, so a second drying finds nothing
// more to add.
void dry_plane(picture* p, picture_database& plane, long amount) {
    if (!p || !plane.valid() || !p->pd.valid()) return;
    IPictureDatabase* wet = plane;
    IPictureDatabase* colour = p->pd;
    // The two planes may differ in size, so only the tiles they share are merged and both reads
    // stay within their plane.
    const int w = std::min(tiles_across(wet), tiles_across(colour)) * kTile;
    const int h = std::min(tiles_down(wet), tiles_down(colour)) * kTile;
    std::vector<UInt32> pixels(size_t(std::max(w, 1))), paint(size_t(std::max(w, 1))),
        zeros(size_t(std::max(w, 1)), 0u);
    for (int y = 0; y < h; ++y) {
        RIP_pb_get(colour, short(y), 0, short(w), pixels.data());
        RIP_pb_get(wet, short(y), 0, short(w), paint.data());
        if (p->is_document)
            DigitalWet::ApplyWetPaint(pixels.data(), paint.data(), w, amount);
        else
            DigitalWet::ApplyWetPaintLayer(pixels.data(), paint.data(), w, amount);
        RIP_pb_put(colour, short(y), 0, short(w), pixels.data());
        RIP_pb_put(wet, short(y), 0, short(w), zeros.data());
    }
}

}  // namespace

// Without both planes nothing changes and no command is recorded. The recording sits here, so a
// caller that dries through this method need not add a token of its own.
void DigitalWet::DryAll(picture* owner, long amount) {
    if (!owner || !owner->fd.valid() || !owner->pd.valid()) return;
    dry_plane(owner, owner->fd, amount);
    m_allDry = true;
    m_pending = false;
    m_wetRect = Rect{0, 0, 0, 0};
    rec_dry();
}

void DigitalWet::DryMarker(picture* owner) {
    // The engine's pictures may be ones it cannot measure (no planes to merge).
    if (!measurable(owner)) return;
    // Dries with an amount of 0 and leaves the rectangle and flags alone, since those describe the
    // wet plane fd.
    dry_plane(owner, owner->td, 0);
}

void DigitalWet::ActivateTransparency(picture* owner, picture_database& db) {
    if (!owner || !db.valid()) return;
    IPictureDatabase* d = db;
    for (int row = 0; row < tiles_down(d); ++row)
        for (int col = 0; col < tiles_across(d); ++col) {
            ITile* t = RIP_load_tile(d, short(col), short(row), true, false);
            if (!t) continue;
            t->Lock();
            UInt32* px = t->GetData();
            // Zero becomes white colour bytes under a zero top byte. Other values are kept, so a
            // second run changes nothing.
            for (int i = 0; i < kTile * kTile; ++i)
                if (px[i] == 0) px[i] = 0x00FFFFFF;
            t->Unlock();
        }
}

namespace {

// The current canvas's current layer, or the canvas without one.
picture* command_target(canvas* c) {
    // The result is null only without a canvas. A floating object that is not a picture falls back
    // to the canvas itself.
    if (!c) return nullptr;
    if (auto* p = dynamic_cast<picture*>(c->floating_picture)) return p;
    return c;
}

}  // namespace

// ask works both ways: true on entry puts the question, and on return it holds the answer. The
// function returns false only when the question was not answered with 1 or no alert service
// exists; a picture without a wet object still gives true.
bool dry_digital_wet_dialog(picture* p, bool& ask, bool withUndo) {
    if (ask) {
        const DocumentServices& s = document_services();
        unsigned char text[256] = {0};
        if (s.get_index_string) s.get_index_string(text, kDryQuestionList, kDryQuestionIndex);
        if (s.param_text) s.param_text(text, nullptr, nullptr, nullptr);
        ask = s.caution_alert && s.caution_alert(kDryQuestionAlert) == 1;
        if (!ask) return false;
    }
    if (p && p->digital_wet) {
        // This path dries the current canvas's target rather than p and keeps its wet object; the
        // other dries p and deletes the object.
        if (withUndo) {
            DryDigitalWetWithUndo();
        } else {
            p->digital_wet->DryAll(p, long(global_wet_fringe));
            // The paint has to be merged before the object goes, and the pointer is cleared
            // because the rest of the code takes a non-null one for a live object.
            delete p->digital_wet;
            p->digital_wet = nullptr;
        }
    }
    return true;
}

// The undo copy has to be taken before DryAll changes both planes, and done_with_undo closes the
// record only after that.
void DryDigitalWetWithUndo() {
    canvas* c = canvas::main_buffer;
    if (!c) return;
    picture* target = c;
    // Only a layer of this kind is dried itself; with another floating object the canvas remains
    // the target.
    if (c->floating_picture && c->floating_picture->kind == kCruiserPicture)
        if (auto* l = dynamic_cast<picture*>(c->floating_picture)) target = l;
    Rect bounds{0, 0, target->height, target->width};
    if (target == c)
        save_for_undo(c, &bounds, kDryLabel);
    else
        save_floating_for_undo_inner(c, &bounds, false, kDryLabel);
    if (target->digital_wet) target->digital_wet->DryAll(target, long(global_wet_fringe));
    done_with_undo();
    // A layer is repainted at its place on the canvas, not at its own rectangle, which starts at
    // 0.
    Rect shown = target == c ? bounds : target->bounds;
    inval_picture_rect(c, &shown);
    c->Invalidate(shown);
    c->changed = true;
}

void rec_dry() { rec_token(DigitalWet::kDryToken); }
void rec_diffuse_wet_layer() { rec_token(DigitalWet::kDiffuseToken); }

namespace {

void play_diffuse() {
    canvas* c = canvas::main_buffer;
    picture* target = command_target(c);
    if (target && target->digital_wet) target->digital_wet->PostDiffuse(target, c);
}

// Dries at once, without a question and without saving undo here.
void play_dry() {
    picture* target = command_target(canvas::main_buffer);
    if (target && target->digital_wet) target->digital_wet->DryAll(target, long(global_wet_fringe));
}

// Whether the wet plane holds paint: after an undo the plane, not the flags, says.
bool has_wet_tiles(picture* p) {
    if (!p || !p->digital_wet || !p->fd.valid()) return false;
    // The flag is believed only when it says wet. When it says dry, the tiles decide, because an
    // undo can bring paint back without touching the flag.
    if (!p->digital_wet->AllDry()) return true;
    IPictureDatabase* db = p->fd;
    for (int row = 0; row < tiles_down(db); ++row)
        for (int col = 0; col < tiles_across(db); ++col) {
            const ITileControl* e = db->GetTileControl(row * tiles_across(db) + col);
            // A constant tile is judged by its one value and need not be loaded.
            if (e->IsConstant()) {
                if (e->GetConstValue() != 0) return true;
                continue;
            }
            ITile* t = RIP_load_tile(db, short(col), short(row), false, false);
            if (!t) continue;
            t->Lock();
            const UInt32* px = t->GetData();
            const bool any = std::any_of(px, px + kTile * kTile, [](UInt32 v) { return v != 0; });
            t->Unlock();
            if (any) return true;
        }
    return false;
}

}  // namespace

bool proc_dry(short mode, session_channel* channel, token_header*, char** text, bool) {
    return keyword_script_command(mode, channel, text, "dry", DigitalWet::kDryToken, play_dry,
                                  proc_dry);
}

bool proc_diffuse_wet_layer(short mode, session_channel* channel, token_header*, char** text,
                            bool) {
    return keyword_script_command(mode, channel, text, "diffuse", DigitalWet::kDiffuseToken,
                                  play_diffuse, proc_diffuse_wet_layer);
}

void install_wet_composite_services(CompositeServices& s) {
    // A picture without a wet object counts as dry.
    s.wet_all_dry = [](DigitalWet* w) { return !w || w->AllDry(); };
    // The fringe travels as 1/4096 of the 16.16 setting's unit.
    s.wet_fringe = [] { return short(std::clamp<long>(long(global_wet_fringe) >> 4, 0, 32767)); };
    // Shifting back restores the setting except for its low four bits: 65536 travels as 4096 and
    // returns whole, while 10007 travels as 625 and returns as 10000. The clamp on the way out
    // keeps the value within a short.
    s.apply_wet_paint = [](DigitalWet*, UInt32* colour, const UInt32* wet, short count,
                           short fringe, bool layer_form) {
        if (layer_form)
            DigitalWet::ApplyWetPaintLayer(colour, wet, count, long(fringe) << 4);
        else
            DigitalWet::ApplyWetPaint(colour, wet, count, long(fringe) << 4);
    };
}

void install_digital_wet() {
    // Static, so the array still exists after this call returns.
    static const script_handler handlers[] = {proc_dry, proc_diffuse_wet_layer};
    add_script_handlers(handlers, 2);
}

void diffuse_wet_picture(canvas* c, cruiser* target) {
    // A null target, or one that is not a picture, casts to null and is passed over.
    auto* p = dynamic_cast<picture*>(target);
    if (p && p->digital_wet) p->digital_wet->PostDiffuse(p, c);
}

bool digital_wet_not_dry(canvas* c) {
    picture* target = command_target(c);
    // DryDigitalWetWithUndo does not dry a floating picture of another kind either, so the canvas
    // is examined in its place and the two agree on the target.
    if (target && target != c && target->kind != kCruiserPicture) target = c;
    return has_wet_tiles(target);
}
