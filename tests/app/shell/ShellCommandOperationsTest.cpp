#include "app/shell/ShellCommandOperations.h"

#include <gtest/gtest.h>

#include <typeindex>

#include "app/shell/PreferenceRecords.h"
#include "app/shell/FileCommands.h"
#include "commands/legacy/LegacyOperations.h"
#include "scripts/registry/ScriptRegistry.h"

namespace {

template <typename F>
bool installed_as(const char* name) {
    return legacy_operations::find(name, std::type_index(typeid(F*))) != nullptr;
}

// The command handlers find these by name and by exactly these types: an operation installed
// with other argument types would never run.
TEST(ShellCommandOperations, AreInstalledWithTheTypesTheHandlersCall) {
    legacy_operations::clear();
    install_shell_command_operations();
    EXPECT_TRUE(installed_as<void(short)>("do_file_new"));
    EXPECT_TRUE(installed_as<void()>("do_file_open"));
    EXPECT_TRUE(installed_as<void(short, bool)>("open_recent_document"));
    EXPECT_TRUE(installed_as<void(bool, bool, bool)>("do_file_save"));
    EXPECT_TRUE(installed_as<void()>("do_file_save_as"));
    EXPECT_TRUE(installed_as<void()>("do_iterative_save"));
    EXPECT_TRUE(installed_as<void(bool)>("do_file_revert"));
    EXPECT_TRUE(installed_as<void()>("do_file_place"));
    EXPECT_TRUE(installed_as<short(short)>("caution_alert"));
    EXPECT_TRUE(installed_as<short(short)>("stop_alert"));
    EXPECT_TRUE(installed_as<void(short, long, bool)>("update_fixed_dispatcher"));
    EXPECT_TRUE(installed_as<void(short, bool)>("update_void_dispatcher"));
    EXPECT_TRUE(installed_as<void(float)>("CBrushSizeCMDHelper::ChangeRadiusBy"));
    const float step = prefs.brush_size_step;
    prefs.brush_size_step = 2.5f;
    EXPECT_EQ(query_operation("brush_size_step", 1.0f), 2.5f);
    prefs.brush_size_step = step;  // the brush size keys of later tests step by the default
    legacy_operations::clear();
    install_file_command_services(nullptr);
    clear_script_handlers();
}

}  // namespace
