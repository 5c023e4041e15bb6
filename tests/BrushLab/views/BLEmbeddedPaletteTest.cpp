/*
 * Tests the column of page tabs that BLVerticalTab builds from a brush-control palette. The
 * fixture makes the palette's pages and registers a section for each with CScoreCardMgr, which
 * create() needs in place before it runs. Each test then lends the tabs a switching palette, calls
 * create() and looks at the order of the pages, the one shown, the settings that go in and out, or
 * the dimming. Sections and objects are owned by the tests, so they have to be unhooked from the
 * shared tables and queues before they are destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BrushLab/creator/BLSettings.h"
#include "BrushLab/views/BLEmbeddedPalette.h"
#include "core/fonts/FontList.h"
#include "editing/shapes/raster/CFont.h"
#include "editing/shapes/raster/CScanConverter.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/PaletteDrawing.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/classic/UpdateTable.h"

namespace {

// Builds a length-prefixed string in one of eight static buffers used in turn, so a result lasts
// only until the eighth call after it. The text must fit in 63 characters, since the first byte of
// the 64 holds the length.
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
        // The numbers go in ascending, so the order the tests expect, 24 before 12, cannot come
        // from the order of adding.
        for (short n : {12, 13, 24, 25, 99}) {
            const std::string name = "Page " + std::to_string(n);
            add_state(mPalette, P(name.c_str()), Rect{0, 0, 40, 200}, n, 16);
            const Rect header{0, 0, 17, 200};
            mSections.push_back(std::make_unique<score_card_object>(short(n), short(kTypeSection), 0u, mPalette, &header,
                                                                    P("Page"), short(-1), P("")));
            // The manager is given a plain pointer; mSections stays the owner.
            CScoreCardMgr::SetAt(n, mSections.back().get());
        }
    }
    void TearDown() override {
        // The table entries are cleared before the sections die so that none is left pointing at a
        // destroyed one. The palette goes last because the sections were made with a pointer to
        // it.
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
    // create() has already shown the first tab's page in the lent palette, without any call to
    // choose().
    EXPECT_EQ(lent.state()->number, 24);
    // Rows of 16 from the column's top; a click 40 below is the third tab.
    const struct { short v; int tab; } rows[] = {{20, 0}, {35, 0}, {36, 1}, {60, 2}, {83, 3}, {84, -1}, {19, -1}};
    for (const auto& r : rows) EXPECT_EQ(tabs.tabAt(r.v), r.tab) << r.v;
    tabs.choose(2);
    EXPECT_EQ(lent.state()->number, 13);
    EXPECT_FALSE(lent.borrowed());  // neither shown in a window nor active
}

// Pages the fixture lacks, Image Hose (28) among them, take their places in the brush-control
// table's order.
TEST_F(VerticalTabs, TheOfferedPagesFollowTheBrushControlTable) {
    const short more[] = {11, 19, 28};
    for (short n : more) {
        const std::string name = "Page " + std::to_string(n);
        add_state(mPalette, P(name.c_str()), Rect{0, 0, 40, 200}, n, 16);
        const Rect header{0, 0, 17, 200};
        mSections.push_back(std::make_unique<score_card_object>(n, short(kTypeSection), 0u, mPalette, &header, P("Page"),
                                                                short(-1), P("")));
        CScoreCardMgr::SetAt(n, mSections.back().get());
    }
    BLSwitchingPalette lent(Rect{0, 100, 300, 300});
    BLVerticalTab tabs(Rect{20, 0, 300, 96}, lent);
    tabs.create();
    EXPECT_EQ(ids(tabs), (std::vector<SInt32>{24, 12, 13, 25, 19, 28, 11}));
    // TearDown clears only the fixture's five numbers, so these three are taken out here while
    // their sections still exist.
    for (short n : more) CScoreCardMgr::SetAt(n, nullptr);
}

TEST_F(VerticalTabs, SettingsRestoreTheOrderSkippingUnknownIds) {
    BLSwitchingPalette lent(Rect{0, 100, 300, 300});
    BLVerticalTab tabs(Rect{0, 0, 300, 96}, lent);
    tabs.create();
    BLSettings s{};
    // An unknown id still uses up its place in the stored order. Here 25 goes to position 0 and 24
    // to position 2, while 77 matches no page; 12 and 13, which were not stored, fill positions 1
    // and 3.
    const std::vector<SInt32> stored{25, 77, 24};
    store_palette_state_order(stored, 25, s);
    tabs.setSettings(s);
    EXPECT_EQ(ids(tabs), (std::vector<SInt32>{25, 12, 24, 13}));
    EXPECT_EQ(lent.state()->number, 25);
    BLSettings back{};
    tabs.getSettings(back);
    // What is written back is the tabs as they stand, four of them, not the three ids that were
    // read.
    EXPECT_EQ(back.paletteCount, 4);
    EXPECT_EQ(back.paletteIDs[0], 25);
    EXPECT_EQ(back.currentPalette, 25);
}

// A page's tab is dimmed unless the page holds a control of a kind that can be disabled and is
// not: disabled controls and objects of other kinds leave it dimmed. Drawn, a dimmed tab's
// name is grey where another's is near black.
TEST_F(VerticalTabs, ATabIsDimmedUnlessItsPageHoldsAnEnabledControl) {
    enum Kind { kCheck, kDisabledCheck, kButton, kDisabledButton, kText };
    struct Case {
        short page;
        std::vector<Kind> objects;
        bool dimmed;
    } cases[] = {
        {24, {kDisabledButton, kCheck}, false},
        {12, {kDisabledCheck, kDisabledButton}, true},
        {13, {kText, kButton}, false},
        {25, {kText}, true},
    };
    // Owns the objects; the sections' queues only link to them.
    std::vector<std::unique_ptr<palette_obj>> made;
    const Rect r{0, 0, 10, 10};
    for (const Case& k : cases) {
        score_card_object* section = CScoreCardMgr::GetAt(k.page);
        ASSERT_NE(section, nullptr);
        for (Kind kind : k.objects) {
            palette_obj* o = nullptr;
            if (kind == kCheck || kind == kDisabledCheck) {
                auto* c = new check_box_object(1, 0, 0u, mPalette, nullptr, &r, P("Box"));
                c->disabled = kind == kDisabledCheck;
                o = c;
            } else if (kind == kButton || kind == kDisabledButton) {
                auto* b = new push_btn_object(2, 0, 0u, mPalette, nullptr, &r, P("Button"));
                b->disabled = kind == kDisabledButton;
                o = b;
            } else {
                o = new palette_obj(3, 4, 0u, mPalette, nullptr, &r, P("Label"));
            }
            made.emplace_back(o);
            section->objects.PushBack(o);
        }
    }
    // The names drawn in the interface's face.
    static CScanConverter* converter = CScanConverter::Create();
    MakeSharedBezierEvaluator();
    CFontList fonts(TFontList::GetFontList(), converter);
    CFont* face = fonts.LoadFont("DejaVu Sans");
    ASSERT_NE(face, nullptr) << "no font to draw the tabs' names in";
    // The interface's face is a global, put back at the end so that later drawing does not use a
    // face loaded through this test's local font list.
    CFont* const kept_face = UI_font;
    UI_font = face;
    BLSwitchingPalette lent(Rect{0, 100, 300, 300});
    const Rect column{0, 0, 64, 96};
    BLVerticalTab tabs(column, lent);
    tabs.create();
    // The loop below pairs cases[i] with tab i, which holds only if the tabs come in the order of
    // the cases.
    ASSERT_EQ(ids(tabs), (std::vector<SInt32>{24, 12, 13, 25}));
    pic_handle pic = make_new_pic(64, 96);
    ASSERT_NE(pic, nullptr);
    tabs.drawToPixmap(pic, column);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.page);
        EXPECT_EQ(BLVerticalTab::isDisabled(tabs.states()[i]), k.dimmed);
        // The darkest pixel of the tab's name.
        int darkest = 255;
        // Two rows are left out at the top and bottom of each tab, so that its edges are not taken
        // for text: with tabs 16 high, tab 1 is searched from row 18 to row 29.
        for (int y = int(i) * BLVerticalTab::kTabHeight + 2; y < int(i + 1) * BLVerticalTab::kTabHeight - 2; ++y)
            for (int x = 15; x < 90; ++x) darkest = std::min(darkest, int(pic_pixels(pic)[y * 96 + x] & 0xFF));
        // The gap between the two limits means that a name in a middle grey, say 0x50, fails
        // whichever way the tab should look.
        if (k.dimmed)
            EXPECT_GE(darkest, 0x70);
        else
            EXPECT_LE(darkest, 0x30);
    }
    dispose_pic(pic);
    UI_font = kept_face;
    // The sections live on until TearDown, but the objects are destroyed when this test returns,
    // so they leave the queues first.
    for (auto& o : made) TQueue::Remove(o.get());
}

}  // namespace
