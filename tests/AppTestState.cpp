// What a test of the program's interface leaves in the process that the next could meet: the
// script handlers it installed (a later initialize_scripts would register them twice and stop at
// the alert) and the clone source its documents left (gone with them). Both are forgotten after
// each test, so that the tests pass in any order.
#include <gtest/gtest.h>

#include "commands/menus/WindowMenu.h"
#include "scripts/registry/ScriptRegistry.h"

namespace {

class LeftState : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        clear_script_handlers();
        clone_source = nullptr;
    }
};

const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftState);
    return true;
}();

}  // namespace
