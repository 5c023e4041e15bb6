#include "app/hosts/ClipboardHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/KVStringUTF8.h"
#include "editing/selection/Clipboard.h"
#include "framework/items/ItemFactory.h"
#include "framework/items/OptionObjects.h"
#include "palettes/panels/Thumbnails.h"
#include "tests/framework/FrameworkTestServices.h"
#include "tests/support/platform/TempFolder.h"

namespace {

using namespace Vexlo::Lumivar::Framework;

// The layouts' switches, as a layout file sets them, are the ones the program reads: the
// clipboard's (on, the picture other programs get keeps its transparency; off, it is flat again)
// and the thumbnail trace's (each thumbnail request written to the debug log).
TEST(ClipboardHost, TheLayoutsSwitchesAreTheOnesTheProgramReads) {
    TestTempFolder folder;
    FrameworkTestServices services;
    FrameworkTestServices::layoutFolder = folder.path();
    install_layout_switches();
    struct Case {
        const char* element;
        bool* read;
    };
    for (const Case& k : {Case{"clipboard-alpha-transparency", &gClipboardWithAlphaTransparency},
                          Case{"thumbnail-debug", &gDisplayThumbnailDebug}}) {
        const bool kept = *k.read;
        for (const char* enabled : {"true", "false"}) {
            const std::string path = folder / "options.xml";
            std::ofstream(path) << "<lumivar-ui><" << k.element << " enabled=\"" << enabled
                                << "\"/></lumivar-ui>";
            ASSERT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path.c_str()), true));
            EXPECT_EQ(*k.read, std::string(enabled) == "true") << k.element << " " << enabled;
            ItemFactory::finalize();
        }
        *k.read = kept;
    }
    option_switches() = OptionSwitches{};
    option_switches_changed = nullptr;
}

}  // namespace
