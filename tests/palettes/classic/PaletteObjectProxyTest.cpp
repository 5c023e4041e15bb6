/*
 * Checks the palettes' value proxies by what a change does to a listening control and to a
 * command's run count. The fixture hooks one command, CMDQuit, to a counter and has the framework
 * make its proxies through PaletteObjectProxy. The cases go from a proxy found by its update
 * category, through a bare one that changes value type, to a button that runs its function through
 * one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/table/CommandTable.h"
#include "framework/controls/Button.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/classic/PaletteObjectProxy.h"
#include "tests/framework/FrameworkTestServices.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

// The hook table is static and its lambda captures nothing, so the count lives here and not in the
// fixture; SetUp zeroes it for each test.
int gRuns = 0;

// A control that follows the proxy's value.
struct Follower : Object {
    using Object::Object;
    // A source of another type makes the cast null, and seen keeps its last number.
    void onSourceChanged(const IDataSource* source) override {
        if (auto* s = dynamic_cast<const DataSource<short>*>(source)) seen = s->getValue();
    }
    // No test sets -100, so reading 0 later proves that a notification came.
    short seen = -100;
};

class Proxies : public ::testing::Test {
protected:
    void SetUp() override {
        gRuns = 0;
        static const CommandHook hooks[] = {{"CMDQuit", [](const CMDParams&) { ++gRuns; }, nullptr}};
        install_command_hooks(hooks, 1);
        // Copies the services in place and swaps one factory, leaving the others as they were.
        FrameworkServices s = framework_services();
        s.make_palette_proxy = PaletteObjectProxy::make;
        install_framework_services(&s);
    }
    void TearDown() override {
        remove_command_hooks();
    }
    FrameworkTestServices services_;
};

// Makes a length byte followed by the letters, with no terminator: "Grabber" becomes 7 and seven
// letters. The text must be at most 255 characters, since the length has one byte, and the next
// call overwrites the result.
const unsigned char* pascal(const char* text) {
    static unsigned char buffer[256];
    buffer[0] = (unsigned char)std::strlen(text);
    std::memcpy(buffer + 1, text, buffer[0]);
    return buffer;
}

}  // namespace

TEST_F(Proxies, TheCategorysDispatcherSetsTheValueAndRunsTheCommand) {
    constexpr short kCategory = 3;  // "Colors" of the test services
    {
        // The enclosing block ends the control's life, so the last check of the test sees the
        // table without it.
        IFrameworkObject::Attributes a = {{"update-category", "Colors"}, {"function", "MenuFile|Quit"}};
        struct Typed : Follower {
            using Follower::Follower;
            int getProxyType() override { return PaletteObjectProxy::kShort; }
        };
        Typed typedControl(nullptr);
        typedControl.initializeAttributes(a);
        typedControl.create();
        auto* proxy = dynamic_cast<PaletteObjectProxy*>(typedControl.getPaletteProxy());
        ASSERT_TRUE(proxy);
        // Null starts the walk through the category and an entry gives the one after it, so these
        // two checks show that the proxy is the sole entry.
        EXPECT_EQ(get_next_obj_in_upd_cat(nullptr, kCategory), proxy);
        EXPECT_EQ(get_next_obj_in_upd_cat(proxy, kCategory), nullptr);
        EXPECT_TRUE(proxy->isListening());
        EXPECT_EQ(typedControl.seen, 0);
        const int before = gRuns;
        update_short_dispatcher(kCategory, 5, false);
        EXPECT_EQ(typedControl.seen, 5);
        EXPECT_EQ(proxy->GetShort(), 5);
        EXPECT_EQ(gRuns, before + 1);
        update_short_dispatcher(kCategory, 5, false);  // no change, no command
        EXPECT_EQ(gRuns, before + 1);
    }
    // Gone with its object, out of the table.
    EXPECT_EQ(get_next_obj_in_upd_cat(nullptr, kCategory), nullptr);
}

TEST_F(Proxies, SettersKeepOrReplaceTheValueByItsType) {
    PaletteObjectProxy proxy("MenuFile|Quit", PaletteObjectProxy::kBool);
    EXPECT_EQ(proxy.GetFixed(), 0);
    EXPECT_FALSE(proxy.HasBool());
    // Changes before anyone listens run nothing; a click always runs the command.
    proxy.SetBool(true, false);
    // Back to false, so that the SetBool(true) made once the control listens is a real change.
    proxy.SetBool(false, false);
    EXPECT_EQ(gRuns, 0);
    proxy.onClick(nullptr, nullptr);
    EXPECT_EQ(gRuns, 1);

    Follower control(nullptr);
    proxy.listenToDataSource(&control);
    proxy.SetBool(true, false);
    EXPECT_EQ(gRuns, 2);
    proxy.SetBool(true, false);  // already true: no notification
    EXPECT_EQ(gRuns, 2);
    proxy.SetShort(3, false);
    EXPECT_FALSE(proxy.HasBool());
    EXPECT_TRUE(proxy.HasShort());
    EXPECT_EQ(proxy.GetShort(), 3);
    EXPECT_EQ(control.getDataSource(), nullptr);  // the old value went, and the control with it

    proxy.SetString(pascal("Grabber"), false);
    // Filled beforehand, so the comparison passes only if GetString wrote both the length and the
    // letters.
    unsigned char out[256] = {1, 'x'};
    proxy.GetString(out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "Grabber");
    // Built without a type, it has no source to listen to, and GetString leaves the caller's
    // buffer as it was.
    PaletteObjectProxy none;
    EXPECT_EQ(none.listenToDataSource(&control), nullptr);
    unsigned char untouched[256] = {1, 'x'};
    none.GetString(untouched);
    EXPECT_EQ(untouched[1], 'x');
}

TEST_F(Proxies, AProxyButtonRunsItsFunctionOnClick) {
    struct TestButton : Button {
        using Button::Button;
        void startHoldTimer() override {}
        void stopHoldTimer() override {}
        void updatePicture() override {}
        void createCropImage() override {}
        void createThumbnailOutlines() override {}
        void directDispatch(ButtonDirectEvent) override {}
        void postDestroyButton() override {}
    } button(nullptr);
    // No update-category is given, which is why the proxy's category is -1 below.
    IFrameworkObject::Attributes a = {{"onClick", "proxy"}, {"function", "MenuFile|Quit"}};
    button.initializeAttributes(a);
    button.create();
    ASSERT_TRUE(button.getPaletteProxy());
    EXPECT_EQ(button.getPaletteProxy()->getCategory(), -1);
    button.onClick();
    EXPECT_EQ(gRuns, 1);
}
