// The material lists and portfolios ordered, filtered and named by the current workspace's tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/workspace/WorkspaceCommands.h"
#include "app/workspace/WorkspaceDialogs.h"
#include "app/workspace/WorkspaceSelection.h"
#include "brushes/library/BrushLooks.h"
#include "commands/legacy/LegacyOperations.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperSelector.h"
#include "materials/PaperTexture.h"
#include "palettes/classic/DropDownList.h"
#include "palettes/panels/ImageList.h"
#include "platform/files/FileReplacement.h"
#include "platform/resources/ResourceFork.h"
#include "scripts/ScriptServices.h"
#include "tests/support/brushes/BrushesTesting.h"
#include "tests/support/materials/PaperLibraryFiles.h"
#include "tests/support/platform/TempFolder.h"

namespace {

void set_key(CListItem& item, const std::string& key) {
    item.key[0] = UInt8(key.size());
    std::memcpy(item.key + 1, key.data(), key.size());
}

std::string key_of(const CListItem& item) { return std::string(reinterpret_cast<const char*>(item.key + 1), item.key[0]); }

class WorkspaceLists : public ::testing::Test {
protected:
    void SetUp() override { root().reset(); }
    void TearDown() override { root().reset(); }
    static CWSMRootElement& root() { return CWorkspaceManager::GetInstance().getRootElement(); }
    // A library of three papers in the folder opened, its list filtered by the tree: a list of
    // this library's papers, not one an earlier test left.
    static CPaperSelector* OpenThreePapers(const TestTempFolder& folder) {
        const std::string path = folder / "Papers";
        if (!write_flat_paper_library(path, {{"Basic", 40}, {"Coarse", 200}, {"Fine", 20}})) return nullptr;
        reset_paper_texture();
        if (!open_paper_library(path)) return nullptr;
        install_drop_down_workspace_filter(filter_workspace_cells);
        CPaperSelector::finalize();
        return CPaperSelector::getInstance();
    }
    static void ClosePapers() {
        install_drop_down_workspace_filter(nullptr);
        CPaperSelector::finalize();
        close_paper_library();
        reset_paper_texture();
    }
    static std::vector<std::string> Keys(CPaperSelector* papers) {
        std::vector<std::string> keys;
        for (unsigned long i = 0; i < papers->GetCellCount(); ++i) keys.push_back(key_of(*papers->GetCell(i)));
        return keys;
    }
};

}  // namespace

TEST_F(WorkspaceLists, MaterialCellsFollowTheTreeAndHiddenOnesGo) {
    CWSMElement* papers = root().FindInTree("papers", "");
    papers->child("paper", "B")->setVisible(false);
    papers->child("paper", "C")->setName("Sea");
    std::vector<CDropDownListControl::CellInfo*> cells;
    for (const char* k : {"A", "B", "C", "D"}) {
        cells.push_back(new CDropDownListControl::CellInfo);
        set_key(*cells.back(), k);
    }
    filter_workspace_cells(cells, "papers", "");
    std::vector<std::string> keys;
    for (const auto* c : cells) keys.push_back(key_of(*c));
    EXPECT_EQ(keys, (std::vector<std::string>{"C", "A", "D"}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cells[0]->display_name + 1), cells[0]->display_name[0]), "Sea");
    // A list the tree does not order keeps its cells.
    filter_workspace_cells(cells, "brushlibrary", "");
    EXPECT_EQ(cells.size(), 3u);
    for (auto* c : cells) delete c;
}

// A workspace that hides every item leaves the first one it hides, under that item's own name.
TEST_F(WorkspaceLists, AListWhoseItemsAreAllHiddenKeepsTheFirstHiddenUnderItsOwnName) {
    CWSMElement* papers = root().FindInTree("papers", "");
    CWSMElement* c = papers->child("paper", "C");
    c->setVisible(false);
    c->setName("Sea");
    papers->child("paper", "A")->setVisible(false);
    papers->child("paper", "B")->setVisible(false);
    std::vector<CDropDownListControl::CellInfo*> cells;
    for (const char* k : {"A", "B", "C"}) {
        cells.push_back(new CDropDownListControl::CellInfo);
        set_key(*cells.back(), k);
    }
    filter_workspace_cells(cells, "papers", "");
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(key_of(*cells[0]), "C");
    EXPECT_EQ(cells[0]->display_name[0], 0);
    for (auto* cell : cells) delete cell;
}

TEST_F(WorkspaceLists, PortfolioItemsFollowTheTree) {
    CWSMElement* images = root().FindInTree("imageportfolio", "");
    images->child("image", "Tree");
    images->child("image", "House")->setVisible(false);
    std::vector<std::unique_ptr<CListItem>> items;
    for (const char* k : {"House", "Sky", "Tree"}) {
        items.push_back(std::make_unique<CListItem>());
        set_key(*items.back(), k);
    }
    filter_workspace_items(items, "imageportfolio");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(key_of(*items[0]), "Tree");
    EXPECT_EQ(key_of(*items[1]), "Sky");
    // Every item hidden: the first stays.
    images->child("image", "Sky")->setVisible(false);
    images->child("image", "Tree")->setVisible(false);
    filter_workspace_items(items, "imageportfolio");
    ASSERT_EQ(items.size(), 1u);
}

// After the tree changed (Customize Workspace closed, a switch) the material selectors show the
// workspace's order and hide what it hides.
TEST_F(WorkspaceLists, ResettingTheSelectorsAppliesTheTreeAgain) {
    TestTempFolder folder;
    CPaperSelector* papers = OpenThreePapers(folder);
    ASSERT_NE(papers, nullptr);
    ASSERT_EQ(papers->GetCellCount(), 3u);
    CWSMElement* list = root().FindInTree("papers", "");
    list->child("paper", "Fine");
    list->child("paper", "Basic")->setVisible(false);
    CWorkspaceManager::ResetSelectors(false);
    EXPECT_EQ(Keys(papers), (std::vector<std::string>{"Fine", "Coarse"}));
    ClosePapers();
}

// A library that changed asks its selector to be shown again: the tree's list for it is read
// again from the current workspace's file (what the tree gained since is gone) and the
// selector's cells follow it; the paper selector is reloaded as the others are.
TEST_F(WorkspaceLists, ReloadingASelectorReadsItsListFromTheWorkspaceAgain) {
    TestTempFolder folder;
    install_workspace_reloads();
    CPaperSelector* papers = OpenThreePapers(folder);
    ASSERT_NE(papers, nullptr);
    // The workspaces of this test's own folder.
    WorkspaceSelection::GetInstance().SetWorkspacesFolder(folder / "ws", folder / "prefs");
    CWorkspaceManager& manager = CWorkspaceManager::GetInstance();
    std::filesystem::create_directories(
        std::filesystem::path(manager.GetCurrentWorkspaceSettingsFileName()).parent_path());
    // The workspace's file hides Basic; the tree then shows it again without saving.
    root().FindInTree("papers", "")->child("paper", "Basic")->setVisible(false);
    ASSERT_TRUE(manager.SaveCurrentWorkspaceSettings());
    root().FindInTree("papers", "")->child("paper", "Basic")->setVisible(true);
    root().FindInTree("imageportfolio", "")->child("image", "Sky")->setName("Clouds");
    CWorkspaceManager::ResetSelectors(false);
    ASSERT_EQ(papers->GetCellCount(), 3u);
    call_operation("CWorkspaceManager::ReloadSelector", "CPaperSelector", true);
    EXPECT_EQ(Keys(papers), (std::vector<std::string>{"Coarse", "Fine"}));
    // A portfolio's reload reads its list again too.
    call_operation("CWorkspaceManager::ReloadBuddy", "CImageListBuddy", true);
    const CWSMElement* sky = root().FindInTree("imageportfolio", "")->findChild("image", "Sky");
    EXPECT_TRUE(!sky || sky->getName().empty());
    ClosePapers();
}

// A looks library of two looks and a portfolio of two images: Customize Workspace offers each
// of their items, hidden ones too, as children of their list's element.
class CustomizeLists : public WorkspaceLists {
protected:
    void SetUp() override {
        WorkspaceLists::SetUp();
        const std::string path = folder.path() + "/Looks";
        const std::vector<UInt8> empty = ResForkEmptyFile();
        ASSERT_EQ(FSReplaceFileContents(path, empty.data(), empty.size()), noErr);
        ASSERT_TRUE(open_brush_looks_file(path));
        add_flat_look(GetBrushLooksRsrcid(), 200, "Red Look", 0xCC2020);
        add_flat_look(GetBrushLooksRsrcid(), 201, "Blue Look", 0x2020CC);
        static const ImageListSource source{[](std::vector<std::unique_ptr<CImageListItem>>& items) {
            for (const char* k : {"Sky", "Tree"}) {
                items.push_back(std::make_unique<CImageListItem>());
                set_key(*items.back(), k);
            }
        }};
        install_image_list_source(&source);
    }
    void TearDown() override {
        install_image_list_source(nullptr);
        close_brush_looks_library();
        CLookSelector::finalize();
        WorkspaceLists::TearDown();
    }
    TestTempFolder folder;
};

TEST_F(CustomizeLists, TheLooksAndTheImagePortfolioOfferEveryItem) {
    struct Case {
        const char* list;
        const char* item;
        std::vector<std::string> keys;
    };
    for (const Case& c : {Case{"looks", "look", {"Red Look", "Blue Look"}}, Case{"imageportfolio", "image", {"Sky", "Tree"}}}) {
        SCOPED_TRACE(c.list);
        CWSMElement* list = root().FindInTree(c.list, "");
        ASSERT_NE(list, nullptr);
        // Hidden in the file: still offered, so that it can be shown again.
        list->stubChild(c.item, c.keys[1])->setVisible(false);
        std::vector<std::string> offered;
        for (CWSMElement* e : CustomizeViewableChildren(list, std::string())) offered.push_back(e->getKey());
        std::sort(offered.begin(), offered.end());
        std::vector<std::string> want = c.keys;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(offered, want);
        CWSMElement* hidden = list->findChild(c.item, c.keys[1]);
        ASSERT_NE(hidden, nullptr);
        EXPECT_FALSE(hidden->isVisible());
    }
}
