/*
 * Checks the cache of reduced pictures a document keeps for its layers, its masks and its whole
 * composite. A test makes a document with Doc, adds layers or channels, asks Cache().Get for a
 * picture of some size and reads single pixels back through At. Retrieve, RetrieveCombined and
 * IsDirty look at the entries themselves, which shows what was kept and what was dropped. The
 * overload matters throughout: Get(doc, n) is the whole composite, while the same pointer cast to
 * cruiser is the canvas background alone. Hooks, flags and forced allocation failures are global
 * state, so the fixture or the test sets them back.
 */
#include <vector>

#include "document/compositing/TestLayers.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/text/CText.h"
#include "palettes/panels/Thumbnails.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

constexpr UInt32 kGrey = 0xCCCCCC, kWhite = 0xFFFFFF;
// At namespace scope because the alert lambda that fills it captures nothing; SetUp empties it, so
// a test sees just its own alerts.
std::vector<short> alerts;  // the stop alerts shown

class Thumbnails : public CompositeDocumentTest {
protected:
    // The base fixture goes first. The alert function is put in after the two install calls, so
    // neither of them can replace it, and the finished table is handed over last.
    void SetUp() override {
        CompositeDocumentTest::SetUp();
        DocumentServices s{};
        install_selection_document_services(s);
        install_thumbnail_document_services(s);
        alerts.clear();
        s.stop_alert = [](short n) {
            alerts.push_back(n);
            return short(1);
        };
        install_document_services(&s);
        CChangesBool::m_MainLoopChange = false;
    }
    // Forced failures end before the base class tears down, so its clean-up runs with normal
    // memory. The CChangesBool members are static and would otherwise carry over into the next
    // test.
    void TearDown() override {
        TestResetAllocationFailures();
        CChangesBool::on_set = nullptr;
        CChangesBool::m_MainLoopChange = false;
        CompositeDocumentTest::TearDown();
    }
    // Must run before Cache(), which reads through doc. Height comes before width, and the top
    // byte of the fill is transparency: 0x00336699 is opaque, 0xFF000000 clear.
    canvas* Doc(short h, short w, UInt32 fill = 0x00336699) { return doc = Current(h, w, fill); }
    // The row offset is added before the cast because rowBytes counts bytes, while the column then
    // counts whole 32-bit pixels. The top byte is masked off, so comparisons see colour only.
    static UInt32 At(PixMapHandle m, int row, int column) {
        const auto* p = reinterpret_cast<const UInt32*>((*m)->baseAddr + row * (*m)->rowBytes);
        return p[column] & 0xFFFFFF;
    }
    static short Rows(PixMapHandle m) { return (*m)->bounds.bottom; }
    static short Columns(PixMapHandle m) { return (*m)->bounds.right; }
    CThumbnails& Cache() { return *doc->thumbnails; }
};

TEST_F(Thumbnails, SizesFollowTheDocumentsProportionsAndEnlargeSmallOnes) {
    struct Case {
        short height, width, size, rows, columns;
    };
    // The longer side takes the asked size and the shorter one follows, rounded: 10 of 1000 at 64
    // is 0.64 and gives 1 row, 5 of 1000 is 0.32 and gives 0 rows, yet a picture is still
    // returned. 300 by 400 at 32 gives 24 by 32.
    for (const Case& k : {Case{10, 10, 64, 64, 64}, Case{10, 1000, 64, 1, 64},
                          Case{5, 1000, 64, 0, 64}, Case{300, 400, 32, 24, 32}}) {
        Doc(k.height, k.width);
        PixMapHandle m = Cache().Get(doc, k.size);
        ASSERT_NE(m, nullptr) << k.height << " x " << k.width;
        EXPECT_EQ(Rows(m), k.rows) << k.height << " x " << k.width;
        EXPECT_EQ(Columns(m), k.columns) << k.height << " x " << k.width;
        // Each case makes its own document, so this one goes first and the stale pointer is
        // cleared with it.
        dispose_picture(doc);
        doc = nullptr;
    }
    Doc(10, 10);
    EXPECT_EQ(Cache().Get(doc, 0), nullptr);
    // A bare nullptr would not say which overload is meant; the cast picks the one for a single
    // object.
    EXPECT_EQ(Cache().Get(static_cast<cruiser*>(nullptr), 32), nullptr);
}

TEST_F(Thumbnails, APreviewCanvasHoldsTheReducedCompositeWithoutACheckerboard) {
    Doc(100, 400, 0xFF000000);  // a clear canvas
    add_test_layer(doc, 0x00FF0000, 0, 0xFFFF, Rect{0, 200, 100, 400});
    // The 400 columns become 40, a tenth, so the 100 rows become 10. The canvas returned belongs
    // to the caller, who disposes of it.
    canvas* preview = CDocumentThumbnail::GetCanvasPreview(40, doc);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->height, 10);
    EXPECT_EQ(preview->width, 40);
    EXPECT_EQ(preview->getFileName(), TKVStringUTF8("Thumbnail"));
    // Column 30 stands for document columns from 300 on, inside the layer's 200 to 400, and so
    // must be plain red.
    EXPECT_EQ(Get(preview->pd, 5, 30) & 0xFFFFFF, 0xFF0000u);
    dispose_picture(preview);
    EXPECT_EQ(CDocumentThumbnail::GetCanvasPreview(0, doc), nullptr);
    EXPECT_EQ(CDocumentThumbnail::GetCanvasPreview(40, nullptr), nullptr);
    // The document's own preview is made by the same maker.
    canvas* own = doc->getPreview(40);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->width, 40);
    EXPECT_EQ(Get(own->pd, 5, 30) & 0xFFFFFF, 0xFF0000u);
    dispose_picture(own);
    EXPECT_EQ(doc->getPreview(0), nullptr);
}

// Short of memory the entry draws nothing and stays, and the next request tries again: the tile
// store refusing room says nothing, a refused allocation shows the out-of-memory alert.
TEST_F(Thumbnails, ShortOfMemoryNoPictureIsMadeAndTheNextRequestTriesAgain) {
    Doc(64, 64);
    layer* l = add_test_layer(doc, 0x00FF0000, 0, 0xFFFF, Rect{0, 0, 64, 64});
    Put(l->pd, 5, 5, 0x00FF0000);  // the pool holds a tile
    // 2000 × 2000 pixels are more than the whole tile pool can give up.
    EXPECT_EQ(Cache().Get(static_cast<cruiser*>(l), 2000), nullptr);
    EXPECT_EQ(Cache().Get(doc, 2000), nullptr);
    EXPECT_TRUE(alerts.empty());
    // IsDirty tells whether an entry has to be marked for rebuilding, not whether it holds a
    // picture: the failed request left an entry, so the answer is false.
    EXPECT_FALSE(Cache().IsDirty(l, 2000)) << "kept, without a picture";
    // The name picks which allocation is refused. Until TestResetAllocationFailures the picture
    // for size 32 cannot be made.
    TestSetAllocationFailure("thumbnail picture");
    EXPECT_EQ(Cache().Get(static_cast<cruiser*>(l), 32), nullptr);
    EXPECT_EQ(alerts, std::vector<short>{11});
    TestResetAllocationFailures();
    // The same object and size as the refused request, so this shows that the entry left behind
    // does not block a second try.
    PixMapHandle m = Cache().Get(static_cast<cruiser*>(l), 32);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(At(m, 10, 10), 0xFF0000u);
}

TEST_F(Thumbnails, EachSizeIsBuiltOnceAndKept) {
    Doc(40, 40);
    layer* l = add_test_layer(doc, 0x00FF0000, 0, 0xFFFF, Rect{0, 0, 40, 40});
    // An object that was never asked for has no entry and counts as dirty; a null object, at the
    // end, does not.
    EXPECT_TRUE(Cache().IsDirty(l, 32));
    PixMapHandle a = Cache().Get(l, 32);
    // Both the picture handle and the entry are compared by address: equal pointers show that the
    // second Get reused them instead of building equal ones.
    CThumbnail* at32 = Cache().Retrieve(l, 32);
    EXPECT_EQ(Cache().Get(l, 32), a);
    EXPECT_EQ(Cache().Retrieve(l, 32), at32);
    PixMapHandle b = Cache().Get(l, 64);
    EXPECT_NE(Cache().Retrieve(l, 64), at32);
    EXPECT_EQ(Columns(b), 64);
    EXPECT_EQ(Cache().Get(l, 32), a);  // the 32 one kept its own picture
    EXPECT_EQ(Columns(a), 32);
    EXPECT_FALSE(Cache().IsDirty(l, 64));
    EXPECT_FALSE(Cache().IsDirty(nullptr, 64));
}

TEST_F(Thumbnails, LayersLieOnACheckerboardAtTheirPlaceInTheDocument) {
    Doc(1000, 1000);
    layer* clear = add_test_layer(doc, 0xFF000000, 0, 0xFFFF, Rect{0, 0, 1000, 1000});
    // Half opacity, and the lower right quarter of the document: at size 32 the layer starts at
    // row and column 16.
    layer* red = add_test_layer(doc, 0x00FF0000, 0, 0x8000, Rect{500, 500, 1000, 1000});
    PixMapHandle m = Cache().Get(clear, 32);
    ASSERT_NE(m, nullptr);
    // The squares are 4 pixels wide: a pixel is white when its row square and column square differ
    // in parity. Row 20, column 0 has squares 5 and 0 and is white; row 0, column 0 is grey.
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c)
            ASSERT_EQ(At(m, r, c), ((r >> 2) & 1) != ((c >> 2) & 1) ? kWhite : kGrey) << r << "," << c;
    // Only the layer's own pixels, at full opacity; its rows and columns elsewhere are checkered.
    m = Cache().Get(red, 32);
    EXPECT_EQ(At(m, 20, 20), 0xFF0000u);
    EXPECT_EQ(At(m, 0, 0), kGrey);
    EXPECT_EQ(At(m, 20, 0), kWhite);
    // The canvas as a layer is its background alone; as the document, everything composited.
    EXPECT_EQ(At(Cache().Get(static_cast<cruiser*>(doc), 32), 20, 20), 0x336699u);
    // Half red over the blue background must be neither of the two colours, which shows that the
    // composite does honour the opacity the layer's own thumbnail leaves out.
    const UInt32 shown = At(Cache().Get(doc, 32), 20, 20);
    EXPECT_NE(shown, 0x336699u);
    EXPECT_NE(shown, 0xFF0000u);
    // A group has no thumbnail.
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("g"));
    doc->AppendChild(g);
    EXPECT_EQ(Cache().Get(static_cast<cruiser*>(g), 32), nullptr);
}

TEST_F(Thumbnails, MasksAreGreyLevelsOfTheirValues) {
    Doc(64, 64);
    layer* l = add_test_layer(doc, 0x00FF0000, 0, 0xFFFF, Rect{0, 0, 64, 64});
    user_mask* channel = new_user_mask(doc, doc, nullptr);
    ASSERT_NE(channel, nullptr);
    // Just the left 32 of 64 columns are written. Size 64 maps pixels one to one, so column 10
    // shows 200, which is 0xC8 in each colour byte, and column 50 stays 0.
    std::vector<UInt8> values(32, 200);
    for (short y = 0; y < 64; ++y) RIP_pb_put_mask_packed(channel->pixels, y, 0, 32, values.data());
    PixMapHandle m = Cache().Get(channel, 64);
    EXPECT_EQ(At(m, 10, 10), 0xC8C8C8u);
    EXPECT_EQ(At(m, 10, 50), 0u);
    // The mask is filled evenly with 90, which is 0x5A.
    ASSERT_TRUE(initialize_layer_mask(l, l->bounds, Rect{0, 0, 64, 64}, 90));
    m = Cache().Get(l->mask, 64);
    EXPECT_EQ(At(m, 30, 30), 0x5A5A5Au);
    // Flipping the mask keeps the object but not its thumbnail.
    ASSERT_TRUE(l->mask->FlipVertical(32));
    EXPECT_EQ(Cache().Retrieve(l->mask, 64), nullptr);
}

// The thumbnails of colours are shown as the display shows the document; mask thumbnails keep
// their grey levels.
TEST_F(Thumbnails, ColourThumbnailsGoThroughTheDisplaysRowsAndMasksDoNot) {
    Doc(64, 64, 0x00336699);
    user_mask* channel = new_user_mask(doc, doc, nullptr);
    ASSERT_NE(channel, nullptr);
    std::vector<UInt8> values(64, 200);
    for (short y = 0; y < 64; ++y) RIP_pb_put_mask_packed(channel->pixels, y, 0, 64, values.data());
    // Static, so that the lambda can write to it without a capture.
    static canvas* shown_for = nullptr;
    // Inverting makes a pass through the hook plain to see: 0x336699 turns into 0xCC9966. A mask
    // that went through it would show 0x373737 instead of 0xC8C8C8.
    thumbnail_display_rows = [](canvas* d, UInt32* p, long n) {
        shown_for = d;
        for (long i = 0; i < n; ++i) p[i] ^= 0x00FFFFFF;
    };
    EXPECT_EQ(At(Cache().Get(doc, 32), 5, 5), 0x336699u ^ 0xFFFFFFu);
    EXPECT_EQ(shown_for, doc);
    EXPECT_EQ(At(Cache().Get(channel, 32), 5, 5), 0xC8C8C8u);
    // The hook is global and the fixture does not clear it, so later tests would get inverted
    // colours without this.
    thumbnail_display_rows = nullptr;
}

// Stand-ins for the vector renderers: each paints its span in one colour and notes the
// opacity and method bits it was given.
struct Drawn {
    int calls = 0;
    UInt16 opacity = 0;
    UInt32 flags = 0;
    // The starting opacity and method differ from the expected 1.0 and 0, so a renderer that never
    // ran cannot pass.
    float text_opacity = 0;
    short text_method = -1;
};
Drawn shape_drawn, text_drawn;

TEST_F(Thumbnails, ShapesAndTextDrawThroughTheRenderersAtFullOpacity) {
    Doc(100, 100);
    CompositeServices cs{};
    // The renderer notes opacity and flags while it is being called, because the shape is expected
    // to have its own values again once Get returns.
    cs.render_shape = [](shape* s, UInt32* dest, short, short, short, short, const Rect& clip,
                         bool stroke, bool) {
        ++shape_drawn.calls;
        shape_drawn.opacity = stroke ? s->stroke_opacity : s->fill_opacity;
        shape_drawn.flags = s->flags;
        for (short i = clip.left; i < clip.right; ++i) dest[i] = stroke ? 0x0000FF : 0x00FF00;
    };
    cs.render_text = [](CText* t, UInt32* dest, short, short, short, short, const Rect& clip, bool) {
        ++text_drawn.calls;
        text_drawn.text_opacity = t->GetOpacity();
        text_drawn.text_method = t->GetCompositeMethod();
        for (short i = clip.left; i < clip.right; ++i) dest[i] = 0xFF00FF;
    };
    install_composite_services(&cs);
    auto* s = new shape;
    s->kind = kCruiserShape;
    s->bounds = Rect{0, 0, 50, 100};
    // The method bits are the six from bit 20 on. A method of 7 and a quarter opacity are set so
    // that the test can tell both neutral drawing and the later restoring.
    s->flags = kShapeFilled | (7u << 20);
    s->fill_opacity = 0x4000;
    doc->AppendChild(s);
    // At half scale the shape covers rows 0 to 24 and the text below rows 25 to 49.
    PixMapHandle m = Cache().Get(static_cast<cruiser*>(s), 50);
    EXPECT_EQ(At(m, 5, 25), 0x00FF00u);
    EXPECT_EQ(At(m, 40, 25), kGrey);  // below the shape's bounds
    EXPECT_EQ(shape_drawn.opacity, 0xFFFF);
    EXPECT_EQ(shape_drawn.flags & (0x3Fu << 20), 0u);
    EXPECT_EQ(s->fill_opacity, 0x4000);  // restored
    EXPECT_EQ(s->flags, kShapeFilled | (7u << 20));

    auto* t = new text_cruiser;
    t->kind = kCruiserText;
    t->bounds = Rect{50, 0, 100, 100};
    t->text = new CText;
    t->text->SetOpacity(0.25f);
    t->text->SetCompositeMethod(5);
    doc->AppendChild(t);
    m = Cache().Get(static_cast<cruiser*>(t), 50);
    EXPECT_EQ(At(m, 40, 25), 0xFF00FFu);
    // Column 28 rather than 25, because row 5 lies in an odd square and needs an odd column square
    // to be grey: 28 / 4 is 7, 25 / 4 is 6.
    EXPECT_EQ(At(m, 5, 28), kGrey);
    EXPECT_GT(text_drawn.calls, 0);
    EXPECT_EQ(text_drawn.text_opacity, 1.0f);
    EXPECT_EQ(text_drawn.text_method, 0);
    EXPECT_EQ(t->text->GetOpacity(), 0.25f);  // restored
    EXPECT_EQ(t->text->GetCompositeMethod(), 5);
    // The text object is made by the test and freed by it. The cruiser stays in the document, so
    // its pointer must not be left dangling.
    delete t->text;
    t->text = nullptr;
}

TEST_F(Thumbnails, TheChangedFlagDirtiesWhatTheSelectedEntryNames) {
    Doc(32, 32);
    layer* top = add_test_layer(doc, 0x00FF0000, 0, 0xFFFF, Rect{0, 0, 32, 32});
    cruiser_group* group = make_empty_cruiser_group(nullptr, TKVStringUTF8("g"));
    group->group_open = 1;
    doc->AppendChild(group);
    layer* inner = make_test_layer(0x0000FF00, 0, 0xFFFF, Rect{0, 0, 32, 32});
    group->AppendChild(inner);
    user_mask* channel = new_user_mask(doc, doc, nullptr);
    ASSERT_TRUE(initialize_layer_mask(top, top->bounds, Rect{0, 0, 32, 32}, 255));
    // Puts an entry in the cache for each object tested, since every case drops some of them;
    // without a refill a later case would find entries dirty from an earlier one.
    auto fill = [&] {
        Cache().Get(doc, 32);
        Cache().Get(static_cast<cruiser*>(top), 32);
        Cache().Get(static_cast<cruiser*>(inner), 32);
        Cache().Get(static_cast<cruiser*>(doc), 32);
        Cache().Get(channel, 32);
        Cache().Get(top->mask, 32);
    };
    // These live on the stack while the document points at them, so selected_mask must be null
    // again before the test ends.
    mask_entry channel_entry, mask_entry_of_top;
    channel_entry.kind = kMaskCanvasChannel;
    channel_entry.mask = channel;
    mask_entry_of_top.kind = kMaskLayerMask;
    mask_entry_of_top.mask = top->mask;
    mask_entry_of_top.layer = top;
    struct Case {
        mask_entry* selected;
        cruiser* active;
        const void* dirtied;
    };
    // A selected mask entry wins over the active layer, then the active layer counts, and with
    // neither it is the canvas itself. The third member is the one object whose entry may become
    // dirty.
    for (const Case& k : {Case{&channel_entry, top, channel}, Case{&mask_entry_of_top, top, top->mask},
                          Case{nullptr, nullptr, doc}, Case{nullptr, inner, inner}}) {
        fill();
        doc->selected_mask = k.selected;
        doc->floating_picture = k.active;
        CChangesBool::m_MainLoopChange = false;
        // The assignment itself does the work: it raises the main loop flag and drops the
        // thumbnails, so the selection has to be set up before it.
        doc->changed = true;
        EXPECT_TRUE(CChangesBool::m_MainLoopChange);
        EXPECT_EQ(Cache().RetrieveCombined(32), nullptr) << "the whole document always goes";
        for (const void* o : {static_cast<const void*>(doc), static_cast<const void*>(top), static_cast<const void*>(inner),
                              static_cast<const void*>(channel), static_cast<const void*>(top->mask)})
            EXPECT_EQ(Cache().IsDirty(o, 32), o == k.dirtied) << k.dirtied << " " << o;
    }
    // An inner layer marked selected under an unselected active layer goes too, with its cached
    // masked rendering.
    fill();
    doc->selected_mask = nullptr;
    doc->floating_picture = top;
    // The active layer is top, so inner can be reached just through its own selected mark.
    // cache_dirty is cleared first to show that the assignment sets it.
    inner->selected = 1;
    inner->cache_dirty = 0;
    doc->changed = true;
    EXPECT_TRUE(Cache().IsDirty(inner, 32));
    EXPECT_EQ(inner->cache_dirty, 1);
    // Setting it false changes nothing.
    fill();
    doc->changed = false;
    EXPECT_FALSE(Cache().IsDirty(top, 32));
    EXPECT_NE(Cache().RetrieveCombined(32), nullptr);
    doc->floating_picture = nullptr;
}

TEST_F(Thumbnails, ADisposedObjectLeavesNothingForANewOneAtItsAddress) {
    Doc(32, 32);
    layer* l = add_test_layer(doc, 0x00FF0000, 0, 0xFFFF, Rect{0, 0, 32, 32});
    user_mask* channel = new_user_mask(doc, doc, nullptr);
    Cache().Get(static_cast<cruiser*>(l), 32);
    Cache().Get(channel, 32);
    // Entries are looked up by address. The old addresses serve as keys only and are not read
    // through after the objects are gone.
    const void* old_layer = l;
    const void* old_channel = channel;
    // Taken out of the document's list first, so the list does not keep a link to a freed layer.
    remqueue(&l->link);
    dispose_picture_scrap(l);
    delete_user_mask(doc, channel);
    EXPECT_EQ(Cache().Retrieve(old_layer, 32), nullptr);
    EXPECT_EQ(Cache().Retrieve(old_channel, 32), nullptr);
    // Undo and redo drop everything.
    Cache().Get(doc, 32);
    Cache().Get(static_cast<cruiser*>(doc), 32);
    document_services().empty_thumbnails(doc);
    EXPECT_TRUE(Cache().IsDirty(doc, 32));
    EXPECT_EQ(Cache().RetrieveCombined(32), nullptr);
    EXPECT_TRUE(CChangesBool::m_MainLoopChange);
}

}  // namespace
