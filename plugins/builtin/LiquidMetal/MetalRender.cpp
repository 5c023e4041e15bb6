/*
 * Turns a stored metaball field into coloured, anti-aliased pixels, one row of cells at a time.
 * render_rect drives the work: it loads the field values along the top and bottom of a row of
 * cells, takes coverage from each cell's four corners and colour from the slope between three of
 * them, then hands the finished row to the result plane. When handles are shown they go into that
 * plane first, because each row is read back and mixed with the metal. The remaining functions
 * rebuild, pack and restore the stored field that the render reads.
 */
#include "plugins/builtin/LiquidMetal/MetalRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace liquid_metal {

namespace mb = liquid_metaballs;

namespace {

// The top byte is transparency, not opacity: 0xFF shows nothing and 0 is solid, so the outline and
// handle colours below are opaque.
constexpr uint32_t kTransparent = 0xFF000000u;
constexpr uint32_t kNegativeOutline = 0x00FFC0C0u, kPositiveOutline = 0x00C0C0C0u, kHandle = 0x008080FFu;

// Fraction of the way from p to q at which the field crosses zero, taken as linear: p = 3, q = -1
// gives 0.75. Callers pass one value above 0 and one not above 0, so the divisor is never 0.
float edge(float p, float q) { return p / (p - q); }

uint32_t channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// The normal's gradient from the cell's corners.
void gradient(const metal_look& look, float A, float B, float C, double& gx, double& gy) {
    // Differences are taken from the top left corner, so D has no part in the slope.
    gx = double(B - A) * look.zscale;
    gy = double(C - A) * look.zscale;
}

// Converts to 16.16 and saturates, since casting an out-of-range double to an integer is
// undefined. The tests are negated so that a NaN also takes the first return.
int32_t to_fixed(double v) {
    const double f = std::trunc(v * 65536.0 + 0.5);
    if (!(f > -2147483648.0)) return INT32_MIN;
    if (!(f < 2147483647.0)) return INT32_MAX;
    return int32_t(f);
}

uint32_t refraction_sample(const metal_look& look, int row, int column, float A, float B, float C) {
    double gx, gy;
    gradient(look, A, B, C, gx, gy);
    // The read point moves against the slope by 20 pixels per unit of gradient: gx = 0.5 reads 10
    // pixels to the left. The layer offset makes it a document point.
    const double x = double(look.layer_left) + column + gx * -20.0, y = double(look.layer_top) + row + gy * -20.0;
    if (look.interest) {
        // Kept in layer coordinates, hence the offset is taken off again. The right and bottom
        // become the farthest point itself, not one past it, and the else branches rely on left <=
        // right and top <= bottom at the start.
        mb::irect& r = *look.interest;
        const int16_t cx = mb::myround(float(x - look.layer_left)), cy = mb::myround(float(y - look.layer_top));
        if (cx < r.left) r.left = cx;
        else if (cx > r.right) r.right = cx;
        if (cy < r.top) r.top = cy;
        else if (cy > r.bottom) r.bottom = cy;
    }
    const uint32_t p = look.sample ? look.sample(look.context, to_fixed(x), to_fixed(y)) : 0u;
    return p & 0x00FFFFFFu;
}

// The handle drawing, into the result plane over a clip rectangle.
struct pen {
    const result_plane& result;
    mb::irect clip;
    uint32_t colour = kTransparent;
    std::vector<uint32_t>& scan;
    float last_x = 0, last_y = 0;

    // Fills a half-open rectangle after cutting it to the clip; an empty remainder writes nothing.
    // All drawing by the pen ends here, so this is the one place that enforces the clip.
    void paint(int top, int left, int bottom, int right) {
        top = std::max(top, int(clip.top));
        left = std::max(left, int(clip.left));
        bottom = std::min(bottom, int(clip.bottom));
        right = std::min(right, int(clip.right));
        if (bottom <= top || right <= left) return;
        scan.assign(size_t(right - left), colour);
        for (int r = top; r < bottom; ++r) result.put_row(result.context, r, left, right - left, scan.data());
    }
    void plot(int x, int y) { paint(y, x, y + 1, x + 1); }
    void frame(const mb::irect& r) {
        paint(r.top, r.left, r.top + 1, r.right);
        paint(r.bottom - 1, r.left, r.bottom, r.right);
        paint(r.top, r.left, r.bottom, r.left + 1);
        paint(r.top, r.right - 1, r.bottom, r.right);
    }
    // Plotted from the start in whole steps; the end itself is left for the next line. False for
    // a line shorter than half a pixel, which plots nothing.
    bool line(float x0, float y0, float x1, float y1) {
        const float dx = x1 - x0, dy = y1 - y0;
        // One plot per pixel along the longer axis, so the line has no gaps: dx = 3.2, dy = 1
        // gives 3 steps.
        const int n = mb::myround(std::max(std::fabs(dx), std::fabs(dy)));
        if (n < 1) return false;
        // A line wholly beyond one side of the clip is skipped but still reported as drawn, so
        // that line_to moves on to its end point.
        if ((x0 < clip.left && x1 < clip.left) || (y0 < clip.top && y1 < clip.top) ||
            (x0 > clip.right - 1 && x1 > clip.right - 1) || (y0 > clip.bottom - 1 && y1 > clip.bottom - 1))
            return true;
        float x = x0, y = y0;
        for (int i = 0; i < n; ++i, x += dx / float(n), y += dy / float(n)) plot(mb::myround(x), mb::myround(y));
        return true;
    }
    void move_to(float x, float y) { last_x = x, last_y = y; }
    // A step too short to plot keeps the last point, so that the small steps of a small circle
    // add up to lines instead of drawing nothing.
    void line_to(float x, float y) {
        if (line(last_x, last_y, x, y)) move_to(x, y);
    }
    void oval(const mb::irect& r) {
        // The radius comes from the width alone, so the outline is a circle whatever the height. A
        // rectangle from 0 to 11 has radius 5 and centre 5, which touches pixels 0 and 10.
        const float rho = float(r.right - r.left - 1) / 2, cx = float(r.left + r.right - 1) / 2,
                    cy = float(r.top + r.bottom - 1) / 2;
        move_to(cx + rho, cy);
        for (int k = 1; k <= 100; ++k) {
            // The factor is a hundredth of a full turn. At radius 5 a step is about 0.31 pixel
            // long, so line_to gathers two or three of them before it plots.
            const float a = float(k) * 0.06283186f;
            line_to(cx + rho * std::cos(a), cy + rho * std::sin(a));
        }
    }
};

bool meets(const mb::irect& a, const mb::irect& clip) { return !mb::rect_outside_rect(a, clip); }

void draw_handles(pen& p, const mb::ball_list& balls) {
    // Negative balls are outlined first, so positive outlines lie over them where they cross; the
    // handles follow and cover both.
    for (int pass = 0; pass < 2; ++pass) {
        p.colour = pass == 0 ? kNegativeOutline : kPositiveOutline;
        for (const mb::metaball* b = balls.head.next; b != &balls.head; b = b->next)
            if ((b->negative != 0) == (pass == 0) && meets(b->core_rect, p.clip)) p.oval(b->core_rect);
    }
    p.colour = kHandle;
    for (const mb::metaball* b = balls.head.next; b != &balls.head; b = b->next) {
        if (!meets(b->handle_rect, p.clip)) continue;
        if (b->selected) p.paint(b->handle_rect.top, b->handle_rect.left, b->handle_rect.bottom, b->handle_rect.right);
        else p.frame(b->handle_rect);
    }
}

// One row of n + 1 field values from column left: from the plane inside the layer, from the balls
// beyond its last row or column.
void field_row(const mb::field_plane& field, const mb::ball_list& balls, int row, int left, int n, bool tension,
               std::vector<uint32_t>& words, float* out) {
    if (row >= field.rows) {
        mb::metaball_vector(balls, float(left), float(row), int16_t(n + 1), out);
    } else {
        // render_rect keeps left + n within the columns, so at most the last value falls outside.
        // With 100 columns, left = 90 and n = 10, ten values come from the plane and the one for
        // column 100 from the balls.
        const int from_plane = left + n + 1 > field.columns ? field.columns - left : n + 1;
        words.resize(size_t(n + 1));
        field.get_row(field.context, row, left, from_plane, words.data());
        // The plane carries floats as 32-bit words, so the bits are copied, not converted.
        std::memcpy(out, words.data(), size_t(from_plane) * 4);
        if (from_plane < n + 1)
            mb::metaball_vector(balls, float(left + from_plane), float(row), int16_t(n + 1 - from_plane),
                                out + from_plane);
    }
    // A square root that keeps the sign leaves the same corners inside but shifts the crossing
    // between them: 0.09 and -0.01 cross at 0.9 before and at 0.75 after.
    if (tension)
        for (int i = 0; i <= n; ++i) out[i] = out[i] > 0 ? std::sqrt(out[i]) : -std::sqrt(-out[i]);
}

// Clearing each channel's low bit keeps the shift from spilling into the channel below. The top
// byte comes out 0, which lets render_rect OR the transparency in.
uint32_t mix_half(uint32_t a, uint32_t b) { return ((a & 0xFEFEFEu) >> 1) + ((b & 0xFEFEFEu) >> 1); }

}  // namespace

bool read_envm(const uint8_t* data, size_t size, int& rows, int& columns, std::vector<uint32_t>& out) {
    if (!data || size < 4) return false;
    int16_t h, w;
    std::memcpy(&h, data, 2);
    std::memcpy(&w, data + 2, 2);
    // Counts below 2 are refused before the casts, so negative ones never reach the product. The
    // largest, 32767 x 32767 x 4, still fits 32 bits. A 2 x 3 map must be 28 bytes long.
    if (h < 2 || w < 2 || size - 4 != size_t(h) * size_t(w) * 4) return false;
    out.resize(size_t(h) * size_t(w));
    std::memcpy(out.data(), data + 4, out.size() * 4);
    for (uint32_t& p : out) p &= 0x00FFFFFFu;
    rows = h;
    columns = w;
    return true;
}

float covered_area(float A, float B, float C, float D) {
    // One bit per inside corner picks the shape. One corner gives a triangle, two adjacent ones a
    // trapezoid, two diagonal ones (6 and 9) two separate triangles, and three the whole cell less
    // the triangle at the outside corner. A = 1, B = -1, C = -3, D = -1 is case 1: 0.5 * 0.5 *
    // 0.25 = 0.0625.
    const int k = (A > 0) + 2 * (B > 0) + 4 * (C > 0) + 8 * (D > 0);
    auto corner = [](float p, float q, float r) { return 0.5f * edge(p, q) * edge(p, r); };
    auto inverse = [](float p, float q, float r) { return float(1.0 - double(0.5f * edge(p, q) * edge(p, r))); };
    switch (k) {
        case 1: return corner(A, B, C);
        case 2: return corner(B, A, D);
        case 3: return 0.5f * (edge(A, C) + edge(B, D));
        case 4: return corner(C, A, D);
        case 5: return 0.5f * (edge(A, B) + edge(C, D));
        case 6: return 0.5f * (edge(B, A) * edge(B, D) + edge(C, A) * edge(C, D));
        case 7: return inverse(D, B, C);
        case 8: return corner(D, B, C);
        case 9: return 0.5f * (edge(A, B) * edge(A, C) + edge(D, B) * edge(D, C));
        case 10: return 0.5f * (edge(B, A) + edge(D, C));
        case 11: return inverse(C, A, D);
        case 12: return 0.5f * (edge(C, A) + edge(D, B));
        case 13: return inverse(B, A, D);
        case 14: return inverse(A, B, C);
        case 15: return 1;
        default: return 0;
    }
}

uint32_t get_tmap(const env_map& m, int64_t u, int64_t v) {
    if (!m.pixels || m.rows < 2 || m.columns < 2) return 0;
    const int W = m.columns, H = m.rows;
    // Half a pixel comes off because centres lie at the halves: u = 0x18000 (1.5) becomes 0x10000,
    // exactly pixel 1.
    int64_t uu = u - 0x8000, vv = v - 0x8000;
    // The upper limit is one unit below the last pixel, so ix is at most W - 2 and ix + 1 stays in
    // the row. The same holds for iy and row1.
    uu = uu <= 0 ? 0 : std::min<int64_t>(uu, int64_t(W) * 65536 - 65537);
    vv = vv <= 0 ? 0 : std::min<int64_t>(vv, int64_t(H) * 65536 - 65537);
    const int ix = int(uu >> 16), iy = int(vv >> 16);
    const int fx = int((uu & 0xFFFF) >> 1), fy = int((vv & 0xFFFF) >> 1);
    const uint32_t* row0 = m.pixels + size_t(iy) * size_t(W);
    const uint32_t* row1 = row0 + W;
    const uint32_t p00 = row0[ix], p10 = row0[ix + 1], p01 = row1[ix], p11 = row1[ix + 1];
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const int c00 = int(channel(p00, shift)), c10 = int(channel(p10, shift)), c01 = int(channel(p01, shift)),
                  c11 = int(channel(p11, shift));
        const int L = c00 + (((c01 - c00) * fy * 2) >> 16), M = c10 + (((c11 - c10) * fy * 2) >> 16);
        const int c = L + (((M - L) * fx * 2) >> 16);
        out |= uint32_t(std::clamp(c, 0, 255)) << shift;
    }
    return out;
}

uint32_t reflect_point(const metal_look& look, float A, float B, float C) {
    if (!look.map || !look.map->pixels) return 0;
    double gx, gy;
    gradient(look, A, B, C, gx, gy);
    // Scales the normal (gx, gy, 1) to length 4096, so nx and ny lie within -4096 to 4096.
    const double k = 4096.0 / std::sqrt(gx * gx + gy * gy + 1);
    const int16_t nx = int16_t(std::clamp(gx * k, -4096.0, 4096.0)), ny = int16_t(std::clamp(gy * k, -4096.0, 4096.0));
    // Maps that range onto the whole map in 16.16, with v reversed. A flat surface reads the
    // middle: 4096 * 64 * 8 is 32.0 in a map of 64 columns.
    const int64_t u = (int64_t(nx) + 4096) * look.map->columns * 8, v = (4096 - int64_t(ny)) * look.map->rows * 8;
    return get_tmap(*look.map, u, v);
}

uint32_t refract_point(const metal_look& look, int row, int column, float A, float B, float C) {
    // The map's pixels are not used for refraction, yet without a map the result is black, as in
    // the other two modes.
    if (!look.map || !look.map->pixels) return 0;
    return refraction_sample(look, row, column, A, B, C);
}

uint32_t total_point(const metal_look& look, int row, int column, float A, float B, float C) {
    if (!look.map || !look.map->pixels) return 0;
    const uint32_t refr = refraction_sample(look, row, column, A, B, C), refl = reflect_point(look, A, B, C);
    // Halving gives the weight 15 fraction bits, and 0x4000 below rounds. With refraction 0x8000,
    // a = 100 and b = 200 give 150.
    const int64_t half = look.refraction >> 1;
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const int64_t a = channel(refl, shift), b = channel(refr, shift);
        const int64_t c = a + (((b - a) * half + 0x4000) >> 15);
        out |= uint32_t(std::clamp<int64_t>(c, 0, 255)) << shift;
    }
    return out;
}

bool render_rect(const mb::field_plane& field, const result_plane& result, const mb::ball_list& balls,
                 const metal_look& look, const metal_options& options, int top, int left, int bottom, int right,
                 render_rows& rows) {
    if (!look.map || !look.map->pixels || look.map->rows < 2 || look.map->columns < 2) return false;
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, field.rows);
    right = std::min(right, field.columns);
    if (bottom <= top || right <= left) return true;
    const int n = right - left;
    try {
        // A row of n cells has n + 1 corners. The rows are sized before any drawing, so a failure
        // here leaves the result untouched.
        rows.a.resize(size_t(n + 1));
        rows.b.resize(size_t(n + 1));
        rows.scan.resize(size_t(n + 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The handles are drawn into the result first and each row read back under the metal;
    // without them a row starts transparent where it is worked.
    pen p{result, mb::irect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)}, kTransparent, rows.scan};
    if (options.show_handles) {
        p.paint(top, left, bottom, right);
        draw_handles(p, balls);
    }

    std::vector<uint32_t> words;
    float* above = rows.a.data();
    float* below = rows.b.data();
    field_row(field, balls, top, left, n, options.surface_tension, words, above);
    for (int r = top; r < bottom; ++r) {
        // For the field's last row, r + 1 equals field.rows and field_row turns to the balls.
        field_row(field, balls, r + 1, left, n, options.surface_tension, words, below);
        if (options.show_handles) result.get_row(result.context, r, left, n, rows.scan.data());
        else std::fill(rows.scan.begin(), rows.scan.begin() + n, kTransparent);
        for (int j = left; j < right; ++j) {
            const int i = j - left;
            const float A = above[i], B = above[i + 1], C = below[i], D = below[i + 1];
            // A cell with no corner inside keeps what the row already holds, transparent or handle
            // drawing.
            if (!(A > 0) && !(B > 0) && !(C > 0) && !(D > 0)) continue;
            const float a = covered_area(A, B, C, D);
            const bool full = A > 0 && B > 0 && C > 0 && D > 0;
            // Transparency is the uncovered share: an area of 0.25 gives 191.
            const uint32_t T = full ? 0u : uint32_t(std::clamp<int>(mb::myround((1 - a) * 255), 0, 255));
            // The two end values skip the blend, so pure reflection never calls the sampler or
            // widens the interest rectangle.
            const uint32_t c = look.refraction == 0         ? reflect_point(look, A, B, C)
                               : look.refraction == 0x10000 ? refract_point(look, r, j, A, B, C)
                                                            : total_point(look, r, j, A, B, C);
            uint32_t& px = rows.scan[size_t(i)];
            px = (options.show_handles ? mix_half(c, px) : c) | T << 24;
        }
        // Written even when no cell had metal: without handles, this is what clears old pixels
        // from the row.
        result.put_row(result.context, r, left, n, rows.scan.data());
        // The lower corners of this row are the upper corners of the next, so each field row is
        // fetched once.
        std::swap(above, below);
    }
    return true;
}

namespace {

uint32_t blank_word() {
    const float empty = -0.5f;
    uint32_t word;
    std::memcpy(&word, &empty, 4);
    return word;
}

// No NaN or infinity among a packed field's words: the render's normals turn the field into
// integers, which such values do not fit.
bool finite_words(const uint8_t* d, size_t size) {
    // The first byte is the most significant, and the exponent lies within the first two. All
    // exponent bits set means NaN or infinity; -0.5 begins BF 00 and passes.
    for (size_t i = mb::kFieldHead; i + 4 <= size; i += 4)
        if (((uint32_t(d[i]) << 24 | uint32_t(d[i + 1]) << 16) & 0x7F800000u) == 0x7F800000u) return false;
    return true;
}

}  // namespace

void rebuild_field(const mb::field_plane& field, const mb::ball_list& balls) {
    std::vector<uint32_t> row(size_t(std::max(field.columns, 0)), blank_word());
    // Blanking must come before the balls are added, as they are summed onto what is stored.
    // Starting at -0.5 means metal appears where the balls sum to more than 0.5.
    for (int r = 0; r < field.rows; ++r) field.put_row(field.context, r, 0, field.columns, row.data());
    for (const mb::metaball* b = balls.head.next; b != &balls.head; b = b->next) mb::add_in_metaball(field, *b);
}

// The blank word must match the one restore_field passes when unpacking.
std::vector<uint8_t> pack_field(const mb::field_plane& field) { return mb::pack_planes(&field, 1, blank_word()); }

bool restore_field(const mb::field_plane& field, const uint8_t* d, size_t size, const mb::ball_list& balls) {
    // The offset where the field begins, past the balls and trailer; 0 leads to the rebuild.
    const size_t at = d && size >= mb::kMetalHeader ? mb::metal_record_size(d) : 0;
    // Values are checked before unpacking, so a refused field is not written to the plane. If
    // unpacking itself fails, the rebuild overwrites every row, and the plane is filled although
    // the result is false.
    if (at && at < size && finite_words(d + at, size - at) &&
        mb::unpack_planes(d + at, size - at, &field, 1, blank_word()))
        return true;
    rebuild_field(field, balls);
    return false;
}

}  // namespace liquid_metal
