#include "app/hosts/ClipboardHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/KVStringUTF8.h"
#include "editing/selection/Clipboard.h"
#include "framework/items/ItemFactory.h"
#include "framework/items/OptionObjects.h"
#include "tests/framework/FrameworkTestServices.h"
#include "tests/support/platform/TempFolder.h"

namespace {

using namespace Vexlo::Lumivar::Framework;

// The layouts' clipboard switch, as a layout file sets it, is the one the copied picture is made
// by: on, the picture other programs get keeps its transparency; off, it is flat again.
TEST(ClipboardHost, TheLayoutsAlphaSwitchIsTheOneTheClipboardReads) {
    TestTempFolder folder;
    FrameworkTestServices services;
    FrameworkTestServices::layoutFolder = folder.path();
    install_clipboard_switch();
    const bool kept = gClipboardWithAlphaTransparency;
    for (const char* enabled : {"true", "false"}) {
        const std::string path = folder / "options.xml";
        std::ofstream(path) << "<lumivar-ui><clipboard-alpha-transparency enabled=\"" << enabled
                            << "\"/></lumivar-ui>";
        ASSERT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path.c_str()), true));
        EXPECT_EQ(gClipboardWithAlphaTransparency, std::string(enabled) == "true") << enabled;
        ItemFactory::finalize();
    }
    gClipboardWithAlphaTransparency = kept;
    option_switches() = OptionSwitches{};
    option_switches_changed = nullptr;
}

}  // namespace
