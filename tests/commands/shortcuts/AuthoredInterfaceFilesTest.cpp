// The interface files that ship with the program, read as the program reads them.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/labels/CommandLabels.h"
#include "commands/shortcuts/InterfaceFiles.h"
#include "commands/table/CommandTable.h"
#include "framework/strings/StringTable.h"
#include "tests/SourceTree.h"

namespace {

// The files member is built before SetUp runs. It points the resource lookup at the source tree's
// resources folder and resets the manager, so ReadSCKTable finds the shipped files. Its destructor
// takes the lookup out again after the test.
class AuthoredFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CSCKManager::ReadSCKTable()) << CSCKManager::LastError(); }
    InterfaceFiles files{SourceTreePath("resources")};
};

TEST_F(AuthoredFiles, EveryCommandHasAnItemAndEveryItemACommandOrABar) {
    std::set<std::string> commands;
    for (const UIITEM_DATA& row : g_command_table) {
        commands.insert(row.name);
        ItemData* item = CSCKManager::GetItem(row.name);
        ASSERT_NE(item, nullptr) << row.name;
        // A command must not open a submenu as well, so its item names no flyout bar.
        EXPECT_TRUE(item->flyout_bar.empty()) << row.name;
    }
    std::set<std::string> seen;
    for (const UIITEM_DATA& row : g_command_table) seen.insert(row.name);
    // A bar entry is a separator, a command of the table, or an item whose flyout bar exists. An
    // entry that is none of these would be an item that leads nowhere.
    for (const BarData* bar : CSCKManager::GetBarList())
        for (const std::string& name : bar->items) {
            if (name == kSeparatorName) continue;
            ItemData* item = CSCKManager::GetItem(name);
            ASSERT_NE(item, nullptr) << bar->name << ": " << name;
            if (item->flyout_bar.empty())
                EXPECT_TRUE(commands.count(name)) << bar->name << ": " << name;
            else
                EXPECT_NE(CSCKManager::GetBar(item->flyout_bar), nullptr) << name;
        }
    // These bars are asked for by name, so no item's flyout reference would show that one is
    // missing.
    for (const char* bar : {"MainLumivarMenuBar", "PaletteMenus", "BrushCreatorMenuBar"})
        EXPECT_NE(CSCKManager::GetBar(bar), nullptr) << bar;
}

TEST_F(AuthoredFiles, ShortcutsResolveToCommandsAndBack) {
    ASSERT_TRUE(CSCKManager::HasTable("BrushCreatorShortcutKeyTable"));
    // Reading leaves the last table of the file active, so the main one is chosen explicitly.
    CSCKManager::SwitchTable("MainShortcutKeyTable");
    ASSERT_NE(CSCKManager::ActiveTable(), nullptr);
    // A binding to a name without a handler would be a key that does nothing.
    for (const auto& [key, name] : *CSCKManager::ActiveTable())
        EXPECT_NE(get_handler(name), nullptr) << name;
    // The letter is given in lower case even with Shift, which has its own flag: Save As is
    // Command, Shift and 's', not 'S'.
    const struct {
        uint32_t key;
        const char* name;
    } keys[] = {
        {kSCKCommand | 'n', "MenuFile|New"},     {kSCKCommand | 'o', "MenuFile|Open"},
        {kSCKCommand | 's', "MenuFile|Save"},    {kSCKCommand | kSCKShift | 's', "MenuFile|Save_As"},
        {kSCKCommand | 'z', "MenuEdit|Undo"},    {kSCKCommand | kSCKShift | 'z', "MenuEdit|Redo"},
        {kSCKCommand | 'x', "MenuEdit|Cut"},     {kSCKCommand | 'c', "MenuEdit|Copy"},
        {kSCKCommand | 'v', "MenuEdit|Paste"},   {kSCKCommand | 'a', "MenuSelect|All"},
        {kSCKCommand | 'q', "MenuFile|Quit"},    {'b', "Toolbox|Brush"},
    };
    for (const auto& k : keys) {
        // The key must lead to the name and also to the very handler that the name has.
        EXPECT_EQ(CSCKManager::GetSCKGuid(k.key), k.name);
        EXPECT_EQ(CSCKManager::GetHandler(k.key), get_handler(k.name));
    }
    EXPECT_EQ(CSCKManager::GetSCKey("MenuFile|Save"), kSCKCommand | 's');
    // Redo has two keys; the lower one is shown.
    EXPECT_EQ(CSCKManager::GetSCKey("MenuEdit|Redo"), kSCKCommand | 'y');
}

TEST_F(AuthoredFiles, EveryItemHasALabel) {
    // The labels are shared by the whole process, so those of an earlier test are dropped before
    // the file is loaded.
    ClearUIItemStrings();
    ASSERT_TRUE(UIItemResourceMap::instance()->table().load(
        TKVStringUTF8(SourceTreePath("resources/MenuStrings.xml")), false, true));
    for (const ItemData* item : {CSCKManager::GetItem("MenuFile|Save"), CSCKManager::GetItem("MenuFile|File")}) {
        std::wstring label;
        GetUIItemString(item->name, label);
        // An empty label, or one that starts with a tilde, counts as missing here and below.
        EXPECT_FALSE(label.empty() || label[0] == L'~') << item->name;
    }
    for (const BarData* bar : CSCKManager::GetBarList())
        for (const std::string& name : bar->items) {
            if (name == kSeparatorName) continue;
            std::wstring label;
            GetUIItemString(name, label);
            EXPECT_FALSE(label.empty() || label[0] == L'~') << name;
        }
    // Commands that stand on no bar are reached only by this loop.
    for (const UIITEM_DATA& row : g_command_table) {
        std::wstring label;
        GetUIItemString(row.name, label);
        EXPECT_FALSE(label.empty() || label[0] == L'~') << row.name;
    }
    std::wstring label;
    GetUIItemString("MenuEdit|Undo", label);
    EXPECT_EQ(label, L"Undo");
    // The bevel edge layer goes by a name a painter reads; settings and layouts holding its old
    // key read the same label.
    for (const char* key : {"Plugins|Bevel_Edge", "Plugins|Vorir_Ovedu"}) {
        GetUIItemString(key, label);
        EXPECT_EQ(label, L"Bevel Edge") << key;
    }
    // Leaves no labels behind for tests that set their own.
    ClearUIItemStrings();
}

// The labels the update rules give an item (the two of a LABEL row).
std::set<std::string> rule_labels() {
    std::set<std::string> labels;
#define ENABLE(...)
#define ENABLE_CHECK(...)
#define CHECK(...)
#define PALETTE_CHECK(...)
// Only the last two arguments are used. The function and guard names are dropped by the
// preprocessor, so they need not be declared here.
#define LABEL(function, guard, rule, state_rule, when_holds, otherwise) \
    labels.insert(when_holds);                                          \
    labels.insert(otherwise);
#include "commands/handlers/UpdateRules.inc"
#undef ENABLE
#undef ENABLE_CHECK
#undef CHECK
#undef PALETTE_CHECK
#undef LABEL
    return labels;
}

// The labels the toggles choose between, as their source names them.
std::set<std::string> toggle_labels() {
    std::ifstream in(SourceTreePath("commands/labels/LabelToggles.cpp"));
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    std::set<std::string> labels;
    // The arguments may hold neither a semicolon nor a brace, so a match stays within one
    // statement and skips function definitions. The second pattern contains a parenthesis followed
    // by a quote, which would end a plain raw string; hence its own delimiter.
    const std::regex call(R"((general_label|choose|bar_toggle)\(([^;{]*)\);)"),
        literal(R"re("([^"]+)")re");
    for (std::sregex_iterator c(source.begin(), source.end(), call), end; c != end; ++c) {
        // The inner iterator points into this string, so it needs a name and must outlive the loop
        // below.
        const std::string arguments = (*c)[2];
        // The operation names asked inside the arguments are lower case or qualified.
        for (std::sregex_iterator l(arguments.begin(), arguments.end(), literal); l != end; ++l)
            if (const std::string t = (*l)[1];
                std::isupper(uint8_t(t[0])) && t.find("::") == std::string::npos)
                labels.insert(t);
    }
    return labels;
}

// A label the string table lacks leaves the item's text as it was (Show Guides while they show).
TEST(AuthoredStrings, EveryLabelAnItemTogglesToIsAGeneralString) {
    using Vexlo::Lumivar::Framework::String::Table;
    ASSERT_TRUE(Table::instance().load(
        TKVStringUTF8(SourceTreePath("resources/LumivarStrings.xml").c_str()), false, false));
    std::set<std::string> labels = rule_labels();
    const std::set<std::string> toggles = toggle_labels();
    // Two known labels show that the patterns still match the source. Otherwise an empty set would
    // pass every check below.
    EXPECT_TRUE(toggles.count("Hide Impasto") && toggles.count("Display as HSV"));
    labels.insert(toggles.begin(), toggles.end());
    // These four may come from either the rules or the toggles, so they are looked for in the
    // joined set.
    for (const char* seen : {"Hide Guides", "Show Guides", "Hide Rulers", "Show Rulers"})
        EXPECT_TRUE(labels.count(seen)) << seen;
    // Each char is widened by itself, which is right for labels in plain ASCII.
    for (const std::string& label : labels)
        EXPECT_TRUE(
            Table::instance().stringExists(L"General", std::wstring(label.begin(), label.end())))
            << label;
}

// An item's label as the menus show it, without the ellipsis of an item that asks first.
std::string shown_label(const std::string& name) {
    std::wstring label;
    GetUIItemString(name, label);
    std::string text(label.begin(), label.end());
    // "Soften..." becomes "Soften". A label of nothing but three dots is left as it is, because
    // the size must be above 3.
    if (text.size() > 3 && text.compare(text.size() - 3, 3, "...") == 0)
        text.resize(text.size() - 3);
    return text;
}

// The bar a menu path of the menu bar leads to ("Effects", "Focus"); none when a step has no
// item of that label with a submenu.
const BarData* bar_at(const std::vector<std::string>& path) {
    const BarData* bar = CSCKManager::GetBar("MainLumivarMenuBar");
    for (const std::string& step : path) {
        const BarData* next = nullptr;
        // A null bar is replaced by an empty list, so the loop has nothing to visit. There is no
        // break, so the last matching item decides.
        for (const std::string& name : bar ? bar->items : std::vector<std::string>{})
            if (const ItemData* item = CSCKManager::GetItem(name);
                item && !item->flyout_bar.empty() && shown_label(name) == step)
                next = CSCKManager::GetBar(item->flyout_bar);
        bar = next;
    }
    return bar;
}

// The Window menu shows and hides the layers through one item, the Show/Hide Layers toggle.
TEST_F(AuthoredFiles, TheWindowMenuListsTheLayersOnce) {
    const BarData* window = CSCKManager::GetBar("WindowMenu");
    ASSERT_NE(window, nullptr);
    int layers = 0;
    // Both names are counted together, so a total of 1 allows either of them but not both, nor one
    // of them twice.
    for (const std::string& name : window->items)
        layers += name == "MenuWindow|ShowHide_Layers" || name == "MenuWindow|Layers_Panel" ? 1 : 0;
    EXPECT_EQ(layers, 1);
}

// What the README and the guide say a submenu holds ("Effects > Focus holds Soften, Sharpen and
// Motion Blur") is there.
TEST_F(AuthoredFiles, TheSubmenusTheReadmeListsHoldWhatItNames) {
    // bar_at and shown_label compare labels, so the menu strings have to be loaded first.
    ClearUIItemStrings();
    ASSERT_TRUE(UIItemResourceMap::instance()->table().load(
        TKVStringUTF8(SourceTreePath("resources/MenuStrings.xml")), false, true));
    std::stringstream text;
    for (const char* file : {"README.md", "docs/guide.md"}) {
        std::ifstream in(SourceTreePath(file));
        ASSERT_TRUE(in) << file;
        text << in.rdbuf();
    }
    const std::string readme = text.str();
    // The first group is a single word, the second may hold spaces, and the list runs to the next
    // full stop or semicolon. "Effects > Focus holds Soften, Sharpen" gives "Effects", "Focus" and
    // "Soften, Sharpen".
    const std::regex claim(R"(([A-Z][A-Za-z]*) > ([A-Z][A-Za-z ]*) holds ([^.;]*))");
    // Counted so that the test fails if the documents are reworded and no sentence matches any
    // more.
    int claims = 0;
    for (std::sregex_iterator c(readme.begin(), readme.end(), claim), end; c != end;
         ++c, ++claims) {
        const BarData* bar = bar_at({(*c)[1], (*c)[2]});
        ASSERT_NE(bar, nullptr) << (*c)[0];
        std::set<std::string> labels;
        for (const std::string& name : bar->items) labels.insert(shown_label(name));
        // "A, B and C", up to the next clause.
        std::string list = (*c)[3];
        // Cuts off a following clause. Without ", and " in it the list stays whole, since find
        // then gives npos.
        list = list.substr(0, list.find(", and "));
        // For "Soften, Sharpen and Motion Blur" the separators are at 6 and 15, which gives the
        // pieces 0 to 6, 8 to 15 and 20 to 31.
        for (size_t at = 0; at <= list.size();) {
            // npos is the largest value, so min picks whichever separator was found.
            size_t next = std::min(list.find(", ", at), list.find(" and ", at));
            if (next == std::string::npos) next = list.size();
            const std::string item = list.substr(at, next - at);
            EXPECT_TRUE(labels.count(item)) << (*c)[1] << " > " << (*c)[2] << " has no " << item;
            // Steps over ", " with 2 or " and " with 5. After the last piece next is the size, so
            // adding 5 ends the loop.
            at = next + (next < list.size() && list[next] == ',' ? 2 : 5);
        }
    }
    EXPECT_GT(claims, 0);
    ClearUIItemStrings();
}

TEST_F(AuthoredFiles, TheMenusOfTheProgramAreBuilt) {
    // The main bar has to be inserted first, because its first menu is expected to get
    // kFirstBarMenuID, the number the InterfaceFiles constructor starts from.
    InsertContainer("MainLumivarMenuBar", true, false);
    InsertContainer("PaletteMenus", false, false);
    // The brush creator's bar is built while its own key table is active; the main table is put
    // back afterwards.
    CSCKManager::SwitchTable("BrushCreatorShortcutKeyTable");
    InsertContainer("BrushCreatorMenuBar", true, true);
    CSCKManager::SwitchTable("MainShortcutKeyTable");
    EXPECT_EQ(GetMenuInfo("MenuFile|Lumivar_Menu").id, kFirstBarMenuID);
    for (const char* name : {"MenuFile|File", "MenuEdit|Edit", "MenuCanvas|Canvas", "MenuLayers|Layers",
                             "MenuSelect|Select", "MenuShapes|Shapes", "MenuEffects|Effects",
                             "MenuMovie|Movie", "MenuWindow|Window", "MenuHelp|Help"})
        EXPECT_TRUE(IsMenuInMenuBar(GetMenuInfo(name).menu)) << name;
    // These need a menu of their own, but no place on the menu bar is asked of them.
    for (const char* name : {"MenuFile|Recent", "MenuFile|Open_Template", "MenuFile|Acquire",
                             "MenuFile|Export", "MenuFile|Clone_Source", "MenuLayers|Dynamic_Plugins",
                             "MenuWindow|Custom_Palette", "MenuWindow|Arrange_Palettes",
                             "MenuWorkspace|Workspace", "MenuBrushPalette|Strokes", "BrushLab|File"})
        EXPECT_NE(GetMenuInfo(name).menu, nullptr) << name;
    for (short palette : {17, 18, 19, 22, 28, 31, 35, 37, 38, 53, 176, 181, 226, 227, 228})
        EXPECT_NE(GetPaletteMenuHandle(palette), nullptr) << palette;
    EXPECT_FALSE(IsMenuInMenuBar(GetMenuInfo("BrushLab|File").menu));
    // The ten menus checked above account for the whole count, so submenus and palette menus add
    // nothing to it.
    EXPECT_EQ(CountMenuBarMenus(), 10);
}

}  // namespace
