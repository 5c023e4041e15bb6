// A colour ramp that maps a position 0..1 to a colour: an evenly spaced list of colours, or
// points at any positions joined by linear or cubic segments mixed in red-green-blue or through
// hue. Lookups go through a table of 8193 colours made on first use. A ramp is read from and
// written to a resource file as an 'FSRA' record named after the gradient, the same record the
// gradient libraries keep.
#pragma once

#include "LumivarRIPLib/Source/CPixel.h"
#include "core/KVErrors.h"
#include "core/KVString.h"
#include "platform/core/MacTypes.h"

class TKVResourceFile;

constexpr UInt32 kGradientResourceType = FOUR_CHAR_CODE("FSRA");

// The record, big-endian in files: a 32-byte header, then for kinds 1 and 2 count colours as
// the bytes of the in-memory pixels (count -1: the two-colour ramp, no data), for kind 3 count
// points and count - 1 segments. Swap reverses the bytes of every field; twice restores it.
struct TRampHeader {
    SInt16 kind, type, count, order;
    SInt32 angle, spirality;
    SInt32 reserved[4];
    void Swap();
};
static_assert(sizeof(TRampHeader) == 32);
struct TRampPoint {
    UInt16 flags, reserved;
    SInt32 position;  // 16.16, 0..0x10000
    UInt32 color;
    SInt32 slope;  // 16.16
    void Swap();
};
static_assert(sizeof(TRampPoint) == 16);
struct TRampInterp {
    UInt16 flags;  // kInterpLinear set: a linear segment, else cubic
    UInt16 mix;    // 1 red-green-blue, 2 through hue upward, 3 downward
    SInt32 handle;
    void Swap();
};
static_assert(sizeof(TRampInterp) == 8);

enum : SInt16 { kRampColorList = 1, kRampCapturedList = 2, kRampPointGradient = 3 };
constexpr SInt16 kRampTwoColors = -1;
constexpr UInt16 kInterpLinear = 2;

// One point of a point ramp; smooth and mix describe the segment that starts at it.
struct CGradientPoint {
    float position = 0;  // 0..1
    CPixel color{0};
    float slope = 1;    // the cubic's tangent here
    SInt32 smooth = 0;  // 1 cubic, 0 linear
    SInt32 mix = 0;     // 0 red-green-blue, 1 through hue upward, 2 downward
};

class CGradient {
public:
    enum : SInt32 { kColorList = 0, kPointRamp = 1 };
    static constexpr int kTableEntries = 8193;
    // Counts are 16-bit in records and in the lookups' arithmetic.
    static constexpr SInt32 kMaxCount = 0x7FFF;

    // Black to white.
    CGradient();
    ~CGradient();
    CGradient(const CGradient&) = delete;
    CGradient& operator=(const CGradient&) = delete;

    // Replaces the ramp by the record of that name, looked for in file and then along the
    // resource chain after it (from the current file when file is null). A record whose counts
    // do not fit its length is refused (kKVErrEOF) and the ramp stays as it was.
    KVErr Open(const TKVString255& name, TKVResourceFile* file);
    // The same from a record's bytes, as a gradient library holds them.
    KVErr Read(const void* record, UInt32 size);
    // Writes the ramp as the record of that name in file, replacing one of the same name.
    // A point ramp without points is refused.
    KVErr Save(const TKVString255& name, TKVResourceFile* file);

    // (Re)fills the lookup table; without memory for it the ramp stays without one.
    void Prep();
    CPixel Lookup(float x);
    CPixel InternalLookup(float x) const;

    static CPixel Blend(CPixel a, CPixel b, float t);
    static CPixel MixHSVColors(CPixel a, CPixel b, float t, bool downward);
    // Hue (blue 0, red 1/3, green 2/3), saturation, lightness.
    static void RGBToHSV(CPixel c, float* hsl);
    static CPixel HSVToRGB(const float* hsl);

    // The ramp's content. The setters copy, put points in order of position within 0..1 and
    // refill a table already made; false (ramp unchanged) without memory or for a count outside
    // 1..kMaxCount.
    bool SetColors(SInt32 count, const CPixel* colors);
    bool SetPoints(SInt32 count, const CGradientPoint* points);
    void SetOrder(SInt32 order);
    SInt32 Kind() const { return fKind; }
    SInt32 Count() const { return fCount; }
    SInt32 Order() const { return fOrder; }
    const CPixel* Colors() const { return fColors; }
    const CGradientPoint* Points() const { return fPoints; }
    bool HasTable() const { return fTable != nullptr; }

private:
    // The table's first lookup; without room for the table every lookup is worked out afresh.
    CPixel LookupWithoutTable(float x);
    // trueround, for the values too large for the quick rounding of Blend.
    static SInt32 RoundLarge(float v);
    // Half away from zero, as trueround rounds.
    static SInt32 RoundAway(float v) {
        if (!(v > -1e9f && v < 1e9f)) return RoundLarge(v);
        return v < 0 ? SInt32(v - 0.5f) : SInt32(v + 0.5f);
    }

    bool StoreColors(SInt32 count, const CPixel* colors);
    bool StorePoints(SInt32 count, const CGradientPoint* points);
    void FreeContent();
    void TableChanged();

    SInt32 fKind = kColorList;
    SInt32 fCount = 0;
    CGradientPoint* fPoints = nullptr;
    CPixel* fColors = nullptr;
    SInt32 fOrder = 0;
    CPixel* fTable = nullptr;
};

// Every pixel of a ramp fill passes through these two: they are inline.
inline CPixel CGradient::Blend(CPixel a, CPixel b, float t) {
    if (t == 0) return a;
    if (t == 1) return b;
    auto mix = [t](UInt32 shift, UInt32 from, UInt32 to) {
        const SInt32 p = SInt32((from >> shift) & 0xFF), q = SInt32((to >> shift) & 0xFF);
        return UInt32((p + RoundAway(float(q - p) * t)) & 0xFF) << shift;
    };
    return CPixel{mix(16, a.Get(), b.Get()) | mix(8, a.Get(), b.Get()) | mix(0, a.Get(), b.Get())};
}

inline CPixel CGradient::Lookup(float x) {
    if (!fTable) return LookupWithoutTable(x);
    if (x <= 0) return fTable[0];
    if (x >= 1) return fTable[kTableEntries - 1];
    const float p = 8192 * x;
    const SInt32 i = SInt32(p);  // p lies in (0, 8192): truncation is its floor
    if (i >= kTableEntries - 1) return fTable[kTableEntries - 1];
    return Blend(fTable[i], fTable[i + 1], p - float(i));
}
