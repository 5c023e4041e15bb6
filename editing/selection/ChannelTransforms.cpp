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

namespace {

// The angle brought within a quarter turn either way (and the half turn done by reading the rows
// reversed), with the shears' factors and the three planes' sizes.
struct MaskTurn {
    bool flip = false;
    double phi = 0, s = 0, t = 0, S = 0, C = 0, T = 0;
    long w1 = 0, h2 = 0, w2 = 0;
};

MaskTurn plan_mask_turn(double theta, long w, long h) {
    MaskTurn q;
    if (theta < kPi)
        while (theta < kPi) theta += 2 * kPi;
    while (theta > kPi) theta -= 2 * kPi;
    q.phi = theta;
    if (theta > kPi / 2) {
        q.phi = theta - kPi;
        q.flip = true;
    } else if (theta < -kPi / 2) {
        q.phi = theta + kPi;
        q.flip = true;
    }
    // Degrees turned into radians and the normalising sums land a rounding away from a quarter
    // or half turn, and tan(pi / 4) itself rounds below 1: every value would then be spread over
    // two places by a shift a hair short of a whole one.
    constexpr double kNear = 1e-12;
    if (std::abs(q.phi) < kNear) q.phi = 0;
    const bool quarter = std::abs(std::abs(q.phi) - kPi / 2) < kNear;
    if (quarter) {
        q.phi = std::copysign(kPi / 2, q.phi);
        q.s = q.t = std::copysign(1.0, q.phi);
        q.S = q.T = 1;
        q.C = 0;
    } else {
        q.s = std::sin(q.phi);
        q.t = std::tan(q.phi / 2);
        q.S = std::sin(std::abs(q.phi));
        q.C = std::cos(std::abs(q.phi));
        q.T = std::tan(std::abs(q.phi) / 2);
    }
    q.w1 = long(double(w) + double(h) * q.T + 1);
    q.h2 = long(double(w) * q.S + double(h) * q.C + 1);
    q.w2 = long(double(w) * q.C + double(h) * q.S + 1);
    return q;
}

}  // namespace

bool user_mask::Rotate(double theta, Rect& r, UInt8 fill) {
    if (!pixels.valid()) return false;
    const long w = r.right - r.left, h = r.bottom - r.top;
    if (w < 1 || h < 1 || !std::isfinite(theta)) return false;
    const MaskTurn q = plan_mask_turn(theta, w, h);
    const bool flip = q.flip;
    const double phi = q.phi, s = q.s, t = q.t, T = q.T;
    const long w1 = q.w1, h2 = q.h2, w2 = q.w2;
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

bool rotate_channel_onto(user_mask* m, long w, long h, double angle, long width, long height,
                         picture_database& out, UInt8 fill) {
    if (!m || !m->pixels.valid() || w < 1 || h < 1 || width < 1 || height < 1 || !std::isfinite(angle))
        return false;
    Rect r{0, 0, short(h), short(w)};
    const picture_database old = m->pixels;
    if (!m->Rotate(angle, r, fill)) return false;
    const picture_database turned = m->pixels;
    m->pixels = old;
    // Both turns fill their planes from the same top-left by the same shears, so the values lie
    // where the pixels do, but for the last row shear of a negative residual angle: it starts
    // (rows - 1) * T to the right, and this plane has a row more than a picture rounded to the
    // nearest size may have.
    const MaskTurn q = plan_mask_turn(angle, w, h);
    const long shift = q.phi < 0 ? std::lround(double(q.h2 - height) * q.T) : 0;
    if (!new_mask_plane(out, width, height, turned->GetConstValue())) return false;
    std::vector<UInt8> row, fitted;
    try {
        row.resize(size_t(q.w2));
        fitted.resize(size_t(width));
    } catch (const std::bad_alloc&) {
        RIP_dispose_database(out);
        return false;
    }
    // The rows and columns past the picture's are cropped; where the picture reaches past the
    // turned values (never by more than the rounding) the fill goes.
    const long first = std::clamp(-shift, 0L, width), last = std::clamp(q.w2 - shift, first, width);
    for (long y = 0; y < height; ++y) {
        std::fill(fitted.begin(), fitted.end(), fill);
        if (y < q.h2) {
            RIP_pb_get_mask_packed(turned, short(y), 0, short(q.w2), row.data(), false);
            std::copy(row.begin() + (first + shift), row.begin() + (last + shift), fitted.begin() + first);
        }
        RIP_pb_put_mask_packed(out, short(y), 0, short(width), fitted.data());
    }
    return true;
}

user_mask* rotate_layer_channel(const user_mask* m, long row, long column, long w, long h, double angle,
                                picture* to, long to_row, long to_column, long width, long height) {
    if (!m || !to || !m->pixels.valid() || w < 1 || h < 1) return nullptr;
    user_mask part;
    if (!new_mask_plane(part.pixels, w, h, 0)) return nullptr;
    std::vector<UInt8> values;
    try {
        values.resize(size_t(std::max(w, width)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (long y = 0; y < h; ++y) {
        RIP_pb_get_mask_packed(m->pixels, short(row + y), short(column), short(w), values.data(), false);
        RIP_pb_put_mask_packed(part.pixels, short(y), 0, short(w), values.data());
    }
    picture_database turned;
    if (!rotate_channel_onto(&part, w, h, angle, width, height, turned, 0)) return nullptr;
    auto* c = new (std::nothrow) user_mask;
    if (!c) return nullptr;
    if (!new_mask_plane(c->pixels, to->width, to->height, 0)) {
        delete c;
        return nullptr;
    }
    for (long y = 0; y < height; ++y) {
        RIP_pb_get_mask_packed(turned, short(y), 0, short(width), values.data(), false);
        RIP_pb_put_mask_packed(c->pixels, short(to_row + y), short(to_column), short(width), values.data());
    }
    c->view_masked = m->view_masked;
    c->visible = m->visible;
    c->opacity = m->opacity;
    c->name = m->name;
    c->color = m->color;
    if (!to->masks.next) initqueue(&to->masks);
    insqueue(to->masks.previous, &c->link);
    return c;
}
