// The program's screen window with its menu bar, the File commands, the document windows and
// the dispatcher installed as start-up installs them, over a fresh tile pool and a script
// library: what tests of the File menu's commands run in.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "tests/support/rip/TileTesting.h"
#include "app/hosts/DocumentShellServices.h"
#include "app/hosts/DocumentWindowServices.h"
#include "app/startup/EventDispatch.h"
#include "app/files/FileCommands.h"
#include "app/files/FileScriptCommands.h"
#include "app/startup/MenuLoading.h"
#include "app/hosts/ShellCommandOperations.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "document/compositing/CompositeServices.h"
#include "document/pictures/DisplayBuffers.h"
#include "editing/transform/Pyramid.h"
#include "platform/events/EventTestSupport.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TestApplication.h"
#include "platform/ui/MenuTracking.h"
#include "tests/app/files/NewPictureSettings.h"
#include "tests/app/startup/ProgramInterface.h"
#include "tests/scripts/ScriptTestSupport.h"
#include "window/dispatch/MainDispatcher.h"
#include "window/display/MacEditArea.h"
#include "window/display/Monitors.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/frame/DocWindow.h"

class ProgramWindowTest : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        ASSERT_TRUE(start_program_interface_on_screen());
        Monitors::instance().recalculate();
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        saved_ = file_command_services();
        install_file_commands();
        install_shell_command_operations();
        install_document_window_services();
        DocumentServices shell = document_services();
        install_shell_document_services(shell);
        // A placed picture's pyramid is given back when its layer goes, as at start-up.
        install_transform_document_services(shell);
        install_document_services(&shell);
        install_main_dispatcher_services();
        clear_script_handlers();
        install_file_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        ASSERT_TRUE(composite_init());
        CompositeServices drawing{};
        install_edit_area_composite_services(drawing);
        install_composite_services(&drawing);
    }
    void TearDown() override {
        close_all_documents(false);
        install_composite_services(nullptr);
        deinitializeDisplayCode();
        install_file_command_services(&saved_);
        install_doc_window_services(nullptr);
        install_document_creation_services(nullptr);
        install_dispatcher_services(nullptr);
        install_document_services(nullptr);
        LmvrEditArea::SetCurrent(nullptr);
        canvas::main_buffer = nullptr;
        clear_script_handlers();
        terminate_script_tables();
        end_program_interface_on_screen();
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    // A click on the File menu's title, answered by the answerers installed, dispatched as the
    // main loop would.
    static void ClickFileMenu() {
        MenuRef file = FindMenuBarMenuByTitle("File");
        Rect title{};
        ASSERT_TRUE(file && GetMenuTitleBounds(file, &title));
        const short h = short(title.left + 2), v = short((title.top + title.bottom) / 2);
        InjectMouse(kEventMouseDown, h, v);
        InjectMouse(kEventMouseUp, h, v);
        EventRecord e{};
        ASSERT_TRUE(WaitNextEvent(mDownMask, &e, 0, nullptr));
        IdleStateParams idle;
        MainDispatcher::instance().Dispatch(e, &idle, false);
    }

    // Draws what is pending through the dispatcher, as the main loop would.
    static void Settle() {
        EventRecord e;
        IdleStateParams idle;
        for (int i = 0; i < 20; ++i)
            if (WaitNextEvent(everyEvent, &e, 0, nullptr))
                MainDispatcher::instance().Dispatch(e, &idle, false);
    }

    // What the screen shows once the pending drawing is done, kept as a PNG file for a person to
    // look at in LUMIVAR_SCREEN_PNG_DIR when that is set.
    // The screen's pixel showing a document pixel, once the window has drawn what is pending.
    static UInt32 ShownOnScreen(canvas* doc, short x, short y) {
        Settle();
        ScreenPixels shot;
        if (!GrabScreen(&shot)) return 0xFFFFFFFF;
        Rect content{};
        GetWindowBounds(doc->window, kWindowContentRgn, &content);
        const Point p{y, x};
        Point w;
        doc->_picture_point_to_window_point(&p, &w);
        return shot.at(content.left + w.h, content.top + w.v);
    }
    static void KeepScreen(const std::string& name) {
        Settle();
        if (const char* dir = std::getenv("LUMIVAR_SCREEN_PNG_DIR")) {
            EXPECT_TRUE(GrabScreenToPNG(std::string(dir) + "/" + name + ".png"));
        }
    }

    FileCommandServices saved_;
    KeepNewPictureSettings settings_;
};
