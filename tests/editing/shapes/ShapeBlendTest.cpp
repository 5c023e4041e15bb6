#include "editing/shapes/ShapeBlend.h"

#include <gtest/gtest.h>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "document/DocumentFixture.h"
#include "editing/shapes/ShapeCreation.h"
#include "editing/shapes/ShapeMaker.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Dialogs.h"
#include "tests/SourceTree.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

using namespace shape_maker;

class Blend : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallRecorder();
        doc = Current(100, 100, 0x00FFFFFF);
        blend_settings() = BlendSettings{};
    }
    void TearDown() override {
        dispose_picture(doc);
        blend_settings() = BlendSettings{};
        DocumentTest::TearDown();
    }
    shape* Add(shape* s, bool selected = true) {
        doc->AppendChild(s);
        s->selected = selected ? 1 : 0;
        return s;
    }
    std::vector<cruiser*> Layers() {
        std::vector<cruiser*> out;
        for (queue* q = doc->children.next; q != &doc->children; q = q->next) out.push_back(cruiser::FromLink(q));
        return out;
    }
    canvas* doc = nullptr;
};

// The weights of the step positions under each perspective and ramp.
TEST(BlendWeights, FollowThePerspectiveAndTheRamp) {
    struct Case {
        double perspective;
        short ramp;
        double x;
        Fixed weight;
    };
    const Case cases[] = {
        {1, 1, 0.5, 32768}, {2, 1, 0.5, 38336}, {1, 2, 0.5, 16384}, {1, 3, 0.5, 49152},
        {1, 4, 0.25, 10240}, {1, 5, 0.5, 0},    {0.5, 1, 0.5, 27200},
    };
    for (const Case& k : cases) {
        blend_settings().perspective = k.perspective;
        blend_settings().ramp = k.ramp;
        EXPECT_EQ(tween_fraction(k.x), k.weight) << k.perspective << " " << k.ramp;
    }
    blend_settings() = BlendSettings{};
    EXPECT_EQ(tween_opacity(0, 65535, 16384), 16383);
    const BPoint p = tween_points(Px(0, 10), Px(10, 30), 16384);
    EXPECT_EQ(p.x, Px(2.5, 0).x);
    EXPECT_EQ(p.y, Px(15, 0).x);
}

// Colours mix channel by channel, or round the hue circle the chosen way.
TEST(BlendWeights, ColoursMixInRgbOrRoundTheHueCircle) {
    EXPECT_EQ(tween_color(0x00000000, 0x00FF8040, 32768, 1), 0x00804020u);
    EXPECT_EQ(tween_color(0x12345678, 0x12345678, 12345, 9), 0u);
    const UInt32 from = hsb2rgb(0xC8FFFF00), to = hsb2rgb(0x0AFFFF00);  // hue bytes 200 and 10
    const int from_hue = int(rgb2hsb(from) >> 24), to_hue = int(rgb2hsb(to) >> 24);
    for (Fixed w : {16384, 32768, 49152}) {
        const int rising = int(rgb2hsb(tween_color(from, to, w, 2)) >> 24);
        const int falling = int(rgb2hsb(tween_color(from, to, w, 3)) >> 24);
        // Rising passes through 255 and 0; falling stays between the two.
        EXPECT_TRUE(rising >= from_hue - 2 || rising <= to_hue + 2) << w << " " << rising;
        EXPECT_TRUE(falling <= from_hue + 2 && falling >= to_hue - 2) << w << " " << falling;
    }
}

// Only shapes or groups of the same structure at the same level blend; without arc-length
// matching their numbers of points must agree too.
TEST_F(Blend, OnlyLikeSelectionsAreLegal) {
    EXPECT_EQ(tween_legal(nullptr), 1);
    shape* a = Add(Polygon({{10, 10}, {30, 10}, {30, 30}}));
    EXPECT_EQ(tween_legal(doc), 1);
    shape* b = Add(Oval(60, 60, 10, 10));
    EXPECT_EQ(tween_legal(doc), 0);
    blend_settings().arc_length = false;
    EXPECT_EQ(tween_legal(doc), 2);
    blend_settings().arc_length = true;
    WithMember(b, Oval(60, 60, 3, 3));
    EXPECT_EQ(tween_legal(doc), 2);
    WithMember(a, Polygon({{15, 15}, {20, 15}, {20, 20}}));
    EXPECT_EQ(tween_legal(doc), 0);
    shape* open = Add(Polygon({{1, 1}, {5, 5}, {9, 1}}, true));
    EXPECT_EQ(tween_legal(doc), 2);
    open->selected = 0;
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("G"));
    doc->AppendChild(g);
    g->selected = 1;
    g->AppendChild(Polygon({{1, 1}, {5, 5}, {9, 1}}));
    EXPECT_EQ(tween_legal(doc), 2);
}

// Matched by arc length an oval and a triangle end with the same points; an outline of no
// length keeps its points.
TEST_F(Blend, EqualisingGivesBothOutlinesTheSamePoints) {
    shape* oval = Oval(50, 50, 20, 20);
    shape* triangle = Polygon({{10, 10}, {40, 10}, {25, 40}});
    equalize(oval, triangle);
    EXPECT_EQ(oval->count, triangle->count);
    EXPECT_GE(oval->count, 4);
    EXPECT_NEAR(eq_arc_length(triangle), 30 + 2 * std::hypot(15, 30), 0.1);
    shape* dot = Polygon({{5, 5}, {5, 5}, {5, 5}});
    shape* other = Polygon({{10, 10}, {40, 10}, {25, 40}, {10, 30}});
    equalize(dot, other);
    EXPECT_EQ(dot->count, 3);
    EXPECT_EQ(other->count, 4);
    // A split keeps the outline: the new point lies on the old segment.
    shape* line = Polygon({{0, 0}, {10, 0}, {10, 10}});
    ASSERT_TRUE(add_point(line, 0, 16384));
    EXPECT_EQ(line->count, 4);
    EXPECT_EQ(shape_points(line)[1].anchor.x, Px(2.5, 0).x);
    EXPECT_NEAR(eq_arc_length(line), 20 + std::hypot(10, 10), 0.01);
    // The lowest point becomes the start.
    orient_top(oval);
    EXPECT_EQ(shape_points(oval)[0].anchor.y, Px(0, 70).y);
    for (shape* s : {oval, triangle, dot, other, line}) dispose_cruiser(s);
}

// The steps go into a new group between the pair, a missing stroke or fill fading in, and the
// sources keep their attributes.
TEST_F(Blend, StepsGoIntoANewGroupBetweenThePair) {
    shape* filled = Add(Polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}}));
    filled->flags |= kShapeFilled;
    filled->fill_color = 0x00FF0000;
    filled->fill_opacity = 65535;
    shape* stroked = Add(Polygon({{60, 60}, {80, 60}, {80, 80}, {60, 80}}));
    stroked->flags |= kShapeStroked;
    stroked->stroke_color = 0x000000FF;
    stroked->stroke_width = 4 * 65536;
    stroked->stroke_opacity = 65535;
    blend_settings().count = 3;
    blend_settings().arc_length = false;
    ASSERT_EQ(tween_legal(doc), 0);
    tweenproc(doc);
    const std::vector<cruiser*> layers = Layers();
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0], filled);
    EXPECT_EQ(layers[2], stroked);
    ASSERT_EQ(layers[1]->kind, kCruiserGroup);
    EXPECT_TRUE(layers[1]->selected);
    std::vector<cruiser*> steps;
    auto* group = static_cast<cruiser_group*>(layers[1]);
    for (queue* q = group->children.next; q != &group->children; q = q->next) steps.push_back(cruiser::FromLink(q));
    ASSERT_EQ(steps.size(), 3u);
    Fixed width = 0;
    UInt16 opacity = 65535;
    for (cruiser* c : steps) {
        auto* s = static_cast<shape*>(c);
        EXPECT_TRUE((s->flags & kShapeStroked) && (s->flags & kShapeFilled));
        EXPECT_GT(s->stroke_width, width);
        EXPECT_LT(s->fill_opacity, opacity);
        width = s->stroke_width;
        opacity = s->fill_opacity;
    }
    // The first step lies a quarter of the way from the lower shape toward the upper one.
    EXPECT_EQ(shape_points(static_cast<shape*>(steps[0]))[0].anchor.x, Px(22.5, 0).x);
    EXPECT_FALSE(filled->flags & kShapeStroked);
    EXPECT_FALSE(stroked->flags & kShapeFilled);
}

// The dialog as the painter sees it: drawn once when it is up, the frame its options sit in
// drawn round item 16 under the title item 17 holds, and Cancel leaves the settings.
TEST_F(Blend, TheDialogFramesItsOptionsUnderATitle) {
    struct Frame {
        short item;
        bool around_options;  // every ramp, colour-space and matching item inside the box
        std::string title;
    };
    static std::vector<Frame> frames;
    frames.clear();
    struct DrawingAnswerer : DialogAnswerer {
        bool Take(const Asked& question, Answer* out) override {
            if (DialogRef d = GetDialogFromWindow(FrontNonFloatingWindow())) DrawDialog(d);
            return DialogAnswerer::Take(question, out);
        }
    };
    const ResFileRefNum program = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(program, kResFileNotOpened);
    ShapeServices services{};
    services.frame_titled_box = [](DialogRef d, Rect box, short item) {
        bool around = true;
        for (short option = 7; option <= 15; ++option) {
            DialogItemType type = 0;
            Handle h = nullptr;
            Rect r{0, 0, 0, 0}, both{0, 0, 0, 0};
            GetDialogItem(d, option, &type, &h, &r);
            UnionRect(&r, &box, &both);
            around = around && EqualRect(&both, &box);
        }
        frames.push_back({item, around, GetDialogItemString(d, short(item + 1))});
    };
    install_shape_services(&services);
    Add(Polygon({{10, 10}, {30, 10}, {30, 30}}));
    Add(Oval(60, 60, 10, 10));
    {
        DrawingAnswerer answers;
        answers.PressButton(AskKind::Dialog, 2);
        EXPECT_FALSE(tween_dlog(doc));
        EXPECT_TRUE(answers.failures().empty()) << (answers.failures().empty() ? "" : answers.failures()[0]);
        ASSERT_EQ(answers.asked().size(), 1u);
        const std::vector<std::string>& lines = answers.asked()[0].lines;
        ASSERT_GE(lines.size(), 17u);
        EXPECT_NE(lines[16].find("(hidden)"), std::string::npos) << lines[16];
    }
    install_shape_services(nullptr);
    CloseResFile(program);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].item, 16);
    EXPECT_TRUE(frames[0].around_options);
    EXPECT_EQ(frames[0].title, "Options");
    EXPECT_TRUE(blend_settings().arc_length);
    EXPECT_EQ(blend_settings().count, 10);
}

}  // namespace
