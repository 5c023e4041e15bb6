// Resizing a document: sizes rounded from the factor without wrapping, layer places scaled and
// brought back by undo with the planes, a size beyond the tile store refused before anything
// changes, and the script command's factor checked on the way in.
#include "editing/transform/ResizeImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/resample/ResampleKernels.h"
#include "editing/transform/CurrentDocument.h"
#include "scripts/ScriptTokenTesting.h"

namespace {

TEST(ResizedSide, RoundsFromTheFactorWithoutWrapping) {
    struct Case {
        short side;
        double scale;
        long expected;
    } cases[] = {{100, 1.25, 125}, {100, 1.005, 100}, {1000, 2.0, 2000}, {10, 0.5, 5}, {21, 0.5, 11},
                 {20000, 2.0, 40000}, {30000, 100.0, 3000000}, {3, 0.2, 1}, {1, 0.001, 0}};
    for (const Case& c : cases) EXPECT_EQ(resized_side(c.side, c.scale), c.expected) << c.side << " x " << c.scale;
}

// The resize's script command on the current document.
class Resizing : public CurrentDocument {
protected:
    void InstallHandlers() override { install_resize_image(); }
    layer* AddLayer(short left, short top, short w, short h, UInt32 fill) {
        layer* l = make_picture_scrap(h, w, fill);
        l->bounds = {top, left, short(top + h), short(left + w)};
        l->origin_h = left;
        l->origin_v = top;
        doc->AppendChild(l);
        return l;
    }
    static UInt32 Get(picture_database& db, int x, int y) {
        UInt32 v = 0;
        RIP_pb_get(db, short(y), short(x), 1, &v);
        return v;
    }
};

// Halving: the document and the layer's planes halve, the layer at (10, 21) goes to (5, 11);
// one undo brings back the sizes, the place and the pixels, and the resolution stays.
TEST_F(Resizing, LayerPlacesFollowAndUndoBringsAllBack) {
    layer* l = AddLayer(10, 21, 20, 10, 0x00336699);
    const float resolution = doc->resolution;
    ASSERT_TRUE(resize_the_image(0.5));
    EXPECT_EQ(doc->width, 30);
    EXPECT_EQ(doc->height, 20);
    EXPECT_EQ(l->width, 10);
    EXPECT_EQ(l->height, 5);
    EXPECT_EQ(l->bounds.left, 5);
    EXPECT_EQ(l->bounds.top, 11);
    EXPECT_EQ(l->bounds.right, 15);
    EXPECT_EQ(Get(l->pd, 4, 2) & 0x00FFFFFF, 0x336699u);
    EXPECT_TRUE(gAlerts.empty());
    undo(false);
    EXPECT_EQ(doc->width, W);
    EXPECT_EQ(doc->height, H);
    EXPECT_EQ(l->width, 20);
    EXPECT_EQ(l->bounds.left, 10);
    EXPECT_EQ(l->bounds.top, 21);
    EXPECT_EQ(Get(l->pd, 19, 9) & 0x00FFFFFF, 0x336699u);
    EXPECT_EQ(doc->resolution, resolution);
}

// The annotations scale with their pictures, rounded to the nearest pixel, and undo and redo
// exchange them with the pixels.
TEST_F(Resizing, AnnotationsScaleAndComeBackWithTheUndo) {
    layer* l = AddLayer(10, 20, 20, 10, 0x00336699);
    Annotation a;
    a.src_v = 11, a.src_h = 11, a.dst_v = 3, a.dst_h = 19;
    set_annotation_label(a, "Blue");
    doc->annotations.push_back(a);
    l->annotations.push_back(a);
    auto points = [](const picture* p) {
        const Annotation& b = p->annotations.at(0);
        return std::vector<int>{b.src_v, b.src_h, b.dst_v, b.dst_h};
    };
    const std::vector<int> before{11, 11, 3, 19};
    ASSERT_TRUE(resize_the_image(0.5));
    // (v × new + old / 2) / old on each axis: the document 40 × 60 to 20 × 30, the layer 10 × 20
    // to 5 × 10.
    EXPECT_EQ(points(doc), (std::vector<int>{(11 * 20 + 20) / 40, (11 * 30 + 30) / 60, (3 * 20 + 20) / 40, (19 * 30 + 30) / 60}));
    EXPECT_EQ(points(l), (std::vector<int>{(11 * 5 + 5) / 10, (11 * 10 + 10) / 20, (3 * 5 + 5) / 10, (19 * 10 + 10) / 20}));
    EXPECT_STREQ(doc->annotations[0].label, "Blue");
    undo(false);
    EXPECT_EQ(points(doc), before);
    EXPECT_EQ(points(l), before);
    redo();
    EXPECT_EQ(points(doc)[0], 6);
    EXPECT_EQ(doc->annotations.size(), 1u);
}

// A factor whose sides pass 32,767 (or wrap in 16 bits) is refused with alert 20: no undo
// record, the sizes and planes as they were.
TEST_F(Resizing, SidesBeyondTheLargestAreRefusedBeforeAnyChange) {
    AddLayer(0, 0, 30, 30, 0);
    for (double scale : {1000.0, 1100.0, 546.15}) {
        gAlerts.clear();
        EXPECT_FALSE(resize_the_image(scale)) << scale;
        EXPECT_EQ(gAlerts, std::vector<short>{20}) << scale;
        EXPECT_EQ(doc->width, W);
        EXPECT_EQ(doc->height, H);
        EXPECT_EQ(newest_entry(&doc->undo_queue), nullptr);
    }
}

// Layers drawn from a source of their own are offered for committing first: a refusal resizes
// nothing and leaves no undo record.
bool gCommitAgreed = false;
int gCommitAsked = 0;

TEST_F(Resizing, ARefusedCommitResizesNothing) {
    commit_for_resize = [](canvas*) {
        ++gCommitAsked;
        return gCommitAgreed;
    };
    for (bool agreed : {false, true}) {
        SCOPED_TRACE(agreed);
        gCommitAgreed = agreed;
        gCommitAsked = 0;
        EXPECT_EQ(resize_the_image(2.0), agreed);
        EXPECT_EQ(gCommitAsked, 1);
        EXPECT_EQ(doc->width, agreed ? 2 * W : W);
        EXPECT_EQ(newest_entry(&doc->undo_queue) != nullptr, agreed);
    }
    commit_for_resize = nullptr;
}

// A layer's colour grows and shrinks to the values its rows streamed through the kernels give,
// whether the resize shares the rows among workers or not.
TEST_F(Resizing, ColourPlanesTakeTheStreamedValues) {
    for (double scale : {2.5, 0.4}) {
        SCOPED_TRACE(scale);
        const short w = 90, h = 70;
        layer* l = AddLayer(3, 4, w, h, 0);
        UInt32 seed = 7;
        std::vector<UInt32> rows(size_t(w) * h);
        for (UInt32& v : rows) v = seed = seed * 1664525u + 1013904223u;
        for (short y = 0; y < h; ++y) RIP_pb_put(l->pd, y, 0, w, &rows[size_t(y) * w]);
        struct Stream {
            const UInt32* at;
            long width;
        } in{rows.data(), w};
        std::vector<UInt32> want;
        auto take = [](void* c, UInt32* row) -> short {
            auto* s = static_cast<Stream*>(c);
            std::copy(s->at, s->at + s->width, row);
            s->at += s->width;
            return 0;
        };
        auto give = [](void* c, UInt32* row) -> short {
            auto* v = static_cast<std::vector<UInt32>*>(c);
            const long width = long(v->back());
            v->pop_back();
            v->insert(v->end(), row, row + width);
            v->push_back(UInt32(width));
            return 0;
        };
        const long nw = resized_side(w, scale), nh = resized_side(h, scale);
        want.push_back(UInt32(nw));
        ASSERT_EQ(resizepic(true, h, w, nh, nw, take, &in, give, &want, false, kResizeColour, 0, 0),
                  kResizeDone);
        want.pop_back();
        ASSERT_TRUE(resize_image(l, scale, false));
        ASSERT_EQ(l->width, nw);
        ASSERT_EQ(l->height, nh);
        for (long y = 0; y < nh; ++y) {
            std::vector<UInt32> got(static_cast<size_t>(nw));
            RIP_pb_get(l->pd, short(y), 0, short(nw), got.data());
            for (long x = 0; x < nw; ++x)
                ASSERT_EQ(got[size_t(x)], want[size_t(y * nw + x)]) << x << "," << y;
        }
    }
}

// The script text takes factors from 0.01 to 100 only, and the token is written back as the
// text form.
TEST_F(Resizing, TheScriptFactorIsCheckedBothWays) {
    EXPECT_EQ(round_trip_script_line(proc_resize_image, kResizeImageToken, "resize_image scale 0.5"),
              "resize_image scale  0.50000\n");
    for (const char* line : {"resize_image scale 200", "resize_image scale 0.001", "resize_image"})
        EXPECT_EQ(round_trip_script_line(proc_resize_image, kResizeImageToken, line), "(refused)") << line;
}

}  // namespace
