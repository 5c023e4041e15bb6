/*
 * Builds a halftone tile as an 8-bit threshold record and, on request, stores it as a named paper.
 * Wavelength and angle become an integer cell vector, tile pixels are assigned to the N positions
 * of one cell, the positions are sorted by spot value, and their rank decides the byte written.
 * When a build yields nothing the angle is changed and the build repeated. The paper command
 * checks the library, asks through the installed dialog, builds, saves and then selects, each step
 * depending on the one before.
 */
#include "materials/halftone/Halftone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <unistd.h>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/KVUtils.h"
#include "document/DocumentServices.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperState.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

namespace {

halftone_description R;

float round_spot(float x, float y) { return float((std::sin(M_PI * x) + std::sin(M_PI * y)) / 2.0); }
float rounded_spot(float x, float y) {
    // d is the distance from the centre less 1. Up to radius 0.9 it is the value itself; beyond
    // that the distance to the nearest corner counts, so (0, 0) gives -1 and (1, 1) gives 1.1.
    const double d = std::sqrt(double(x) * x + double(y) * y) - 1.0;
    if (d <= -0.1) return float(d);
    const double xp = x > 0 ? 1.0 - x : 1.0 + x, yp = y > 0 ? 1.0 - y : 1.0 + y;
    return float(double(1.1f) - std::sqrt(xp * xp + yp * yp));
}
float line_spot(float, float y) { return 1 - std::fabs(y); }
float diamond_spot(float x, float y) { return 1 - (std::fabs(x) + std::fabs(y)) * 0.5f; }
float square_spot(float x, float y) { return 1 - std::min(std::fabs(x), std::fabs(y)); }
float circle_spot(float x, float y) { return float(1.0 - std::sqrt(double(x) * x + double(y) * y)); }
float ellipse_spot(float x, float y) {
    return float((double(0.9f) * std::sin(M_PI * x) + double(1.1f) * std::sin(M_PI * y)) * 0.5);
}
float triangle_spot(float x, float y) { return x + y; }

struct spot_entry {
    SInt32 index;
    float value;
    float angle;
};

bool spot_gtr(void* a, void* b) {
    const auto* p = static_cast<const spot_entry*>(a);
    const auto* q = static_cast<const spot_entry*>(b);
    if (p->value > q->value + 0.001f) return true;
    if (q->value > p->value + 0.001f) return false;
    return p->angle > q->angle;
}

// Working storage, zeroed, from the program's heap, whose limit (a machine with that little
// memory) it counts against.
struct heap_release {
    void operator()(void* p) const { DisposePtr(static_cast<Ptr>(p)); }
};
// The memory is zeroed but no constructor or destructor runs on it, hence the demand for a trivial
// T. A count whose byte size would overflow Size gives null, as a refused allocation does.
template <typename T>
std::unique_ptr<T[], heap_release> block(size_t count) {
    static_assert(std::is_trivial_v<T>);
    if (count > size_t(std::numeric_limits<Size>::max()) / sizeof(T)) return nullptr;
    return std::unique_ptr<T[], heap_release>(
        reinterpret_cast<T*>(NewPtrClear(Size(count * sizeof(T)))));
}

// The next angle to try when the tile for this one cannot be had; false when there is none.
bool snap_angle(float* angle) {
    const float a = *angle;
    const float pi = float(M_PI);
    if (a == 0 || double(a) == M_PI / 2) return false;
    if (a == pi / 4)
        *angle = 0;
    else if (a == 3 * pi / 4)
        *angle = pi / 2;
    else if (a < pi / 8)
        *angle = 0;
    else if (a < 3 * pi / 8)
        *angle = pi / 4;
    else if (a < 5 * pi / 8)
        *angle = pi / 2;
    else
        *angle = 3 * pi / 4;
    return true;
}

// Plain division rounds toward zero, which would leave negative remainders and so negative array
// indexes. Here -1 over 25 gives -1, leaving remainder 24. n must be positive.
long floor_div(long p, long n) { return p >= 0 ? p / n : -((-p + n - 1) / n); }

Handle build(const halftone_description& d, halftone_spot_proc spot) {
    const halftone_cell cell = halftone_geometry(d.wavelength, d.angle);
    const long a = cell.a, b = cell.b, N = cell.n, g = cell.g, L = cell.side;
    const UInt64 want = UInt64(N) * 17 + UInt64(L) * UInt64(L) * 5 + 128000;
    // The header keeps the side in 16 bits.
    if (N <= 0 || L <= 0 || L > 32767 || !RIP_memory_prep(want)) return nullptr;
    const size_t area = size_t(L) * size_t(L);
    auto tile = block<SInt32>(area);
    auto cx = block<SInt16>(size_t(N));
    auto cy = block<SInt16>(size_t(N));
    auto entries = block<spot_entry>(size_t(N));
    auto level = block<UInt8>(size_t(N) + 1);
    auto rank = block<SInt32>(size_t(N));
    if (!tile || !cx || !cy || !entries || !level || !rank) return nullptr;
    // The handle is made last, after the other allocations have succeeded, so no failure path has
    // to dispose of it.
    Handle rec = NewHandleClear(Size(area) + 22);
    if (!rec) return nullptr;

    for (long k = 0; k < N; ++k) cx[size_t(k)] = -32768;
    const long ap = a / g, bp = b / g, t = ap * ap + bp * bp;
    const long o = (ap + bp) / 2;
    for (long i = 0; i < L; ++i)
        for (long j = 0; j < L; ++j) {
            const long P = g * o + a * i + b * j;
            const long Q = g * (ap - o - 1) - b * i + a * j;
            const long B = floor_div(P, N), C = floor_div(Q, N);
            long index = P - B * N;
            // a, b and N are multiples of g, so P mod N is too and reaches only one index in g.
            // The remainder r fills the gaps: with a = 5 and b = 0, pixel i = 2, j = 3 has P = 10,
            // r = 3 and index 13.
            if (g != 1) {
                const long r = floor_div(ap * j - bp * i + ap - o - 1, t) % g;
                index += r < 0 ? r + g : r;
            }
            tile[size_t(i * L + j)] = SInt32(index);
            if (cx[size_t(index)] == -32768) {
                // Subtracting whole cell vectors brings the pixel back to the cell at the origin,
                // so pixels of different cells with the same index describe one position.
                cx[size_t(index)] = SInt16(j - b * B - a * C);
                cy[size_t(index)] = SInt16(i - a * B + b * C);
            }
        }
    const double theta = std::atan2(double(b), double(a)), root = std::sqrt(double(N));
    const double ca = std::cos(theta) / root, sb = std::sin(theta) / root;
    for (long k = 0; k < N; ++k) {
        // Half a pixel is added to sample at pixel centres. Turning and dividing by the cell's
        // edge, then stretching, gives -1 to 1: for a = 5, b = 0, column 2 gives 2.5 / 5 = 0.5 and
        // X = 0.
        const double x0 = cx[size_t(k)] + 0.5, y0 = cy[size_t(k)] + 0.5;
        const float X = 2 * float(ca * x0 - sb * y0) - 1;
        const float Y = 2 * float(sb * x0 + ca * y0) - 1;
        spot_entry& e = entries[size_t(k)];
        e.index = SInt32(k);
        e.value = spot(X, Y);
        e.angle = X == 0 && Y == 0 ? 0.0f : float(std::atan2(double(Y), double(X)));
    }
    lquicksort(reinterpret_cast<char*>(entries.get()), UInt32(N), SInt16(sizeof(spot_entry)), spot_gtr);
    for (long r = 0; r < N; ++r) {
        rank[size_t(entries[size_t(r)].index)] = SInt32(r);
        // Dividing by N + 1 keeps the level below 256, so it fits a byte: N = 25 gives 9 for rank
        // 0 and 246 for rank 24.
        level[size_t(r)] = UInt8((256 * (r + 1)) / (N + 1));
    }
    // Copying bytes avoids misaligned stores, since offsets 10 and 18 are not multiples of four.
    auto put16 = [&](Size at, SInt16 v) { std::memcpy(*rec + at, &v, 2); };
    auto put32 = [&](Size at, SInt32 v) { std::memcpy(*rec + at, &v, 4); };
    put16(0, 2);
    put16(2, SInt16(L));
    put16(4, SInt16(L));
    put16(8, 1);
    put32(10, 0x00480000);
    put32(18, 22);
    auto* pixels = reinterpret_cast<UInt8*>(*rec + 22);
    for (size_t p = 0; p < area; ++p) pixels[p] = level[size_t(rank[size_t(tile[p])])];
    return rec;
}

}  // namespace

halftone_spot_proc halftone_spot_function(SInt16 index) {
    static const halftone_spot_proc spots[8] = {round_spot,   rounded_spot, line_spot,    diamond_spot,
                                                square_spot,  circle_spot,  ellipse_spot, triangle_spot};
    return index >= 1 && index <= 8 ? spots[index - 1] : nullptr;
}

SInt16 sdrnd(double v) { return SInt16(long(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5))); }

SInt16 halftone_gcd(SInt16 a, SInt16 b) {
    long x = std::labs(a), y = std::labs(b);
    // Zeros must leave before the loop, which would otherwise subtract 0 for ever.
    if (x == 0) return SInt16(y);
    if (y == 0) return SInt16(x);
    while (x != y) {
        if (x > y)
            x -= y;
        else
            y -= x;
    }
    return SInt16(x);
}

halftone_cell halftone_geometry(float wavelength, float angle) {
    halftone_cell c;
    c.a = sdrnd(double(wavelength) * std::cos(double(angle)));
    c.b = sdrnd(double(wavelength) * std::sin(double(angle)));
    // Without this a very short wavelength would give g = 0 and a division by zero below.
    if (c.a == 0 && c.b == 0) c.a = 1;
    // Wavelength 5 at pi/4 rounds 3.54 to a = b = 4, so n = 32, g = 4 and the side is 8.
    c.n = long(c.a) * c.a + long(c.b) * c.b;
    c.g = halftone_gcd(c.a, c.b);
    c.side = c.n / c.g;
    return c;
}

Handle compute_halftone(halftone_description* d, halftone_spot_proc spot) {
    if (!d || !spot) return nullptr;
    for (;;) {
        // A null for any reason, a side over 32767 included, moves on to the next angle.
        if (Handle h = build(*d, spot)) return h;
        if (!snap_angle(&d->angle)) return nullptr;
    }
}

Handle make_halftone(float wavelength, float angle, SInt16 spot) {
    // R is filled before the spot index is checked, so last_halftone reports a refused request
    // too.
    R.spot = spot;
    R.angle = angle;
    R.wavelength = wavelength;
    const halftone_spot_proc f = halftone_spot_function(spot);
    if (!f) return nullptr;
    Handle h = compute_halftone(&R, f);
    if (!h && document_services().stop_alert) document_services().stop_alert(11);
    return h;
}

const halftone_description& last_halftone() { return R; }

float texture_wavelength = 5.0f;
float texture_angle = 0.0f;
SInt16 texture_spot_index = 1;

namespace {
int (*g_ask)(unsigned char*, float*, float*, SInt16*) = nullptr;
}

void set_halftone_dialog(int (*ask)(unsigned char*, float*, float*, SInt16*)) { g_ask = ask; }

bool do_make_paper_texture() {
    const DocumentServices& ds = document_services();
    const std::string& library = GetGrainFilePath();
    // Asked before the dialog: a full or read-only volume, or a locked library, takes no paper.
    if (GetGrainRsrcid() == kResFileNotOpened || library.empty() || !paper_library_takes_papers()) {
        if (ds.stop_alert) ds.stop_alert(kHalftoneLibraryLockedAlert);
        return false;
    }
    Str255 name{0};
    GetIndString(name, 1, 6);
    float wavelength = texture_wavelength, angle = texture_angle;
    SInt16 spot = texture_spot_index;
    if (!g_ask || g_ask(name, &wavelength, &angle, &spot) <= 0 || !name[0]) return false;
    // Up to here Cancel or an empty name has left the stored settings alone. A wavelength of at
    // most 100 keeps N near 10000 or below, so the side stays within what build accepts. The spot
    // index is not limited; a bad one makes make_halftone return null.
    texture_wavelength = std::clamp(wavelength, 1.0f, 100.0f);
    texture_angle = std::clamp(angle, 0.0f, float(M_PI));
    texture_spot_index = spot;
    Handle tile = make_halftone(texture_wavelength, texture_angle, texture_spot_index);
    if (!tile || !save_texture(tile, name, true, true)) return false;
    select_paper(name);
    return true;
}
