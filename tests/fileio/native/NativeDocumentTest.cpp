// Whole documents through the native file: a document holding every kind of item is written,
// read back equal plane for plane and field for field, and written again to the same bytes;
// older and damaged files read as they must.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SetUpFault.h"
#include "SmallFileSystem.h"
#include "brushes/wet/WetLayers.h"
#include "core/files/KVFile.h"
#include "document/DocumentFixture.h"
#include "document/layers/CruiserIterator.h"
#include "editing/resample/MipServices.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/shapes/PackedShape.h"
#include "editing/shapes/ShapePoints.h"
#include "editing/text/CText.h"
#include "editing/text/TextFonts.h"
#include "editing/transform/ReferenceLayers.h"
#include "effects/distort/Warps.h"
#include "fileio/native/DocumentRecords.h"
#include "fileio/native/NativeDocument.h"
#include "fileio/native/OutputFiles.h"
#include "fileio/native/RiffCodec.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDRects.h"
#include "platform/frameworks/ZoziruvaLighting.h"
#include "tests/support/platform/TempFolder.h"
#include "plugins/host/PluginFloater.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"
#include "tests/effects/EffectLayers.h"
#include "tests/support/plugins/PluginTesting.h"

namespace {

std::stringstream new_stream() {
    return std::stringstream(std::ios::in | std::ios::out | std::ios::binary);
}

UInt32 pattern(int y, int x, UInt32 seed) {
    return (UInt32(y * 7 + x * 13) * 2654435761u ^ seed) & 0x00FFFFFFu;
}

int channels_of_count(picture* p) {
    int n = 0;
    for (queue* q = p->masks.next; q && q != &p->masks; q = q->next) ++n;
    return n;
}

bool same(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

std::vector<cruiser*> items_of(canvas* doc) {
    std::vector<cruiser*> out;
    CruiserIterator it(&doc->children, true, true);
    while (cruiser* c = it.next_item()) out.push_back(c);
    return out;
}

class NativeDocument : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InstallRecorder();
        DocumentServices s = document_services();
        install_native_document_services(s);
        install_selection_document_services(s);
        install_wet_media_document_services(s);
        install_text_document_services(s);
        install_document_services(&s);
    }
    void TearDown() override {
        for (canvas* c : made) dispose_picture(c);
        DocumentTest::TearDown();
    }

    canvas* Keep(canvas* c) {
        if (c) made.push_back(c);
        return c;
    }

    static void Fill(picture_database& db, const Rect& r, short row0, short col0, UInt32 seed) {
        for (int y = 0; y < r.bottom - r.top; ++y)
            for (int x = 0; x < r.right - r.left; ++x)
                Put(db, row0 + y, col0 + x, pattern(y, x, seed) | 0xFF000000u);
    }

    layer* Image(canvas* doc, const Rect& r, UInt32 seed, const char* name) {
        layer* l = make_floating_picture(doc, &r, 0xFF000000);
        l->bounds = r;
        l->origin_h = short(r.left - l->data_left);
        l->origin_v = short(r.top - l->data_top);
        l->opacity = 0x8001;
        l->composite_method = 3;
        l->name.FromCPtr(name);
        Fill(l->pd, r, l->data_top, l->data_left, seed);
        return l;
    }

    // Every kind of item: channels and depth on the document; an image layer with a channel,
    // a layer mask and a note; a group holding an image layer; a liquid-ink layer; a shape; a
    // text layer kept as bytes; the topmost item with a layer mask, and a current layer.
    canvas* Rich() {
        canvas* doc = Keep(Current(24, 40, 0xFFFFFFFF));
        doc->resolution = 150.5f;
        Fill(doc->pd, doc->bounds, 0, 0, 0x123456);
        user_mask* ch = new_user_mask(doc, doc, nullptr);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x) {
                UInt8 v = UInt8(x * 6 + y);
                RIP_pb_put_mask_packed(ch->pixels, short(y), short(x), 1, &v);
            }
        ch->visible = 1;
        ch->view_masked = 1;
        ch->color = 0xFF00FF00u;
        ch->name.FromCPtr("Stencil");
        picture_database::new_database(doc->fd, doc, 40, 24, 0, 0, true, 0, 4294967295.0);
        doc->digital_wet = new DigitalWet(doc, 153, true);
        Fill(doc->fd, doc->bounds, 0, 0, 0x4242);
        doc->digital_wet->m_wetRect = Rect{2, 2, 20, 30};
        doc->digital_wet->m_allDry = false;
        create_impasto_db(doc);
        Fill(doc->dd, doc->bounds, 0, 0, 0x777);

        layer* a = Image(doc, Rect{2, 3, 14, 20}, 0xABCDEF, "Sky");
        a->note.FromCPtr("painted first");
        a->feather = 5;
        a->feather_set = 1;
        a->layer_flags[kLayerOwnMaskUsed] = 1;
        a->selection_flags[kSelDrawModeOn] = 1;
        new_user_mask(doc, a, nullptr);
        initialize_layer_mask(a, Rect{1, 1, 9, 12}, doc->bounds, 0x40);
        UInt8 v = 0xC8;
        RIP_pb_put_mask_packed(a->mask->pixels, 3, 4, 1, &v);
        // A path of the layer's own.
        const BPoint tri[3] = {{4 << 16, 3 << 16}, {12 << 16, 3 << 16}, {4 << 16, 9 << 16}};
        frisket* path = make_polygon_frisket(tri, 3);
        if (!a->friskets.next) initqueue(&a->friskets);
        insqueue(a->friskets.previous, &path->link);
        doc->AppendChild(a);

        cruiser_group* g = make_empty_cruiser_group(nullptr, "Folder");
        g->note.FromCPtr("group note");
        g->flags |= kGroupClipped | kCruiserCentreShown;  // marks plug-in art sets
        doc->AppendChild(g);
        layer* inner = Image(doc, Rect{-5, 30, 10, 48}, 0x55AA55, "Inside");
        inner->layer_flags[kLayerOwnMaskInverted] = 1;
        inner->selection_flags[kSelDrawModeInside] = 1;
        g->AppendChild(inner);
        g->bounds = inner->bounds;  // what a read gives a group: its contents' rectangle

        liquid_ink_layer* ink = liquid_ink_layer::Create(doc, &doc->bounds);
        ink->bounds = doc->bounds;
        ink->name.FromCPtr("Ink");
        ink->li_reals[2] = 0.75f;
        ink->li_word = 99;
        Fill(ink->pd, doc->bounds, ink->data_top, ink->data_left, 0x999);
        doc->AppendChild(ink);

        shape* s = allocate_shape(kShapeDrawn, 0);
        allocate_shape_points(s, 3);
        shape_points(s)[1].reserved[0] = 17;
        refresh_closing_record(s);
        s->name.FromCPtr("Outline");
        s->bounds = Rect{1, 1, 5, 5};
        s->fill_color = 0x00112233;
        s->flags |= kShapeGuide;
        doc->AppendChild(s);

        text_cruiser* t = new_text(Fixed(3 << 16), Fixed(5 << 16), doc, &doc->transforms);
        t->text->ChangeText("Hi\r\xC3\xA9");
        t->text->SetShadowMethod(1);
        t->text->SetShadowOffset(Vector2D(2.5f, -1.25f));
        t->text->SetPointSize(9);
        t->text->SetAngle(0.5f);
        t->text->SetOpacity(0.75f);
        t->text->UpdateFloaterBounds();
        update_text_layer_name(t);
        t->name.FromCPtr("Greeting");  // renamed: no longer the text's own words
        doc->AppendChild(t);
        // The lighting as the lighting controls leave it.
        doc->impasto_map = new emap_impasto;
        doc->impasto_map->amount = 55;
        doc->impasto_map->light_count = 2;
        doc->impasto_map->exposure = 1.5f;

        layer* top = Image(doc, Rect{0, 0, 6, 6}, 0x31337, "Top");
        initialize_layer_mask(top, Rect{0, 0, 6, 6}, doc->bounds, 0xFF);
        doc->AppendChild(top);
        set_floating_picture(doc, inner);
        return doc;
    }

    std::string Write(canvas* doc) {
        auto s = new_stream();
        EXPECT_EQ(write_RIFF(&s, doc, true, false), 0) << (calls.alerts.empty() ? -1 : calls.alerts.back());
        return s.str();
    }
    canvas* Read(const std::string& bytes) {
        std::stringstream s(bytes, std::ios::in | std::ios::out | std::ios::binary);
        return Keep(open_RIFF(s, "read", false, true, false, false, false, false, false));
    }

    static void ExpectSamePlane(picture_database& a, short ar, short ac, picture_database& b,
                                short br, short bc, short rows, short width) {
        ASSERT_EQ(a.valid(), b.valid());
        if (!a.valid()) return;
        for (short y = 0; y < rows; ++y)
            for (short x = 0; x < width; ++x)
                ASSERT_EQ(Get(a, ar + y, ac + x), Get(b, br + y, bc + x)) << y << "," << x;
    }
    static void ExpectSameMaskPlane(picture_database& a, picture_database& b, short rows,
                                    short width) {
        for (short y = 0; y < rows; ++y) {
            std::vector<UInt8> ra(static_cast<size_t>(width)), rb(static_cast<size_t>(width));
            RIP_pb_get_mask_packed(a, y, 0, width, ra.data(), false);
            RIP_pb_get_mask_packed(b, y, 0, width, rb.data(), false);
            ASSERT_EQ(ra, rb) << y;
        }
    }

    std::vector<canvas*> made;
    TextFonts fonts;
};

TEST_F(NativeDocument, EveryItemReadsBackEqualAndWritesAgainByteForByte) {
    canvas* doc = Rich();
    const std::string first = Write(doc);
    canvas* back = Read(first);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(calls.alerts.empty());
    EXPECT_EQ(back->height, 24);
    EXPECT_EQ(back->width, 40);
    EXPECT_FLOAT_EQ(back->resolution, 150.5f);
    ExpectSamePlane(doc->pd, 0, 0, back->pd, 0, 0, 24, 40);
    ExpectSamePlane(doc->dd, 0, 0, back->dd, 0, 0, 24, 40);
    ASSERT_NE(back->digital_wet, nullptr);
    EXPECT_TRUE(same(*back->digital_wet->GetWetRect(), Rect{2, 2, 20, 30}));
    EXPECT_FALSE(back->digital_wet->AllDry());
    ExpectSamePlane(doc->fd, 0, 0, back->fd, 0, 0, 24, 40);
    ASSERT_EQ(channels_of_count(back), 1);
    auto* ch = reinterpret_cast<user_mask*>(back->masks.next);
    EXPECT_EQ(std::string(ch->name), "Stencil");
    EXPECT_EQ(ch->visible, 1);
    EXPECT_EQ(ch->view_masked, 1);
    EXPECT_EQ(ch->color, 0xFF00FF00u);
    ExpectSameMaskPlane(reinterpret_cast<user_mask*>(doc->masks.next)->pixels, ch->pixels, 24, 40);

    const auto was = items_of(doc), is = items_of(back);
    ASSERT_EQ(was.size(), is.size());
    for (size_t i = 0; i < was.size(); ++i) {
        SCOPED_TRACE(std::string(was[i]->name));
        EXPECT_EQ(is[i]->kind, was[i]->kind);
        EXPECT_EQ(is[i]->nest_level, was[i]->nest_level);
        EXPECT_EQ(std::string(is[i]->name), std::string(was[i]->name));
        EXPECT_EQ(std::string(is[i]->note), std::string(was[i]->note));
        EXPECT_EQ(is[i]->flags, was[i]->flags);
        ASSERT_EQ(is[i]->mask != nullptr, was[i]->mask != nullptr);
        if (was[i]->mask) {
            const Rect r = was[i]->mask->GetFullRect();
            EXPECT_TRUE(same(is[i]->mask->GetFullRect(), r));
            EXPECT_EQ(is[i]->mask->outside_value, was[i]->mask->outside_value);
            ExpectSameMaskPlane(was[i]->mask->pixels, is[i]->mask->pixels, short(r.bottom - r.top),
                                short(r.right - r.left));
        }
        if (was[i]->kind == kCruiserPicture || was[i]->kind == kCruiserLiquidInk) {
            auto* a = static_cast<layer*>(was[i]);
            auto* b = static_cast<layer*>(is[i]);
            EXPECT_TRUE(same(b->bounds, a->bounds));
            EXPECT_EQ(b->opacity, a->opacity);
            EXPECT_EQ(b->composite_method, a->composite_method);
            EXPECT_EQ(b->feather, a->feather);
            // The own-mask switches decide how the layer composites; the frisket ones how it paints.
            EXPECT_EQ(b->layer_flags[kLayerOwnMaskUsed], a->layer_flags[kLayerOwnMaskUsed]);
            EXPECT_EQ(b->layer_flags[kLayerOwnMaskInverted], a->layer_flags[kLayerOwnMaskInverted]);
            EXPECT_EQ(b->selection_flags[kSelDrawModeOn], a->selection_flags[kSelDrawModeOn]);
            EXPECT_EQ(b->selection_flags[kSelDrawModeInside], a->selection_flags[kSelDrawModeInside]);
            const short rows = short(a->bounds.bottom - a->bounds.top);
            const short width = short(a->bounds.right - a->bounds.left);
            ExpectSamePlane(a->pd, short(a->bounds.top - a->origin_v),
                            short(a->bounds.left - a->origin_h), b->pd,
                            short(b->bounds.top - b->origin_v), short(b->bounds.left - b->origin_h),
                            rows, width);
            EXPECT_EQ(channels_of_count(b), channels_of_count(a));
        }
    }
    EXPECT_EQ(static_cast<liquid_ink_layer*>(is[3])->li_reals[2], 0.75f);
    EXPECT_EQ(static_cast<liquid_ink_layer*>(is[3])->li_word, 99);
    ASSERT_EQ(is[5]->kind, kCruiserText);
    CText* text = static_cast<text_cruiser*>(is[5])->text;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "Hi\r\xC3\xA9");
    EXPECT_EQ(text->GetShadowMethod(), 1);
    EXPECT_FLOAT_EQ(text->GetPointSize(), 9);
    EXPECT_FLOAT_EQ(text->GetAngle(), 0.5f);
    EXPECT_FLOAT_EQ(text->GetOpacity(), 0.75f);
    Vector2D centre, offset;
    text->GetCenter(centre);
    text->GetShadowOffset(offset);
    EXPECT_EQ(centre.x, 3);
    EXPECT_EQ(centre.y, 5);
    EXPECT_EQ(offset.x, 2.5f);
    EXPECT_EQ(offset.y, -1.25f);
    const Rect b = is[5]->bounds, w = items_of(doc)[5]->bounds;
    EXPECT_TRUE(same(b, w)) << b.top << " " << b.left << " " << b.bottom << " " << b.right << " / "
                            << w.top << " " << w.left << " " << w.bottom << " " << w.right;
    EXPECT_EQ(static_cast<shape*>(is[4])->fill_color, 0x00112233u);
    EXPECT_EQ(shape_points(static_cast<shape*>(is[4]))[1].reserved[0], 17);
    EXPECT_EQ(std::string(is[5]->name), "Greeting");
    // The layer's path, the lighting now.
    auto* sky = static_cast<layer*>(is[0]);
    auto* sky_was = static_cast<layer*>(was[0]);
    ASSERT_TRUE(sky->friskets.next && !emptyqueue(&sky->friskets));
    EXPECT_EQ(countqueue(&sky->friskets), 1);
    const Bounds pa = frisket_of(sky_was->friskets.next)->bounds, pb = frisket_of(sky->friskets.next)->bounds;
    EXPECT_EQ(std::vector<SInt32>({pb.min_x, pb.min_y, pb.max_x, pb.max_y}),
              std::vector<SInt32>({pa.min_x, pa.min_y, pa.max_x, pa.max_y}));
    ASSERT_NE(back->impasto_map, nullptr);
    EXPECT_EQ(back->impasto_map->amount, 55);
    EXPECT_EQ(back->impasto_map->light_count, 2);
    EXPECT_FLOAT_EQ(back->impasto_map->exposure, 1.5f);
    EXPECT_EQ(back->floating_picture, is[2]);  // the layer inside the group
    EXPECT_EQ(std::string(is[2]->name), "Inside");

    EXPECT_EQ(Write(back), first);
}

// A reference layer keeps its source and transform through the file: the source is the block
// after the layer's, outside the tree, and the layer's own mask the block after that.
TEST_F(NativeDocument, AReferenceLayerComesBackWithItsSourceTransformAndMask) {
    canvas* doc = Keep(Current(20, 24, 0xFFFFFFFF));
    layer* source = Image(doc, Rect{1, 2, 4, 6}, 0x5150, "Photo");
    ref_trans t{};
    constexpr SInt32 kOne = 65536;
    t.v[kRefSourceX] = 2 * kOne;
    t.v[kRefSourceY] = 1 * kOne;
    t.v[kRefForwardsXX] = 2 * kOne;
    t.v[kRefForwardsYY] = kOne;
    t.v[kRefBackwardsXX] = kOne / 2;
    t.v[kRefBackwardsYY] = kOne;
    t.v[kRefDestX] = 3 * kOne;
    t.v[kRefDestY] = 2 * kOne;
    layer* ref = create_reference(source, nullptr, t, true, false);
    ASSERT_NE(ref, nullptr);
    ref->name.FromCPtr("Placed");
    ref_render_quality(*ref) = kRenderInterpolated;
    initialize_layer_mask(ref, ref->bounds, doc->bounds, 0x80);
    doc->AppendChild(ref);
    doc->AppendChild(Image(doc, Rect{0, 0, 5, 5}, 0x77, "After"));

    const std::string first = Write(doc);
    canvas* back = Read(first);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(calls.alerts.empty());
    const auto is = items_of(back);
    ASSERT_EQ(is.size(), 2u);  // the source is no item of the tree
    auto* got = static_cast<layer*>(is[0]);
    EXPECT_EQ(std::string(got->name), "Placed");
    EXPECT_EQ(std::string(is[1]->name), "After");
    ASSERT_EQ(got->ref_kind, kRefPicture);
    ASSERT_NE(got->ref_picture, nullptr);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(got->ref_transform.v[i], t.v[i]) << i;
    EXPECT_EQ(ref_retain_mask(*got), 1);
    EXPECT_EQ(ref_render_quality(*got), kRenderInterpolated);
    EXPECT_EQ(got->ref_picture->use_count, 1);
    EXPECT_TRUE(same(got->ref_picture->bounds, source->bounds));
    ExpectSamePlane(source->pd, short(1 - source->origin_v), short(2 - source->origin_h),
                    got->ref_picture->pd, short(1 - got->ref_picture->origin_v),
                    short(2 - got->ref_picture->origin_h), 3, 4);
    ASSERT_NE(got->mask, nullptr);  // the mask block after the source is the layer's
    EXPECT_EQ(got->mask->outside_value, 0x80);
    EXPECT_EQ(is[1]->mask, nullptr);
    EXPECT_TRUE(Write(back) == first);
    EXPECT_TRUE(render_reference(got));  // renders from the source read back
}

TEST_F(NativeDocument, DuplicateIsEqual) {
    canvas* doc = Rich();
    canvas* copy = Keep(doc->duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Write(copy), Write(doc));
}

TEST_F(NativeDocument, LastBlockLengthIsZeroAndTopmostMaskIsItsOwnBlock) {
    canvas* doc = Rich();
    const std::string f = Write(doc);
    // Walk the blocks by their lengths: the last is the topmost layer's mask.
    size_t at = 0, blocks = 0;
    UInt16 flags = 0;
    for (;;) {
        ASSERT_LE(at + 64, f.size());
        const auto* h = reinterpret_cast<const UInt8*>(f.data() + at);
        flags = ReadBigEndian16(h + 8);
        ++blocks;
        const UInt32 length = ReadBigEndian32(h + 56);
        if (length == 0) break;
        at += length;
    }
    EXPECT_EQ(blocks, 1 + 7 + 2u);  // document, seven items, two layer masks
    EXPECT_TRUE(flags & kRiffLayerMask);
}

// A swirl over a small layer's whole plane moves its content past the layer's bounds: written
// and read back, the layer has every pixel of it where it was, and nothing else.
TEST_F(NativeDocument, ContentAnEffectMovedPastALayersBoundsComesBackFromTheFile) {
    InstallMipServices();
    canvas* doc = Keep(Current(40, 48, 0xFFFFFFFF));
    const Rect area{14, 12, 26, 30};
    layer* l = add_coloured_clear_layer(doc, area);
    ASSERT_NE(l, nullptr);
    refl_functype = kWarpSwirl, refl_pow = 0, refl_angle_factor = 4;
    perform_scaling(true);
    RemoveMipServices();
    // A layer's pixel at a document place; wholly transparent past its plane.
    auto at = [](layer* of, int y, int x) {
        const int v = y - of->origin_v, h = x - of->origin_h;
        if (v < 0 || h < 0 || v >= of->height || h >= of->width) return 0xFF000000u;
        return Get(of->pd, v, h);
    };
    canvas* back = Read(Write(doc));
    ASSERT_NE(back, nullptr);
    const std::vector<cruiser*> items = items_of(back);
    ASSERT_EQ(items.size(), 1u);
    auto* read = dynamic_cast<layer*>(items[0]);
    ASSERT_NE(read, nullptr);
    int content = 0, past = 0;
    for (int y = l->origin_v; y < l->origin_v + l->height; ++y)
        for (int x = l->origin_h; x < l->origin_h + l->width; ++x) {
            const UInt32 ran = at(l, y, x), kept = at(read, y, x);
            const bool shown = (ran >> 24) != 0xFF;
            content += shown;
            past += shown && !PtInRect(Point{short(y), short(x)}, &area);
            if (shown || (kept >> 24) != 0xFF) ASSERT_EQ(kept, ran) << y << "," << x;
        }
    EXPECT_GT(past, 0) << "the swirl moved content past the bounds it had";
    EXPECT_GT(content, 0);
}

// Saving replaces the document's file only once everything is written, and what it wrote
// reads back.
TEST_F(NativeDocument, SavingWritesTheDocumentsOwnFile) {
    TestTempFolder tmp;
    canvas* doc = Rich();
    doc->setFullPathPOSIX(TKVStringUTF8(tmp / "picture.rif"));
    std::ofstream(tmp / "picture.rif") << "old";
    ASSERT_EQ(save_data(doc, true), 0);
    std::ifstream f(tmp / "picture.rif", std::ios::binary);
    std::stringstream saved;
    saved << f.rdbuf();
    canvas* back = Read(saved.str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(items_of(back).size(), items_of(doc).size());
    ExpectSamePlane(doc->pd, 0, 0, back->pd, 0, 0, 24, 40);
}

// Saving over a document file of its own type on a disk that fills midway: the save fails with
// the old file as it was, and says so once, not in two alerts in a row.
TEST_F(NativeDocument, ASaveOverItsOwnFileThatFailsMidwayShowsOneAlert) {
    TestTempFolder tmp;
    SmallFileSystem volume(tmp.path(), "size=64k,mode=0755");
    if (!volume.mounted()) SKIP_OR_FAIL_UNDER_CI(volume.why());
    const std::string path = volume.path() + "/picture.rif";
    std::ofstream(path) << "old";
    {
        TKVFile* f = nullptr;
        TKVFile::Create(&f);
        f->SetWithFullPathName(TKVStringUTF8(path), false);
        APIFileInfo info;
        f->GetFileInfo(info);
        info.fType = FOUR_CHAR_CODE("RIFF");
        info.fCreator = kLumivarCreator;
        info.fModificationTime = TKVSystemTime{};
        ASSERT_EQ(f->SetFileInfo(info), 0);
        f->Release();
    }
    // The room seems enough before writing; the writer finds otherwise.
    set_free_space_probe([](const std::string&, UInt64& free_bytes) {
        free_bytes = UInt64(1) << 30;
        return true;
    });
    canvas* doc = Keep(Current(300, 300, 0xFF102030));
    doc->save_option = 1;  // written raw: more than the volume holds
    doc->setFullPathPOSIX(TKVStringUTF8(path));
    calls.alerts.clear();
    EXPECT_NE(save_data(doc, true), 0);
    set_free_space_probe(nullptr);
    EXPECT_EQ(calls.alerts, std::vector<short>{kNativeReplacedFailedAlert});
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == "old");
}

// On a volume with little room the writer's rough estimate is lowered to what the volume
// has, so a document that compresses well still saves there; with more room the estimate
// stands and a save it does not fit is refused before anything is written.
TEST_F(NativeDocument, AlmostFullVolumeLowersTheEstimateAndRoomierOnesKeepIt) {
    static UInt64 free_room = 0;
    struct Case {
        UInt64 free;
        short side;
        bool raw;
        bool saved;
    } cases[] = {
        {400000, 600, false, true},      // estimated 480,706 bytes: lowered below the room
        {1500000, 1200, false, true},    // estimated 1,921,306
        {3000000, 1000, true, false},    // estimated 4,003,320 where 2 MB or more are free
    };
    set_free_space_probe([](const std::string&, UInt64& free_bytes) {
        free_bytes = free_room;
        return true;
    });
    for (const Case& c : cases) {
        TestTempFolder tmp;
        free_room = c.free;
        canvas* doc = Keep(Current(c.side, c.side, 0xFF102030));
        doc->save_option = c.raw ? 1 : 0;
        doc->setFullPathPOSIX(TKVStringUTF8(tmp / "picture.rif"));
        calls.alerts.clear();
        EXPECT_EQ(save_data(doc, true) == 0, c.saved) << c.free;
        EXPECT_EQ(std::filesystem::exists(tmp / "picture.rif"), c.saved) << c.free;
        EXPECT_EQ(calls.alerts, c.saved ? std::vector<short>{} : std::vector<short>{kWriteFailureAlert})
            << c.free;
    }
    set_free_space_probe(nullptr);
}

TEST_F(NativeDocument, DocumentWithoutLayersIsOneBlock) {
    canvas* doc = Keep(Current(5, 7, 0xFF102030));
    const std::string f = Write(doc);
    EXPECT_EQ(ReadBigEndian32(f.data() + 56), 0u);
    canvas* back = Read(f);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Get(back->pd, 4, 6), 0xFF102030u);
}

// A layer without bounds has nothing to keep and is left out, last or not: the block before it
// then claims no block after it, and the file reads back.
TEST_F(NativeDocument, ALayerWithoutBoundsIsLeftOutAndTheFileReads) {
    for (bool last : {true, false}) {
        SCOPED_TRACE(last ? "last" : "between");
        canvas* doc = Keep(Current(5, 7, 0xFF102030));
        const Rect r{0, 0, 3, 3};
        layer* empty = make_floating_picture(doc, &r, 0xFF00FF00);
        ASSERT_NE(empty, nullptr);
        ASSERT_LE(empty->bounds.bottom, empty->bounds.top);
        if (!last) doc->AppendChild(Image(doc, Rect{0, 0, 4, 4}, 1, "Below"));
        doc->AppendChild(empty);
        if (!last) doc->AppendChild(Image(doc, Rect{1, 1, 5, 5}, 2, "Above"));
        const std::string f = Write(doc);
        if (last) {
            EXPECT_EQ(ReadBigEndian32(f.data() + 56), 0u);
        }
        canvas* back = Read(f);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(calls.alerts.empty());
        EXPECT_EQ(items_of(back).size(), last ? 0u : 2u);
    }
}

// Older files: version below the extended one, raster layers are never containers, and a
// 53-byte ink record is converted.
TEST_F(NativeDocument, OlderVersionFilesRead) {
    canvas* doc = Keep(Current(4, 4, 0xFFFFFFFF));
    layer* a = Image(doc, Rect{0, 0, 4, 4}, 1, "A");
    doc->AppendChild(a);
    layer* b = Image(doc, Rect{0, 0, 4, 4}, 2, "B");
    doc->AppendChild(b);
    std::string f = Write(doc);
    // Mark the document block older: the second layer's stored level of 2 must not put it
    // inside the first.
    WriteBigEndian32(f.data(), UInt32(kRiffVersion));
    canvas* back = Read(f);
    ASSERT_NE(back, nullptr);
    const auto items = items_of(back);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->nest_level, 1);
    EXPECT_EQ(items[1]->nest_level, 1);
}

// A document block of an older file whose wet paint lies in chunk 1, over the rectangle its
// header names.
std::string older_wet_file(const Rect& wet, UInt32 seed) {
    const short rows = 8, width = 10;
    riff_init();
    auto s = new_stream();
    RIFF_IO_Block* b = ro_open(s, rows, width, 7, 5, false, 0);
    RIFF_Header& h = b->header;
    h.version = kRiffVersion;
    h.rows = rows;
    h.width = width;
    h.flags = UInt16(h.flags | kRiffDocument | kRiffWatercolourOrWet);
    h.format = 7;
    h.levels = kRiffLevels;
    h.mask_settings = 1.8f;
    h.resolution_int = 72;
    h.wet_rect[0] = wet.top, h.wet_rect[1] = wet.left, h.wet_rect[2] = wet.bottom, h.wet_rect[3] = wet.right;
    ro_write_header(b);
    ro_write_value_table(b);
    const std::vector<UInt32> paper(width, 0xFFF0E0D0u);
    long counts[256] = {};
    for (short y = 0; y < rows; ++y) ro_compute(b, paper.data(), counts);
    ro_write_dictionary(b, counts);
    ro_write_extended_table(b);
    ro_chunk(b, 7, 0);
    for (short y = 0; y < rows; ++y) ro_scan(b, paper.data());
    // The wet lines are of the rectangle's width: coded apart (with the block's dictionary)
    // and put in as chunk 1.
    ro_chunk(b, 7, 1);
    const short wet_rows = std::max<short>(1, short(wet.bottom - wet.top));
    const short wet_width = std::max<short>(2, short(wet.right - wet.left));
    auto lines = new_stream();
    RIFF_IO_Block* w = ro_open(lines, wet_rows, wet_width, 7, 0, false, 0);
    ro_write_header(w);
    ro_chunk(w, 7, 0);
    for (short y = 0; y < wet_rows; ++y) {
        std::vector<UInt32> paint(static_cast<size_t>(wet_width));
        for (short x = 0; x < wet_width; ++x) paint[size_t(x)] = pattern(y, x, seed) | 0x80000000u;
        ro_scan(w, paint.data());
    }
    ro_close(w, false);
    const std::string coded = lines.str().substr(kRiffHeaderSize);
    s.write(coded.data(), std::streamsize(coded.size()));
    ro_EndResources(b);
    ro_close(b, false);
    return s.str();
}

// The wet paint of an older document comes back where its rectangle says and stays wet; a
// rectangle outside the document is damage and refused.
TEST_F(NativeDocument, OlderFilesWetPaintComesBackOverItsRectangle) {
    const struct {
        Rect wet;
        bool reads;
    } cases[] = {
        {Rect{2, 3, 6, 8}, true},
        {Rect{0, 0, 8, 10}, true},
        {Rect{7, 0, 8, 10}, true},
        {Rect{2, 3, 6, 12}, false},
        {Rect{-1, 3, 6, 8}, false},
    };
    for (const auto& c : cases) {
        calls.alerts.clear();
        canvas* back = Read(older_wet_file(c.wet, 0x5151));
        ASSERT_EQ(back != nullptr, c.reads)
            << c.wet.top << "," << c.wet.right << " " << (calls.alerts.empty() ? 0 : calls.alerts.back());
        if (!c.reads) {
            EXPECT_EQ(calls.alerts, std::vector<short>{kNativeLineAlert});
            continue;
        }
        EXPECT_EQ(Get(back->pd, 7, 9), 0xFFF0E0D0u);
        ASSERT_NE(back->digital_wet, nullptr) << c.wet.top;
        EXPECT_TRUE(same(*back->digital_wet->GetWetRect(), c.wet));
        EXPECT_FALSE(back->digital_wet->AllDry());
        for (short y = c.wet.top; y < c.wet.bottom; ++y)
            for (short x = c.wet.left; x < c.wet.right; ++x)
                ASSERT_EQ(Get(back->fd, y, x), pattern(y - c.wet.top, x - c.wet.left, 0x5151) | 0x80000000u)
                    << y << "," << x;
    }
}

// The program's layer-name template, as its string list holds it.
void layer_name_template(unsigned char* out, short list, short item) {
    const char* text = list == 1 && item == 239 ? "Layer %d" : "";
    out[0] = UInt8(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
}

// Layers a file gives no name are named as New Layer names them, the template filled with the
// number past the highest the document's names carry.
TEST_F(NativeDocument, LayersWithoutNamesAreNumberedAsNewLayerNamesThem) {
    DocumentServices s = document_services();
    s.get_index_string = layer_name_template;
    install_document_services(&s);
    struct Case {
        std::vector<const char*> stored, read;
    };
    const Case cases[] = {
        {{"", ""}, {"Layer 1", "Layer 2"}},
        {{"Sky", "", ""}, {"Sky", "Layer 1", "Layer 2"}},
        {{"Layer 4", ""}, {"Layer 4", "Layer 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(c.read.begin(), c.read.end())));
        canvas* doc = Keep(Current(6, 6, 0xFFFFFFFF));
        UInt32 seed = 1;
        for (const char* name : c.stored) doc->AppendChild(Image(doc, Rect{0, 0, 4, 4}, seed++, name));
        canvas* back = Read(Write(doc));
        ASSERT_NE(back, nullptr);
        std::vector<std::string> names;
        for (cruiser* item : items_of(back)) names.push_back(std::string(item->name));
        EXPECT_EQ(names, std::vector<std::string>(c.read.begin(), c.read.end()));
    }
}

TEST_F(NativeDocument, DamagedFilesAreRefusedWithAnAlert) {
    canvas* doc = Rich();
    const std::string good = Write(doc);
    struct Case {
        const char* what;
        std::string bytes;
        short alert;
    };
    std::vector<Case> cases;
    cases.push_back({"cut in the document's rows", good.substr(0, 900), kNativeLineAlert});
    cases.push_back({"cut in a layer block", good.substr(0, good.size() - 40), kNativeLineAlert});
    std::string format = good;
    WriteBigEndian16(format.data() + 10, 3);
    cases.push_back({"unknown format", format, kNativeFormatAlert});
    std::string length = good;
    WriteBigEndian32(length.data() + 56, UInt32(good.size() + 10));
    cases.push_back({"length beyond the file", length, kNativeLineAlert});
    cases.push_back({"empty", "", kNativeLineAlert});
    // A text record whose text length runs past it: the layer is refused, not read empty.
    std::string text = good;
    const size_t record = text.find(std::string("TEXT\0\0\0\x12", 8)) + 14;
    ASSERT_LT(record, text.size());
    WriteBigEndian16(text.data() + record + 4, 2000);
    cases.push_back({"damaged text record", text, kNativeTextAlert});
    cases.push_back({"a few bytes", "some bytes", kNativeLineAlert});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.alerts.clear();
        EXPECT_EQ(Read(c.bytes), nullptr);
        ASSERT_FALSE(calls.alerts.empty());
        EXPECT_EQ(calls.alerts.front(), c.alert);
    }
}

}  // namespace

namespace {

AIErr quiet_lens(const char*, void*) { return kNoErr; }

}  // namespace

// A dynamic layer keeps its pixels, kind, flags, interest and pack data through a save and a
// read; one whose kind is not installed is kept as an image layer of its pixels, with the
// caution alert, and the rest of the document reads.
TEST_F(NativeDocument, DynamicLayersComeBackWithTheirPackedRecord) {
    reset_plugin_host_for_tests();
    static code_module module{};
    module.entry = quiet_lens;
    static AI_plugin_instance lens_kind{};
    lens_kind = AI_plugin_instance{};
    AI_plugin_instance* kind = &lens_kind;
    kind->kind = kEntryFloater;
    kind->owner = &module;
    std::memcpy(kind->identifier, "\x04lens", 5);
    insqueue(plugin_floater_pcps.previous, &kind->link);
    DocumentServices s = document_services();
    s.release_plugin = release_plugin_floater;
    s.caution_alert = s.stop_alert;
    install_document_services(&s);

    canvas* doc = Keep(Current(20, 30, 0xFFFFFFFF));
    doc->AppendChild(Image(doc, Rect{0, 0, 10, 10}, 3, "Below"));
    cruiser_plugin* l = pf_allocate();
    ASSERT_TRUE(make_plugin_floater_picture(l, 20, 30));
    l->bounds = Rect{0, 0, 20, 30};
    l->plugin_instance = kind;
    l->plugin_canvas = doc;
    l->plugin_flags = kPluginLens;
    l->interest_rect = Rect{0, 0, 20, 30};
    l->name.FromCPtr("Lens 1");
    l->plugin_data = NewHandle(5);
    std::memcpy(*l->plugin_data, "pack!", 5);
    Put(l->pd, 4, 5, 0x00123456u);
    take_plugin_hold(kind);
    ++lensCount;
    doc->AppendChild(l);
    const std::string f = Write(doc);

    canvas* back = Read(f);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(calls.alerts.empty());
    const std::vector<cruiser*> items = items_of(back);
    ASSERT_EQ(items.size(), 2u);
    auto* read = dynamic_cast<cruiser_plugin*>(items[1]);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->kind, kCruiserPlugin);
    EXPECT_EQ(read->plugin_instance, kind);
    EXPECT_EQ(read->plugin_canvas, back);
    EXPECT_EQ(read->plugin_flags, UInt32(kPluginLens));
    EXPECT_EQ(read->interest_rect.right, 30);
    EXPECT_EQ(std::string(read->name), "Lens 1");
    ASSERT_NE(read->plugin_data, nullptr);
    EXPECT_EQ(std::string(*read->plugin_data, 5), "pack!");
    EXPECT_EQ(Get(read->pd, 4, 5), 0x00123456u);
    EXPECT_EQ(lensCount, 2);
    EXPECT_EQ(module.layer_holds, 2);

    // Without the kind installed.
    remqueue(&kind->link);
    canvas* alone = Read(f);
    ASSERT_NE(alone, nullptr);
    const std::vector<cruiser*> kept = items_of(alone);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1]->kind, kCruiserPicture);
    auto* image = static_cast<layer*>(kept[1]);
    EXPECT_EQ(Get(image->pd, 4 - image->origin_v, 5 - image->origin_h), 0x00123456u);
    EXPECT_EQ(calls.alerts, std::vector<short>{565});
    EXPECT_EQ(lensCount, 2);

    // Saved in that run, it keeps its record: a run with the kind has the dynamic layer again.
    const std::string again = Write(alone);
    insqueue(plugin_floater_pcps.previous, &kind->link);
    canvas* restored = Read(again);
    ASSERT_NE(restored, nullptr);
    const std::vector<cruiser*> whole = items_of(restored);
    ASSERT_EQ(whole.size(), 2u);
    auto* dynamic = dynamic_cast<cruiser_plugin*>(whole[1]);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->kind, kCruiserPlugin);
    EXPECT_EQ(dynamic->plugin_instance, kind);
    EXPECT_EQ(dynamic->plugin_flags, UInt32(kPluginLens));
    EXPECT_EQ(dynamic->interest_rect.right, 30);
    ASSERT_NE(dynamic->plugin_data, nullptr);
    EXPECT_EQ(std::string(*dynamic->plugin_data, size_t(GetHandleSize(dynamic->plugin_data))),
              "pack!");
    EXPECT_EQ(Get(dynamic->pd, 4 - dynamic->origin_v, 5 - dynamic->origin_h), 0x00123456u);
    EXPECT_EQ(calls.alerts, std::vector<short>{565});
    remqueue(&kind->link);
    reset_plugin_host_for_tests();
    reset_plugin_floaters_for_tests();
}
