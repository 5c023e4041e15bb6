/*
 * Runs load_plugin_modules on a throw-away plug-ins folder and checks which listed files are
 * opened, which are left out and with what note. The fixture copies built modules into the folder
 * and writes the list that names them. Two tests go on from before_install_plugins through loading
 * to install_plugins, in that order, and then read the call log that the module itself exports.
 * The host, menu and suite tables are shared by the whole process, so the tests that fill them
 * also reset them at the end.
 */
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/menus/MenuBars.h"
#include "commands/update/LegacyMenuTable.h"
#include "commands/update/MenuUpdateTable.h"
#include "tests/support/platform/ProgramResources.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"
#include "plugins/host/PluginModules.h"
#include "plugins/host/Suites.h"
#include "tests/support/plugins/PluginTesting.h"
#include "tests/SourceTree.h"
#include "tests/commands/MenuTexts.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuilt = LUMIVAR_TEST_PLUGIN_MODULES;

// An installation's "plugins" folder in the test's own temporary folder.
class PluginModules : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        // The process id keeps test processes that run at the same time apart, and the removal
        // below clears what an earlier process with the same id may have left.
        root = fs::path(tmp ? tmp : "/tmp") / ("plugin-modules-" + std::to_string(getpid()));
        fs::remove_all(root);
        folder = root / "install" / "plugins";
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(root); }
    void List(const std::string& text) { std::ofstream(folder / kPluginListName) << text; }
    void Copy(const std::string& built, const std::string& as) {
        fs::copy_file(fs::path(kBuilt) / built, folder / as);
        // The mode is set outright to 0755, whatever the built file had, because a module that its
        // group may write is left out.
        fs::permissions(folder / as, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    }
    // A copy of the silent module with one 16-bit field of its header changed.
    void Altered(const std::string& as, size_t offset, uint16_t value) {
        Copy("test-silent-plugin.so", as);
        // Opening for both reading and writing keeps the contents; output alone would empty the
        // file. The value goes out in the machine's own byte order, which is also that of a module
        // built for it.
        std::fstream f(folder / as, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(offset));
        f.write(reinterpret_cast<const char*>(&value), sizeof value);
    }
    fs::path root, folder;
};

TEST(PluginModuleNames, OnlyPlainFileNamesAreTaken) {
    for (const char* good : {"glow.so", "Liquid Lens.so", "a"}) EXPECT_TRUE(is_plain_file_name(good)) << good;
    // Spaces inside a name are accepted, but not an empty name, a leading dot, a slash or a
    // control character such as tab.
    for (const char* bad : {"", ".", "..", "../x.so", "sub/x.so", "/abs.so", ".hidden.so", "tab\there", "bell\x07"})
        EXPECT_FALSE(is_plain_file_name(bad)) << bad;
    EXPECT_FALSE(is_plain_file_name(std::string(300, 'a')));
}

TEST_F(PluginModules, EntriesThatCannotBeOpenedSafelyAreLeftOutWithANote) {
    Copy("test-silent-plugin.so", "silent.so");
    Copy("test-silent-plugin.so", "shared.so");
    // This turns 0755 into 0775, which is enough to have an otherwise good module refused.
    fs::permissions(folder / "shared.so", fs::perms::group_write, fs::perm_options::add);
    std::ofstream(folder / "text.so") << "not a module\n";
    // The module's own header made that of an object file, and of another machine's module.
    Altered("object.so", offsetof(ElfW(Ehdr), e_type), ET_REL);
    Altered("foreign.so", offsetof(ElfW(Ehdr), e_machine), EM_S390);
    std::ofstream(root / "outside.so") << "x";
    // This link has a plain name and lies in the folder, so only following it shows that it leads
    // out.
    fs::create_symlink(root / "outside.so", folder / "away.so");
    fs::create_symlink("silent.so", folder / "alias.so");
    fs::create_directory(folder / "folder.so");
    // The ten names give eight notes and two opened modules. The comment and the empty line give
    // no note, and the carriage return after silent.so is not taken as part of the name.
    List("# comment\n\nmissing.so\n../outside.so\naway.so\nshared.so\ntext.so\nobject.so\nforeign.so\nfolder.so\n"
         "silent.so\r\nalias.so\n");
    std::vector<std::string> noted;
    const plugin_module_outcome out =
        load_plugin_modules(folder.string(), [&](const std::string& note) { noted.push_back(note); });
    const std::string prefix = "plug-in module \"";
    EXPECT_EQ(out.notes, noted);
    EXPECT_EQ(out.notes, (std::vector<std::string>{
                             prefix + "missing.so\" left out: there is no such file",
                             prefix + "../outside.so\" left out: the line is not a plain file name",
                             prefix + "away.so\" left out: it leads out of the folder",
                             prefix + "shared.so\" left out: others than its owner may write it",
                             prefix + "text.so\" left out: it is too short for a shared object",
                             prefix + "object.so\" left out: it is not a shared object",
                             prefix + "foreign.so\" left out: it is built for another machine",
                             prefix + "folder.so\" left out: it is not a file",
                         }));
    // A link inside the folder opens its target, which is open already.
    const std::string real = fs::canonical(folder / "silent.so").string();
    EXPECT_EQ(out.loaded, (std::vector<std::string>{real, real}));
    // One alert's line names them all.
    EXPECT_EQ(left_out_names(out), "\"missing.so\", \"../outside.so\", \"away.so\", \"shared.so\", \"text.so\", "
                                   "\"object.so\", \"foreign.so\" and \"folder.so\"");
    // A single name stands without comma or "and", and an empty outcome gives an empty text.
    plugin_module_outcome one;
    one.left_out = {"a.so"};
    EXPECT_EQ(left_out_names(one), "\"a.so\"");
    EXPECT_EQ(left_out_names(plugin_module_outcome{}), "");
}

TEST_F(PluginModules, AModuleWhosePluginRegistersNothingIsDropped) {
    reset_plugin_host_for_tests();
    before_install_plugins();
    Copy("test-silent-plugin.so", "silent.so");
    List("silent.so\n");
    const plugin_module_outcome out = load_plugin_modules(folder.string());
    ASSERT_EQ(out.loaded.size(), 1u);
    install_plugins();
    // RTLD_NOLOAD gives a handle only for a module that is already open, so a non-null result
    // shows that the file is still loaded although its plug-in was dropped.
    void* handle = dlopen(out.loaded[0].c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto entry = reinterpret_cast<AIPluginMain (*)()>(dlsym(handle, "test_plugin_entry"));
    auto log = reinterpret_cast<const char* (*)()>(dlsym(handle, "test_plugin_log"));
    ASSERT_TRUE(entry && log);
    // The first line has 22 characters and the second 21, so 43 covers just the start-up and the
    // unload; later log lines are not compared.
    EXPECT_EQ(std::string(log()).substr(0, 43), "AI Startup Plug-in #0\nAI Unload Plug-in #1\n");
    // The list is a ring that ends at its own head, code_modules, which is no module and must not
    // be cast to one.
    for (queue* q = code_modules.next; q != &code_modules; q = q->next)
        EXPECT_NE(reinterpret_cast<code_module*>(q)->entry, entry());
    dlclose(handle);
    reset_plugin_host_for_tests();
}

TEST_F(PluginModules, NoListOrNoFolderOpensNothing) {
    EXPECT_TRUE(load_plugin_modules(folder.string()).loaded.empty());
    EXPECT_TRUE(load_plugin_modules((root / "none").string()).notes.empty());
}

TEST_F(PluginModules, ALoadedModuleRegistersItsEntriesAndAnswersTheirPicks) {
    ResFileRefNum file = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(file, kResFileNotOpened);
    forget_suite_rows_for_tests();
    init_menu_table();
    clear_menu_update_table();
    reset_plugin_host_for_tests();
    MenuRef acquire = Menu(1301, {}), exported = Menu(1302, {}), floaters = Menu(1303, {});
    SetMenuInfo("MenuFile|Acquire", MENU_INFO(acquire, 1301));
    SetMenuInfo("MenuFile|Export", MENU_INFO(exported, 1302));
    SetMenuInfo("MenuLayers|Dynamic_Plugins", MENU_INFO(floaters, 1303));
    before_install_plugins();

    Copy("test-plugin.so", "layers.so");
    List("layers.so\n");
    const plugin_module_outcome out = load_plugin_modules(folder.string());
    // The message shows the first note when the count is wrong, and asks for an empty list first
    // because there may be no note.
    ASSERT_EQ(out.loaded.size(), 1u) << (out.notes.empty() ? "" : out.notes[0]);
    install_plugins();
    after_install_plugins();
    EXPECT_EQ(Text(floaters, 1), "Bevel");
    EXPECT_EQ(Text(floaters, 2), "Equalize");
    EXPECT_EQ(Text(floaters, 3), "Glow");
    EXPECT_EQ(Text(acquire, 1), "Test Picture");
    EXPECT_EQ(Text(exported, 1), "Test Picture");

    void* handle = dlopen(out.loaded[0].c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto log = reinterpret_cast<const char* (*)()>(dlsym(handle, "test_plugin_log"));
    ASSERT_NE(log, nullptr);
    // Item 3 is Glow in the order checked above. This pick accounts for calls 2 to 4 of the log:
    // reload, menu hit, unload.
    EXPECT_EQ(invoke_AIplugin_floater(3), kNoErr);
    AIPluginMessage message{};
    // Export item 1 accounts for calls 5 to 8, the format's parameters being asked for before the
    // go call. The count runs on from 4 to 5 across an unload and a reload, so the globals word
    // has to outlast both.
    EXPECT_EQ(invoke_AIplugin_with_PCP(find_in_menu_entry(&plugin_exports, 1), &message), kNoErr);
    // The module counts its calls in its globals word.
    EXPECT_EQ(std::string(log()),
              "AI Startup Plug-in #0\nAI Unload Plug-in #1\n"
              "AI Reload Plug-in #2\nPlugin Floater Menu Hit #3\nAI Unload Plug-in #4\n"
              "AI Reload Plug-in #5\nAI Get File Format Parameters #6\nAI Go File Format #7\n"
              "AI Unload Plug-in #8\n");
    dlclose(handle);  // only the reference RTLD_NOLOAD took

    // The table entries are emptied before the menus are disposed, so that the table keeps no
    // reference to a disposed menu.
    for (const char* name : {"MenuFile|Acquire", "MenuFile|Export", "MenuLayers|Dynamic_Plugins"})
        SetMenuInfo(name, MENU_INFO());
    DeleteMenu(1303);  // start-up put it among the submenus
    for (MenuRef m : {acquire, exported, floaters}) DisposeMenu(m);
    init_menu_table();
    clear_menu_update_table();
    reset_plugin_host_for_tests();
    CloseResFile(file);
    forget_suite_rows_for_tests();
}

}  // namespace
