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
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "LumivarRIPLib/Source/Tiles/ITile.h"

namespace {

// Rows a thread takes at a time: a band of 240 gives six such pieces, each holding its tiles
// once (a hold takes the store's sections, which many small pieces contend for).
constexpr int kChunkRows = 40;

// A loop the compiler turns into lane shuffles, where std::reverse in place stays a swap an
// element.
void reverse_copy(const UInt32* __restrict in, int n, UInt32* __restrict out) {
    for (int i = 0; i < n; ++i) out[n - 1 - i] = in[i];
}

void stream_copy(const UInt32* in, int n, UInt32* out) { KVstreamcopy32(in, long(n), out); }
void store_fence() { KVstorefence(); }

// Written tiles wholly inside the rows and columns covered (exclusive ends) are not filled
// first: the copy writes each of their elements.
struct Covered {
    int top = 0, left = 0, bottom = 0, right = 0;
    bool holds(int tc, int tr) const {
        return tr * kTileSize >= top && (tr + 1) * kTileSize <= bottom && tc * kTileSize >= left &&
               (tc + 1) * kTileSize <= right;
    }
};

// The tiles of rows y0..y1 and columns x0..x1 of a database, held for direct access. A constant
// tile read is its value and is not made into pixels, as a row read leaves it.
class RowWindow {
public:
    RowWindow(IPictureDatabase* db, int y0, int y1, int x0, int x1, bool write,
              Covered covered = {}) {
        tr0_ = y0 / kTileSize;
        tc0_ = x0 / kTileSize;
        rows_ = y1 / kTileSize - tr0_ + 1;
        cols_ = x1 / kTileSize - tc0_ + 1;
        tiles_.assign(size_t(rows_) * size_t(cols_), nullptr);
        constants_.assign(tiles_.size(), 0);
        for (int r = 0; r < rows_ && ok_; ++r)
            for (int c = 0; c < cols_ && ok_; ++c) {
                const size_t k = size_t(r) * size_t(cols_) + size_t(c);
                if (!write) {
                    const ITileControl* e =
                        db->GetTileControl((tr0_ + r) * db->GetXTiles() + tc0_ + c);
                    if (e->IsConstant()) {
                        constants_[k] = e->GetConstValue();
                        continue;
                    }
                }
                tiles_[k] = db->HoldTile(tc0_ + c, tr0_ + r, write,
                                         write && covered.holds(tc0_ + c, tr0_ + r));
                ok_ = tiles_[k] != nullptr;
            }
    }
    ~RowWindow() {
        for (ITile* t : tiles_)
            if (t) t->Unpin();
    }
    RowWindow(const RowWindow&) = delete;
    RowWindow& operator=(const RowWindow&) = delete;

    bool ok() const { return ok_; }

    // count elements of row y from x into out.
    void get(int y, int x, int count, UInt32* out) const {
        each_piece(y, x, count, [&](size_t k, int offset, int pos, int len) {
            if (tiles_[k])
                std::memcpy(out + pos, tiles_[k]->RGetData() + offset, size_t(len) * 4);
            else
                std::fill_n(out + pos, len, constants_[k]);
        });
    }
    // The same elements in the opposite order: out[count - 1] is element x.
    void get_reversed(int y, int x, int count, UInt32* out) const {
        each_piece(y, x, count, [&](size_t k, int offset, int pos, int len) {
            UInt32* to = out + (count - pos - len);
            if (tiles_[k])
                reverse_copy(tiles_[k]->RGetData() + offset, len, to);
            else
                std::fill_n(to, len, constants_[k]);
        });
    }
    void put(int y, int x, int count, const UInt32* in) const {
        each_piece(y, x, count, [&](size_t k, int offset, int pos, int len) {
            std::memcpy(tiles_[k]->RGetData() + offset, in + pos, size_t(len) * 4);
        });
    }
    // The same past the caches, for a copy's fresh tiles that nothing reads soon: a store that
    // does not first fetch the line it fills. A thread ends its pieces with store_fence().
    void put_streaming(int y, int x, int count, const UInt32* in) const {
        each_piece(y, x, count, [&](size_t k, int offset, int pos, int len) {
            stream_copy(in + pos, len, tiles_[k]->RGetData() + offset);
        });
    }

private:
    template <class F>
    void each_piece(int y, int x, int count, F&& f) const {
        const size_t r = size_t(y / kTileSize - tr0_);
        const int row_offset = (y % kTileSize) * kTileSize;
        for (int pos = 0; pos < count;) {
            const int at = x + pos, within = at % kTileSize;
            const int len = std::min(count - pos, kTileSize - within);
            f(r * size_t(cols_) + size_t(at / kTileSize - tc0_), row_offset + within, pos, len);
            pos += len;
        }
    }

    int tr0_ = 0, tc0_ = 0, rows_ = 0, cols_ = 0;
    bool ok_ = true;
    std::vector<ITile*> tiles_;
    std::vector<UInt32> constants_;
};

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
        const int band_end = std::min(count, y + kTileSize - (first_offset + y) % kTileSize);
        for (; y < band_end; y += kChunkRows)
            out.emplace_back(y, std::min(kChunkRows, band_end - y));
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
    std::vector<char> missed(size_t(count), 0);
    std::atomic<int> rows_done{0};
    std::atomic<bool> stop{false};
    const int team = std::max(1, std::min({WorkerTeam(), 8, count}));
    int told = 0;
    auto tell = [&] {
        const int now = rows_done.load(std::memory_order_acquire);
        if (band_done && now > told && !band_done(now - told)) stop.store(true);
        told = now;
    };
    const WorkerTeamHold team_hold(team);
#pragma omp parallel for num_threads(team) schedule(dynamic, 1)
    for (int p = 0; p < count; ++p) {
        if (stop.load(std::memory_order_relaxed)) continue;
        const auto [first, n] = pieces[size_t(p)];
        if (held(first, n))
            rows_done.fetch_add(n, std::memory_order_release);
        else
            missed[size_t(p)] = 1;
        if (omp_get_thread_num() == 0) tell();
    }
    if (stop.load()) return false;
    for (int p = 0; p < count; ++p)
        if (missed[size_t(p)]) {
            single(pieces[size_t(p)].first, pieces[size_t(p)].second);
            rows_done.fetch_add(pieces[size_t(p)].second);
        }
    tell();
    return !stop.load();
}

// A row buffer for each thread, kept between calls.
UInt32* row_buffer(int columns, int which) {
    thread_local std::vector<UInt32> buffers[2];
    std::vector<UInt32>& b = buffers[which];
    if (b.size() < size_t(columns)) b.resize(size_t(columns));
    return b.data();
}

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

void exchange_rows(UInt32* a, UInt32* b, int n, UInt32 keep) {
    for (int i = 0; i < n; ++i) {
        const UInt32 p = a[i], q = b[i];
        a[i] = (p & keep) | (q & ~keep);
        b[i] = (q & keep) | (p & ~keep);
    }
}

}  // namespace

bool RIP_copy_plane_laid(IPictureDatabase* from, IPictureDatabase* to, int from_top, int from_left,
                         int to_top, int to_left, int rows, int columns, PlaneLay lay,
                         const PlaneBandDone& band_done, UInt32 keep) {
    if (!from || !to || rows <= 0 || columns <= 0) return true;
    if (lay == PlaneLay::AsIs) keep = 0;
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
        const int s0 = source_row(y0), s1 = source_row(y0 + n - 1);
        const RowWindow src(from, std::min(s0, s1), std::max(s0, s1), from_left,
                            from_left + columns - 1, false);
        // The rows at the same places, for the kept bits of an upturned copy.
        const RowWindow same(
            from, keep && lay == PlaneLay::Upturned ? from_top + y0 : 0,
            keep && lay == PlaneLay::Upturned ? from_top + y0 + n - 1 : 0, from_left,
            keep && lay == PlaneLay::Upturned ? from_left + columns - 1 : from_left, false);
        if (!same.ok()) return false;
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
        store_fence();
        return true;
    };
    // Pieces follow the destination's tile rows, so that each piece's tiles are its own.
    if (!direct) {
        single(0, rows);
        return !band_done || band_done(rows);
    }
    return run_pieces(pieces_of(rows, to_top), held, single, band_done);
}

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
            const RowWindow w(db, top + y0, top + y0 + n - 1, left, left + columns - 1, true);
            if (!w.ok()) return false;
            UInt32* row = row_buffer(columns, 0);
            UInt32* kept = row_buffer(columns, 1);
            for (int y = top + y0; y < top + y0 + n; ++y) {
                w.get_reversed(y, left, columns, row);
                if (keep) {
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
        const RowWindow lower(db, bottom - i0 - n + 1, bottom - i0, left, left + columns - 1, true);
        if (!upper.ok() || !lower.ok()) return false;
        UInt32* a = row_buffer(columns, 0);
        UInt32* b = row_buffer(columns, 1);
        for (int i = i0; i < i0 + n; ++i) {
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
    return run_pieces(pieces_of(pairs, top), held, single, band_done);
}
