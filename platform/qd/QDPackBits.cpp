/*
 * Packs bytes into counted runs and literals and unpacks them again, each in one forward pass with
 * no state kept between calls. The bytes AA AA AA 01 02 pack to FE AA 01 01 02, a run of three and
 * then two literals.
 */
#include "platform/qd/QDPackBits.h"

#include <cstring>

void PackBits(Ptr* src, Ptr* dst, short srcBytes) {
    const auto* in = reinterpret_cast<const UInt8*>(*src);
    auto* out = reinterpret_cast<UInt8*>(*dst);
    const long n = srcBytes;
    long i = 0;
    while (i < n) {
        // A run stops at 128 bytes, whose count byte is -127, so -128 is not produced here.
        long run = 1;
        while (i + run < n && run < 128 && in[i + run] == in[i]) ++run;
        if (run >= 2) {
            *out++ = UInt8(1 - run);
            *out++ = in[i];
            i += run;
            continue;
        }
        // Literal bytes up to the next run of at least two (a pair inside a literal stretch
        // costs no more kept literal, so only three or more end it).
        long j = i;
        while (j < n && j - i < 128) {
            if (j + 2 < n && in[j] == in[j + 1] && in[j] == in[j + 2]) break;
            ++j;
        }
        if (j == i) j = i + 1;
        *out++ = UInt8(j - i - 1);
        std::memcpy(out, in + i, size_t(j - i));
        out += j - i;
        i = j;
    }
    *src += n;
    *dst = reinterpret_cast<Ptr>(out);
}

size_t UnpackBitsBounded(const UInt8* src, size_t src_bytes, UInt8* out, size_t out_bytes) {
    size_t at = 0, made = 0;
    while (made < out_bytes) {
        if (at >= src_bytes) return 0;
        // Read as signed, 2 announces three literal bytes, -2 repeats the next byte three times,
        // and -128 is passed over without making output.
        const auto count = static_cast<signed char>(src[at++]);
        if (count >= 0) {
            const size_t n = size_t(count) + 1;
            // Both ends are tested before the copy. Output of earlier runs stays in out when 0 is
            // returned.
            if (at + n > src_bytes || made + n > out_bytes) return 0;
            std::memcpy(out + made, src + at, n);
            at += n;
            made += n;
        } else if (count != -128) {
            const size_t n = size_t(1 - count);
            if (at >= src_bytes || made + n > out_bytes) return 0;
            std::memset(out + made, src[at++], n);
            made += n;
        }
    }
    return at;
}
