/*
 * Paints automatic brush strokes whose direction comes from brightness differences in a smoothed
 * map of the clone source. DoSmartStrokes fills the map, smooths it through LowPass, then either
 * calls DoStrokes once without a loop limit or runs DoSmartStrokesLevel for each pass of the
 * style. DoStrokes grows one stroke at a time in the shared points buffer, steering by
 * LoadGradient, and DoStroke hands it to the paint service. The services must be installed before
 * a CSmartStrokes is constructed, because the constructor already asks them for seeds. Passes
 * change the global bdef and put back its radius afterwards.
 */
#include "painting-aids/autopainting/SmartStrokes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "core/CRandom.h"
#include "document/DocumentServices.h"
#include "painting-aids/autopainting/AutoPainting.h"

namespace autopainting {

namespace {

// Shared by every CSmartStrokes object. Each entry may be null, so each use tests its pointer
// first.
SmartStrokeServices gSmart;
constexpr short kNoDrawingBufferAlert = 606;
// Caps how far DoStrokes looks for a gradient, not how many points a stroke may have.
constexpr int kGrowLimit = 239;
constexpr short kBusyCursor = 4, kDocumentNames = 400, kSmoothingTitle = 236;

// Smoothing's fraction through the progress display: false once the user cancelled.
bool display_fraction(double fraction) {
    const DocumentServices& ds = document_services();
    // wk_fraction answers true for cancel while low_pass expects true for continue, hence the
    // negation. Without the hook smoothing runs on.
    return !(ds.wk_fraction && ds.wk_fraction(float(fraction)));
}

bool cancelled() { return gSmart.cancelled && gSmart.cancelled(); }

// Writes the length byte first and cuts at 255 bytes, so the result fits a Str255 even if the text
// has no terminator. Bytes past the length are left unset, which is why same_key compares only the
// counted ones.
void to_pascal(const char* text, Str255 out) {
    const size_t n = strnlen(text, 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, text, n);
}
bool same_key(ConstStringPtr a, const Str255 b) { return a && a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0; }

// Halton points of bases 2 and 3: spread evenly without a grid's rows.
double halton(int i, int base) {
    // Mirrors the digits of i in the given base behind the point. For i = 6 in base 2 (110) the
    // steps add 0, 0.25 and 0.125, giving 0.375. The result stays below 1.
    double f = 1.0, r = 0.0;
    for (int n = i; n > 0; n /= base) {
        f /= base;
        r += f * (n % base);
    }
    return r;
}

}  // namespace

// Replaces the whole set, so an entry left null in the new one no longer has its earlier function.
void install_smart_stroke_services(const SmartStrokeServices& services) { gSmart = services; }

std::vector<SeedPoint> unpack_seeds(const UInt8* b, size_t size) {
    std::vector<SeedPoint> out;
    if (!b || size < 2) return out;
    // The stored count is trusted only as far as whole entries exist: 30 bytes claiming 5 seeds
    // hold (30 - 2) / 12 = 2, so two are read.
    const size_t n = std::min<size_t>(size_t(b[0]) << 8 | b[1], (size - 2) / 12);
    out.reserve(n);
    auto u32 = [b](size_t at) { return UInt32(b[at]) << 24 | UInt32(b[at + 1]) << 16 | UInt32(b[at + 2]) << 8 | b[at + 3]; };
    for (size_t i = 0; i < n; ++i) {
        const size_t at = 2 + 12 * i;
        out.push_back({double(u32(at)) / 4294967296.0, double(u32(at + 4)) / 4294967296.0});
    }
    return out;
}

std::vector<UInt8> default_seed_resource() {
    constexpr int kSeeds = 400;
    std::vector<UInt8> b(2 + 12 * kSeeds, 0);
    b[0] = UInt8(kSeeds >> 8);
    b[1] = UInt8(kSeeds & 0xFF);
    for (int i = 0; i < kSeeds; ++i) {
        // Starts at index 1 because index 0 would put a seed in the corner at (0, 0). The first
        // seed is (1/2, 1/3). As each fraction is below 1, its product with 2^32 fits a UInt32.
        const UInt32 x = UInt32(halton(i + 1, 2) * 4294967296.0), y = UInt32(halton(i + 1, 3) * 4294967296.0);
        UInt8* p = &b[2 + 12 * size_t(i)];
        for (int k = 0; k < 4; ++k) {
            p[k] = UInt8(x >> (24 - 8 * k));
            p[4 + k] = UInt8(y >> (24 - 8 * k));
        }
    }
    return b;
}

// A radius below 1 gives a single row of half width 0, which low_pass takes as nothing to do.
// Otherwise there are 2n + 1 rows, with n the whole part of the radius.
std::vector<int> low_pass_disc(float smoothing) {
    const int n = int(std::floor(smoothing));
    if (n < 1) return {0};
    std::vector<int> half(size_t(2 * n + 1));
    for (int i = 0; i < n; ++i) {
        // This is sqrt(s² - (s - i)²), the circle's half width i rows in from its edge. Radius 3
        // gives 0, 2, 2, 3, 2, 2, 0. No value exceeds n, and low_pass's padding relies on that.
        half[size_t(i)] = int(std::floor(std::sqrt(double(i) * (2.0 * double(smoothing) - i))));
        half[size_t(2 * n - i)] = half[size_t(i)];
    }
    half[size_t(n)] = n;
    return half;
}

bool low_pass(std::vector<UInt8>& lum, int width, int height, float smoothing, bool (*progress)(double)) {
    const std::vector<int> half = low_pass_disc(smoothing);
    const int n = int(half.size() / 2);
    if (n == 0 || width < 1 || height < 1) return true;
    long total = 0;
    // The number of pixels in the disc, used as the divisor: 1 + 5 + 5 + 7 + 5 + 5 + 1 = 29 for
    // radius 3.
    for (int h : half) total += 2 * h + 1;
    // Rows padded by n at each side, edges replicated, so spans never leave them.
    const int padded = width + 2 * n;
    std::vector<UInt8> in(size_t(padded) * size_t(height));
    std::vector<UInt32> out_row(static_cast<size_t>(width));
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = 0; y < height; ++y) {
            // The copy is made anew in each pass, so averages read only the previous pass's values
            // while lum is overwritten row by row.
            const UInt8* src = &lum[size_t(y) * size_t(width)];
            UInt8* dst = &in[size_t(y) * size_t(padded)];
            std::memset(dst, src[0], size_t(n));
            std::memcpy(dst + n, src, size_t(width));
            std::memset(dst + n + width, src[width - 1], size_t(n));
        }
        for (int y = 0; y < height; ++y) {
            std::fill(out_row.begin(), out_row.end(), 0u);
            for (int j = 0; j <= 2 * n; ++j) {
                // Rows above and below the map are replicated by clamping here; only the columns
                // use padding.
                const int row = std::clamp(y + j - n, 0, height - 1);
                const UInt8* r = &in[size_t(row) * size_t(padded)] + n;
                const int h = half[size_t(j)];
                // A running sum slid along the row.
                UInt32 sum = 0;
                for (int k = -h; k <= h; ++k) sum += r[k];
                out_row[0] += sum;
                for (int x = 1; x < width; ++x) {
                    // Adds the pixel entering on the right and drops the one leaving on the left,
                    // so the cost per pixel does not grow with h. A negative difference wraps in
                    // UInt32, but the sum still comes out right.
                    sum += UInt32(r[x + h]) - UInt32(r[x - 1 - h]);
                    out_row[size_t(x)] += sum;
                }
            }
            UInt8* o = &lum[size_t(y) * size_t(width)];
            // Adding half the divisor rounds to nearest: a sum of 160 over 29 pixels gives 174 /
            // 29 = 6, where plain division gives 5.
            for (int x = 0; x < width; ++x) o[x] = UInt8((out_row[size_t(x)] + UInt32(total / 2)) / UInt32(total));
            if (progress && !progress((pass * double(height) + y + 1) / (4.0 * height))) return false;
        }
    }
    return true;
}

CSmartStrokes::CSmartStrokes() {
    std::vector<UInt8> bytes = gSmart.seeds ? gSmart.seeds() : std::vector<UInt8>{};
    // Only an empty answer brings in the built-in seeds. Bytes that unpack to no seeds leave
    // loaded false, and DoSmartStrokes then returns 0.
    if (bytes.empty()) bytes = default_seed_resource();
    seeds = unpack_seeds(bytes.data(), bytes.size());
    loaded = !seeds.empty();
    points.resize(kSmartStrokePoints);
}

// The map is row by row and needs c × r bytes; DoSmartStrokes refills it from the source when the
// size differs.
void CSmartStrokes::set_map(std::vector<UInt8> m, int c, int r) {
    map = std::move(m);
    columns = c;
    rows = r;
}

UInt8 CSmartStrokes::lum(int row, int column) const {
    if (rows < 1 || columns < 1) return 0;
    row = std::clamp(row, 0, rows - 1);
    column = std::clamp(column, 0, columns - 1);
    return map[size_t(row) * size_t(columns) + size_t(column)];
}

bool CSmartStrokes::LowPass(float smoothing) {
    // Smoothing a large source takes a while: it shows its progress and can be cancelled.
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(kBusyCursor);
    unsigned char title[256] = {0};
    if (ds.get_index_string) ds.get_index_string(title, kDocumentNames, kSmoothingTitle);
    if (ds.wk_start) ds.wk_start(title);
    const bool done = low_pass(map, columns, rows, smoothing, gSmart.progress ? gSmart.progress : display_fraction);
    // Reached after a cancel too, so the display started above is always ended. The cursor is put
    // back by DoSmartStrokes, not here.
    if (ds.wk_done) ds.wk_done();
    return done;
}

void CSmartStrokes::SetBrushRadius(double r) {
    bdef.radius = float(std::max(1.0, r));
    build_current_variant(false);
}

bool CSmartStrokes::AddPointToStroke(double x, double y, long pressure, long tilt, long bearing, long rotation,
                                     long wheel) {
    if (count >= kSmartStrokePoints) return false;
    BrushSavePnt& p = points[size_t(count++)];
    p = BrushSavePnt{};
    // Positions are stored as 16.16 pixels, so 1.5 becomes 98304.
    p.h = SInt32(std::trunc(x * 65536.0 + 0.5));
    p.v = SInt32(std::trunc(y * 65536.0 + 0.5));
    p.pressure = SInt32(pressure);
    p.tilt = SInt32(tilt);
    p.bearing = SInt32(bearing);
    p.wheel = SInt32(wheel);
    p.rotation = SInt32(rotation);
    return true;
}

bool CSmartStrokes::AddOffsetPointToStroke(double dx, double dy) {
    // Needs a first point from AddPointToStroke, since the new point copies the last one's
    // pressure, tilt and other values and moves only its position.
    if (count >= kSmartStrokePoints || count == 0) return false;
    BrushSavePnt p = points[size_t(count - 1)];
    p.h += SInt32(std::trunc(dx * 65536.0 + 0.5));
    p.v += SInt32(std::trunc(dy * 65536.0 + 0.5));
    points[size_t(count++)] = p;
    return true;
}

bool CSmartStrokes::LoadGradient(double x, double y, double& a, double& b, short d, short threshold) {
    if (rows < 1 || columns < 1) return false;
    // Takes fractions of the map, not pixels; a y of exactly 1 would give row index rows, so it is
    // clamped to the last row.
    const int row = std::clamp(int(std::trunc(rows * y)), 0, rows - 1);
    const int column = std::clamp(int(std::trunc(columns * x)), 0, columns - 1);
    const int p = lum(row, column);
    const int u = int(lum(std::max(0, row - d), column)) - p;
    const int v = int(lum(row, std::min(columns - 1, column + d))) - p;
    a = u;
    b = -v;
    // a and b are already set here, so the caller keeps the last weak difference even when every
    // distance fails. A sum equal to the threshold passes.
    if (std::abs(u) + std::abs(v) < threshold) return false;
    return u != 0 || v != 0;
}

bool CSmartStrokes::DoStroke(int step) {
    if (count < 1) return false;
    if (bdef.clone_sample && gSmart.has_clone_source && !gSmart.has_clone_source()) return false;
    if (gSmart.drawing_buffer && !gSmart.drawing_buffer()) {
        if (gSmart.stop_alert) gSmart.stop_alert(kNoDrawingBufferAlert);
        return false;
    }
    // A step below one paints every point.
    return gSmart.paint ? gSmart.paint(points.data(), count, std::max(1, step)) : false;
}

int CSmartStrokes::DoStrokes(int loops, bool detailLimit, short gradientThreshold, double details, double R,
                             double average, double minimum, double maximum, double random, double sampling,
                             bool progress, double& progressSum, double progressStep, bool& aborted) {
    // A single loop uses the seeds exactly where they are. Otherwise each round shifts the whole
    // set by one random offset, so repeated rounds don't start from the same spots.
    const bool jitter = loops != 1;
    // Lengths arrive in brush radii and become point counts of at least 10. With R = 4, an average
    // of 5 gives 20 and a minimum of 2 gives 10 instead of 8.
    const double avg = std::max(10.0, average * R), mn = std::max(10.0, minimum * R);
    const double mx = std::min(std::max(10.0, maximum * R), std::min(columns, rows) / 2.0);
    aborted = false;
    int painted = 0;
    AutoPainting& ap = AutoPainting::instance();
    // With loops at 0 or below only an abort ends this. The abort checks sit inside the seed loop,
    // so there must be at least one seed; DoSmartStrokes ensures it through loaded.
    for (int rep = 0; loops <= 0 || rep < loops; ++rep) {
        double jx = 0, jy = 0;
        if (jitter) {
            jx = (urand() - 0.5) * 0.2;
            jy = (urand() - 0.5) * 0.2;
        }
        for (const SeedPoint& s : seeds) {
            if (ap.isPlaying() && !ap.YieldToSpeedSettings()) {
                aborted = true;
                return painted;
            }
            if (loops > 0 && progress && gSmart.progress) {
                progressSum += progressStep;
                if (!gSmart.progress(progressSum)) {
                    aborted = true;
                    return painted;
                }
            }
            if (cancelled()) {
                aborted = true;
                return painted;
            }
            double target = (urand() - 0.5) * (mx - mn) * random + avg;
            // On a small map mx can fall below mn, and std::clamp needs ordered bounds. A map 12
            // pixels wide gives mx = 6 at most, so the target becomes mn.
            target = std::clamp(target, mn, std::max(mn, mx));
            count = 0;
            AddPointToStroke(std::clamp(s.x + jx, 0.0, 1.0) * columns, std::clamp(s.y + jy, 0.0, 1.0) * rows, 65536,
                             0, 0, 0, 65536);
            bool paint = true;
            if (count < target) {
                const short n = short(std::trunc(std::min(target, double(kGrowLimit))));
                // The furthest distance at which a gradient still counts as detail: n = 20 with
                // details 0.5 gives 10.
                const int limit = int(std::ceil(n * details));
                while (true) {
                    double a = 0, b = 0;
                    // Starts with near pixels and looks further only while the difference is too
                    // weak, so flat areas take their direction from more distant changes.
                    for (short d = 2; n >= 2 && d <= n; ++d) {
                        if (detailLimit && d > limit) {
                            // The break leaves only the distance search. The stroke still grows to
                            // its target, but paint stays false and it is not painted.
                            paint = false;
                            break;
                        }
                        const BrushSavePnt& last = points[size_t(count - 1)];
                        if (LoadGradient(last.h / 65536.0 / columns, last.v / 65536.0 / rows, a, b, d,
                                         gradientThreshold))
                            break;
                    }
                    const double theta = std::atan2(b, a);
                    // Turns the angle by a quarter and adds a random wobble; a urand() of 0.5 adds
                    // none. The cosine and sine then make a step one pixel long.
                    const double phi = theta + M_PI / 2 + (urand() - 0.5) * M_PI * 0.1;
                    if (!AddOffsetPointToStroke(std::cos(phi), std::sin(phi)) || count >= target) break;
                }
            }
            // Sampling turns the point count into a paint step: 20 points at 0.25 paint every
            // fifth one.
            if (paint && DoStroke(int(std::trunc(count * sampling)))) ++painted;
            count = 0;
        }
    }
    return painted;
}

int CSmartStrokes::DoSmartStrokesLevel(int loops, bool detailLimit, short gradientThreshold, double details,
                                       double radius, double average, double minimum, double maximum, double random,
                                       double sampling, bool progress, double& progressSum, double progressStep,
                                       bool& aborted) {
    SetBrushRadius(std::max(1.0, radius));
    return DoStrokes(loops, detailLimit, gradientThreshold, details, radius, average, minimum, maximum, random,
                     sampling, progress, progressSum, progressStep, aborted);
}

int CSmartStrokes::DoSmartStrokes(bool smartSettings, int) {
    // Kept because passes overwrite bdef.radius; it is also the radius for passes with a negative
    // brush size.
    const double S = bdef.radius;
    if (gSmart.has_clone_source && !gSmart.has_clone_source()) return 0;
    if (gSmart.drawing_buffer && !gSmart.drawing_buffer()) {
        if (gSmart.stop_alert) gSmart.stop_alert(kNoDrawingBufferAlert);
        return 0;
    }
    if (!loaded) return 0;
    // The busy cursor for the whole run, the normal one back however it ends.
    struct BusyCursor {
        BusyCursor() { set(kBusyCursor); }
        ~BusyCursor() { set(-1); }
        static void set(int id) {
            if (document_services().set_cursor) document_services().set_cursor(id);
        }
    } busy;
    const AutoPaintingSettings& settings = AutoPainting::instance().settings();
    const SmartStrokesStyle& style = settings.smart_style;
    if (map.empty()) {
        int w = 0, h = 0;
        if (!gSmart.document_size || !gSmart.document_size(&w, &h)) return 0;
        columns = w;
        rows = h;
    }
    if (columns < 1 || rows < 1) return 0;
    if (map.size() != size_t(columns) * size_t(rows)) {
        map.assign(size_t(columns) * size_t(rows), 0);
        std::vector<UInt32> row(static_cast<size_t>(columns));
        for (int y = 0; y < rows; ++y) {
            std::fill(row.begin(), row.end(), 0u);
            if (gSmart.source_row) gSmart.source_row(short(y), 0, short(columns), row.data());
            for (int x = 0; x < columns; ++x) {
                const UInt32 c = row[size_t(x)];
                // The weights add up to 100 and the 50 rounds: pure red gives (30 × 255 + 50) /
                // 100 = 77, and white stays 255.
                map[size_t(y) * size_t(columns) + size_t(x)] =
                    UInt8((30 * ((c >> 16) & 0xFF) + 59 * ((c >> 8) & 0xFF) + 11 * (c & 0xFF) + 50) / 100);
            }
        }
    }
    // The first pass's smoothing serves the whole run, even with the smart settings off. The
    // integer division drops the fraction, so 2.75 smooths with 2.
    if (!LowPass(float(style.smoothing[0] / 65536))) return 0;
    double progressSum = 0;
    bool aborted = false;
    int total = 0;
    if (!smartSettings) {
        total = DoStrokes(-1, false, 15, 0, S, 5.0, 2.0, 8.0, 0.25, 0.25, false, progressSum, 0, aborted);
    } else {
        const float thinness = bdef.thinness > 0 ? bdef.thinness : 1.0f;
        // Eight times the map area per seed, divided by the brush's thinness. An 800 × 600 map
        // with 400 seeds and thinness 1 gives 9600.
        const double A = double(columns) * rows / double(seeds.size()) * 8.0 / thinness;
        double automatic = 0;
        int automatic_passes = 0;
        for (int i = 0; i < std::clamp<int>(style.pass_count, 0, kMaxPasses) && !aborted; ++i) {
            Str255 saved_category, saved_variant, category, variant;
            std::memcpy(saved_category, CurrentBrushSelection::getCategoryKey(), 256);
            std::memcpy(saved_variant, CurrentBrushSelection::getVariantKey(), 256);
            to_pascal(style.brush_category[i], category);
            to_pascal(style.brush_variant[i], variant);
            // An empty category keeps the current brush, whatever the variant says.
            const bool switched = category[0] != 0;
            if (switched) {
                goto_brush_by_key(category, variant);
                // If the selection did not land on the requested keys, the pass paints with the
                // brush that was selected before it.
                if (!same_key(CurrentBrushSelection::getCategoryKey(), category) ||
                    !same_key(CurrentBrushSelection::getVariantKey(), variant))
                    goto_brush_by_key(saved_category, saved_variant);
            }
            // The deformable simulation is off for the pass, as play turns it off for its brush.
            void (*deformable)(bool) = auto_painting_services().deformable;
            const bool deformed = deformable && bdef.is_deformable_brush();
            if (deformed) deformable(false);
            const bool own_clone = bdef.clone_sample != 0;
            bdef.clone_sample = style.no_color[i];
            UInt32 saved_colour = 0;
            const bool coloured = !style.no_color[i] && gSmart.colour && gSmart.set_colour;
            if (coloured) {
                saved_colour = gSmart.colour();
                gSmart.set_colour(style.color[i]);
            }
            bdef.radius = float(S);
            const short threshold = short(std::trunc(style.gradient_threshold[i] / 65536.0 + 0.5));
            // A value that rounds to 0 makes DoStrokes repeat this pass until it is aborted.
            const short loops = short(std::trunc(style.loops[i] / 65536.0 + 0.5));
            const double details = style.details_threshold[i] / 65536.0;
            // From 1.0 upwards the limit could never be reached, as it would be at least n.
            bool detailLimit = details < 1.0;
            const double b = style.brush_size[i] / 65536.0;
            double radius;
            if (b != 0) {
                radius = b < 0 ? S : b;
            } else {
                // Size 0 picks the radius by how many automatic passes came before, not by i. An
                // area of 9600 gives about 55.3, then 27.6, then 20.7. The first two also paint
                // where no detail is found, whatever the style's details threshold.
                if (automatic_passes == 0) {
                    automatic = std::sqrt(A / M_PI);
                    detailLimit = false;
                } else if (automatic_passes == 1) {
                    automatic *= 0.5;
                    detailLimit = false;
                } else {
                    automatic *= 0.75;
                    detailLimit = true;
                }
                ++automatic_passes;
                radius = automatic;
            }
            total += DoSmartStrokesLevel(loops, detailLimit, threshold, details, radius,
                                         style.average_length[i] / 65536.0, style.minimum_length[i] / 65536.0,
                                         style.maximum_length[i] / 65536.0, style.random_length[i] / 65536.0,
                                         style.sampling[i] / 65536.0, false, progressSum, 0, aborted);
            // This and the steps below also run after an abort, because the loop tests aborted
            // only before the next pass.
            if (coloured) gSmart.set_colour(saved_colour);
            // Given back to the pass's own brush before the saved one is selected again.
            if (deformed) deformable(true);
            if (switched) goto_brush_by_key(saved_category, saved_variant);
            bdef.radius = float(S);
            bdef.clone_sample = own_clone;
        }
    }
    SetBrushRadius(S);
    // Emptied so that the next run asks for the document size and reads the source again.
    map.clear();
    return total;
}

}  // namespace autopainting
