// Channels turned with the whole document: mirrored over its size, or rotated by any angle with
// three shears (rows, columns, rows), each a fractional shift with linear interpolation.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionRecords.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

bool mirror(user_mask* m, bool vertical) {
    const canvas* c = canvas::main_buffer;
    if (!c || !m->pixels.valid()) return false;
    const long H = c->height, W = c->width;
    picture_database flipped;
    if (!new_mask_plane(flipped, W, H, m->pixels->GetConstValue())) return false;
    std::vector<UInt8> row, out;
    try {
        row.resize(size_t(W));
        out.resize(size_t(W));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (long i = 0; i < H; ++i) {
        RIP_pb_get_mask_packed(m->pixels, short(i), 0, short(W), row.data(), false);
        if (vertical) {
            RIP_pb_put_mask_packed(flipped, short(H - 1 - i), 0, short(W), row.data());
        } else {
            std::reverse_copy(row.begin(), row.end(), out.begin());
            RIP_pb_put_mask_packed(flipped, short(i), 0, short(W), out.data());
        }
    }
    m->pixels = flipped;
    return true;
}

void get_column(picture_database& db, long x, long n, std::vector<UInt32>& words, UInt8* into) {
    RIP_pb_get_mask_column(db, 0, short(x), short(n), words.data(), 3);
    for (long i = 0; i < n; ++i) into[i] = UInt8(words[size_t(i)] >> 24);
}

void put_column(picture_database& db, long x, long n, std::vector<UInt32>& words, const UInt8* from) {
    for (long i = 0; i < n; ++i) words[size_t(i)] = UInt32(from[i]) << 24;
    RIP_pb_put_mask_column(db, 0, short(x), short(n), words.data(), 3);
}

}  // namespace

bool user_mask::FlipVertical() { return mirror(this, true); }
bool user_mask::FlipHorizontal() { return mirror(this, false); }

void skew_mask(const UInt8* v, long l, long m, double o, UInt8* d, UInt8 fill) {
    if (m <= 0) return;
    const double floor_o = std::floor(o);
    const long k = long(std::clamp(floor_o, -32768.0, 32767.0));
    const double f = o - floor_o;
    if (k < 0) {
        v += std::min(-k, std::max(l, 0L));
        l = std::max(l + k, 0L);
    } else {
        l += k;  // the end counts from position 0 of d
    }
    const long end = std::clamp(std::min(l, m), 0L, m);
    const long n = std::min(std::max(k, 0L), m);
    std::fill(d, d + n, fill);
    if (end <= n) {
        std::fill(d + n, d + m, fill);
        return;
    }
    if (f == 0) {
        std::copy(v, v + (end - n), d + n);
        std::fill(d + end, d + m, fill);
        return;
    }
    d[n] = v[0];
    for (long j = 1; j < end - n; ++j) d[n + j] = UInt8(double(v[j]) + (double(v[j - 1]) - double(v[j])) * f);
    if (end < m) {
        d[end] = v[end - n - 1];
        std::fill(d + end + 1, d + m, fill);
    }
}

bool user_mask::Rotate(double theta, Rect& r, UInt8 fill) {
    if (!pixels.valid()) return false;
    const long w = r.right - r.left, h = r.bottom - r.top;
    if (w < 1 || h < 1 || !std::isfinite(theta)) return false;
    if (theta < kPi)
        while (theta < kPi) theta += 2 * kPi;
    while (theta > kPi) theta -= 2 * kPi;
    bool flip = false;
    double phi = theta;
    if (theta > kPi / 2) {
        phi = theta - kPi;
        flip = true;
    } else if (theta < -kPi / 2) {
        phi = theta + kPi;
        flip = true;
    }
    const double s = std::sin(phi), t = std::tan(phi / 2);
    const double S = std::sin(std::abs(phi)), C = std::cos(std::abs(phi)), T = std::tan(std::abs(phi) / 2);
    const long w1 = long(double(w) + double(h) * T + 1);
    const long h2 = long(double(w) * S + double(h) * C + 1);
    const long w2 = long(double(w) * C + double(h) * S + 1);
    const UInt32 constant = pixels->GetConstValue();
    picture_database one, two, three;
    if (!new_mask_plane(one, w1, h, constant) || !new_mask_plane(two, w1, h2, constant) ||
        !new_mask_plane(three, w2, h2, constant))
        return false;
    const long longest = std::max({h, w, w1, h2, w2});
    std::vector<UInt8> in, out;
    std::vector<UInt32> words;
    try {
        in.resize(size_t(longest));
        out.resize(size_t(longest));
        words.resize(size_t(longest));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Rows, shifted more the further down.
    double o = phi < 0 ? double(h - 1) * T : 0;
    for (long i = 0; i < h; ++i) {
        RIP_pb_get_mask_packed(pixels, short(flip ? h - 1 - i : i), 0, short(w), in.data(), false);
        if (flip) std::reverse(in.begin(), in.begin() + w);
        skew_mask(in.data(), w, w1, o, out.data(), fill);
        RIP_pb_put_mask_packed(one, short(i), 0, short(w1), out.data());
        o += t;
    }
    // Columns.
    o = phi < 0 ? double(h - 1) * T * s : double(w - 1) * s;
    for (long j = 0; j < w1; ++j) {
        get_column(one, j, h, words, in.data());
        skew_mask(in.data(), h, h2, o, out.data(), fill);
        put_column(two, j, h2, words, out.data());
        o -= s;
    }
    // Rows again.
    o = phi < 0 ? double(h2 - 1) * T - double(w - 1) * s * t : -double(w - 1) * s * t;
    for (long i = 0; i < h2; ++i) {
        RIP_pb_get_mask_packed(two, short(i), 0, short(w1), in.data(), false);
        skew_mask(in.data(), w1, w2, o, out.data(), fill);
        RIP_pb_put_mask_packed(three, short(i), 0, short(w2), out.data());
        o += t;
    }
    pixels = three;
    const long cv = (long(r.top) + r.bottom) / 2, ch = (long(r.left) + r.right) / 2;
    r = {short(cv - h2 / 2), short(ch - w2 / 2), short(cv + h2 / 2), short(ch + w2 / 2)};
    return true;
}
