// Annotations over a shown document: the layer a drag's annotation belongs to, relabelling after
// a fill, the PostScript they print, the space bar's zoom steps and cursors, and their rectangle
// reaching into a floater's redraw.
#include "tools/view/Annotations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/pictures/PictureMaker.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "tools/cursor/CCursor.h"
#include "window/document/ViewFixture.h"

namespace {

std::vector<UInt32> gNamed;

void name_by_pixel(UInt32 pixel, std::string* name, bool* exact) {
    gNamed.push_back(pixel);
    char text[16];
    std::snprintf(text, sizeof text, "C%06X", unsigned(pixel));
    *name = text;
    *exact = true;
}

class AnnotationView : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        gNamed.clear();
        annotation_color_name = name_by_pixel;
        annotation_selection = {};
    }
    void TearDown() override {
        annotation_color_name = nullptr;
        annotation_selection = {};
        canvas::main_buffer = nullptr;
        ViewTest::TearDown();
    }

    Shown& Document() {
        Shown& s = Show(200, 100);
        canvas::main_buffer = s.doc;
        LmvrEditArea::SetCurrent(s.area);
        return s;
    }

    // An image layer over r of doc, its pixels `fill`, laid at the top of the stack.
    static layer* Layer(canvas* doc, Rect r, UInt32 fill) {
        layer* l = make_floating_picture(doc, &r, fill);
        EXPECT_NE(l, nullptr);
        if (!l) return nullptr;
        l->origin_h = short(r.left - l->data_left);
        l->origin_v = short(r.top - l->data_top);
        l->bounds = r;
        l->opacity = 0xFFFF;
        doc->AppendChild(l);
        return l;
    }
    static void Put(picture* p, short v, short h, UInt32 pixel) { RIP_pb_put(p->pd, v, h, 1, &pixel); }
};

TEST_F(AnnotationView, TheOwnerIsTheTopmostLayerPaintedAtTheSource) {
    Shown& s = Document();
    canvas* doc = s.doc;
    layer* low = Layer(doc, Rect{0, 0, 100, 200}, 0x00112233);
    layer* high = Layer(doc, Rect{10, 10, 60, 60}, 0xFF000000);
    ASSERT_TRUE(low && high);
    const Point inside{20, 20}, outside{80, 150};
    // Without a transparency of its own a layer covers its bounds.
    EXPECT_EQ(annotation_owner_at(doc, inside), high);
    EXPECT_EQ(annotation_owner_at(doc, outside), low);
    // With its own transparency: 255 is clear, or 0 when inverted.
    high->layer_flags[kLayerOwnMaskUsed] = 1;
    EXPECT_EQ(annotation_owner_at(doc, inside), low);
    Put(high, short(inside.v - high->origin_v), short(inside.h - high->origin_h), 0x00445566);
    EXPECT_EQ(annotation_owner_at(doc, inside), high);
    high->layer_flags[kLayerOwnMaskInverted] = 1;
    EXPECT_EQ(annotation_owner_at(doc, inside), low);
    high->layer_flags[kLayerOwnMaskInverted] = 0;
    // Weighted by the document's mask: a document pixel masked out there passes it by.
    high->selection_flags[kSelDrawModeOn] = 1;
    Put(doc, inside.v, inside.h, 0x00FFFFFF);
    EXPECT_EQ(annotation_owner_at(doc, inside), low);
    high->selection_flags[kSelDrawModeInside] = 1;
    EXPECT_EQ(annotation_owner_at(doc, inside), high);
    // Hidden layers are passed by; with none left the document owns it.
    high->flags |= kCruiserHidden;
    low->flags |= kCruiserHidden;
    EXPECT_EQ(annotation_owner_at(doc, inside), doc);
}

TEST_F(AnnotationView, AFillRelabelsOnlyTheAnnotationsWhoseSourceItReached) {
    Shown& s = Document();
    layer* l = Layer(s.doc, Rect{10, 20, 60, 120}, 0x00000000);
    ASSERT_NE(l, nullptr);
    make_annotation(s.area, l, Point{15, 30}, Point{40, 150});
    make_annotation(s.area, l, Point{50, 100}, Point{90, 150});
    ASSERT_EQ(l->annotations.size(), 2u);
    const std::string second = l->annotations[1].label;
    // The first source, in layer coordinates, is now red.
    const Point first{SInt16(15 - l->origin_v), SInt16(30 - l->origin_h)};
    ASSERT_EQ(l->annotations[0].src_v, first.v);
    Put(l, first.v, first.h, 0x00FF0000);
    static Point filled_at;
    filled_at = first;
    gNamed.clear();
    back_annotate_fill(s.area, l, [](Point p) { return p.h == filled_at.h && p.v == filled_at.v; });
    EXPECT_EQ(gNamed, std::vector<UInt32>{0x00FF0000});
    EXPECT_STREQ(l->annotations[0].label, "CFF0000");
    EXPECT_EQ(l->annotations[1].label, second);
    // A picture that is no image layer is left alone.
    back_annotate_fill(s.area, nullptr, [](Point) { return true; });
}

TEST_F(AnnotationView, PrintingWritesLinesAndEscapedLabelsInDocumentCoordinates) {
    Shown& s = Document();
    layer* l = Layer(s.doc, Rect{10, 20, 60, 120}, 0x00000000);
    ASSERT_NE(l, nullptr);
    Annotation a;
    a.src_v = 5, a.src_h = 6, a.dst_v = 7, a.dst_h = 60;
    set_annotation_label(a, "Red (warm) \\ 1");
    s.doc->annotations.push_back(a);
    Annotation b = a;
    set_annotation_label(b, "B");
    l->annotations.push_back(b);
    std::vector<std::string> out;
    print_annotations(&out, *s.area, s.doc, [](void* w, const char* t) { static_cast<std::vector<std::string>*>(w)->push_back(t); },
                      3.0, 1.0);
    ASSERT_EQ(out.size(), 3u + 4u + 4u);
    EXPECT_EQ(out[0], "0 setgray\r");
    EXPECT_EQ(out[1], "0.5 setlinewidth\r");
    EXPECT_EQ(out[2], "currentfont 0.75 fact div scalefont setfont\r");
    EXPECT_EQ(out[3], "newpath 6 5 moveto\r");
    EXPECT_EQ(out[4], "60 7 lineto stroke\r");
    // Mostly horizontal and rightwards: the label starts at the destination, 9 above it.
    EXPECT_EQ(out[5], "62 7 moveto\r");
    EXPECT_EQ(out[6], "gsave 62 7 translate 1 -1 scale (Red \\(warm\\) \\\\ 1) show grestore\r");
    // The layer's are moved by its place in the document.
    EXPECT_EQ(out[7], "newpath " + std::to_string(6 + l->origin_h) + " " + std::to_string(5 + l->origin_v) + " moveto\r");
    EXPECT_EQ(out[8], std::to_string(60 + l->origin_h) + " " + std::to_string(7 + l->origin_v) + " lineto stroke\r");
    EXPECT_EQ(postscript_label("a(b)c\\"), "a\\(b\\)c\\\\");
}

TEST_F(AnnotationView, TheSpaceBarsZoomStepsStopAtTheirEnds) {
    struct Case {
        Fixed scale;
        bool in;
        Fixed expected;
    };
    const Case cases[] = {
        {65536, true, 72817},         // 10/9, truncated
        {65536, false, 58982},        // 9/10
        {16 << 16, true, 16 << 16},   // at the most already
        {15 << 16, true, 16 << 16},   // held at the most
        {655, false, 655},            // at the least already
        {700, false, 655},            // held at the least
    };
    for (const Case& c : cases) EXPECT_EQ(annotate_zoom_step(c.scale, c.in), c.expected) << c.scale << " " << c.in;
    // Without the space bar the dialog shows the arrow whatever the modifiers.
    EXPECT_EQ(annotate_cursor(cmdKey | optionKey), Vexlo::Lumivar::CCursor::kArrow);
}

TEST_F(AnnotationView, TheTotalRectangleHoldsEveryLabelOfTheLayers) {
    Shown& s = Document();
    EXPECT_EQ(total_annotation_rect(*s.area, s.doc).right, 0) << "none: empty";
    layer* l = Layer(s.doc, Rect{10, 20, 60, 120}, 0x00000000);
    ASSERT_NE(l, nullptr);
    make_annotation(s.area, l, Point{15, 30}, Point{40, 150});
    const Rect one = annotation_rect(*s.area, l, l->annotations[0]);
    const Rect total = total_annotation_rect(*s.area, s.doc);
    EXPECT_EQ(total.top, one.top);
    EXPECT_EQ(total.left, one.left);
    EXPECT_EQ(total.bottom, one.bottom);
    EXPECT_EQ(total.right, one.right);
    EXPECT_TRUE(annotations_in_group(s.doc));
}

// Drawn over a redraw, the annotations flush their own lines and labels and nothing else: a
// stroke's redraw of a few pixels sent the whole window to the screen each time.
TEST_F(AnnotationView, DrawingFlushesOnlyTheLinesAndLabels) {
    Shown& s = Document();
    CGrafPtr port = GetWindowPort(s.window);
    ASSERT_TRUE(port && QDIsPortBuffered(port));
    SetEmptyRgn(port->flushed);
    draw_annotations(*s.area, s.doc);
    EXPECT_TRUE(EmptyRgn(port->flushed)) << "none: nothing to show";
    layer* l = Layer(s.doc, Rect{10, 20, 60, 120}, 0x00000000);
    ASSERT_NE(l, nullptr);
    make_annotation(s.area, l, Point{15, 30}, Point{40, 150});
    SetEmptyRgn(port->flushed);
    draw_annotations(*s.area, s.doc);
    Rect expected = annotation_rect(*s.area, l, l->annotations[0]), flushed;
    ASSERT_TRUE(SectRect(&expected, &s.doc->view_rect, &expected));
    GetRegionBounds(port->flushed, &flushed);
    EXPECT_EQ(flushed.top, expected.top);
    EXPECT_EQ(flushed.left, expected.left);
    EXPECT_EQ(flushed.bottom, expected.bottom);
    EXPECT_EQ(flushed.right, expected.right);
    SetEmptyRgn(port->flushed);
}

}  // namespace
