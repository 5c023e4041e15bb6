#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugins/host/PSPlugin.h"
#include "plugins/host/PSPluginCalls.h"
#include "plugins/host/PluginMenus.h"
#include "plugins/host/PluginRuns.h"

namespace fs = std::filesystem;

namespace {

// The registry's filters make the filter submenus that scripts look their steps up in.
TEST(PSPluginMenus, RegisteredFiltersMakeTheSubmenusPlaybackFinds) {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder =
        fs::path(tmp ? tmp : "/tmp") / ("ps-menus-" + std::to_string(getpid())) / "plugins";
    fs::remove_all(folder.parent_path());
    fs::create_directories(folder);
    for (const char* ext : {".so", ".rsrc"})
        fs::copy_file(fs::path(LUMIVAR_TEST_PLUGIN_MODULES) / (std::string("test-ps-invert") + ext),
                      folder / (std::string("test-ps-invert") + ext));
    std::ofstream(folder / kPSPluginListName) << "test-ps-invert.so\n";
    reset_ps_plugins_for_tests();
    reset_ps_filter_menus_for_tests();
    const plugin_run_services saved = run_services();
    load_ps_plugins(folder.string());
    add_ps_filter_menus();
    EXPECT_EQ(nfilters, 1);
    unsigned char text[256];
    ASSERT_TRUE(run_services().filter_menu_title && run_services().filter_item_text);
    ASSERT_TRUE(run_services().filter_menu_title(0, text));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Lumivar Checks");
    ASSERT_TRUE(run_services().filter_item_text(0, 1, text));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "PS Invert");
    EXPECT_FALSE(run_services().filter_item_text(0, 2, text));
    EXPECT_FALSE(run_services().filter_menu_title(1, text));
    // A pick without a document runs nothing.
    EXPECT_EQ(invoke_plugin(2, 1, kFirstFilterMenuID, nullptr), -1);
    EXPECT_EQ(invoke_plugin(2, 2, kFirstFilterMenuID, nullptr), 1);
    reset_ps_filter_menus_for_tests();
    reset_ps_plugins_for_tests();
    nfilters = 0;
    run_services() = saved;
    fs::remove_all(folder.parent_path());
}

}  // namespace
