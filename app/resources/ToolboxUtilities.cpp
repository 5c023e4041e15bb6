/*
 * Small helpers for Pascal and C strings, number texts, colours, rounding, events and the system
 * version. Most work in place on buffers the caller provides and must size. Number texts are
 * printed with a full stop, then given the user's separator and stripped of padding. The separator
 * is fetched once and kept, while the system version stays 0 until GetMacOSVersion is called.
 */
#include "app/resources/ToolboxUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/KVCharacters.h"
#include "core/KVRandom.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PascalStrings.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRegions.h"
#include "platform/qd/QDText.h"
#include "platform/resources/Resources.h"
#include "platform/system/Gestalt.h"

// 0 means not looked up yet.
char decimal_point = 0;
long MacOsVersion = 0;
bool systemX = false;


// ---- Pascal strings ----

void pstrcpy(unsigned char* dst, const unsigned char* src) {
    // A null source empties the destination. Otherwise length byte and text are copied whole, so
    // `dst` needs src[0] + 1 bytes; the two may overlap.
    if (!dst) return;
    if (!src) {
        dst[0] = 0;
        return;
    }
    std::memmove(dst, src, size_t(src[0]) + 1);
}

void safe_pstrcpy(unsigned char* dst, const unsigned char* src) { pstrcpy(dst, src); }

namespace {

// Appends at most what keeps the string within its 256-byte buffer; the length byte gets
// `limit` when the sum reaches 255.
void append_pascal(unsigned char* dst, const unsigned char* src, size_t limit) {
    if (!dst || !src) return;
    // With 250 bytes present and 20 to add, 5 are copied and the sum is 255: pstrcat stores that
    // length, safe_pstrcat stores 254 and leaves the last byte uncounted.
    const size_t n = std::min<size_t>(src[0], 255 - size_t(dst[0]));
    std::memmove(dst + 1 + dst[0], src + 1, n);
    const size_t sum = size_t(dst[0]) + n;
    dst[0] = UInt8(sum == 255 ? limit : sum);
}

// `dst` needs `most` + 1 bytes: 32 for p31strcpy and 33 for p32strcpy. A null source gives an
// empty string.
void copy_at_most(unsigned char* dst, const unsigned char* src, size_t most) {
    if (!dst) return;
    const size_t n = src ? std::min<size_t>(src[0], most) : 0;
    if (n) std::memmove(dst + 1, src + 1, n);
    dst[0] = UInt8(n);
}

}  // namespace

void pstrcat(unsigned char* dst, const unsigned char* src) { append_pascal(dst, src, 255); }
void safe_pstrcat(unsigned char* dst, const unsigned char* src) { append_pascal(dst, src, 254); }
void p31strcpy(unsigned char* dst, const unsigned char* src) { copy_at_most(dst, src, 31); }
void p32strcpy(unsigned char* dst, const unsigned char* src) { copy_at_most(dst, src, 32); }

bool pcomp(const unsigned char* a, const unsigned char* b) {
    // Two null pointers count as equal, a null and a string do not.
    if (!a || !b) return a == b;
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// Needs no extra room: the text moves down over the length byte and the terminator takes the place
// of its last byte.
char* ToCstr(unsigned char* p) {
    const size_t n = p[0];
    std::memmove(p, p + 1, n);
    p[n] = 0;
    return reinterpret_cast<char*>(p);
}

// The reverse of ToCstr: the text moves up by one over its terminator. Anything past 255 bytes is
// dropped.
unsigned char* ToPstr(char* s) {
    const size_t n = std::min<size_t>(std::strlen(s), 255);
    std::memmove(s + 1, s, n);
    s[0] = char(n);
    return reinterpret_cast<unsigned char*>(s);
}

// Returns true when the text was shortened. The result can take more bytes than before: ten ASCII
// letters losing one become 9 + 3 = 12, so the buffer needs spare room. As one character always
// stays, a very small width can still be exceeded.
bool limit_length(unsigned char* p, short width) {
    if (!p || StringWidth(p) <= width) return false;
    // The system text is multi-byte: whole characters are dropped and its own ellipsis added.
    static const char kEllipsis[] = "\xE2\x80\xA6";
    const short room = short(width - TextWidth(kEllipsis, 0, 3));
    const char* text = reinterpret_cast<const char*>(p + 1);
    const char* end = text + p[0];
    while (end > text) {
        const char* prev = KVGetCharPrev(text, end, 1);
        if (prev == text) break;  // one character always stays
        end = prev;
        if (TextWidth(text, 0, short(end - text)) <= room) break;
    }
    size_t n = size_t(end - text);
    // Keeps text and ellipsis together within the 255 that the length byte can hold.
    n = std::min<size_t>(n, 255 - 3);
    std::memcpy(p + 1 + n, kEllipsis, 3);
    p[0] = UInt8(n + 3);
    return true;
}

// ---- C strings ----

void strtac(char* dst, const char* src) { strntac(dst, src, std::strlen(src)); }

// Puts the first `n` bytes of `src` in front of `dst`: "bar" with "foo" and 2 becomes "fobar".
// `dst` must hold both, and `src` must lie outside it, as it is read after the move.
void strntac(char* dst, const char* src, size_t n) {
    n = std::min(n, std::strlen(src));
    std::memmove(dst + n, dst, std::strlen(dst) + 1);
    std::memcpy(dst, src, n);
}

void remove_blanks(char* s) {
    size_t i = 0;
    while (s[i] == ' ') ++i;
    if (i) std::memmove(s, s + i, std::strlen(s + i) + 1);
}

char get_decimal_point() {
    if (decimal_point) return decimal_point;
    // The fallback is set first, so it stands when the resource is absent or begins with a zero
    // byte, and the lookup is not repeated.
    decimal_point = '.';
    if (Handle h = GetResource(FOUR_CHAR_CODE("itl0"), 0)) {
        if (GetHandleSize(h) > 0 && (*h)[0]) decimal_point = (*h)[0];
        ReleaseResource(h);
    }
    return decimal_point;
}

void fix_decimal(char* s) {
    const char sep = get_decimal_point();
    for (; *s; ++s)
        if (*s == '.') *s = sep;
}

// Meant for text with a decimal part: "2.50" becomes "2.5" and "2.00" becomes "2", but "100" would
// become "1". Call fix_decimal first, because the separator is compared with the user's.
void remove_trailing_zeros(char* s) {
    size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == '0') s[--n] = 0;
    if (n > 1 && s[n - 1] == get_decimal_point()) s[--n] = 0;
}

// ---- Number texts ----

void long_itext(char* out, long value) {
    std::snprintf(out, 256, "%ld", value);
    remove_blanks(out);
}

void short_itext(char* out, short value) {
    std::snprintf(out, 256, "%d", value);
    remove_blanks(out);
}

void float_itext(char* out, float value, short decimals) {
    char format[16];
    // The doubled percent sign survives as one, so 2 decimals give the format "%7.2f". The padding
    // to 7 places is removed again below.
    std::snprintf(format, sizeof format, "%%7.%df", int(decimals));
    std::snprintf(out, 256, format, double(value));
    fix_decimal(out);
    remove_blanks(out);
}

void double_itext_prec(char* out, double value, short decimals) {
    char format[16];
    std::snprintf(format, sizeof format, "%%10.%df", int(decimals));
    std::snprintf(out, 256, format, value);
    fix_decimal(out);
    remove_blanks(out);
}

void double_itext(char* out, double value) {
    std::snprintf(out, 256, "%7.1f", value);
    fix_decimal(out);
    remove_blanks(out);
}

void float_percent_to_cstring_trimmed(float value, char* out, bool percent) {
    if (value < 1000) {
        // 12.5 prints as "12.50" and ends as "12.5"; 250 prints as "250.0" and ends as "250".
        std::snprintf(out, 64, value >= 100 ? "%3.1f" : "%2.2f", double(value));
        fix_decimal(out);
        remove_trailing_zeros(out);
    } else {
        // No decimals from 1000 up, and so no trimming, which would eat the zeros of a whole
        // number.
        std::snprintf(out, 64, "%4.0f", double(value));
    }
    if (percent) std::strcat(out, "%");
}

void percent_to_pstring_trimmed(short value, unsigned char* out, bool percent) {
    char text[16];
    std::snprintf(text, sizeof text, percent ? "%d%%" : "%d", int(value));
    c2pstrcpy(out, text);
}

// Unlike the trimmed form this keeps a width of three, so 7 gives two blanks before "7%".
void percent_to_pstring(short value, unsigned char* out, bool percent) {
    char text[16];
    std::snprintf(text, sizeof text, percent ? "%3d%%" : "%3d", int(value));
    c2pstrcpy(out, text);
}

// ---- Colours, rounding, random ----


void make_RGBColor(RGBColor* out, UInt32 packed) {
    // Multiplying by 257 repeats the byte in both halves, so 0x80 becomes 0x8080 and 0xFF reaches
    // the full 0xFFFF. The top 8 bits of `packed` are ignored.
    out->red = UInt16(((packed >> 16) & 0xFF) * 257);
    out->green = UInt16(((packed >> 8) & 0xFF) * 257);
    out->blue = UInt16((packed & 0xFF) * 257);
}

short set_draw_color(UInt32 packed) {
    RGBColor c;
    make_RGBColor(&c, packed);
    RGBForeColor(&c);
    return 0;
}

void set_back_color(UInt32 packed) {
    RGBColor c;
    make_RGBColor(&c, packed);
    RGBBackColor(&c);
}

// Exact halves go toward zero: 2.5 gives 2 and -2.5 gives -2, while 2.6 gives 3. iround differs,
// taking 2.5 to 3.
long drnd(double x) {
    const double r = std::round(x);  // halves away from zero
    if (std::fabs(r - x) == 0.5) return long(std::trunc(x));
    return long(r);
}

short iround(float x) { return short(std::lround(x)); }

Fixed ConcFixRand() {
    long sum = 0;
    for (int i = 0; i < 3; ++i) sum += long((KVRandom() >> 15) & 0xFFFF);
    // The mean of three 16-bit values gathers around 32768, so its doubled distance from there
    // gathers near 0. The range is 0 to 65536, which is 0.0 to 1.0 as Fixed.
    return Fixed(std::labs(sum / 3 - 32768) * 2);
}

void fillshort(short* buffer, UInt16 count, short value) {
    UInt16 i = 0;
    // Whole 16-byte blocks from the first aligned position; an odd start stays on single stores.
    if ((reinterpret_cast<std::uintptr_t>(buffer) & 1) == 0) {
        while (i < count && (reinterpret_cast<std::uintptr_t>(buffer + i) & 15) != 0)
            buffer[i++] = value;
        short block[8];
        std::fill(block, block + 8, value);
        for (; i + 8 <= count; i += 8) std::memcpy(buffer + i, block, sizeof block);
    }
    // Stores the remaining values, or all of them after an odd start; memcpy allows the unaligned
    // address.
    for (; i < count; ++i) std::memcpy(buffer + i, &value, sizeof value);
}

// ---- Events and system ----

Boolean GetModalEvent(EventMask mask, EventRecord* event, UInt32 sleep) {
    // Made on the first call and reused by later ones.
    static RgnHandle mouse_region = NewRgn();
    Point where;
    GetGlobalMouse(&where);
    // The region is the single pixel under the mouse, so any movement ends the wait before `sleep`
    // runs out. The resulting mouse-moved event is then turned into a null event, and callers
    // handle it as idle time.
    SetRectRgn(mouse_region, where.h, where.v, short(where.h + 1), short(where.v + 1));
    const Boolean got = WaitNextEvent(mask, event, sleep, mouse_region);
    if (event->what == osEvt && ((event->message >> 24) & 0xFF) == mouseMovedMessage) {
        event->what = nullEvent;
        event->message = 0;
    }
    return got;
}

void DestroyResourceAndHandle(Handle handle) {
    if (handle) RemoveResource(handle);
}

void GetMacOSVersion() {
    long version = 0;
    // On failure the version is 0, so systemX becomes false and version tests fail.
    if (Gestalt(gestaltSystemVersion, &version) != noErr) version = 0;
    MacOsVersion = version;
    systemX = version >= 0x1000;
}

bool test_abort() {
    // The flag is only ever set here, so after one cancel each later call returns true until other
    // code clears it.
    if (CheckEventQueueForUserCancel()) aborted = true;
    return aborted;
}
