#include "editing/selection/NewLayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"

namespace {

char gEditArea;

// A current 60 x 40 document with the new-layer script registered.
class NewLayer : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices s{};
        install_selection_document_services(s);
        install_document_services(&s);
        doc = make_picture(40, 60, "", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&gEditArea);
        canvas::main_buffer = doc;
        clear_script_handlers();
        install_new_layer_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        clear_script_handlers();
        terminate_script_tables();
        canvas::main_buffer = nullptr;
        doc->edit_area = nullptr;
        delete_all_friskets(doc);
        dispose_picture(doc);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    int Layers() {
        int n = 0;
        for (queue* q = doc->children.next; q && q != &doc->children; q = q->next) ++n;
        return n;
    }
    canvas* doc = nullptr;
};

}  // namespace

TEST_F(NewLayer, ANewLayerCoversTheSelectionIsClearAndGoesWithUndo) {
    ASSERT_TRUE(make_rect_selection(doc, Rect{10, 20, 30, 50}, 0, false));
    layer* l = do_new_floater(false, true, 0xFF000000u);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(doc->floating_picture, l);
    EXPECT_EQ(l->bounds.left, 20);
    EXPECT_EQ(l->bounds.bottom, 30);
    UInt32 v = 0;
    RIP_pb_get(l->pd, 5, 5, 1, &v);
    EXPECT_EQ(v >> 24, 0xFFu);  // wholly clear
    // The next one goes right above it, over the current layer's rectangle.
    layer* m = do_new_floater(false, true, 0xFF000000u);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(l->link.next, &m->link);
    EXPECT_EQ(Layers(), 2);
    undo(false);
    EXPECT_EQ(Layers(), 1);
    // Without the wet layers installed no watercolour layer is made.
    EXPECT_EQ(create_floater(doc, 0, 0, 10, 10, true, false, 0, true, true, true), nullptr);
}

namespace {

layer* gWetLayer = nullptr;
std::vector<bool> gWetAsked;  // above_current of each watercolour layer asked for

// One line of script text made into a token by its keyword's handler, the keyword's alternate
// flag passed as the parser passes it.
std::vector<UInt8> KeywordToken(const std::string& line) {
    session_channel* c = token_start(0, 1);
    std::string text = line + "\r";
    char* p = text.data();
    char word[64];
    std::vector<UInt8> out;
    bool alternate = false;
    if (getid(&p, word, false))
        if (script_handler h = script_keyword_handler(word, &alternate))
            if (h(kScriptTextToToken, c, nullptr, &p, alternate)) out = written_bytes(c);
    clear_script_text_error();
    token_end(c);
    session_free(c);
    return out;
}

}  // namespace

// "create_water_color" is the token's watercolour form: its text comes back, and playing it
// makes the watercolour layer the wet layers make; without them the play fails.
TEST_F(NewLayer, TheWatercolourFormMakesAWatercolourLayer) {
    const std::vector<UInt8> token = KeywordToken("create_water_color x 3 y -4 width 10 height 20");
    EXPECT_EQ(token, (std::vector<UInt8>{1, 32, 0, 1, 0, 0, 0, 16, 0, 3, 255, 252, 0, 10, 0, 20}));
    char out[128] = {};
    ochan = fmemopen(out, sizeof out, "w");
    EXPECT_TRUE(Run(token, kScriptTokenToText));
    std::fclose(ochan);
    ochan = nullptr;
    EXPECT_STREQ(out, "create_water_color x 3 y -4 width 10 height 20\n");

    EXPECT_FALSE(Run(token, kScriptPlay));
    EXPECT_EQ(Layers(), 0);
    gWetLayer = make_picture_scrap(10, 10, 0xFF000000u);
    gWetAsked.clear();
    make_water_color_floater = [](bool above_current) {
        gWetAsked.push_back(above_current);
        gWetLayer->kind = kCruiserWatercolor;
        canvas::main_buffer->AppendChild(gWetLayer);
        return gWetLayer;
    };
    EXPECT_TRUE(Run(token, kScriptPlay));
    EXPECT_EQ(gWetAsked, std::vector<bool>{false});
    EXPECT_EQ(Layers(), 1);
    // The image form still makes an image layer.
    EXPECT_TRUE(Run(KeywordToken("create_floater x 0 y 0 width 5 height 5"), kScriptPlay));
    EXPECT_EQ(gWetAsked.size(), 1u);
    EXPECT_EQ(Layers(), 2);
    make_water_color_floater = nullptr;
}

TEST_F(NewLayer, TheScriptLineBecomesItsToken) {
    const std::vector<UInt8> token = ToToken("create_floater x 3 y -4 width 10 height 20");
    EXPECT_EQ(token, (std::vector<UInt8>{1, 32, 0, 0, 0, 0, 0, 16, 0, 3, 255, 252, 0, 10, 0, 20}));
}
