/*
 * Validates, decodes and encodes UTF-8 and finds character boundaries in raw bytes.
 * UTF8SequenceLength alone decides what is well formed; decoding, counting and both boundary
 * searches rest on it, so they agree on where characters start. A byte that starts no sequence
 * counts as one character, which keeps the scans moving over malformed text.
 */
#include "platform/core/UTF8.h"

int UTF8LeadLength(UInt8 b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 1;
}

int UTF8SequenceLength(const UInt8* p, const UInt8* end) {
    if (p >= end) return 0;
    UInt8 b = p[0];
    if (b < 0x80) return 1;
    int n = UTF8LeadLength(b);
    // ASCII has already returned, so n is 1 here only for bytes that cannot lead: 80 to C1 and F5
    // to FF.
    if (n == 1 || end - p < n) return 0;
    // The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
    UInt8 lo = 0x80, hi = 0xBF;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
    if (p[1] < lo || p[1] > hi) return 0;
    for (int i = 2; i < n; ++i)
        if (!UTF8IsContinuation(p[i])) return 0;
    return n;
}

int UTF8Decode(const UInt8* p, const UInt8* end, UInt32& cp) {
    int n = UTF8SequenceLength(p, end);
    switch (n) {
        case 1:
            cp = p[0];
            break;
        case 2:
            cp = (UInt32(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
            break;
        case 3:
            // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
            cp = (UInt32(p[0] & 0x0F) << 12) | (UInt32(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            break;
        case 4:
            cp = (UInt32(p[0] & 0x07) << 18) | (UInt32(p[1] & 0x3F) << 12) |
                 (UInt32(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            break;
        default:
            break;
    }
    return n;
}

int UTF8Encode(UInt32 cp, UInt8* out) {
    if (cp < 0x80) {
        out[0] = UInt8(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = UInt8(0xC0 | (cp >> 6));
        out[1] = UInt8(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    if (cp < 0x10000) {
        out[0] = UInt8(0xE0 | (cp >> 12));
        out[1] = UInt8(0x80 | ((cp >> 6) & 0x3F));
        out[2] = UInt8(0x80 | (cp & 0x3F));
        return 3;
    }
    if (cp > 0x10FFFF) return 0;
    out[0] = UInt8(0xF0 | (cp >> 18));
    out[1] = UInt8(0x80 | ((cp >> 12) & 0x3F));
    out[2] = UInt8(0x80 | ((cp >> 6) & 0x3F));
    out[3] = UInt8(0x80 | (cp & 0x3F));
    return 4;
}

std::vector<UInt32> UTF8ShownCharacters(const UInt8* p, size_t n) {
    std::vector<UInt32> out;
    const UInt8* end = p + n;
    while (p < end) {
        UInt32 cp = 0;
        const int size = UTF8Decode(p, end, cp);
        out.push_back(size ? cp : *p);
        p += size ? size : 1;
    }
    return out;
}

size_t UTF8CountChars(const UInt8* p, size_t n) {
    size_t count = 0;
    const UInt8* end = p + n;
    while (p < end) {
        p += UTF8CharSize(p, end);
        ++count;
    }
    return count;
}

size_t UTF8BoundaryAtOrBelow(const UInt8* p, size_t n, size_t limit) {
    if (limit >= n) return n;
    // A character that crosses limit started at most three bytes before it.
    size_t from = limit > 3 ? limit - 3 : 0;
    // For the bytes 41 E2 82 AC and limit 3, i = 0 is a single byte, then i = 1 has length 3 and
    // reaches 4, so the cut moves back to 1.
    for (size_t i = from; i < limit; ++i) {
        int len = UTF8SequenceLength(p + i, p + n);
        if (len > 1 && i + size_t(len) > limit) return i;
    }
    return limit;
}

size_t UTF8PreviousBoundary(const UInt8* p, size_t pos) {
    // The window ends at pos, so a match must fill exactly k bytes; a sequence that stops earlier
    // is passed over, and with no match the last byte stands alone.
    for (size_t k = 2; k <= 4 && k <= pos; ++k)
        if (UTF8SequenceLength(p + pos - k, p + pos) == int(k)) return pos - k;
    return pos - 1;
}
