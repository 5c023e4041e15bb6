// The paper selector lists the current library's papers, the current one selected, and the
// paper chosen becomes the current paper.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "materials/GradSelector.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperSelector.h"
#include "materials/PaperTexture.h"
#include "materials/PatternSelector.h"
#include "materials/WeaveSelector.h"
#include "platform/core/MacMemory.h"
#include "platform/core/PascalStrings.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceFork.h"
#include "platform/resources/Resources.h"
#include "tests/support/materials/PaperLibraryFiles.h"
#include "tests/support/platform/TempFolder.h"

namespace {

std::string key_of(const CDropDownListControl& d, unsigned long i) {
    ConstStringPtr k = d.GetKey(i);
    return std::string(reinterpret_cast<const char*>(k + 1), k[0]);
}

// A library of two papers in the folder, open, its first paper current.
void open_two_papers(const TestTempFolder& folder) {
    const std::string path = folder / "Papers";
    ASSERT_TRUE(write_flat_paper_library(path, {{"Basic Paper", 40}, {"Coarse Cotton", 200}}));
    reset_paper_texture();
    ASSERT_TRUE(open_paper_library(path));
    ASSERT_TRUE(set_paper(reinterpret_cast<const unsigned char*>("\x0B" "Basic Paper")));
}

// The material selectors share the display-modes menu (List, Grid): its first item is the
// list mode and its second the grid, in every one of them.
TEST(MaterialSelectors, TheModeMenusItemsAreTheListAndGridModes) {
    CPaperSelector papers;
    CGradSelector gradients;
    CWeaveSelector weaves;
    CPatternSelector patterns;
    CNozzleSelector nozzles;
    const CDropDownListControl* selectors[] = {&papers, &gradients, &weaves, &patterns, &nozzles};
    for (const CDropDownListControl* s : selectors) {
        EXPECT_EQ(s->mode_of_item(1), 1) << s->settings_id();
        EXPECT_EQ(s->mode_of_item(2), 2) << s->settings_id();
    }
}

TEST(PaperSelector, ListsTheLibrarysPapersAndMakesTheChosenOneCurrent) {
    TestTempFolder folder;
    open_two_papers(folder);
    if (HasFatalFailure()) return;
    {
        CPaperSelector papers;
        papers.ResetData();
        ASSERT_EQ(papers.GetCellCount(), 2u);
        EXPECT_EQ(key_of(papers, 0), "Basic Paper");
        EXPECT_EQ(key_of(papers, 1), "Coarse Cotton");
        EXPECT_EQ(papers.GetSelectedIndex(), 0u);
        // Every paper has an icon to show.
        EXPECT_NE(papers.GetIcon(1), nullptr);
        ASSERT_TRUE(papers.SelectByIndex(1));
        papers.OnSelectionChanged();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(cur_grain_name + 1), cur_grain_name[0]), "Coarse Cotton");
        papers.ResetData();
        EXPECT_EQ(papers.GetSelectedIndex(), 1u);
    }
    close_paper_library();
    CPaperSelector none;
    none.ResetData();
    EXPECT_EQ(none.GetCellCount(), 0u);
    reset_paper_texture();
}

// An auto-painting style picks its paper by its place in the palette's list: the cell is
// selected and its paper made current; a place past the list leaves both, and without the list
// nothing is picked.
TEST(PaperSelector, APaperPickedByItsPlaceIsSelectedAndMadeCurrent) {
    TestTempFolder folder;
    open_two_papers(folder);
    if (HasFatalFailure()) return;
    auto current = [] { return std::string(reinterpret_cast<const char*>(cur_grain_name + 1), cur_grain_name[0]); };
    CPaperSelector::finalize();
    EXPECT_FALSE(select_paper_by_index(1));
    EXPECT_EQ(current(), "Basic Paper");
    CPaperSelector* papers = CPaperSelector::getInstance();
    ASSERT_NE(papers, nullptr);
    EXPECT_TRUE(select_paper_by_index(1));
    EXPECT_EQ(current(), "Coarse Cotton");
    EXPECT_EQ(papers->GetSelectedIndex(), 1u);
    EXPECT_TRUE(select_paper_by_index(7));
    EXPECT_EQ(current(), "Coarse Cotton");
    EXPECT_EQ(papers->GetSelectedIndex(), 1u);
    CPaperSelector::finalize();
    close_paper_library();
    reset_paper_texture();
}

}  // namespace
