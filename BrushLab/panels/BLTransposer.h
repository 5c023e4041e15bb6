// The transposer panel: a column of brushes stepped evenly from the variant of the top row of
// choosers (which follows the current brush) to that of the bottom row (which does not), each
// beside two category icons faded in opposite directions. A cell's click makes its brush
// current at the artist's size.
#pragma once

#include <vector>

#include "BrushLab/views/BLBroadcaster.h"
#include "BrushLab/views/BLCommonTab.h"
#include "BrushLab/views/BLPreviews.h"
#include "brushes/BrushDefinition.h"

struct BLSettings;

class BLTransposer : public BLCommonTab, public BLBroadcaster {
public:
    // Only draws itself: the grey well behind a row's two icons.
    class FrameView : public BLView {
    public:
        explicit FrameView(const Rect& r) : BLView(r) {}
        void updateSelf() override;
    };
    struct GridItem {
        GridItem(BLGridItem* cell, FrameView* frame, BLTransposerIcon* first, BLTransposerIcon* second)
            : cell(cell), frame(frame), first(first), second(second) {}
        ~GridItem();
        GridItem(const GridItem&) = delete;
        GridItem& operator=(const GridItem&) = delete;
        void setBrush(const BrushDefinition& brush);
        void setStrength(float s);
        BLGridItem* cell;
        FrameView* frame;
        BLTransposerIcon* first;  // both live inside the frame
        BLTransposerIcon* second;
    };

    explicit BLTransposer(const Rect& r);
    ~BLTransposer() override;
    void create() override;
    void resizeSelf(int dx, int dy) override;
    void listenToMessage(int message, void* data) override;

    void updateGrid();
    // With readSelectors the two variants are first read from the rows of choosers.
    void transpose(bool readSelectors);
    // The two variants as if read from the rows (for a refill without them).
    void setVariants(const BrushDefinition& first, const BrushDefinition& second) {
        mFirst = first;
        mSecond = second;
    }
    void getSettings(BLSettings& s) const;
    void setSettings(const BLSettings& s);
    // The bottom row's category and variant from the program's strings.
    void getDefaults();

    const std::vector<GridItem*>& items() const { return mItems; }
    const BrushDefinition& firstBrush() const { return mFirst; }
    const BrushDefinition& secondBrush() const { return mSecond; }
    BLBrushSelector* secondCategorySelector() const { return mSecondBrushes; }
    BLVariantSelector* secondVariantSelector() const { return mSecondVariants; }
    static int rowsForHeight(int height);

private:
    std::vector<GridItem*> mItems;
    BrushDefinition mFirst, mSecond;
    BLBrushSelector* mSecondBrushes = nullptr;
    BLVariantSelector* mSecondVariants = nullptr;
};
