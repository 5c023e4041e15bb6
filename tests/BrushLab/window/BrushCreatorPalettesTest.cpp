// The classic palettes as Brush Creator mode arranges them when no remembered layout is.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BrushLab/window/BLEventHandler.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "palettes/classic/CompiledInterface.h"
#include "palettes/classic/InterfaceState.h"
#include "palettes/classic/PaletteLayouts.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/events/EventTestSupport.h"
#include "platform/ui/MacWindows.h"
#include "tests/support/palettes/PalettesTesting.h"
#include "window/display/Monitors.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"

namespace {

const unsigned char* P(const std::string& text) {
    static unsigned char buffer[4][256];
    static int next = 0;
    unsigned char* b = buffer[next++ % 4];
    b[0] = UInt8(text.size());
    std::memcpy(b + 1, text.data(), text.size());
    return b;
}

Rect Frame(WindowRef w) {
    Rect r{0, 0, 0, 0};
    GetWindowBounds(w, kWindowStructureRgn, &r);
    return r;
}

class BrushCreatorPalettes : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        Monitors::instance().recalculate();
        set_palette_windows_enabled(true);
        init_update_table();
        install_score_card_palettes();
        reset_default_palette_place();
        reset_palettes_hidden();
        // Sections of 120 pixels, so that the shown ones stack past the screen's bottom.
        source = add_palette(P("Source"), Rect{0, 0, 1, 202}, kSectionSourcePalette, 0, 17, false);
        ASSERT_NE(source, nullptr);
        HideWindow(source->window);
        for (short i = 1; i <= 52; ++i)
            add_state(source, P("Section " + std::to_string(i)), Rect{0, 0, 120, 202}, i, 17);
        interface_data() = create_new_interface_data();
        toolbox = add_palette(P("Tools"), Rect{300, 700, 600, 760}, 1, 0, 17, false);
        brushes = add_palette(P("Brushes"), Rect{40, 400, 100, 700}, 2, 0, 17, false);
        ASSERT_TRUE(toolbox && brushes);
        HideWindow(toolbox->window);
        ShowWindow(brushes->window);
        w = Window(kDocumentWindowClass, Rect{200, 300, 500, 700}, kWindowStandardDocumentAttributes);
        doc = make_picture(200, 300, "/tmp/bl-palettes.lmv", 0x00FFFFFF, false);
        area = new LmvrEditArea(TKVRect{0, 0, 400, 300}, *doc, w, true);
        LmvrEditArea::SetCurrent(area);
    }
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
    palette* source = nullptr;
    palette* toolbox = nullptr;
    palette* brushes = nullptr;
    WindowRef w = nullptr;
    canvas* doc = nullptr;
    LmvrEditArea* area = nullptr;
};

TEST_F(BrushCreatorPalettes, TheToolboxTheDocumentAndTheShownPalettesLineUpFromTheLeft) {
    build_new_brush_controls_palette();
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
    const short y0 = short(documents.top + 1);
    ASSERT_TRUE(IsWindowVisible(toolbox->window));
    const Rect tools = Frame(toolbox->window), page = Frame(w);
    EXPECT_EQ(tools.top, y0);
    EXPECT_EQ(tools.left, screen.left);
    EXPECT_EQ(page.top, y0);
    EXPECT_EQ(page.left, tools.right + 1);
    // Each shown palette below the one before, or at the top of a column of its own.
    short x = short(page.right + 1), y = y0;
    int placed = 0, columns = 0;
    for (long n = 6; n < CPaletteMgr::GetCount(); ++n) {
        palette* p = CPaletteMgr::GetAt(n);
        if (!p || !p->window || !IsWindowVisible(p->window)) continue;
        SCOPED_TRACE(n);
        const Rect f = Frame(p->window);
        const short wd = short(f.right - f.left), h = short(f.bottom - f.top);
        if (y > y0 && y + h > screen.bottom) {
            y = y0;
            x = short(std::min<int>(x + wd, screen.right - wd));
        }
        EXPECT_EQ(f.left, x);
        EXPECT_EQ(f.top, y);
        y = short(f.bottom + 1);
        ++placed;
        columns += f.top == y0;
    }
    EXPECT_GE(placed, 4);
    EXPECT_GE(columns, 2);
}

}  // namespace
