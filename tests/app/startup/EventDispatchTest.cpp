/*
 * Checks the way from a key press to a command: the dispatcher packs the event into a key code,
 * the shortcut table turns that into a command name, and the hook for the command runs. The hook
 * records its calls in globals, which the fixture resets. Table, hooks and dispatcher services
 * must be installed before a key is typed.
 */
#include <gtest/gtest.h>

#include "app/startup/EventDispatch.h"
#include "commands/shortcuts/SCKManager.h"
#include "commands/table/CommandTable.h"
#include "platform/core/Ticks.h"
#include "window/dispatch/MainDispatcher.h"

namespace {

int gQuits = 0;
KeyEvent gKey;

class KeyCommands : public ::testing::Test {
protected:
    void SetUp() override {
        gQuits = 0;
        // Static, so the array outlives SetUp, and the lambda captures nothing, so it can serve as
        // a plain function pointer.
        static const CommandHook hooks[] = {{"CMDQuit", [](const CMDParams& p) {
                                                 ++gQuits;
                                                 gKey = p.key_event;
                                             },
                                             nullptr}};
        install_command_hooks(hooks, 1);
        CSCKManager::ResetInstance();
        CSCKManager::NewMap("Keys");
        CSCKManager::SwitchTable("Keys");
        CSCKManager::AddHandler(kSCKCommand | 'q', "MenuFile|Quit");
        install_main_dispatcher_services();
    }
    void TearDown() override {
        install_dispatcher_services(nullptr);
        CSCKManager::ResetInstance();
        remove_command_hooks();
    }
    static void Type(UInt8 code, UInt8 ch, EventModifiers mods) {
        // The message holds the key code above the character: 0x0C and 'q' (0x71) make 0x0C71.
        EventRecord e{keyDown, UInt64(code) << 8 | ch, TickCount(), {0, 0}, mods};
        MainDispatcher::instance().Dispatch(e, nullptr, false);
    }
};

}  // namespace

TEST_F(KeyCommands, AKeyBoundInTheShortcutTableRunsItsCommand) {
    Type(0x0C, 'q', cmdKey);
    EXPECT_EQ(gQuits, 1);
    EXPECT_EQ(gKey.modifiers, 0u);  // the handler is given the key without its modifiers
    EXPECT_EQ(gKey.message, 0x0Cu << 8 | 'q');
    Type(0x0C, 'q', 0);        // without the command key it is another key
    Type(0x0C, 'Q', cmdKey | shiftKey);  // and with shift as well
    EXPECT_EQ(gQuits, 1);
}

// Letters are packed in lower case with shift as a flag, so 'Q' with shift becomes 'q' plus
// kSCKShift. Return keeps its code, 0x240D, and so does the space, 0x3120 before its modifier
// flags.
TEST(KeyPacking, PrintableCharactersAloneOtherKeysWithTheirCode) {
    struct Case {
        UInt8 code, ch;
        EventModifiers mods;
        UInt32 packed;
    } cases[] = {
        {0x0C, 'q', cmdKey, kSCKCommand | 'q'},
        {0x0C, 'Q', cmdKey | shiftKey, kSCKCommand | kSCKShift | 'q'},
        {0x12, '1', shiftKey, kSCKShift | '1'},
        {0x24, 13, 0, 0x2400 | 13},
        {0x31, ' ', optionKey | controlKey, kSCKOption | kSCKControl | 0x3100 | ' '},
    };
    for (const Case& c : cases) {
        EventRecord e{keyDown, UInt64(c.code) << 8 | c.ch, 0, {0, 0}, c.mods};
        EXPECT_EQ(pack_key_code(e), c.packed) << int(c.code);
    }
}
