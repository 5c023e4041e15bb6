/*
 * Paints the brush pictures of the Brush Creator and handles clicks on its grid cells. A cell
 * keeps its own copy of a brush and lends it to the shared controller while the stroke is
 * computed; the main preview works from the controller's current brush and remembers which one it
 * last painted. Both limit the radius for the picture alone, inside a BLStBrushState object. The
 * scratch pad draws the canvas first and its frame over it.
 */
#include "BrushLab/views/BLPreviews.h"

#include "BrushLab/creator/BLBrushController.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "document/canvas/Canvas.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"

namespace {

constexpr float kGridRadius = 7.0f, kMainRadius = 14.0f;
constexpr short kDabWidth = 80;
const RGBColor kScratchPadFrame{0x8383, 0x8383, 0x8383};

}  // namespace

void BLGridItem::setBrush(const BrushDefinition& brush) {
    mBrush = brush;
    recalculatePreview();
}

void BLGridItem::calculateStroke() {
    if (!mBrush) return;
    BLStBrushState scope;
    BLBrushController::instance().setCurrentBrush(mBrush, false, kGridRadius);
    BLPreviewButton::calculateStroke();
}

// Tracks the button until it is released and broadcasts just when that happens inside the cell. A
// cell without a brush still takes the click, and a cancelled or failed tracking ends without a
// message.
bool BLGridItem::mouseDownSelf(EventRecord*) {
    if (!mBrush) return true;
    draw(true, false);
    WindowRef w = getWindow();
    GrafPtr port = w ? reinterpret_cast<GrafPtr>(GetWindowPort(w)) : nullptr;
    bool inside = true;
    for (;;) {
        Point p;
        MouseTrackingResult r;
        if (TrackMouseLocation(port, &p, &r) != noErr || r == kMouseTrackingUserCancelled) return true;
        const bool now = PtInRect(p, &mRect);
        if (r == kMouseTrackingMouseUp) {
            inside = now;
            break;
        }
        if (now != inside) {
            inside = now;
            draw(inside, false);
        }
    }
    if (!inside) return true;
    draw(false, false);
    broadcastValueMessage(this);
    return true;
}

BLMainPreview::~BLMainPreview() { dispose_pic(mDab); }

Rect BLMainPreview::getStrokeRect() const {
    Rect r = getInternalRect();
    r.left = short(r.left + kDabWidth);
    return r;
}

Rect BLMainPreview::getDabRect() const {
    Rect r = getInternalRect();
    r.right = short(r.left + kDabWidth);
    return r;
}

void BLMainPreview::recalculatePreview() {
    // With radius 20 shown and 30 now current, 30 is copied into mShown, so the comparison below
    // finds a difference only if something besides the radius changed.
    const BrushDefinition* current = BLBrushController::instance().currentBrush();
    // Above the preview's own limit a new radius shows no difference.
    if (mShown.radius >= kMainRadius && current->radius >= kMainRadius) mShown.radius = current->radius;
    if (mShown != *current) BLPreviewButton::recalculatePreview();
}

void BLMainPreview::calculateStroke() {
    BLStBrushState scope;
    BLBrushController& controller = BLBrushController::instance();
    // mShown is taken before the radius is limited, so that recalculatePreview compares against
    // the real brush.
    mShown = *controller.currentBrush();
    const BrushDefinition current = mShown;
    controller.setCurrentBrush(current, false, kMainRadius);
    BLPreviewButton::calculateStroke();
    const Rect dab = getDabRect();
    const short w = short(dab.right - dab.left), h = short(dab.bottom - dab.top);
    if (!mDab && w > 0 && h > 0) mDab = make_new_pic(h, w);
    if (!mDab) return;
    const bool shown = show_brush;
    show_brush = true;
    compute_brush_preview_colors(mDab, 2, 0xFFFFFF, 3084);
    show_brush = shown;
    // The separator: grey at the top, lighter towards the bottom.
    UInt32* p = pic_pixels(mDab);
    const short pw = pic_width(mDab), ph = pic_height(mDab);
    // In a picture 90 rows high the last row adds 81 * 89 / 90 = 80 to each channel, taking 0x99
    // to 0xE9, so no channel carries into the next.
    for (short i = 0; p && i < ph; ++i)
        p[size_t(i) * size_t(pw) + size_t(pw - 1)] = 0x999999u + UInt32(81 * i / ph) * 0x010101u;
}

void BLMainPreview::updateSelf() {
    BLPreviewButton::updateSelf();
    drawDab();
}

void BLMainPreview::drawDab() {
    if (!mDab) return;
    const Rect r = getDabRect();
    const short w = short(r.right - r.left), h = short(r.bottom - r.top);
    // Six pixels wider than the dab area so that its right edge does not fade.
    pic_handle mask = createMask(short(w + 6), h, 6);
    pic_handle cut = mask ? make_new_pic(h, w) : nullptr;
    if (cut) {
        // The leftmost 80 columns of the 86-wide mask are kept; the six that are dropped hold the
        // right-hand fade.
        const Rect from{0, 0, h, w};
        unmasked_pic_to_pic_general(mask, &from, cut, &from);
    }
    dispose_pic(mask);
    draw_masked_pic(mDab, &r, cut, true);
}

void BLScratchPad::updateSelf() {
    if (LmvrEditArea* area = mCanvas.GetEditArea()) update_canvas(*area);
    RGBForeColor(&kScratchPadFrame);
    FrameRect(&mRect);
    // A 15-pixel square just inside the frame line, erased last because the canvas has been
    // painted there.
    const Rect corner{short(mRect.bottom - 16), short(mRect.right - 16), short(mRect.bottom - 1),
                      short(mRect.right - 1)};
    EraseRect(&corner);
}
