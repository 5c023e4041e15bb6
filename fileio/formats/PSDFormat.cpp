/*
 * Converts between the byte layouts of '8BPS' files and the program's own values: the file header,
 * run-length packed rows, blend mode keys, layer names and path points. The functions keep no
 * state and work on buffers that the caller owns and sizes. Most conversions come in pairs, one
 * for writing and one for reading, but blend methods and long names do not all survive the round
 * trip. Names pass through one shared decoder that takes UTF-8 where it is valid and Latin-1
 * elsewhere.
 */
#include "fileio/formats/PSDFormat.h"

#include <algorithm>
#include <cstring>
#include <cstdint>

#include "platform/core/ByteOrder.h"

namespace psd {

// Fills exactly 26 bytes, whatever the machine's byte order; bytes 6 to 11 are reserved and
// written as zeros.
void put_header(UInt8* out, const Header& h) {
    WriteBigEndian32(out, h.signature);
    WriteBigEndian16(out + 4, h.version);
    std::memset(out + 6, 0, 6);
    WriteBigEndian16(out + 12, h.channels);
    WriteBigEndian32(out + 14, h.rows);
    WriteBigEndian32(out + 18, h.columns);
    WriteBigEndian16(out + 22, h.depth);
    WriteBigEndian16(out + 24, h.mode);
}

// Needs 26 readable bytes and judges none of the values; checking signature, version and ranges is
// left to the caller.
Header get_header(const UInt8* in) {
    Header h;
    h.signature = ReadBigEndian32(in);
    h.version = ReadBigEndian16(in + 4);
    h.channels = ReadBigEndian16(in + 12);
    h.rows = ReadBigEndian32(in + 14);
    h.columns = ReadBigEndian32(in + 18);
    h.depth = ReadBigEndian16(in + 22);
    h.mode = ReadBigEndian16(in + 24);
    return h;
}

// Packs count bytes as PackBits and sets *length to the packed size. The destination needs more
// room than the source: the pairs AABB become 01 A A 01 B B, six bytes for four.
bool CompressRLE(const UInt8* source, UInt8* destination, long count, long* length) {
    if (!source || !destination || !length) return false;
    long p = 0, o = 0;
    auto literal = [&](long taken) {
        // taken bytes from p are in the packet already (a pair that opened it, or none).
        const long header = o++;
        // A packet holds 1 to 128 bytes and its header is that number less one. The test for n > 0
        // below lets the first byte in unconditionally, so a packet is never empty.
        long n = 0;
        for (; n < taken; ++n) destination[o++] = source[p++];
        while (p < count && n < 128) {
            if (n > 0 && p + 1 < count && source[p] == source[p + 1]) break;
            destination[o++] = source[p++];
            ++n;
        }
        destination[header] = UInt8(n - 1);
    };
    while (p < count) {
        if (p + 1 < count && source[p] == source[p + 1]) {
            long run = 2;
            while (p + run < count && source[p + run] == source[p]) ++run;
            // A run of only two opens a literal packet, which the bytes after it can join: AAB
            // becomes 02 A A B.
            if (run == 2) {
                literal(2);
                continue;
            }
            const UInt8 v = source[p];
            // Splits off full packets of 128 while leaving at least one byte over. A run of 300
            // gives two of them and a rest of 44, whose header is 257 - 44 = 213.
            for (long k = (run - 1) / 128; k > 0; --k, run -= 128, p += 128) {
                destination[o++] = 0x81;
                destination[o++] = v;
            }
            if (run == 1) {
                // A single byte left over, as from a run of 129, goes out as a literal of one.
                destination[o++] = 0;
                destination[o++] = v;
                p += 1;
            } else if (run == 2) {
                literal(2);
            } else {
                destination[o++] = UInt8(257 - run);
                destination[o++] = v;
                p += run;
            }
            continue;
        }
        literal(0);
    }
    *length = o;
    return true;
}

// Unpacks until want bytes are written and ignores any source left after that; false when the
// source ends first.
bool unpack_bits(const UInt8* source, size_t source_bytes, UInt8* destination, size_t want) {
    size_t i = 0, o = 0;
    while (o < want) {
        if (i >= source_bytes) return false;
        const auto header = SInt8(source[i++]);
        if (header >= 0) {
            const size_t n = size_t(header) + 1;
            if (i + n > source_bytes) return false;
            // A packet that reaches past the wanted length is cut to fit, so the destination
            // cannot overflow.
            const size_t k = std::min(n, want - o);
            std::memcpy(destination + o, source + i, k);
            i += n;
            o += k;
        } else if (header != -128) {
            // The header -128 carries no data and is skipped. Other negative headers repeat the
            // next byte 1 - header times, so -2 gives three copies.
            if (i >= source_bytes) return false;
            const size_t n = size_t(1 - header);
            const size_t k = std::min(n, want - o);
            std::memset(destination + o, source[i++], k);
            o += k;
        }
    }
    return true;
}

// Several methods share a key, so reading the key back may give another number: 4 is written as
// 'mul ' and returns as 11. A method without a key gives 0.
UInt32 blend_key_of(short method, bool wet_paint) {
    switch (method) {
        case 0: case 3: case 6: case 8: return FOUR_CHAR_CODE("norm");
        case 1: return wet_paint ? FOUR_CHAR_CODE("mul ") : FOUR_CHAR_CODE("dark");
        case 2: case 23: return FOUR_CHAR_CODE("colr");
        case 4: case 11: return FOUR_CHAR_CODE("mul ");
        case 5: case 18: return FOUR_CHAR_CODE("lite");
        case 9: return FOUR_CHAR_CODE("diss");
        case 12: return FOUR_CHAR_CODE("scrn");
        case 13: return FOUR_CHAR_CODE("over");
        case 14: return FOUR_CHAR_CODE("sLit");
        case 15: return FOUR_CHAR_CODE("hLit");
        case 17: return FOUR_CHAR_CODE("dark");
        case 19: return FOUR_CHAR_CODE("diff");
        case 21: return FOUR_CHAR_CODE("hue ");
        case 22: return FOUR_CHAR_CODE("sat ");
        case 24: return FOUR_CHAR_CODE("lum ");
        default: return 0;
    }
}

short composite_method_of(UInt32 key, short fallback) {
    static const struct {
        UInt32 key;
        short method;
    } table[] = {
        {FOUR_CHAR_CODE("norm"), 8},
        {FOUR_CHAR_CODE("dark"), 17},
        {FOUR_CHAR_CODE("lite"), 18},
        {FOUR_CHAR_CODE("hue "), 21},
        {FOUR_CHAR_CODE("sat "), 22},
        {FOUR_CHAR_CODE("colr"), 23},
        {FOUR_CHAR_CODE("lum "), 24},
        {FOUR_CHAR_CODE("mul "), 11},
        {FOUR_CHAR_CODE("scrn"), 12},
        {FOUR_CHAR_CODE("diss"), 9},
        {FOUR_CHAR_CODE("over"), 13},
        {FOUR_CHAR_CODE("hLit"), 15},
        {FOUR_CHAR_CODE("sLit"), 14},
        {FOUR_CHAR_CODE("diff"), 19},
        // Keys other writers use for blends this program has no twin of: the nearest method
        // that darkens, lightens, contrasts or differs as they do.
        {FOUR_CHAR_CODE("pass"), 8},   // a group passing its layers' blends through
        {FOUR_CHAR_CODE("idiv"), 11},  // colour burn
        {FOUR_CHAR_CODE("lbrn"), 11},  // linear burn
        {FOUR_CHAR_CODE("dkCl"), 17},  // darker colour
        {FOUR_CHAR_CODE("div "), 12},  // colour dodge
        {FOUR_CHAR_CODE("lddg"), 12},  // linear dodge (add)
        {FOUR_CHAR_CODE("lgCl"), 18},  // lighter colour
        {FOUR_CHAR_CODE("vLit"), 15},  // vivid light
        {FOUR_CHAR_CODE("lLit"), 15},  // linear light
        {FOUR_CHAR_CODE("pLit"), 15},  // pin light
        {FOUR_CHAR_CODE("hMix"), 15},  // hard mix
        {FOUR_CHAR_CODE("smud"), 19},  // exclusion
        {FOUR_CHAR_CODE("fsub"), 19},  // subtract
        {FOUR_CHAR_CODE("fdiv"), 12},  // divide
    };
    // For the first fourteen keys of the table, blend_key_of turns the method back into the same
    // key. An unknown key gives the caller's fallback.
    for (const auto& row : table)
        if (row.key == key) return row.method;
    return fallback;
}

namespace {

// One code point of UTF-8 at text[i], or -1 when the bytes there are no UTF-8.
long utf8_at(const unsigned char* text, size_t length, size_t& i) {
    const unsigned char c = text[i];
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0) return -1;
    // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three
    // following bytes.
    long cp = more == 0 ? c : c & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
        if (i + size_t(k) >= length || (text[i + size_t(k)] & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (text[i + size_t(k)] & 0x3F);
    }
    static const long least[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, such as C0 80 for zero, as well as surrogates and values past the
    // Unicode range.
    if (cp < least[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    // i moves only on success; after -1 the caller has to step on by itself.
    i += size_t(more) + 1;
    return cp;
}

// Expects a valid code point: 0xE9 becomes C3 A9.
void append_utf8(std::string& out, long cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The code points of the bytes: UTF-8 where it is, Latin-1 elsewhere.
template <class Visit>
void each_code_point(const unsigned char* text, size_t length, Visit visit) {
    for (size_t i = 0; i < length;) {
        const long cp = utf8_at(text, length, i);
        if (cp >= 0) {
            visit(cp);
        } else {
            // Takes just one byte as Latin-1 and tries UTF-8 again at the next, so a lone E9
            // before an 'a' becomes U+00E9 and the 'a' is kept.
            visit(long(text[i]));
            ++i;
        }
    }
}

}  // namespace

// name starts with its length byte. units receives the count in units[0] and at most 32 UTF-16
// units behind it, without a terminator, so it needs room for 33. False for a null or empty name.
bool PSD_MultiByteToWideChar(const unsigned char* name, UInt16* units) {
    units[0] = 0;
    if (!name) return false;
    UInt16 n = 0;
    each_code_point(name + 1, name[0], [&](long cp) {
        if (cp >= 0x10000) {
            if (n + 2 > 32) {
                n = 32;
                return;
            }
            // Splits the code point into a surrogate pair: U+1F600 leaves 0xF600 and gives D83D
            // DE00.
            cp -= 0x10000;
            units[1 + n++] = UInt16(0xD800 + (cp >> 10));
            units[1 + n++] = UInt16(0xDC00 + (cp & 0x3FF));
        } else if (n < 32) {
            units[1 + n++] = UInt16(cp);
        }
    });
    units[0] = n;
    return n > 0;
}

short PSD_GetNumWideChar(const unsigned char* name) {
    UInt16 units[256];
    return PSD_MultiByteToWideChar(name, units) ? short(units[0]) : 0;
}

void pascal_name_of(const std::string& name, unsigned char* out) {
    // The length byte can say no more than 255, so out needs up to 256 bytes.
    size_t n = std::min<size_t>(name.size(), 255);
    // Never half a character.
    while (n > 0 && n < name.size() && (UInt8(name[n]) & 0xC0) == 0x80) --n;
    out[0] = UInt8(n);
    std::memcpy(out + 1, name.data(), n);
}

// text points behind the length byte. The result is valid UTF-8 even when the bytes were not.
std::string name_of_pascal(const unsigned char* text, size_t length) {
    std::string out;
    each_code_point(text, length, [&](long cp) { append_utf8(out, cp); });
    return out;
}

UInt32 short_vector_sum(const UInt16* values, long count) {
    UInt32 sum = 0;
    for (long i = 0; i < count; ++i) sum += values[i];
    return sum;
}

namespace {

// A point far outside the picture (a hostile file's fraction) is held at the field's range.
SInt32 clamped(double v) {
    // Converting a double outside the integer's range is undefined in C++, so the limit comes
    // before the cast.
    return SInt32(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

// Turns a 16.16 coordinate into a fraction of the side with 24 fractional bits: 100.0 on a side of
// 400 is 0.25, stored as 4194304. A side of 0 is left out of the division.
SInt32 to_fraction(SInt32 value, long side) {
    const double units = double(value) / 65536.0;
    return clamped(side ? units / double(side) * 16777216.0 : units * 16777216.0);
}

// The way back: 4194304 on a side of 400 gives 100.0, that is 6553600.
SInt32 from_fraction(SInt32 value, long side) {
    return clamped(double(value) / 16777216.0 * double(side) * 65536.0 + 0.5);
}

}  // namespace

// which selects the point itself (0) or one of its two control points (1 and 2); any other value
// gives 0, 0. Vertical values are fractions of the height, horizontal ones of the width.
void lumivar_to_ps(const cpt& p, RUDPoint& out, short which, long height, long width) {
    SInt32 x = 0, y = 0;
    if (which == 0) {
        x = p.x;
        y = p.y;
    } else if (which == 1) {
        x = p.c1x;
        y = p.c1y;
    } else if (which == 2) {
        x = p.c2x;
        y = p.c2y;
    }
    out.v = which >= 0 && which <= 2 ? to_fraction(y, height) : 0;
    out.h = which >= 0 && which <= 2 ? to_fraction(x, width) : 0;
}

// Takes the horizontal coordinate first and the vertical second.
void lumivar_to_ps2(const SInt32* point, RUDPoint& out, long height, long width) {
    out.h = to_fraction(SInt32(point[0]), width);
    out.v = to_fraction(SInt32(point[1]), height);
}

// Writes only the pair chosen by which, so filling a whole point takes three calls.
void ps_to_lumivar(const RUDPoint& p, cpt& out, short which, long height, long width) {
    const SInt32 x = from_fraction(p.h, width), y = from_fraction(p.v, height);
    if (which == 0) {
        out.x = x;
        out.y = y;
    } else if (which == 1) {
        out.c1x = x;
        out.c1y = y;
    } else if (which == 2) {
        out.c2x = x;
        out.c2y = y;
    } else {
        out.c2x = out.c2y = 0;
    }
}

}  // namespace psd
