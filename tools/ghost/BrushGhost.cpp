/*
 * Builds a picture of the current brush's dab and shows it as a cursor by XORing it into the
 * document window. computeDab sizes and draws the dab at the current zoom and reduces larger ones
 * to an outline; draw moves the picture, and erase removes it by drawing it again at lastPoint.
 * This works only while dabPicture and lastPoint are what they were when the ghost was drawn, so a
 * stale picture is erased before it is rebuilt. The static helpers also supply sizes to the
 * enhanced ghost.
 */
#include "tools/ghost/BrushGhost.h"
#include "tools/ghost/EnhancedBrushGhost.h"

#include <cmath>
#include <cstdint>

#include "brushes/BrushDefinition.h"
#include "brushes/engine/pen/DabPreviews.h"
#include "brushes/library/CurrentBrush.h"
#include "document/canvas/Canvas.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "platform/ui/MacWindows.h"
#include "tools/substitution/BrushSubstitution.h"
#include "window/document/EditArea.h"
#include "window/document/Zoom.h"

namespace Vexlo::Lumivar::Tools {

namespace {

BrushGhostServices g_services;

constexpr double kFlatSizeCorrector = 0.9;
constexpr int kLastDabType = 27;
constexpr short kOutlineAbove = 6;  // pictures larger than this in a side are outlined
constexpr UInt32 kWhite = 0x00FFFFFFu;

// The result is 16.16, and 0x10000, or 1:1, stands in when there is no current area, no canvas or
// no positive scale.
long current_zoom() {
    LmvrEditArea* a = LmvrEditArea::GetCurrent();
    canvas* c = a ? a->GetCanvas() : nullptr;
    return c && c->view_scale > 0 ? long(c->view_scale) : 0x10000;
}

// Adding 0.5 before the cut rounds positive values to the nearest step: 1.5 becomes 98304.
SInt32 to_fixed(double v) { return SInt32(std::trunc(v * 65536.0 + 0.5)); }

}  // namespace

void install_brush_ghost_services(const BrushGhostServices* services) {
    g_services = services ? *services : BrushGhostServices{};
}
const BrushGhostServices& brush_ghost_services() { return g_services; }

long CBrushGhost::screenRadius(const BrushDefinition& b) {
    // Converting a NaN or an infinity to an integer is undefined, so such a radius counts as 0.
    const double radius = std::isfinite(b.radius) ? double(b.radius) : 0.0;
    // The product of two 16.16 values needs 64 bits before it is scaled back: radius 10 at 200% is
    // 655360 * 131072 / 65536 = 1310720, or 20.0.
    long r = long((int64_t(to_fixed(radius)) * current_zoom()) / 65536);
    if (b.is_flat_brush()) r = long(std::trunc(double(r) * kFlatSizeCorrector));
    return r;
}

void CBrushGhost::getDabSize(long radius, short& width, short& height) {
    const BrushDefinition* b = BrushSubstitution::instance()->getCurrentBrush();
    const SInt32 type = b ? b->dab_type : 0;
    // For a radius of 20.5, type 1 gives 1, type 2 gives trunc(21.5 * 2) = 43, and types 0 and 3
    // to 27 give 20 * 2 + 5 = 45. An unlisted type keeps 0 and so has no ghost.
    long side = 0;
    if (type == 1)
        side = 1;
    else if (type == 2)
        side = long(std::trunc((double(radius) / 65536.0 + 1.0) * 2.0));
    else if (type == 0 || (type >= 3 && type <= kLastDabType))
        side = (radius >> 16) * 2 + 5;
    // A picture side is a short; a radius beyond it gives no ghost rather than a wrapped one.
    if (side < 0 || side > 0x7FFF) side = 0;
    width = height = short(side);
}

bool CBrushGhost::computeResizePic(GhostPicture& picture) {
    const BrushDefinition* b = BrushSubstitution::instance()->getCurrentBrush();
    if (!b) return false;
    const long r = screenRadius(*b);
    short w = 0, h = 0;
    getDabSize(r, w, h);
    picture.resize(w, h);
    // An empty picture still counts as made: computeDab marks it valid, so it is not rebuilt on
    // every move, and drawXOR finds nothing to draw.
    if (w <= 0 || h <= 0) return true;
    UInt8* pen = penpic_body.empty() ? nullptr : penpic_body.data();
    display_brush_dab(pen ? &pen : nullptr, SInt32(r), to_fixed(double(b->base_angle)),
                      picture.pixels.data(), h, w, SInt16(4 * w));
    return true;
}

GhostPicture CBrushGhost::computeOutlineFromPicture(const GhostPicture& in) {
    GhostPicture out;
    const int W = in.width, H = in.height;
    out.width = in.width;
    out.height = in.height;
    out.pixels.assign(size_t(W > 0 ? W : 0) * size_t(H > 0 ? H : 0), kWhite);
    if (W <= 0 || H <= 0) return out;
    // A pixel is inside when its low byte is dark, below 128. Column -1 counts as outside, so a
    // dab touching the left edge still gets an outline there.
    auto inside = [&](int x, int y) { return x >= 0 && (in.pixels[size_t(y) * W + x] & 0xFF) < 128; };
    // Every mark lands one column right of the pixel it stands for.
    auto mark = [&](int x, int y) {
        if (x + 1 < W) out.pixels[size_t(y) * W + x + 1] = 0;
    };
    // Compares neighbours along one row and marks the outer one of each differing pair. A mark for
    // column -1 lands in column 0 because of the shift.
    auto pairs = [&](int y) {
        for (int x = 0; x < W; ++x) {
            const bool a = inside(x - 1, y), b = inside(x, y);
            if (a != b) mark(a ? x : x - 1, y);
        }
    };
    // The first row has no row above it to form 2 by 2 blocks with, so only its horizontal
    // neighbours are compared.
    pairs(0);
    if (W >= 2) {
        for (int y = 1; y < H; ++y) {
            for (int x = 0; x < W - 1; ++x) {
                const int xs[2] = {x - 1, x}, ys[2] = {y - 1, y};
                int in_count = 0;
                for (int i : xs)
                    for (int j : ys) in_count += inside(i, j);
                // A block wholly inside or wholly outside holds no boundary; in a mixed one each
                // outside pixel is marked, so three inside pixels give one mark.
                if (in_count == 0 || in_count == 4) continue;
                for (int i : xs)
                    for (int j : ys)
                        if (!inside(i, j)) mark(i, j);
            }
            const bool a = inside(W - 2, y - 1), b = inside(W - 2, y);
            if (a != b) mark(W - 2, a ? y : y - 1);
        }
    }
    if (H > 1) pairs(H - 1);
    return out;
}

void CBrushGhost::computeDab() {
    BrushSubstitution* subst = BrushSubstitution::instance();
    // The ghost shows the brush a substituting tool actually paints with; a lent brush already
    // switched in (an eraser stroke under way) stays in, or the rest of the stroke would paint
    // with the user's brush.
    const bool lent = subst->isActive();
    if (!lent) subst->switchToSubstitution();
    const bool made = computeResizePic(dabPicture);
    const BrushDefinition* b = subst->getCurrentBrush();
    // Type 2 dabs and pictures of at most 6 by 6 stay solid.
    if (made && b && b->dab_type != 2 &&
        (dabPicture.height > kOutlineAbove || dabPicture.width > kOutlineAbove))
        dabPicture = computeOutlineFromPicture(dabPicture);
    // The switch back comes after the last use of b and before the failure test, so both exits
    // leave the user's brush in place.
    if (!lent) subst->switchToMain();
    if (!made) {
        dabPicture = {};
        return;
    }
    dabValid = true;
}

bool CBrushGhost::draw(WinPoint p, bool hide) {
    if (g_services.wet_layer_diffusing && g_services.wet_layer_diffusing()) return false;
    const BrushDefinition* b = BrushSubstitution::instance()->getCurrentBrush();
    if (b && b->is_palette_knife()) {
        if (!dabValid) {
            // The old ghost must go while dabPicture still holds it, since computeDab overwrites
            // the picture.
            erase();
            computeDab();
            if (!dabValid) return false;
            const double a = 2.0 * M_PI * double(b->mouse_bearing);
            const auto rounded = [](double f, int half) {
                // The factor is cut to 16.16, multiplied by the half side and rounded: 0.5 with a
                // half of 15 gives 7.5, then 8.
                const int64_t fixed = int64_t(std::trunc(f * 65536.0)) * half;
                return SInt16((fixed + 0x8000) >> 16);
            };
            knifeOffsetX = rounded(-std::cos(a), dabPicture.width / 2);
            knifeOffsetY = rounded(std::sin(a), dabPicture.height / 2);
        }
        p.x += knifeOffsetX;
        p.y += knifeOffsetY;
    }
    // p already includes the knife offset here, and lastPoint is stored with it too, so the two
    // compare alike.
    if (visible && lastPoint == p) return true;
    const bool wasValid = dabValid;
    // The old picture still matches what is on screen.
    if (!wasValid) erase();
    if (!hide) {
        if (!dabValid) computeDab();
        if (!dabValid) return false;
        // With a valid picture the new ghost is drawn before the old one goes; XOR gives the same
        // result in either order.
        drawXOR(p);
    }
    // Must come before lastPoint changes, because erase draws at the old point.
    if (wasValid) erase();
    lastPoint = p;
    visible = !hide;
    return true;
}

void CBrushGhost::erase() {
    // visible stays set when nothing could be drawn, so a later erase tries again.
    if (visible && drawXOR(lastPoint)) visible = false;
}

bool xor_ghost_picture(LmvrEditArea& area, const GhostPicture& pic, WinPoint p) {
    WindowRef window = area.GetWindow();
    if (!window || pic.width <= 0 || pic.height <= 0) return false;
    Rect clip;
    clip_image_area(area, &clip);
    GrafPtr saved;
    GetPort(&saved);
    SetPortWindowPort(window);
    CGrafPtr port = GetWindowPort(window);
    ClipRect(&clip);
    PenNormal();
    RgnHandle vis = NewRgn();
    GetPortVisibleRegion(port, vis);
    const Rect src{0, 0, pic.height, pic.width};
    // A picture 45 wide centred at x = 100 starts at 100 - 22 = 78 and ends at 123.
    const short left = short(p.x - (pic.width >> 1)), top = short(p.y - (pic.height >> 1));
    const Rect dst{top, left, short(top + pic.height), short(left + pic.width)};
    const bool shown = RectInRgn(&dst, vis);
    if (shown) {
        PixMap map;
        // The map points straight at the picture's pixels without a copy; the cast is only for the
        // type, as CopyBits just reads its source.
        map.baseAddr = reinterpret_cast<Ptr>(const_cast<UInt32*>(pic.pixels.data()));
        map.rowBytes = SInt32(4 * pic.width);
        map.bounds = src;
        CopyBits(&map, GetPortBitMapForCopyBits(port), &src, &dst, srcXor, nullptr);
        QDFlushPortBuffer(port, nullptr);
    }
    PenNormal();
    Rect bounds;
    GetPortBounds(port, &bounds);
    // The clip is left at the full port bounds, not at what it was on entry.
    ClipRect(&bounds);
    DisposeRgn(vis);
    SetPort(saved);
    return shown;
}

bool CMacBrushGhost::drawXOR(WinPoint p) {
    if (!area || !picture()) return false;
    return xor_ghost_picture(*area, dabPicture, p);
}

CBrushGhost* make_brush_ghost(LmvrEditArea& area, UInt8 kind) {
    if (kind == 1) return new CMacEnhancedBrushGhost(&area);
    return new CMacBrushGhost(&area);
}

void SetFibrantGhost(int dx, int dy, int count, Point* points, int a, int b) {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area || !g_services.area_ghost) return;
    if (CBrushGhost* g = g_services.area_ghost(*area)) g->SetFibrantGhost(dx, dy, count, points, a, b);
}

}  // namespace Vexlo::Lumivar::Tools
