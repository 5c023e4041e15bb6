// The program's own menus on the screen window (offscreen platform): opening one shows its
// items enabled, checked and labelled as the program's state says.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/contents/ContentsManager.h"
#include "app/resources/LocalizedResources.h"
#include "app/startup/MenuLoading.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuBars.h"
#include "commands/shortcuts/SCKManager.h"
#include "document/DocumentFixture.h"
#include "framework/XMLFileReading.h"
#include "platform/events/EventTestSupport.h"
#include "platform/system/PlatformApp.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TestApplication.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "tests/app/startup/ProgramInterface.h"

namespace {

class MenusOnScreen : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(start_program_interface_on_screen());
    }
    void TearDown() override {
        if (doc) {
            doc->floating_picture = nullptr;
            dispose_picture(doc);
        }
        end_program_interface_on_screen();
        DocumentTest::TearDown();
    }
    // The lines the menu showed when a click on its title in the menu bar opened it.
    std::vector<std::string> Open(const char* bar_item) {
        MenuRef menu = GetMenuInfo(bar_item).menu;
        Rect title{};
        if (!menu || !GetMenuTitleBounds(menu, &title)) return {};
        DialogAnswerer answers;
        answers.Cancel(AskKind::MenuPick);
        const short h = short(title.left + 4), v = short((title.top + title.bottom) / 2);
        InjectMouse(kEventMouseDown, h, v);
        InjectMouse(kEventMouseUp, h, v);
        EventRecord r{};
        if (!WaitNextEvent(mDownMask, &r, 0, nullptr)) return {};
        MenuSelect(r.where);
        HiliteMenu(0);
        return answers.asked().empty() ? std::vector<std::string>{} : answers.asked()[0].lines;
    }
    static bool Shows(const std::vector<std::string>& lines, const std::string& start) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    }
    canvas* doc = nullptr;
};

TEST_F(MenusOnScreen, OpeningAMenuShowsTheStateOfItsCommands) {
    // New runs the file subsystem's operation, which start-up installs.
    install_operation("do_file_new", +[](short) {});
    std::vector<std::string> file = Open("MenuFile|File");
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(Shows(file, "  Close (disabled)")) << ::testing::PrintToString(file);
    EXPECT_TRUE(Shows(file, "  New...")) << ::testing::PrintToString(file);
    EXPECT_FALSE(Shows(file, "  New... (disabled)"));

    // A document with a locked layer current: the Layers menu offers to unlock it.
    doc = Current(16, 16);
    auto* layer = new cruiser;
    layer->kind = kCruiserShape;
    layer->flags |= kCruiserLocked;
    doc->AppendChild(layer);
    doc->floating_picture = layer;
    std::vector<std::string> layers = Open("MenuLayers|Layers");
    ASSERT_FALSE(layers.empty());
    EXPECT_TRUE(Shows(layers, "  Unlock")) << ::testing::PrintToString(layers);
    EXPECT_FALSE(Shows(layers, "  Unlock (disabled)"));
    file = Open("MenuFile|File");
    EXPECT_FALSE(Shows(file, "  Close (disabled)")) << ::testing::PrintToString(file);
}

}  // namespace
