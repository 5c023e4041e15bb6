/*
 * Collects a shape as runs of pixels per row, in int coordinates, and converts it to a region of
 * 16-bit rectangles at the end. mRows[i] holds the runs of row mTop + i; adding through RowFor
 * extends the table up or down, while Subtract and Intersect change only rows already there. The
 * helpers rely on the runs of a row being sorted and disjoint and keep them so. ToRegion can be
 * called at any point, as it leaves the spans unchanged.
 */
#include "platform/qd/QDSpans.h"

#include <algorithm>

namespace {

// The range is symmetric, so -32768 is never produced.
short clamp16(int x) { return short(std::clamp(x, -32767, 32767)); }

// Runs that overlap or merely touch the new one are absorbed into it, since both tests below are
// strict. With 0..3 and 8..10 in the row, adding 3..8 leaves the single run 0..10.
void insert_run(std::vector<QDSpans::Run>& row, int left, int right) {
    std::vector<QDSpans::Run> out;
    out.reserve(row.size() + 1);
    bool placed = false;
    for (const QDSpans::Run& r : row) {
        if (r.right < left) {
            out.push_back(r);
        } else if (r.left > right) {
            // The row is sorted, so once a run starts beyond right nothing later can touch the new
            // run, and it goes in here, once.
            if (!placed) out.push_back({left, right}), placed = true;
            out.push_back(r);
        } else {
            left = std::min(left, r.left);
            right = std::max(right, r.right);
        }
    }
    if (!placed) out.push_back({left, right});
    row.swap(out);
}

std::vector<QDSpans::Run> subtract_runs(const std::vector<QDSpans::Run>& a,
                                        const std::vector<QDSpans::Run>& b) {
    std::vector<QDSpans::Run> out;
    for (QDSpans::Run r : a) {
        // x is the first column of r not yet dealt with; it moves right only because b is sorted.
        // Cutting 2..4 and 6..7 out of 0..10 gives 0..2, 4..6 and 7..10.
        int x = r.left;
        for (const QDSpans::Run& cut : b) {
            if (cut.right <= x || cut.left >= r.right) continue;
            if (cut.left > x) out.push_back({x, cut.left});
            x = std::max(x, cut.right);
        }
        if (x < r.right) out.push_back({x, r.right});
    }
    return out;
}

std::vector<QDSpans::Run> intersect_runs(const std::vector<QDSpans::Run>& a,
                                         const std::vector<QDSpans::Run>& b) {
    std::vector<QDSpans::Run> out;
    for (const QDSpans::Run& r : a)
        for (const QDSpans::Run& s : b) {
            const int l = std::max(r.left, s.left), rr = std::min(r.right, s.right);
            if (l < rr) out.push_back({l, rr});
        }
    return out;
}

bool same_runs(const std::vector<QDSpans::Run>& a, const std::vector<QDSpans::Run>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].left != b[i].left || a[i].right != b[i].right) return false;
    return true;
}

}  // namespace

// Returns the row for v, adding empty rows up to it if needed. With mTop 10 and three rows, v = 7
// inserts three rows in front, and v = 15 grows the table to six. Growing may move the rows, so
// the pointer must not be kept across another call.
std::vector<QDSpans::Run>* QDSpans::RowFor(int v) {
    if (mRows.empty()) {
        mTop = v;
        mRows.resize(1);
    } else if (v < mTop) {
        mRows.insert(mRows.begin(), size_t(mTop - v), {});
        mTop = v;
    } else if (v >= mTop + int(mRows.size())) {
        mRows.resize(size_t(v - mTop + 1));
    }
    return &mRows[size_t(v - mTop)];
}

const std::vector<QDSpans::Run>* QDSpans::Row(int v) const {
    if (v < mTop || v >= mTop + int(mRows.size())) return nullptr;
    return &mRows[size_t(v - mTop)];
}

void QDSpans::Add(int v, int left, int right) {
    if (left >= right) return;
    insert_run(*RowFor(v), left, right);
}

void QDSpans::AddRect(int top, int left, int bottom, int right) {
    if (left >= right) return;
    for (int v = top; v < bottom; ++v) Add(v, left, right);
}

void QDSpans::Subtract(const QDSpans& other) {
    for (size_t i = 0; i < mRows.size(); ++i)
        if (const auto* cut = other.Row(mTop + int(i)))
            mRows[i] = subtract_runs(mRows[i], *cut);
}

void QDSpans::Intersect(const QDSpans& other) {
    for (size_t i = 0; i < mRows.size(); ++i) {
        // A row other does not reach has nothing in common with this one and is emptied; Subtract
        // leaves such a row alone.
        const auto* keep = other.Row(mTop + int(i));
        mRows[i] = keep ? intersect_runs(mRows[i], *keep) : std::vector<Run>{};
    }
}

void QDSpans::AddRegion(RgnHandle rgn) {
    for (const Rect& r : (*rgn)->rects) AddRect(r.top, r.left, r.bottom, r.right);
}

bool QDSpans::Empty() const {
    // Subtract and Intersect can leave rows without runs, so the number of rows does not tell
    // whether pixels remain.
    for (const auto& row : mRows)
        if (!row.empty()) return false;
    return true;
}

void QDSpans::ToRegion(RgnHandle out) const {
    MacRegion& g = **out;
    g.rects.clear();
    size_t i = 0;
    while (i < mRows.size()) {
        // Finds the first row j that differs from row i, so rows i..j-1 form one band. Equal rows
        // 5 to 8 become rectangles with top 5 and bottom 9.
        size_t j = i + 1;
        while (j < mRows.size() && same_runs(mRows[i], mRows[j])) ++j;
        for (const Run& r : mRows[i]) {
            const Rect rect{clamp16(mTop + int(i)), clamp16(r.left), clamp16(mTop + int(j)),
                            clamp16(r.right)};
            // Clamping can flatten a rectangle that lies wholly beyond the 16-bit range, and a
            // region may not hold empty ones.
            if (rect.left < rect.right && rect.top < rect.bottom) g.rects.push_back(rect);
        }
        i = j;
    }
    // Recomputes the bounds through the region's own call.
    OffsetRgn(out, 0, 0);
}
