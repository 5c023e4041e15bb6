// The classic palettes as Brush Creator mode arranges them when no remembered layout is.
#include <gtest/gtest.h>

#include <algorithm>

#include "BrushLab/window/BLEventHandler.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/PaletteLayouts.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/events/EventTestSupport.h"
#include "platform/core/PascalStrings.h"
#include "platform/ui/MacWindows.h"
#include "tests/support/palettes/PalettesTesting.h"
#include "window/display/Monitors.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

namespace {

// Returns a buffer shared by all calls: the name is good only until the next call, so two results
// cannot be used in one expression.
const unsigned char* P(const char* text) {
    static Str255 name;
    CopyCStringToPascal(text, name);
    return name;
}

class BrushCreatorPalettes : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        // Sections of 120 pixels, so that the shown ones stack past the screen's bottom.
        ASSERT_NE(start_section_palettes(120), nullptr);
        toolbox = add_palette(P("Tools"), Rect{300, 700, 600, 760}, 1, 0, 17, false);
        brushes = add_palette(P("Brushes"), Rect{40, 400, 100, 700}, 2, 0, 17, false);
        ASSERT_TRUE(toolbox && brushes);
        // Both palettes start in the opposite state to the one the test expects, the toolbox
        // hidden and the brushes shown, so the switch has to change each of them.
        HideWindow(toolbox->window);
        ShowWindow(brushes->window);
        w = Window(kDocumentWindowClass, Rect{200, 300, 500, 700}, kWindowStandardDocumentAttributes);
        doc = make_picture(200, 300, "/tmp/bl-palettes.lmv", 0x00FFFFFF, false);
        area = new LmvrEditArea(TKVRect{0, 0, 400, 300}, *doc, w, true);
        LmvrEditArea::SetCurrent(area);
    }
    // The current edit area is reset before the area is deleted, so that no pointer to a deleted
    // object remains, and the area goes before the picture and window it was built on.
    void TearDown() override {
        LmvrEditArea::SetCurrent(nullptr);
        delete area;
        dispose_picture(doc);
        DisposeWindow(w);
        dispose_all_palettes();
        CScoreCardMgr::RemoveAll();
        interface_data().clear();
        EventsFixture::TearDown();
    }
    palette* toolbox = nullptr;
    palette* brushes = nullptr;
    WindowRef w = nullptr;
    canvas* doc = nullptr;
    LmvrEditArea* area = nullptr;
};

TEST_F(BrushCreatorPalettes, TheToolboxTheDocumentAndTheShownPalettesLineUpFromTheLeft) {
    build_new_brush_controls_palette();
    // Shown beforehand so that the switch has something to hide: afterwards only cards 1 and 37
    // may be visible.
    for (short card : {3, 5, 9, 30}) ShowHideScoreCardByIndex(card, true, true);
    // Shown palettes of no section, to fill more than a column.
    for (short i = 0; i < 3; ++i) ASSERT_NE(create_empty_score_card_palette(Rect{50, 50, 350, 250}), nullptr);
    Vexlo::Lumivar::BrushLab::switch_to_brush_lab();

    EXPECT_FALSE(IsWindowVisible(brushes->window));
    for (long card = 1; card < CScoreCardMgr::GetCount(); ++card)
        if (score_card_object* s = CScoreCardMgr::GetAt(card)) {
            SCOPED_TRACE(card);
            EXPECT_EQ(s->Visible(), card == 1 || card == 37);
        }
    const Rect screen = Monitors::instance().getRect(0);
    Rect documents{0, 0, 0, 0};
    GetMaxEditWindowRect(documents);
    // The common top edge: the toolbox, the document and every column of palettes start one pixel
    // below the top of the documents' area.
    const short y0 = short(documents.top + 1);
    ASSERT_TRUE(IsWindowVisible(toolbox->window));
    const Rect tools = window_frame(toolbox->window), page = window_frame(w);
    EXPECT_EQ(tools.top, y0);
    EXPECT_EQ(tools.left, screen.left);
    EXPECT_EQ(page.top, y0);
    EXPECT_EQ(page.left, tools.right + 1);
    // Each shown palette below the one before, or at the top of a column of its own.
    short x = short(page.right + 1), y = y0;
    int placed = 0, columns = 0;
    // Walks the palettes in the manager's order and recomputes each place from the frames before
    // it, so a single misplaced palette shows up under its own index.
    for (long n = 6; n < CPaletteMgr::GetCount(); ++n) {
        palette* p = CPaletteMgr::GetAt(n);
        if (!p || !p->window || !IsWindowVisible(p->window)) continue;
        SCOPED_TRACE(n);
        const Rect f = window_frame(p->window);
        const short wd = short(f.right - f.left), h = short(f.bottom - f.top);
        // The y > y0 test keeps a palette taller than the screen at the top of its column instead
        // of starting yet another one.
        if (y > y0 && y + h > screen.bottom) {
            y = y0;
            // The column moves right by the width of the palette being placed, but no further than
            // keeps it on the screen: with x 700, width 200 and a right edge of 1024, it lands at
            // 824, not 900.
            x = short(std::min<int>(x + wd, screen.right - wd));
        }
        EXPECT_EQ(f.left, x);
        EXPECT_EQ(f.top, y);
        y = short(f.bottom + 1);
        ++placed;
        columns += f.top == y0;
    }
    // Without these two the loop could pass with nothing shown, or without ever reaching the step
    // to a new column.
    EXPECT_GE(placed, 4);
    EXPECT_GE(columns, 2);
}

}  // namespace
