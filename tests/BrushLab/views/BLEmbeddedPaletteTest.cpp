#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BrushLab/creator/BLSettings.h"
#include "BrushLab/views/BLEmbeddedPalette.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/classic/UpdateTable.h"

namespace {

const unsigned char* P(const char* s) {
    static unsigned char buffers[8][64];
    static int next = 0;
    unsigned char* b = buffers[next++ % 8];
    b[0] = static_cast<unsigned char>(std::strlen(s));
    std::memcpy(b + 1, s, b[0]);
    return b;
}

// A brush-control palette with four offered pages that have sections and one page that is not
// offered.
class VerticalTabs : public ::testing::Test {
protected:
    void SetUp() override {
        mPalette = add_palette(P("Brush Controls"), Rect{0, 0, 100, 200}, kSectionSourcePalette, 0, 16, false);
        ASSERT_NE(mPalette, nullptr);
        for (short n : {12, 13, 24, 25, 99}) {
            const std::string name = "Page " + std::to_string(n);
            add_state(mPalette, P(name.c_str()), Rect{0, 0, 40, 200}, n, 16);
            const Rect header{0, 0, 17, 200};
            mSections.push_back(std::make_unique<score_card_object>(short(n), short(kTypeSection), 0u, mPalette, &header,
                                                                    P("Page"), short(-1), P("")));
            CScoreCardMgr::SetAt(n, mSections.back().get());
        }
    }
    void TearDown() override {
        for (short n : {12, 13, 24, 25, 99}) CScoreCardMgr::SetAt(n, nullptr);
        mSections.clear();
        dispose_palette(mPalette);
    }
    std::vector<SInt32> ids(const BLVerticalTab& t) const {
        std::vector<SInt32> out;
        for (palette_state* s : t.states()) out.push_back(s->number);
        return out;
    }
    palette* mPalette = nullptr;
    std::vector<std::unique_ptr<score_card_object>> mSections;
};

TEST_F(VerticalTabs, OfferedPagesInTheirOrderAndRowsPickTabs) {
    BLSwitchingPalette lent(Rect{0, 100, 300, 300});
    BLVerticalTab tabs(Rect{20, 0, 300, 96}, lent);
    tabs.create();
    EXPECT_EQ(ids(tabs), (std::vector<SInt32>{24, 12, 13, 25}));
    ASSERT_NE(lent.state(), nullptr);
    EXPECT_EQ(lent.state()->number, 24);
    // Rows of 16 from the column's top; a click 40 below is the third tab.
    const struct { short v; int tab; } rows[] = {{20, 0}, {35, 0}, {36, 1}, {60, 2}, {83, 3}, {84, -1}, {19, -1}};
    for (const auto& r : rows) EXPECT_EQ(tabs.tabAt(r.v), r.tab) << r.v;
    tabs.choose(2);
    EXPECT_EQ(lent.state()->number, 13);
    EXPECT_FALSE(lent.borrowed());  // neither shown in a window nor active
}

TEST_F(VerticalTabs, SettingsRestoreTheOrderSkippingUnknownIds) {
    BLSwitchingPalette lent(Rect{0, 100, 300, 300});
    BLVerticalTab tabs(Rect{0, 0, 300, 96}, lent);
    tabs.create();
    BLSettings s{};
    const std::vector<SInt32> stored{25, 77, 24};
    store_palette_state_order(stored, 25, s);
    tabs.setSettings(s);
    EXPECT_EQ(ids(tabs), (std::vector<SInt32>{25, 12, 24, 13}));
    EXPECT_EQ(lent.state()->number, 25);
    BLSettings back{};
    tabs.getSettings(back);
    EXPECT_EQ(back.paletteCount, 4);
    EXPECT_EQ(back.paletteIDs[0], 25);
    EXPECT_EQ(back.currentPalette, 25);
}

}  // namespace
