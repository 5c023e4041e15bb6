/*
 * Turns bytes into Base64 text and back through one 64-character alphabet; the decoding table is
 * built from it at compile time, so the two directions agree. Encoding asks the length function
 * for an upper bound, refuses a smaller buffer, then writes lines of three-byte groups and last
 * the one or two bytes left over. Decoding takes two passes: the first counts alphabet characters
 * to get the exact byte count, the second writes once the destination is known to hold it.
 */
#include "core/Base64.h"

#include <climits>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr long long kGroupsPerLine = 19;  // 76 characters

// Packs three bytes into 24 bits and cuts them into four 6-bit indices, highest first: 77, 97, 110
// become 19, 22, 5, 46, the text TWFu. All three bytes are read, so a shorter tail must be filled
// up first.
void Group(const unsigned char* in, char* out) {
    const unsigned long v = (unsigned long)(in[0]) << 16 | (unsigned long)(in[1]) << 8 | in[2];
    out[0] = kAlphabet[(v >> 18) & 63];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = kAlphabet[(v >> 6) & 63];
    out[3] = kAlphabet[v & 63];
}

// Each byte's 6-bit value, -1 outside the alphabet.
struct DecodeTable {
    signed char value[256];
    constexpr DecodeTable() : value() {
        for (int i = 0; i < 256; ++i) value[i] = -1;
        for (int i = 0; i < 64; ++i) value[(unsigned char)(kAlphabet[i])] = (signed char)(i);
    }
};
constexpr DecodeTable kDecode;

}  // namespace

int Base64EncodeGetRequiredLength(int length, unsigned long flags) {
    if (length < 0) return 0;
    const long long n = length;
    // The truncated division plus n % 3 falls on or just under the padded size, and the next step
    // rounds up to a multiple of four: n = 4 gives 5 + 1 = 6, then 8.
    long long r0 = 4 * n / 3;
    if (!(flags & kBase64NoPad)) r0 += n % 3;
    long long r = r0;
    if (const long long rest = (r0 % 76) % 4; rest != 0) r += 4 - rest;
    // Leaves room for the break that the encoder writes and then takes back: 57 bytes need 80 here
    // but give 78 characters.
    if (!(flags & kBase64NoCRLF)) r += 2 * (r0 / 76 + 1);
    return r > INT_MAX ? 0 : int(r);
}

bool Base64Encode(const unsigned char* source, int length, char* destination,
                  int* destinationLength, unsigned long flags) {
    if (!source || !destination || !destinationLength || length < 0) return false;
    const int required = Base64EncodeGetRequiredLength(length, flags);
    if (required == 0 && length > 0) return false;
    if (*destinationLength < required) return false;
    const bool breaks = !(flags & kBase64NoCRLF);
    const long long groups = length / 3, lines = groups / kGroupsPerLine;
    char* out = destination;
    const unsigned char* in = source;
    // A line break after every full line and after the last, shorter one; the very last is
    // taken back below.
    for (long long line = 0; line <= lines; ++line) {
        const long long count = line == lines ? groups % kGroupsPerLine : kGroupsPerLine;
        for (long long g = 0; g < count; ++g, in += 3, out += 4) Group(in, out);
        if (breaks) {
            *out++ = '\r';
            *out++ = '\n';
        }
    }
    if (breaks && out > destination) out -= 2;
    if (const int rest = length % 3; rest != 0) {
        // Missing bytes count as zero, and in[1] is read only when two bytes remain. One byte then
        // yields two characters, two bytes yield three.
        unsigned char last[3] = {in[0], rest == 2 ? in[1] : (unsigned char)(0), 0};
        char chars[4];
        Group(last, chars);
        for (int i = 0; i <= rest; ++i) *out++ = chars[i];
        if (!(flags & kBase64NoPad))
            for (int i = rest + 1; i < 4; ++i) *out++ = '=';
    }
    *destinationLength = int(out - destination);
    return true;
}


int DecodeBase64Char(unsigned int c) { return c < 256 ? kDecode.value[c] : -1; }

bool Base64Decode(const char* source, int sourceLength, unsigned char* destination,
                  int* destinationLength) {
    if (!source || !destinationLength || sourceLength < 0) return false;
    const auto* in = reinterpret_cast<const unsigned char*>(source);
    long long letters = 0;
    for (int i = 0; i < sourceLength; ++i) letters += kDecode.value[in[i]] >= 0;
    // A last group of k characters carries 6k bits: whole bytes only.
    const long long count = letters / 4 * 3 + (letters % 4) * 6 / 8;
    const bool fits = destination && count <= *destinationLength;
    *destinationLength = int(count);  // at most 3/4 of an int's worth of characters
    if (!fits) return false;
    unsigned char* out = destination;
    unsigned long bits = 0;
    int held = 0;
    for (int i = 0; i < sourceLength;) {
        // Four alphabet characters in a row, as nearly all of a line is: three bytes at once.
        if (held == 0 && i + 4 <= sourceLength) {
            const int a = kDecode.value[in[i]], b = kDecode.value[in[i + 1]],
                      c = kDecode.value[in[i + 2]], d = kDecode.value[in[i + 3]];
            // -1 has its sign bit set, so the OR is negative as soon as one of the four lies
            // outside the alphabet; the loop then goes on character by character.
            if ((a | b | c | d) >= 0) {
                const unsigned long v = unsigned(a) << 18 | unsigned(b) << 12 | unsigned(c) << 6 | unsigned(d);
                out[0] = (unsigned char)(v >> 16);
                out[1] = (unsigned char)(v >> 8);
                out[2] = (unsigned char)(v);
                out += 3;
                i += 4;
                continue;
            }
        }
        const int v = kDecode.value[in[i++]];
        if (v < 0) continue;
        bits = bits << 6 | unsigned(v);
        if (++held == 4) {
            *out++ = (unsigned char)(bits >> 16);
            *out++ = (unsigned char)(bits >> 8);
            *out++ = (unsigned char)(bits);
            bits = 0;
            held = 0;
        }
    }
    // The last, shorter group.
    if (held > 0) {
        // Lifts the bits to the top of a 24-bit group: two characters hold 12 bits, move up by 12
        // and give one byte. A single leftover character gives none, which matches the count taken
        // above.
        const unsigned long v = bits << (6 * (4 - held));
        for (int k = 0; k < held * 6 / 8; ++k) *out++ = (unsigned char)(v >> (16 - 8 * k));
    }
    return true;
}
