/*
 * Reads two-stop gradient definitions from the art text into a table, and turns a gradient fill
 * into something plain paths can hold: one averaged colour, or a stack of shrinking copies that
 * step from one stop to the other. read_gradient_definition fills the table;
 * average_gradient_style and make_gradient_steps take an index into it, such as find_gradient
 * gives. Coordinates, inks and scales are 16.16 fixed point, multiplied in 64 bits to avoid
 * overflow. Nothing is kept here between calls, so a gradient must be read before a fill can use
 * it.
 */
#include "plugins/builtin/FileFormatAI/GradientFills.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "plugins/host/PluginRuns.h"

namespace FileFormatAI {

namespace {

// In 16.16 fixed point: kOne is 1, kStepShrink is 6 units and kSmallest is about 0.1.
constexpr int32_t kOne = 0x10000, kStepShrink = 6 * kOne, kSmallest = 0x1999;
constexpr int kRun = 64;

// The length test comes first because the unsigned subtraction would wrap on a shorter string.
bool ends_with(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

void set_four(AIColor& c, const int32_t inks[4]) {
    c.kind = 1;
    for (int i = 0; i < 4; ++i) c.c[i] = inks[i];
}

// The vertical axis points up, so top is the larger value and height is top - bottom.
struct box {
    int32_t left, top, right, bottom;
};

// Every point of the path read in runs; false when the path has no segment.
AIErr path_box(const vector_suites& s, AIArtHandle path, box& b, int16_t& count) {
    count = 0;
    if (const AIErr e = s.path->GetPathSegmentCount(path, &count)) return e;
    bool first = true;
    AIPathSegment run[kRun];
    for (int16_t at = 0; at < count; at = int16_t(at + kRun)) {
        const int16_t n = int16_t(std::min<int>(kRun, count - at));
        if (const AIErr e = s.path->GetPathSegments(path, at, n, run)) return e;
        for (int i = 0; i < n; ++i) {
            // Control points count too, so the box can be larger than the drawn curve.
            const int32_t xs[3] = {run[i].h, run[i].in_h, run[i].out_h}, ys[3] = {run[i].v, run[i].in_v, run[i].out_v};
            for (int k = 0; k < 3; ++k) {
                if (first) b = {xs[k], ys[k], xs[k], ys[k]};
                first = false;
                b.left = std::min(b.left, xs[k]);
                b.right = std::max(b.right, xs[k]);
                b.bottom = std::min(b.bottom, ys[k]);
                b.top = std::max(b.top, ys[k]);
            }
        }
    }
    // An empty path gives a box of zeros and kNoErr, which the caller sees as a path without
    // width.
    if (first) b = {0, 0, 0, 0};
    return kNoErr;
}

// Moves v toward focus: with v 10, focus 4 and a scale of one half, the result is 4 + 3 = 7.
int32_t shrink(int32_t v, int32_t focus, int32_t scale) { return focus + int32_t((int64_t(v - focus) * scale) / kOne); }

}  // namespace

// Reads up to seven numbers and sets them against the end of the array, with zeros in front: "1 2
// 3" fills places 4 to 6. Returns how many were read; text that is not a number ends the reading.
int fill_gradient_stop(int32_t stop[7], const char* line) {
    int32_t read[7];
    int n = 0;
    const char* p = line;
    for (int i = 0; i < 7; ++i) stop[i] = 0;
    while (n < 7) {
        skwhit_plugin(&p);
        Fixed f;
        if (!getfixed(&p, &f)) break;
        read[n++] = f;
    }
    for (int i = 0; i < n; ++i) stop[7 - n + i] = read[i];
    return n;
}

// Expects ": (name)" at the cursor and returns without reading a line if that is not there. On
// success it has consumed the definition through its "BD" line and one line more.
void read_gradient_definition(const char* cursor, gradient_table& table, line_source& lines) {
    const char* p = cursor;
    if (*p != ':') return;
    ++p;
    skwhit_plugin(&p);
    if (*p != '(') return;
    const char* close = std::strchr(p + 1, ')');
    // At most 63 characters are accepted. The name is stored in a zeroed entry, whose remaining
    // zeros end it for the comparison in find_gradient.
    if (!close || close - p - 1 >= 64) return;
    const std::string name(p + 1, size_t(close - p - 1));
    gradient_entry* entry = nullptr;
    const int found = find_gradient(table, name);
    // A name seen before reuses its entry, so its index stays valid and the new stops replace the
    // old.
    if (found >= 0) {
        entry = &table.entries[found];
    } else if (table.count < gradient_table::kSize) {
        entry = &table.entries[table.count++];
        std::memset(entry, 0, sizeof *entry);
        std::memcpy(entry->name, name.data(), name.size());
    }
    // With the table full, the stops go into a throwaway entry, so the definition's lines are
    // still consumed and the reader stays in step.
    gradient_entry ignored{};
    gradient_entry& e = entry ? *entry : ignored;
    std::string line;
    do {
        if (!lines.next(line)) return;
    } while (!ends_with(line, "%_Bs") && !ends_with(line, "%_BS"));
    e.first_count = int16_t(fill_gradient_stop(e.first, line.c_str()));
    if (!lines.next(line)) return;
    // Steps over a single "%_" line between the two stops.
    if (line.compare(0, 2, "%_") == 0 && !lines.next(line)) return;
    e.second_count = int16_t(fill_gradient_stop(e.second, line.c_str()));
    do {
        if (!lines.next(line)) return;
    } while (line.compare(0, 2, "BD") != 0);
    lines.next(line);
}

int find_gradient(const gradient_table& table, const std::string& name) {
    for (int i = 0; i < table.count; ++i)
        if (name == table.entries[i].name) return i;
    return -1;
}

// Takes the midpoint of the first four numbers of each stop: inks 0 and 0x10000 give 0x8000. The
// stroke is turned off, and an index outside the table leaves the style alone.
void average_gradient_style(int index, const gradient_table& table, AIPathStyle& style) {
    if (index < 0 || index >= table.count) return;
    const gradient_entry& g = table.entries[index];
    int32_t inks[4];
    for (int i = 0; i < 4; ++i) inks[i] = int32_t((int64_t(g.first[i]) + g.second[i]) / 2);
    style.fill_paint = 1;
    style.stroke_paint = 0;
    set_four(style.fill, inks);
}

// The path itself becomes the outermost step, in the second stop's colour. Smaller copies are laid
// over it in a new group, their colours moving toward the first stop. An error partway leaves the
// art made so far in place.
AIErr make_gradient_steps(const vector_suites& s, int index, const gradient_table& table, AIArtHandle path,
                          AIArtHandle group) {
    if (index < 0 || index >= table.count || !path) return kBadParameterErr;
    const gradient_entry& g = table.entries[index];
    AIPathStyle colour_a{}, colour_b{};
    if (const AIErr e = s.style->GetPathStyle(path, &colour_a)) return e;
    colour_a.fill_paint = 1;
    colour_a.stroke_paint = 0;
    colour_b = colour_a;
    set_four(colour_a.fill, g.second);
    set_four(colour_b.fill, g.first);
    if (const AIErr e = s.style->SetPathStyle(path, &colour_a)) return e;

    box b{};
    int16_t count = 0;
    if (const AIErr e = path_box(s, path, b, count)) return e;
    const int32_t m = std::min(b.right - b.left, b.top - b.bottom);
    // A path without width has nothing to step through: it keeps the flat colour.
    if (m <= 0) return kNoErr;

    AIArtHandle blend = nullptr;
    AIErr e = s.art->NewArt(kGroupArt, group ? kPlaceInsideOnTop : 5, group, &blend);
    if (e == kNoErr && !blend) e = kCantErr;
    if (e) return e;
    AIPathStyle named{};
    if ((e = s.style->GetPathStyle(blend, &named))) return e;
    static const char kBlendName[] = "Blend Group";
    named.name[0] = uint8_t(sizeof kBlendName - 1);
    std::memcpy(named.name + 1, kBlendName, sizeof kBlendName - 1);
    if ((e = s.style->SetPathStyle(blend, &named))) return e;

    // One step for each 6 whole units of the shorter side: 60 units give 10 steps. Under 6 units
    // there are none, and leaving here also avoids dividing by zero below.
    const int steps = (m >> 16) / 6;
    if (steps <= 0) return kNoErr;
    const int32_t colour_step = kOne / steps;
    int32_t size = m - kStepShrink;
    if (size < 0) size = kSmallest;
    int32_t scale = int32_t((int64_t(size) * kOne) / m);
    int32_t t = 0;
    uint8_t closed = 0;
    if ((e = s.path->GetPathClosed(path, &closed))) return e;
    AIArtHandle current = path;
    int32_t focus_x = int32_t((int64_t(b.left) + b.right) / 2), focus_y = int32_t((int64_t(b.top) + b.bottom) / 2);
    std::vector<AIPathSegment> segments(static_cast<size_t>(count));
    for (int step = 0; step < steps; ++step) {
        AIPathStyle graded{};
        if ((e = s.style->GetPathStyle(current, &graded))) return e;
        graded.fill_paint = 1;
        int32_t inks[4];
        // At t = 0 this is the second stop's colour; t grows by colour_step, so with 10 steps the
        // last pass uses about nine tenths of the first stop.
        for (int i = 0; i < 4; ++i)
            inks[i] = int32_t((int64_t(colour_b.fill.c[i]) * t) / kOne) +
                      int32_t((int64_t(colour_a.fill.c[i]) * (kOne - t)) / kOne);
        set_four(graded.fill, inks);
        if ((e = s.style->SetPathStyle(current, &graded))) return e;

        AIArtHandle copy = nullptr;
        // Placed on top, since the larger shape beneath would otherwise cover it. The copy starts
        // in its parent's colour and is recoloured on the next pass; the last copy keeps the
        // colour it was made with.
        e = s.art->NewArt(kPathArt, kPlaceInsideOnTop, blend, &copy);
        if (e == kNoErr && !copy) e = kCantErr;
        if (e == kNoErr) e = s.style->SetPathStyle(copy, &graded);
        if (e == kNoErr) e = s.path->SetPathClosed(copy, closed);
        for (int16_t at = 0; e == kNoErr && at < count; at = int16_t(at + kRun)) {
            const int16_t n = int16_t(std::min<int>(kRun, count - at));
            AIPathSegment* run = segments.data() + at;
            if ((e = s.path->GetPathSegments(current, at, n, run))) break;
            for (int i = 0; i < n; ++i) {
                run[i].h = shrink(run[i].h, focus_x, scale);
                run[i].v = shrink(run[i].v, focus_y, scale);
                run[i].in_h = shrink(run[i].in_h, focus_x, scale);
                run[i].in_v = shrink(run[i].in_v, focus_y, scale);
                run[i].out_h = shrink(run[i].out_h, focus_x, scale);
                run[i].out_v = shrink(run[i].out_v, focus_y, scale);
            }
            e = s.path->SetPathSegments(copy, at, n, run);
        }
        if (e) return e;
        current = copy;
        int16_t ignored = 0;
        // Measured again so that the next copy shrinks about the centre of this one.
        if ((e = path_box(s, current, b, ignored))) return e;
        focus_x = int32_t((int64_t(b.left) + b.right) / 2);
        focus_y = int32_t((int64_t(b.top) + b.bottom) / 2);
        t += colour_step;
        const int32_t previous = size;
        size -= kStepShrink;
        if (size < 0) size = kSmallest;
        // The scale is relative to the copy just made, not to the first path: for 60 units the
        // sizes run 54, 48, 42, and the second scale is 48/54. When the previous size was 0, a
        // scale of 1 avoids the division.
        scale = previous > 0 ? int32_t((int64_t(size) * kOne) / previous) : kOne;
    }
    return kNoErr;
}

}  // namespace FileFormatAI
