/*
 * Supplies glyph outlines in two ways: by replaying a system font's curves through caller
 * callbacks, and by decoding TrueType data held in a Handle. For the second way, GetOutline maps a
 * character to a glyph through the cmap, then Decode reads metrics and points and stores them in
 * the handles of a GlyphOutline as Fixed fractions of the em, with y pointing down.
 * InitGlyphOutline must run first, since Decode refuses an outline with null handles, and
 * KillGlyphOutline frees them. The table readers share one bounded view type, so truncated data
 * ends in an error code or an empty result. Moving and scaling then change the stored points in
 * place.
 */
#include "core/fonts/GlyphOutline.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "core/FixedMath.h"
#include "core/fonts/MacFonts.h"
#include "core/fonts/OutlineAdapter.h"
#include "core/fonts/TypeManager.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacErrors.h"
#include "platform/core/MacMemory.h"
#include "platform/fonts/PlatformFonts.h"

// ---- outlines of the system's fonts

KVErr SysDepBuildOutline(unsigned short character, const TKVFont& font, KVMoveToProc moveTo,
                         KVLineToProc lineTo, KVQuadToProc quadTo, KVCubicToProc cubicTo,
                         KVClosePathProc close, TKVCharacterMetrics& metrics, void* data) {
    // ATSUI fonts are handled whatever their curve type, ATM fonts only when cubic; every other
    // combination reports kKVErrFontOutline without calling a callback.
    if (font.GetFontImp() == kKVFontImpATSUI)
        return BuildATSUIOutline(character, font, moveTo, lineTo, quadTo, cubicTo, close, metrics,
                                 data);
    if (font.GetFontImp() == kKVFontImpATM && font.GetFontType() == kKVFontCubic)
        return BuildATMOutline(character, font, moveTo, lineTo, quadTo, cubicTo, close, metrics,
                               data);
    return kKVErrFontOutline;
}

KVErr BuildATSUIOutline(unsigned short character, const TKVFont& font, KVMoveToProc moveTo,
                        KVLineToProc lineTo, KVQuadToProc quadTo, KVCubicToProc cubicTo,
                        KVClosePathProc close, TKVCharacterMetrics& metrics, void* data) {
    // The face record is needed for its outline kind, while the opened font does the drawing. Only
    // the low 8 bits of the Mac style take part in the lookup.
    const PlatformFontFace* face = PlatformFaceForStyle(
        font.GetFontNum(), short(KVFontStyle2MacStyle(font.GetFontStyle()) & 0xFF));
    const PlatformFont* opened = face ? OpenFaceOf(font) : nullptr;
    if (!opened) return kKVErrFontFaceMissing;
    float size = font.GetSize();
    // Written as a negated comparison so that a NaN size is refused along with zero and negative
    // ones.
    if (!(size > 0)) return kKVErrFontOutline;
    short curve = face->outline == kOutlineCubic       ? kKVCurveCubic
                  : face->outline == kOutlineQuadratic ? kKVCurveQuadratic
                                                       : 0;
    if (curve == 0) return kKVErrFontOutline;
    OutlineAdapter a{moveTo, lineTo, quadTo, cubicTo, close, data, curve};
    // The sink's functions receive the address of the adapter as their context. The adapter lives
    // on this stack frame, so it serves only for the duration of the Outline call.
    PlatformOutlineSink sink = {OutlineAdapter::Move, OutlineAdapter::Line, OutlineAdapter::Quad,
                                OutlineAdapter::Cubic, OutlineAdapter::Close};
    PlatformGlyphMetrics m;
    long r = opened->Outline(character, size, sink, &a, m);
    // On failure metrics keeps its old values, but callbacks may already have run.
    if (r != 0) return kKVErrFontOutline;
    metrics.sideBearing = m.sideBearing;
    metrics.advanceX = m.advanceX;
    metrics.advanceY = m.advanceY;
    return kKVNoErr;
}

// ---- sfnt data

namespace {

// Bounded big-endian reads of a byte range.
class Bytes {
public:
    Bytes() = default;
    // A null pointer forces the length to 0, so every read of at least one byte fails.
    Bytes(const UInt8* p, size_t n) : mP(p), mN(p ? n : 0) {}
    // The view points straight into the relocatable block and owns nothing. Resizing, moving or
    // disposing of the handle leaves the view dangling, so no such call may come between making a
    // view and its last read.
    explicit Bytes(Handle h) {
        if (h && *h) {
            mP = reinterpret_cast<const UInt8*>(*h);
            mN = size_t(GetHandleSize(h));
        }
    }
    size_t Size() const { return mN; }
    const UInt8* Data() const { return mP; }
    // Subtracting after the first test keeps the sum at + n from wrapping. With 10 bytes, a read
    // of 4 at offset 8 compares 4 with 2 and fails.
    bool Has(size_t at, size_t n) const { return at <= mN && n <= mN - at; }
    bool U8(size_t at, UInt8& v) const {
        if (!Has(at, 1)) return false;
        v = mP[at];
        return true;
    }
    bool U16(size_t at, UInt16& v) const {
        if (!Has(at, 2)) return false;
        v = ReadBigEndian16(mP + at);
        return true;
    }
    bool S16(size_t at, SInt16& v) const {
        UInt16 u;
        if (!U16(at, u)) return false;
        v = SInt16(u);
        return true;
    }
    bool U32(size_t at, UInt32& v) const {
        if (!Has(at, 4)) return false;
        v = ReadBigEndian32(mP + at);
        return true;
    }
    // A range that does not fit gives a view with null Data, which callers test for; a fitting
    // range of length 0 keeps a non-null pointer.
    Bytes Sub(size_t at, size_t n) const { return Has(at, n) ? Bytes(mP + at, n) : Bytes(); }

private:
    const UInt8* mP = nullptr;
    size_t mN = 0;
};

// Walks the table directory, whose 16-byte records (tag, checksum, offset, length) start at byte
// 12; record 2 is therefore at 44. The first record with the tag decides the result, and info is
// written only on success.
bool FindTable(const Bytes& sfnt, UInt32 tag, FontTableInfo& info) {
    UInt16 count;
    if (!sfnt.U16(4, count)) return false;
    for (UInt32 i = 0; i < count; ++i) {
        size_t at = 12 + size_t(i) * 16;
        UInt32 t, sum, off, len;
        if (!sfnt.U32(at, t) || !sfnt.U32(at + 4, sum) || !sfnt.U32(at + 8, off) ||
            !sfnt.U32(at + 12, len))
            return false;
        if (t != tag) continue;
        if (!sfnt.Has(off, len)) return false;  // a table that is not all there is not used
        info = FontTableInfo{off, len, sum};
        return true;
    }
    return false;
}

Bytes Table(const Bytes& sfnt, UInt32 tag) {
    FontTableInfo info;
    return FindTable(sfnt, tag, info) ? sfnt.Sub(info.offset, info.length) : Bytes();
}

constexpr UInt32 kHead = FOUR_CHAR_CODE("head"), kHhea = FOUR_CHAR_CODE("hhea"),
                 kHmtx = FOUR_CHAR_CODE("hmtx"), kLoca = FOUR_CHAR_CODE("loca"),
                 kGlyf = FOUR_CHAR_CODE("glyf"), kCmap = FOUR_CHAR_CODE("cmap"),
                 kName = FOUR_CHAR_CODE("name");

// Finds a glyph's bytes from two neighbouring loca entries, its start and the start of the next
// glyph. An empty view can mean a missing table, a bad offset or simply a glyph with no outline,
// such as a space.
Bytes GlyphData(const Bytes& sfnt, UInt16 glyph) {
    Bytes head = Table(sfnt, kHead), loca = Table(sfnt, kLoca), glyf = Table(sfnt, kGlyf);
    SInt16 format;
    if (!head.S16(50, format)) return Bytes();
    UInt32 from, to;
    if (format != 0) {
        if (!loca.U32(size_t(glyph) * 4, from) || !loca.U32(size_t(glyph) * 4 + 4, to))
            return Bytes();
    } else {
        UInt16 a, b;
        if (!loca.U16(size_t(glyph) * 2, a) || !loca.U16(size_t(glyph) * 2 + 2, b)) return Bytes();
        // Short loca entries hold half the byte offset: 50 and 80 stand for bytes 100 to 160, a
        // glyph of 60 bytes.
        from = UInt32(a) * 2;
        to = UInt32(b) * 2;
    }
    if (to <= from) return Bytes();
    return glyf.Sub(from, to - from);
}

}  // namespace

short GetSfntTableInfo(Handle sfnt, UInt32 tag, FontTableInfo* info) {
    FontTableInfo found;
    if (!FindTable(Bytes(sfnt), tag, found)) return -1;
    if (info) *info = found;
    return 0;
}

// The returned pointer lies inside the handle's block and stays valid only while that block is
// neither moved nor freed. A table that is not found gives null and length 0.
const UInt8* GetSfntTablePtr(Handle sfnt, UInt32 tag, UInt32* length) {
    Bytes t = Table(Bytes(sfnt), tag);
    if (length) *length = UInt32(t.Size());
    return t.Data();
}

const UInt8* GetSfntGlyphPtr(Handle sfnt, UInt16 glyph, long* length) {
    Bytes g = GlyphData(Bytes(sfnt), glyph);
    if (length) *length = long(g.Size());
    return g.Data();
}

// Copies the first name record that matches nameID, with -1 as a wildcard for platform, script and
// language. The bytes are copied as stored, without conversion or a terminating zero, so the
// caller must use length.
short GetIndexedFontName(Handle sfnt, bool, short nameID, short platform, short script,
                         short language, short maxLength, char* out, short* length) {
    if (length) *length = 0;
    Bytes name = Table(Bytes(sfnt), kName);
    if (!name.Data()) return kSfntMissingTables;
    UInt16 count, storage;
    if (!name.U16(2, count) || !name.U16(4, storage)) return kSfntReadFailed;
    for (UInt32 i = 0; i < count; ++i) {
        size_t at = 6 + size_t(i) * 12;
        UInt16 p, e, l, id, len, off;
        if (!name.U16(at, p) || !name.U16(at + 2, e) || !name.U16(at + 4, l) ||
            !name.U16(at + 6, id) || !name.U16(at + 8, len) || !name.U16(at + 10, off))
            return kSfntReadFailed;
        if (id != UInt16(nameID)) continue;
        if ((platform != -1 && p != UInt16(platform)) || (script != -1 && e != UInt16(script)) ||
            (language != -1 && l != UInt16(language)))
            continue;
        // A record's offset counts from the string storage area, which itself is given relative to
        // the start of the name table.
        size_t start = size_t(storage) + off;
        if (!name.Has(start, len)) return kSfntReadFailed;
        // Long names are cut without an error: 20 bytes with a maxLength of 8 copy 8. A maxLength
        // of 0 or less copies nothing and still succeeds.
        size_t n = std::min<size_t>(len, maxLength > 0 ? size_t(maxLength) : 0);
        if (out && n) std::memcpy(out, name.Data() + start, n);
        if (length) *length = short(out ? n : 0);
        return kSfntNoErr;
    }
    return kSfntNoRecord;
}

bool GetPlatformCmap(Handle sfnt, bool, short platform, short script) {
    Bytes cmap = Table(Bytes(sfnt), kCmap);
    UInt16 count;
    if (!cmap.U16(2, count)) return false;
    for (UInt32 i = 0; i < count; ++i) {
        UInt16 p, e;
        if (!cmap.U16(4 + size_t(i) * 8, p) || !cmap.U16(6 + size_t(i) * 8, e)) return false;
        if ((platform == -1 || p == UInt16(platform)) && (script == -1 || e == UInt16(script)))
            return true;
    }
    return false;
}

// Looks only at cmap subtables of platform 1 whose encoding equals script. A result of kSfntNoErr
// with glyph 0 means that the character has no mapping, so callers must not take success alone as
// a match.
short GetGlyphIndex(Handle sfnt, short script, unsigned short character, UInt16* glyph) {
    Bytes cmap = Table(Bytes(sfnt), kCmap);
    UInt16 count;
    if (!cmap.U16(2, count)) return kSfntNoMacCmap;
    UInt32 offset = 0;
    for (UInt32 i = 0; i < count && offset == 0; ++i) {
        UInt16 p, e;
        UInt32 off;
        if (!cmap.U16(4 + size_t(i) * 8, p) || !cmap.U16(6 + size_t(i) * 8, e) ||
            !cmap.U32(8 + size_t(i) * 8, off))
            return kSfntReadFailed;
        if (p == 1 && e == UInt16(script)) {
            // Offset 0 would point at the cmap header itself, and the loop uses 0 to mean that
            // nothing has been found yet.
            if (off == 0) return kSfntNoMacCmap;
            offset = off;
        }
    }
    if (offset == 0) return kSfntNoMacCmap;
    // The clamp keeps the length from wrapping when the offset lies past the table; Sub then
    // returns an empty view and the format read below fails.
    Bytes sub = cmap.Sub(offset, cmap.Size() - std::min<size_t>(offset, cmap.Size()));
    UInt16 format;
    if (!sub.U16(0, format)) return kSfntReadFailed;
    *glyph = 0;
    switch (format) {
        case 0: {
            UInt8 g = 0;
            // Format 0 maps single bytes only, so a larger code keeps glyph 0.
            if (character > 255) return kSfntNoErr;
            if (!sub.U8(6 + character, g)) return kSfntReadFailed;
            *glyph = g;
            return kSfntNoErr;
        }
        case 2: {
            UInt16 key;
            UInt8 high = UInt8(character >> 8), low = UInt8(character);
            size_t k;
            unsigned code;
            if (character > 255) {
                // The 256 keys start at byte 6 and each is 8 times a subheader number. For
                // character 0x8140 the key is read at 6 + 129 * 2 = 264; a key of 8 selects
                // subheader 1, at 518 + 8 = 526, and 0x40 is then looked up in it.
                if (!sub.U16(6 + size_t(high) * 2, key)) return kSfntReadFailed;
                k = key / 8;
                code = low;
            } else {
                if (!sub.U16(6 + size_t(character) * 2, key)) return kSfntReadFailed;
                // A non-zero key marks the byte as the first half of a two-byte character, so it
                // has no glyph alone.
                if (key != 0) return kSfntNoGlyph;
                k = 0;
                code = character;
            }
            size_t header = 518 + k * 8;
            UInt16 firstCode, entries, rangeOffset, value;
            SInt16 delta;
            if (!sub.U16(header, firstCode) || !sub.U16(header + 2, entries) ||
                !sub.S16(header + 4, delta) || !sub.U16(header + 6, rangeOffset))
                return kSfntReadFailed;
            if (code < firstCode || code - firstCode >= entries) return kSfntNoErr;
            // The range offset counts from its own field at header + 6. With header 518, offset 10
            // and the fourth code of the range, the glyph is read at 524 + 10 + 6 = 540. The delta
            // is added modulo 65536.
            if (!sub.U16(header + 6 + rangeOffset + size_t(code - firstCode) * 2, value))
                return kSfntReadFailed;
            // 0 marks a character without a glyph.
            *glyph = value == 0 ? 0 : UInt16(value + delta);
            return kSfntNoErr;
        }
        case 6: {
            UInt16 firstCode, entries;
            if (!sub.U16(6, firstCode) || !sub.U16(8, entries)) return kSfntReadFailed;
            // Format 6 covers one run of codes. With firstCode 32, character 65 is entry 33, read
            // at 10 + 66 = 76; codes outside the run keep glyph 0.
            if (character < firstCode || unsigned(character - firstCode) >= entries)
                return kSfntNoErr;
            UInt16 g;
            if (!sub.U16(10 + size_t(character - firstCode) * 2, g)) return kSfntReadFailed;
            *glyph = g;
            return kSfntNoErr;
        }
        default:
            return kSfntUnsupportedCmap;
    }
}

// ---- glyph decoding

namespace {

// The arrays on, x and y run in parallel, one element per point. Each element of ends is the index
// of a contour's last point.
struct RawGlyph {
    std::vector<SInt16> ends;
    std::vector<UInt8> on;
    std::vector<double> x, y;  // font units, y up
};

// A simple glyph's points in font units, x counted from 0.
short DecodeSimple(const Bytes& g, RawGlyph& out) {
    SInt16 contours;
    if (!g.S16(0, contours) || contours <= 0) return kSfntReadFailed;
    // The contour count and the four bounding-box values fill the first 10 bytes.
    size_t at = 10;
    int points = 0;
    for (int i = 0; i < contours; ++i, at += 2) {
        UInt16 end;
        if (!g.U16(at, end)) return kSfntReadFailed;
        if (end > 0x7FFF) return kSfntReadFailed;           // kept as signed 16-bit numbers
        if (int(end) + 1 < points) return kSfntReadFailed;  // contours run forwards
        // End indexes are cumulative, so the last one gives the total: ends 3 and 7 mean 8 points.
        points = int(end) + 1;
        out.ends.push_back(SInt16(end));
    }
    UInt16 instructions;
    if (!g.U16(at, instructions)) return kSfntReadFailed;
    // The hinting instructions are skipped; the flags follow directly after them.
    at += 2 + instructions;
    std::vector<UInt8> flags;
    flags.reserve(size_t(points));
    while (int(flags.size()) < points) {
        UInt8 f;
        if (!g.U8(at++, f)) return kSfntReadFailed;
        flags.push_back(f);
        if (f & 8) {
            UInt8 repeat;
            if (!g.U8(at++, repeat)) return kSfntReadFailed;
            // The repeat count is for additional points, so a count of 3 gives four points the
            // same flag. The cap stops a run from passing the point total.
            for (int r = 0; r < repeat && int(flags.size()) < points; ++r) flags.push_back(f);
        }
    }
    // Reads one axis as running sums of deltas. With shortBit set the delta is one byte and
    // sameBit gives its sign, set for plus; without shortBit, sameBit means no change and no
    // bytes, and otherwise a signed 16-bit delta follows. Deltas +10, -3 and "same" yield 10, 7,
    // 7.
    auto coords = [&](UInt8 shortBit, UInt8 sameBit, std::vector<double>& v) {
        double value = 0;
        for (UInt8 f : flags) {
            if (f & shortBit) {
                UInt8 d;
                if (!g.U8(at++, d)) return false;
                value += (f & sameBit) ? d : -double(d);
            } else if (!(f & sameBit)) {
                SInt16 d;
                if (!g.S16(at, d)) return false;
                at += 2;
                value += d;
            }
            v.push_back(value);
        }
        return true;
    };
    // All x deltas are stored before the y deltas and both calls advance the same offset, so x
    // must be read first.
    if (!coords(2, 0x10, out.x) || !coords(4, 0x20, out.y)) return kSfntReadFailed;
    for (UInt8 f : flags) out.on.push_back(f & 1);
    return kSfntNoErr;
}

// Appends each component's transformed and shifted points to out, so later components can be
// attached to points placed by earlier ones. Bit 0x20 of a component's flags announces another
// one.
short DecodeComposite(const Bytes& sfnt, const Bytes& g, RawGlyph& out) {
    size_t at = 10;
    UInt16 flags;
    do {
        UInt16 component;
        if (!g.U16(at, flags) || !g.U16(at + 2, component)) return kSfntReadFailed;
        at += 4;
        int a1, a2;
        if (flags & 1) {
            UInt16 u1, u2;
            if (!g.U16(at, u1) || !g.U16(at + 2, u2)) return kSfntReadFailed;
            at += 4;
            // With bit 2 the arguments are signed x and y distances; without it they are unsigned
            // point numbers. Bit 1 only selects 16-bit over 8-bit storage.
            a1 = (flags & 2) ? SInt16(u1) : u1;
            a2 = (flags & 2) ? SInt16(u2) : u2;
        } else {
            UInt8 b1, b2;
            if (!g.U8(at, b1) || !g.U8(at + 1, b2)) return kSfntReadFailed;
            at += 2;
            a1 = (flags & 2) ? SInt8(b1) : b1;
            a2 = (flags & 2) ? SInt8(b2) : b2;
        }
        // The component's transform as xx, yx, xy, yy in 2.14.
        double m[4] = {1, 0, 0, 1};
        auto f214 = [&](double& v) {
            SInt16 s;
            if (!g.S16(at, s)) return false;
            at += 2;
            // A 2.14 number has 14 fraction bits: 0x6000 is 24576 / 16384 = 1.5.
            v = s / 16384.0;
            return true;
        };
        // The three scale forms exclude each other and differ in length, so the right one must be
        // consumed for the next component to be read at the proper offset.
        if (flags & 8) {
            if (!f214(m[0])) return kSfntReadFailed;
            m[3] = m[0];
        } else if (flags & 0x40) {
            if (!f214(m[0]) || !f214(m[3])) return kSfntReadFailed;
        } else if (flags & 0x80) {
            if (!f214(m[0]) || !f214(m[1]) || !f214(m[2]) || !f214(m[3])) return kSfntReadFailed;
        }
        Bytes data = GlyphData(sfnt, component);
        if (!data.Data()) return kSfntNoGlyph;
        SInt16 contours;
        if (!data.S16(0, contours) || contours <= 0) return kSfntNoErr;  // empty or nested
        RawGlyph part;
        if (short r = DecodeSimple(data, part); r != kSfntNoErr) return r;
        // base is the index of this component's first point in the combined arrays; it separates
        // placed points from those still to be shifted.
        size_t base = out.x.size();
        for (size_t i = 0; i < part.x.size(); ++i) {
            double px = part.x[i], py = part.y[i];
            out.x.push_back(m[0] * px + m[2] * py);
            out.y.push_back(m[1] * px + m[3] * py);
            out.on.push_back(part.on[i]);
        }
        double dx = 0, dy = 0;
        if (flags & 2) {
            dx = a1, dy = a2;
        } else {
            // Without distances, the component is moved until its point a2 falls on the already
            // placed point a1. If that lies at (100, 50) and the component's own at (20, 10), the
            // shift is (80, 40). The first component has nothing to attach to, so it fails the
            // range test.
            size_t mine = size_t(a1), theirs = base + size_t(a2);
            if (mine >= base || theirs >= out.x.size()) return kSfntReadFailed;
            dx = out.x[mine] - out.x[theirs];
            dy = out.y[mine] - out.y[theirs];
        }
        for (size_t i = base; i < out.x.size(); ++i) out.x[i] += dx, out.y[i] += dy;
        for (SInt16 e : part.ends) {
            // Contour ends are renumbered for the combined arrays, so end 3 after 8 earlier points
            // becomes 11. The sum must still fit a signed 16-bit number.
            if (base + size_t(e) > 0x7FFF) return kSfntReadFailed;
            out.ends.push_back(SInt16(base + size_t(e)));
        }
    } while (flags & 0x20);
    return kSfntNoErr;
}

bool Store(Handle h, const void* data, size_t n) {
    // The resize may move the block, so *h is read only afterwards.
    if (NiceSetHandleSize(h, Size(n)) != noErr) return false;
    if (n) std::memcpy(*h, data, n);
    return true;
}

short Decode(const Bytes& sfnt, UInt16 glyph, bool simpleOnly, GlyphOutline* outline) {
    if (!outline || !outline->endPoints || !outline->onCurve || !outline->x || !outline->y)
        return kSfntReadFailed;
    Bytes head = Table(sfnt, kHead), hhea = Table(sfnt, kHhea), hmtx = Table(sfnt, kHmtx);
    if (!head.Data() || !hhea.Data() || !hmtx.Data()) return kSfntMissingTables;
    UInt16 unitsPerEm, metricsCount;
    if (!head.U16(18, unitsPerEm) || unitsPerEm == 0 || !hhea.U16(34, metricsCount) ||
        metricsCount == 0)
        return kSfntReadFailed;
    UInt16 advance;
    SInt16 lsb;
    // Glyphs past the last full metric share its advance, and their side bearings follow in a
    // separate array of 2-byte values. With 3 metrics, glyph 5 takes its advance at byte 8 and its
    // bearing at 12 + 4 = 16.
    size_t metric = glyph < metricsCount ? glyph : size_t(metricsCount) - 1;
    if (!hmtx.U16(metric * 4, advance)) return kSfntReadFailed;
    size_t lsbAt = glyph < metricsCount
                       ? size_t(glyph) * 4 + 2
                       : size_t(metricsCount) * 4 + size_t(glyph - metricsCount) * 2;
    if (!hmtx.S16(lsbAt, lsb)) return kSfntReadFailed;
    // The counts are zeroed before decoding and set again only after all four handles are stored,
    // so a failure from here on leaves an outline that reports no points.
    outline->contourCount = outline->pointCount = 0;
    outline->leftSideBearing = lsb;
    outline->originX = outline->originY = outline->advanceY = 0;
    // Distances become fractions of the em: an advance of 1024 in a 2048-unit font is 0.5, or
    // 0x8000 as Fixed.
    outline->advanceX = DoubleToFixed(double(advance) / unitsPerEm);

    RawGlyph raw;
    Bytes g = GlyphData(sfnt, glyph);
    SInt16 contours = 0, xMin = 0;
    // A glyph without data is not an error: it gives an empty outline with valid metrics. A
    // composite glyph under simpleOnly likewise ends with no points.
    if (g.Data()) {
        if (!g.S16(0, contours) || !g.S16(2, xMin)) return kSfntReadFailed;
        short r = kSfntNoErr;
        if (contours > 0)
            r = DecodeSimple(g, raw);
        else if (contours < 0 && !simpleOnly)
            r = DecodeComposite(sfnt, g, raw);
        if (r != kSfntNoErr) return r;
    }
    double shift = double(xMin) - lsb;
    std::vector<Fixed> xs, ys;
    for (size_t i = 0; i < raw.x.size(); ++i) {
        xs.push_back(DoubleToFixed((raw.x[i] + shift) / unitsPerEm));
        // Font units count y upwards, the stored outline downwards, hence the sign change.
        ys.push_back(DoubleToFixed(-raw.y[i] / unitsPerEm));
    }
    if (!Store(outline->endPoints, raw.ends.data(), raw.ends.size() * sizeof(SInt16)) ||
        !Store(outline->onCurve, raw.on.data(), raw.on.size()) ||
        !Store(outline->x, xs.data(), xs.size() * sizeof(Fixed)) ||
        !Store(outline->y, ys.data(), ys.size() * sizeof(Fixed)))
        return kSfntReadFailed;
    outline->contourCount = SInt32(raw.ends.size());
    outline->pointCount = SInt32(raw.x.size());
    return kSfntNoErr;
}

}  // namespace

short GetOutline(Handle sfnt, bool, short script, unsigned short character, GlyphOutline* outline) {
    UInt16 glyph = 0;
    // A character without a mapping comes back as glyph 0 with success, so glyph 0 is what gets
    // decoded for it.
    if (short r = GetGlyphIndex(sfnt, script, character, &glyph); r != kSfntNoErr) return r;
    return Decode(Bytes(sfnt), glyph, false, outline);
}

short GetSimpleOutline(Handle sfnt, UInt16 glyph, GlyphOutline* outline) {
    return Decode(Bytes(sfnt), glyph, true, outline);
}

// Reads a whole font file into a new handle, which the caller must dispose of. loaded is true
// exactly when a handle is returned.
Handle GetNumberedSfntHandle(short family, short style, bool& loaded) {
    loaded = false;
    const PlatformFontFace* face = PlatformFaceForStyle(family, style);
    if (!face || face->faceIndex != 0) return nullptr;  // collections are not read whole
    std::ifstream in(face->path, std::ios::binary | std::ios::ate);
    if (!in) return nullptr;
    // The file was opened at its end, so the position is its size. A failed query gives -1 and is
    // refused with files too short to hold more than the 12-byte header.
    std::streamoff size = in.tellg();
    constexpr std::streamoff kLargest = 64L * 1024 * 1024;
    if (size <= 12 || size > kLargest) return nullptr;
    Handle h = NewHandle(Size(size));
    if (!h) return nullptr;
    in.seekg(0);
    if (!in.read(*h, size)) {
        DisposeHandle(h);
        return nullptr;
    }
    loaded = true;
    return h;
}

// Creates all four handles or none. The struct is overwritten without freeing what it held, so
// pass only a new outline or one already given to KillGlyphOutline.
bool InitGlyphOutline(GlyphOutline* o) {
    if (!o) return false;
    *o = GlyphOutline{};
    o->endPoints = NewHandle(0);
    o->onCurve = NewHandle(0);
    o->x = NewHandle(0);
    o->y = NewHandle(0);
    if (o->endPoints && o->onCurve && o->x && o->y) return true;
    KillGlyphOutline(o);
    return false;
}

void KillGlyphOutline(GlyphOutline* o) {
    if (!o) return;
    for (Handle* h : {&o->endPoints, &o->onCurve, &o->x, &o->y}) {
        // Each handle is set to null once disposed of, so a second call does no harm and a partly
        // built outline can be cleaned up too.
        if (*h) DisposeHandle(*h);
        *h = nullptr;
    }
    o->contourCount = o->pointCount = 0;
}

void LockGlyphOutline(GlyphOutline*) {}
void UnlockGlyphOutline(GlyphOutline*) {}

namespace {
template <typename F>
void EachPoint(GlyphOutline* o, F f) {
    if (!o || !o->x || !o->y) return;
    // The smallest of the three sizes limits the walk: a pointCount of 10 with 40 bytes of x and
    // 32 of y visits 8 points. A negative count visits none.
    size_t n = std::min({size_t(std::max(o->pointCount, 0)), size_t(GetHandleSize(o->x)) / 4,
                         size_t(GetHandleSize(o->y)) / 4});
    // These raw pointers hold only while the blocks stay put, so f must not do anything that can
    // move memory.
    Fixed* xs = reinterpret_cast<Fixed*>(*o->x);
    Fixed* ys = reinterpret_cast<Fixed*>(*o->y);
    for (size_t i = 0; i < n; ++i) f(xs[i], ys[i]);
}
}  // namespace

void MoveGlyphOutline(GlyphOutline* o, Fixed dx, Fixed dy) {
    if (!o) return;
    EachPoint(o, [&](Fixed& x, Fixed& y) { x += dx, y += dy; });
    // The origin travels with the points, which lets MoveToGlyphOutline work out the remaining
    // distance; the advances are distances and stay as they are.
    o->originX += dx;
    o->originY += dy;
}

void MoveToGlyphOutline(GlyphOutline* o, Fixed x, Fixed y) {
    if (!o) return;
    // The target is absolute: an origin at 2.0 sent to 5.0 moves every point by 3.0, and repeating
    // the call moves nothing.
    MoveGlyphOutline(o, x - o->originX, y - o->originY);
}

// Scales about (0, 0), not about the outline's origin, so the origin is multiplied too.
// leftSideBearing is left in font units.
void ScaleGlyphOutline(GlyphOutline* o, Fixed sx, Fixed sy) {
    if (!o) return;
    EachPoint(o, [&](Fixed& x, Fixed& y) { x = ZFixMul(x, sx), y = ZFixMul(y, sy); });
    o->originX = ZFixMul(o->originX, sx);
    o->originY = ZFixMul(o->originY, sy);
    o->advanceX = ZFixMul(o->advanceX, sx);
    o->advanceY = ZFixMul(o->advanceY, sy);
}

OSErr NiceSetHandleSize(Handle h, Size size) {
    if (!h) return nilHandleErr;
    SetHandleSize(h, size);
    // SetHandleSize returns nothing, so its result must be fetched at once, before another memory
    // call replaces it.
    return MemError();
}
