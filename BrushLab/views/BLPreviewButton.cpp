/*
 * Plays sample strokes one at a time and keeps each result as a picture. recalculatePreview queues
 * a visible preview and invalidates it if the queue was empty; processNextPreview then sets a
 * timer, and DrawNextTimer computes the front preview and invalidates it, which leads to the next
 * round. calculateStroke drops the old picture and drawStroke builds the new one when it is
 * needed. The static queue holds plain pointers, so a preview must leave it before it is
 * destroyed.
 */
#include "BrushLab/views/BLPreviewButton.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "BrushLab/creator/StrokePreview.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Appearance.h"
#include "window/document/EditArea.h"

namespace {

const RGBColor kPreviewSelectColor{0xBABA, 0xBABA, 0xBABA};

// The offscreen picture of a preview's pixels, or null.
pic_handle picture_of(const std::vector<UInt32>& pixels, short width, short height) {
    // A pixel buffer smaller than the picture is refused, since the copy below reads width times
    // height entries.
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) return nullptr;
    pic_handle pic = make_new_pic(height, width);
    if (!pic) return nullptr;
    UInt32* to = pic_pixels(pic);
    if (!to) {
        dispose_pic(pic);
        return nullptr;
    }
    // The top byte of each pixel is cleared: 0xFFBABABA is stored as 0x00BABABA.
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) to[i] = pixels[i] & 0x00FFFFFFu;
    return pic;
}

// The soft-edge masks drawn with, one a size and depth: every preview of a grid has the same.
pic_handle shared_mask(short width, short height, int n) {
    struct Kept {
        short width, height;
        int n;
        pic_handle mask;
    };
    // Masks stay here for the rest of the run and are shared, so callers must not dispose of them.
    // A failed mask is not kept, so the next drawing tries again.
    static std::vector<Kept> kept;
    for (const Kept& k : kept)
        if (k.width == width && k.height == height && k.n == n) return k.mask;
    pic_handle mask = BLPreviewButton::createMask(width, height, n);
    if (mask) kept.push_back(Kept{width, height, n, mask});
    return mask;
}

}  // namespace

std::vector<BLPreviewButton*> BLPreviewButton::sDirtyPreviewList;
long BLPreviewButton::sCalculations = 0;

BLPreviewButton::BLPreviewButton(const Rect& r) : BLView(r) {}

BLPreviewButton::~BLPreviewButton() {
    leaveQueue();
    dispose_pic(mPicture);
}

bool BLPreviewButton::isQueued() const {
    return std::find(sDirtyPreviewList.begin(), sDirtyPreviewList.end(), this) != sDirtyPreviewList.end();
}

void BLPreviewButton::leaveQueue() {
    auto it = std::find(sDirtyPreviewList.begin(), sDirtyPreviewList.end(), this);
    if (it != sDirtyPreviewList.end()) sDirtyPreviewList.erase(it);
}

void BLPreviewButton::getStructRgn(RgnHandle r) {
    Rect grown = mRect;
    InsetRect(&grown, -2, -2);
    RectRgn(r, &grown);
}

Rect BLPreviewButton::getInternalRect() const {
    Rect r = mRect;
    InsetRect(&r, 1, 1);
    return r;
}

// Does nothing the second time, or while the stroke area is empty. The other methods test
// mPreview, so they are harmless before this has succeeded.
void BLPreviewButton::create() {
    if (mPreview) return;
    const Rect r = getStrokeRect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    mPreview.reset(new (std::nothrow) StrokePreview(w, h, 72.0f, 0xFFFFFFFF));
    if (mPreview) mPreview->set_checkerboard(kPreviewCheckerLight, kPreviewCheckerDark, kPreviewCheckerSide);
}

void BLPreviewButton::setStrokeResourceID(int id) {
    if (!mPreview) return;
    mPreview->set_stroke(short(id), nullptr, true, 1);
    // The sample follows from the stroke number and is read back after set_stroke has put the
    // stroke in place; number 85 gives sample 2.
    mPreview->set_stroke_sample(short(mPreview->get_stroke_number() / 40));
    recalculatePreview();
}

void BLPreviewButton::calculateStroke() {
    if (!mPreview) return;
    mPreview->playback_stroke();
    mPreview->get_pixmap();
    // Dropping the picture is what makes drawStroke fetch the new pixels; if it were kept, the old
    // stroke would go on showing.
    dispose_pic(mPicture);
    mPicture = nullptr;
    ++sCalculations;
}

pic_handle BLPreviewButton::createMask(short width, short height, int n) {
    if (width <= 0 || height <= 0 || n <= 0) return nullptr;
    pic_handle mask = make_new_pic(height, width);
    UInt32* p = mask ? pic_pixels(mask) : nullptr;
    if (!p) {
        dispose_pic(mask);
        return nullptr;
    }
    // One grey step, repeated in all three colour bytes. For n = 6 it is 42, so the values run
    // 252, 210, 168, 126, 84, 42 from the edge inward and then 0. As n - d is at most n, a byte
    // never exceeds 255 and nothing carries into its neighbour.
    const UInt32 unit = UInt32(255 / n) * 0x010101u;
    for (int y = 0; y < height; ++y) {
        const int dy = std::min(y, height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const int dx = std::min(x, width - 1 - x);
            const int d = std::min(dx, dy);
            UInt32 v;
            // dx and dy count from the nearest edge, so this matches one pixel near each of the
            // four corners and makes it white whatever n is.
            if (dx == 1 && dy == 1) v = 0xFFFFFF;
            else if (d >= n) v = 0;
            else v = UInt32(n - d) * unit;
            *p++ = v;
        }
    }
    return mask;
}

void BLPreviewButton::draw(bool highlight, bool rollover) {
    if (!mPreview) return;
    NormalizeQDColors();
    const Rect well = getInternalRect();
    DrawThemeGenericWell(&well, rollover ? ThemeDrawState(kThemeStateRollover) : ThemeDrawState(kThemeStateActive), true);
    drawStroke(highlight);
}

void BLPreviewButton::drawStroke(bool highlight) {
    if (!mPreview) return;
    const Rect r = getStrokeRect();
    const short w = short(r.right - r.left), h = short(r.bottom - r.top);
    // The picture is made on first need and reused for later redraws, so highlighting or rolling
    // over does not convert the pixels again.
    if (!mPicture) mPicture = picture_of(mPreview->get_pixmap(), w, h);
    if (!mPicture) return;
    NormalizeQDColors();
    if (highlight) RGBBackColor(&kPreviewSelectColor);
    // A highlighted stroke gets a one-pixel edge, otherwise the edge fades over six. The
    // background colour set above is reset afterwards so it does not tint later drawing.
    draw_masked_pic(mPicture, &r, shared_mask(w, h, highlight ? 1 : 6), false);
    NormalizeQDColors();
}

void BLPreviewButton::recalculatePreview() {
    if (!isVisible()) {
        mPending = true;
        return;
    }
    if (isQueued()) return;
    // The first one waiting asks for the update that starts the timers.
    if (sDirtyPreviewList.empty()) invalidate();
    // Added only after the test for an empty queue; the other way round, the queue would never
    // look empty and no update would be asked for.
    sDirtyPreviewList.push_back(this);
}

void BLPreviewButton::showSelf(bool show) {
    BLView::showSelf(show);
    if (!show) {
        // The queued state is read before leaving the queue, so that work interrupted by hiding is
        // remembered and taken up again on showing.
        const bool queued = isQueued();
        leaveQueue();
        mPending = queued;
        return;
    }
    if (mPending) {
        // Cleared first, because recalculatePreview sets it again if the view still counts as
        // hidden.
        mPending = false;
        recalculatePreview();
    }
}

void BLPreviewButton::processNextPreview() {
    if (sDirtyPreviewList.empty()) return;
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 0, 0, DrawNextTimer, nullptr, &timer);
}

void BLPreviewButton::DrawNextTimer(EventLoopTimerRef timer, void*) {
    if (!sDirtyPreviewList.empty()) {
        // The front is the preview that has waited longest. One is computed per firing, so events
        // are handled between strokes.
        BLPreviewButton* next = sDirtyPreviewList.front();
        next->calculateStroke();
        next->invalidate();
        next->leaveQueue();
    } else if (LmvrEditArea* area = LmvrEditArea::GetCurrent()) {
        // No timer is installed for an empty queue, so this is reached when the queue emptied
        // between installing and firing, for example because the last waiting preview was hidden.
        area->Invalidate();
    }
    if (timer) RemoveEventLoopTimer(timer);
}
