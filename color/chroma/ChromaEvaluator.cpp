/*
 * Runs compiled instructions over a slice of a picture, one row at a time. evaluate scans the code
 * to learn which rows, services and slots it needs, allocates them in one block, then for each row
 * reads the pixels, calls execute for each instruction and writes back what changed or hands it to
 * a sink. execute loads operands into vectors where 4096 is 1.0, lets chroma_ops::run compute and
 * stores results into the row buffers. Pictures are touched at the end of a row, so a row that
 * fails is not written.
 */
#include "color/chroma/ChromaEvaluator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/CRandom.h"
#include "core/FixedMath.h"
#include "platform/core/FixMath.h"
#include "document/DocumentServices.h"
#include "document/layers/Cruiser.h"
#include "scripts/registry/ScriptRegistry.h"

// While true, the progress services are not called at all, so a run cannot be aborted through
// wk_fraction either.
bool chroma_quiet_progress = false;

namespace {

ChromaServices g_services;

enum : short { kGeneralMessages = 1, kRunTitle = 298 };

}  // namespace

void install_chroma_services(const ChromaServices* services) { g_services = services ? *services : ChromaServices{}; }
const ChromaServices& chroma_services() { return g_services; }

pic_slice make_slice(picture* p, short top, short left, short bottom, short right) {
    pic_slice s;
    s.pic = p;
    s.top = top;
    s.left = left;
    s.bottom = bottom;
    s.right = right;
    s.height = short(bottom - top);
    s.width = short(right - left);
    return s;
}

pic_slice whole_slice(picture* p) { return make_slice(p, 0, 0, p ? p->height : 0, p ? p->width : 0); }

namespace chroma_ops {

SInt16 saturate(long v) { return SInt16(std::clamp<long>(v, -32768, 32767)); }

// Maps 0 ... 4096 to 0 ... 255 with rounding: 2048 gives (522240 + 2048) >> 12 = 128. Values
// outside that range stick at 0 or 255.
SInt16 store_byte(SInt16 v) { return SInt16(std::clamp<long>((long(v) * 255 + 2048) >> 12, 0, 255)); }

namespace {

SInt16 from_real(double v) {
    // Tested first: NaN fails both comparisons below and has no defined conversion to an integer.
    // It arises from std::pow of a negative base with a fractional exponent.
    if (std::isnan(v)) return 0;
    if (v >= 32767.0) return 32767;
    if (v <= -32768.0) return -32768;
    return SInt16(v);  // truncated toward zero
}

// Resamples a through the position map p: result i is the mean of a over the stretch from p[i] to
// p[i + 1], where 4096 is the full width. With n = 8 and a stretch of 256 ... 1280, m is 2048 and
// o is 10240, so half of a[0], all of a[1] and half of a[2] are summed and divided by 2 samples. r
// must not overlap a, which is still read for later pixels.
void xfposmap(long n, const SInt16* a, const SInt16* p, SInt16* r) {
    for (long i = 0; i < n; ++i) {
        // The last interval has no end of its own: it is the sample at its start.
        long lo = p[i], hi = i + 1 < n ? p[i + 1] : p[i];
        if (lo > hi) std::swap(lo, hi);
        if (lo < 0) {
            lo = 0;
            hi = std::max(hi, 0L);
        }
        // 4095 keeps i1 below n, since n * 4095 >> 12 is at most n - 1; 4096 would read past the
        // row.
        if (hi >= 4096) {
            hi = 4095;
            lo = std::min(lo, 4095L);
        }
        const long m = n * lo, o = n * hi;
        const long i0 = m >> 12, i1 = o >> 12, fm = m & 0xFFF, fo = o & 0xFFF;
        // Within one sample there is nothing to average. Leaving here also keeps o - m above 0 for
        // the division.
        if (i0 == i1) {
            r[i] = a[i0];
            continue;
        }
        long long sum = fm ? (long long)a[i0] * (4096 - fm) >> 12 : a[i0];
        for (long k = i0 + 1; k < i1; ++k) sum += a[k];
        if (fo > 0) sum += (long long)a[i1] * fo >> 12;
        r[i] = saturate(long(sum * 4096 / (o - m)));
    }
}

}  // namespace

void run(short opcode, long n, const SInt16* a, const SInt16* b, const SInt16* t, SInt16* r) {
    constexpr double kTurn = 0.0015339807878856412, kPerTurn = 651.8986469044033;
    switch (opcode) {
    case 1: std::copy(a, a + n, r); break;
    case 3: for (long i = 0; i < n; ++i) r[i] = saturate(long(a[i]) + b[i]); break;
    case 4: for (long i = 0; i < n; ++i) r[i] = saturate(long(a[i]) - b[i]); break;
    // The product of two values scaled by 4096 is scaled twice, so one factor is shifted out, with
    // 2048 added to round: 2048 * 2048 gives 1024, a quarter.
    case 5: for (long i = 0; i < n; ++i) r[i] = saturate((long(a[i]) * b[i] + 2048) >> 12); break;
    // Division by 0 gives the end of the range on a's side; 0 / 0 counts as positive and gives
    // 32767.
    case 6:
        for (long i = 0; i < n; ++i)
            r[i] = b[i] ? saturate(long(a[i]) * 4096 / b[i]) : (a[i] < 0 ? SInt16(-32768) : SInt16(32767));
        break;
    // A blend: t = 4096 gives a and t = 0 gives b.
    case 7:
        for (long i = 0; i < n; ++i) r[i] = saturate(b[i] + (((long(a[i]) - b[i]) * t[i] + 2048) >> 12));
        break;
    case 8: for (long i = 0; i < n; ++i) r[i] = std::min(a[i], b[i]); break;
    case 9: for (long i = 0; i < n; ++i) r[i] = std::max(a[i], b[i]); break;
    case 11:
        for (long i = 0; i < n; ++i) r[i] = a[i] < 0 ? 0 : from_real(std::sqrt(a[i] / 4096.0) * 4096.0);
        break;
    case 12:
        for (long i = 0; i < n; ++i) r[i] = from_real(std::pow(a[i] / 4096.0, b[i] / 4096.0) * 4096.0);
        break;
    case 13:
        for (long i = 0; i < n; ++i) r[i] = a[i] <= 0 ? 0 : from_real(std::log(a[i] / 4096.0) * 4096.0);
        break;
    case 14: for (long i = 0; i < n; ++i) r[i] = from_real(std::exp(a[i] / 4096.0) * 4096.0); break;
    // Here 4096 is one radian and the result is signed, where cases 18 and 19 take 4096 as a full
    // turn and give 0 ... 4096.
    case 15: for (long i = 0; i < n; ++i) r[i] = from_real(std::sin(a[i] / 4096.0) * 4096.0); break;
    case 16: for (long i = 0; i < n; ++i) r[i] = from_real(std::cos(a[i] / 4096.0) * 4096.0); break;
    case 17:
        for (long i = 0; i < n; ++i) r[i] = from_real(std::atan2(a[i] / 4096.0, b[i] / 4096.0) * 4096.0);
        break;
    case 18: for (long i = 0; i < n; ++i) r[i] = from_real(2048.0 * std::sin(a[i] * kTurn) + 2048.0); break;
    case 19: for (long i = 0; i < n; ++i) r[i] = from_real(2048.0 * std::cos(a[i] * kTurn) + 2048.0); break;
    case 20:
        for (long i = 0; i < n; ++i) {
            double angle = std::atan2(a[i] / 4096.0, b[i] / 4096.0);
            // atan2 gives -pi ... pi; moving the negative half up by a turn makes the angle run 0
            // ... 4095 round the circle. The cap below catches an angle that comes out as a full
            // turn.
            if (angle < 0) angle += 2.0 * M_PI;
            r[i] = std::min<SInt16>(from_real(angle * kPerTurn), 4095);
        }
        break;
    case 25: for (long i = 0; i < n; ++i) r[i] = a[i] < b[i] ? 0 : 4096; break;
    case 26: for (long i = 0; i < n; ++i) r[i] = std::clamp<SInt16>(a[i], 0, 4096); break;
    case 27: xfposmap(n, a, b, r); break;
    // -32768 has no positive counterpart in 16 bits and is returned unchanged.
    case 28: for (long i = 0; i < n; ++i) r[i] = a[i] < 0 && a[i] != -32768 ? SInt16(-a[i]) : a[i]; break;
    // Wraps into 0 ... 4095: 4096 gives 0 and -1 gives 4095.
    case 29: for (long i = 0; i < n; ++i) r[i] = SInt16(a[i] & 0xFFF); break;
    default: break;  // 10 and 21 - 24 do nothing
    }
}

}  // namespace chroma_ops

namespace {

// One run's environment: one allocation for every buffer and vector.
struct co_env {
    long count = 0;
    SInt16 vpos = 0;
    UInt32* row1 = nullptr;
    UInt32* row2 = nullptr;
    UInt8* seps = nullptr;
    UInt8* grain = nullptr;
    SInt16* hpos = nullptr;
    SInt16* colrand = nullptr;
    SInt16* angle = nullptr;
    SInt16* distance = nullptr;
    SInt16* zero = nullptr;
    SInt16* slots = nullptr;
    int nslots = 0;
    // Marks the slots written so far in the run. It is not cleared between rows: the same
    // instructions run in the same order for each row, so a temporary read too early already fails
    // on the first.
    std::unique_ptr<bool[]> valid;
    SInt16 table[256] = {};
    UInt32 colours[2] = {0, 0};  // current, background
    SInt16* slot(int n) const { return slots + size_t(n) * size_t(count); }
};

UInt32* row_of(const co_env& env, const channel_operand& o) {
    return (o.flags & kSecondPicture) ? env.row2 : env.row1;
}

// Returns the slot holding the operand's values for this row, or null after reporting an unset
// temporary. A temporary is returned in place; other kinds are written into the slot the compiler
// gave to that one use.
SInt16* load(co_env& env, const channel_operand& o) {
    const long n = env.count;
    if (o.kind == 16) {
        if (!env.valid[o.slot]) {
            chroma_run_error(kErrTemporaryUnset);
            return nullptr;
        }
        return env.slot(o.slot);
    }
    SInt16* v = env.slot(o.slot);
    const UInt32* px = row_of(env, o);
    switch (o.kind) {
    case 1: case 2: case 3: case 4: {
        static const int shift[] = {16, 8, 0, 24};
        const int s = shift[o.kind - 1];
        for (long i = 0; i < n; ++i) v[i] = env.table[(px[i] >> s) & 0xFF];
        break;
    }
    case 5: case 6: case 7: {
        const int s = (o.kind - 5) * 8;  // blue, green, red
        for (long i = 0; i < n; ++i) v[i] = env.table[255 - ((px[i] >> s) & 0xFF)];
        break;
    }
    case 8: case 9: case 10: {
        const int s = 24 - (o.kind - 8) * 8;
        for (long i = 0; i < n; ++i) v[i] = env.table[(rgb2hsv(px[i]) >> s) & 0xFF];
        break;
    }
    case 11: case 12: case 13: case 14:
        g_services.colorconvertcomponent(px, env.seps, n, short(o.kind - 11));
        for (long i = 0; i < n; ++i) v[i] = env.table[env.seps[i]];
        break;
    case 15: std::fill(v, v + n, o.value); break;
    case 17: std::copy(env.hpos, env.hpos + n, v); break;
    case 18: std::fill(v, v + n, env.vpos); break;
    // Drawn anew for each pixel at each load, while kind 20 repeats one row of numbers drawn at
    // the start of the run and kind 21 draws one number for the whole row.
    case 19: for (long i = 0; i < n; ++i) v[i] = SInt16(rnd() & 0xFFF); break;
    case 20: std::copy(env.colrand, env.colrand + n, v); break;
    case 21: std::fill(v, v + n, SInt16(rnd() & 0xFFF)); break;
    case 42: for (long i = 0; i < n; ++i) v[i] = env.table[env.grain[i]]; break;
    case 43: std::copy(env.distance, env.distance + n, v); break;
    case 44: std::copy(env.angle, env.angle + n, v); break;
    default:
        if (o.kind >= 22 && o.kind <= 41) {
            // Each colour has ten kinds: three channels and the top byte, three complements, three
            // HSV parts. Kind 36 gives which = 1 and k = 4, the complement of the background's
            // red. Unlike the picture's kinds 5 - 7, these complements run red, green, blue.
            const int which = o.kind >= 32 ? 1 : 0, k = (o.kind - 22) % 10;
            const UInt32 c = env.colours[which];
            int byte = 0;
            if (k < 4) byte = (c >> (k == 3 ? 24 : 16 - 8 * k)) & 0xFF;
            else if (k < 7) byte = 255 - int((c >> (16 - 8 * (k - 4))) & 0xFF);
            else byte = (rgb2hsv(c) >> (24 - 8 * (k - 7))) & 0xFF;
            std::fill(v, v + n, SInt16(byte * 16));
        } else {
            std::fill(v, v + n, SInt16(0));
        }
        break;
    }
    return v;
}

void store(co_env& env, const SInt16* v, const channel_operand& o) {
    // Other kinds cannot be written, so storing to a constant, a position or a random source does
    // nothing.
    if (o.kind < 1 || o.kind > 10) return;
    UInt32* px = row_of(env, o);
    if (!px) return;
    const long n = env.count;
    using chroma_ops::store_byte;
    if (o.kind <= 4) {
        static const int shift[] = {16, 8, 0, 24};
        const int s = shift[o.kind - 1];
        for (long i = 0; i < n; ++i) px[i] = (px[i] & ~(0xFFu << s)) | UInt32(store_byte(v[i])) << s;
    } else if (o.kind <= 7) {
        const int s = (o.kind - 5) * 8;
        for (long i = 0; i < n; ++i) px[i] = (px[i] & ~(0xFFu << s)) | UInt32(255 - store_byte(v[i])) << s;
    } else {
        // Each pixel is converted to HSV, has one part replaced and is converted back; its top
        // byte is kept from the old pixel.
        const int s = 24 - (o.kind - 8) * 8;
        for (long i = 0; i < n; ++i) {
            // A hue goes round the circle: only its low 8 bits are kept.
            const UInt32 byte = o.kind == 8 ? UInt32((long(v[i]) * 255 + 2048) >> 12) & 0xFF : UInt32(store_byte(v[i]));
            const UInt32 hsv = (rgb2hsv(px[i]) & ~(0xFFu << s)) | byte << s;
            px[i] = (px[i] & 0xFF000000u) | (hsv2rgb(hsv) & 0x00FFFFFFu);
        }
    }
}

bool execute(co_env& env, const channel_operation& op) {
    const UInt8 flags = op.opcode >= 0 && op.opcode < 30 ? chanop_flags[op.opcode] : 0;
    SInt16* src[3] = {nullptr, nullptr, nullptr};
    const int argc = std::clamp<int>(op.argc, 0, 3);
    // All sources are loaded before anything is stored. Opcode 2 relies on it: both vectors hold
    // the old values when each is stored through the other's operand.
    for (int i = 0; i < argc; ++i)
        if (!(src[i] = load(env, op.src[i]))) return false;
    if (op.opcode == 1) {
        if (argc < 1) return true;
        if (op.dst.kind == 16) {  // a temporary takes a copy
            SInt16* d = env.slot(op.dst.slot);
            if (d != src[0]) std::copy(src[0], src[0] + env.count, d);
            env.valid[op.dst.slot] = true;
        } else {
            store(env, src[0], op.dst);
        }
        return true;
    }
    if (op.opcode == 2) {
        if (argc == 2) {
            store(env, src[0], op.src[1]);
            store(env, src[1], op.src[0]);
        }
        return true;
    }
    if (!(flags & 1)) return true;
    SInt16* r = env.slot(op.dst.slot);
    env.valid[op.dst.slot] = true;
    // A source the instruction lacks reads 0 (a line short of arguments never compiles).
    for (SInt16*& v : src)
        if (!v) v = env.zero;
    const SInt16* a = src[0];
    chroma_ops::run(op.opcode, env.count, a, src[1], src[2], r);
    // Changes nothing for compiled code, whose computing instructions have a temporary as
    // destination, a kind that store ignores.
    if (flags & 2) store(env, r, op.dst);
    return true;
}

// The part of a picture a slice may touch.
pic_slice clipped(const pic_slice& s) {
    pic_slice c = s;
    const short h = s.pic ? s.pic->height : 0, w = s.pic ? s.pic->width : 0;
    // Each far edge is clamped from its near edge, so a slice wholly outside comes out empty and
    // not negative: height 100 with rows 120 ... 130 gives 100 ... 100.
    c.top = std::clamp<short>(s.top, 0, h);
    c.bottom = std::clamp<short>(s.bottom, c.top, h);
    c.left = std::clamp<short>(s.left, 0, w);
    c.right = std::clamp<short>(s.right, c.left, w);
    c.height = short(c.bottom - c.top);
    c.width = short(c.right - c.left);
    return c;
}

void progress_done() {
    const DocumentServices& ds = document_services();
    if (!chroma_quiet_progress && ds.wk_done) ds.wk_done();
}

}  // namespace

bool evaluate(const pic_slice* first_in, const pic_slice* second_in, const channel_operation* code, short count,
              const chroma_row_sink* sink) {
    if (!first_in || !first_in->pic) return false;
    const pic_slice first = clipped(*first_in);
    const long n = first.width;
    if (n <= 0) return false;
    if (count > 0 && !code) return false;
    count = std::max<short>(count, 0);

    bool uses_seps = false, read1 = false, read2 = false, write1 = false, write2 = false;
    bool uses_grain = false, uses_angle = false, uses_distance = false;
    int top_slot = -1;
    // Plans the run, so that pixel rows, separations, grain, angle and distance are prepared only
    // when an instruction needs them. Opcode 2 writes through its sources, so they count as
    // written there.
    for (short i = 0; i < count; ++i) {
        const channel_operation& op = code[i];
        const int argc = std::clamp<int>(op.argc, 0, 3);
        for (int k = 0; k < argc; ++k) {
            const channel_operand& s = op.src[k];
            if (s.kind >= 11 && s.kind <= 14) uses_seps = true;
            if (s.flags & kFirstPicture) (read1 = true, write1 = write1 || op.opcode == 2);
            if (s.flags & kSecondPicture) (read2 = true, write2 = write2 || op.opcode == 2);
            uses_grain |= s.kind == 42;
            uses_angle |= s.kind == 44;
            uses_distance |= s.kind == 43;
            top_slot = std::max<int>(top_slot, s.slot);
        }
        const UInt8 flags = op.opcode >= 0 && op.opcode < 30 ? chanop_flags[op.opcode] : 0;
        if (flags && (op.dst.flags & kFirstPicture)) write1 = true;
        if (flags && (op.dst.flags & kSecondPicture)) write2 = true;
        top_slot = std::max<int>(top_slot, op.dst.slot);
    }
    // A store reads the pixel it changes.
    read1 |= write1;
    read2 |= write2;
    bool did_seps = false;
    if (uses_seps) {
        if (!g_services.separation_setup || !g_services.colorconvertcomponent ||
            !g_services.separation_setup(reinterpret_cast<const unsigned char*>("\x08Standard")))
            return false;
        did_seps = true;
    }
    // Every return after a successful setup must go through this.
    auto release_seps = [&] {
        if (did_seps && g_services.separation_terminate) g_services.separation_terminate();
    };
    if ((read2 || write2) && (!second_in || !second_in->pic)) {
        chroma_run_error(kErrNoSecondPicture);
        release_seps();
        return false;
    }
    const pic_slice second = (read2 || write2) ? clipped(*second_in) : pic_slice{};

    co_env env;
    env.count = n;
    env.nslots = top_slot + 1;
    const size_t un = size_t(n);
    // Two pixel rows, two byte rows, five fixed vectors and the slots. The 128 spare bytes cover
    // take's rounding: ten pieces lose at most 7 bytes each, 70 in all.
    const size_t bytes = un * 4 * 2 + un * 2 + un * 2 * (5 + size_t(env.nslots)) + 128;
    std::unique_ptr<UInt8[]> block(new (std::nothrow) UInt8[bytes]);
    env.valid.reset(new (std::nothrow) bool[size_t(std::max(env.nslots, 1))]);
    if (!block || !env.valid) {
        release_seps();
        if (g_services.memory_alert) g_services.memory_alert();
        return false;
    }
    UInt8* at = block.get();
    auto take = [&](size_t size) {
        UInt8* p = at;
        at += (size + 7) & ~size_t(7);
        return p;
    };
    env.row1 = reinterpret_cast<UInt32*>(take(un * 4));
    env.row2 = reinterpret_cast<UInt32*>(take(un * 4));
    env.seps = take(un);
    env.grain = take(un);
    env.hpos = reinterpret_cast<SInt16*>(take(un * 2));
    env.colrand = reinterpret_cast<SInt16*>(take(un * 2));
    env.angle = reinterpret_cast<SInt16*>(take(un * 2));
    env.distance = reinterpret_cast<SInt16*>(take(un * 2));
    env.zero = reinterpret_cast<SInt16*>(take(un * 2));
    std::fill(env.zero, env.zero + n, SInt16(0));
    env.slots = reinterpret_cast<SInt16*>(take(un * 2 * size_t(std::max(env.nslots, 1))));
    std::fill(env.valid.get(), env.valid.get() + std::max(env.nslots, 1), false);
    for (int c = 0; c < 256; ++c) env.table[c] = SInt16(FixRatio(short(c), 255) >> 4);
    for (long j = 0; j < n; ++j) {
        // j / n stays below 4096: with n = 4 the positions are 0, 1024, 2048 and 3072.
        env.hpos[j] = SInt16(FixRatio(short(j), short(n)) >> 4);
        env.colrand[j] = SInt16(FixRand() & 0xFFF);
    }
    env.colours[0] = g_services.current_colour ? g_services.current_colour() : 0;
    env.colours[1] = g_services.background_colour ? g_services.background_colour() : 0;
    const short centre_h = short((first.left + first.right) / 2), centre_v = short((first.top + first.bottom) / 2);
    // Half the longer side counts as distance 4096, so corners can lie beyond it. A single pixel
    // gives radius 0, which the distance loop tests for before it divides.
    const Fixed radius = Fixed(std::max(first.width, first.height) / 2) << 16;

    const DocumentServices& ds = document_services();
    if (!chroma_quiet_progress && ds.wk_start) {
        unsigned char title[256] = {0};
        if (ds.get_index_string) ds.get_index_string(title, kGeneralMessages, kRunTitle);
        ds.wk_start(title);
    }
    // An empty height is a success with nothing to do, unlike an empty width, but the progress
    // started above must still be ended.
    if (first.top >= first.bottom) {
        progress_done();
        release_seps();
        return true;
    }
    bool ok = true;
    for (short row = first.top; row < first.bottom && ok; ++row) {
        env.vpos = SInt16(FixRatio(short(row - first.top), first.height) >> 4);
        if (read1) RIP_pb_get(first.pic->pd, row, first.left, short(n), env.row1);
        // The paired row of the second picture, held inside it: what lies outside reads 0.
        const short row2 = short(row - first.top + second.top);
        const bool row2_in = second.pic && row2 >= second.top && row2 < second.bottom;
        // The second slice may be narrower than the first: its row is read and written for width2
        // pixels, and the rest of env.row2 starts as 0.
        const short width2 = short(std::min<long>(n, second.width));
        if (read2) {
            std::fill(env.row2, env.row2 + n, 0u);
            if (row2_in && width2 > 0) RIP_pb_get(second.pic->pd, row2, second.left, width2, env.row2);
        }
        if (uses_grain) {
            if (g_services.grain_get) g_services.grain_get(row, first.left, short(n), env.grain);
            else std::fill(env.grain, env.grain + n, UInt8(0));
        }
        if (uses_angle) {
            for (long j = 0; j < n; ++j) {
                const UInt16 a = g_services.frac_atan2
                                     ? g_services.frac_atan2(short(row - centre_v), short(first.left + j - centre_h))
                                     : 0;
                env.angle[j] = SInt16((a >> 4) & 0xFFF);
            }
        }
        if (uses_distance) {
            for (long j = 0; j < n; ++j) {
                const Fixed len = quick_length(short(first.left + j - centre_h), short(row - centre_v));
                // Length over radius in Fixed, then 16 bits of fraction cut to 12: 50 over 100
                // gives 32768 >> 4 = 2048.
                const long long d = radius > 0 ? ((long long)len * 65536 / radius) >> 4 : 0;
                env.distance[j] = chroma_ops::saturate(long(std::min<long long>(d, 32767)));
            }
        }
        for (short i = 0; i < count; ++i)
            if (!execute(env, code[i])) {
                ok = false;
                break;
            }
        if (!ok) break;
        // With a sink the pictures are left alone. The pointers lead into env's buffers, which the
        // next row reuses, so the sink must use or copy them within the call; null marks a row
        // that is not to be written. All n pixels of the second row are offered, even those beyond
        // width2.
        if (sink && sink->put) {
            sink->put(sink->context, row, write1 ? env.row1 : nullptr, row2,
                      write2 && row2_in ? env.row2 : nullptr, short(n));
        } else {
            if (write1) RIP_pb_put(first.pic->pd, row, first.left, short(n), env.row1);
            if (write2 && row2_in && width2 > 0) RIP_pb_put(second.pic->pd, row2, second.left, width2, env.row2);
        }
        if (!chroma_quiet_progress && ds.wk_fraction &&
            ds.wk_fraction(float(row - first.top) / float(first.height))) {
            aborted = true;
            ok = false;
        }
    }
    // Normal end, failure and abort all meet here, so progress and separations are closed once for
    // each run.
    progress_done();
    release_seps();
    return ok;
}
