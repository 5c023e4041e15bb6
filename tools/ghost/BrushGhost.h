// The brush ghost: the cursor that shows the current brush's dab at the pointer over a
// document, so that the artist sees where and how large the brush will paint. Each edit area
// owns one. The plain ghost is an outline picture of the dab drawn into the document window in
// XOR, so that drawing it again at the same place takes it off; the enhanced ghost (its own
// file) draws a shaded ring in a small window of its own.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"
#include "window/document/DocEvent.h"

class LmvrEditArea;
struct BrushDefinition;

namespace Vexlo::Lumivar::Tools {

// A small picture of 32-bit pixels, row after row.
struct GhostPicture {
    short width = 0, height = 0;
    std::vector<UInt32> pixels;
    void resize(short w, short h) {
        width = w;
        height = h;
        pixels.assign(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0), 0xFFFFFFFFu);
    }
};

class CBrushGhost {
public:
    // The pen values handed to a ghost: tilt as a fraction of 90 degrees, bearing and rotation
    // as fractions of a turn, the airbrush wheel (0 without airbrush controls).
    struct GhostMetrics {
        float tilt = 0, bearing = 0, rotation = 0, wheel = 1;
    };

    explicit CBrushGhost(LmvrEditArea* area) : area(area) {}
    CBrushGhost(const CBrushGhost&) = delete;
    CBrushGhost& operator=(const CBrushGhost&) = delete;

    // Draws or undraws the ghost centred at p; false when nothing was drawn.
    virtual bool drawXOR(WinPoint p) = 0;
    // Rebuilds the picture for the current brush at the current zoom.
    virtual void computeDab();
    virtual ~CBrushGhost() = default;
    // Shows the ghost at p, or with hide only takes it off and remembers p. False when no
    // ghost can be shown (the caller then shows a painting cursor).
    virtual bool draw(WinPoint p, bool hide);
    // The picture no longer matches the brush or zoom; it is kept so that a ghost still on
    // screen can be erased with it.
    virtual void invalidate() { dabValid = false; }
    virtual void erase();
    virtual bool isGhostVisible() { return visible; }
    virtual void SetFibrantGhost(int, int, int, Point*, int, int) {}
    virtual void SetCapturedDab() {}
    virtual void setBrushMetrics(const GhostMetrics&) {}

    // The side of the square ghost picture for an on-screen radius (16.16); width and height
    // receive the same value.
    static void getDabSize(long radius, short& width, short& height);
    // The brush's on-screen radius in 16.16 at the zoom of the current edit area.
    static long screenRadius(const BrushDefinition& b);
    // Resizes the picture to the side for the brush and draws the dab into it; false when the
    // picture cannot be made.
    static bool computeResizePic(GhostPicture& picture);
    // The one-pixel outline just outside the dab's half-coverage boundary, black on white.
    static GhostPicture computeOutlineFromPicture(const GhostPicture& picture);

    const GhostPicture* picture() const { return dabPicture.pixels.empty() ? nullptr : &dabPicture; }
    WinPoint where() const { return lastPoint; }
    bool pictureValid() const { return dabValid; }
    LmvrEditArea* editArea() const { return area; }

protected:
    GhostPicture dabPicture;
    bool dabValid = false;
    WinPoint lastPoint{0, 0};
    LmvrEditArea* area;
    SInt16 knifeOffsetX = 0, knifeOffsetY = 0;
    bool visible = false;
};

// The plain ghost: the outline XORed into the document window.
class CMacBrushGhost : public CBrushGhost {
public:
    using CBrushGhost::CBrushGhost;
    bool drawXOR(WinPoint p) override;
};

// XORs a ghost picture centred at p into the area's window, clipped to the image rectangle;
// false when it lies outside the window's visible region.
bool xor_ghost_picture(LmvrEditArea& area, const GhostPicture& picture, WinPoint p);

// A new ghost of the kind (0 plain, 1 enhanced) for the area; the caller owns it.
CBrushGhost* make_brush_ghost(LmvrEditArea& area, UInt8 kind);

// The engine reports where a deformable brush's bristles lie: handed on to the ghost of the
// current edit area.
void SetFibrantGhost(int dx, int dy, int count, Point* points, int a, int b);

// What the ghosts ask of subsystems above them, installed at start-up; null entries: not a
// watercolour layer that still diffuses, the area's ghost unknown.
struct BrushGhostServices {
    bool (*wet_layer_diffusing)() = nullptr;
    CBrushGhost* (*area_ghost)(LmvrEditArea& area) = nullptr;
};
void install_brush_ghost_services(const BrushGhostServices* services);
const BrushGhostServices& brush_ghost_services();

}  // namespace Vexlo::Lumivar::Tools
