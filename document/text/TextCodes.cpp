/*
 * Turns UTF-8 bytes into code points and back by masking and shifting, one character per call and
 * with no shared state. The reader and both output functions fall back on the same replacement
 * code, and CharByteCount applies AppendChar's limits, so a caller can compare its answer with the
 * room left before writing a character.
 */
#include "document/text/TextCodes.h"

namespace {

constexpr UInt32 kReplacement = 0xFFFD;

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

UInt32 GetNextChar(const char*& p) {
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const unsigned char c = s[0];
    if (c == 0) return 0;
    int n = 0;
    UInt32 code = 0, least = 0;
    if (c < 0x80) {
        p += 1;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        n = 1, code = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 2, code = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 3, code = c & 0x07, least = 0x10000;
    } else {
        p += 1;
        return kReplacement;
    }
    // Each continuation byte is checked before the next is read, so a string cut short ends at
    // its terminator.
    for (int i = 1; i <= n; ++i) {
        if (!continuation(s[i])) {
            p += 1;
            return kReplacement;
        }
        // Six payload bits come in at a time: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
        code = (code << 6) | (s[i] & 0x3F);
    }
    p += n + 1;
    // An overlong form is refused: C0 80 decodes to 0, below its least of 0x80, and would
    // otherwise look like the end of the string. By now p has passed the whole sequence.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return kReplacement;
    return code;
}

size_t CharByteCount(UInt32 code) {
    if (code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) code = kReplacement;
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

void AppendChar(char*& p, UInt32 code) {
    if (code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) code = kReplacement;
    auto put = [&p](UInt32 b) { *p++ = char(b); };
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0 | (code >> 6));
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        put(0xE0 | (code >> 12));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    } else {
        put(0xF0 | (code >> 18));
        put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    }
}
