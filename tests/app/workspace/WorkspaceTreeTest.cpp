#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "app/workspace/WorkspaceDialogs.h"
#include "app/workspace/WorkspaceTree.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"

namespace {

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

const char kFresh[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
    "<document key=\"Root\" visible=\"1\" name=\"\" version=\"Vexlo Lumivar 11\">\n"
    "\t<brushes key=\"Brushes\" visible=\"1\" name=\"\">\n"
    "\t\t<brushlibrary key=\"Lumivar Brushes\" visible=\"1\" name=\"\">\n\t\t</brushlibrary>\n"
    "\t\t<brushlibrary key=\"Mine &amp; Yours\" visible=\"1\" name=\"\">\n\t\t</brushlibrary>\n"
    "\t</brushes>\n"
    "\t<libraries key=\"Libraries\" visible=\"1\" name=\"\">\n"
    "\t\t<papers key=\"Papers\" visible=\"1\" name=\"\">\n\t\t</papers>\n"
    "\t\t<patterns key=\"Patterns\" visible=\"1\" name=\"\">\n\t\t</patterns>\n"
    "\t\t<gradients key=\"Gradients\" visible=\"1\" name=\"\">\n\t\t</gradients>\n"
    "\t\t<weaves key=\"Weaves\" visible=\"1\" name=\"\">\n\t\t</weaves>\n"
    "\t\t<looks key=\"Looks\" visible=\"1\" name=\"\">\n\t\t</looks>\n"
    "\t\t<nozzles key=\"Nozzles\" visible=\"1\" name=\"\">\n\t\t</nozzles>\n"
    "\t</libraries>\n"
    "\t<portfolios key=\"Portfolios\" visible=\"1\" name=\"\">\n"
    "\t\t<imageportfolio key=\"Images\" visible=\"1\" name=\"\">\n\t\t</imageportfolio>\n"
    "\t\t<selectionportfolio key=\"Selections\" visible=\"1\" name=\"\">\n\t\t</selectionportfolio>\n"
    "\t</portfolios>\n"
    "</document>\n";

// Two brush libraries, in their enumeration's order, for the trees the tests make.
bool two_libraries(std::vector<std::string>& names) {
    names = {"Lumivar Brushes", "Mine & Yours"};
    return true;
}

class WorkspaceTree : public ::testing::Test {
protected:
    void SetUp() override { set_workspace_brush_libraries(two_libraries); }
    void TearDown() override { set_workspace_brush_libraries(nullptr); }
};

// A fresh tree holds one element for each brush library, empty, and is written in the fixed
// line form; a library the file names that is gone follows the ones there are.
TEST_F(WorkspaceTree, AFreshTreeIsWrittenInTheFixedLineFormAndReadsBack) {
    CWSMRootElement root;
    EXPECT_EQ(root.Text(), kFresh);
    TestTempFolder home;
    const std::string path = home / "Workspace.xml";
    ASSERT_TRUE(root.Save(path));
    EXPECT_EQ(read(path), kFresh);
    CWSMRootElement again;
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.getSerializedVersion(), "Vexlo Lumivar 11");
    EXPECT_EQ(again.Text(), kFresh);
    // Written with a library gone and the other first, read where both libraries are.
    set_workspace_brush_libraries([](std::vector<std::string>& names) {
        names = {"Mine & Yours", "Gone"};
        return true;
    });
    CWSMRootElement older;
    older.FindInTree("brushlibrary", "Gone")->child("brushcategory", "Pens");
    ASSERT_TRUE(older.Save(path));
    set_workspace_brush_libraries(two_libraries);
    ASSERT_TRUE(again.Load(path));
    const CWSMElement* brushes = again.FindInTree("brushes", "");
    ASSERT_EQ(brushes->getNumChildren(), 3u);
    EXPECT_EQ(brushes->getChild(0)->getKey(), "Lumivar Brushes");
    EXPECT_EQ(brushes->getChild(1)->getKey(), "Mine & Yours");
    EXPECT_EQ(brushes->getChild(2)->getKey(), "Gone");
    EXPECT_EQ(brushes->getChild(2)->getChild(0)->getKey(), "Pens");
}

TEST_F(WorkspaceTree, ElementsReadKeepTheirOrderVisibilityNamesAndOddKeys) {
    CWSMRootElement root;
    CWSMElement* lib = root.FindInTree("brushes", "")->child("brushlibrary", "Lumivar Brushes");
    lib->child("brushcategory", "Pencils")->setVisible(false);
    CWSMElement* odd = lib->child("brushcategory", "A \"quoted\" & <odd> key");
    odd->setName("Mine");
    CWSMElement* v = odd->child("variant", "Soft");
    v->table = 3;
    v->index = 7;
    root.FindInTree("papers", "")->child("paper", "Basic")->setVisible(false);
    TestTempFolder home;
    const std::string path = home / "Workspace.xml";
    ASSERT_TRUE(root.Save(path));
    CWSMRootElement again;
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.Text(), root.Text());
    const CWSMElement* l = again.FindInTree("brushlibrary", "Lumivar Brushes");
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->getNumChildren(), 2u);
    EXPECT_FALSE(l->getChild(0)->isVisible());
    EXPECT_EQ(l->getChild(1)->getKey(), "A \"quoted\" & <odd> key");
    EXPECT_EQ(l->getChild(1)->getName(), "Mine");
    EXPECT_EQ(l->getChild(1)->getChild(0)->table, 3);
    EXPECT_NE(read(path).find("\t\t\t<brushcategory key=\"A &quot;quoted&quot; &amp; &lt;odd&gt; key\" "
                              "visible=\"1\" name=\"Mine\">\n"),
              std::string::npos);
    // A start tag without a visible attribute hides an item; containers stay visible.
    write(path, std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n") +
                    "<document key=\"Root\">\n\t<libraries key=\"Libraries\" visible=\"0\">\n"
                    "\t\t<papers key=\"Papers\" visible=\"0\">\n\t\t\t<paper key=\"Sand\">\n"
                    "\t\t\t</paper>\n\t\t</papers>\n\t</libraries>\n</document>\n");
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.getSerializedVersion(), "");
    EXPECT_TRUE(again.FindInTree("papers", "")->isVisible());
    EXPECT_FALSE(again.FindInTree("paper", "Sand")->isVisible());
}

TEST_F(WorkspaceTree, AFileThatIsNotAWorkspaceFileLeavesTheFixedTree) {
    TestTempFolder home;
    const std::string path = home / "Workspace.xml";
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
    std::string deep = head + "<document key=\"Root\" visible=\"1\">\n";
    for (int i = 0; i < 8; ++i) deep += "<brushes key=\"B\" visible=\"1\">\n";
    const std::vector<std::string> bad = {
        "",
        "not xml at all\n",
        head + "<other key=\"Root\">\n</other>\n",
        head + "<document key=\"Root\">\n\t<brushes key=\"Brushes\">\n</document>\n",
        head + "<document key=\"Root\">\n\t<brushes key=\"Brushes\">\n",
        head + "<document key=\"Root\">\n\t<brushes key=\"Brushes\" visible=\"1>\n",
        deep,
    };
    CWSMRootElement fresh;
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        write(path, text);
        CWSMRootElement root;
        root.FindInTree("papers", "")->child("paper", "Left over");
        EXPECT_FALSE(root.Load(path));
        EXPECT_EQ(root.Text(), fresh.Text());
    }
    EXPECT_FALSE(fresh.Load(home / "missing.xml"));
}

// Items the file names stay in its order as stubs until the list's live items join them; a stub
// no live item takes is written back but not viewable.
TEST_F(WorkspaceTree, LiveItemsTakeTheFilesPlacesAndTheRestStayStubs) {
    TestTempFolder home;
    const std::string path = home / "Workspace.xml";
    write(path, std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n") +
                    "<document key=\"Root\" visible=\"1\" name=\"\">\n"
                    "\t<libraries key=\"Libraries\" visible=\"1\" name=\"\">\n"
                    "\t\t<papers key=\"Papers\" visible=\"1\" name=\"\">\n"
                    "\t\t\t<paper key=\"A\" visible=\"0\" name=\"\">\n\t\t\t</paper>\n"
                    "\t\t\t<paper key=\"B\" visible=\"1\" name=\"\">\n\t\t\t</paper>\n"
                    "\t\t\t<paper key=\"C\" visible=\"1\" name=\"\">\n\t\t\t</paper>\n"
                    "\t\t</papers>\n\t</libraries>\n</document>\n");
    CWSMRootElement root;
    ASSERT_TRUE(root.Load(path));
    CWSMElement* papers = root.FindInTree("papers", "");
    EXPECT_EQ(papers->getNumViewableChildren(), 0u);
    // The paper list has C, D and A.
    for (const char* key : {"C", "D", "A"}) papers->child("paper", key);
    ASSERT_EQ(papers->getNumChildren(), 4u);
    struct Want {
        const char* key;
        bool stub, visible;
    };
    const Want want[] = {{"A", false, false}, {"B", true, true}, {"C", false, true}, {"D", false, true}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(papers->getChild(i)->getKey(), want[i].key);
        EXPECT_EQ(papers->getChild(i)->isStubElement(), want[i].stub) << want[i].key;
        EXPECT_EQ(papers->getChild(i)->isVisible(), want[i].visible) << want[i].key;
    }
    EXPECT_EQ(papers->getNumViewableChildren(), 3u);
    ASSERT_TRUE(root.Save(path));
    const std::string text = read(path);
    const size_t a = text.find("key=\"A\""), b = text.find("key=\"B\""), c = text.find("key=\"C\""),
                 d = text.find("key=\"D\"");
    ASSERT_NE(d, std::string::npos);
    EXPECT_TRUE(a < b && b < c && c < d);
}

TEST_F(WorkspaceTree, CellsFollowTheElementsOrderAndHiddenOnesGo) {
    CWSMElement lib("brushlibrary", "L");
    lib.child("brushcategory", "C");
    lib.child("brushcategory", "Gone");  // not among the cells: kept, ordering nothing
    lib.child("brushcategory", "A")->setVisible(false);
    lib.child("brushcategory", "B");
    const std::vector<std::string> keys = {"A", "B", "C", "D"};
    EXPECT_EQ(WorkspaceOrder(&lib, "brushcategory", keys), (std::vector<size_t>{2, 1, 3}));
    EXPECT_EQ(WorkspaceOrder(nullptr, "brushcategory", keys), (std::vector<size_t>{0, 1, 2, 3}));
    // One cell stays when every cell would go: the first the children hide.
    EXPECT_EQ(WorkspaceOrder(&lib, "brushcategory", {"A"}), (std::vector<size_t>{0}));
    CWSMElement hiding("brushlibrary", "M");
    hiding.child("brushcategory", "Y")->setVisible(false);
    hiding.child("brushcategory", "X")->setVisible(false);
    EXPECT_EQ(WorkspaceOrder(&hiding, "brushcategory", {"X", "Y"}), (std::vector<size_t>{1}));
    EXPECT_EQ(WorkspaceOrder(&lib, "brushcategory", {}), (std::vector<size_t>{}));
}

// What each kind of element allows in the Customize dialog and what it is called there: the
// root, the containers and the brush libraries are always shown, cannot be named and open into
// their children; an item of a selector can be hidden, named and moved among its neighbours; a
// stub can be named and hidden but is never moved or shown.
TEST_F(WorkspaceTree, EachKindOfElementAllowsWhatItsKindDoes) {
    const ResFileRefNum resources = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(resources, kResFileNotOpened);
    CWSMRootElement root;
    CWSMElement* library = root.FindInTree("brushlibrary", "Lumivar Brushes");
    CWSMElement* category = library->child("brushcategory", "Pens");
    CWSMElement* papers = root.FindInTree("papers", "");
    struct Case {
        CWSMElement* e;
        bool rename, order, expand;
        short height;
        bool hides;
        const char* shown;
    } cases[] = {
        {&root, false, false, true, 21, false, "Root"},
        {root.FindInTree("brushes", ""), false, false, true, 21, false, "Brushes"},
        {library, false, false, true, 21, false, "Lumivar Brushes"},
        {category, true, true, false, 21, true, "Pens"},
        {category->child("variant", "Soft"), true, true, false, 21, true, "Soft"},
        {root.FindInTree("libraries", ""), false, false, true, 21, false, "Libraries"},
        {papers, false, false, false, 21, false, "Papers"},
        {papers->child("paper", "Basic"), true, true, false, 21, true, "Basic"},
        {root.FindInTree("imageportfolio", ""), false, false, false, 35, false, "Images"},
        {root.FindInTree("imageportfolio", "")->child("image", "Cat"), true, true, false, 21, true, "Cat"},
        {papers->stubChild("paper", "Gone"), true, false, false, 0, true, "Gone"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.e, nullptr) << c.shown;
        SCOPED_TRACE(c.e->getClass() + " " + c.e->getKey());
        EXPECT_EQ(c.e->canRename(), c.rename);
        EXPECT_EQ(c.e->isOrderingSupported(), c.order);
        EXPECT_EQ(c.e->isExpandable(), c.expand);
        EXPECT_EQ(c.e->getChildHeight(), c.height);
        c.e->setVisible(false);
        EXPECT_EQ(!c.e->isVisible(), c.hides);
        c.e->setVisible(true);
        EXPECT_EQ(c.e->getDisplayName(), c.shown);
    }
    category->setName("My pens");
    EXPECT_EQ(category->getDisplayName(), "My pens");
    // A press on the preview steps its display: natural size, twice that, fitted, and round.
    CWSMElement* paper = papers->child("paper", "Basic");
    std::vector<int> displays;
    for (int i = 0; i < 4; ++i, paper->togglePreviewDisplay()) displays.push_back(paper->getPreviewDisplay());
    EXPECT_EQ(displays, (std::vector<int>{0, 1, 2, 0}));
    CloseResFile(resources);
}

// The Customize dialog's tree opens down to the brush categories: a category, like a material
// list or a portfolio, shows its items in the dialog's list and is no branch of the tree.
TEST_F(WorkspaceTree, TheCustomizeTreeEndsAtCategoriesAndLists) {
    CWSMRootElement root;
    CWSMElement* library = root.FindInTree("brushlibrary", "Lumivar Brushes");
    library->child("brushcategory", "Pens")->child("variant", "Soft");
    root.FindInTree("papers", "")->child("paper", "Basic");
    std::vector<std::string> rows;
    for (const CustomizeTreeEntry& e : CustomizeTreeEntries(&root))
        rows.push_back(std::string(size_t(e.depth), '.') + e.element->getKey() + (e.container ? " +" : ""));
    const std::vector<std::string> want = {
        "Brushes +", ".Lumivar Brushes +", "..Pens", ".Mine & Yours", "Libraries +", ".Papers",
        ".Patterns", ".Gradients", ".Weaves", ".Looks", ".Nozzles", "Portfolios +", ".Images", ".Selections"};
    EXPECT_EQ(rows, want);
}

}  // namespace

// Dragging in the Customize dialog swaps two children; the selectors' order follows.
TEST(WorkspaceTreeOrder, SwappedChildrenChangeTheSelectorsOrder) {
    CWSMElement category("brushcategory", "Pens");
    CWSMElement* a = category.child("variant", "a");
    CWSMElement* b = category.child("variant", "b");
    CWSMElement stranger("variant", "c");
    EXPECT_TRUE(category.swapChildren(b, a));
    EXPECT_EQ(category.getChild(0), b);
    EXPECT_FALSE(category.swapChildren(a, &stranger));
    EXPECT_EQ(WorkspaceOrder(&category, "variant", {"a", "b", "c"}), (std::vector<size_t>{1, 0, 2}));
}
