/*
 * Follows the edge of a picture's selection mask and turns it into closed contours held by one
 * group. Rows are read in pairs, each cell between four pixel centres gives up to two short
 * segments, and the tracer joins these by exactly equal end points into chains. A chain whose ends
 * meet is thinned, filtered, named and added to the group at once. Nesting comes last, because it
 * needs the finished contours. Coordinates are 16.16 fixed point, and the number used in names
 * runs on from one trace to the next.
 */
#include "editing/selection/MaskTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/layers/Cruiser.h"
#include "editing/selection/Frisket.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

namespace {

constexpr short kMessagesList = 1;
constexpr short kTraceTitleItem = 295;
constexpr short kContourNameItem = 297;
constexpr short kGroupNameItem = 302;
constexpr SInt32 kHalf = 0x8000;
constexpr SInt32 kOne = 0x10000;
constexpr SInt32 kNear = 4096;  // a sixteenth of a pixel
constexpr int kThinningPasses = 9;
constexpr long kThinningWindow = 10;

const DocumentServices& dsvc() { return document_services(); }

// The running number of traced names, for as long as the program runs.
long mask_number = 0;

// The first "%d" in the text gives way to the number, and a text without one gets a space and the
// number at its end. The result is length-prefixed, has no terminating zero and is cut to
// kFrisketNameLength. Each call uses up a number, the group's name included.
void name_from(unsigned char* name, short item) {
    Str255 base;
    base[0] = 0;
    GetIndString(base, kMessagesList, item);
    std::string text(reinterpret_cast<const char*>(base + 1), base[0]);
    const std::string number = std::to_string(++mask_number);
    const size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, number);
    else
        text += " " + number;
    const size_t n = std::min<size_t>(text.size(), kFrisketNameLength);
    name[0] = UInt8(n);
    std::memcpy(name + 1, text.data(), n);
}

bool same(const BPoint& a, const BPoint& b) { return a.x == b.x && a.y == b.y; }
// Going through 32 unsigned bits stops a negative y from spreading its sign into the half that
// holds x: y = -1 fills the low half only. Different points therefore get different keys.
std::uint64_t key_of(const BPoint& p) {
    return std::uint64_t(std::uint32_t(p.x)) << 32 | std::uint32_t(p.y);
}

// ---- thinning

double deviation(const BPoint& s, const BPoint& e, const BPoint& h) {
    // The distance is measured along the axis on which the line runs less, not at right angles to
    // it, and it is signed. With s (0,0), e (4,2) and h (2,2) in pixels, the line is at y = 1 when
    // x = 2, so the result is one pixel, 65536. The ratio is cut to 30 fractional bits. The
    // divisor is not zero in either branch, as equal ends have returned before.
    const double two30 = 1073741824.0;
    if (same(s, e))  // a window that closes on itself: how far the point strays from its start
        return std::hypot(double(h.x - s.x), double(h.y - s.y));
    if (std::abs(double(e.y) - s.y) < std::abs(double(e.x) - s.x)) {
        const double r = std::trunc(double(h.x - s.x) / double(e.x - s.x) * two30);
        return double(h.y - s.y) - std::trunc(r * double(e.y - s.y) / two30);
    }
    const double r = std::trunc(double(h.y - s.y) / double(e.y - s.y) * two30);
    return double(h.x - s.x) - std::trunc(r * double(e.x - s.x) / two30);
}

// Precondition: n equals e - s. Points strictly between s and e are marked when none strays more
// than half a pixel; otherwise the window is halved, the first half by recursion and the second by
// the loop. A window 0 to 10 splits at 5, then 5 to 10 splits at 7. The ends and split points are
// never marked here, and spans under three steps stay as they are.
void find_edge(const BPoint* pts, std::vector<UInt8>& removed, long s, long e, long n) {
    while (n >= 3) {
        bool far = false;
        for (long h = s + 1; h < e && !far; ++h)
            if (!removed[size_t(h)] && std::abs(deviation(pts[s], pts[e], pts[h])) > kHalf) far = true;
        if (!far) {
            for (long h = s + 1; h < e; ++h) removed[size_t(h)] = 1;
            return;
        }
        const long m = s + n / 2;
        find_edge(pts, removed, s, m, n / 2);
        n -= n / 2;
        s = m;
    }
}

// ---- the chains being assembled

struct Chain {
    // A deque, since a chain grows at either end.
    std::deque<BPoint> points;
    std::int64_t order = 0;  // list order: smaller first
    // Neighbours in the list, as indices into the tracer's vector; -1 means none. Pointers would
    // not survive the vector's growth.
    int previous = -1, next = -1;
};

// Where an open end lies: chain index times two, plus 1 for its last point.
using EndMap = std::unordered_multimap<std::uint64_t, int>;

// Joins loose segments into closed contours. While a chain is open, both its ends are entered in
// ends_ under the point they lie on, so an entry has to be dropped before its end moves and added
// again afterwards. Emptied chains are reused through free_. The group is only borrowed: the
// destructor leaves it alone.
class Tracer {
public:
    explicit Tracer(frisket* group) : group_(group) { ends_.reserve(4096); }
    ~Tracer() = default;

    void segment(const BPoint& p, const BPoint& q);
    // Set when memory ran out for a segment or a contour; the trace carries on, and the caller
    // reads this after the last row.
    bool lost = false;

private:
    int new_chain();
    void free_chain(int c);
    void add_end(int c, bool last) { ends_.emplace(key_of(end(c, last)), c * 2 + (last ? 1 : 0)); }
    void drop_end(int c, bool last);
    const BPoint& end(int c, bool last) const {
        return last ? chains_[size_t(c)].points.back() : chains_[size_t(c)].points.front();
    }
    // The first chain in list order with an end at p, other than `except`; its end in `last`.
    int first_at(const BPoint& p, int except, bool& last) const;
    void extend(int c, bool at_last, const BPoint& to);
    void join(int c, bool at_last);
    void close(int c);

    frisket* group_;
    std::vector<Chain> chains_;
    std::vector<int> free_;
    EndMap ends_;
    int head_ = -1;
    // Counts down, so a later chain sorts before the earlier ones, except for the head.
    std::int64_t next_order_ = INT64_MAX;
};

int Tracer::new_chain() {
    int c;
    if (!free_.empty()) {
        c = free_.back();
        free_.pop_back();
    } else {
        c = int(chains_.size());
        chains_.emplace_back();
    }
    // Taken only after the vector may have grown, which would have left an earlier reference
    // dangling.
    Chain& ch = chains_[size_t(c)];
    ch.points.clear();
    // A new chain goes right after the first one (first when there is none).
    if (head_ < 0) {
        ch.order = INT64_MIN;
        ch.previous = ch.next = -1;
        head_ = c;
    } else {
        // The order values mirror the list without walking it. With A as head, B gets INT64_MAX -
        // 1 and C, put between them, INT64_MAX - 2, so A, C, B is also the order by value.
        ch.order = --next_order_;
        Chain& h = chains_[size_t(head_)];
        ch.previous = head_;
        ch.next = h.next;
        if (h.next >= 0) chains_[size_t(h.next)].previous = c;
        h.next = c;
    }
    return c;
}

// Both ends must have left ends_ before this call: the points are cleared here, and drop_end needs
// them to find its entries.
void Tracer::free_chain(int c) {
    Chain& ch = chains_[size_t(c)];
    if (ch.previous >= 0) chains_[size_t(ch.previous)].next = ch.next;
    if (ch.next >= 0) chains_[size_t(ch.next)].previous = ch.previous;
    if (head_ == c) {
        head_ = ch.next;
        // The new head takes the smallest value, which keeps it first whatever it had before.
        if (head_ >= 0) chains_[size_t(head_)].order = INT64_MIN;
    }
    ch.previous = ch.next = -1;
    ch.points.clear();
    free_.push_back(c);
}

// The key comes from the chain's present end point, so this has to run before that point changes.
// The tag picks the right entry when several ends share the point.
void Tracer::drop_end(int c, bool last) {
    const int tag = c * 2 + (last ? 1 : 0);
    auto [from, to] = ends_.equal_range(key_of(end(c, last)));
    for (auto i = from; i != to; ++i)
        if (i->second == tag) {
            ends_.erase(i);
            return;
        }
}

int Tracer::first_at(const BPoint& p, int except, bool& last) const {
    int best = -1;
    auto [from, to] = ends_.equal_range(key_of(p));
    for (auto i = from; i != to; ++i) {
        const int c = i->second / 2;
        if (c == except) continue;
        if (best < 0 || chains_[size_t(c)].order < chains_[size_t(best)].order) {
            best = c;
            last = (i->second & 1) != 0;
        } else if (c == best && (i->second & 1) == 0) {
            last = false;  // both ends of the one chain: its first point is compared first
        }
    }
    return best;
}

// The order matters: the old entry goes while its point is still the end, and the new one is
// entered before close or join, which both drop it again. Meeting its own other end closes the
// chain before any neighbour is looked for.
void Tracer::extend(int c, bool at_last, const BPoint& to) {
    drop_end(c, at_last);
    Chain& ch = chains_[size_t(c)];
    at_last ? ch.points.push_back(to) : ch.points.push_front(to);
    add_end(c, at_last);
    if (same(ch.points.front(), ch.points.back())) {
        close(c);
        return;
    }
    join(c, at_last);
}

// Takes over the chain that touches the end just moved, if there is one. The other chain loses
// both entries and is freed, while this one's far end keeps its entry. The end gained may be this
// chain's own start, hence the test at the bottom.
void Tracer::join(int c, bool at_last) {
    bool other_last = false;
    const int o = first_at(end(c, at_last), c, other_last);
    if (o < 0) return;
    drop_end(o, false);
    drop_end(o, true);
    drop_end(c, at_last);
    Chain& ch = chains_[size_t(c)];
    Chain& other = chains_[size_t(o)];
    // The shared point is there once; the rest follow from it outwards.
    if (!other_last) {
        for (size_t i = 1; i < other.points.size(); ++i)
            at_last ? ch.points.push_back(other.points[i]) : ch.points.push_front(other.points[i]);
    } else {
        // The first index used is size - 2, which skips the shared last point: R, Q, P joined at P
        // adds Q, then R.
        for (size_t i = other.points.size() - 1; i-- > 0;)
            at_last ? ch.points.push_back(other.points[i]) : ch.points.push_front(other.points[i]);
    }
    free_chain(o);
    add_end(c, at_last);
    if (same(ch.points.front(), ch.points.back())) close(c);
}

void Tracer::segment(const BPoint& p, const BPoint& q) {
    if (same(p, q)) return;  // a crossing on a corner: no length, nothing to join
    try {
        bool p_last = false, q_last = false;
        // Chains may wait at both ends of the segment. The one earlier in the list is extended to
        // the far point, and the join inside extend then takes in the other.
        const int cp = first_at(p, -1, p_last), cq = first_at(q, -1, q_last);
        int c = cp;
        if (cq >= 0 && (c < 0 || chains_[size_t(cq)].order < chains_[size_t(c)].order)) c = cq;
        if (c < 0) {
            const int n = new_chain();
            chains_[size_t(n)].points = {p, q};
            add_end(n, false);
            add_end(n, true);
            return;
        }
        const Chain& ch = chains_[size_t(c)];
        if (same(p, ch.points.front()))
            extend(c, false, q);
        else if (same(q, ch.points.front()))
            extend(c, false, p);
        else if (same(p, ch.points.back()))
            extend(c, true, q);
        else
            extend(c, true, p);
    } catch (const std::bad_alloc&) {
        lost = true;
    }
}

// The points are copied out first because free_chain clears them. By the time the contour is
// built, the chain can already be reused.
void Tracer::close(int c) {
    drop_end(c, false);
    drop_end(c, true);
    std::vector<BPoint> pts(chains_[size_t(c)].points.begin(), chains_[size_t(c)].points.end());
    free_chain(c);
    long count = long(pts.size());
    simplify_trace_chain(pts.data(), count);
    std::vector<BPoint> kept;
    kept.reserve(size_t(count));
    for (long i = 0; i < count; ++i) {
        const BPoint& P = pts[size_t(i)];
        if (!kept.empty()) {
            const BPoint& last = kept.back();
            // A point under a sixteenth of a pixel from the last kept one on both axes is dropped.
            if (std::abs(P.x - last.x) < kNear && std::abs(P.y - last.y) < kNear) continue;
        }
        if (kept.size() >= 2) {
            const BPoint& Q = kept[kept.size() - 1];
            const BPoint& R = kept[kept.size() - 2];
            // Cross product of the last two steps, in fixed point: when both halves agree, Q lies
            // on the line from R to P and P takes its place. With (0,0), (1,1) and (2,2) in pixels
            // both are 65536, so the middle point goes. Direction is not looked at.
            const double a = std::trunc(double(Q.x - R.x) * double(P.y - Q.y) / 65536.0);
            const double b = std::trunc(double(P.x - Q.x) * double(Q.y - R.y) / 65536.0);
            if (a == b) {
                kept.back() = P;
                continue;
            }
        }
        kept.push_back(P);
    }
    if (kept.size() < 2) return;
    RIP_memory_prep(long(kept.size()) * long(sizeof(BPoint)));
    // The count passed is one less than the number of points, held to 32766 so that it fits a
    // short.
    frisket* f = make_polygon_frisket(kept.data(), short(std::min<size_t>(kept.size() - 1, 32766)));
    if (!f) {
        lost = true;
        return;
    }
    f->flags = kFrisketRendered;
    frisket_bounds(f);
    const double w = double(f->bounds.max_x) - f->bounds.min_x;
    const double h = double(f->bounds.max_y) - f->bounds.min_y;
    // A contour goes only if it is under two pixels both ways and its box covers less than one
    // pixel: 1.5 by 0.5 is dropped, 1.5 by 1 and 3 by 0.1 stay. This comes before naming, so
    // dropped contours use up no number.
    if (w < 2.0 * kOne && h < 2.0 * kOne && std::trunc(w * h / 65536.0) < double(kOne)) {
        freefrisket(f);
        return;
    }
    name_from(f->name, kContourNameItem);
    add_frisket_hole(group_, f);
}

// ---- one cell

BPoint along(SInt32 x, SInt32 y, int from, int to, bool vertical) {
    // Distance from the first corner to where the value reaches 128. Callers use it only on edges
    // with one corner below 128 and one not, so the divisor is not zero and t stays within 0 to
    // kOne. From 0 to 255 it gives 32896; walked the other way the same edge would give a point at
    // 32897. Neighbouring cells must therefore go left to right and top to bottom alike, or their
    // ends would not match.
    const long t = long(128 - from) * kOne / long(to - from);  // truncates toward zero
    return vertical ? BPoint{x, SInt32(y + t)} : BPoint{SInt32(x + t), y};
}

// The code has one bit for each selected corner: 8 top left, 4 top right, 2 bottom left, 1 bottom
// right. Only edges whose corners differ are evaluated, and for this reason the four crossings are
// lambdas.
void do_edges(Tracer& t, SInt32 x, SInt32 y, int tl, int tr, int bl, int br) {
    const int code = (tl < 128 ? 8 : 0) | (tr < 128 ? 4 : 0) | (bl < 128 ? 2 : 0) | (br < 128 ? 1 : 0);
    if (code == 0 || code == 15) return;
    auto T = [&] { return along(x, y, tl, tr, false); };
    auto L = [&] { return along(x, y, tl, bl, true); };
    auto R = [&] { return along(x + kOne, y, tr, br, true); };
    auto B = [&] { return along(x, y + kOne, bl, br, false); };
    switch (code) {
        case 1: t.segment(R(), B()); break;
        case 2: t.segment(L(), B()); break;
        case 3: t.segment(L(), R()); break;
        case 4: t.segment(T(), R()); break;
        case 5: t.segment(T(), B()); break;
        case 6:
            // Two opposite corners are selected, so the line could run either way. If they differ
            // more from each other than the unselected pair does, each is cut off alone; otherwise
            // they are joined. With tl 200, tr 0, bl 100 and br 220, 100 is more than 20 and the
            // corners stay apart.
            if (std::abs(tr - bl) > std::abs(tl - br)) {
                t.segment(T(), R());
                t.segment(L(), B());
            } else {
                t.segment(T(), L());
                t.segment(R(), B());
            }
            break;
        case 7: t.segment(T(), L()); break;
        case 8: t.segment(T(), L()); break;
        case 9:
            if (std::abs(tl - br) > std::abs(tr - bl)) {
                t.segment(T(), L());
                t.segment(R(), B());
            } else {
                t.segment(T(), R());
                t.segment(L(), B());
            }
            break;
        case 10: t.segment(T(), B()); break;
        case 11: t.segment(T(), R()); break;
        case 12: t.segment(L(), R()); break;
        case 13: t.segment(L(), B()); break;
        case 14: t.segment(R(), B()); break;
        default: break;
    }
}

// Makes each contour clockwise and puts every contour inside another into its holes.
void nest(frisket* group) {
    // Walks the list from its end. A contour lying in an earlier one moves into the nearest such;
    // failing that, it takes in the earlier ones that lie in it. A contour's first point alone
    // decides whether it is inside.
    queue* list = &group->holes;
    for (queue* q = list->previous; q != list;) {
        frisket* P = frisket_of(q);
        orient_frisket(P, 0);
        const BPoint* pp = frisket_points(P);
        const long first[2] = {pp[0].x, pp[0].y};
        frisket* D = nullptr;
        for (queue* b = q->previous; b != list; b = b->previous)
            if (pt_in_frisket(first, frisket_of(b))) {
                D = frisket_of(b);
                break;
            }
        if (D) {
            // The neighbour is noted before the unlinking, since q then belongs to another list.
            queue* before = q->previous;
            remqueue(q);
            P->flags = UInt16(P->flags | kFrisketInverted);
            add_frisket_hole(D, P);
            orient_frisket(D, 0);
            q = before;
            continue;
        }
        for (queue* b = q->previous; b != list;) {
            queue* before = b->previous;
            frisket* H = frisket_of(b);
            const BPoint* hp = frisket_points(H);
            const long at[2] = {hp[0].x, hp[0].y};
            if (pt_in_frisket(at, P)) {
                remqueue(b);
                H->flags = UInt16(H->flags | kFrisketInverted);
                add_frisket_hole(P, H);
                orient_frisket(P, 0);
            }
            b = before;
        }
        // Read only now, because the loop above may have unlinked the entry that came before.
        q = q->previous;
    }
}

}  // namespace

// Thins in place. Window ends survive a pass, but with fewer points the windows fall elsewhere in
// the next one, so earlier ends can still go. Of 21 points on one line, the first pass leaves
// numbers 0, 10 and 20. The first and last points always stay, so a closed chain remains closed.
void simplify_trace_chain(BPoint* pts, long& count) {
    if (!pts || count < 3) return;
    std::vector<UInt8> removed;
    for (int pass = 0; pass < kThinningPasses && count >= 3; ++pass) {
        removed.assign(size_t(count), 0);
        const long last = count - 1;
        for (long s = 0; s < last; s += kThinningWindow) {
            const long e = std::min(s + kThinningWindow, last);
            find_edge(pts, removed, s, e, e - s);
        }
        long n = 0;
        for (long i = 0; i < count; ++i)
            if (!removed[size_t(i)]) pts[n++] = pts[i];
        if (n == count) break;  // a pass that took nothing leaves the next ones nothing either
        count = n;
    }
}

frisket* generate_frisket_from_mask(picture* p, const Rect* area) {
    if (!p || !area || !p->pd.valid()) return nullptr;
    // Happens before the area is checked, so the representatives go even when the result is null.
    delete_all_representatives(p);
    const long top = std::max<long>(area->top, 0), left = std::max<long>(area->left, 0);
    const long bottom = std::min<long>(area->bottom, p->height), right = std::min<long>(area->right, p->width);
    if (bottom <= top || right <= left) return nullptr;
    const long w = right - left;
    // Each row with a column of outside pixels either side.
    std::vector<UInt32> raw;
    std::vector<UInt8> above, below;
    frisket* group = nullptr;
    try {
        raw.resize(size_t(w));
        above.assign(size_t(w) + 2, 255);
        below.assign(size_t(w) + 2, 255);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    group = new_frisket_group();
    if (!group) return nullptr;
    group->flags = 0;
    name_from(group->name, kGroupNameItem);

    unsigned char title[256] = {0};
    if (dsvc().get_index_string) dsvc().get_index_string(title, kMessagesList, kTraceTitleItem);
    if (dsvc().wk_start) dsvc().wk_start(title);
    const long rows_asked = long(area->bottom) - area->top;
    const float step = rows_asked > 0 ? 1.0f / float(rows_asked) : 1.0f;

    auto read = [&](long y, std::vector<UInt8>& into) {
        RIP_pb_get(p->pd, short(y), short(left), short(w), raw.data());
        // Values are stored one place to the right, which leaves the two outer 255s untouched for
        // every row.
        for (long i = 0; i < w; ++i) into[size_t(i) + 1] = UInt8(raw[size_t(i)] >> 24);
    };
    Tracer t(group);
    // Cell (column c, between rows y - 1 and y): its top-left corner is the centre of pixel
    // (c - 1, y - 1); index c - left in the padded rows is column c - 1.
    auto cells = [&](long y, const std::vector<UInt8>& up, const std::vector<UInt8>& down) {
        // Pixel c - 1 has its centre at c - 0.5, hence the half taken off. In column 0, going from
        // outside (255) to a wholly selected pixel (0), the crossing is at -32768 + 32639 = -129,
        // practically on the picture's border.
        const SInt32 cy = SInt32(y * kOne - kHalf);
        for (long c = left; c <= right; ++c) {
            const size_t i = size_t(c - left);
            do_edges(t, SInt32(c * kOne - kHalf), cy, up[i], up[i + 1], down[i], down[i + 1]);
        }
    };
    // Unselected rows above and below, like the padding at the sides, make a selection that
    // reaches the edge of the area close along it.
    const std::vector<UInt8> outside(size_t(w) + 2, 255);
    read(top, below);
    cells(top, outside, below);
    float done = 0;
    for (long y = top + 1; y < bottom; ++y) {
        // The row just used becomes the upper one, so each is read once. After the loop, or
        // without it for a single row, below holds the last row.
        std::swap(above, below);
        read(y, below);
        cells(y, above, below);
        done += step;
        if (dsvc().wk_fraction) dsvc().wk_fraction(std::min(done, 1.0f));
    }
    cells(bottom, below, outside);
    if (dsvc().wk_done) dsvc().wk_done();
    frisket_bounds(group);
    if (t.lost && dsvc().stop_alert) dsvc().stop_alert(kTraceIncompleteAlert);
    p->mask_rect = {0, 0, p->height, p->width};
    if (emptyqueue(&group->holes)) {
        freefrisket(group);
        return nullptr;
    }
    nest(group);
    frisket_bounds(group);
    return group;
}
