#include "framework/items/ItemFactory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <fstream>
#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "framework/items/OptionObjects.h"
#include "framework/objects/Object.h"
#include "platform/system/UserDefaults.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/framework/FrameworkTestServices.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

std::vector<std::string> gLog;

// An element that writes its stages and the broadcasts it hears into the log, under its "id".
struct Staged : Object {
    explicit Staged(IFrameworkObject* parent) : Object(parent) {}
    ~Staged() override { gLog.push_back("destroy " + id); }
    void initializeAttributes(Attributes& a) override {
        id = a["id"];
        if (a["throw"] == "true") throw std::runtime_error("bad attribute");
        gLog.push_back("attributes " + id);
        Object::initializeAttributes(a);
    }
    void preCreate() override {
        gLog.push_back("preCreate " + id);
        Object::preCreate();
    }
    void create() override {
        gLog.push_back("create " + id);
        Object::create();
    }
    void postCreate() override {
        gLog.push_back("postCreate " + id);
        Object::postCreate();
    }
    using Object::notify;
    void notify(const std::string& message, Attributes& arguments) override {
        gLog.push_back(message + " " + id);
        Object::notify(message, arguments);
    }
    std::string id;
};

ObjectCreator<Staged> gPanel("test-panel");
ObjectCreator<Staged> gLeaf("test-leaf");

std::string ids(IFrameworkObject* o) {
    std::string text = static_cast<Staged*>(o)->id;
    if (o->getChildren().empty()) return text;
    text += "(";
    for (IFrameworkObject* c : o->getChildren()) text += ids(c) + (c == o->getChildren().back() ? "" : " ");
    return text + ")";
}

class ItemFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        FrameworkTestServices::layoutFolder = folder.path();
    }
    void TearDown() override {
        ItemFactory::finalize();
        gLog.clear();
        FrameworkTestServices::layoutFolder = saved_folder;
    }
    std::string Write(const std::string& name, const std::string& body) {
        std::ofstream(folder / name) << body;
        return folder / name;
    }
    std::vector<std::string> Roots() {
        std::vector<std::string> out;
        for (IFrameworkObject* r : ItemFactory::instance()->roots()) out.push_back(ids(r));
        return out;
    }
    TestTempFolder folder;
    FrameworkTestServices services;
    const std::string saved_folder = FrameworkTestServices::layoutFolder;
};

TEST_F(ItemFactoryTest, ElementsBecomeNestedObjectsStageByStage) {
    ASSERT_TRUE(ItemFactory::instance()->load(
        TKVStringUTF8(Write("a.xml", R"(<lumivar-ui><test-panel id="p">
            <test-leaf id="a"/>text<test-leaf id="b"/></test-panel></lumivar-ui>)").c_str()),
        true));
    EXPECT_EQ(Roots(), std::vector<std::string>{"p(a b)"});
    EXPECT_EQ(gLog, (std::vector<std::string>{
                        "attributes p", "preCreate p", "create p",
                        "attributes a", "preCreate a", "create a", "postCreate a",
                        "attributes b", "preCreate b", "create b", "postCreate b",
                        "postCreate p"}));
    // Outside the document element, or under another one, nothing is made.
    gLog.clear();
    EXPECT_TRUE(ItemFactory::instance()->load(
        TKVStringUTF8(Write("b.xml", R"(<other><test-panel id="x"/></other>)").c_str()), true));
    EXPECT_TRUE(gLog.empty());
}

TEST_F(ItemFactoryTest, ARefusedElementsChildrenJoinTheEnclosingObject) {
    mkdir(UserDefaultsPath().substr(0, UserDefaultsPath().rfind('/')).c_str(), 0700);
    std::ofstream(UserDefaultsPath()) << "Shown=true\nHidden=false\n";
    const std::string path = Write("a.xml", R"(<lumivar-ui><test-panel id="outer">
        <test-panel id="win" os="win"><test-leaf id="a"/></test-panel>
        <test-leaf id="b"/>
        <test-panel id="off" enable-key="Hidden"><test-leaf id="c"/></test-panel>
        <test-panel id="unset" enable-key="NeverSet"><test-leaf id="d"/></test-panel>
        <test-leaf id="on" enable-key="Shown"/>
        <test-leaf id="mac" os="mac"/><test-leaf id="leopard" os="mac-leopard"/>
        <unknown-element><test-leaf id="e"/></unknown-element>
        <test-leaf id="f"/>
        </test-panel><test-panel id="second"/></lumivar-ui>)");
    ASSERT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(path.c_str()), true));
    EXPECT_EQ(Roots(), (std::vector<std::string>{"outer(a b c d on mac leopard e f)", "second"}));
    // The enclosing object is closed by its own end tag only, after all its children.
    EXPECT_EQ(gLog[gLog.size() - 5], "postCreate outer");

    ItemFactory::shutdown();
    TestSetSystemVersion(0x104B);
    const bool read = ItemFactory::instance()->load(TKVStringUTF8(path.c_str()), true);
    TestSetSystemVersion(-1);
    ASSERT_TRUE(read);
    EXPECT_EQ(Roots(), (std::vector<std::string>{"outer(a b c d on mac e f)", "second"}));
    std::remove(UserDefaultsPath().c_str());
}

TEST_F(ItemFactoryTest, TheLayoutFolderBecomesRootsAndIsRebuiltAfterAShutdown) {
    Write("one.xml", R"(<lumivar-ui><test-panel id="one" visible="true"/></lumivar-ui>)");
    Write("TWO.XML", R"(<lumivar-ui><test-panel id="two"/></lumivar-ui>)");
    Write("broken.xml", R"(<lumivar-ui><test-panel id="kept"/><test-panel id="open">)");
    Write("skipped.xmlx", R"(<lumivar-ui><test-panel id="no"/></lumivar-ui>)");
    Write("skipped.txt", R"(<lumivar-ui><test-panel id="no"/></lumivar-ui>)");
    mkdir((folder / "folder.xml").c_str(), 0700);
    ItemFactory::initialize();
    std::vector<std::string> roots = Roots();
    std::sort(roots.begin(), roots.end());
    EXPECT_EQ(roots, (std::vector<std::string>{"kept", "one", "open", "two"}));

    ItemFactory::shutdown();
    EXPECT_TRUE(ItemFactory::instance()->roots().empty());
    gLog.clear();
    ItemFactory::reinitialize();
    EXPECT_EQ(ItemFactory::instance()->roots().size(), 4u);
    for (const char* heard : {"application-loaded one", "application-loaded two"})
        EXPECT_NE(std::find(gLog.begin(), gLog.end(), heard), gLog.end()) << heard;
    for (IFrameworkObject* r : ItemFactory::instance()->roots())
        if (static_cast<Staged*>(r)->id == "one") {
            EXPECT_TRUE(r->getVisibility());
        }
}

TEST_F(ItemFactoryTest, ALocalLoadBelongsToItsCaller) {
    const std::string path = Write("dialog.xml", R"(<lumivar-ui><test-panel id="dialog">
        <test-leaf id="ok"/><test-panel id="row"><test-leaf id="last"/></test-panel>
        </test-panel></lumivar-ui>)");
    IFrameworkObject* dialog = ItemFactory::instance()->loadLocal(TKVStringUTF8(path.c_str()));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ids(dialog), "dialog(ok row(last))");
    EXPECT_TRUE(ItemFactory::instance()->roots().empty());
    gLog.clear();
    ItemFactory::instance()->notify("application-loaded");
    EXPECT_TRUE(gLog.empty());
    delete dialog;
    EXPECT_EQ(ItemFactory::instance()->loadLocal(TKVStringUTF8((folder / "none.xml").c_str())), nullptr);
    // What a broken file or one ending in an unknown element made is not left to no one.
    gLog.clear();
    EXPECT_EQ(ItemFactory::instance()->loadLocal(TKVStringUTF8(
                  Write("broken.xml", R"(<lumivar-ui><test-panel id="x"><test-leaf id="y"/>)").c_str())),
              nullptr);
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "destroy x"), 1);
    IFrameworkObject* tail = ItemFactory::instance()->loadLocal(TKVStringUTF8(
        Write("tail.xml", R"(<lumivar-ui><test-panel id="first"/><test-panel id="d"><test-leaf id="z"/>
            </test-panel><unknown/></lumivar-ui>)").c_str()));
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(ids(tail), "d(z)");
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "destroy first"), 1);
    delete tail;
    EXPECT_EQ(ItemFactory::instance()->loadLocal(
                  TKVStringUTF8(Write("empty.xml", "<lumivar-ui><unknown/></lumivar-ui>").c_str())),
              nullptr);
}

TEST_F(ItemFactoryTest, AThrowingObjectFailsTheLoadAndKeepsWhatWasBuilt) {
    const std::string path = Write("a.xml", R"(<lumivar-ui><test-panel id="p"><test-leaf id="a"/>
        <test-leaf id="bad" throw="true"/><test-leaf id="never"/></test-panel></lumivar-ui>)");
    EXPECT_FALSE(ItemFactory::instance()->load(TKVStringUTF8(path.c_str()), true));
    EXPECT_EQ(Roots(), std::vector<std::string>{"p(a)"});
}

TEST_F(ItemFactoryTest, OptionElementsSetTheirSwitches) {
    ASSERT_TRUE(ItemFactory::instance()->load(TKVStringUTF8(Write("options.xml", R"(<lumivar-ui>
        <window-debug-lines visible="true"/><button-debug-lines/><ghost-debug visible="true"/>
        <thumbnail-debug visible="false"/><dont-save-dirty-documents enabled="false"/>
        <reopen-documents/><clipboard-alpha-transparency enabled="true"/></lumivar-ui>)").c_str()),
                                              true));
    const OptionSwitches& s = option_switches();
    EXPECT_TRUE(s.window_debug_lines);
    EXPECT_FALSE(s.button_debug_lines);
    EXPECT_TRUE(s.ghost_debug);
    // The thumbnail trace follows its enabled state, not its visibility, as the document
    // switches do.
    EXPECT_TRUE(s.thumbnail_debug);
    EXPECT_FALSE(s.dont_save_dirty_documents);
    EXPECT_TRUE(s.reopen_documents);
    EXPECT_TRUE(s.clipboard_alpha_transparency);
    option_switches() = OptionSwitches{};
}

TEST_F(ItemFactoryTest, SingleObjectsByName) {
    Staged parent(nullptr);
    IFrameworkObject* child = ItemFactory::instance()->createObject("test-leaf", &parent);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(parent.getChildren().front(), child);
    EXPECT_EQ(ItemFactory::instance()->createObject("no-such-element", &parent), nullptr);
    IFrameworkObject::Attributes refused{{"os", "win"}};
    EXPECT_EQ(ItemFactory::instance()->createObject("test-leaf", &parent, refused), nullptr);
    EXPECT_EQ(parent.getChildren().size(), 1u);
}

}  // namespace
