#include "editing/fill/Feather.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

namespace {

// The passes' geometry: rows of area A read across B, columns of B down B, then (for a
// second pass) rows of B across D and columns of D down D.
struct Passes {
    long r1 = 0, r2 = 0, w1 = 1, w2 = 1;
    LongRect A{}, B{}, D{};
    long W = 0, H = 0;
};

Passes passesFor(const Rect* r, Fixed radius) {
    Passes p;
    // Whole pixels, converted in single precision and rounded down.
    const float pixels = float(radius) / 65536.0f;
    long C = long(pixels);
    if (float(C) > pixels) --C;
    C = std::clamp(C, 0L, long(kLargestFeather));
    p.r1 = C;
    if (C > 2) p.r1 = p.r2 = C * 71 / 100;
    p.w1 = 2 * p.r1 + 1;
    p.w2 = 2 * p.r2 + 1;
    p.A = LongRect{r->top, r->left, r->bottom, r->right}.grown(C);
    p.B = p.A.grown(p.r1);
    p.D = p.B.grown(p.r2);
    p.W = p.A.right - p.A.left;
    p.H = p.A.bottom - p.A.top;
    return p;
}

// The progress display over every run of the passes; false once cancelled.
class PassProgress {
public:
    PassProgress(const DocumentServices& svc, const Passes& p) : svc_(svc) {
        if (svc.set_cursor) svc.set_cursor(kBusyCursor);
        unsigned char title[256] = {0};
        if (svc.get_index_string) svc.get_index_string(title, kProgressTitleList, kProgressTitleItem);
        if (svc.wk_start) svc.wk_start(title);
        aborted = false;
        total_ = double(std::max(0L, p.H) + (p.B.right - p.B.left)) +
                 (p.r2 > 0 ? double(p.B.bottom - p.B.top) + double(p.D.right - p.D.left) : 0.0);
    }
    ~PassProgress() {
        if (svc_.wk_done) svc_.wk_done();
    }
    bool step() {
        ++done_;
        if (svc_.wk_fraction && total_ > 0 && svc_.wk_fraction(float(done_ / total_))) aborted = true;
        return !aborted;
    }

private:
    const DocumentServices& svc_;
    double total_ = 0, done_ = 0;
};

void shrinkToChanged(Rect* r, const Passes& p, short height, short width) {
    r->top = short(std::max(p.D.top, 0L));
    r->left = short(std::max(p.D.left, 0L));
    r->bottom = short(std::min(p.D.bottom, long(height)));
    r->right = short(std::min(p.D.right, long(width)));
}

void memoryAlert() {
    dropTable();
    const DocumentServices& svc = document_services();
    if (svc.stop_alert) svc.stop_alert(kFeatherMemoryAlert);
}

// The average of a window of n values from their sum: exactly sum / n (the same as the
// average table) for every odd n up to 8191 and every sum up to 255 n, checked for all of
// them, and free of the table lookup so that many runs go side by side in vector registers.
inline UInt8 averageOf(UInt32 sum, float inverse) {
    return UInt8(int((float(int32_t(sum)) + 0.5f) * inverse));
}

// The mask bytes of the area that the passes read, held as one byte plane so that each pass
// runs over plain bytes, columns side by side; the plane's words are read and written once.
class BytePlane {
public:
    BytePlane(picture_database& plane, short height, short width, const LongRect& area, bool mask)
        : plane_(plane), height_(height), width_(width), mask_(mask) {
        top_ = std::max(area.top, 0L);
        left_ = std::max(area.left, 0L);
        rows_ = std::max(0L, std::min(area.bottom, long(height)) - top_);
        columns_ = std::max(0L, std::min(area.right, long(width)) - left_);
    }
    // False when memory runs out.
    bool load() {
        try {
            // Left unset: each byte is read from the plane before it is used.
            bytes_ = storage(size_t(rows_) * size_t(columns_));
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (!plane_.valid()) {
            std::fill_n(bytes_, size_t(rows_) * size_t(columns_), UInt8(0));
            return true;
        }
        if (mask_) {
            for (long y = 0; y < rows_; ++y)
                RIP_pb_get_mask_packed(plane_, short(top_ + y), short(left_), short(columns_), row(y), false);
            return true;
        }
        RIP_pb_get_top_bytes_area(plane_, short(top_), short(left_), short(rows_), short(columns_),
                                  bytes_, columns_);
        return true;
    }
    void store() {
        if (!plane_.valid()) return;
        if (mask_) {
            for (long y = 0; y < rows_; ++y)
                RIP_pb_put_mask_packed(plane_, short(top_ + y), short(left_), short(columns_), row(y));
            return;
        }
        // Only the top bytes are written; the colour bytes stay in the plane.
        RIP_pb_put_top_bytes_area(plane_, short(top_), short(left_), short(rows_), short(columns_),
                                  bytes_, columns_);
    }
    UInt8* row(long y) { return bytes_ + size_t(y) * size_t(columns_); }
    // Plane coordinates clamped into the plane, as plane reads repeat the edges.
    long clampRow(long y) const { return std::clamp(y, 0L, long(height_) - 1) - top_; }
    long clampColumn(long x) const { return std::clamp(x, 0L, long(width_) - 1) - left_; }
    long top_ = 0, left_ = 0, rows_ = 0, columns_ = 0;

private:
    picture_database& plane_;
    short height_, width_;
    bool mask_;
    // The largest area's bytes so far, kept for the next feather: fresh pages for every call
    // cost the kernel's faults and clearing, as much as a pass. Throws bad_alloc.
    static UInt8* storage(size_t size) {
        thread_local std::unique_ptr<UInt8[]> kept;
        thread_local size_t keptSize = 0;
        if (size > keptSize) {
            kept.reset();
            keptSize = 0;
            kept.reset(new UInt8[size]);
            keptSize = size;
        }
        return kept.get();
    }
    UInt8* bytes_ = nullptr;
};

// Division of a window's sum by its n values. Sums of windows up to 257 values fit 16 bits;
// most such n then divide exactly as a 16-bit multiply keeping the high half and a shift,
// which is checked here for every sum the window can make. Other windows divide in float.
struct Divider {
    explicit Divider(long n) : inverse(1.0f / float(n)) {
        if (n * 255 > 0xFFFF) return;
        for (int bits = 16; bits < 32 && !narrow; ++bits) {
            const UInt64 m = ((UInt64(1) << bits) + UInt64(n) - 1) / UInt64(n);
            if (m > 0xFFFF) break;
            bool exact = true;
            for (UInt32 sum = 0; sum <= UInt32(255 * n) && exact; ++sum)
                exact = ((sum * m) >> bits) == sum / UInt32(n);
            if (exact) {
                narrow = true;
                multiplier = UInt16(m);
                shift = bits - 16;
            }
        }
    }
    UInt8 operator()(UInt16 sum) const { return UInt8(((UInt32(sum) * multiplier) >> 16) >> shift); }
    UInt8 operator()(UInt32 sum) const { return averageOf(sum, inverse); }
    bool narrow = false;
    UInt16 multiplier = 0;
    int shift = 0;
    float inverse;
};

// Scratch for the passes, sized for the longest run.
struct PassBuffers {
    std::vector<UInt8> run, ring;
    std::vector<UInt32> wide;
    std::vector<UInt16> narrow;
    template <class Sum> Sum* sums();
};
template <> UInt32* PassBuffers::sums<UInt32>() { return wide.data(); }
template <> UInt16* PassBuffers::sums<UInt16>() { return narrow.data(); }

// One row's averages: total[i] takes in[0] + ... + in[i - 1], wrapping in a narrow Sum, where
// the differences of two are still exact; out[i] for first <= i < end averages in[i - b .. i + b],
// total[i + b + 1] - total[i - b].
template <class Sum>
[[gnu::always_inline]] inline void rowAveragesOf(const UInt8* __restrict in, Sum* __restrict total,
                                                 long length, UInt8* __restrict out, long first,
                                                 long end, long b, const Divider& divide) {
    Sum s = 0;
    total[0] = 0;
    for (long i = 0; i < length; ++i) total[i + 1] = s = Sum(s + in[i]);
    for (long i = first; i < end; ++i) out[i] = divide(Sum(total[i + b + 1] - total[i - b]));
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m256i loadWide(const void* at) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(at));
}

// The narrow division in 16-bit lanes: the high half of the product, shifted.
struct WideDivider {
    [[gnu::target("avx2")]] explicit WideDivider(const Divider& d)
        : multiplier(_mm256_set1_epi16(short(d.multiplier))), shift(_mm_cvtsi32_si128(d.shift)) {}
    [[gnu::target("avx2")]] [[gnu::always_inline]] __m256i words(__m256i sums) const {
        return _mm256_srl_epi16(_mm256_mulhi_epu16(sums, multiplier), shift);
    }
    // Thirty-two averages as bytes, in order.
    [[gnu::target("avx2")]] [[gnu::always_inline]] __m256i bytes(__m256i low, __m256i high) const {
        return _mm256_permute4x64_epi64(_mm256_packus_epi16(words(low), words(high)), 0xD8);
    }
    __m256i multiplier;
    __m128i shift;
};

// The same sums sixteen at a time in 16-bit lanes (each lane's total is the lane's own value
// plus those before it, found in four shifted additions), and the averages of the same loop
// in 256-bit registers.
[[gnu::target("avx2")]] void rowAveragesWide(const UInt8* __restrict in, UInt16* __restrict total,
                                             long length, UInt8* __restrict out, long first,
                                             long end, long b, const Divider& divide) {
    total[0] = 0;
    __m256i carry = _mm256_setzero_si256();  // every lane: the total so far
    const __m256i lastWord = _mm256_set1_epi16(0x0F0E);
    long i = 0;
    for (; i + 16 <= length; i += 16) {
        __m256i x = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
        x = _mm256_add_epi16(x, _mm256_slli_si256(x, 2));
        x = _mm256_add_epi16(x, _mm256_slli_si256(x, 4));
        x = _mm256_add_epi16(x, _mm256_slli_si256(x, 8));
        // The low half's total carried into each word of the high half.
        const __m256i halves = _mm256_shuffle_epi8(x, lastWord);
        x = _mm256_add_epi16(x, _mm256_permute2x128_si256(halves, halves, 0x08));
        // The sixteen values' sum, off the chain from one step to the next.
        const __m256i all = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(x, lastWord), 0xFF);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(total + i + 1), _mm256_add_epi16(x, carry));
        carry = _mm256_add_epi16(carry, all);
    }
    UInt16 s = total[i];
    for (; i < length; ++i) total[i + 1] = s = UInt16(s + in[i]);
    const Divider d = divide;
    const WideDivider wide(d);
    long k = first;
    for (; k + 32 <= end; k += 32) {
        const __m256i low = _mm256_sub_epi16(loadWide(total + k + b + 1), loadWide(total + k - b));
        const __m256i high =
            _mm256_sub_epi16(loadWide(total + k + b + 17), loadWide(total + k - b + 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), wide.bytes(low, high));
    }
    for (; k < end; ++k) out[k] = d(UInt16(total[k + b + 1] - total[k - b]));
}

#endif

void rowAverages(const UInt8* in, UInt16* total, long length, UInt8* out, long first, long end,
                 long b, const Divider& divide) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return rowAveragesWide(in, total, length, out, first, end, b, divide);
#endif
    rowAveragesOf(in, total, length, out, first, end, b, divide);
}

void rowAverages(const UInt8* in, UInt32* total, long length, UInt8* out, long first, long end,
                 long b, const Divider& divide) {
    rowAveragesOf(in, total, length, out, first, end, b, divide);
}

// Runs along rows from..to, each from `start` for `length` values, averaged in place.
template <class Sum>
bool averageRowsOf(BytePlane& bp, PassProgress& progress, long from, long to, long start,
                   long length, long window, PassBuffers& buffers, const Divider& shared) {
    const long b = window / 2;
    // A copy: the byte stores below may alias anything, the divider among them.
    const Divider divide = shared;
    for (long y = from; y < to; ++y) {
        if (y >= bp.top_ && y < bp.top_ + bp.rows_ && length >= window) {
            UInt8* line = bp.row(y - bp.top_);
            // The run with the edges repeated: the part inside the area copied, the rest filled.
            UInt8* __restrict in = buffers.run.data();
            const long inFirst = std::clamp(bp.left_ - start, 0L, length);
            const long inEnd = std::clamp(bp.left_ + bp.columns_ - start, inFirst, length);
            if (inFirst < inEnd)
                std::memcpy(in + inFirst, line + (start + inFirst - bp.left_), size_t(inEnd - inFirst));
            if (inFirst > 0) std::memset(in, line[bp.clampColumn(start)], size_t(inFirst));
            if (inEnd < length)
                std::memset(in + inEnd, line[bp.clampColumn(start + length - 1)],
                            size_t(length - inEnd));
            Sum* __restrict total = buffers.sums<Sum>();
            const long first = std::max(b, bp.left_ - start);
            const long end = std::min(length - b, bp.left_ + bp.columns_ - start);
            UInt8* __restrict out = line + (start - bp.left_);
            rowAverages(in, total, length, out, first, end, b, divide);
        }
        if (!progress.step()) return false;
    }
    return true;
}

// One step of the column sweep: out (unless null) takes the averages of the windows' sums,
// then each sum takes in a value and gives one up. The divider is copied so that the byte
// stores, which may alias anything, do not make it read again for every value.
template <class Sum>
[[gnu::always_inline]] inline void columnStepOf(UInt8* __restrict out, Sum* __restrict sum,
                                                const UInt8* __restrict in,
                                                const UInt8* __restrict gone, long n,
                                                const Divider& shared) {
    const Divider divide = shared;
    if (out) {
        for (long k = 0; k < n; ++k) {
            out[k] = divide(sum[k]);
            sum[k] = Sum(sum[k] + in[k] - gone[k]);
        }
    } else {
        for (long k = 0; k < n; ++k) sum[k] = Sum(sum[k] + in[k] - gone[k]);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same loop in 256-bit registers.
[[gnu::target("avx2")]] void columnStepWide(UInt8* __restrict out, UInt16* __restrict sum,
                                            const UInt8* __restrict in,
                                            const UInt8* __restrict gone, long n,
                                            const Divider& divide) {
    const WideDivider wide(divide);
    long k = 0;
    for (; k + 32 <= n; k += 32) {
        __m256i low = loadWide(sum + k), high = loadWide(sum + k + 16);
        if (out) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), wide.bytes(low, high));
        const __m256i a = loadWide(in + k), g = loadWide(gone + k);
        low =
            _mm256_sub_epi16(_mm256_add_epi16(low, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(a))),
                             _mm256_cvtepu8_epi16(_mm256_castsi256_si128(g)));
        high = _mm256_sub_epi16(
            _mm256_add_epi16(high, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(a, 1))),
            _mm256_cvtepu8_epi16(_mm256_extracti128_si256(g, 1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sum + k), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sum + k + 16), high);
    }
    columnStepOf(out ? out + k : nullptr, sum + k, in + k, gone + k, n - k, divide);
}
#endif

void columnStep(UInt8* out, UInt16* sum, const UInt8* in, const UInt8* gone, long n,
                const Divider& divide) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return columnStepWide(out, sum, in, gone, n, divide);
#endif
    columnStepOf(out, sum, in, gone, n, divide);
}

void columnStep(UInt8* out, UInt32* sum, const UInt8* in, const UInt8* gone, long n,
                const Divider& divide) {
    columnStepOf(out, sum, in, gone, n, divide);
}

// Runs down columns from..to, each from `start` for `length` values, all side by side in one
// sweep down the area, averaged in place: each row's values are kept in a ring of the last
// b + 1 rows before it is written, as the window still takes them out afterwards. The progress
// display is stepped through the columns first, so that a cancel keeps the columns up to the
// one it came after averaged and the rest as they were.
template <class Sum>
bool averageColumnsOf(BytePlane& bp, PassProgress& progress, long from, long to, long start,
                      long length, long window, PassBuffers& buffers, const Divider& divide) {
    const long b = window / 2;
    const long firstColumn = std::max(from, bp.left_), endColumn = std::min(to, bp.left_ + bp.columns_);
    // The plane rows written: the averaged part of the run inside the area.
    const long firstRow = std::max(b, bp.top_ - start);
    const long endRow = std::min(length - b, bp.top_ + bp.rows_ - start);
    const bool any = firstColumn < endColumn && length >= window && firstRow < endRow;
    long n = any ? endColumn - firstColumn : 0;
    const long at = firstColumn - bp.left_;
    bool going = true;
    for (long x = from; x < to && going; ++x)
        if (!progress.step()) {
            going = false;
            n = std::min(n, std::max(0L, x + 1 - firstColumn));
        }
    if (n <= 0) return going;
    const long ringRows = b + 1;
    UInt8* const ring = buffers.ring.data();
    // Rows lo..hi of the area are written; their values as they were are in the ring.
    const long lo = start + firstRow - bp.top_;
    long hi = lo - 1;
    auto before = [&](long j) -> const UInt8* {
        return j >= lo && j <= hi ? ring + size_t(j % ringRows) * size_t(n) : bp.row(j) + at;
    };
    Sum* __restrict sum = buffers.sums<Sum>();
    std::fill(sum, sum + n, Sum(0));
    for (long i = 0; i < window; ++i) {
        const UInt8* __restrict in = bp.row(bp.clampRow(start + i)) + at;
        for (long k = 0; k < n; ++k) sum[k] = Sum(sum[k] + in[k]);
    }
    for (long i = b; i < length - b; ++i) {
        UInt8* __restrict out = nullptr;
        if (i >= firstRow && i < endRow) {
            const long w = start + i - bp.top_;
            out = bp.row(w) + at;
            std::memcpy(ring + size_t(w % ringRows) * size_t(n), out, size_t(n));
            hi = w;
        }
        // The last step takes in nothing: the window has reached the run's end.
        const UInt8* __restrict in = before(bp.clampRow(start + std::min(i + b + 1, length - 1)));
        const UInt8* __restrict gone = i + b + 1 < length ? before(bp.clampRow(start + i - b)) : in;
        columnStep(out, sum, in, gone, n, divide);
    }
    return going;
}

// One pass of each with windows of `window` values: the rows of `rows` across `across`, then
// the columns of `across` down it.
bool averagePass(BytePlane& bp, PassProgress& progress, const LongRect& rows, const LongRect& across,
                 long window, PassBuffers& buffers) {
    const Divider divide(window);
    const long width = across.right - across.left, height = across.bottom - across.top;
    if (divide.narrow)
        return averageRowsOf<UInt16>(bp, progress, rows.top, rows.bottom, across.left, width, window,
                                     buffers, divide) &&
               averageColumnsOf<UInt16>(bp, progress, across.left, across.right, across.top, height,
                                        window, buffers, divide);
    return averageRowsOf<UInt32>(bp, progress, rows.top, rows.bottom, across.left, width, window,
                                 buffers, divide) &&
           averageColumnsOf<UInt32>(bp, progress, across.left, across.right, across.top, height,
                                    window, buffers, divide);
}

}  // namespace

bool feather_plane_by_runs(picture_database& plane, short height, short width, Rect* r,
                           Fixed radius, bool mask_values) {
    const Passes p = passesFor(r, radius);
    const long r1 = p.r1, r2 = p.r2, w1 = p.w1, w2 = p.w2, W = p.W, H = p.H;
    const LongRect &A = p.A, &B = p.B, &D = p.D;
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
        memoryAlert();
        return false;
    }
    {
        PassProgress progress(document_services(), p);
        // Runs from..to along rows (or down columns), each from `start` for `length` values.
        auto runs = [&](bool along_column, long from, long to, long start, long length, long window) {
            for (long f = from; f < to; ++f) {
                const long y = along_column ? start : f, x = along_column ? f : start;
                access(plane, height, width, y, x, length, one.data(), along_column, false, mask_values);
                feather_1d(one.data(), two.data(), length, window);
                access(plane, height, width, y, x, length, two.data(), along_column, true, mask_values);
                if (!progress.step()) return false;
            }
            return true;
        };
        auto rows = [&](long from, long to, long column, long length, long window) {
            return runs(false, from, to, column, length, window);
        };
        auto columns = [&](long from, long to, long row, long length, long window) {
            return runs(true, from, to, row, length, window);
        };
        bool going = rows(A.top, A.bottom, B.left, W + 2 * r1, w1) &&
                     columns(B.left, B.right, B.top, H + 2 * r1, w1);
        if (going && r2 > 0) {
            if (w2 != w1) makeTable(w2);
            going = feather_table && rows(B.top, B.bottom, D.left, W + 2 * r1 + 2 * r2, w2) &&
                    columns(D.left, D.right, D.top, H + 2 * r1 + 2 * r2, w2);
        }
    }
    dropTable();
    shrinkToChanged(r, p, height, width);
    return true;
}

bool feather_plane(picture_database& plane, short height, short width, Rect* r, Fixed radius,
                   bool mask_values) {
    const Passes p = passesFor(r, radius);
    const long longest = std::max(p.W, p.H) + 2 * p.r1 + 2 * p.r2;
    if (longest < 0) {
        memoryAlert();
        return false;
    }
    BytePlane bp(plane, height, width, p.D, mask_values);
    PassBuffers buffers;
    bool ok = true;
    try {
        buffers.run.resize(size_t(longest) + 1);
        buffers.wide.resize(size_t(longest) + 2);
        buffers.narrow.resize(size_t(longest) + 2);
        buffers.ring.resize(size_t(std::max(p.r1, p.r2) + 1) * size_t(bp.columns_));
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // Short of memory for the whole area, the passes go a run at a time through the plane.
    if (!ok || !bp.load()) return feather_plane_by_runs(plane, height, width, r, radius, mask_values);
    {
        PassProgress progress(document_services(), p);
        // Rows of A across B and columns of B down B; then rows of B across D and columns of D.
        if (averagePass(bp, progress, p.A, p.B, p.w1, buffers) && p.r2 > 0)
            averagePass(bp, progress, p.B, p.D, p.w2, buffers);
        bp.store();
    }
    shrinkToChanged(r, p, height, width);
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
