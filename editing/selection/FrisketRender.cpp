/*
 * Draws selection paths into the mask held in the top byte of a picture's pixels, where 255 is
 * unselected and 0 fully selected. Rasteriser samples a path on a grid of 4 by 4 sub-pixels, sums
 * the samples of each pixel row and blends the coverage into the plane. Above it,
 * render_frisket_and_feather handles one path and render_frisket_queue a list, which also brings
 * the marquee up to date for the current document. Rendering adds to the mask already there, so
 * callers wanting a fresh one run clear_selection_mask first. The undo services installed at the
 * end reuse the same routines.
 */
#include "editing/selection/FrisketRender.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoServices.h"
#include "editing/fill/Feather.h"
#include "editing/selection/Marquee.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionState.h"

namespace {

constexpr int kBusyCursor = 4;
constexpr UInt16 kFullCoverage = 0xFFFF;
// Points are limited to below 16,383 pixels before scaling to sub-pixels.
constexpr SInt64 kLargestCoordinate = 0x3FFF0000;


// One polygon edge in 16.16 sub-pixels. Sub-pixel positions are 64-bit: four times a picture
// coordinate past 8,192 pixels does not fit 32 bits.
struct Segment {
    // Index in segments_ of the next edge starting on the same sub-scanline; -1 ends the chain.
    int next;
    SInt64 x;
    double slope;  // 16.16 sub-pixels of x per sub-scanline
    // Exclusive: the edge no longer counts on a sub-scanline at or past this y.
    SInt64 end_y;
    UInt8 direction;  // 0 running towards larger y, 1 towards smaller
};

// Here x is a whole sub-pixel column, unlike Segment::x, which carries a 16.16 fraction.
struct Crossing {
    SInt64 x;
    UInt8 direction;
};

bool empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// Empty rectangles are ignored, and first tells an unset union from a real one at the origin.
void unite(Rect& into, const Rect& r, bool& first) {
    if (empty(r)) return;
    if (first) {
        into = r;
        first = false;
        return;
    }
    into.top = std::min(into.top, r.top);
    into.left = std::min(into.left, r.left);
    into.bottom = std::max(into.bottom, r.bottom);
    into.right = std::max(into.right, r.right);
}

// Picture units to 16.16 sub-pixels: 2.5 pixels become 10.0. Points left of or above the picture
// are moved onto its edge rather than dropped, so their edges still take part in the crossings.
SInt64 scaled(SInt32 v) { return 4 * std::clamp<SInt64>(v, 0, kLargestCoordinate); }

template <class F>
void eachEdge(const frisket* f, F edge) {
    if (const BPoint* p = frisket_points(f); p && f->point_count > 0)
        for (short i = 0; i < f->point_count; ++i) edge(p[i], p[i + 1]);
    // Hole edges join the same crossings as the outline, so it is the fill rule that cuts the
    // holes out.
    for (queue* q = f->holes.next; q && q != &f->holes; q = q->next) eachEdge(frisket_of(q), edge);
}

// The rasteriser's working state for one path.
class Rasteriser {
public:
    Rasteriser(picture_database& plane, short height, short width, const frisket* f,
               bool inverted)
        : plane_(plane), height_(height), width_(width), f_(f), inverted_(inverted) {}

    // False when memory ran out before anything was written.
    bool run(Rect* changed);

private:
    bool start();
    void buildSegments();
    void findSpans();
    void outputSpan(SInt64 start, SInt64 end, SInt64 y);
    void endScan(SInt64 pixel_row);
    // Writes the coverage of count pixels of a row from column x into the mask.
    void writeRow(long x, long row, const UInt16* counts, long count);

    picture_database& plane_;
    const short height_, width_;
    const frisket* f_;
    const bool inverted_;
    bool winding_ = false;
    bool fast_ = false;
    UInt16 (*coverage_)(short) = alpha_value;
    SInt64 area_top_ = 0, area_bottom_ = 0, area_left_ = 0, area_right_ = 0;
    SInt64 full_bottom_ = 0, full_right_ = 0;
    long counter_base_ = 0;
    std::vector<UInt16> counters_;
    std::vector<SInt32> whole_;  // steps of 4 samples a pixel over runs of whole pixels
    std::vector<Segment> segments_;
    std::vector<int> heads_;  // first segment of each sub-scanline of the path area, -1 none
    std::vector<Crossing> crossings_;
    std::vector<std::pair<SInt64, SInt64>> spans_;
    std::vector<UInt32> line_;
    // The fast interior of rectangles and ovals, per pixel row.
    SInt64 interior_left_ = 0, interior_right_ = 0;
    // Sub-scanlines of the current pixel row that gave a span so far; only the fast interior uses
    // it.
    int rows_with_span_ = 0;
    Rect changed_{0, 0, 0, 0};
    bool first_ = true;
};

// Works out the part of the sub-pixel grid to scan and allocates for it. The path's bounds must be
// current, since they alone set this area. False for an empty area or when memory runs out, in
// both cases before the plane is touched.
bool Rasteriser::start() {
    winding_ = f_->flags & kFrisketWinding;
    fast_ = f_->shape_kind == kShapeRectangle || f_->shape_kind == kShapeOval;
    coverage_ = is_selection_antialiased() ? aa_alpha_value : alpha_value;
    full_bottom_ = 4 * SInt64(height_);
    full_right_ = 4 * SInt64(width_);
    auto toSub = [](SInt32 v) { return (SInt64(v) + 8192) >> 14; };
    // One pixel of margin on each side, cut to the picture: a left edge at 2.5 pixels is sub-pixel
    // 10, and the scan area starts at 6.
    area_left_ = std::max<SInt64>(toSub(f_->bounds.min_x) - 4, 0);
    area_top_ = std::max<SInt64>(toSub(f_->bounds.min_y) - 4, 0);
    area_right_ = std::min<SInt64>(toSub(f_->bounds.max_x) + 4, full_right_);
    area_bottom_ = std::min<SInt64>(toSub(f_->bounds.max_y) + 4, full_bottom_);
    if (height_ <= 0 || width_ <= 0 || area_right_ <= area_left_ || area_bottom_ <= area_top_)
        return false;
    counter_base_ = long(area_left_ / 4);
    const long counter_end = long((area_right_ + 3) / 4);
    long segments = 0;
    eachEdge(f_, [&](const BPoint& a, const BPoint& b) {
        // Edges level after scaling cross no sub-scanline; buildSegments leaves them out by the
        // same test.
        if (scaled(a.y) != scaled(b.y)) ++segments;
    });
    const UInt64 rows = UInt64(full_bottom_);
    if (!RIP_memory_prep(UInt64(segments) * 32 + rows * 4 + 128320)) return false;
    try {
        counters_.assign(size_t(counter_end - counter_base_ + 1), 0);
        whole_.assign(counters_.size() + 1, 0);
        segments_.reserve(size_t(segments) + 10);
        heads_.assign(size_t(area_bottom_ - area_top_), -1);
        crossings_.reserve(100);
        line_.resize(size_t(width_));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void Rasteriser::buildSegments() {
    eachEdge(f_, [&](const BPoint& pa, const BPoint& pb) {
        const SInt64 ax = scaled(pa.x), ay = scaled(pa.y), bx = scaled(pb.x), by = scaled(pb.y);
        if (ay == by) return;
        const bool second_upper = by < ay;
        const SInt64 ux = second_upper ? bx : ax, uy = second_upper ? by : ay;
        const SInt64 lx = second_upper ? ax : bx, ly = second_upper ? ay : by;
        SInt64 first = (uy + 0xFFFF) >> 16;
        // An edge that starts above the area enters at the area's first line, or is left out when
        // it ends above it too.
        if (first < area_top_) {
            if ((ly >> 16) < area_top_) return;
            first = area_top_;
        }
        if (first >= area_bottom_) return;
        const double slope = double(lx - ux) * 65536.0 / double(ly - uy);
        Segment s;
        s.x = SInt64(double(ux) + slope * double((first << 16) - uy) / 65536.0);
        s.slope = slope;
        s.end_y = ly;
        s.direction = second_upper ? 1 : 0;
        // Each new edge goes to the front of its line's chain; the order does not matter, as
        // crossings are sorted later.
        int& head = heads_[size_t(first - area_top_)];
        s.next = head;
        segments_.push_back(s);
        head = int(segments_.size() - 1);
    });
}

// Pairs up the sorted crossings into half-open spans. For crossings at 2, 5, 8 and 11 with
// directions 0, 0, 1, 1, even-odd gives 2-5 and 8-11, while winding gives the single span 2-11.
void Rasteriser::findSpans() {
    spans_.clear();
    std::sort(crossings_.begin(), crossings_.end(),
              [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    if (!winding_) {
        for (size_t i = 0; i + 1 < crossings_.size(); i += 2)
            spans_.emplace_back(crossings_[i].x, crossings_[i + 1].x);
        return;
    }
    int count = 0;
    SInt64 start = 0;
    for (size_t i = 0; i < crossings_.size(); ++i) {
        const int before = count;
        count += crossings_[i].direction ? -1 : 1;
        if (before == 0 && count != 0) {
            start = crossings_[i].x;
        } else if (before != 0 && (count == 0 || i + 1 == crossings_.size())) {
            spans_.emplace_back(start, crossings_[i].x);
        }
    }
}

// Adds the samples from start up to, but not including, end to the counters of the current pixel
// row.
void Rasteriser::outputSpan(SInt64 start, SInt64 end, SInt64 y) {
    start = std::max<SInt64>(start, 0);
    end = std::min(end, full_right_);
    // The counters cover the path area; anything beyond it has no sample of the path.
    start = std::max<SInt64>(start, SInt64(counter_base_) * 4);
    end = std::min<SInt64>(end, SInt64(counter_base_ + long(counters_.size())) * 4);
    if (start >= end) return;
    auto count = [&](SInt64 from, SInt64 to) {
        for (SInt64 x = from; x < to; ++x) ++counters_[size_t(x / 4 - counter_base_)];
    };
    if (!fast_) {
        // For 6 to 17 the first pixel is 1 and takes 2 samples, the last is 4 and takes 1, and
        // pixels 2 and 3 get their 4 each through whole_, so the cost does not grow with the
        // span's width.
        const SInt64 ps = start / 4, pe = (end - 1) / 4;
        UInt16* c = counters_.data() - counter_base_;
        if (ps == pe) {
            c[ps] = UInt16(c[ps] + (end - start));
            return;
        }
        c[ps] = UInt16(c[ps] + (4 - (start & 3)));
        c[pe] = UInt16(c[pe] + ((end - 1) & 3) + 1);
        // The whole pixels between take 4 each when the row is summed up.
        if (pe > ps + 1) {
            whole_[size_t(ps + 1 - counter_base_)] += 4;
            whole_[size_t(pe - counter_base_)] -= 4;
        }
        return;
    }
    (void)y;
    // The interior of the pixel row: whole pixels that every span of the row so far covers.
    // When it narrows, the pixels it gives up get the samples of the spans before.
    auto whole = [&](SInt64 from, SInt64 to, int samples) {
        for (SInt64 x = from; x + 3 < to; x += 4)
            counters_[size_t(x / 4 - counter_base_)] = UInt16(counters_[size_t(x / 4 - counter_base_)] + samples);
    };
    // Each call counts as one sub-scanline, so a fast shape has to give a single span on each. L
    // and R are the span's ends rounded inwards to whole pixels.
    const SInt64 L = (start + 3) & ~SInt64(3), R = end & ~SInt64(3);
    if (rows_with_span_ == 0) {
        interior_left_ = L;
        interior_right_ = R;
    } else {
        // Take 6-17 followed by 9-17: the interior shrinks from pixels 2-3 to pixel 3, pixel 2 is
        // credited with the 4 samples of the first line, and the count below adds 3 for the
        // second, 7 in all.
        if (L > interior_left_) {
            whole(interior_left_, std::min(L, interior_right_), 4 * rows_with_span_);
            interior_left_ = L;
        }
        if (R < interior_right_) {
            whole(std::max(R, interior_left_), interior_right_, 4 * rows_with_span_);
            interior_right_ = R;
        }
    }
    // Raised only after the narrowing above, which needs the number of lines before this one.
    ++rows_with_span_;
    // Keeps a span without a whole pixel from being counted twice: 5-7 has L = 8 and R = 4, so the
    // first count takes both samples and the second none.
    const SInt64 before_end = std::min(interior_left_, end);
    count(start, before_end);
    count(std::max(interior_right_, before_end), end);
}

// Completes the counters of one pixel row, writes them and leaves everything zero for the next
// row.
void Rasteriser::endScan(SInt64 pixel_row) {
    UInt16* c = counters_.data();
    const long n = long(counters_.size());
    if (fast_ && rows_with_span_ > 0) {
        // Interior pixels have no counts of their own yet, so their total is set instead of added.
        for (SInt64 x = interior_left_; x + 3 < interior_right_; x += 4) {
            const SInt64 i = x / 4 - counter_base_;
            if (i >= 0 && i < n) c[i] = UInt16(4 * rows_with_span_);
        }
    }
    rows_with_span_ = 0;
    SInt32 step = 0;
    for (long i = 0; i < n; ++i) {
        // The running sum turns the +4 and -4 marks back into samples per pixel.
        step += whole_[size_t(i)];
        whole_[size_t(i)] = 0;
        c[i] = UInt16(c[i] + step);
    }
    long first = 0;
    while (first < n && c[first] == 0) ++first;
    if (first == n) return;
    long last = n - 1;
    while (c[last] == 0) --last;
    // One read and one write of the row part: a pixel no sample covered is written unchanged.
    writeRow(counter_base_ + first, long(pixel_row), c + first, last - first + 1);
    // Counters outside this range are zero already.
    std::fill(c + first, c + last + 1, UInt16(0));
}

void Rasteriser::writeRow(long x, long row, const UInt16* counts, long count) {
    if (x >= width_ || row >= height_ || x < 0 || row < 0) return;
    count = std::min(count, long(width_) - x);
    if (count <= 0) return;
    RIP_pb_get(plane_, short(row), short(x), short(count), line_.data());
    for (long i = 0; i < count; ++i) {
        if (!counts[i]) continue;
        // Sixteen samples must not reach aa_alpha_value: 16 * 4096 does not fit 16 bits and would
        // come out as 0.
        const UInt16 value = counts[i] >= 16 ? kFullCoverage : coverage_(short(counts[i]));
        UInt32& px = line_[size_t(i)];
        UInt32 m = px >> 24;
        // The share of the pixel left uncovered: 8 samples give 32768 and e = 127. An unselected
        // 255 then becomes 127, and a second path with the same coverage brings it to 63, so
        // overlapping partial edges build up. An inverted path moves the mask towards 255 by the
        // same rule, taking 0 to 128.
        const UInt32 e = 255 - (UInt32(value) >> 8);
        if (value == kFullCoverage)
            m = inverted_ ? 255 : 0;
        else if (!inverted_)
            m = (m * e + 127) / 255;
        else
            m = 255 - (e * (255 - m) + 127) / 255;
        // Only the mask byte changes; the low 24 bits are kept.
        px = (px & 0x00FFFFFF) | m << 24;
    }
    RIP_pb_put(plane_, short(row), short(x), short(count), line_.data());
    bool first = first_;
    unite(changed_, Rect{short(row), short(x), short(row + 1), short(x + count)}, first);
    first_ = first;
}

// Scans downwards, keeping the edges that cross the current line in active. Edges are added, then
// expired, then used, so one that fits between two sub-scanlines goes again before it gives a
// crossing.
bool Rasteriser::run(Rect* changed) {
    *changed = {0, 0, 0, 0};
    if (!plane_.valid() || !start()) return false;
    buildSegments();
    std::vector<int> active;
    SInt64 y = area_top_;
    bool row_open = false;
    // Edges still active past the area's bottom are followed on down, at most to the end of the
    // picture.
    for (; y < area_bottom_ || !active.empty(); ++y) {
        if (y < area_bottom_)
            for (int s = heads_[size_t(y - area_top_)]; s >= 0; s = segments_[size_t(s)].next)
                active.push_back(s);
        const SInt64 line = y << 16;
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](int s) { return segments_[size_t(s)].end_y <= line; }),
                     active.end());
        if (y >= full_bottom_) break;  // rows below the picture are not written
        crossings_.clear();
        // Rounding both ends of a span up makes it hold exactly the sub-pixels at or after its
        // start and before its end, so neighbouring shapes do not share samples.
        for (int s : active)
            crossings_.push_back({(segments_[size_t(s)].x + 0xFFFF) >> 16,
                                  segments_[size_t(s)].direction});
        if (crossings_.size() & 1) crossings_.pop_back();
        findSpans();
        for (const auto& [a, b] : spans_) outputSpan(a, b, y);
        row_open = true;
        // Four sub-scanlines make a pixel row.
        if ((y & 3) == 3) {
            endScan(y >> 2);
            row_open = false;
        }
        for (int s : active) {
            Segment& g = segments_[size_t(s)];
            // Stepped after use, ready for the next line.
            g.x = SInt64(double(g.x) + g.slope);
        }
    }
    // The scan may stop in the middle of a pixel row, whose samples are still waiting in the
    // counters.
    if (row_open) endScan((y - 1) >> 2);
    *changed = changed_;
    return true;
}

// Filled by makeScratch and given back by render_frisket_and_feather once its path is merged.
picture_database scratch;

// Feathers of a document's paths are rendered in a plane of the rasteriser's own, so that no
// plane of the picture (its wet paint among them) is given up for them.
bool makeScratch(picture* p) {
    RIP_dispose_database(scratch);
    // Starts with every mask byte at 255, that is, with nothing selected.
    picture_database::new_database(scratch, nullptr, p->width, p->height, 0xFF000000,
                                   p->pd->GetType(), false, 0, 255);
    return scratch.valid();
}

// A path with the control-point bit has a stale polygon, so it is left out until bezier_to_frisket
// has rebuilt it.
bool renderable(const frisket* f) {
    return (f->flags & kFrisketRendered) &&
           !(f->flags & (kFrisketRepresentative | kFrisketControlPoints));
}

// Visits paths in list order and goes through groups to their members; a group's own flags are not
// looked at. Order matters to the callers, as an inverted path takes away only from what came
// before it.
template <class F>
void eachRendered(queue* list, F render) {
    if (!list || !list->next) return;
    for (queue* q = list->next; q != list; q = q->next) {
        frisket* f = frisket_of(q);
        if (f->group)
            eachRendered(&f->holes, render);
        else if (renderable(f))
            render(f);
    }
}

}  // namespace

// Valid for 0 to 15 samples.
UInt16 aa_alpha_value(short count) { return UInt16(UInt32(count) * 4096); }
// Without antialiasing a pixel is selected when more than half of its 16 samples are inside;
// exactly 8 leaves it out.
UInt16 alpha_value(short count) { return count > 8 ? kFullCoverage : 0; }

void render_frisket_into(picture_database& plane, short height, short width, frisket* f,
                         bool inverted, Rect* changed) {
    Rasteriser r(plane, height, width, f, inverted);
    if (!r.run(changed)) *changed = {0, 0, 0, 0};
}

// Draws the path without its feather and without testing whether it counts as rendered; callers
// choose the paths.
void render_frisket(picture* p, frisket* f, bool to_scratch, Rect* changed) {
    *changed = {0, 0, 0, 0};
    if (!p || !f) return;
    render_frisket_into(to_scratch ? scratch : p->pd, p->height, p->width, f,
                        f->flags & kFrisketInverted, changed);
}

// Combines a separately rendered mask with the target inside r, which must lie within both planes.
// The result follows the rule of direct rendering: a source of 127 over 255 gives 127, and for an
// inverted path over 0 it gives 128.
void merge_friskets(picture_database& from, picture_database& target, const Rect* r,
                    const frisket* f) {
    if (!from.valid() || !target.valid() || !r || empty(*r)) return;
    const long n = r->right - r->left;
    std::vector<UInt32> s, t;
    try {
        s.resize(size_t(n));
        t.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        return;
    }
    const bool inverted = f && (f->flags & kFrisketInverted);
    for (short y = r->top; y < r->bottom; ++y) {
        RIP_pb_get(from, y, r->left, short(n), s.data());
        RIP_pb_get(target, y, r->left, short(n), t.data());
        for (long i = 0; i < n; ++i) {
            const UInt32 a = s[size_t(i)] >> 24;
            UInt32 m = t[size_t(i)] >> 24;
            // The path does not reach this pixel.
            if (a == 255) continue;
            if (!inverted)
                m = a == 0 ? 0 : m - (255 - a) * m / 255;
            else
                m = a == 0 ? 255 : m + (255 - m) * (255 - a) / 255;
            t[size_t(i)] = (t[size_t(i)] & 0x00FFFFFF) | m << 24;
        }
        RIP_pb_put(target, y, r->left, short(n), t.data());
    }
}

// In a document a feathered path is softened alone in the scratch plane and then merged, so the
// feather does not blur the paths already in the mask. In other pictures the feather works on the
// picture itself after rendering. The answer is 1 in every case; changed tells whether anything
// was drawn.
short render_frisket_and_feather(picture* p, frisket* f, Rect* changed) {
    *changed = {0, 0, 0, 0};
    if (!p || !f) return 1;
    if (f->feather_radius != 0 && p->is_document) {
        if (!p->pd.valid() || !makeScratch(p)) return 1;
        // Drawn uninverted even for an inverted path: the feather works on the plain shape, and
        // merge_friskets applies the inversion.
        render_frisket_into(scratch, p->height, p->width, f, false, changed);
        if (!empty(*changed)) {
            Rect r = *changed;
            // Feathering can change the area touched, and the merge has to cover the new one.
            if (feather_plane(scratch, p->height, p->width, &r, f->feather_radius)) *changed = r;
            merge_friskets(scratch, p->pd, changed, f);
        }
        RIP_dispose_database(scratch);
        return 1;
    }
    render_frisket(p, f, false, changed);
    if (!p->is_document && f->feather_radius > 0 && !empty(*changed))
        feather_frisket_rendering(changed, f->feather_radius, p, false, true);
    return 1;
}

// Renders the list on top of the existing mask and reports the area touched. In a document each
// path is feathered with its own radius; elsewhere the paths are drawn first and their union is
// feathered once.
short render_frisket_queue(picture* p, queue* paths, Rect* changed) {
    const DocumentServices& svc = document_services();
    if (svc.set_cursor) svc.set_cursor(kBusyCursor);
    Rect all{0, 0, 0, 0};
    bool first = true;
    if (p && p->is_document) {
        const bool current = p == canvas::main_buffer;
        canvas* doc = current ? canvas::main_buffer : nullptr;
        // Called with the old rectangle before it is replaced, and again below with the new one,
        // so that both areas are refreshed.
        if (current) invalidate_marquee(&p->mask_rect, &doc->marquee_edges);
        eachRendered(paths, [&](frisket* f) {
            Rect r;
            render_frisket_and_feather(p, f, &r);
            unite(all, r, first);
        });
        if (current) {
            // Takes in only what this call drew, which is one reason to clear the mask beforehand.
            p->mask_rect = {std::max<short>(all.top, 0), std::max<short>(all.left, 0),
                            std::min(all.bottom, p->height), std::min(all.right, p->width)};
            p->selection_flags[kSelMarqueeTraced] = 1;
            p->selection_flags[kSelMaskWithoutPaths] = 0;
            invalidate_marquee(&p->mask_rect, &doc->marquee_edges);
            trace_marquee(p->pd, p->mask_rect, &doc->marquee_edges);
        }
    } else if (p) {
        SInt32 radius = 0;
        bool any = false;
        eachRendered(paths, [&](frisket* f) {
            Rect r;
            render_frisket(p, f, false, &r);
            unite(all, r, first);
            // The last rendered path decides for all of them: radii 3 and then 0 leave the result
            // unfeathered.
            radius = f->feather_radius;
            any = true;
        });
        if (any && radius > 0 && !empty(all))
            feather_frisket_rendering(&all, radius, p, false, true);
    }
    if (changed) *changed = all;
    return all.top;
}

// Sets each mask byte to 255, unselected, and keeps the colour bits.
void clear_selection_mask(picture* p) {
    if (!p || !p->pd.valid()) return;
    std::vector<UInt32> row(size_t(std::max<short>(p->width, 0)));
    for (short y = 0; y < p->height; ++y) {
        RIP_pb_get(p->pd, y, 0, p->width, row.data());
        for (UInt32& v : row) v |= 0xFF000000;
        RIP_pb_put(p->pd, y, 0, p->width, row.data());
    }
}

void render_friskets(canvas* doc) {
    if (!doc) return;
    clear_selection_mask(doc);
    Rect changed;
    render_frisket_queue(doc, &doc->friskets, &changed);
}

// Reaches group members but not the holes of an ordinary path, which are drawn as part of it and
// share its feather.
void set_paths_feather(queue* paths, SInt32 feather) {
    if (!paths || !paths->next) return;
    for (queue* q = paths->next; q != paths; q = q->next) {
        frisket* f = frisket_of(q);
        f->feather_radius = feather;
        if (f->group) set_paths_feather(&f->holes, feather);
    }
}

// The picture's feather replaces the radius each path had before, so individual values are lost.
void refeather_paths(picture* p) {
    if (!p) return;
    clear_selection_mask(p);
    set_paths_feather(&p->friskets, p->feather);
    Rect changed{0, 0, 0, 0};
    render_frisket_queue(p, &p->friskets, &changed);
}

void install_selection_undo_services() {
    // Starts from the services already installed, so the entries not set here survive the install
    // at the end.
    UndoServices s = undo_services();
    s.copy_frisket_queue = copy_frisket_queue;
    s.refeather_paths = refeather_paths;
    // Paths brought back by an undo show their ants again, which removing the last path hid.
    s.render_friskets = [](canvas* doc) {
        render_friskets(doc);
        if (doc && doc->edit_area && are_rendered_friskets(doc)) set_marquee_state(doc, true);
    };
    s.render_picture_paths = [](picture* p) {
        if (!p) return;
        clear_selection_mask(p);
        Rect changed{0, 0, 0, 0};
        render_frisket_queue(p, &p->friskets, &changed);
        canvas* doc = canvas::main_buffer;
        // Only the current document shows ants; another picture just gets its mask rendered.
        if (p == doc && doc->edit_area && are_rendered_friskets(doc)) set_marquee_state(doc, true);
    };
    s.retrace_selection = [](picture* p, canvas* doc) {
        // The ants are the current document's selection, their edges from its pool: a layer's
        // own mask bytes are its transparency, which the ants do not follow.
        if (!p || p != doc || doc != canvas::main_buffer || !p->pd.valid()) return;
        invalidate_marquee(&p->mask_rect, &doc->marquee_edges);
        trace_marquee(p->pd, p->mask_rect, &doc->marquee_edges);
        if (doc->edit_area && are_rendered_friskets(doc)) set_marquee_state(doc, true);
    };
    s.set_path_mode = external_set_pencil;
    s.inval_marquee_bits = inval_marquee_bits;
    s.refresh_path_list = [] { fri_reset(true); };
    s.selection_restored = [](canvas* c) {
        if (!c || !c->pd.valid()) return;
        // The old rectangle goes first, as the next line replaces it. The trace covers the whole
        // picture because the restored mask may reach outside the old rectangle.
        invalidate_marquee(&c->mask_rect, &c->marquee_edges);
        c->mask_rect = trace_marquee(c->pd, Rect{0, 0, c->height, c->width}, &c->marquee_edges);
    };
    install_undo_services(&s);
}
