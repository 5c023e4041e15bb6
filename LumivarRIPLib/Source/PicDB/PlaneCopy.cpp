/*
 * Copies a rectangle between picture databases, straight, upside down or reversed left to right,
 * and mirrors a rectangle in place. When the rectangles lie inside their grids, the rows are cut
 * into pieces that a team of threads works through tile windows; pieces whose windows cannot be
 * opened are redone afterwards row by row on the calling thread. Rectangles reaching outside a
 * grid take that row-by-row path from the start. Bits set in keep stay at their positions while
 * the others move. A false result means that the progress callback asked to stop.
 */
#include "LumivarRIPLib/Source/PicDB/PlaneCopy.h"

#include <omp.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/KVMemCopy.h"
#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/PicDB/RowWindow.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"

namespace {

using tile_rows::Covered;
using tile_rows::reverse_copy;
using tile_rows::RowWindow;
using tile_rows::store_fence;
using tile_rows::stream_copy;

// Rows a thread takes at a time: a band of 240 gives six such pieces, each holding its tiles
// once (a hold takes the store's sections, which many small pieces contend for).
constexpr int kChunkRows = 40;

// The tile windows are used just for rectangles that pass this test; the bounds are exclusive at
// the bottom and right, so a rectangle ending exactly at the grid's edge passes.
bool inside(IPictureDatabase* db, int top, int left, int rows, int columns) {
    return db && db->IsValid() && top >= 0 && left >= 0 &&
           top + rows <= kTileSize * db->GetYTiles() &&
           left + columns <= kTileSize * db->GetXTiles();
}

// The pieces of kChunkRows rows (or fewer, none crossing a multiple of kTileSize counted from
// first_offset) that rows 0..count-1 are cut into.
std::vector<std::pair<int, int>> pieces_of(int count, int first_offset) {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < count;) {
        // Ends the band at the next tile boundary. With 240-row tiles, count 300 and first_offset
        // 200, the bands are rows 0 to 39, 40 to 279 and 280 to 299.
        const int band_end = std::min(count, y + kTileSize - (first_offset + y) % kTileSize);
        for (; y < band_end; y += kChunkRows)
            out.emplace_back(y, std::min(kChunkRows, band_end - y));
        // The step of kChunkRows can overshoot a short band: one of 10 rows leaves y at 40, and
        // without this the rows from 10 on would be skipped.
        y = band_end;
    }
    return out;
}

// Runs the pieces over a team of threads, taken by whichever is free. held(first, count) answers
// false when its tiles could not be had; that piece is then run through single(first, count)
// on the calling thread. The calling thread (the team's first) tells band_done of the rows
// done as it goes; once it answers false the pieces not begun are left. A copy is bound by
// memory: more than eight threads only wait on one another.
template <class Held, class Single>
bool run_pieces(const std::vector<std::pair<int, int>>& pieces, Held&& held, Single&& single,
                const PlaneBandDone& band_done) {
    const int count = int(pieces.size());
    // One char for each piece, since threads set different elements at the same time; the packed
    // bits of vector<bool> would share bytes and race.
    std::vector<char> missed(size_t(count), 0);
    std::atomic<int> rows_done{0};
    std::atomic<bool> stop{false};
    // At least one thread even when there are no pieces, as num_threads must be positive.
    const int team = std::max(1, std::min({WorkerTeam(), 8, count}));
    int told = 0;
    // Reports just the rows added since the last report. Only the calling thread runs it, so told
    // needs no synchronisation.
    auto tell = [&] {
        const int now = rows_done.load(std::memory_order_acquire);
        if (band_done && now > told && !band_done(now - told)) stop.store(true);
        told = now;
    };
    const WorkerTeamHold team_hold(team);
#pragma omp parallel for num_threads(team) schedule(dynamic, 1)
    for (int p = 0; p < count; ++p) {
        // An OpenMP loop cannot be broken out of, so after a stop the remaining pieces are passed
        // over one by one.
        if (stop.load(std::memory_order_relaxed)) continue;
        const auto [first, n] = pieces[size_t(p)];
        if (held(first, n))
            rows_done.fetch_add(n, std::memory_order_release);
        else
            missed[size_t(p)] = 1;
        if (omp_get_thread_num() == 0) tell();
    }
    if (stop.load()) return false;
    // The team has finished by now, so the missed pieces run one at a time with no other piece
    // competing for tiles.
    for (int p = 0; p < count; ++p)
        if (missed[size_t(p)]) {
            single(pieces[size_t(p)].first, pieces[size_t(p)].second);
            rows_done.fetch_add(pieces[size_t(p)].second);
        }
    // Covers rows finished since the calling thread last reported, missed pieces included. A false
    // answer here still makes the result false, though the rows are all done.
    tell();
    return !stop.load();
}

// A row buffer for each thread, kept between calls.
UInt32* row_buffer(int columns, int which) {
    // Two buffers, so that a row and its in-place counterpart can be held together. They grow and
    // do not shrink; a later call for more columns may move the buffer of the same index and
    // invalidate the earlier pointer.
    thread_local std::vector<UInt32> buffers[2];
    std::vector<UInt32>& b = buffers[which];
    if (b.size() < size_t(columns)) b.resize(size_t(columns));
    return b.data();
}

// Reverses the row except for the bits in keep. With keep 0xFF000000, the pair 0x11000022 and
// 0x33000044 becomes 0x11000044 and 0x33000022. The middle element of an odd row is its own mirror
// and stays.
void mirror_row(UInt32* row, int n, UInt32 keep) {
    if (!keep) {
        std::reverse(row, row + n);
        return;
    }
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        const UInt32 p = row[i], q = row[j];
        row[i] = (p & keep) | (q & ~keep);
        row[j] = (q & keep) | (p & ~keep);
    }
}

// Swaps two rows apart from the keep bits; a keep of zero swaps whole elements.
void exchange_rows(UInt32* a, UInt32* b, int n, UInt32 keep) {
    for (int i = 0; i < n; ++i) {
        const UInt32 p = a[i], q = b[i];
        a[i] = (p & keep) | (q & ~keep);
        b[i] = (q & keep) | (p & ~keep);
    }
}

}  // namespace

// The kept bits come from the source at the unturned position, not from what the destination held
// before.
bool RIP_copy_plane_laid(IPictureDatabase* from, IPictureDatabase* to, int from_top, int from_left,
                         int to_top, int to_left, int rows, int columns, PlaneLay lay,
                         const PlaneBandDone& band_done, UInt32 keep) {
    if (!from || !to || rows <= 0 || columns <= 0) return true;
    // A straight copy would merge each row with itself, so dropping keep saves the second read.
    if (lay == PlaneLay::AsIs) keep = 0;
    // For an upturned copy of 100 rows from row 10, y = 0 reads row 109 and y = 99 reads row 10.
    auto source_row = [&](int y) {
        return from_top + (lay == PlaneLay::Upturned ? rows - 1 - y : y);
    };
    auto merge = [&](UInt32* row, const UInt32* in_place) {
        for (int i = 0; i < columns; ++i) row[i] = (in_place[i] & keep) | (row[i] & ~keep);
    };
    auto single = [&](int y0, int n) {
        UInt32* row = row_buffer(columns, 0);
        UInt32* in_place = row_buffer(columns, 1);
        for (int y = y0; y < y0 + n; ++y) {
            from->pb_get(short(source_row(y)), short(from_left), short(columns), row);
            if (lay == PlaneLay::Reversed) std::reverse(row, row + columns);
            if (keep) {
                from->pb_get(short(from_top + y), short(from_left), short(columns), in_place);
                merge(row, in_place);
            }
            to->pb_put(short(to_top + y), short(to_left), short(columns), row);
        }
    };
    const bool direct = inside(from, from_top, from_left, rows, columns) &&
                        inside(to, to_top, to_left, rows, columns);
    auto held = [&](int y0, int n) {
        // Upturned rows run backwards, so the ends are put in order before the window is opened.
        const int s0 = source_row(y0), s1 = source_row(y0 + n - 1);
        const RowWindow src(from, std::min(s0, s1), std::max(s0, s1), from_left,
                            from_left + columns - 1, false);
        // The rows at the same places, for the kept bits of an upturned copy.
        const RowWindow same(
            from, keep && lay == PlaneLay::Upturned ? from_top + y0 : 0,
            keep && lay == PlaneLay::Upturned ? from_top + y0 + n - 1 : 0, from_left,
            keep && lay == PlaneLay::Upturned ? from_left + columns - 1 : from_left, false);
        // Unless an upturned copy keeps bits, this window is a mere placeholder of one element in
        // row 0. A failure returns before the destination is opened for writing.
        if (!same.ok()) return false;
        // The window's own bounds are inclusive and cover this piece; the braces give the whole
        // destination rectangle with exclusive ends.
        const RowWindow dst(to, to_top + y0, to_top + y0 + n - 1, to_left, to_left + columns - 1,
                            true, {to_top, to_left, to_top + rows, to_left + columns});
        if (!src.ok() || !dst.ok()) return false;
        UInt32* row = row_buffer(columns, 0);
        for (int y = y0; y < y0 + n; ++y) {
            if (lay == PlaneLay::Reversed)
                src.get_reversed(source_row(y), from_left, columns, row);
            else
                src.get(source_row(y), from_left, columns, row);
            if (keep) {
                UInt32* in_place = row_buffer(columns, 1);
                (lay == PlaneLay::Upturned ? same : src)
                    .get(from_top + y, from_left, columns, in_place);
                merge(row, in_place);
            }
            dst.put_streaming(to_top + y, to_left, columns, row);
        }
        // Streaming stores are weakly ordered, so they are fenced while the windows are still open
        // and before run_pieces counts the rows as done.
        store_fence();
        return true;
    };
    // Pieces follow the destination's tile rows, so that each piece's tiles are its own.
    if (!direct) {
        // Progress comes as one report after the whole copy, so a false answer changes the result
        // but not the rows written.
        single(0, rows);
        return !band_done || band_done(rows);
    }
    return run_pieces(pieces_of(rows, to_top), held, single, band_done);
}

// Works in place: horizontal reverses each row, otherwise rows trade places about the middle. In
// the second case band_done is told of row pairs, about half of rows.
bool RIP_mirror_plane(IPictureDatabase* db, int top, int left, int rows, int columns,
                      bool horizontal, UInt32 keep, const PlaneBandDone& band_done) {
    if (!db || rows <= 0 || columns <= 0) return true;
    const bool direct = inside(db, top, left, rows, columns);
    if (horizontal) {
        auto single = [&](int y0, int n) {
            UInt32* row = row_buffer(columns, 0);
            for (int y = y0; y < y0 + n; ++y) {
                db->pb_get(short(top + y), short(left), short(columns), row);
                mirror_row(row, columns, keep);
                db->pb_put(short(top + y), short(left), short(columns), row);
            }
        };
        auto held = [&](int y0, int n) {
            // Source and destination rows are the same, so a single writable window serves both.
            const RowWindow w(db, top + y0, top + y0 + n - 1, left, left + columns - 1, true);
            if (!w.ok()) return false;
            UInt32* row = row_buffer(columns, 0);
            UInt32* kept = row_buffer(columns, 1);
            for (int y = top + y0; y < top + y0 + n; ++y) {
                w.get_reversed(y, left, columns, row);
                if (keep) {
                    // Read before the put below, which overwrites the bits to be kept.
                    w.get(y, left, columns, kept);
                    for (int i = 0; i < columns; ++i) row[i] = (kept[i] & keep) | (row[i] & ~keep);
                }
                w.put(y, left, columns, row);
            }
            return true;
        };
        if (!direct) {
            single(0, rows);
            return !band_done || band_done(rows);
        }
        return run_pieces(pieces_of(rows, top), held, single, band_done);
    }
    // Row i from the top exchanged with row i from the bottom, for the upper half.
    const int pairs = rows / 2, bottom = top + rows - 1;
    auto single = [&](int i0, int n) {
        UInt32* a = row_buffer(columns, 0);
        UInt32* b = row_buffer(columns, 1);
        for (int i = i0; i < i0 + n; ++i) {
            db->pb_get(short(top + i), short(left), short(columns), a);
            db->pb_get(short(bottom - i), short(left), short(columns), b);
            exchange_rows(a, b, columns, keep);
            db->pb_put(short(top + i), short(left), short(columns), a);
            db->pb_put(short(bottom - i), short(left), short(columns), b);
        }
    };
    auto held = [&](int i0, int n) {
        const RowWindow upper(db, top + i0, top + i0 + n - 1, left, left + columns - 1, true);
        // The partners run upwards from the bottom: with bottom 999, i0 40 and n 40, this window
        // spans rows 920 to 959.
        const RowWindow lower(db, bottom - i0 - n + 1, bottom - i0, left, left + columns - 1, true);
        if (!upper.ok() || !lower.ok()) return false;
        UInt32* a = row_buffer(columns, 0);
        UInt32* b = row_buffer(columns, 1);
        for (int i = i0; i < i0 + n; ++i) {
            // Both rows are read before either is written, since each one's new content comes from
            // the other.
            upper.get(top + i, left, columns, a);
            lower.get(bottom - i, left, columns, b);
            exchange_rows(a, b, columns, keep);
            upper.put(top + i, left, columns, a);
            lower.put(bottom - i, left, columns, b);
        }
        return true;
    };
    if (!direct) {
        single(0, pairs);
        return !band_done || band_done(pairs);
    }
    // Pieces follow the tile rows of the upper half; a lower window may straddle two tile rows and
    // share a tile with another piece, but each row pair belongs to one piece.
    return run_pieces(pieces_of(pairs, top), held, single, band_done);
}
