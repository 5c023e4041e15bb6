// A current document with a view for the shape commands' tests: a fresh tile pool, a pool of
// undo records with the selection's undo services, and a script table holding the handlers
// the test installs. Shapes are added with their bounds.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/FrisketRender.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/shapes/ShapeWalker.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/text/ScriptTextInput.h"

class ShapeScriptDocument : public ScriptLibraryFile {
protected:
    ShapeScriptDocument(short height, short width) : height_(height), width_(width) {}
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        DocumentServices s{};
        // Stop alerts are noted, in order, for the test to read.
        alerts().clear();
        s.stop_alert = [](short n) -> short {
            alerts().push_back(n);
            return 1;
        };
        s.stop_message_alert = s.stop_alert;
        Services(s);
        // The undo records free their selection paths through the selection's services.
        install_selection_document_services(s);
        install_document_services(&s);
        max_undo_vector = kUndoPoolSize;
        init_undo_vector();
        install_selection_undo_services();
        doc = make_picture(height_, width_, "", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        doc->edit_area = reinterpret_cast<LmvrEditArea*>(&view_);
        doc->view_rect = {0, 0, height_, width_};
        canvas::main_buffer = doc;
        Populate();
        clear_script_handlers();
        InstallScripts();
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
        install_undo_services(nullptr);
        install_document_services(nullptr);
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    // The document services beside the selection's.
    virtual void Services(DocumentServices&) {}
    static std::vector<short>& alerts() {
        static std::vector<short> noted;
        return noted;
    }
    // The layers, once the document is current.
    virtual void Populate() {}
    virtual void InstallScripts() = 0;
    shape* Add(shape* s, bool selected) {
        shape_bounds(s);
        s->selected = selected;
        doc->AppendChild(s);
        return s;
    }

    canvas* doc = nullptr;

private:
    short height_, width_;
    char view_ = 0;  // stands for the document's view
};
