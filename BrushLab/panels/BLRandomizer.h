// The randomizer panel: random variations of a base brush in a two-column grid, each shown
// between the base and its variation by the amount slider. A cell's click makes its brush
// current at the artist's size.
#pragma once

#include <vector>

#include "BrushLab/views/BLBroadcaster.h"
#include "BrushLab/views/BLCommonTab.h"
#include "BrushLab/views/BLControls.h"
#include "BrushLab/views/BLPreviews.h"
#include "brushes/BrushDefinition.h"

struct BLSettings;

class BLRandomizer : public BLCommonTab, public BLBroadcaster {
public:
    class GridItem : public BLGridItem {
    public:
        explicit GridItem(const Rect& r) : BLGridItem(r) {}
        void setBrushes(const BrushDefinition& base, const BrushDefinition& random);
        void setAmount(float amount);
        float amount() const { return mAmount; }
        const BrushDefinition& randomBrush() const { return mRandom; }

    private:
        void calculateBrush();
        BrushDefinition mBase, mRandom;
        float mAmount = 1.0f;
    };

    explicit BLRandomizer(const Rect& r);
    void create() override;
    void resizeSelf(int dx, int dy) override;
    void listenToMessage(int message, void* data) override;

    // Returns the index of the first item it added (the item count when none).
    size_t updateGrid();
    void randomize();
    void amountChanged(float amount);
    void getSettings(BLSettings& s) const;
    void setSettings(const BLSettings& s);

    float amount() const { return mAmount; }
    const BrushDefinition& baseBrush() const { return mBase; }
    const std::vector<GridItem*>& items() const { return mItems; }
    BLSlider* amountSlider() const { return mAmountSlider; }
    static int rowsForHeight(int height);
    static void report(long value, unsigned char* text, bool flag);

private:
    void randomizeFrom(size_t first);

    std::vector<GridItem*> mItems;
    BLSlider* mAmountSlider = nullptr;
    float mAmount;
    BrushDefinition mBase;
};
