/*
 * Fills a two-column grid with variations of a base variant and lets one slider fade all of them
 * between the base and their variation. The random draws happen once per cell in randomizeFrom;
 * moving the slider only repeats the blend in each cell, so the variations survive it. The action
 * button, the slider and the cells all report to listenToMessage. The slider and the cells exist
 * only after create has run.
 */
#include "BrushLab/panels/BLRandomizer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "BrushLab/creator/BLBrushController.h"
#include "BrushLab/creator/BLSettings.h"
#include "BrushLab/creator/BrushEngines.h"

namespace {

constexpr short kStrings = 800;
constexpr short kRandomizeTip = 27, kAmountTip = 31;
constexpr short kRandomizePicture = 803, kAmountPicture = 802;
constexpr int kRowPitch = 50, kRowTop = 38, kRowHeight = 43, kGap = 7;
constexpr int kGridStroke = 1;

}  // namespace

void BLRandomizer::GridItem::setBrushes(const BrushDefinition& base, const BrushDefinition& random) {
    mBase = base;
    mRandom = random;
    calculateBrush();
}

void BLRandomizer::GridItem::setAmount(float amount) {
    mAmount = amount;
    calculateBrush();
}

// Runs after a change of either the variants or the amount. updateGrid sets a new cell's amount
// before the cell has any variants, so the test for missing ones is needed here.
void BLRandomizer::GridItem::calculateBrush() {
    if (!mBase || !mRandom) return;
    BrushDefinition shown;
    TransposerEngine(mBase, mRandom).DoTranspose(mAmount, shown);
    setBrush(shown);
}

// 7/9 is the slider's starting position 8 on its 1..10 scale, (8 - 1) / 9, so cells and slider
// agree before the first message.
BLRandomizer::BLRandomizer(const Rect& r) : BLCommonTab(r), mAmount(7.0f / 9.0f) {
    mBase = *BLBrushController::instance().currentBrush();
}

// Of the 72 units taken off, 38 lie above the first row. The 7 added back is the gap that the last
// row does not need: a height of 115 gives (43 + 7) / 50 = 1 row, and 114 gives none.
int BLRandomizer::rowsForHeight(int height) { return (std::max(0, height - 72) + 7) / kRowPitch; }

// The value is 16.16 fixed point and the text a Pascal string with its length in byte 0. For
// position 8 the format yields a blank and a digit; the blank is skipped and the length becomes 1.
void BLRandomizer::report(long value, unsigned char* text, bool) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2d", int(value >> 16));
    const char* p = buf;
    while (*p == ' ') ++p;
    text[0] = static_cast<unsigned char>(std::strlen(p));
    std::memcpy(text + 1, p, text[0]);
}

void BLRandomizer::create() {
    BLCommonTab::create();
    const Rect& v = mRect;
    createActionButton(kRandomizePicture, kBLMsgRandomize, kRandomizeTip);
    if ((mAmountSlider = new (std::nothrow) BLSlider(
             Rect{short(v.bottom - 30), short(v.left + 1), short(v.bottom - 4), short(v.right - 1)}, 1, 10, 8))) {
        mAmountSlider->setPictureID(kAmountPicture);
        mAmountSlider->setTicks(10);
        mAmountSlider->setReportProc(report);
        mAmountSlider->getBindings()[kFollowV] = 1;
        mAmountSlider->setToolTip(kStrings, kAmountTip);
        addView(mAmountSlider);
        mAmountSlider->setValueMessage(kBLMsgRandomizerAmount);
        mAmountSlider->addListener(this);
    }
    createBrushSelectors(Rect{v.top, short(v.left + 1), short(v.top + 30), short(v.right - 40)});
    updateGrid();
    randomize();
}

// Rows already there are kept with their variations; only missing rows are appended, or surplus
// cells removed from the end. The row to start from is worked out from the item count, so the
// order of mItems is also the grid order.
size_t BLRandomizer::updateGrid() {
    const int rows = rowsForHeight(mRect.bottom - mRect.top);
    const int step = (mRect.right - mRect.left + 8) / 2;
    const size_t first = mItems.size();
    const size_t want = size_t(rows) * 2;
    for (int r = int(mItems.size() / 2); mItems.size() < want && r < rows; ++r) {
        const short top = short(mRect.top + kRowPitch * r + kRowTop), bottom = short(top + kRowHeight);
        for (int c = 0; c < 2; ++c) {
            const short left = short(mRect.left + step * c);
            auto* item = new (std::nothrow) GridItem(Rect{top, left, bottom, short(left + step - kGap)});
            if (!item) continue;
            addView(item);
            item->setValueMessage(kBLMsgGridCellChosen);
            item->addListener(this);
            item->setStrokeResourceID(kGridStroke);
            item->setAmount(mAmount);
            mItems.push_back(item);
        }
    }
    while (mItems.size() > want) {
        delete mItems.back();
        mItems.pop_back();
    }
    // After shrinking from 8 cells to 4 this gives 4, the new item count, and randomizeFrom then
    // has nothing to do.
    return std::min(first, mItems.size());
}

void BLRandomizer::randomizeFrom(size_t first) {
    if (first >= mItems.size()) return;
    // One engine serves the whole loop, so its drawn change count and amount are common to these
    // cells, while each DoRandomize starts again from mBase.
    RandomizerEngine engine(mBase, 0, 0.0f);
    for (size_t i = first; i < mItems.size(); ++i) {
        BrushDefinition result;
        engine.DoRandomize(result);
        mItems[i]->setBrushes(mBase, result);
    }
}

void BLRandomizer::randomize() { randomizeFrom(0); }

void BLRandomizer::resizeSelf(int dx, int dy) {
    BLView::resizeSelf(dx, dy);
    randomizeFrom(updateGrid());
}

void BLRandomizer::listenToMessage(int message, void* data) {
    switch (message) {
    case kBLMsgRandomize:
        // The base is taken anew only here. Choosing a cell changes the current brush but leaves
        // the grid built on the old base until the next press of the button.
        mBase = *BLBrushController::instance().currentBrush();
        randomize();
        break;
    case kBLMsgRandomizerAmount:
        if (mAmountSlider) amountChanged(float(mAmountSlider->getShortValue() - 1) / 9.0f);
        break;
    case kBLMsgGridCellChosen:
        // The pointer is cast without a check, so only a BLGridItem may send this message with
        // data.
        if (data) BLBrushController::instance().setCurrentBrush(static_cast<BLGridItem*>(data)->getBrush(), true, 0);
        break;
    default:
        break;
    }
}

void BLRandomizer::amountChanged(float amount) {
    if (amount == mAmount) return;
    mAmount = amount;
    for (GridItem* item : mItems) item->setAmount(amount);
}

void BLRandomizer::getSettings(BLSettings& s) const { s.randomAmount = mAmount; }

void BLRandomizer::setSettings(const BLSettings& s) {
    // Without a slider nothing is applied, so this has to come after create. The self-comparison
    // below is false only for NaN, which clamp would let through; it becomes the default 7/9.
    if (!mAmountSlider || s.version < 1) return;
    // A hostile record's amount is held to the slider's range.
    const float amount = std::clamp(s.randomAmount == s.randomAmount ? s.randomAmount : 7.0f / 9.0f, 0.0f, 1.0f);
    // The inverse of the mapping in listenToMessage: an amount of 0.5 puts the slider at 5.5. The
    // cells get the amount itself, not one read back from the slider.
    mAmountSlider->setFloatValue(amount * 9.0f + 1.0f);
    amountChanged(amount);
}
