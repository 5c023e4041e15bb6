// A view showing what a brush variant paints: a sample stroke played offscreen, drawn in a well
// with soft edges. Playing a stroke is slow, so a preview that needs a new one joins a queue
// that is worked off one preview per main-loop turn, each followed by a redraw; hidden previews
// wait as pending until they are shown.
#pragma once

#include <memory>
#include <vector>

#include "BrushLab/views/BLView.h"
#include "palettes/classic/InterfacePictures.h"
#include "platform/events/CarbonEvents.h"

class StrokePreview;

class BLPreviewButton : public BLView {
public:
    explicit BLPreviewButton(const Rect& r);
    ~BLPreviewButton() override;

    void getStructRgn(RgnHandle r) override;
    void updateSelf() override { draw(false, false); }
    void create() override;
    void showSelf(bool show) override;

    virtual void recalculatePreview();
    virtual Rect getStrokeRect() const { return getInternalRect(); }
    virtual void calculateStroke();

    Rect getInternalRect() const;
    void setStrokeResourceID(int id);
    // highlight: the stroke on the selection grey; rollover: the well lit.
    void draw(bool highlight, bool rollover);
    void drawStroke(bool highlight);
    StrokePreview* getStrokePreview() const { return mPreview.get(); }
    bool isPending() const { return mPending; }
    bool isQueued() const;

    // The soft-edge mask: white (the well shows) on the outermost ring, fading to black (the
    // stroke shows) over n pixels; null when it cannot be made.
    static pic_handle createMask(short width, short height, int n);
    // Starts a zero-delay one-shot timer on the main loop while previews wait; the window calls
    // it after each update.
    static void processNextPreview();
    // One timer firing: the first waiting preview is computed and redrawn, or, with none left,
    // the current document is redrawn.
    static void DrawNextTimer(EventLoopTimerRef timer, void* data);
    static const std::vector<BLPreviewButton*>& dirtyPreviews() { return sDirtyPreviewList; }
    // Previews computed since the program started (for tests and checks).
    static long calculations() { return sCalculations; }

protected:
    std::unique_ptr<StrokePreview> mPreview;
    bool mPending = false;
    // The stroke's pixels as a picture, made at the first drawing after each calculation.
    pic_handle mPicture = nullptr;

private:
    void leaveQueue();
    static std::vector<BLPreviewButton*> sDirtyPreviewList;
    static long sCalculations;
};
