#include "color/chroma/ChromaRun.h"

#include <gtest/gtest.h>

#include <vector>

#include "color/chroma/ChromaFixture.h"
#include "document/undo/UndoPerform.h"
#include "scripts/registry/ScriptRegistry.h"

using namespace chroma_test;

namespace {

// The document's pixels, row by row.
std::vector<UInt32> Pixels(picture* p) {
    std::vector<UInt32> out(size_t(p->height) * size_t(p->width));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    return out;
}

class Running : public ChromaTest {
protected:
    void SetUp() override {
        ChromaTest::SetUp();
        ChromaRunServices r;
        r.edit_line = chroma_answered_line;
        r.every_frame = [](bool (*per_frame)(void*, canvas*, canvas*), void* context) {
            for (size_t i = 0; i < frames->size(); ++i) {
                if (!per_frame(context, (*frames)[i], clone)) return false;
                ++frames_done;
            }
            return true;
        };
        install_chroma_run_services(&r);
        frames_done = 0;
        clone = nullptr;
    }
    void TearDown() override {
        install_chroma_run_services(nullptr);
        ChromaTest::TearDown();
    }
    // Red = 1 - red, the line the editor answers.
    static std::vector<element> Invert() { return {E(Red), E(Assign), C(4096), E(Sub), E(Red)}; }

    inline static std::vector<canvas*>* frames = nullptr;
    inline static canvas* clone = nullptr;
    inline static int frames_done = 0;
};

TEST_F(Running, OnTheDocumentWithUndo) {
    canvas* doc = Doc(20, 30, 0xFF204060);
    // The selection does not limit a run: the whole picture changes.
    doc->selection_rect = {2, 2, 5, 5};
    chroma_answer_next_line(Invert());
    chroma_script();
    EXPECT_EQ(At(doc, 0, 0), 0xFFDF4060u);
    EXPECT_EQ(At(doc, 19, 29), 0xFFDF4060u);
    EXPECT_TRUE(bool(doc->changed));
    ASSERT_FALSE(chroma_history().empty());
    EXPECT_EQ(chroma_history().back().size(), 5u);
    undo(false);
    EXPECT_EQ(At(doc, 0, 0), 0xFF204060u);
    EXPECT_EQ(At(doc, 19, 29), 0xFF204060u);
    // With nothing answered the editor counts as cancelled: nothing runs, nothing is kept.
    const int records = Count(&doc->undo_queue);
    chroma_script();
    EXPECT_EQ(At(doc, 0, 0), 0xFF204060u);
    EXPECT_EQ(Count(&doc->undo_queue), records);
}

// On a layer the first picture is the layer, the second the document beneath it.
TEST_F(Running, OnTheCurrentLayerWithUndo) {
    canvas* doc = Doc(20, 30, 0xFF102030);
    layer* l = Layer(doc, 10, 12, 0xFF808080);
    doc->floating_picture = l;
    chroma_answer_next_line({E(Green), E(Assign), E(Red2), E(Semi), E(Red), E(Assign), C(0)});
    chroma_script();
    EXPECT_EQ(At(l, 0, 0), 0xFF001080u);
    EXPECT_EQ(At(l, 9, 11), 0xFF001080u);
    EXPECT_EQ(At(doc, 0, 0), 0xFF102030u);
    undo(false);
    EXPECT_EQ(At(l, 0, 0), 0xFF808080u);
    EXPECT_EQ(At(l, 9, 11), 0xFF808080u);
    doc->floating_picture = nullptr;
}

// A run the user stops keeps the rows it did, and Undo takes them back: its record is closed.
TEST_F(Running, AStoppedRunIsUndone) {
    static int reports = 0;
    reports = 0;
    DocumentServices s{};
    s.wk_fraction = [](float) { return ++reports == 3; };
    install_document_services(&s);
    canvas* doc = Doc(10, 4, 0xFF204060);
    chroma_answer_next_line(Invert());
    chroma_script();
    EXPECT_FALSE(aborted);
    EXPECT_EQ(At(doc, 2, 0), 0xFFDF4060u);
    EXPECT_EQ(At(doc, 3, 0), 0xFF204060u);
    ASSERT_EQ(Count(&doc->undo_queue), 1);
    undo(false);
    EXPECT_EQ(At(doc, 2, 0), 0xFF204060u);
    install_document_services(nullptr);
}

TEST_F(Running, ALineThatFailsLeavesTheDocument) {
    canvas* doc = Doc(8, 8, 0xFF102030);
    const std::vector<UInt32> before = Pixels(doc);
    for (const std::vector<element>& line : {std::vector<element>{E(Red), E(Assign)},          // compile error
                                            std::vector<element>{E(Red), E(Assign), E(Red2)}}) {  // no second picture
        chroma_answer_next_line(line);
        chroma_script();
        EXPECT_EQ(Pixels(doc), before);
    }
}

TEST_F(Running, OnEveryFrameOfAFrameStack) {
    canvas* a = Doc(6, 6, 0x00100000);
    canvas* b = Doc(6, 6, 0x00300000);
    canvas* source = Doc(6, 6, 0x00005000);
    std::vector<canvas*> movie{a, b};
    frames = &movie;
    canvas* current = Doc(6, 6, 0);
    // Without a frame stack the command does nothing.
    chroma_answer_next_line(Invert());
    chroma_script_movie();
    EXPECT_EQ(frames_done, 0);
    current->frame_stack = reinterpret_cast<multiframe_file*>(current);  // any frame stack: the loop is the service's
    chroma_script_movie();
    EXPECT_EQ(frames_done, 2);
    EXPECT_EQ(At(a, 0, 0), 0x00EF0000u);
    EXPECT_EQ(At(b, 5, 5), 0x00CF0000u);
    EXPECT_TRUE(bool(a->changed));
    // With a clone movie the second picture is its frame.
    clone = source;
    chroma_answer_next_line({E(Blue), E(Assign), E(Green2)});
    chroma_script_movie();
    EXPECT_EQ(At(a, 3, 3), 0x00EF0050u);
    // A line naming the second picture with no clone movie fails on the first frame.
    clone = nullptr;
    frames_done = 0;
    chroma_answer_next_line({E(Blue), E(Assign), E(Green2)});
    chroma_script_movie();
    EXPECT_EQ(frames_done, 0);
    current->frame_stack = nullptr;
    frames = nullptr;
}

// The preview's cache holds what the run gives the document; the document is not touched.
TEST_F(Running, ThePreviewCacheEqualsTheRunAndLeavesTheDocument) {
    canvas* doc = Doc(12, 9, 0);
    for (short y = 0; y < 12; ++y)
        for (short x = 0; x < 9; ++x) Put(doc->pd, y, x, UInt32(y * 20) << 16 | UInt32(x * 25) << 8 | 0x33);
    const std::vector<UInt32> before = Pixels(doc);
    const std::vector<element> line{E(Red), E(Assign), E(Lerp), E(Open), E(Green), E(Comma), E(Red), E(Comma), E(X),
                                    E(Close), E(Semi), E(Hue), E(AddAssign), C(1024)};
    const channel_operation* code = nullptr;
    short count = 0;
    ASSERT_TRUE(parse2(line, &code, &count));
    pic_slice s = whole_slice(doc);
    ChromaPreviewCache& preview = chroma_preview();
    ASSERT_TRUE(preview.SetParams(&s, nullptr, code, count));
    EXPECT_EQ(Pixels(doc), before);
    ASSERT_NE(preview.pixels(), nullptr);
    const std::vector<UInt32> cached(preview.pixels(), preview.pixels() + 12 * 9);
    ASSERT_TRUE(evaluate(&s, nullptr, code, count));
    EXPECT_EQ(cached, Pixels(doc));
    // Drawing copies a rectangle of the cache.
    std::vector<UInt32> screen(4 * 4, 0);
    preview.DrawPreview(screen.data(), 4, Rect{2, 3, 4, 5}, 1, 1);
    EXPECT_EQ(screen[1 * 4 + 1], cached[2 * 9 + 3]);
    EXPECT_EQ(screen[2 * 4 + 2], cached[3 * 9 + 4]);
    EXPECT_EQ(screen[0], 0u);
    // A program naming the second picture without one leaves the cache as it was.
    ASSERT_TRUE(parse2({E(Red), E(Assign), E(Red2)}, &code, &count));
    EXPECT_FALSE(preview.SetParams(&s, nullptr, code, count));
    EXPECT_EQ(std::vector<UInt32>(preview.pixels(), preview.pixels() + 12 * 9), cached);
    preview.CleanUp();
    EXPECT_EQ(preview.pixels(), nullptr);
}

}  // namespace
