// Command objects as text: the registry builds each kind by its class name, the lines read
// back as written, and damaged or oversized lines are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "palettes/commands/CustomPalCommands.h"

using namespace Vexlo::Lumivar::Commands;

namespace {

std::unique_ptr<CCommand> read(const std::string& text) {
    std::istringstream in(text);
    return std::unique_ptr<CCommand>(CCommandMgr::getInstance()->DeserializeCommand(in));
}

const std::string kPaper = "Vexlo::Lumivar::Commands::CCmdSetPaper";

TEST(CustomPalCommands, EveryKindRoundTripsThroughItsClassName) {
    CCmdSetBrush brush("Lumivar Brushes", "Pencils", "2B Pencil", "2B Pencil");
    brush.column = 2;
    brush.row = 0;
    brush.width = 1;
    CCmdMenuCmd menu("All", "All", "MenuSelect|All");
    CCmdSetPaper paper("Papers", "Basic Paper", "Basic Paper");
    CCmdDoScript script("Scripts", "Grid", "Grid");
    for (const CCustomPalCommand* c : std::initializer_list<const CCustomPalCommand*>{&brush, &menu, &paper, &script}) {
        std::ostringstream out;
        c->Serialize(out);
        std::unique_ptr<CCommand> back = read(out.str());
        ASSERT_TRUE(back) << out.str();
        EXPECT_STREQ(back->GetCommandName(), c->GetCommandName());
        std::ostringstream again;
        back->Serialize(again);
        EXPECT_EQ(again.str(), out.str());
    }
    std::ostringstream out;
    brush.Serialize(out);
    EXPECT_EQ(out.str(), "Vexlo::Lumivar::Commands::CCmdSetBrush\rNo Icon\rPencils\r2B Pencil\r2*0*1\rLumivar Brushes\r2B Pencil\r");
}

TEST(CustomPalCommands, ReadingRefusesWhatDoesNotParse) {
    // The compiler's "class " prefix names the same class.
    EXPECT_TRUE(read("class " + kPaper + "\rNo Icon\rkey\rkey\r0*0*1\rlib\r"));
    // A name fills its 63 characters; one more refuses the command instead of reading another name.
    std::unique_ptr<CCommand> full = read(kPaper + "\rNo Icon\r" + std::string(63, 'n') + "\rkey\r0*0*1\rlib\r");
    ASSERT_TRUE(full);
    EXPECT_EQ(static_cast<CCustomPalCommand*>(full.get())->GetName().size(), 63u);
    const std::string bad[] = {
        kPaper + "\rNo Icon\r" + std::string(64, 'n') + "\rkey\r0*0*1\rlib\r",
        kPaper + "\rNo Icon\rkey\rkey\r0*0*1\r" + std::string(64, 'l') + "\r",
        "Vexlo::Lumivar::Commands::CCmdMenuCmd\rNo Icon\rAll\rAll\r0*0*1\r" + std::string(64, 'c') + "\r",
        kPaper + "\rNo Icon\r" + std::string(300, 'n') + "\rkey\r0*0*1\rlib\r",
        kPaper + "\rNo Icon\rkey\rkey\r0*1\rlib\r",        // two numbers in the position line
        kPaper + "\rHas Icon\r999\r0\r2\r0\r2\r",          // a picture that does not hold
        kPaper + "\rNo Icon\rkey\rkey\r0*0*1\r",           // no library line
        "\r",                                              // the empty line that ends a list
        "Vexlo::Lumivar::Commands::CCustomPalCommand\r",   // never persisted by itself
        kPaper,                                            // no line end
    };
    for (const std::string& text : bad) EXPECT_FALSE(read(text)) << text.substr(0, 60);
}

// A palette saved before the studio oils section's command was renamed runs that command.
TEST(CustomPalCommands, AMenuCommandSavedUnderARenamedCommandsOldNameReadsAsItsNewName) {
    const std::string old_name = "MenuWindow|ShowHide_Artists'_Oils",
                      new_name = "MenuWindow|ShowHide_Studio_Oils";
    std::unique_ptr<CCommand> back = read(
        "Vexlo::Lumivar::Commands::CCmdMenuCmd\rNo Icon\rOils\rOils\r0*0*1\r" + old_name + "\r");
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<CCmdMenuCmd*>(back.get())->GetFunc(), new_name);
    EXPECT_EQ(CCmdMenuCmd("Oils", "Oils", old_name).GetFunc(), new_name);
    EXPECT_EQ(CCmdMenuCmd("All", "All", "MenuSelect|All").GetFunc(), "MenuSelect|All");
}

TEST(CustomPalCommands, TextsLongerThanTheirFieldsAreRefused) {
    EXPECT_TRUE(CCmdMenuCmd("All", "All", "MenuSelect|All").fits());
    EXPECT_FALSE(CCmdMenuCmd(std::string(64, 'a'), "All", "MenuSelect|All").fits());
    EXPECT_FALSE(CCmdMenuCmd("All", std::string(256, 'a'), "MenuSelect|All").fits());
    EXPECT_FALSE(CCmdMenuCmd("All", "All", std::string(64, 'c')).fits());
    EXPECT_FALSE(CCmdSetBrush("lib", "cat", "shown", std::string(256, 'v')).fits());
}

TEST(CustomPalCommands, AMaterialWithoutItsLibraryOperationsRefusesQuietly) {
    CCmdSetWeave weave("Weaves", "Tartan", "Tartan");
    weave.Execute();
    EXPECT_EQ(weave.GetIcon(), nullptr);
}

}  // namespace

namespace {

// A material of the test's own: what was opened, selected and recorded.
struct FakeMaterial {
    std::string library = "Open.lib", item = "Current", opened, selected, recorded;
};
FakeMaterial g_fake;
std::string g_app, g_user;

const MaterialLibraryOps kFake = [] {
    MaterialLibraryOps ops;
    ops.current_library = [] { return g_fake.library; };
    ops.open_library = [](const std::string& path) {
        g_fake.opened = path;
        // Only the file's own name tells: the folders' names may hold anything.
        if (std::filesystem::path(path).filename().string().rfind("missing", 0) == 0) return false;
        g_fake.library = path.substr(path.rfind('/') + 1);
        return true;
    };
    ops.current_item = [] { return g_fake.item; };
    ops.select = [](const std::string& key) {
        g_fake.selected = key;
        g_fake.item = key;
        return true;
    };
    ops.record = [](const std::string& library, const std::string& key) { g_fake.recorded = library + "/" + key; };
    return ops;
}();

TEST(CustomPalCommands, AMaterialOpensItsLibraryWhenAnotherIsOpenAndRecordsOnlyAChange) {
    namespace fs = std::filesystem;
    // A folder whose name holds "missing": only a missing library's own name may stop it.
    g_app =
        (fs::temp_directory_path() / ("cpc-missing-app-" + std::to_string(::getpid()))).string();
    g_user = g_app + "-user";
    fs::create_directories(g_app + "/Support/Papers");
    std::ofstream(g_app + "/Support/Papers/Other.lib") << "x";
    install_library_folders([] { return g_app; }, [] { return g_user; });
    install_material_library_ops(MaterialKind::Paper, &kFake);
    install_material_library_ops(MaterialKind::Look, &kFake);
    g_fake = FakeMaterial{};
    // Already current, from the open library: nothing happens.
    CCmdSetPaper("Open.lib", "Current", "Current").Execute();
    EXPECT_TRUE(g_fake.selected.empty());
    EXPECT_TRUE(g_fake.recorded.empty());
    // Another library is found in the application's folder tree and opened first.
    CCmdSetPaper("Other.lib", "Rough", "Rough").Execute();
    EXPECT_EQ(g_fake.opened, g_app + "/Support/Papers/Other.lib");
    EXPECT_EQ(g_fake.selected, "Rough");
    EXPECT_EQ(g_fake.recorded, "Other.lib/Rough");
    // A library found nowhere is looked for in the user's folder; one that does not open stops.
    g_fake = FakeMaterial{};
    CCmdSetPaper("missing.lib", "Rough", "Rough").Execute();
    EXPECT_EQ(g_fake.opened, g_user + "/missing.lib");
    EXPECT_TRUE(g_fake.selected.empty());
    // The user's own libraries lie in folders of their kinds below the user folder.
    fs::create_directories(g_user + "/Patterns/Mine");
    std::ofstream(g_user + "/Patterns/Mine/Own.lib") << "x";
    g_fake = FakeMaterial{};
    CCmdSetPaper("Own.lib", "Rough", "Rough").Execute();
    EXPECT_EQ(g_fake.opened, g_user + "/Patterns/Mine/Own.lib");
    EXPECT_EQ(g_fake.selected, "Rough");
    // A name read from a palette file that would lead out of the folders opens nothing.
    for (const char* name : {"../Own.lib", "Mine/Own.lib", ".."}) {
        g_fake = FakeMaterial{};
        CCmdSetPaper(name, "Rough", "Rough").Execute();
        EXPECT_EQ(g_fake.opened, "") << name;
        EXPECT_TRUE(g_fake.selected.empty()) << name;
    }
    // A look is never recorded.
    g_fake = FakeMaterial{};
    install_material_library_ops(MaterialKind::Look, nullptr);
    MaterialLibraryOps look = kFake;
    look.record = nullptr;
    install_material_library_ops(MaterialKind::Look, &look);
    CCmdSetBrushLook("Open.lib", "Shiny", "Shiny").Execute();
    EXPECT_EQ(g_fake.selected, "Shiny");
    EXPECT_TRUE(g_fake.recorded.empty());
    install_material_library_ops(MaterialKind::Paper, nullptr);
    install_material_library_ops(MaterialKind::Look, nullptr);
    install_library_folders(nullptr, nullptr);
    fs::remove_all(g_app);
    fs::remove_all(g_user);
}

// The user's cancel is asked before each entry of the search for a library: once the user
// cancels, nothing more is read and the name is taken as the user folder's own.
int g_asked = 0, g_cancel_at = 0;
TEST(CustomPalCommands, TheSearchForALibraryStopsWhenTheUserCancels) {
    namespace fs = std::filesystem;
    g_app = (fs::temp_directory_path() / ("cpc-cancel-app-" + std::to_string(::getpid()))).string();
    g_user = g_app + "-user";
    // Three entries at the top, the library one folder down, and one more in the user's tree.
    fs::create_directories(g_app + "/Brushes");
    fs::create_directories(g_app + "/Support/Papers");
    std::ofstream(g_app + "/ReadMe.txt") << "x";
    std::ofstream(g_app + "/Support/Papers/Other.lib") << "x";
    fs::create_directories(g_user + "/Mine");
    std::ofstream(g_user + "/Mine/Own.lib") << "x";
    install_library_folders([] { return g_app; }, [] { return g_user; },
                            [] { return ++g_asked >= g_cancel_at && g_cancel_at > 0; });
    struct Case {
        const char* name;
        int cancel_at;  // the question the user cancels at; 0 never
        std::string found;
        int asked;  // -1: not counted
    } cases[] = {
        {"Other.lib", 0, g_app + "/Support/Papers/Other.lib", -1},
        {"Own.lib", 0, g_user + "/Mine/Own.lib", -1},
        {"Other.lib", 1, g_user + "/Other.lib", 1},
        {"Other.lib", 3, g_user + "/Other.lib", 3},
        // A cancel in the application's tree searches no further in the user's.
        {"Own.lib", 4, g_user + "/Own.lib", 4},
    };
    for (const Case& c : cases) {
        g_asked = 0;
        g_cancel_at = c.cancel_at;
        EXPECT_EQ(find_library_file(c.name, nullptr), c.found) << c.name << " " << c.cancel_at;
        if (c.asked >= 0) EXPECT_EQ(g_asked, c.asked) << c.name << " " << c.cancel_at;
        else EXPECT_GT(g_asked, 3) << "asked before each entry";
    }
    install_library_folders(nullptr, nullptr);
    fs::remove_all(g_app);
    fs::remove_all(g_user);
}

}  // namespace
