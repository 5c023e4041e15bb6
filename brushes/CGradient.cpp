/*
 * Holds a colour ramp, either a list of evenly spaced colours or a set of placed points, and
 * answers the colour at a position from 0 to 1. InternalLookup works a colour out from the ramp
 * and fOrder; Prep samples it into fTable, which goes stale when either changes. StoreColors and
 * StorePoints replace the content without touching the table, so SetColors, SetPoints and Read
 * renew it afterwards. Read and Save translate between this state and a big-endian record: a
 * header, then the colours, or the points followed by the segments between them.
 */
#include "brushes/CGradient.h"

#include <algorithm>
#include <cstring>

#include "core/FixedMath.h"
#include "core/KVMemory.h"
#include "core/SMMemory.h"
#include "core/resources/KVResourceFile.h"
#include "platform/core/ByteOrder.h"

namespace {

constexpr CPixel kBlack{0x00000000}, kWhite{0x00FFFFFF};
constexpr float kTableStep = 1.0f / 8192;

void swap16(SInt16& v) { v = SInt16(EndianU16_Swap(UInt16(v))); }
void swap16(UInt16& v) { v = EndianU16_Swap(v); }
void swap32(SInt32& v) { v = SInt32(EndianU32_Swap(UInt32(v))); }
void swap32(UInt32& v) { v = EndianU32_Swap(v); }

// Records are big-endian; a big-endian host takes them as they are.
template <class T>
void to_from_big(T& record) {
    if (!kHostIsBigEndian) record.Swap();
}

template <class T>
T* allocate(SInt32 count) {
    return reinterpret_cast<T*>(SMmalloc(long(sizeof(T)) * count));
}

void release(void* p) {
    if (p) SMmfree(static_cast<char*>(p));
}

UInt8 byte_of(SInt32 v) { return UInt8(v & 0xFF); }

// Only the low eight bits are kept, so v has to be at most 1: 1.01 gives 258, which would come out
// as 2.
UInt8 channel(float v) { return byte_of(trueround(v * 255)); }

// Positions outside 0..1 are held to it and the points put in order, so that the segment
// search meets every point in turn and never divides by a negative span.
void order_points(CGradientPoint* points, SInt32 count) {
    for (SInt32 i = 0; i < count; ++i) {
        float& p = points[i].position;
        p = p > 0 ? std::min(p, 1.0f) : 0.0f;  // a position that is no number becomes 0
    }
    // Points at equal positions keep their given order, which decides the colours on either side
    // of a hard edge. smooth and mix move with their point, since they describe the segment after
    // it.
    std::stable_sort(points, points + count, [](const CGradientPoint& a, const CGradientPoint& b) {
        return a.position < b.position;
    });
}

// A signed 16.16 value of a float, truncated.
SInt32 to_fixed(float v) { return truncInt(double(v) * 65536.0); }

}  // namespace

// Swapping twice restores the record, so one method serves both directions: Read uses the fields
// only after it, and Save must have finished them before it.
void TRampHeader::Swap() {
    swap16(kind);
    swap16(type);
    swap16(count);
    swap16(order);
    swap32(angle);
    swap32(spirality);
    for (SInt32& r : reserved) swap32(r);
}

void TRampPoint::Swap() {
    swap16(flags);
    swap16(reserved);
    swap32(position);
    swap32(color);
    swap32(slope);
}

void TRampInterp::Swap() {
    swap16(flags);
    swap16(mix);
    swap32(handle);
}

CGradient::CGradient() {
    const CPixel two[2] = {kBlack, kWhite};
    StoreColors(2, two);
}

CGradient::~CGradient() {
    FreeContent();
    release(fTable);
}

void CGradient::FreeContent() {
    release(fPoints);
    release(fColors);
    fPoints = nullptr;
    fColors = nullptr;
}

void CGradient::TableChanged() {
    if (fTable) Prep();
}

bool CGradient::SetColors(SInt32 count, const CPixel* colors) {
    if (!StoreColors(count, colors)) return false;
    TableChanged();
    return true;
}

bool CGradient::SetPoints(SInt32 count, const CGradientPoint* points) {
    if (!StorePoints(count, points)) return false;
    TableChanged();
    return true;
}

bool CGradient::StoreColors(SInt32 count, const CPixel* colors) {
    if (count < 1 || count > kMaxCount || !colors) return false;
    // The copy is made before the old content is freed, here and in StorePoints: a failure leaves
    // the ramp as it was, and the argument may point into the present content.
    CPixel* copy = allocate<CPixel>(count);
    if (!copy) return false;
    std::memcpy(copy, colors, sizeof(CPixel) * size_t(count));
    FreeContent();
    fKind = kColorList;
    fCount = count;
    fColors = copy;
    return true;
}

bool CGradient::StorePoints(SInt32 count, const CGradientPoint* points) {
    if (count < 1 || count > kMaxCount || !points) return false;
    CGradientPoint* copy = allocate<CGradientPoint>(count);
    if (!copy) return false;
    std::copy(points, points + count, copy);
    order_points(copy, count);
    FreeContent();
    fKind = kPointRamp;
    fCount = count;
    fPoints = copy;
    return true;
}

void CGradient::SetOrder(SInt32 order) {
    fOrder = order;
    TableChanged();
}

// The search starts at the given file, or at the current one for null, and follows GetNext until
// the name is found; finding none answers kKVErrMemory. Read copies what it needs, so the resource
// can be released straight after.
KVErr CGradient::Open(const TKVString255& name, TKVResourceFile* file) {
    TKVResource* resource = nullptr;
    for (TKVResourceFile* f = file ? file : TKVResourceFile::sCurResFile; f && !resource;
         f = f->GetNext())
        if (f->GetNamedResource(kGradientResourceType, name, &resource, true) != kKVNoErr)
            resource = nullptr;
    if (!resource) return kKVErrMemory;
    const KVErr err = Read(resource->GetData(), UInt32(resource->GetSize()));
    resource->ReleaseResource();
    return err;
}

KVErr CGradient::Read(const void* record, UInt32 size) {
    const auto* data = static_cast<const UInt8*>(record);
    if (!data) size = 0;
    KVErr err = kKVNoErr;
    TRampHeader header{};
    if (size < sizeof header) {
        err = kKVErrEOF;
    } else {
        std::memcpy(&header, data, sizeof header);
        to_from_big(header);
    }
    const UInt8* body = err ? nullptr : data + sizeof(TRampHeader);
    const UInt32 room = size >= sizeof header ? size - UInt32(sizeof header) : 0;
    const SInt32 n = header.count;
    // Together with the store methods, which change nothing when they fail, this lets an error
    // return leave the gradient as it was.
    const SInt32 keptOrder = fOrder;
    if (!err) fOrder = header.order;
    if (err) {
    } else if (header.kind == kRampColorList || header.kind == kRampCapturedList) {
        // This count is a marker, not a number: no colours are read from the record and black to
        // white is used. Save writes it for just that ramp.
        if (n == kRampTwoColors) {
            const CPixel two[2] = {kBlack, kWhite};
            if (!StoreColors(2, two)) err = kKVErrMemory;
        } else if (n < 1 || UInt32(n) > room / sizeof(CPixel)) {
            err = kKVErrEOF;
        } else if (CPixel* colors = allocate<CPixel>(n)) {
            std::memcpy(colors, body, sizeof(CPixel) * size_t(n));
            const bool ok = StoreColors(n, colors);
            release(colors);
            if (!ok) err = kKVErrMemory;
        } else {
            err = kKVErrMemory;
        }
    } else if (header.kind == kRampPointGradient) {
        // For n below 1 this wraps round as unsigned, which does no harm because n is tested
        // first.
        const UInt32 need = UInt32(n) * sizeof(TRampPoint) + UInt32(n - 1) * sizeof(TRampInterp);
        if (n < 1 || need > room) {
            err = kKVErrEOF;
        } else if (CGradientPoint* points = allocate<CGradientPoint>(n)) {
            for (SInt32 i = 0; i < n; ++i) {
                TRampPoint p;
                std::memcpy(&p, body + sizeof p * size_t(i), sizeof p);
                to_from_big(p);
                points[i] = CGradientPoint{};
                points[i].position = float(p.position) * (1.0f / 65536);
                points[i].color.Put(p.color);
                points[i].slope = float(p.slope) * (1.0f / 65536);
            }
            const UInt8* segments = body + sizeof(TRampPoint) * size_t(n);
            for (SInt32 i = 0; i + 1 < n; ++i) {
                TRampInterp s;
                std::memcpy(&s, segments + sizeof s * size_t(i), sizeof s);
                to_from_big(s);
                points[i].smooth = (s.flags & kInterpLinear) ? 0 : 1;
                // The record counts mixes from 1, InternalLookup from 0; Save adds the 1 back.
                points[i].mix = SInt32(s.mix) - 1;
            }
            const bool ok = StorePoints(n, points);
            release(points);
            if (!ok) err = kKVErrMemory;
        } else {
            err = kKVErrMemory;
        }
    }
    // Another kind leaves the ramp as it was.
    if (err) {
        fOrder = keptOrder;
        return err;
    }
    // Runs last, so that the table is built from the new ramp and order together; unlike
    // TableChanged it makes a table if there was none.
    Prep();
    return kKVNoErr;
}

KVErr CGradient::Save(const TKVString255& name, TKVResourceFile* file) {
    if (!file) return kKVErrParam;
    const bool twoColor = fKind == kColorList && fCount == 2 && fColors[0].ColorEqual(kBlack) &&
                          fColors[1].ColorEqual(kWhite);
    // The sizes are a 32-byte header plus 4 per colour, or plus 16 per point and 8 per segment
    // between points: three points take 32 + 48 + 16 = 96, which is 24 x 3 + 24.
    UInt32 size = 0;
    if (fKind == kColorList && fCount >= 1 && fCount <= kMaxCount)
        size = twoColor ? 32 : UInt32(4 * fCount + 32);
    else if (fKind == kPointRamp && fCount >= 1 && fCount <= kMaxCount)
        size = UInt32(24 * fCount + 24);
    else
        return kKVErrMemory;

    auto* record = static_cast<UInt8*>(KVmalloc(size));
    if (!record) return kKVErrMemory;
    std::memset(record, 0, size);
    TRampHeader header{};
    header.count = SInt16(fCount);
    header.order = SInt16(fOrder);
    header.spirality = 0x10000;
    UInt8* body = record + sizeof header;
    if (fKind == kColorList) {
        header.kind = kRampColorList;
        if (twoColor)
            header.count = kRampTwoColors;
        else
            std::memcpy(body, fColors, sizeof(CPixel) * size_t(fCount));
    } else {
        header.kind = kRampPointGradient;
        for (SInt32 i = 0; i < fCount; ++i) {
            TRampPoint p{};
            p.position = to_fixed(fPoints[i].position);
            p.color = fPoints[i].color.Get();
            p.slope = to_fixed(fPoints[i].slope);
            to_from_big(p);
            std::memcpy(body + sizeof p * size_t(i), &p, sizeof p);
        }
        UInt8* segments = body + sizeof(TRampPoint) * size_t(fCount);
        for (SInt32 i = 0; i + 1 < fCount; ++i) {
            TRampInterp s{};
            s.flags = fPoints[i].smooth == 0 ? kInterpLinear : 0;
            s.mix = UInt16(fPoints[i].mix + 1);
            to_from_big(s);
            std::memcpy(segments + sizeof s * size_t(i), &s, sizeof s);
        }
    }
    to_from_big(header);
    std::memcpy(record, &header, sizeof header);

    TKVResource* old = nullptr;
    if (file->GetNamedResource(kGradientResourceType, name, &old, false) == kKVNoErr && old) {
        old->Remove();
        old->ReleaseResource();
    }
    auto* resource = new TKVResource(record, size, file->UniqueResourceID(kGradientResourceType),
                                     kGradientResourceType, name);
    KVErr err = file->AddResource(resource);
    if (!err) err = resource->Write();
    // Released even after a failure, with the first error kept; the file is updated only when the
    // steps before it succeeded.
    const KVErr released = resource->ReleaseResource();
    if (!err) err = released;
    if (err) return err;
    return file->UpdateResFile(nullptr);
}

// Allocates once and refills the same table afterwards. Without memory fTable stays null, and
// LookupWithoutTable then falls back on InternalLookup.
void CGradient::Prep() {
    if (!fTable) fTable = allocate<CPixel>(kTableEntries);
    if (!fTable) return;
    for (SInt32 i = 0; i < kTableEntries; ++i) fTable[i] = InternalLookup(float(i) * kTableStep);
}

CPixel CGradient::LookupWithoutTable(float x) {
    Prep();
    return fTable ? Lookup(x) : InternalLookup(x);
}

CPixel CGradient::InternalLookup(float x) const {
    const float a = 2 * x;
    // The order bends x before the ramp is read. x = 0.6 becomes 0.8 in order 1 (there and back),
    // 0.2 in 2 (twice over), 0.4 in 3 (reversed), 0.2 in 4 and 0.8 in 5 (1 and 2 reversed);
    // another order keeps 0.6.
    switch (fOrder) {
        case 1:
            x = a < 1 ? a : 2 - a;
            break;
        case 2:
            x = a < 1 ? a : a - 1;
            break;
        case 3:
            x = 1 - x;
            break;
        case 4:
            x = 1 - (a < 1 ? a : 2 - a);
            break;
        case 5:
            x = 1 - (a < 1 ? a : a - 1);
            break;
        default:
            break;
    }
    if (fKind == kColorList) {
        if (!fColors || fCount < 1) return CPixel{0};
        const SInt16 n = SInt16(fCount - 1);
        // Five colours have four equal steps: x = 0.6 gives p = 2.4, so colours 2 and 3 are
        // blended at 0.4.
        const float p = x * n;
        // Held to the list for positions outside 0..1.
        const SInt16 i = std::clamp<SInt16>(truefloor(p), 0, n);
        // The last colour has no successor to blend with; this also covers a list of one.
        if (i == n) return fColors[i];
        return Blend(fColors[i], fColors[i + 1], p - float(i));
    }
    if (fKind != kPointRamp || !fPoints || fCount < 1) return CPixel{0};
    SInt32 i = 0;
    while (i < fCount - 1 && x >= fPoints[i + 1].position) ++i;
    const CGradientPoint& p = fPoints[i];
    // Past this line x lies strictly between p and q, so the division below meets no zero span,
    // even with points at equal positions.
    if (x <= p.position || i == fCount - 1) return p.color;
    const CGradientPoint& q = fPoints[i + 1];
    float t = (x - p.position) / (q.position - p.position);
    if (p.smooth) {
        // A cubic from 0 to 1 with slope g at its start and h at its end; with both 0 it is 3uu -
        // 2uuu, which takes 0.25 to about 0.156. Some slopes carry it past 1, where q.color is
        // returned.
        const double g = p.slope, h = q.slope, u = t;
        t = float(g * u + (g + h - 2) * u * u * u + (3 - 2 * g - h) * u * u);
    }
    if (t >= 1) return q.color;
    switch (p.mix) {
        case 0:
            return Blend(p.color, q.color, t);
        case 1:
            return MixHSVColors(p.color, q.color, t, false);
        case 2:
            return MixHSVColors(p.color, q.color, t, true);
        default:
            return CPixel{0};
    }
}

SInt32 CGradient::RoundLarge(float v) { return trueround(v); }

// The third value is lightness, the mean of the largest and smallest component. Hue is 0 at blue,
// 1/3 at red and 2/3 at green, and falls below 0, though not below -1/6, for a blue leaning to
// green. Grey gives hue and saturation 0.
void CGradient::RGBToHSV(CPixel c, float* hsl) {
    const float r = c.Red() * 0.003921569f, g = c.Green() * 0.003921569f,
                b = c.Blue() * 0.003921569f;
    const float mn = std::min({r, g, b}), mx = std::max({r, g, b});
    const float l = (mn + mx) * 0.5f, d = mx - mn;
    float h = 0, s = 0;
    if (d != 0) {
        s = std::min(1.0f, d / (l > 0.5f ? 2 - (mn + mx) : mn + mx));
        if (r == mx)
            h = (g - b + 2 * d) / (6 * d);
        else if (g == mx)
            h = (b - r + 4 * d) / (6 * d);
        else
            h = (r - g) / (6 * d);
    }
    hsl[0] = h;
    hsl[1] = s;
    hsl[2] = l;
}

// m2 and m1 are the largest and smallest component; in each sixth of the hue circle one component
// sits at each and the third runs between them. h = 0.25, s = 1, l = 0.5 gives m2 = 1, m1 = 0, so
// red 1, green 0 and blue 2 - 1.5 = 0.5.
CPixel CGradient::HSVToRGB(const float* hsl) {
    const float h = hsl[0], s = hsl[1], l = hsl[2];
    const float m2 = l <= 0.5f ? l * (1 + s) : l + s - l * s;
    const float m1 = float(2.0 * double(l) - double(m2));
    const float d = m2 - m1;
    const float top = std::min(1.0f, m2), bottom = std::min(1.0f, m1);
    const double hd = h;
    // Every component but one is worked in single precision.
    float r, g, b;
    UInt8 green = 0;
    bool doubleGreen = false;
    if (h < 0.5f) {
        if (hd < 0.1666666667) {
            r = std::min(1.0f, bottom + 6 * d * h), g = bottom, b = top;
        } else if (hd < 0.3333333333) {
            r = top, g = bottom, b = std::min(1.0f, bottom + 2 * d - 6 * d * h);
        } else {
            r = top, g = bottom, b = bottom;
            green = byte_of(trueround((bottom + 6.0 * d * (hd - 0.3333333333)) * 255));
            doubleGreen = true;
        }
    } else if (hd < 0.6666666667) {
        r = std::min(1.0f, bottom + 4 * d - 6 * d * h), g = top, b = bottom;
    } else if (hd < 0.8333333333) {
        r = bottom, g = top, b = std::min(1.0f, bottom + 6 * d * h - 4 * d);
    } else {
        r = bottom, g = std::min(1.0f, bottom + 6 * d - 6 * d * h), b = top;
    }
    CPixel out;
    out.Init(0, channel(r), doubleGreen ? green : channel(g), channel(b));
    return out;
}

CPixel CGradient::MixHSVColors(CPixel a, CPixel b, float t, bool downward) {
    float p[3], q[3];
    RGBToHSV(a, p);
    RGBToHSV(b, q);
    // Moving q by a full turn makes the hue run the wanted way. From red (1/3) to blue (0), upward
    // makes q 1 and halfway is 2/3, green; downward halfway is 1/6, magenta.
    if (downward && q[0] > p[0]) q[0] -= 1;
    if (!downward && p[0] > q[0]) q[0] += 1;
    float m[3];
    for (int k = 0; k < 3; ++k) m[k] = p[k] + t * (q[k] - p[k]);
    // Brings the hue back into the single turn that HSVToRGB expects: 1.25 becomes 0.25 and -0.1
    // becomes 0.9.
    m[0] -= float(truefloor(m[0]));
    return HSVToRGB(m);
}
