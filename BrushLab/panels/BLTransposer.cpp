/*
 * Shows a column of blends that leads from one variant in the top row to a second one in the
 * bottom row. transpose collects both variants through the two pairs of selectors and has the
 * engine compute one blend per row, at evenly spaced fractions. Each row joins a preview cell with
 * a frame of two icons, whose levels hint at the row's share of each variant. Only the second
 * pair's selection goes into the settings, as keys in fixed 64-byte fields.
 */
#include "BrushLab/panels/BLTransposer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "BrushLab/creator/BLBrushController.h"
#include "BrushLab/creator/BLSettings.h"
#include "BrushLab/creator/BrushEngines.h"
#include "BrushLab/views/BLControls.h"
#include "brushes/library/BrushPaths.h"
#include "platform/qd/QDDrawing.h"
#include "platform/resources/Resources.h"

namespace {

constexpr short kStrings = 800;
constexpr short kTransposeTip = 35, kDefaultCategory = 36, kDefaultVariant = 37;
constexpr short kTransposePicture = 804;
constexpr int kRowPitch = 49, kRowTop = 39, kRowHeight = 44;
constexpr int kColumnStroke = 2;
const RGBColor kWell{0xE5E5, 0xE5E5, 0xE5E5}, kWellFrame{0x8484, 0x8484, 0x8484};

// A key into a stored 64-byte field, cut to fit.
void store_key(unsigned char (&to)[64], const unsigned char* key) {
    // The whole field is cleared first, so no old bytes remain behind a shorter key.
    std::memset(to, 0, sizeof to);
    // Byte 0 holds the length, which leaves 63 for the text: a key of 80 characters is stored as
    // its first 63.
    const size_t n = std::min<size_t>(key[0], sizeof to - 1);
    to[0] = static_cast<unsigned char>(n);
    std::memcpy(to + 1, key + 1, n);
}

// A stored key as a Pascal string; its length byte is not trusted.
void read_key(const unsigned char (&from)[64], Str255 out) {
    // A length byte of 200 is read as 63, so the copy never runs past the field.
    const size_t n = std::min<size_t>(from[0], sizeof from - 1);
    out[0] = static_cast<unsigned char>(n);
    std::memcpy(out + 1, from + 1, n);
}

// A template because the category and the variant selector are different types. Listeners are told
// of the selection with the pointer converted to the base class both share.
template <class Selector>
void select_stored(Selector* selector, const unsigned char (&key)[64]) {
    if (!selector) return;
    Str255 k;
    read_key(key, k);
    selector->SelectByKey(k);
    selector->invalidate();
    selector->broadcastValueMessage(static_cast<BLSelectorView*>(selector));
}

}  // namespace

void BLTransposer::FrameView::updateSelf() {
    PenNormal();
    RGBForeColor(&kWell);
    PaintRect(&mRect);
    RGBForeColor(&kWellFrame);
    FrameRect(&mRect);
}

// The two icons were added to the frame as its subviews and are not deleted here.
BLTransposer::GridItem::~GridItem() {
    delete cell;
    delete frame;
}

// Either icon may be null, when its selector or its memory was not there as the row was built.
void BLTransposer::GridItem::setBrush(const BrushDefinition& brush) {
    cell->setBrush(brush);
    if (first) first->updateIcon();
    if (second) second->updateIcon();
}

// The two levels move in opposite directions. With four rows s is 0, 0.25, 0.5 and 0.75, so the
// first icon gets 0, 10, 20, 30 and the second 100, 90, 80, 70.
void BLTransposer::GridItem::setStrength(float s) {
    if (first) first->setTransparencyLevel(short(40.0f * s));
    if (second) second->setTransparencyLevel(short(100.0f - 40.0f * s));
}

BLTransposer::BLTransposer(const Rect& r) : BLCommonTab(r) {
    mFirst = *BLBrushController::instance().currentBrush();
    mSecond = mFirst;
}

BLTransposer::~BLTransposer() {
    for (GridItem* item : mItems) delete item;
}

// Each row takes 44 units and a gap of 5, and the last needs no gap, hence the 5 added back. A
// height of 125 gives (44 + 5) / 49 = 1 row; 124 gives none.
int BLTransposer::rowsForHeight(int height) { return (std::max(0, height - 81) + 5) / kRowPitch; }

void BLTransposer::create() {
    BLCommonTab::create();
    const Rect& v = mRect;
    createActionButton(kTransposePicture, kBLMsgTransposer, kTransposeTip);
    if (auto* line = new (std::nothrow)
            BLSeparator(Rect{short(v.bottom - 37), short(v.left + 1), short(v.bottom - 36), short(v.right - 1)})) {
        line->getBindings()[kFollowV] = 1;
        addView(line);
    }
    createBrushSelectors(Rect{v.top, short(v.left + 1), short(v.top + 30), short(v.right - 40)});
    createBrushSelectors(Rect{short(v.bottom - 31), short(v.left + 1), short(v.bottom - 1), short(v.right - 1)},
                         mSecondBrushes, mSecondVariants, true);
    if (mSecondBrushes) mSecondBrushes->setLinkedToGlobalBrush(false);
    if (mSecondVariants) mSecondVariants->setLinkedToGlobalBrush(false);
    // Both pairs of selectors must exist by now: the icons take references to the category
    // selectors, and a row built without one lacks that icon for good.
    updateGrid();
    transpose(true);
}

void BLTransposer::updateGrid() {
    const size_t rows = size_t(rowsForHeight(mRect.bottom - mRect.top));
    for (size_t r = mItems.size(); r < rows; ++r) {
        const short t = short(mRect.top + kRowPitch * int(r) + kRowTop), b = short(t + kRowHeight);
        auto* cell = new (std::nothrow) BLGridItem(Rect{t, short(mRect.left + 86), b, mRect.right});
        // Stopping, rather than skipping the row, keeps an item's index equal to its row, which
        // the start of this loop relies on. A missing frame is tolerated; the row then has no
        // icons.
        if (!cell) break;
        addView(cell);
        cell->setValueMessage(kBLMsgGridCellChosen);
        cell->addListener(this);
        cell->setStrokeResourceID(kColumnStroke);
        auto* frame = new (std::nothrow) FrameView(Rect{t, short(mRect.left + 1), b, short(mRect.left + 82)});
        BLTransposerIcon *first = nullptr, *second = nullptr;
        if (frame) {
            addView(frame);
            const short it = short(t + 7), ib = short(t + 37);
            if (mBrushSelector && (first = new (std::nothrow) BLTransposerIcon(
                                       Rect{it, short(mRect.left + 8), ib, short(mRect.left + 38)}, *mBrushSelector)))
                frame->addView(first);
            if (mSecondBrushes && (second = new (std::nothrow) BLTransposerIcon(
                                       Rect{it, short(mRect.left + 44), ib, short(mRect.left + 74)}, *mSecondBrushes)))
                frame->addView(second);
        }
        auto* item = new (std::nothrow) GridItem(cell, frame, first, second);
        if (!item) {
            // No item took these two over, so they are deleted here.
            delete cell;
            delete frame;
            break;
        }
        mItems.push_back(item);
    }
    while (mItems.size() > rows) {
        delete mItems.back();
        mItems.pop_back();
    }
    // The divisor is the number of rows, not rows - 1, so the strength stays below 1. With no rows
    // the loop does not run and nothing is divided by zero.
    const float n = float(rows);
    for (size_t i = 0; i < mItems.size(); ++i) mItems[i]->setStrength(float(i) / n);
}

// With readSelectors false the blends are recomputed from the variants already held, without
// touching the current brush.
void BLTransposer::transpose(bool readSelectors) {
    if (readSelectors) {
        BLBrushController& c = BLBrushController::instance();
        mFirst = *c.currentBrush();
        // The bottom row's variant is loaded as the current one just long enough to copy it.
        if (mSecondBrushes) mSecondBrushes->updateGlobalBrush();
        if (mSecondVariants) mSecondVariants->updateGlobalBrush();
        mSecond = *c.currentBrush();
        // The top pair is loaded again, category before variant, so that the current brush is not
        // left as the second variant.
        if (mBrushSelector) mBrushSelector->updateGlobalBrush();
        if (mVariantSelector) mVariantSelector->updateGlobalBrush();
    }
    TransposerEngine engine(mFirst, mSecond);
    // Five rows give a step of 0.25 and fractions 0 to 1. A single row shows only t = 0, the first
    // variant. The test also keeps size - 1 from being zero as a divisor, or from wrapping when
    // there are no rows.
    const float step = mItems.size() < 2 ? 1.0f : float(1.0 / double(mItems.size() - 1));
    float t = 0.0f;
    for (GridItem* item : mItems) {
        BrushDefinition result;
        engine.DoTranspose(t, result);
        item->setBrush(result);
        t += step;
    }
}

void BLTransposer::resizeSelf(int dx, int dy) {
    BLView::resizeSelf(dx, dy);
    updateGrid();
}

void BLTransposer::listenToMessage(int message, void* data) {
    if (message == kBLMsgGridCellChosen && data)
        BLBrushController::instance().setCurrentBrush(static_cast<BLGridItem*>(data)->getBrush(), true, 0);
    else if (message == kBLMsgTransposer)
        transpose(true);
}

// A field whose selector is missing or has no selection is left as the caller passed it.
void BLTransposer::getSettings(BLSettings& s) const {
    Str255 key;
    if (mSecondBrushes && mSecondBrushes->GetSelectedKey(key)) store_key(s.transposerCategory, key);
    if (mSecondVariants && mSecondVariants->GetSelectedKey(key)) store_key(s.transposerVariant, key);
}

void BLTransposer::setSettings(const BLSettings& s) {
    if (s.version < 1) return;
    // The bottom row keeps its own lists: the library's categories, then the chosen one's variants.
    if (mSecondBrushes) mSecondBrushes->reload();
    // The category goes first because the variant key is looked up among that category's variants.
    select_stored(mSecondBrushes, s.transposerCategory);
    select_stored(mSecondVariants, s.transposerVariant);
}

// Builds a record from the default names and sends it through setSettings, so defaults and stored
// settings take the same path. The version must be at least 1 or setSettings would ignore the
// record.
void BLTransposer::getDefaults() {
    auto s = std::make_unique<BLSettings>();
    std::memset(s.get(), 0, sizeof *s);
    s->version = 1;
    Str255 key{0};
    GetIndString(key, kStrings, kDefaultCategory);
    store_key(s->transposerCategory, key);
    // Emptied again so that the category name cannot pass for the variant if the next lookup
    // writes nothing.
    key[0] = 0;
    GetIndString(key, kStrings, kDefaultVariant);
    store_key(s->transposerVariant, key);
    setSettings(*s);
}
