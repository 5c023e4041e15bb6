#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/data/DataSourceRegistry.h"
#include "framework/objects/Object.h"
#include "tests/framework/FrameworkTestServices.h"

using namespace Vexlo::Lumivar::Framework;
using FRect = Vexlo::Lumivar::Framework::Rect;
using FSize = Vexlo::Lumivar::Framework::Size;
using FPoint = Vexlo::Lumivar::Framework::Point;

namespace {

// The test screen is 1440 pixels wide: the spacings are 25 across and 4 down.
constexpr long kSpX = 25, kSpY = 4;

struct Child {
    IFrameworkObject::Attributes attributes;
};

// A container of the given size and attributes with one child per entry.
struct Tree {
    Tree(long width, long height, IFrameworkObject::Attributes a, const std::vector<Child>& kids)
        : root(nullptr) {
        a["width"] = std::to_string(width);
        a["height"] = std::to_string(height);
        a["x"] = a["y"] = "0";
        root.initializeAttributes(a);
        root.preCreate();
        for (const Child& c : kids) {
            auto* o = new Object(&root);
            IFrameworkObject::Attributes ca = c.attributes;
            o->initializeAttributes(ca);
            o->preCreate();
            children.push_back(o);
        }
    }
    FRect at(size_t i) const { return children[i]->getObjectRect(); }
    Object root;
    std::vector<Object*> children;
};

Child sized(long w, long h, IFrameworkObject::Attributes more = {}) {
    more["width"] = std::to_string(w);
    more["height"] = std::to_string(h);
    return Child{more};
}

// A caption of a fixed measure, to see how validation shapes a rectangle.
struct Captioned : Object {
    Captioned(IFrameworkObject* parent, FSize measure) : Object(parent), size(measure) {}
    bool needsRectValidation() const override { return true; }
    FSize measureCaption() override { return size; }
    FSize size;
};

class Flows : public ::testing::Test {
protected:
    void TearDown() override { DataSourceRegistry::instance()->finalize(); }
    FrameworkTestServices services_;
};

}  // namespace

TEST_F(Flows, EachDirectionPlacesTheFlowableChildren) {
    struct Case {
        const char* flow;
        std::vector<Child> kids;
        std::vector<FRect> expected;
    };
    const Case cases[] = {
        {"left-to-right",
         {sized(20, 10), sized(30, 20), sized(40, 30)},
         {{10, 45, 20, 10}, {10 + 20 + kSpX, 40, 30, 20}, {10 + 50 + 2 * kSpX, 35, 40, 30}}},
        // Anchored children are not flowed.
        {"left-to-right",
         {sized(30, 20, {{"anchor", "top"}}), sized(20, 10)},
         {{0, 0, 30, 20}, {10, 45, 20, 10}}},
        {"right-to-left",
         {sized(20, 10), sized(30, 20)},
         {{300 - 10 - 20, 45, 20, 10}, {300 - 10 - 20 - kSpX - 30, 40, 30, 20}}},
        {"top-to-bottom",
         {sized(20, 10), sized(40, 30)},
         {{140, 6, 20, 10}, {130, 6 + 10 + kSpY, 40, 30}}},
        {"equal-horizontal",
         {sized(1, 1, {{"weight", "1"}}), sized(1, 1, {{"weight", "3"}})},
         {{kSpX, 6 + kSpY, 100 - 2 * kSpX, 100 - 12 - 2 * kSpY},
          {100 + kSpX, 6 + kSpY, 300 - 2 * kSpX, 100 - 12 - 2 * kSpY}}},
        {"equal-vertical",
         {sized(1, 1, {{"weight", "1"}}), sized(1, 1, {{"weight", "1"}})},
         {{kSpX, 6 + kSpY, 400 - 2 * kSpX, 44 - 2 * kSpY},
          {kSpX, 6 + 44 + kSpY, 400 - 2 * kSpX, 44 - 2 * kSpY}}},
        // Weights of nothing leave every share empty instead of dividing by zero.
        {"equal-horizontal",
         {sized(1, 1, {{"weight", "0"}})},
         {{kSpX, 6 + kSpY, -2 * kSpX, 100 - 12 - 2 * kSpY}}},
        {"fill", {sized(1, 1)}, {{kSpX, 6 + kSpY, 400 - 2 * kSpX, 100 - 12 - 2 * kSpY}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flow);
        const bool line = std::string(c.flow).find("to-") != std::string::npos;
        IFrameworkObject::Attributes a = {{"flow", c.flow}, {"offset-y", "6"}};
        a["offset-x"] = line ? "10" : "0";
        Tree t(line ? 300 : 400, 100, a, c.kids);
        if (line)
            t.root.flow();
        else
            EXPECT_TRUE(t.root.layout());
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(t.at(i), c.expected[i]) << i;
    }
}

TEST_F(Flows, CircularFlowsGoRoundFromTheStartAngle) {
    struct Case {
        const char* flow;
        std::vector<FPoint> expected;
    };
    // Four children of 20 on a 300-pixel square: the radius is 150 less half of 45.
    const FPoint top{140, 12}, right{267, 140}, bottom{140, 267}, left{12, 140};
    const Case cases[] = {
        {"clockwise", {top, right, bottom, left}},
        {"counter-clockwise", {top, left, bottom, right}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flow);
        Tree t(300, 300, {{"flow", c.flow}, {"start-angle", "90"}},
               {sized(20, 20), sized(20, 20), sized(20, 20), sized(20, 20)});
        t.root.flow();
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(t.at(i).x, c.expected[i].x, 1) << i;
            EXPECT_NEAR(t.at(i).y, c.expected[i].y, 1) << i;
            EXPECT_EQ(t.children[i]->getCircularFlow().index, long(i + 1));
            EXPECT_EQ(t.children[i]->getFlowDirection(), t.root.getFlowDirection());
        }
        EXPECT_EQ(t.root.getCircularFlow().divisions, 4);
        EXPECT_DOUBLE_EQ(t.root.suggestedChildWidth(), 45.0);
    }
}

TEST_F(Flows, ALineFlowSharesItsWidthAndSurvivesHavingNoChildren) {
    Tree t(300, 100, {{"flow", "left-to-right"}, {"offset-x", "10"}, {"auto-size-children", "true"}},
           {sized(1, 1), sized(1, 1)});
    t.root.flow();
    EXPECT_DOUBLE_EQ(t.root.suggestedChildWidth(), double((300 - 20 - kSpX) / 2));
    Tree empty(300, 100, {{"flow", "left-to-right"}, {"auto-size-children", "true"}}, {});
    empty.root.flow();
    EXPECT_DOUBLE_EQ(empty.root.suggestedChildWidth(), 0.0);
}

TEST_F(Flows, AutoFlowGrowsUntilTheCaptionFitsOrTheRetriesRunOut) {
    struct Case {
        long captionWidth;
        const char* retries;
        long expectedWidth;
        bool fits;
    };
    // Each retry grows the container by a twentieth of its first width (10), moving it left
    // by half of that. The child gets the width less the two spacings.
    const Case cases[] = {
        {150, "20", 200, true},   // fits at once
        {165, "20", 220, true},   // two retries
        {165, "2", 210, false},   // one retry allowed, still short
        {165, "1", 200, false},   // no retry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retries);
        Object root(nullptr);
        IFrameworkObject::Attributes a = {{"flow", "auto"},    {"offset-x", "0"},
                                          {"offset-y", "0"},   {"width", "200"},
                                          {"height", "100"},   {"x", "50"},
                                          {"y", "50"},         {"flow-retry", c.retries}};
        root.initializeAttributes(a);
        root.preCreate();
        auto* child = new Captioned(&root, FSize{c.captionWidth, 12});
        IFrameworkObject::Attributes ca = {{"text-style", "fit;"}};
        child->initializeAttributes(ca);
        root.flow();
        EXPECT_EQ(root.getObjectRect().width, c.expectedWidth);
        EXPECT_EQ(root.getObjectRect().x, 50 - (c.expectedWidth - 200) / 10 * 5);
        EXPECT_EQ(root.layout(), c.fits);
    }
}

TEST_F(Flows, ValidationShapesTheRectangleByTheTextAlignment) {
    struct Case {
        const char* style;
        FRect proposed;
        FRect expected;
        bool accepted;
    };
    // The caption measures 80 x 20.
    const Case cases[] = {
        {"", {0, 10, 100, 40}, {0, 20, 100, 20}, true},  // left, ellipsis: centred, caption high
        {"fit;", {0, 10, 60, 40}, {0, 20, 80, 20}, false},
        {"fit;", {0, 10, 90, 40}, {0, 20, 90, 20}, true},
        {"top;ellipsis;", {5, 10, 100, 40}, {5, 0, 100, 20}, true},
        {"bottom;wrap;", {5, 10, 100, 40}, {5, 20, 100, 40}, true},
        {"wrap;", {5, 10, 100, 40}, {5, 10, 100, 40}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Captioned o(nullptr, FSize{80, 20});
        IFrameworkObject::Attributes a = {{"text-style", c.style}};
        o.initializeAttributes(a);
        FRect r = c.proposed;
        EXPECT_EQ(o.validateRect(r), c.accepted);
        EXPECT_EQ(r, c.expected);
    }
    Object plain(nullptr);
    FRect r{1, 2, 3, 4};
    EXPECT_TRUE(plain.validateRect(r));
    EXPECT_EQ(r, FRect(1, 2, 3, 4));
}
