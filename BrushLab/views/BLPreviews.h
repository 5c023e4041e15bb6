// The Brush Creator's brush views: a clickable grid cell showing one variant, the main preview
// of the current brush with its dab beside the stroke, and the frame of the scratch pad where
// the artist paints.
#pragma once

#include "BrushLab/views/BLBroadcaster.h"
#include "BrushLab/views/BLPreviewButton.h"
#include "brushes/BrushDefinition.h"

class canvas;

class BLGridItem : public BLPreviewButton, public BLBroadcaster {
public:
    explicit BLGridItem(const Rect& r) : BLPreviewButton(r) {}
    void setBrush(const BrushDefinition& brush);
    const BrushDefinition& getBrush() const { return mBrush; }
    bool mouseDownSelf(EventRecord* e) override;
    // Painted at radius 7 at most.
    void calculateStroke() override;

private:
    BrushDefinition mBrush;
};

class BLMainPreview : public BLPreviewButton {
public:
    explicit BLMainPreview(const Rect& r) : BLPreviewButton(r) {}
    ~BLMainPreview() override;
    void updateSelf() override;
    void recalculatePreview() override;
    Rect getStrokeRect() const override;
    Rect getDabRect() const;
    // Painted at radius 14 at most, with the dab drawn beside it.
    void calculateStroke() override;
    void drawDab();
    const BrushDefinition& shownBrush() const { return mShown; }
    pic_handle dabPicture() const { return mDab; }

private:
    BrushDefinition mShown;
    pic_handle mDab = nullptr;
};

// Clicks and the cursor go on to the document window, whose tool paints here.
class BLScratchPad : public BLView {
public:
    BLScratchPad(const Rect& r, canvas& doc) : BLView(r), mCanvas(doc) {}
    void updateSelf() override;
    bool mouseDownSelf(EventRecord*) override { return false; }
    bool trackCursorSelf(EventRecord*) override { return false; }

private:
    canvas& mCanvas;
};
