// A document's own source image as the running program keeps it: one hidden source layer,
// fitted and centred, mirrored by a hidden document in an invisible window that becomes the
// clone source, one undo step, and kept through a native file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/hosts/CloneHost.h"
#include "app/workspace/PreferenceRecords.h"
#include "commands/handlers/CommandHandlers.h"
#include "commands/handlers/IrregularCommands.h"
#include "fileio/documents/SavingDocuments.h"
#include "commands/menus/WindowMenu.h"
#include "document/canvas/EmbeddedCloneSource.h"
#include "document/layers/CruiserIterator.h"
#include "document/undo/UndoPerform.h"
#include "document/view/DrawPicture.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "tools/clone/ClonePoints.h"
#include "tools/stroke/StrokeDrawing.h"
#include "window/document/EditWindow.h"
#include "fileio/native/NativeDocument.h"
#include "tests/app/hosts/EngineStartup.h"
#include "tests/app/startup/ProgramWindowFixture.h"

namespace {

constexpr UInt32 kPaper = 0xFFFFFF;

class EmbeddedSource : public ProgramWindowTest {
protected:
    void SetUp() override {
        ProgramWindowTest::SetUp();
        DocumentServices s = document_services();
        install_native_document_services(s);
        install_clone_document_services(s);
        install_document_services(&s);
        // The clone points live in the brush engine.
        ASSERT_TRUE(start_brush_engine_for_tests());
        install_clone_host();
        CompositeServices drawing{};
        install_edit_area_composite_services(drawing);
        install_clone_composite_services(drawing);
        install_composite_services(&drawing);
        backups_ = prefs.keep_backup;
        prefs.keep_backup = 0;
        doc = NewDocument(320, 200);
    }
    void TearDown() override {
        prefs.keep_backup = backups_;
        close_all_documents(false);
        clone_source = nullptr;
        install_embedded_source_services(nullptr);
        end_brush_engine_for_tests();
        ProgramWindowTest::TearDown();
    }
    static canvas* NewDocument(short width, short height) {
        const new_picture_request r{width, height, 72.0, 1, 1, 1, 0xFFFFFFFF, 0};
        canvas* c = file_command_services().new_file(r, nullptr);
        EXPECT_NE(c, nullptr);
        return c;
    }
    // A windowless document whose pixel (x, y) is Colour(x, y).
    static canvas* Source(short width, short height) {
        canvas* c = new_canvas(width, height, 72.0, 1, 1, 1, kPaper, TKVStringUTF8("source.png"), false);
        std::vector<UInt32> row(static_cast<size_t>(width));
        for (short y = 0; y < height; ++y) {
            for (short x = 0; x < width; ++x) row[size_t(x)] = 0xFF000000u | Colour(x, y);
            RIP_pb_put(c->pd, y, 0, width, row.data());
        }
        return c;
    }
    static UInt32 Colour(short x, short y) { return (UInt32(x) * 7919u + UInt32(y) * 104729u) & 0xFFFFFFu; }
    static std::vector<layer*> SourceLayers(canvas* c) {
        std::vector<layer*> out;
        CruiserIterator it(&c->children, false, true);
        for (cruiser* o = it.next_item(); o; o = it.next_item())
            if (o->flags & kCruiserCloneSource) out.push_back(static_cast<layer*>(o));
        return out;
    }
    static UInt32 Pixel(picture* p, short x, short y) {
        UInt32 v = 0;
        RIP_pb_get(p->pd, y, x, 1, &v);
        return v;
    }
    static UInt32 Shown(canvas* c, short x, short y) {
        UInt32 v = 0;
        pb_get_composited(c, y, x, 1, &v, false, false, false);
        return v & 0xFFFFFFu;
    }

    canvas* doc = nullptr;
    UInt8 backups_ = 0;
};

// Embedding twice leaves one source layer, hidden: the document shows what it showed; a source
// larger than the document is scaled down to fit and centred, a smaller one centred at full
// size, and one without pixels embeds nothing.
TEST_F(EmbeddedSource, OneHiddenSourceLayerFittedAndCentred) {
    struct Case {
        short width, height;
        Rect bounds;  // where the layer lands on the 320 x 200 document
    };
    const Case cases[] = {{640, 400, {0, 0, 200, 320}},
                          {100, 50, {75, 110, 125, 210}},
                          {640, 100, {75, 0, 125, 320}},
                          {320, 200, {0, 0, 200, 320}}};
    for (const Case& c : cases) {
        canvas* source = Source(c.width, c.height);
        doc->EmbedCloneSourceFromCanvas(*source);
        doc->EmbedCloneSourceFromCanvas(*source);
        const std::vector<layer*> layers = SourceLayers(doc);
        ASSERT_EQ(layers.size(), 1u) << c.width;
        layer* l = layers[0];
        EXPECT_TRUE(l->flags & kCruiserHidden);
        EXPECT_EQ(l->bounds.top, c.bounds.top) << c.width << "x" << c.height;
        EXPECT_EQ(l->bounds.left, c.bounds.left) << c.width << "x" << c.height;
        EXPECT_EQ(l->bounds.bottom, c.bounds.bottom) << c.width << "x" << c.height;
        EXPECT_EQ(l->bounds.right, c.bounds.right) << c.width << "x" << c.height;
        if (c.width <= 320) {
            // At full size the layer holds the source's pixels, made opaque.
            const short x = 3, y = 5;
            EXPECT_EQ(Pixel(l, short(l->data_left + x), short(l->data_top + y)), Colour(x, y));
        }
        EXPECT_EQ(Shown(doc, 160, 100), kPaper);
        dispose_picture(source);
    }
    canvas* empty = Source(1, 1);
    empty->width = 0;
    doc->EmbedCloneSourceFromCanvas(*empty);
    empty->width = 1;
    EXPECT_EQ(SourceLayers(doc).size(), 1u);
    dispose_picture(empty);
}

// A source larger than the document is resampled through the image resize: its flat halves
// stay flat and each lands in its half of the fitted layer.
TEST_F(EmbeddedSource, ALargerSourceIsResampledIntoTheFittedLayer) {
    canvas* source = Source(640, 400);
    std::vector<UInt32> row(640);
    for (size_t x = 0; x < row.size(); ++x) row[x] = 0xFF000000u | (x < 320 ? 0xC02020u : 0x2040C0u);
    for (short y = 0; y < 400; ++y) RIP_pb_put(source->pd, y, 0, 640, row.data());
    doc->EmbedCloneSourceFromCanvas(*source);
    dispose_picture(source);
    const std::vector<layer*> layers = SourceLayers(doc);
    ASSERT_EQ(layers.size(), 1u);
    layer* l = layers[0];
    EXPECT_EQ(l->bounds.right - l->bounds.left, 320);
    EXPECT_EQ(l->bounds.bottom - l->bounds.top, 200);
    EXPECT_EQ(l->bounds.left, 0);
    EXPECT_EQ(l->bounds.top, 0);
    for (short y : {short(0), short(100), short(199)}) {
        EXPECT_EQ(Pixel(l, short(l->data_left + 10), short(l->data_top + y)) & 0xFFFFFFu, 0xC02020u) << y;
        EXPECT_EQ(Pixel(l, short(l->data_left + 300), short(l->data_top + y)) & 0xFFFFFFu, 0x2040C0u) << y;
    }
}

// The hidden document is the document's size, in a window that is never shown nor listed, and
// becomes the clone source; the layer's pixels land where it lies, transparent black and the
// uncovered rest as paper; rebuilding reuses it; without the layer it goes.
TEST_F(EmbeddedSource, TheHiddenDocumentMirrorsTheLayerAndIsTheCloneSource) {
    doc->paper_color = 0x00E0D0C0;
    canvas* source = Source(100, 50);
    doc->EmbedCloneSourceFromCanvas(*source);
    dispose_picture(source);
    layer* l = SourceLayers(doc).at(0);
    const UInt32 clear = 0xFF000000u;
    RIP_pb_put(l->pd, short(l->data_top + 1), short(l->data_left + 1), 1, &clear);
    EXPECT_TRUE(doc->IsEmbeddedCloneSourceInvalid());
    doc->UpdateEmbeddedCloneSource();
    canvas* hidden = doc->GetEmbeddedCloneSource();
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(doc->IsEmbeddedCloneSourceInvalid());
    EXPECT_EQ(hidden->width, doc->width);
    EXPECT_EQ(hidden->height, doc->height);
    EXPECT_TRUE(hidden->flags & kCruiserCloneSource);
    ASSERT_NE(hidden->window, nullptr);
    EXPECT_FALSE(IsWindowVisible(hidden->window));
    EXPECT_EQ(std::count(buffers.begin(), buffers.end(), hidden), 0);
    EXPECT_EQ(clone_source, hidden);
    EXPECT_EQ(Pixel(hidden, 110 + 3, 75 + 5) & 0xFFFFFFu, Colour(3, 5));
    EXPECT_EQ(Pixel(hidden, 111, 76) & 0xFFFFFFu, 0xE0D0C0u);
    EXPECT_EQ(Pixel(hidden, 10, 10) & 0xFFFFFFu, 0xE0D0C0u);
    // A stroke's start rebuilds it in place when it is out of date.
    doc->InvalidateEmbeddedCloneSource();
    main_drawing_buffer = doc;
    ASSERT_TRUE(start_undo_for_painting(kUndoPixels));
    done_with_undo();
    main_drawing_buffer = nullptr;
    EXPECT_FALSE(doc->IsEmbeddedCloneSourceInvalid());
    EXPECT_EQ(doc->GetEmbeddedCloneSource(), hidden);
    // The document made current again clones from its own source.
    clone_source = nullptr;
    doc->edit_area->GetDocWindow()->OnActivate(true);
    EXPECT_EQ(clone_source, hidden);
    // The layer gone, the hidden document goes with the clone source.
    remqueue(&l->link);
    l->link = {nullptr, nullptr};
    dispose_cruiser(l);
    doc->UpdateEmbeddedCloneSource();
    EXPECT_EQ(doc->GetEmbeddedCloneSource(), nullptr);
    EXPECT_EQ(clone_source, nullptr);
}

// From the document itself: its appearance becomes the source, the canvas is paper and the
// name says it is a painting, in one undo step that gives everything back; the tracing paper
// shows the source through the paper.
TEST_F(EmbeddedSource, FromItselfClearsToPaperInOneUndoStep) {
    std::vector<UInt32> row(size_t(doc->width), 0xFF336699u);
    for (short y = 20; y < 40; ++y) RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    const std::string name(doc->getFileName().StrGet());
    CMDSourceImageUseOpenImage(CMDParams(0, 0, true));
    EXPECT_EQ(Shown(doc, 10, 30), kPaper);
    ASSERT_EQ(SourceLayers(doc).size(), 1u);
    layer* l = SourceLayers(doc)[0];
    EXPECT_EQ(Pixel(l, short(l->data_left + 10), short(l->data_top + 30)), 0x336699u);
    EXPECT_EQ(std::string(doc->getFileName().StrGet()), name.substr(0, name.rfind('.')) + " Painting");
    EXPECT_EQ(doc->file_type->GetFileType(), 1);
    EXPECT_TRUE(doc->changed);
    // The step is named by the string table's entry.
    undo_stack_entry* step = newest_entry(&doc->undo_queue);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->name_text[0], UInt32('S'));
    EXPECT_EQ(step->name_text[6], UInt32(' '));
    EXPECT_EQ(step->name_text[12], 0u);

    // Tracing paper on: the window shows half paper, half source.
    CMDTracingPaper(CMDParams(0, 0, true));
    ASSERT_TRUE(query_operation("clone_tracing", false));
    EXPECT_EQ(clone_source, doc->GetEmbeddedCloneSource());
    const UInt32 traced = ShownOnScreen(doc, 10, 30);
    EXPECT_NE(traced & 0xFFFFFF, kPaper);
    EXPECT_NE(traced & 0xFFFFFF, 0x336699u);
    call_operation("toggle_tracing_paper", true);

    undo(false);
    EXPECT_TRUE(SourceLayers(doc).empty());
    EXPECT_EQ(Shown(doc, 10, 30), 0x336699u);
    // Drawing finds the source gone and lets the hidden document go.
    doc->UpdateEmbeddedCloneSource();
    EXPECT_EQ(doc->GetEmbeddedCloneSource(), nullptr);
}

// Select Image with a document open embeds the picture file the open dialog answers with; the
// document keeps its own pixels.
TEST_F(EmbeddedSource, SelectImageEmbedsTheChosenFile) {
    canvas* picture = Source(64, 32);
    const std::string file = tmp / "source.rif";
    picture->setFullPathPOSIX(TKVStringUTF8(file.c_str()));
    ASSERT_TRUE(make_edit_window(picture, false, nullptr));
    ASSERT_EQ(write_out_file(picture, 0, true, false, false), 0);
    ASSERT_TRUE(picture->edit_area->GetDocWindow()->CloseFile(false));
    make_buffer_active(doc);
    DialogAnswerer answers;
    answers.OpenFiles({file});
    CMDSourceImageSelectImage(CMDParams(0, 0, true));
    for (const std::string& f : answers.failures()) ADD_FAILURE() << f;
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, "Select Source Image");
    ASSERT_EQ(SourceLayers(doc).size(), 1u);
    layer* l = SourceLayers(doc)[0];
    EXPECT_EQ(l->bounds.left, (320 - 64) / 2);
    EXPECT_EQ(Pixel(l, short(l->data_left + 2), short(l->data_top + 3)), Colour(2, 3));
    EXPECT_EQ(buffers.size(), 1u);
}

// Saved and opened again, the document keeps its hidden source layer and clones from it once
// its window is current; closing it closes the hidden document too.
TEST_F(EmbeddedSource, SavedAndReopenedTheSourceStays) {
    canvas* source = Source(100, 50);
    doc->EmbedCloneSourceFromCanvas(*source);
    dispose_picture(source);
    const std::string file = tmp / "painting.rif";
    doc->setFullPathPOSIX(TKVStringUTF8(file.c_str()));
    doc->file_type->SetFileType(1);
    ASSERT_EQ(write_out_file(doc, 0, true, false, false), 0);
    ASSERT_TRUE(doc->edit_area->GetDocWindow()->CloseFile(false));
    EXPECT_TRUE(buffers.empty());
    const TKVStringUTF8 path(file.c_str());
    file_command_services().open_document(&path, false, nullptr, nullptr, false);
    ASSERT_EQ(buffers.size(), 1u);
    canvas* back = buffers[0];
    const std::vector<layer*> layers = SourceLayers(back);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_TRUE(layers[0]->flags & kCruiserHidden);
    EXPECT_EQ(layers[0]->bounds.left, 110);
    back->edit_area->GetDocWindow()->OnActivate(true);
    ASSERT_NE(back->GetEmbeddedCloneSource(), nullptr);
    EXPECT_EQ(clone_source, back->GetEmbeddedCloneSource());
    EXPECT_EQ(Pixel(back->GetEmbeddedCloneSource(), 113, 80) & 0xFFFFFFu, Colour(3, 5));
    ASSERT_TRUE(back->edit_area->GetDocWindow()->CloseFile(false));
    EXPECT_EQ(clone_source, nullptr);
}

// The save type keeps the window's creator and type in step; a new record is native and
// touches no window.
TEST_F(EmbeddedSource, TheSaveTypeIsTheWindowsCreatorAndType) {
    OSType creator = 0, type = 0;
    ASSERT_EQ(GetWindowProxyCreatorAndType(doc->window, &creator, &type), noErr);
    EXPECT_EQ(creator, OSType('DED1'));
    EXPECT_EQ(type, OSType('RIFF'));
    doc->file_type->SetFileType(3);
    GetWindowProxyCreatorAndType(doc->window, &creator, &type);
    EXPECT_EQ(type, OSType('PNGf'));
    doc->file_type->SetFileType(-1);
    GetWindowProxyCreatorAndType(doc->window, &creator, &type);
    EXPECT_EQ(type, FOUR_CHAR_CODE("????"));
    LmvrFileType fresh;
    EXPECT_EQ(fresh.GetFileType(), 1);
    EXPECT_EQ(fresh.GetWindow(), nullptr);
    fresh.SetWindow(doc->window, false);
    fresh.SetFileType(9);
    GetWindowProxyCreatorAndType(doc->window, &creator, &type);
    EXPECT_EQ(type, FOUR_CHAR_CODE("????"));
}

// What the window's port holds at a document pixel, drawn or not yet shown.
UInt32 InWindow(canvas* c, short x, short y) {
    const Point p{y, x};
    Point w;
    c->_picture_point_to_window_point(&p, &w);
    const PixMap& pm = **GetPortPixMap(GetWindowPort(c->window));
    return reinterpret_cast<const UInt32*>(pm.baseAddr + SInt64(w.v) * (pm.rowBytes & kPixMapRowBytesMask))[w.h] &
           0x00FFFFFFu;
}

// The cross showing the source position during a stroke is drawn again when the source window
// redraws over it, and goes when removed.
TEST_F(EmbeddedSource, TheCloneCrossIsDrawnAgainAfterTheSourceWindowRedraws) {
    update_canvas(*doc->edit_area);
    ASSERT_NE(doc->edit_area, nullptr);
    clone_source = doc;
    const UInt32 paper = InWindow(doc, 100, 84);
    // A point of the cross's upright, below the middle both strokes cross out.
    init_clone_marker();
    update_clone_marker(100, 80);
    ASSERT_TRUE(clone_marker_onscreen);
    const UInt32 crossed = InWindow(doc, 100, 84);
    EXPECT_NE(crossed, paper);
    update_canvas(*doc->edit_area);
    EXPECT_EQ(InWindow(doc, 100, 84), crossed);
    remove_clone_marker();
    EXPECT_FALSE(clone_marker_onscreen);
    EXPECT_EQ(InWindow(doc, 100, 84), paper);
}

// A stroke that paints the source itself redraws the part it changed under the cross: the cross
// stays, and when it moves on the part shows the picture again, not an inverted cross.
TEST_F(EmbeddedSource, APartRedrawnUnderTheCloneCrossKeepsIt) {
    update_canvas(*doc->edit_area);
    clone_source = doc;
    const UInt32 paper = InWindow(doc, 100, 84);
    init_clone_marker();
    update_clone_marker(100, 80);
    const UInt32 crossed = InWindow(doc, 100, 84);
    ASSERT_NE(crossed, paper);
    Rect part{78, 95, 90, 105};
    Lumivar_draw_picture(doc, &part, nullptr);
    EXPECT_EQ(InWindow(doc, 100, 84), crossed);
    update_clone_marker(160, 120);
    EXPECT_EQ(InWindow(doc, 100, 84), paper);
    remove_clone_marker();
    EXPECT_EQ(InWindow(doc, 160, 124), paper);
}

}  // namespace
