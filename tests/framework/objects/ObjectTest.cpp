/*
 * Checks the framework's Object: the order in which a tree is created, broadcast to and destroyed,
 * how attribute strings become state, and how data sources, services and anchoring change that
 * state later. Trees are written as nested Element values and built by build(), which drives the
 * creation stages on Logged objects. Logged, Bare and LoggedProxy write to the shared gLog, and
 * tests compare its lines with an expected list. The fixture finalizes the data source registry
 * and the string table after a test, since both are shared by the whole process.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/objects/Object.h"
#include "framework/objects/PaletteProxy.h"
#include "framework/strings/StringTable.h"
#include "tests/framework/FrameworkTestServices.h"

using namespace Vexlo::Lumivar::Framework;
// The toolbox has its own Rect and Point.
using FRect = Vexlo::Lumivar::Framework::Rect;
using FPoint = Vexlo::Lumivar::Framework::Point;

namespace {

// Emptied by SetUp, and again inside tests so that a comparison covers a single step. It is global
// because destructors write to it too, after the objects can no longer be asked.
std::vector<std::string> gLog;

// An object that writes its stages, broadcasts and destruction into the log.
struct Logged : Object {
    // Handing the parent to Object's constructor is what enters the new object in the parent's
    // list and makes the parent its owner; build() makes no addChild call.
    Logged(IFrameworkObject* parent, std::string n) : Object(parent), name(std::move(n)) {}
    // Runs before Object's own destructor, so a parent's line is written before its children are
    // destroyed.
    ~Logged() override { gLog.push_back("destroy " + name); }
    // Logs first and calls the base afterwards, so whatever the base sets off appears below this
    // line in the log.
    void create() override {
        gLog.push_back("create " + name);
        Object::create();
    }
    void postCreate() override {
        gLog.push_back("postCreate " + name);
        Object::postCreate();
    }
    // Object::flow is not called: the log records that a flow was asked for, but nothing is
    // placed. Tests about positions therefore use plain Object.
    void flow() override { gLog.push_back("flow " + name); }
    void show() override {
        gLog.push_back("show " + name);
        Object::show();
    }
    using Object::notify;
    // Overriding this overload alone would hide the one-argument notify that the tests call, which
    // is why the using-declaration stands before it.
    void notify(const std::string& message, Attributes& arguments) override {
        gLog.push_back(message + " " + name);
        Object::notify(message, arguments);
    }
    std::string name;
};

// The stages as the item factory drives them: an element's object, its attributes, preCreate,
// create, then its children, then postCreate.
struct Element {
    std::string name;
    IFrameworkObject::Attributes attributes;
    // A vector of the type still being defined is allowed from C++17 on; it lets a whole tree
    // stand in one initializer, with a leaf written as {"b", {}, {}}.
    std::vector<Element> children;
};

// The caller owns the result only when parent is null; otherwise the parent deletes it.
Logged* build(const Element& e, IFrameworkObject* parent) {
    auto* o = new Logged(parent, e.name);
    // A copy, because initializeAttributes takes the map by non-const reference and adds the names
    // it looks up.
    IFrameworkObject::Attributes a = e.attributes;
    o->initializeAttributes(a);
    o->preCreate();
    o->create();
    // The recursion sits between create and postCreate, so a whole subtree is finished before its
    // parent's postCreate. The returned pointer can be dropped because o already owns the child.
    for (const Element& child : e.children) build(child, o);
    o->postCreate();
    return o;
}

// A child that is a framework node but not an Object.
struct Bare : IFrameworkObject {
    // Bare knows no parent and keeps a list of its own that stays empty, so it is a leaf tied to a
    // tree just by the list it is pushed into.
    IFrameworkObject* getParentPtr() const override { return nullptr; }
    void setParent(IFrameworkObject*) override {}
    Children& getChildren() override { return none; }
    void addChild(IFrameworkObject*) override {}
    void removeChild(IFrameworkObject*) override {}
    void preCreate() override {}
    void create() override {}
    void postCreate() override {}
    void initializeAttributes(Attributes&) override {}
    long getDefaultWidth() const override { return 0; }
    long getDefaultHeight() const override { return 0; }
    long getDefaultX() const override { return 0; }
    long getDefaultY() const override { return 0; }
    void flow() override {}
    bool layout() override { return true; }
    FlowDirection getFlowDirection() const override { return kFlowNone; }
    float getFlowWeight() const override { return 1; }
    bool isFlowable() const override { return false; }
    void setFlowable(bool) override {}
    void show() override {}
    void hide() override {}
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    void move(long, long) override {}
    void moveAndSize(long, long, long, long) override {}
    bool getVisibility() const override { return true; }
    bool getInitialVisibility() override { return false; }
    bool getDefaultKeyboardFocus() const override { return false; }
    bool validateRect(FRect&) override { return true; }
    FRect getClientRect() const override { return FRect(); }
    FRect getObjectRect() const override { return FRect(); }
    FPoint getChildOffset() const override { return FPoint{}; }
    std::wstring getTooltip() const override { return L""; }
    void onParentSizeChanged() override {}
    void onActivate() override {}
    void onDeactivate() override {}
    void setMinAlpha(float) override {}
    void adjustAnchored() override {}
    void adjustDocked() override {}
    void preFlow() override {}
    // The one member with an effect: its line proves that a tree also deletes nodes that are not
    // Objects.
    ~Bare() override { gLog.push_back("destroy bare"); }
    Children none;
};

class ObjectTree : public ::testing::Test {
protected:
    void SetUp() override { gLog.clear(); }
    void TearDown() override {
        // By now the test body's locals are gone, so data sources declared in a test are destroyed
        // before the registry is finalized.
        DataSourceRegistry::instance()->finalize();
        String::Table::finalize();
    }
    // As a member it is built before SetUp and destroyed after TearDown, so it spans both finalize
    // calls.
    FrameworkTestServices services_;
};

}  // namespace

TEST_F(ObjectTree, CreationRunsParentsFirstAndPostCreationChildrenFirst) {
    const Element tree{"root",
                       {{"visible", "true"}},
                       {{"a", {{"visible", "true"}}, {{"a1", {}, {}}}}, {"b", {}, {}}}};
    std::unique_ptr<Logged> root(build(tree, nullptr));
    // postCreate leads to a flow and then, for an initially visible object, to a show. root and a
    // are marked visible; a1 and b leave the attribute out, so they have no show line.
    EXPECT_EQ(gLog, (std::vector<std::string>{"create root", "create a", "create a1",
                                              "postCreate a1", "flow a1", "postCreate a", "flow a",
                                              "show a", "create b", "postCreate b", "flow b",
                                              "postCreate root", "flow root", "show root"}));
    ASSERT_EQ(root->getChildren().size(), 2u);
    EXPECT_EQ(root->getChildren().front()->getParentPtr(), root.get());

    // A broadcast reaches each node before its children, skipping what is no Object; it shows
    // what is initially visible.
    root->getChildren().push_back(new Bare);
    // Hides a, b and the Bare node, so that a being visible further down is the broadcast's doing
    // and not left over from creation.
    for (IFrameworkObject* child : root->getChildren()) child->hide();
    gLog.clear();
    root->notify("application-loaded");
    EXPECT_EQ(gLog, (std::vector<std::string>{"application-loaded root", "show root",
                                              "application-loaded a", "show a",
                                              "application-loaded a1", "application-loaded b"}));
    // Fetched while b is still the second entry: after removeChild the list no longer leads to it,
    // and this pointer is needed to delete it.
    auto* b = dynamic_cast<Logged*>(*std::next(root->getChildren().begin()));
    EXPECT_TRUE(root->getChildren().front()->getVisibility());
    EXPECT_FALSE(b->getVisibility());

    // Removing takes out without destroying; destroying a root takes its subtree in list order.
    root->removeChild(b);
    // Null, and an object that has already been taken out, are accepted and leave the list as it
    // is.
    root->removeChild(nullptr);
    root->removeChild(b);
    gLog.clear();
    // Once removed, b belongs to the test. Deleting it here is its one destruction; the root's
    // teardown below does not reach it.
    delete b;
    root.reset();
    // a1 comes before bare because a's subtree is destroyed completely before the next sibling.
    EXPECT_EQ(gLog, (std::vector<std::string>{"destroy b", "destroy root", "destroy a",
                                              "destroy a1", "destroy bare"}));
}

// A classic palette proxy that writes its going into the log.
struct LoggedProxy : IPaletteProxy {
    ~LoggedProxy() override { gLog.push_back("destroy proxy"); }
    void setFunction(const std::string&) override {}
    void setType(ProxyType) override {}
    short getCategory() const override { return -1; }
    void registerFrameworkObject(short) override {}
    IDataSource* listenToDataSource(IDataListener*) override { return nullptr; }
    IEventResponder* getResponder() override { return nullptr; }
};

TEST_F(ObjectTree, DestroyingARootTakesItsProxyBeforeItsChildren) {
    // Starts from the services in force so that the proxy factory is the one entry that changes.
    FrameworkServices s = framework_services();
    s.make_palette_proxy = [](const std::string&, int) -> IPaletteProxy* { return new LoggedProxy; };
    install_framework_services(&s);
    // The category and function on the root lead to a proxy from the factory above. a and b carry
    // neither, so the log holds a single proxy line.
    const Element tree{"root", {{"update-category", "Colors"}, {"function", "Pal|Item"}},
                       {{"a", {}, {}}, {"b", {}, {}}}};
    Logged* root = build(tree, nullptr);
    ASSERT_TRUE(root->getPaletteProxy());
    gLog.clear();
    delete root;
    // The proxy goes while the children still exist; swapping the two in Object's destructor would
    // move its line below a and b.
    EXPECT_EQ(gLog, (std::vector<std::string>{"destroy root", "destroy proxy", "destroy a",
                                              "destroy b"}));
}

TEST_F(ObjectTree, EachCommonAttributeReadsItsForm) {
    // Gives the caption "Palette|Colors" below something to find; the tooltip "plain text" has no
    // bar and is used as it stands.
    String::Table::instance().setString(L"Palette", L"Colors", L"Colours");
    // One set of attributes and the check run on a parentless object that was given them.
    struct Case {
        IFrameworkObject::Attributes attributes;
        std::function<void(Object&)> check;
    };
    const Case cases[] = {
        {{},
         [](Object& o) {
             // Without attributes the position is 0, 0 while width and height hold the kNotSet
             // marker, so a size must be tested for it before it is used in sums.
             EXPECT_EQ(o.getObjectRect(), FRect(0, 0, kNotSet, kNotSet));
             EXPECT_EQ(o.getTextAlignment().flags, 17u);
             EXPECT_EQ(o.getControlSize(), Object::kSizeNormal);
             EXPECT_FALSE(o.getInitialVisibility());
             EXPECT_TRUE(o.getVisibility());
             EXPECT_TRUE(o.isEnabled());
             EXPECT_EQ(o.getFlowWeight(), 1.0f);
             EXPECT_EQ(o.getFlowRetry(), 20);
             EXPECT_EQ(o.getInitialOffsetX(), 10);  // 1440 * 0.007
             EXPECT_EQ(o.getInitialOffsetY(), 24);
             EXPECT_EQ(o.getControlSpacingX(), 25);
             EXPECT_EQ(o.getControlSpacingY(), 4);
         }},
        {{{"caption", "Palette|Colors"}, {"tool-tip", "plain text"}},
         [](Object& o) {
             EXPECT_EQ(o.getCaption(), L"Colours");
             EXPECT_EQ(o.getTooltip(), L"plain text");
             EXPECT_TRUE(o.needsRectValidation());
         }},
        {{{"x", "1in"},
          {"y", "3u"},
          {"width", "50%w"},
          {"height", "12px"},
          {"offset-x", "5"},
          {"offset-y", "6"}},
         [](Object& o) {
             // An inch counts 72 and a u 10, so 3u is 30. With no parent, 50%w is half of the 1440
             // wide main screen, 720.
             EXPECT_EQ(o.getObjectRect(), FRect(72, 30, 720, 12));
             EXPECT_EQ(o.getInitialOffsetX(), 5);
             EXPECT_EQ(o.getInitialOffsetY(), 6);
         }},
        {{{"anchor", "left right"},
          {"pad-left", "10"},
          {"pad-right", "20"},
          {"width", "5"},
          {"height", "5"}},
         [](Object& o) {
             // Stretched between the pads across the main screen.
             EXPECT_EQ(o.getObjectRect(), FRect(10, 0, 1410, 5));
         }},
        {{{"dock", "fill"},
          {"pad-left", "5"},
          {"pad-right", "5"},
          {"pad-top", "5"},
          {"pad-bottom", "5"},
          {"height", "1"}},
         [](Object& o) {
             EXPECT_EQ(o.getDockStyle(), 15u);
             // Filling takes the screen less the pads: 1440 - 5 - 5 = 1430 wide and 900 - 5 - 5 =
             // 890 high. The height of 1 is overridden.
             EXPECT_EQ(o.getObjectRect(), FRect(5, 5, 1430, 890));
         }},
        {{{"dock", "top"}}, [](Object& o) { EXPECT_TRUE(o.isDockedHorizontal()); }},
        {{{"weight", "2.5"},
          {"flow", "equal-horizontal"},
          {"flow-retry", "3"},
          {"auto-size-children", "true"},
          {"style", "small"}},
         [](Object& o) {
             EXPECT_EQ(o.getFlowWeight(), 2.5f);
             EXPECT_EQ(o.getFlowDirection(), Object::kFlowEqualHorizontal);
             EXPECT_EQ(o.getFlowRetry(), 3);
             EXPECT_TRUE(o.doChildrenSizeToContainer());
             EXPECT_EQ(o.getControlSize(), Object::kSizeSmall);
         }},
        {{{"weight", "heavy"}, {"flow", "sideways"}, {"flow-retry", "x"}},
         [](Object& o) {
             // Text that is no number or no known flow name gives the same values as a missing
             // attribute: weight 1, no flow, 20 retries.
             EXPECT_EQ(o.getFlowWeight(), 1.0f);
             EXPECT_EQ(o.getFlowDirection(), Object::kFlowNone);
             EXPECT_EQ(o.getFlowRetry(), 20);
         }},
        {{{"flow", "clockwise"},
          {"start-angle", "450"},
          {"divisions", "6"},
          {"radius-factor", "0.5"},
          {"auto-size-children", "false"}},
         [](Object& o) {
             EXPECT_TRUE(o.isCircularFlow());
             // Whole turns are taken off: 450 - 360 = 90.
             EXPECT_EQ(o.getCircularFlow().startAngle, 90);
             EXPECT_EQ(o.getCircularFlow().divisions, 6);
             EXPECT_EQ(o.getCircularFlow().radiusFactor, 0.5);
             EXPECT_TRUE(o.doChildrenSizeToContainer());
         }},
        {{{"flow", "counter-clockwise"}, {"start-angle", "-90"}},
         [](Object& o) { EXPECT_EQ(o.getCircularFlow().startAngle, -90); }},
        {{{"flow", "auto"}, {"start-angle", "45"}},
         [](Object& o) { EXPECT_EQ(o.getCircularFlow().startAngle, 0); }},
        {{{"style", "size-to-fit"}},
         [](Object& o) {
             EXPECT_EQ(o.getControlSize(), Object::kSizeToFit);
             // Fitting to the content does not fill in a width at this stage; it is still unset
             // after create.
             EXPECT_EQ(o.getObjectRect().width, kNotSet);
         }},
        {{{"visible", "true"}, {"enabled", "False"}, {"keyboard-focus", "true"}},
         [](Object& o) {
             EXPECT_TRUE(o.getInitialVisibility());
             // The comparison minds case: "False" does not disable, whereas "false" in the next
             // case does.
             EXPECT_TRUE(o.isEnabled());
             EXPECT_TRUE(o.getDefaultKeyboardFocus());
         }},
        {{{"enabled", "false"}}, [](Object& o) { EXPECT_FALSE(o.isEnabled()); }},
        {{{"update-category", "Colors"},
          {"function", "MenuColor|Set"},
          {"data-source", "some-source"},
          {"content-source", "list"},
          {"presetID", "p1"}},
         [](Object& o) {
             EXPECT_EQ(o.getUpdateCategoryName(), "Colors");
             // Kept as written, bar included; unlike a caption it is not looked up in the string
             // table.
             EXPECT_EQ(o.getFunctionName(), "MenuColor|Set");
             EXPECT_EQ(o.getDataSourceName(), "some-source");
             EXPECT_EQ(o.getContentSourceName(), "list");
             EXPECT_EQ(o.getPresetID(), "p1");
         }},
        {{{"text-style", "ellipsis;top;"}},
         [](Object& o) {
             // Styles are separated by semicolons, a trailing one is allowed, and their flags are
             // combined into one value.
             EXPECT_EQ(o.getTextAlignment().flags, TextAlignment::kEllipsis | TextAlignment::kTop);
         }},
        // Names no source has: nothing is bound and every default stays.
        {{{"caption", "data-source:no-such-source"},
          {"visible", "data-source:no-such-source"},
          {"enabled", "data-source:no-such-source"},
          {"pad-left", "data-source:no-such-source"}},
         [](Object& o) {
             // The results match the case without attributes: not initially visible, but enabled.
             EXPECT_EQ(o.getCaption(), L"");
             EXPECT_FALSE(o.getInitialVisibility());
             EXPECT_TRUE(o.isEnabled());
             EXPECT_EQ(o.getPadLeft(), 0);
         }},
    };
    for (const Case& c : cases) {
        // The cases have no names, so a failure is identified by printing its attributes.
        SCOPED_TRACE(testing::PrintToString(c.attributes));
        Object o(nullptr);
        IFrameworkObject::Attributes a = c.attributes;
        o.initializeAttributes(a);
        o.preCreate();
        // postCreate is left out, so the checks see the object before the flow and show which that
        // stage sets off.
        o.create();
        c.check(o);
        EXPECT_GE(a.size(), 20u);  // every name asked for is in the map now
    }
}

TEST_F(ObjectTree, BoundAttributesFollowTheirSources) {
    // The sources are made before the child reads its attributes, because binding looks them up by
    // name at that moment or in create.
    DataSource<bool> visible("test-visible", false, false);
    DataSource<bool> enabled("test-enabled", false, false);
    DataSource<long> pad("test-pad", 7, false);
    DataSource<std::wstring> caption("test-caption", L"First", false);
    DataSource<short> own("test-own", 3, false);
    DataSource<short> wrongType("test-wrong-type", 1, false);

    // Declared after the sources, so at the end of the test it is destroyed first and takes child
    // with it, while the sources they are bound to still exist.
    Logged parent(nullptr, "parent");
    auto* child = new Logged(&parent, "child");
    IFrameworkObject::Attributes a = {
        {"visible", "data-source:test-visible"}, {"enabled", "data-source:test-enabled"},
        {"pad-top", "data-source:test-pad"},     {"pad-left", "data-source:test-wrong-type"},
        {"caption", "data-source:test-caption"}, {"data-source", "test-own"}};
    child->initializeAttributes(a);
    EXPECT_EQ(child->getCaption(), L"First");  // the caption binds at once
    EXPECT_EQ(child->getPadTop(), 0);          // the others when created
    gLog.clear();
    child->create();
    // An unbound object starts visible and enabled; create takes over the sources' present values
    // instead, here false, false and 7.
    EXPECT_FALSE(child->getVisibility());
    EXPECT_FALSE(child->isEnabled());
    EXPECT_EQ(child->getPadTop(), 7);
    EXPECT_EQ(child->getPadLeft(), 0);  // a source of another type is not followed
    // The plain data-source attribute names the object's own source, which is handed out by
    // address and not copied into a property.
    EXPECT_EQ(child->getDataSource(), &own);
    EXPECT_EQ(gLog, (std::vector<std::string>{"create child", "flow parent"}));

    gLog.clear();
    // The assignment itself notifies the child: it is shown, and its parent flows again, before
    // the next statement runs.
    visible = true;
    EXPECT_TRUE(child->getVisibility());
    EXPECT_EQ(gLog, (std::vector<std::string>{"show child", "flow parent"}));
    enabled = true;
    EXPECT_TRUE(child->isEnabled());
    pad = 9;
    EXPECT_EQ(child->getPadTop(), 9);
    caption = L"Second";
    EXPECT_EQ(child->getCaption(), L"Second");
    // The binding works both ways: hiding the object through this call writes false back into the
    // source.
    child->makeInvisible();
    EXPECT_FALSE(visible.getValue());
    EXPECT_FALSE(child->getVisibility());

    // A source registered only after the object was made is never followed.
    Object late(nullptr);
    IFrameworkObject::Attributes b = {{"caption", "data-source:test-late-caption"}};
    late.initializeAttributes(b);
    late.create();
    DataSource<std::wstring> lateCaption("test-late-caption", L"Late", false);
    EXPECT_EQ(late.getCaption(), L"");
}

TEST_F(ObjectTree, ImagesAndThePaletteBackgroundComeFromTheirPlaces) {
    // The folder comes from the installed services, and the narrow and wide overloads serve the
    // same purpose. With the services taken away on the next line, the path is empty.
    EXPECT_EQ(Object::getImagePath(std::string("brush.png")), L"/layouts/Images/brush.png");
    install_framework_services(nullptr);
    EXPECT_EQ(Object::getImagePath(L"brush.png"), L"");

    PaletteBackground background(nullptr);
    IFrameworkObject::Attributes none;
    background.initializeAttributes(none);
    const unsigned long before = GetBackgroundColor();
    IFrameworkObject::Attributes white = {{"color", "FFFFFF"}, {"width", "5"}};
    background.initializeAttributes(white);
    // FFFFFF is read as hexadecimal: 256 * 256 * 256 - 1 = 16777215.
    EXPECT_EQ(GetBackgroundColor(), 16777215ul);
    EXPECT_EQ(background.getObjectRect().width, kNotSet);  // no common attributes
    background.initializeAttributes(none);
    // The colour is read through a free function, not from the object, and attributes without a
    // color leave the last one in force.
    EXPECT_EQ(GetBackgroundColor(), 16777215ul);
    (void)before;
}

TEST_F(ObjectTree, AChildAnchorsInItsParentAndMovesKeepTheSize) {
    Object parent(nullptr);
    parent.moveAndSize(0, 0, 300, 200);
    // Owned by the parent on the stack, so the test does not delete it.
    auto* child = new Object(&parent);
    IFrameworkObject::Attributes a = {{"anchor", "right bottom"},
                                      {"pad-right", "10"},
                                      {"pad-bottom", "20"},
                                      {"width", "50"},
                                      {"height", "30"}};
    child->initializeAttributes(a);
    child->preCreate();
    // x is 300 - 10 - 50 = 240 and y is 200 - 20 - 30 = 150: parent size less pad less own size.
    EXPECT_EQ(child->getObjectRect(), FRect(240, 150, 50, 30));
    // kNotSet as a height means leave it alone, so the parent stays 200 high.
    parent.moveAndSize(0, 0, 400, kNotSet);
    EXPECT_EQ(parent.getObjectRect(), FRect(0, 0, 400, 200));
    parent.notify("main-frame-resize");
    // After the broadcast the child is anchored to the new width: 400 - 10 - 50 = 340. y is still
    // 150 because the height did not change.
    EXPECT_EQ(child->getObjectRect(), FRect(340, 150, 50, 30));
    Object loose(nullptr);
    loose.moveAndSize(1, 2, 3, 4);
    loose.move(5, 6);
    EXPECT_EQ(loose.getObjectRect(), FRect(5, 6, 3, 4));
    // The parent sits at 0, 0, so the relative x equals the child's own.
    EXPECT_EQ(child->getLocationRelativeToObject(&parent).x, 340);
}
