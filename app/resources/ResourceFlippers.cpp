/*
 * Turns resource records in place between the byte order of the files and native order, with one
 * layout per resource type. The installed callback hands type, size and data to flip_resource, and
 * ByteSwapper reaches the same function by a place in the type table. From there convert picks the
 * layout and works through the checked helpers of Flip. Reversing a field twice restores it, so
 * the same layouts serve reading and writing, as long as each count or kind that steers them is
 * taken in native order both ways. Types without a layout pass unchanged.
 */
#include "app/resources/ResourceFlippers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/resources/EndianFlippers.h"

// The order matters, because ByteSwapper takes a place in this table: a type put in the middle
// would shift those after it. The closing 0 ends the loops over it. A type may stand here without
// a case in convert, and its data is then left as it is.
const OSType gl_AppResType[] = {
    FOUR_CHAR_CODE("nrct"), FOUR_CHAR_CODE("SLDS"), FOUR_CHAR_CODE("FSKT"), FOUR_CHAR_CODE("FSVG"),
    FOUR_CHAR_CODE("FSPG"), FOUR_CHAR_CODE("PLOC"), FOUR_CHAR_CODE("LMVP"), FOUR_CHAR_CODE("NEWP"),
    FOUR_CHAR_CODE("PGIN"), FOUR_CHAR_CODE("ARPL"), FOUR_CHAR_CODE("PBDF"), FOUR_CHAR_CODE("RECS"),
    FOUR_CHAR_CODE("RECC"), FOUR_CHAR_CODE("ENCV"), FOUR_CHAR_CODE("SCRE"), FOUR_CHAR_CODE("FHUF"),
    FOUR_CHAR_CODE("FENC"), FOUR_CHAR_CODE("PST2"), FOUR_CHAR_CODE("LITP"), FOUR_CHAR_CODE("LITE"),
    FOUR_CHAR_CODE("BLKS"), FOUR_CHAR_CODE("BLKC"), FOUR_CHAR_CODE("BIWP"), FOUR_CHAR_CODE("FSEP"),
    FOUR_CHAR_CODE("FSMX"), FOUR_CHAR_CODE("SVSF"), FOUR_CHAR_CODE("ANNO"), FOUR_CHAR_CODE("FLOT"),
    FOUR_CHAR_CODE("FLO2"), FOUR_CHAR_CODE("IPAR"), FOUR_CHAR_CODE("ITEM"), FOUR_CHAR_CODE("PCOL"),
    FOUR_CHAR_CODE("EMAP"), FOUR_CHAR_CODE("PPIC"), FOUR_CHAR_CODE("L3BS"), FOUR_CHAR_CODE("L3BB"),
    FOUR_CHAR_CODE("L3PC"), FOUR_CHAR_CODE("L3P8"), FOUR_CHAR_CODE("X3IN"), FOUR_CHAR_CODE("FSBI"),
    FOUR_CHAR_CODE("FSPI"), FOUR_CHAR_CODE("FSRI"), FOUR_CHAR_CODE("SESP"), FOUR_CHAR_CODE("FSRA"),
    FOUR_CHAR_CODE("L3BP"), FOUR_CHAR_CODE("NOTE"), FOUR_CHAR_CODE("L3PA"), FOUR_CHAR_CODE("SCDA"),
    FOUR_CHAR_CODE("WEAV"), FOUR_CHAR_CODE("FSWI"), FOUR_CHAR_CODE("SESP"), FOUR_CHAR_CODE("FSCM"),
    FOUR_CHAR_CODE("L3IN"), FOUR_CHAR_CODE("UNPR"), FOUR_CHAR_CODE("RULR"), FOUR_CHAR_CODE("GUID"),
    FOUR_CHAR_CODE("SHPF"), FOUR_CHAR_CODE("L5RE"), FOUR_CHAR_CODE("POBJ"), FOUR_CHAR_CODE("PGFL"),
    FOUR_CHAR_CODE("L5LB"), FOUR_CHAR_CODE("PFKY"), FOUR_CHAR_CODE("MASK"), FOUR_CHAR_CODE("INET"),
    FOUR_CHAR_CODE("PICH"), FOUR_CHAR_CODE("PLYT"), FOUR_CHAR_CODE("PGDF"), FOUR_CHAR_CODE("L6RD"),
    FOUR_CHAR_CODE("STRK"), FOUR_CHAR_CODE("BCVG"), FOUR_CHAR_CODE("TRSL"), FOUR_CHAR_CODE("BTST"),
    FOUR_CHAR_CODE("WCPS"), FOUR_CHAR_CODE("PGPS"), FOUR_CHAR_CODE("FSVE"), FOUR_CHAR_CODE("SKPS"),
    FOUR_CHAR_CODE("PSTS"), FOUR_CHAR_CODE("PRTS"), FOUR_CHAR_CODE("BLSE"), FOUR_CHAR_CODE("DDSS"),
    FOUR_CHAR_CODE("ThSz"), FOUR_CHAR_CODE("MRUB"), FOUR_CHAR_CODE("SCKD"), FOUR_CHAR_CODE("SCKT"),
    FOUR_CHAR_CODE("SCKS"), FOUR_CHAR_CODE("CBID"), FOUR_CHAR_CODE("ABOU"), FOUR_CHAR_CODE("SPLA"),
    FOUR_CHAR_CODE("WELC"), FOUR_CHAR_CODE("PDTA"), FOUR_CHAR_CODE("ENVM"), FOUR_CHAR_CODE("PICT"),
    FOUR_CHAR_CODE("SBBD"), FOUR_CHAR_CODE("SBBC"), FOUR_CHAR_CODE("LONG"), FOUR_CHAR_CODE("PNGf"),
    FOUR_CHAR_CODE("BMP "), FOUR_CHAR_CODE("SIZE"), FOUR_CHAR_CODE("RETP"), FOUR_CHAR_CODE("LIPR"),
    FOUR_CHAR_CODE("GRST"), FOUR_CHAR_CODE("GGPS"), FOUR_CHAR_CODE("LGPS"), FOUR_CHAR_CODE("UPPS"),
    FOUR_CHAR_CODE("PLIB"), FOUR_CHAR_CODE("SAPS"), FOUR_CHAR_CODE("TJPG"), 0,
};

int app_res_type_count() {
    int n = 0;
    while (gl_AppResType[n]) ++n;
    return n;
}

// The first match counts: SESP stands at 42 and 50 and is found at 42. An unlisted type gives -1,
// even FSFP, which convert does know.
int app_res_type_index(OSType type) {
    for (int i = 0; gl_AppResType[i]; ++i)
        if (gl_AppResType[i] == type) return i;
    return -1;
}

namespace {

// One conversion of a record of `len` bytes. Every field is converted only when it lies wholly
// inside the data, so a short or hostile record never leads outside it.
struct Flip {
    UInt8* d;
    UInt32 len;
    bool to_native;

    // Testing `at` first keeps len - at from wrapping below zero, and no sum is formed that could
    // overflow. In 10 bytes, a field of 4 at 8 fails because only 2 are left.
    bool fits(UInt32 at, UInt32 n) const { return at <= len && n <= len - at; }
    // A field that does not fit is skipped whole in both directions, so a cut-off record still
    // converts back to its own bytes.
    void rev(UInt32 at, UInt32 n) const {
        if (fits(at, n)) std::reverse(d + at, d + at + n);
    }
    void w(UInt32 at) const { rev(at, 2); }
    void l(UInt32 at) const { rev(at, 4); }
    void f(UInt32 at) const { rev(at, 4); }
    void dd(UInt32 at) const { rev(at, 8); }
    // Twelve bytes are reversed as one value, not as three of four bytes.
    void x(UInt32 at) const { rev(at, 12); }
    // The sides are turned one by one. Reversing the eight bytes together would also exchange the
    // sides.
    void r(UInt32 at) const {
        for (UInt32 i = 0; i < 4; ++i) w(at + 2 * i);
    }
    // A tail too short for a whole value is left alone: 7 bytes hold three turned values and one
    // untouched byte. L does the same in steps of four.
    void W(UInt32 at, UInt32 n) const {
        for (UInt32 i = 0; i + 2 <= n; i += 2) w(at + i);
    }
    void L(UInt32 at, UInt32 n) const {
        for (UInt32 i = 0; i + 4 <= n; i += 4) l(at + i);
    }
    void ws(std::initializer_list<UInt32> at) const {
        for (UInt32 a : at) w(a);
    }
    void ls(std::initializer_list<UInt32> at) const {
        for (UInt32 a : at) l(a);
    }
    void lrun(UInt32 at, UInt32 count) const {
        for (UInt32 i = 0; i < count; ++i) l(at + 4 * i);
    }
    void wrun(UInt32 at, UInt32 count) const {
        for (UInt32 i = 0; i < count; ++i) w(at + 2 * i);
    }
    void xrun(UInt32 at, UInt32 count) const {
        for (UInt32 i = 0; i < count; ++i) x(at + 12 * i);
    }
    // A 16-bit value of the data as it reads natively, whichever order it is in now.
    SInt16 native16(UInt32 at) const {
        // A value outside the data reads as 0, so a count taken from there starts no loop.
        if (!fits(at, 2)) return 0;
        // Copied out byte by byte because a field may lie at an unaligned address.
        UInt16 v;
        std::memcpy(&v, d + at, 2);
        return SInt16(to_native ? UInt16((v >> 8) | (v << 8)) : v);
    }
    UInt32 native32(UInt32 at) const {
        if (!fits(at, 4)) return 0;
        UInt32 v;
        std::memcpy(&v, d + at, 4);
        return to_native ? __builtin_bswap32(v) : v;
    }
    // A field that steers the rest: converted first when reading, read first when writing.
    UInt32 steer32(UInt32 at) const {
        // The value must be taken before l() turns the bytes. Afterwards, reading would swap it a
        // second time and writing would see it in file order.
        const UInt32 v = native32(at);
        l(at);
        return v;
    }
    SInt16 steer16(UInt32 at) const {
        const SInt16 v = native16(at);
        w(at);
        return v;
    }
    Rect steer_rect(UInt32 at) const {
        Rect rc;
        rc.top = native16(at);
        rc.left = native16(at + 2);
        rc.bottom = native16(at + 4);
        rc.right = native16(at + 6);
        // Turned only after all four sides have been read, as native16 expects the bytes still
        // unconverted.
        r(at);
        return rc;
    }
};

// Works out the pixel size from what follows the header, as no field gives it here. With 100
// pixels, 400 bytes or more are turned as 32-bit values, 200 to 399 as 16-bit ones, and fewer are
// left as bytes. The whole rest is turned, including what lies past the counted pixels. An empty
// or negative count changes nothing.
void pixels_after(const Flip& F, UInt32 at, long count) {
    if (F.len < at || count <= 0) return;
    const UInt64 rest = F.len - at;
    if (rest >= 4 * UInt64(count))
        F.L(at, UInt32(rest));
    else if (rest >= 2 * UInt64(count))
        F.W(at, UInt32(rest));
}

// The bounds come first, and their width times height is the pixel count: 0, 0, 10, 20 makes 200
// pixels starting at byte 8.
void picture(const Flip& F) {
    const Rect rc = F.steer_rect(0);
    pixels_after(F, 8, long(rc.right - rc.left) * long(rc.bottom - rc.top));
}

// Like picture, but the header is two 16-bit sizes, so the pixels start at byte 4.
void envm(const Flip& F) {
    const long a = F.steer16(0), b = F.steer16(2);
    pixels_after(F, 4, a * b);
}

// A 34-byte header holds the number of 492-byte records that follow. Data shorter than the header
// is left wholly unconverted.
void ploc(const Flip& F) {
    if (F.len < 34) return;
    F.w(0);
    const SInt16 n = F.steer16(2);
    F.r(4);
    F.r(12);
    F.w(20);
    F.r(22);
    F.w(32);
    // Either every counted record fits or none is touched: two need 34 + 984 = 1018 bytes. The
    // header stays converted in both cases.
    if (n <= 0 || F.len - 34 < UInt32(n) * 492) return;
    for (UInt32 k = 0; k < UInt32(n); ++k) {
        const UInt32 b = 34 + 492 * k;
        F.ws({b, b + 2, b + 4, b + 8});
        F.r(b + 10);
        // 47 entries of 10 bytes fill a record from 18 to 488. Bytes 4 and 5 of each entry are not
        // turned.
        for (UInt32 j = 0; j <= 46; ++j) {
            F.l(b + 18 + 10 * j);
            F.w(b + 24 + 10 * j);
            F.w(b + 26 + 10 * j);
        }
        F.ws({b + 488, b + 490});
    }
}

// A fixed layout. Gaps between the listed fields, such as bytes 150 to 153, keep their order, so
// an offset added here must not overlap a listed one, or its bytes would be turned twice.
void fsvg(const Flip& F) {
    F.w(0);
    F.lrun(2, 13);
    F.ws({54, 56});
    F.l(58);
    F.ws({62, 64});
    F.lrun(66, 10);
    F.ws({106, 108});
    F.l(110);
    F.ws({114, 116, 118});
    F.ls({120, 124, 128, 132});
    F.w(136);
    F.ls({138, 142, 146});
    F.ws({154, 156, 158});
    F.ls({162, 166});
    F.ws({170, 172, 176, 178});
    F.ls({182, 190});
    F.ws({194, 196});
    F.ls({202, 210, 214, 218});
    F.w(224);
    F.ls({226, 230, 234, 238, 274, 354, 418});
    F.ws({422, 424});
    F.ls({426, 442, 446});
    F.w(450);
}

void fsep(const Flip& F) {
    F.ws({0, 2});
    F.xrun(4, 8);
    F.wrun(100, 10);
    const UInt32 small[] = {478, 652, 826, 1000}, large[] = {1174, 1468, 1762, 2056};
    // A table is 42 bytes of head and then 12-byte values. With 11 values it takes 174 bytes, the
    // step between the small tables, and with 21 it takes 294, the step between the large ones.
    // Bytes 38 to 41 of the head are not turned.
    auto table = [&](UInt32 head, UInt32 values) {
        F.w(head);
        F.x(head + 2);
        F.x(head + 14);
        F.x(head + 26);
        F.xrun(head + 42, values);
    };
    for (UInt32 h : small) table(h, 11);
    for (UInt32 h : large) table(h, 21);
    F.wrun(2350, 1025);
}

void fsmx(const Flip& F) {
    F.w(0);
    const long n = F.steer16(2);
    F.x(68);
    F.x(80);
    F.xrun(92, 4);
    // Sixteen rows of three 12-byte values run from 204 up to 780, where the next run starts.
    for (UInt32 i = 0; i < 16; ++i) F.xrun(204 + 36 * i, 3);
    F.xrun(780, 12);
    F.ws({924, 926, 928, 930});
    F.x(932);
    if (n > 0) {
        // The entries form a cube of side n, each of four 16-bit values: n = 17 gives 4913
        // entries, or 39304 bytes. The product is 64-bit because it can pass 32 bits, and the loop
        // also stops at the end of the data whatever n claims.
        const UInt64 entries = UInt64(n) * n * n;
        for (UInt64 e = 0; e < entries && 1436 + 8 * e < F.len; ++e) F.W(UInt32(1436 + 8 * e), 8);
    }
}

void fsra(const Flip& F) {
    const SInt16 kind = F.native16(0);
    // The kind is compared in both byte orders, so a record holding 3 in either order gets the
    // same layout in both directions.
    const SInt16 other = SInt16(UInt16(kind) >> 8 | UInt16(kind) << 8);
    F.ws({0, 2, 4, 6});
    F.ls({8, 12, 16, 20, 24, 28});
    if (F.len < 32) return;
    if (kind == 3 || other == 3) {
        // After 32 bytes come c entries of 16 bytes and then c - 1 of 8, in all 24 + 24 * c. So 72
        // bytes give c = 2: entries at 32 and 48, and one short entry at 64.
        const UInt32 c = F.len >= 24 ? (F.len - 24) / 24 : 0;
        UInt32 at = 32;
        for (UInt32 i = 0; i < c; ++i, at += 16) {
            F.ws({at, at + 2});
            F.ls({at + 4, at + 8, at + 12});
        }
        for (UInt32 i = 0; i + 1 < c; ++i, at += 8) {
            F.ws({at, at + 2});
            F.l(at + 4);
        }
    } else {
        // Other kinds are 32-bit values from byte 32 to the end.
        F.L(32, F.len - 32);
    }
}

// Packed selection paths, walked as their reader walks them: the header, the offset table and
// each record's fields are turned, a record's name stays in its natural order. Data that is not
// a packed block is an older bare array of points, all 32-bit. A record that does not read as
// the reader would take it ends the walk; what lies past it stays as it is, both ways.
constexpr UInt32 kPackedCode = 0x46534B54;  // 'FSKT'
constexpr int kPackedDepth = 64;

// Converts one record and then its children, and gives in `end` the first byte after them all.
// Offsets count from the start of the data. A record must start at or after `min_start`, the end
// of the one before it, so no byte is turned twice and offsets cannot lead back in a loop. On
// false, `end` is not set and the fields turned so far stay turned. The tests use native values,
// so both directions stop at the same place.
bool packed_record(const Flip& F, UInt32 R, UInt32 min_start, int depth, UInt32* end) {
    if (depth > kPackedDepth || R < min_start || !F.fits(R, 12)) return false;
    const UInt32 P = F.steer32(R), points_at = F.steer32(R + 4), cword = F.steer32(R + 8);
    if (cword & 0x001F0000u) return false;
    const UInt32 C = cword & 0xFFFFu, children_at = R + 12;
    // Checked before the vector is sized. The count is at most 65535, so the product cannot
    // overflow.
    if (!F.fits(children_at, 4 * C)) return false;
    std::vector<UInt32> children(C);
    for (UInt32 i = 0; i < C; ++i) children[i] = F.steer32(children_at + 4 * i);
    if (points_at > F.len || points_at < children_at + 4 * C) return false;
    // The bound on the count keeps 8 * P, two 32-bit values a point, from overflowing.
    if (P > 32768 || !F.fits(points_at, 8 * P)) return false;
    const bool group = cword & 0x10000000u;
    if (group && P) return false;
    // The header takes 12 bytes and the child table 4 * C, so this asks for 16 more before the
    // points: the fixed part of an optional block. With two children the points must start at
    // least 36 bytes after the record.
    if (points_at - R >= 4 * C + 28) {
        const UInt32 G = children_at + 4 * C;
        F.lrun(G, 3);
        const UInt32 K = F.steer32(G + 12);
        if (K > 0x7FFF || (group && K)) return false;
        UInt32 at = G + 16;
        if (cword & 0x40000000u) {  // named: its Pascal string is bytes
            if (!F.fits(at, 1)) return false;
            // The length byte and the name are rounded up to a multiple of four: a name of 5
            // letters takes 6 bytes, padded to 8.
            const UInt32 n = (UInt32(F.d[at]) + 1 + 3) & ~3u;
            if (at + n > points_at) return false;
            at += n;
        }
        // Each of the K entries is seven 32-bit values, and they must end before the points begin.
        if (at + 28 * K > points_at) return false;
        F.lrun(at, 7 * K);
    }
    F.lrun(points_at, 2 * P);
    UInt32 next = points_at + 8 * P;
    // Children are taken in table order, each starting no earlier than the end of the one before,
    // whose own children are included.
    for (UInt32 child : children) {
        UInt32 child_end = 0;
        if (!packed_record(F, child, next, depth + 1, &child_end)) return false;
        next = child_end;
    }
    *end = next;
    return true;
}

void packed_paths(const Flip& F) {
    // The code is compared in native order, so the same data is recognised in both directions.
    // Data too short to hold it is handled as the bare array.
    if (!F.fits(0, 4) || F.native32(0) != kPackedCode) {
        F.L(0, F.len);
        return;
    }
    F.l(0);
    if (!F.fits(4, 4)) return;
    const UInt32 count = F.steer32(4);
    // The count is stored in 32 bits but must be a positive 16-bit number: 32767 passes, while 0,
    // 32768 and 65536 end the walk with the code and count already turned.
    if (count > 0xFFFF || SInt16(UInt16(count)) <= 0) return;
    const UInt32 N = UInt32(SInt16(UInt16(count)));
    if (!F.fits(8, 4 * N)) return;
    std::vector<UInt32> offsets(N);
    for (UInt32 i = 0; i < N; ++i) offsets[i] = F.steer32(8 + 4 * i);
    // The first record may not start before the end of the offset table: with three records that
    // is byte 20.
    UInt32 next = 8 + 4 * N;
    for (UInt32 at : offsets) {
        UInt32 end = 0;
        if (!packed_record(F, at, next, 1, &end)) return;
        next = end;
    }
}

void guid(const Flip& F) {
    // Kept as the files have it: the first guide's two positions are turned once per guide.
    for (UInt32 k = 0; k < F.len / 12; ++k) F.ls({2, 6});
}

// The count is always converted, so that memory holds it as the file gives it; the points are
// converted only when the size is exactly that of the count's points in one of the two layouts
// (eight or, in the older one, seven 32-bit values a point). A record whose count does not fit
// its size keeps that count in memory, where the stroke reader refuses it, and converts back to
// its own bytes.
void strk(const Flip& F) {
    if (F.len < 2) return;
    const SInt16 count = F.steer16(0);
    if (count < 0) return;
    const UInt32 n = UInt32(count);
    // With a count of 3, 98 bytes mean the 32-byte layout and 86 the 28-byte one. Any other size
    // gives 0, and the loop does not run.
    const UInt32 size = F.len == 2 + 32 * n ? 32 : F.len == 2 + 28 * n ? 28 : 0;
    for (UInt32 p = 0; size && p < n; ++p) F.lrun(2 + size * p, size / 4);
}

void pobj(const Flip& F) {
    // Both selectors are read before the next line turns their bytes. They choose which fields
    // from byte 74 on are turned. A pair without a branch gets just the four common fields.
    const SInt16 kind = F.native16(0), type = F.native16(2);
    F.ws({0, 2, 6, 8});
    if (kind == 0 && type == 0) {
        F.w(76);
        F.wrun(80, 7);
    } else if (kind == 1) {
        switch (type) {
        case 8: F.ls({76, 80, 84}); F.ws({88, 90, 92, 94}); break;
        case 11: F.ws({78, 80}); F.l(74); break;
        case 18: F.l(74); break;
        case 22: F.ws({74, 76, 78}); break;
        case 12: F.ws({76, 78}); break;
        case 23:
        case 24: F.ws({74, 76}); break;
        case 26: F.ws({74, 76, 78, 80, 82, 84, 86, 88}); break;
        case 27: F.ws({74, 76, 78, 80}); break;
        default: break;
        }
    } else if (kind == 3 && type == 2) {
        F.ws({74, 76, 78, 80, 82, 84, 88, 90, 92, 94, 96, 98, 100});
    }
}

// Offsets are bytes from the start of the record, and the helpers check each one, so cases need a
// length test only where they subtract from the length or choose a layout by it.
void convert(OSType type, const Flip& F) {
    switch (type) {
    case FOUR_CHAR_CODE("nrct"): case FOUR_CHAR_CODE("FHUF"):
        F.W(0, F.len); break;
    case FOUR_CHAR_CODE("FSKT"): packed_paths(F); break;
    case FOUR_CHAR_CODE("ITEM"): case FOUR_CHAR_CODE("BTST"):
    case FOUR_CHAR_CODE("ThSz"): case FOUR_CHAR_CODE("PDTA"): case FOUR_CHAR_CODE("SIZE"):
    case FOUR_CHAR_CODE("BMP "):
        F.L(0, F.len); break;
    case FOUR_CHAR_CODE("LONG"): case FOUR_CHAR_CODE("PCOL"): F.l(0); break;
    case FOUR_CHAR_CODE("SLDS"): F.ws({0, 2}); break;
    case FOUR_CHAR_CODE("PRTS"): case FOUR_CHAR_CODE("SCKS"): F.w(0); break;
    case FOUR_CHAR_CODE("PPIC"): F.W(0, 20); break;
    case FOUR_CHAR_CODE("PICT"): case FOUR_CHAR_CODE("BIWP"): case FOUR_CHAR_CODE("LITP"):
        F.ws({0, 2, 4, 6, 8}); break;
    case FOUR_CHAR_CODE("L3BS"): case FOUR_CHAR_CODE("L3P8"): F.r(0); break;
    case FOUR_CHAR_CODE("L3PC"): case FOUR_CHAR_CODE("L3BB"): case FOUR_CHAR_CODE("X3IN"):
    case FOUR_CHAR_CODE("FSBI"): case FOUR_CHAR_CODE("FSPI"): case FOUR_CHAR_CODE("FSRI"):
    case FOUR_CHAR_CODE("FSWI"): case FOUR_CHAR_CODE("SESP"): case FOUR_CHAR_CODE("PICH"):
    case FOUR_CHAR_CODE("RETP"):
        picture(F); break;
    case FOUR_CHAR_CODE("ENVM"): envm(F); break;
    // Old-style papers share the header; their pixels stay big-endian, as the loader reads them.
    case FOUR_CHAR_CODE("FSPG"): case FOUR_CHAR_CODE("FSFP"):
        F.ws({0, 2, 4, 6, 8}); F.ls({10, 14, 18}); break;
    case FOUR_CHAR_CODE("FSVG"): case FOUR_CHAR_CODE("BCVG"): fsvg(F); break;
    // A palette layout is an interface state record.
    case FOUR_CHAR_CODE("PLOC"): case FOUR_CHAR_CODE("PLYT"): ploc(F); break;
    case FOUR_CHAR_CODE("LMVP"):
        F.ws({2, 68, 648, 650, 690, 698, 706});
        F.ls({644, 664, 668, 672, 678, 682, 686, 692});
        F.f(656);
        F.f(700);
        break;
    case FOUR_CHAR_CODE("SHPF"): F.lrun(0, 12); F.ws({48, 50, 52, 54}); F.l(56); break;
    case FOUR_CHAR_CODE("NEWP"): F.ls({0, 4}); F.ws({8, 10}); F.l(12); F.w(16); F.l(18); break;
    // Whole 16-byte entries only: of 40 bytes the first 32 are turned.
    case FOUR_CHAR_CODE("ARPL"): F.L(0, F.len / 16 * 16); break;
    case FOUR_CHAR_CODE("ENCV"): {
        const SInt16 n = F.steer16(0);
        F.w(2);
        // Twenty-byte entries after a 4-byte header. A negative count runs no turn, and one too
        // large for the data just meets fields that do not fit.
        for (UInt32 k = 0; n > 0 && k < UInt32(n); ++k) {
            const UInt32 b = 4 + 20 * k;
            F.l(b + 8);
            F.ws({b + 12, b + 14});
        }
        break;
    }
    case FOUR_CHAR_CODE("FENC"):
        for (UInt32 b = 0; b + 16 <= F.len; b += 16) {
            F.ws({b + 2, b + 4, b + 6});
            F.ls({b + 8, b + 12});
        }
        break;
    case FOUR_CHAR_CODE("PST2"): F.w(0); if (F.len >= 2) F.lrun(2, (F.len - 2) / 4); break;
    case FOUR_CHAR_CODE("LITE"):
        F.ws({0, 2});
        F.lrun(4, 14);
        // The header ends at byte 60, followed by 80-byte entries of twenty values each. 230 bytes
        // hold two whole entries, so 40 values are turned and the last 10 bytes stay.
        if (F.len >= 60) F.lrun(60, (F.len - 60) / 80 * 20);
        break;
    case FOUR_CHAR_CODE("FSEP"): fsep(F); break;
    case FOUR_CHAR_CODE("FSMX"): fsmx(F); break;
    case FOUR_CHAR_CODE("ANNO"):
        // Only the first 8 bytes of each 40-byte entry are numbers to turn, and a partial last
        // entry is left alone.
        for (UInt32 b = 0; b + 40 <= F.len; b += 40) F.W(b, 8);
        break;
    case FOUR_CHAR_CODE("FLOT"): case FOUR_CHAR_CODE("FLO2"):
        F.ws({0, 2, 6});
        F.l(8);
        F.w(12);
        if (F.len > 14) F.W(14, F.len - 14);
        break;
    case FOUR_CHAR_CODE("IPAR"):
        F.ls({0, 4});
        F.ws({12, 16, 18});
        F.ls({20, 24});
        F.ws({28, 30});
        F.lrun(296, 10);
        F.l(336);
        F.w(346);
        break;
    case FOUR_CHAR_CODE("FSRA"): fsra(F); break;
    case FOUR_CHAR_CODE("L3BP"):
        F.ls({2, 6});
        F.ws({10, 12});
        // The steering value is a single byte, which reads the same in either order and so needs
        // no conversion. Unless it is 0, the data from byte 14 stays as it is.
        if (F.len > 14 && F.d[0] == 0) F.L(14, F.len - 14);
        break;
    case FOUR_CHAR_CODE("SCDA"): F.wrun(0, 8); if (F.len > 16) F.L(16, F.len - 16); break;
    case FOUR_CHAR_CODE("WEAV"):
        F.wrun(0, 6);
        F.ws({4108, 4110});
        F.l(5136);
        F.lrun(5396, 256);
        break;
    case FOUR_CHAR_CODE("FSCM"): {
        const SInt16 n = F.steer16(0);
        for (UInt32 k = 0; n > 0 && k < UInt32(n); ++k) {
            // Entries of 46 bytes follow the 2-byte count, so the second one starts at byte 48.
            const UInt32 b = 2 + 46 * k;
            F.ls({b, b + 4});
            F.ws({b + 10, b + 12});
        }
        break;
    }
    case FOUR_CHAR_CODE("L3IN"): F.ws({0, 2, 4, 6, 8, 10}); F.ls({12, 16}); break;
    case FOUR_CHAR_CODE("RULR"): F.w(2); F.ls({4, 8}); break;
    case FOUR_CHAR_CODE("GUID"): guid(F); break;
    case FOUR_CHAR_CODE("L5RE"): {
        const SInt16 n = F.steer16(0);
        F.w(2);
        // In each 42-byte entry after the 4-byte header, the six values at bytes 10 to 33 are
        // turned.
        for (UInt32 k = 0; n > 0 && k < UInt32(n); ++k) F.lrun(4 + 42 * k + 10, 6);
        break;
    }
    case FOUR_CHAR_CODE("POBJ"): pobj(F); break;
    case FOUR_CHAR_CODE("PGFL"): F.l(34); F.r(38); F.l(46); break;
    // Bytes 4 to 7 are taken as one 32-bit field: converting twice gives the bytes back.
    case FOUR_CHAR_CODE("L5LB"): F.ls({0, 4}); break;
    case FOUR_CHAR_CODE("MASK"): F.w(2); F.l(4); break;
    case FOUR_CHAR_CODE("STRK"): strk(F); break;
    case FOUR_CHAR_CODE("WCPS"): F.ws({2, 4, 6}); F.ls({8, 12, 16, 20}); break;
    case FOUR_CHAR_CODE("PGPS"): F.lrun(0, 9); break;
    case FOUR_CHAR_CODE("SKPS"): F.lrun(0, 5); break;
    case FOUR_CHAR_CODE("PSTS"): F.ws({0, 2, 4, 6, 8}); F.l(12); break;
    case FOUR_CHAR_CODE("BLSE"):
        // Only the 240-byte settings record: the palette arrangements kept under the same type
        // are stored as they are.
        if (F.len != 240) break;
        F.ws({0, 4});
        F.f(8);
        F.r(12);
        F.ws({20, 24});
        for (UInt32 i = 0; i < 20; ++i) F.w(28 + 4 * i);
        F.w(108);
        break;
    case FOUR_CHAR_CODE("DDSS"): F.l(0); F.r(4); break;
    case FOUR_CHAR_CODE("SCKT"):
    case FOUR_CHAR_CODE("SCKD"):
        for (UInt32 b = 0; b + 68 <= F.len; b += 68) F.l(b + 64);
        // Each 68-byte entry has one number, in its last four bytes.
        break;
    case FOUR_CHAR_CODE("LIPR"):
        for (UInt32 i = 0; i < 8; ++i) F.f(4 * i);
        F.ws({32, 34, 36});
        F.l(40);
        F.ws({44, 46, 48});
        break;
    case FOUR_CHAR_CODE("GRST"):
        for (UInt32 i = 0; i < 5; ++i) F.f(4 * i);
        F.ls({20, 24});
        F.ws({28, 30, 32, 34, 38, 40, 42, 44, 50});
        F.ls({52, 56});
        F.w(60);
        F.l(64);
        break;
    case FOUR_CHAR_CODE("GGPS"):
        F.dd(2);
        F.dd(10);
        F.ls({20, 26, 32});
        F.dd(36);
        F.dd(44);
        F.ws({52, 54});
        break;
    case FOUR_CHAR_CODE("LGPS"):
        F.ws({2, 4});
        for (UInt32 a : {8u, 16u, 24u, 32u, 40u}) F.dd(a);
        F.ls({50, 56});
        F.w(60);
        break;
    case FOUR_CHAR_CODE("UPPS"):
        for (UInt32 a : {0u, 8u, 16u, 24u, 32u, 40u}) F.dd(a);
        break;
    default: break;  // bytes only
    }
}

}  // namespace

// Converts in place, and `toNative` must match the state the data is in: nothing in the data
// records its order, so a second call with the same direction would undo or garble the first. Null
// or empty data is left alone.
void flip_resource(bool toNative, OSType type, UInt32 size, void* data) {
    if (!data || !size) return;
    convert(type, Flip{static_cast<UInt8*>(data), size, toNative});
}

// Returns true even for an index outside the table, when the data is untouched, so the result does
// not tell whether anything was converted.
bool ByteSwapper(bool toNative, short index, UInt32 size, void* data) {
    if (index >= 0 && index < app_res_type_count()) flip_resource(toNative, gl_AppResType[index], size, data);
    return true;
}

OSStatus MyCoreEndianFlipProc(OSType, OSType type, SInt16, void* data, UInt32 size,
                              Boolean currentlyNative, void*) {
    // The system says how the data is now, while flip_resource wants the direction to go: data
    // that is currently native is about to be written and leaves native order.
    flip_resource(!currentlyNative, type, size, data);
    return 0;
}

// Must run before the resources are read, since the system converts only types that have a flipper
// installed when it loads them.
void InstallFlippers() {
    for (int i = 0; gl_AppResType[i]; ++i)
        CoreEndianInstallFlipper(kCoreEndianResourceManagerDomain, gl_AppResType[i],
                                 MyCoreEndianFlipProc, nullptr);
    // Old-style papers are read through the new ones' header conversion.
    CoreEndianInstallFlipper(kCoreEndianResourceManagerDomain, FOUR_CHAR_CODE("FSFP"),
                             MyCoreEndianFlipProc, nullptr);
}
