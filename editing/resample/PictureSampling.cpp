#include "editing/resample/PictureSampling.h"

#include "LumivarRIPLib/Source/Mip/PictureAccess.h"
#include "LumivarRIPLib/Source/RIPCalls.h"

namespace {

constexpr long kOne = 65536;

long FloorDiv(long a, long b) {
    const long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct Frame {
    long left, top, right, bottom, offset;
    PicturePattern pattern;
};

bool FrameOf(picture* p, const FixRect* r, long offset, Frame& f) {
    IPictureAccess* access = RIP_GetPictureAccess();
    if (!p || !access) return false;
    f.pattern = access->Pattern(p);
    if (r) {
        f = Frame{r->left, r->top, r->right, r->bottom, offset, f.pattern};
    } else {
        f = Frame{0,
                  0,
                  long(access->Width(p)) * kOne,
                  long(access->Height(p)) * kOne,
                  long(f.pattern.brickOffset) * kOne,
                  f.pattern};
    }
    return true;
}

long Wrap(long v, long low, long size) { return v - FloorDiv(v - low, size) * size; }

void WrapOrClamp(const Frame& f, long& x, long& y) {
    const long w = f.right - f.left, h = f.bottom - f.top;
    if (f.pattern.wrap && w > 0 && h > 0) {
        if (f.pattern.wrapMode == 2) {
            const long n = FloorDiv(y - f.top, h);
            y -= n * h;
            x = Wrap(x - n * f.offset, f.left, w);
        } else if (f.pattern.wrapMode == 3) {
            const long n = FloorDiv(x - f.left, w);
            x -= n * w;
            y = Wrap(y - n * f.offset, f.top, h);
        } else {
            x = Wrap(x, f.left, w);
            y = Wrap(y, f.top, h);
        }
        return;
    }
    x = x < f.left ? f.left : x > f.right - 1 ? f.right - 1 : x;
    y = y < f.top ? f.top : y > f.bottom - 1 ? f.bottom - 1 : y;
    if (x < f.left) x = f.left;  // an empty frame
    if (y < f.top) y = f.top;
}

// One main-raster pixel; false when its tile could not be read. A read that fails leaves the
// word as it was, so a second read into a different word tells a real 0 from a failure.
bool ReadPixel(IPictureDatabase* db, long x, long y, UInt32& out) {
    UInt32 a = 0, b = 0xFFFFFFFF;
    RIP_pb_get(db, short(y), short(x), 1, &a);
    if (a != 0) {
        out = a;
        return true;
    }
    RIP_pb_get(db, short(y), short(x), 1, &b);
    out = b;
    return b != 0xFFFFFFFF;
}

// Pixel positions of a 2×2 block: columns x0, x1 and rows y0, y1 for each of the four taps,
// in the order top-left, top-right, bottom-left, bottom-right.
struct Block {
    long x[4], y[4];
    long fx, fy;  // 16-bit fractions
};

Block WrappedBlock(const Frame& f, long x, long y) {
    Block b;
    WrapOrClamp(f, x, y);
    b.fx = x & 0xFFFF;
    b.fy = y & 0xFFFF;
    for (int t = 0; t < 4; ++t) {
        long tx = x + (t & 1) * kOne, ty = y + (t >> 1) * kOne;
        WrapOrClamp(f, tx, ty);
        b.x[t] = tx >> 16;
        b.y[t] = ty >> 16;
    }
    return b;
}

// The block's columns (or rows) from low to high, one pixel apart unless there is one only.
void ClampedPair(long v, long low, long high, long& first, long& second, long& fraction,
                 bool wholeBlock) {
    const long firstPixel = low >> 16;
    const long lastPixel = FloorDiv(high + kOne - 1, kOne) - 1;  // the last pixel inside
    const long lastStart =
        wholeBlock ? (lastPixel - 1 > firstPixel ? lastPixel - 1 : firstPixel) : lastPixel;
    const long maxV = wholeBlock ? lastStart * kOne + kOne - 1 : lastStart * kOne;
    v = v < low ? low : v > maxV ? maxV : v;
    first = v >> 16;
    second = first + 1 <= lastPixel ? first + 1 : first;
    fraction = v & 0xFFFF;
}

Block ClampedBlock(const Frame& f, long x, long y, bool wholeBlock) {
    Block b;
    long x0, x1, y0, y1;
    ClampedPair(x, f.left, f.right, x0, x1, b.fx, wholeBlock);
    ClampedPair(y, f.top, f.bottom, y0, y1, b.fy, wholeBlock);
    const long xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    for (int t = 0; t < 4; ++t) {
        b.x[t] = xs[t];
        b.y[t] = ys[t];
    }
    return b;
}

}  // namespace

void clip_pixel_coords(picture* p, long& x, long& y, FixRect* r, long offset) {
    Frame f;
    if (FrameOf(p, r, offset, f)) WrapOrClamp(f, x, y);
}

void pb_get_tmap_neighborhood(picture* p, PictureLayerType layer, long x, long y, UInt32* top,
                              UInt32* bottom, unsigned short* fx, unsigned short* fy, FixRect* r,
                              long offset) {
    UInt32 taps[4] = {0, 0, 0, 0};
    unsigned short hx = 0, hy = 0;
    Frame f;
    IPictureAccess* access = RIP_GetPictureAccess();
    IPictureDatabase* db = access && p ? access->MainRaster(p) : nullptr;
    if (layer == kMainRasterLayer && db && FrameOf(p, r, offset, f)) {
        x -= kOne / 2;
        y -= kOne / 2;
        const Block b = f.pattern.wrap ? WrappedBlock(f, x, y) : ClampedBlock(f, x, y, true);
        for (int t = 0; t < 4; ++t) ReadPixel(db, b.x[t], b.y[t], taps[t]);
        hx = (unsigned short)(b.fx >> 1);
        hy = (unsigned short)(b.fy >> 1);
    }
    if (top) top[0] = taps[0], top[1] = taps[1];
    if (bottom) bottom[0] = taps[2], bottom[1] = taps[3];
    if (fx) *fx = hx;
    if (fy) *fy = hy;
}

UInt32 pb_get_tmap_alpha(picture* p, long x, long y) {
    IPictureAccess* access = RIP_GetPictureAccess();
    IPictureDatabase* db = access && p ? access->MainRaster(p) : nullptr;
    Frame f;
    if (!db || !FrameOf(p, nullptr, 0, f)) return 0;
    x -= kOne / 2;
    y -= kOne / 2;
    const Block b = f.pattern.wrap ? WrappedBlock(f, x, y) : ClampedBlock(f, x, y, false);
    UInt32 taps[4];
    for (int t = 0; t < 4; ++t)
        if (!ReadPixel(db, b.x[t], b.y[t], taps[t])) return 0;
    UInt32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const long a = (taps[0] >> shift) & 0xFF, c1 = (taps[1] >> shift) & 0xFF;
        const long c = (taps[2] >> shift) & 0xFF, d = (taps[3] >> shift) & 0xFF;
        const long upper = a + (((c1 - a) * b.fx) >> 16);
        const long lower = c + (((d - c) * b.fx) >> 16);
        out |= UInt32((upper + (((lower - upper) * b.fy) >> 16)) & 0xFF) << shift;
    }
    return out;
}

void InstallPictureSampling() {
    RIP_SetMipResampling(
        MipResampling{clip_pixel_coords, pb_get_tmap_neighborhood, pb_get_tmap_alpha});
}

void install_sampling_composite_services(CompositeServices& s) {
    s.pb_get_tmap_neighborhood = [](picture* p, short plane, long x, long y, UInt32* top,
                                    UInt32* bottom, unsigned short* fx, unsigned short* fy) {
        pb_get_tmap_neighborhood(p, plane, x, y, top, bottom, fx, fy, nullptr, 0);
    };
}
