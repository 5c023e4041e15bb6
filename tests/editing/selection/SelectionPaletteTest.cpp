#include "editing/selection/SelectionPalette.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"

namespace {

char gEditArea;  // stands for the document's view
std::map<short, long> gShown;  // the last value broadcast under each update category
int gPenTypes = 0;             // how often the brush procedures were chosen again

// A current 40 x 30 document with a view and undo; the palette's broadcasts are kept.
class SelectionPalette : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices d{};
        install_selection_document_services(d);
        install_document_services(&d);
        max_undo_vector = kUndoPoolSize;
        init_undo_vector();
        install_selection_undo_services();
        SelectionServices s;
        s.update_short_dispatcher = [](short category, short value) { gShown[category] = value; };
        s.update_fixed_dispatcher = [](short category, long value) { gShown[category] = value; };
        s.set_pen_type = [] { ++gPenTypes; };
        install_selection_services(&s);
        gShown.clear();
        gPenTypes = 0;
        doc = make_picture(30, 40, "", 0xFF000000, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        doc->view_rect = {0, 0, 30, 40};
        canvas::main_buffer = doc;
        clear_script_handlers();
        install_selection_palette_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        delete_all_friskets(doc);
        dispose_picture(doc);
        dispose_undo_vector();
        max_undo_vector = 5;
        install_selection_services(nullptr);
        install_undo_services(nullptr);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    UInt8 Mask(short x, short y) {
        UInt32 v = 0;
        RIP_pb_get(doc->pd, y, x, 1, &v);
        return UInt8(v >> 24);
    }
    canvas* doc = nullptr;
};

// The mode buttons record what they set; the Clear button turns the mode off with the last
// path, and undoing the clear brings back the selection and the mode that paints through it.
TEST_F(SelectionPalette, TheModeButtonsRecordAndUndoingClearBringsTheModeBack) {
    ASSERT_TRUE(make_rect_selection(doc, Rect{5, 6, 15, 20}, 0, true));
    ASSERT_EQ(get_pencil_value(), 2);
    session_channel* c = Recording();
    frisket_draw_select(1);
    const std::vector<UInt8> bytes = written_bytes(c);
    token_end(c);
    session_free(c);
    ASSERT_EQ(bytes.size(), 10u);
    EXPECT_EQ(bytes[0] << 8 | bytes[1], kFrisketDrawModeToken);
    EXPECT_EQ(bytes[8] << 8 | bytes[9], 1);
    EXPECT_EQ(get_pencil_value(), 1);
    EXPECT_EQ(gShown[kPencilCategory], 1);
    frisket_draw_select(2);

    frisket_clear_btn_proc();
    EXPECT_EQ(get_pencil_value(), 0);
    EXPECT_EQ(doc->selection_flags[kSelSelectionActive], 0);
    undo(false);
    EXPECT_EQ(doc->selection_flags[kSelSelectionActive], 1);
    EXPECT_EQ(get_pencil_value(), 2);
    EXPECT_EQ(gShown[kPencilCategory], 2);
    EXPECT_EQ(Mask(10, 10), 0);
    redo();
    EXPECT_EQ(get_pencil_value(), 0);
}

// A mode out of range changes nothing but still shows the mode; each real mode chooses the
// brush procedures again.
TEST_F(SelectionPalette, OnlyTheThreeModesChangeTheDocumentAndTheBrushProcedures) {
    external_set_pencil(2);
    ASSERT_EQ(gPenTypes, 1);
    gShown.clear();
    external_set_pencil(3);
    EXPECT_EQ(get_pencil_value(), 2);
    EXPECT_EQ(gShown.count(kPencilCategory), 1u);
    EXPECT_EQ(gPenTypes, 1);
    external_set_pencil(1);
    EXPECT_EQ(get_pencil_value(), 1);
    EXPECT_EQ(doc->selection_flags[kSelSelectionActive], 1) << "mode 1 after 2 keeps the selection";
    external_set_pencil(0);
    EXPECT_EQ(get_pencil_value(), 0);
    EXPECT_EQ(gPenTypes, 3);
}

// A document made current: the feather slider goes back to 0, the buttons show its mode and the
// brush procedures follow it.
TEST_F(SelectionPalette, ANewCurrentDocumentResetsTheFeatherAndShowsItsMode) {
    set_path_feather(3 << 16);
    external_set_pencil(1);
    gShown.clear();
    gPenTypes = 0;
    frisket_new_file();
    EXPECT_EQ(frisket_palette_feather, 0);
    EXPECT_EQ(gShown[kPathFeatherCategory], 0);
    EXPECT_EQ(gShown[kPencilCategory], 1);
    EXPECT_EQ(gPenTypes, 1);
}

}  // namespace
