#include "editing/fill/Feather.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "scripts/registry/ScriptRegistry.h"

UInt8* feather_table = nullptr;

namespace {

constexpr short kProgressTitleList = 1;
constexpr short kProgressTitleItem = 101;
constexpr int kBusyCursor = 4;

std::vector<UInt8> table_storage;

bool makeTable(long n) {
    try {
        table_storage.assign(size_t(n) * 256, 0);
    } catch (const std::bad_alloc&) {
        feather_table = nullptr;
        return false;
    }
    for (size_t s = 0; s < table_storage.size(); ++s)
        table_storage[s] = UInt8(std::min<size_t>(s / size_t(n), 255));
    feather_table = table_storage.data();
    return true;
}

void dropTable() {
    std::vector<UInt8>().swap(table_storage);
    feather_table = nullptr;
}

UInt32 top(UInt32 v) { return v >> 24; }

// One run of count values from `start` along a row (or a column) `fixed` of the plane.
// A channel's plane (mask) holds byte values, read into and written from the top byte.
void access(picture_database& db, short height, short width, long row, long column, long count,
            UInt32* buffer, bool along_column, bool put, bool mask = false) {
    if (!db.valid() || count <= 0 || height <= 0 || width <= 0) return;
    const long fixed = along_column ? column : row;
    const long start = along_column ? row : column;
    const long fixed_limit = along_column ? width : height;
    const long run_limit = along_column ? height : width;
    const long first = std::max(start, 0L), end = std::min(start + count, run_limit);
    auto io = [&](long at_fixed, long from, long n, UInt32* at) {
        const short f = short(at_fixed), s = short(from), c = short(n);
        if (mask && along_column)
            put ? RIP_pb_put_mask_column(db, s, f, c, at, 3) : RIP_pb_get_mask_column(db, s, f, c, at, 3);
        else if (mask)
            put ? RIP_pb_put_mask(db, f, s, c, at, 3, false) : RIP_pb_get_mask(db, f, s, c, at, 3, false);
        else if (along_column)
            put ? RIP_pb_put_column(db, s, f, c, at) : RIP_pb_get_column(db, s, f, c, at);
        else
            put ? RIP_pb_put(db, f, s, c, at) : RIP_pb_get(db, f, s, c, at);
    };
    if (put) {
        if (fixed >= 0 && fixed < fixed_limit && first < end)
            io(fixed, first, end - first, buffer + (first - start));
        return;
    }
    const long clamped = std::clamp(fixed, 0L, fixed_limit - 1);
    if (first >= end) {  // wholly before or after the plane: every value repeats the edge
        UInt32 edge = 0;
        io(clamped, start < 0 ? 0 : run_limit - 1, 1, &edge);
        std::fill(buffer, buffer + count, edge);
        return;
    }
    io(clamped, first, end - first, buffer + (first - start));
    std::fill(buffer, buffer + (first - start), buffer[first - start]);
    std::fill(buffer + (end - start), buffer + count, buffer[end - 1 - start]);
}

struct LongRect {
    long top, left, bottom, right;
    LongRect grown(long by) const { return {top - by, left - by, bottom + by, right + by}; }
};

}  // namespace

void xpb_get(picture_database& plane, short height, short width, long row, long column,
             long count, UInt32* buffer) {
    access(plane, height, width, row, column, count, buffer, false, false);
}
void xpb_put(picture_database& plane, short height, short width, long row, long column,
             long count, const UInt32* buffer) {
    access(plane, height, width, row, column, count, const_cast<UInt32*>(buffer), false, true);
}
void xpb_get_column(picture_database& plane, short height, short width, long row, long column,
                    long count, UInt32* buffer) {
    access(plane, height, width, row, column, count, buffer, true, false);
}
void xpb_put_column(picture_database& plane, short height, short width, long row, long column,
                    long count, const UInt32* buffer) {
    access(plane, height, width, row, column, count, const_cast<UInt32*>(buffer), true, true);
}

void feather_1d(const UInt32* source, UInt32* destination, long length, long window) {
    std::copy(source, source + length, destination);
    const long b = window / 2;
    if (length < window) return;
    // 32 bits: a 16-bit sum wraps past 257 values of 255 and turns unselected pixels selected.
    UInt32 sum = 0;
    for (long i = 0; i < window; ++i) sum += top(source[i]);
    for (long i = b; i < length - b; ++i) {
        destination[i] = (destination[i] & 0x00FFFFFF) | UInt32(feather_table[sum]) << 24;
        if (i + b + 1 < length) sum += top(source[i + b + 1]);
        sum -= top(source[i - b]);
    }
}

bool feather_plane(picture_database& plane, short height, short width, Rect* r, Fixed radius,
                   bool mask_values) {
    const DocumentServices& svc = document_services();
    // Whole pixels, converted in single precision and rounded down.
    const float pixels = float(radius) / 65536.0f;
    long C = long(pixels);
    if (float(C) > pixels) --C;
    C = std::clamp(C, 0L, long(kLargestFeather));
    long r1 = C, r2 = 0;
    if (C > 2) r1 = r2 = C * 71 / 100;
    const long w1 = 2 * r1 + 1, w2 = 2 * r2 + 1;
    const LongRect A = LongRect{r->top, r->left, r->bottom, r->right}.grown(C);
    const LongRect B = A.grown(r1), D = B.grown(r2);
    const long W = A.right - A.left, H = A.bottom - A.top;
    const long longest = std::max(W, H) + 2 * r1 + 2 * r2;
    std::vector<UInt32> one, two;
    bool ok = longest >= 0 && makeTable(w1);
    if (ok) {
        try {
            one.assign(size_t(longest) + 16, 0);
            two.assign(size_t(longest) + 16, 0);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        dropTable();
        if (svc.stop_alert) svc.stop_alert(kFeatherMemoryAlert);
        return false;
    }
    if (svc.set_cursor) svc.set_cursor(kBusyCursor);
    unsigned char title[256] = {0};
    if (svc.get_index_string) svc.get_index_string(title, kProgressTitleList, kProgressTitleItem);
    if (svc.wk_start) svc.wk_start(title);
    aborted = false;
    const double total = double(std::max(0L, H) + (B.right - B.left)) +
                         (r2 > 0 ? double(B.bottom - B.top) + double(D.right - D.left) : 0.0);
    double done = 0;
    auto progress = [&]() {
        ++done;
        if (svc.wk_fraction && total > 0 && svc.wk_fraction(float(done / total))) aborted = true;
        return !aborted;
    };
    auto rows = [&](long from, long to, long column, long length, long window) {
        for (long y = from; y < to; ++y) {
            access(plane, height, width, y, column, length, one.data(), false, false, mask_values);
            feather_1d(one.data(), two.data(), length, window);
            access(plane, height, width, y, column, length, two.data(), false, true, mask_values);
            if (!progress()) return false;
        }
        return true;
    };
    auto columns = [&](long from, long to, long row, long length, long window) {
        for (long x = from; x < to; ++x) {
            access(plane, height, width, row, x, length, one.data(), true, false, mask_values);
            feather_1d(one.data(), two.data(), length, window);
            access(plane, height, width, row, x, length, two.data(), true, true, mask_values);
            if (!progress()) return false;
        }
        return true;
    };
    bool going = rows(A.top, A.bottom, B.left, W + 2 * r1, w1) &&
                 columns(B.left, B.right, B.top, H + 2 * r1, w1);
    if (going && r2 > 0) {
        if (w2 != w1) makeTable(w2);
        going = feather_table && rows(B.top, B.bottom, D.left, W + 2 * r1 + 2 * r2, w2) &&
                columns(D.left, D.right, D.top, H + 2 * r1 + 2 * r2, w2);
    }
    if (svc.wk_done) svc.wk_done();
    dropTable();
    r->top = short(std::max(D.top, 0L));
    r->left = short(std::max(D.left, 0L));
    r->bottom = short(std::min(D.bottom, long(height)));
    r->right = short(std::min(D.right, long(width)));
    return true;
}

void feather_frisket_rendering(Rect* r, long radius, picture* p, bool use_plane_3,
                               bool recompute_bounds) {
    if (!p || !r) return;
    picture_database& plane = use_plane_3 ? p->fd : p->pd;
    if (!feather_plane(plane, p->height, p->width, r, Fixed(radius))) return;
    if (recompute_bounds)
        if (auto* l = dynamic_cast<layer*>(p)) recompute_mask_bounds(l, false);
}
