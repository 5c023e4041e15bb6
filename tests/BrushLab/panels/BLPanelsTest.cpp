/*
 * Builds two brush panels at chosen heights, drives them by direct message calls and checks their
 * layout, blended brushes and stored settings. The randomizer pairs one base brush with a random
 * one per cell, while the transposer steps between two variants row by row. TransposerEngine
 * computes the expected blends in both cases. The tests share the global bdef, which a chosen cell
 * writes to and kBLMsgRandomize reads, so the fixture resets it and the brush controller before
 * each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BrushLab/creator/BLBrushController.h"
#include "BrushLab/creator/BLSettings.h"
#include "BrushLab/creator/BrushEngines.h"
#include "BrushLab/panels/BLRandomizer.h"
#include "BrushLab/panels/BLTransposer.h"
#include "brushes/library/CurrentBrush.h"

namespace {

// Only radius and opacity differ between two results; the fixed fields keep every other setting
// equal, so a blend of two variants can change nothing else.
BrushDefinition Variant(float radius, float opacity) {
    BrushDefinition b;
    b.radius = radius;
    b.dab_type = 0;
    b.stroke_type = 2;
    b.pen_type = 4;
    b.profile = 2;
    b.opacity = opacity;
    b.z_drawing_mask = 2;
    return b;
}

class BLPanels : public ::testing::Test {
protected:
    void SetUp() override {
        // bdef is global and keeps the last test's value, so it is assigned anew here once the old
        // controller is gone.
        BLBrushController::finalize();
        bdef = Variant(12.0f, 0.5f);
    }
    void TearDown() override { BLBrushController::finalize(); }
    // Panels are made inside a windowless root, as the window's tab control does.
    template <class Panel>
    Panel* Make(short height, short width = 300) {
        // Rect runs top, left, bottom, right, so the height comes before the width.
        auto* p = new Panel(Rect{0, 0, height, width});
        root.addView(p);
        return p;
    }
    BLView root{Rect{0, 0, 1000, 1000}};
};

TEST_F(BLPanels, TheRandomizerGridFollowsThePanelsHeightInTwoColumns) {
    struct Case {
        short height;
        // The first row needs a height of 115 and each further row 50 more: 300 leaves 185 past
        // the first, room for three more rows, so 4 rows and 8 items.
        size_t items;
    } cases[] = {{114, 0}, {115, 2}, {165, 4}, {300, 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(size_t(BLRandomizer::rowsForHeight(c.height)) * 2, c.items) << c.height;
        BLRandomizer* r = Make<BLRandomizer>(c.height);
        ASSERT_EQ(r->items().size(), c.items) << c.height;
        delete r;
    }
    BLRandomizer* r = Make<BLRandomizer>(165);
    // Items run row by row: 0 and 1 share the top row and 2 starts the next. Cells are 43 high
    // with a gap of 7, which puts the second row at 38 + 43 + 7 = 88.
    const Rect a = r->items()[0]->getViewRect(), b = r->items()[1]->getViewRect(), d = r->items()[2]->getViewRect();
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.right - a.left, 147);
    EXPECT_EQ(b.left, 154);
    EXPECT_EQ(a.top, 38);
    EXPECT_EQ(a.bottom, 81);
    EXPECT_EQ(d.top, 88);
}

TEST_F(BLPanels, TheAmountBlendsBaseAndVariationAndIsKeptInTheSettings) {
    BLRandomizer* r = Make<BLRandomizer>(165);
    EXPECT_FLOAT_EQ(r->amount(), 7.0f / 9.0f);
    ASSERT_NE(r->amountSlider(), nullptr);
    BLRandomizer::GridItem* item = r->items()[1];
    BrushDefinition base = r->baseBrush(), random = item->randomBrush();
    struct Case {
        short slider;
        // Slider steps 1 to 10 map to (step - 1) / 9, so step 4 gives 3 / 9 and the initial 7 / 9
        // is step 8.
        float t;
    } cases[] = {{1, 0.0f}, {10, 1.0f}, {4, 1.0f / 3.0f}};
    for (const Case& c : cases) {
        r->amountSlider()->setShortValue(c.slider);
        // The message carries no data, so the panel has to take the new amount from the slider
        // itself.
        r->listenToMessage(kBLMsgRandomizerAmount, nullptr);
        EXPECT_FLOAT_EQ(item->amount(), c.t) << c.slider;
        BrushDefinition expected;
        TransposerEngine(base, random).DoTranspose(c.t, expected);
        EXPECT_TRUE(item->getBrush() == expected) << c.slider;
    }
    EXPECT_TRUE(r->items()[0]->getBrush() != r->items()[1]->getBrush());
    // The stored amount puts the slider back at its step.
    BLSettings s{};
    s.version = 1;
    s.randomAmount = 7.0f / 9.0f;
    r->setSettings(s);
    EXPECT_EQ(r->amountSlider()->getShortValue(), 8);
    EXPECT_FLOAT_EQ(item->amount(), 7.0f / 9.0f);
    BLSettings out{};
    r->getSettings(out);
    EXPECT_FLOAT_EQ(out.randomAmount, 7.0f / 9.0f);
    // A hostile amount is held to the range; an old record is ignored.
    s.randomAmount = 50.0f;
    r->setSettings(s);
    EXPECT_FLOAT_EQ(r->amount(), 1.0f);
    // Had the version 0 record been applied, the amount would have dropped to 0; it stays at the
    // 1.0 left by the clamped 50.
    s.version = 0;
    s.randomAmount = 0.0f;
    r->setSettings(s);
    EXPECT_FLOAT_EQ(r->amount(), 1.0f);
    unsigned char text[256];
    // The value sits in the upper 16 bits of the argument, and the text comes back with its length
    // in byte 0.
    BLRandomizer::report(8L << 16, text, true);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "8");
}

TEST_F(BLPanels, ACellsBrushBecomesCurrentAtTheArtistsSize) {
    BLRandomizer* r = Make<BLRandomizer>(165);
    bdef.radius = 33.0f;
    BLRandomizer::GridItem* item = r->items()[3];
    BrushDefinition chosen = item->getBrush();
    // The pointer travels as untyped data, so it is cast to BLGridItem first; another class of the
    // same object could have a different address.
    r->listenToMessage(kBLMsgGridCellChosen, static_cast<BLGridItem*>(item));
    EXPECT_FLOAT_EQ(bdef.radius, 33.0f);
    // Taking over the radius lets the whole-brush comparison prove that every other setting came
    // from the cell.
    chosen.radius = bdef.radius;
    EXPECT_TRUE(bdef == chosen);
    r->listenToMessage(kBLMsgGridCellChosen, nullptr);  // no sender: nothing
    EXPECT_TRUE(bdef == chosen);
}

TEST_F(BLPanels, RandomizeTakesTheCurrentBrushAndGrowingVariesOnlyTheNewCells) {
    BLRandomizer* r = Make<BLRandomizer>(165);
    std::vector<BrushDefinition> before;
    for (auto* item : r->items()) before.push_back(item->randomBrush());
    // resize takes changes, not sizes: 165 + 50 = 215 gives three rows, and the later -100 leaves
    // 115, just enough for one.
    r->resize(0, 50);
    ASSERT_EQ(r->items().size(), 6u);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(r->items()[i]->randomBrush() == before[i]) << i;
    // The ! operator reports an empty brush, so the double negation requires that the new cells
    // were filled.
    EXPECT_FALSE(!r->items()[4]->randomBrush());
    EXPECT_FALSE(!r->items()[5]->randomBrush());
    r->resize(0, -100);
    EXPECT_EQ(r->items().size(), 2u);
    bdef = Variant(40.0f, 0.9f);
    r->listenToMessage(kBLMsgRandomize, nullptr);
    EXPECT_TRUE(r->baseBrush() == bdef);
    EXPECT_TRUE(r->items()[0]->randomBrush() != before[0]);
}

TEST_F(BLPanels, TheTransposerColumnFollowsThePanelsHeight) {
    struct Case {
        short height;
        // The counts fit a first row at 125 and another every 49 pixels: 125 + 4 * 49 = 321 gives
        // the fifth.
        size_t rows;
    } cases[] = {{81, 0}, {124, 0}, {125, 1}, {130, 1}, {179, 2}, {321, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(size_t(BLTransposer::rowsForHeight(c.height)), c.rows) << c.height;
        BLTransposer* t = Make<BLTransposer>(c.height);
        EXPECT_EQ(t->items().size(), c.rows) << c.height;
        delete t;
    }
    BLTransposer* t = Make<BLTransposer>(130);
    const auto* row = t->items()[0];
    EXPECT_EQ(row->cell->getViewRect().top, 39);
    EXPECT_EQ(row->cell->getViewRect().bottom, 83);
    EXPECT_EQ(row->cell->getViewRect().left, 86);
    EXPECT_EQ(row->frame->getViewRect().right, 82);
    ASSERT_NE(row->first, nullptr);
    ASSERT_NE(row->second, nullptr);
    EXPECT_EQ(row->first->transparencyLevel(), 0);
    EXPECT_EQ(row->second->transparencyLevel(), 100);
    // Growing adds rows with empty previews until the next refill.
    t->resize(0, 49);
    ASSERT_EQ(t->items().size(), 2u);
    EXPECT_TRUE(!t->items()[1]->cell->getBrush());
}

TEST_F(BLPanels, TheTransposerStepsEvenlyBetweenTheTwoVariants) {
    BLTransposer* t = Make<BLTransposer>(321);
    ASSERT_EQ(t->items().size(), 5u);
    BrushDefinition first = Variant(10.0f, 0.2f), second = Variant(50.0f, 1.0f);
    t->setVariants(first, second);
    t->transpose(false);
    // The levels move by 8 a row and add up to 100, but do not mirror the blend: the last row is
    // wholly the second variant, yet its levels are 32 and 68.
    const short firstLevels[] = {0, 8, 16, 24, 32}, secondLevels[] = {100, 92, 84, 76, 68};
    for (size_t i = 0; i < 5; ++i) {
        BrushDefinition expected;
        // Five rows make four intervals, hence steps of 0.25 from 0 to 1 with both ends included.
        TransposerEngine(first, second).DoTranspose(0.25f * float(i), expected);
        EXPECT_TRUE(t->items()[i]->cell->getBrush() == expected) << i;
        EXPECT_EQ(t->items()[i]->first->transparencyLevel(), firstLevels[i]) << i;
        EXPECT_EQ(t->items()[i]->second->transparencyLevel(), secondLevels[i]) << i;
    }
    EXPECT_FLOAT_EQ(t->items()[4]->cell->getBrush().opacity, 1.0f);
    // A click keeps the artist's size.
    bdef.radius = 21.0f;
    t->listenToMessage(kBLMsgGridCellChosen, t->items()[2]->cell);
    EXPECT_FLOAT_EQ(bdef.radius, 21.0f);
    EXPECT_FLOAT_EQ(bdef.opacity, t->items()[2]->cell->getBrush().opacity);
}

TEST_F(BLPanels, TheTransposerIgnoresOldRecordsAndDistrustsStoredKeyLengths) {
    BLTransposer* t = Make<BLTransposer>(130);
    ASSERT_NE(t->secondCategorySelector(), nullptr);
    EXPECT_FALSE(t->secondCategorySelector()->linkedToGlobalBrush());
    EXPECT_FALSE(t->secondVariantSelector()->linkedToGlobalBrush());
    BLSettings s;
    std::memset(&s, 0xFF, sizeof s);  // every length byte past its field
    // Version 1 is set after the fill so that the record is read rather than skipped as an old
    // one.
    s.version = 1;
    t->setSettings(s);  // unknown keys: the selection stays, nothing is read past the field
    s.version = 0;
    t->setSettings(s);
    // These calls pass by returning; no resulting value is compared.
    t->getDefaults();
    SUCCEED();
}

}  // namespace
