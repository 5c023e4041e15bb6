/*
 * Stores floating items (layers, groups, patterns and nozzles) in portfolio files, reads them back
 * as layers, groups or documents, and compares pixels, fields and paths. A typical test opens a
 * new container, builds a picture with generated pixels, saves it to get its address, and passes
 * that address to floating_item_instance. Other tests read the stored records directly, or copy,
 * rename and delete items and then check the container's counts. The fixture keeps what is made
 * and opened in lists, and TearDown releases it. The current document, the hose geometry and the
 * recorded alerts are static or global, so the tests set and reset them around their own use.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <vector>

#include "LumivarRIPLib/Source/Mip/Mip.h"
#include "LumivarRIPLib/Source/PictureDatabaseHandle.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "SetUpFault.h"
#include "SmallFileSystem.h"
#include "brushes/engine/ImageHoseState.h"
#include "document/DocumentFixture.h"
#include "document/compositing/Composite.h"
#include "document/layers/Grouping.h"
#include "editing/resample/MipServices.h"
#include "editing/selection/Frisket.h"
#include "materials/FloatingItems.h"
#include "materials/LibraryItems.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/Cursors.h"
#include "tests/materials/PortfolioFixture.h"

namespace {

// The sides as a vector in the order top, left, bottom, right, so that EXPECT_EQ can compare two
// rectangles and print both when they differ.
std::vector<short> R(const Rect& r) { return {r.top, r.left, r.bottom, r.right}; }

// Holds the ownership rules for the tests. An item in made is disposed at the end, so a layer that
// joins a group must leave the list first; otherwise both it and its group would be disposed. An
// open container stays in ports until Close takes it out.
class FloatingItems : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(composite_init());
        InstallMipServices();
        // Pictures free their paths through the document's services.
        DocumentServices d{};
        d.free_frisket_queue = free_frisket_queue;
        install_document_services(&d);
        // Records the alert number where a dialog would be shown, and answers 1. The lambda
        // captures nothing, so the list it fills is static and outlives a test; SetUp clears it so
        // that one test's alerts are not counted in the next.
        services.stop_alert = [](short alert) {
            alerts().push_back(alert);
            return short(1);
        };
        install_library_services(&services);
        alerts().clear();
    }
    // Releases in roughly the reverse order of SetUp: items and the document go first, then the
    // containers, and the library and mip services last, while nothing made by the test remains to
    // need them.
    void TearDown() override {
        for (cruiser* c : made) dispose_cruiser(c);
        if (doc) dispose_picture(doc);
        for (portfolio_port* p : ports) close_port_file(p);
        install_library_services(nullptr);
        RemoveMipServices();
        DocumentTest::TearDown();
    }
    static std::vector<short>& alerts() {
        static std::vector<short> a;
        return a;
    }
    // Creates the file and opens it. EXPECT lets the helper go on after a failure, so the result
    // may be null and callers must assert on it. Tests with several containers need a different
    // leaf for each, as they share one folder.
    portfolio_port* Fresh(OSType type, const char* leaf = "items") {
        const std::string path = tmp / leaf;
        EXPECT_TRUE(create_port_file(path, type));
        portfolio_port* p = open_port_file(path);
        if (p) ports.push_back(p);
        return p;
    }
    portfolio_port* Open(const std::string& path) {
        portfolio_port* p = open_port_file(path);
        if (p) ports.push_back(p);
        return p;
    }
    static Bytes FileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Takes the pointer by reference to null it, and drops it from ports so that TearDown does not
    // close it a second time. The port must be in the list: erasing the end iterator is undefined.
    void Close(portfolio_port*& p) {
        ports.erase(std::find(ports.begin(), ports.end(), p));
        close_port_file(p);
        p = nullptr;
    }
    // A layer of the document over bounds, its pixels a pattern of opaque colours.
    layer* Layer(Rect bounds, UInt32 seed) {
        layer* l = make_picture_scrap(short(bounds.bottom - bounds.top), short(bounds.right - bounds.left), 0xFF000000);
        // The origin equals the top left corner of the bounds, so row 0, column 0 of the pixel
        // buffer is the layer's first pixel. The fields below get values a round trip can tell
        // from defaults.
        l->bounds = bounds;
        l->origin_h = bounds.left;
        l->origin_v = bounds.top;
        l->opacity = 0xC000;
        l->composite_method = 3;
        l->layer_flags[kLayerOwnMaskUsed] = 1;
        l->feather_set = 1;
        l->feather = 0x30000;
        std::vector<UInt32> row(size_t(bounds.right - bounds.left));
        for (short y = 0; y < bounds.bottom - bounds.top; ++y) {
            // The seed runs on in full 32 bits while the pixel keeps the low 24, leaving the top
            // byte zero. Seed 1 becomes 0x3C88596C and is stored as 0x88596C. Equal seeds and
            // sizes give equal pixels, which the depth preview test relies on.
            for (UInt32& p : row) p = (seed = seed * 1664525u + 1013904223u) & 0x00FFFFFF;
            RIP_pb_put(l->pd, y, 0, short(row.size()), row.data());
        }
        made.push_back(l);
        return l;
    }
    // Reads the picture row by row through its bounds and origin, so two pictures compare equal
    // wherever they lie. With top 10 and origin_v 10 the first row read is buffer row 0; if the
    // bounds move and the origin moves with them, the same row is read.
    static std::vector<UInt32> Pixels(picture* p) {
        std::vector<UInt32> out;
        const short h = short(p->bounds.bottom - p->bounds.top), w = short(p->bounds.right - p->bounds.left);
        std::vector<UInt32> row(static_cast<size_t>(w));
        for (short y = 0; y < h; ++y) {
            RIP_pb_get(p->pd, short(y + p->bounds.top - p->origin_v), short(p->bounds.left - p->origin_h), w, row.data());
            out.insert(out.end(), row.begin(), row.end());
        }
        return out;
    }
    // A name of its own, for calls that take two.
    static std::array<UInt8, 256> Pascal(const std::string& s) {
        // Length byte first, then the characters, cut at 255 because the length must fit one byte.
        // The array is returned by value, so two names can live in one call until the full
        // expression ends.
        std::array<UInt8, 256> n{};
        n[0] = UInt8(std::min<size_t>(s.size(), 255));
        std::memcpy(n.data() + 1, s.data(), n[0]);
        return n;
    }
    static const UInt8* Name(const char* s) {
        // One static buffer serves every call, so a second call overwrites the first name. Use it
        // once per expression, and only for strings of at most 255 characters, as the length is
        // not cut here.
        static Str255 n;
        n[0] = UInt8(std::strlen(s));
        std::memcpy(n + 1, s, n[0]);
        return n;
    }
    // The item stored at the origin under its name.
    attr_pointer Stored(portfolio_port* port, cruiser* item, const char* name) {
        attr_pointer at;
        save_floating_item(port, item, Name(name), true, 0, 0, &at);
        EXPECT_FALSE(at.null()) << name;
        return at;
    }
    // Places the item at nest level 0 with no position given, as a layer or group by default and
    // as a document when as_layer is false. The result is registered for disposal, so a caller
    // must not dispose it too; null means the item was refused.
    cruiser* Instance(portfolio_port* port, attr_pointer at, bool as_layer = true) {
        cruiser* c = floating_item_instance(port, at, true, 0, as_layer, nullptr);
        if (c) made.push_back(c);
        return c;
    }

    TestTempFolder tmp;
    LibraryServices services;
    std::vector<portfolio_port*> ports;
    std::vector<cruiser*> made;
    canvas* doc = nullptr;
};

// 121 x 240: 2 x 2 tiles, the second tile row one picture row, the rest of the buffer white.
TEST_F(FloatingItems, ALayerRoundTripsPixelForPixelWithItsFields) {
    portfolio_port* port = Fresh(kPortImagePortfolio);
    ASSERT_TRUE(port);
    // 131 - 10 = 121 rows and 250 - 20 = 230 columns. Tiles are 120 pixels a side, so the second
    // tile row holds 1 picture row and the second tile column holds 230 - 120 = 110 pixels.
    layer* l = Layer(Rect{10, 20, 131, 250}, 7);
    attr_pointer at;
    save_floating_item(port, l, Name("Rose"), true, 5, 4, &at);
    ASSERT_FALSE(at.null());
    EXPECT_EQ(port->header.items, 1);
    Handle record = read_attr(port, at, nullptr);
    ASSERT_TRUE(record);
    const UInt8* b = reinterpret_cast<const UInt8*>(*record);
    EXPECT_EQ(item_u16(b, kItemRows), 2);
    EXPECT_EQ(item_u16(b, kItemColumns), 2);
    // The layer's left and top less the two numbers passed to the save: 20 - 5 = 15 and 10 - 4 =
    // 6.
    EXPECT_EQ(SInt16(item_u16(b, kItemField16)), 15);
    EXPECT_EQ(SInt16(item_u16(b, kItemField18)), 6);
    // An exact comparison, so a stray flag fails as well. The mask and feather flags come from the
    // switches that Layer sets.
    EXPECT_EQ(item_u32(b, kItemFlags), kItemTopLevel | kItemMaskProtect | kItemFeathered);
    std::vector<UInt32> tile(kPortDataBytes / 4);
    // Tile numbers in a layer's record take 4 bytes each, so offset 12 is the fourth of the 2 x 2
    // tiles, the bottom right one.
    ASSERT_TRUE(read_data_tile(port, SInt32(item_u32(b, kItemArray + 12)), tile.data()));
    // The last tile holds one picture row of 110 pixels; the rest of it is white.
    EXPECT_NE(tile[109], 0x00FFFFFFu);
    EXPECT_EQ(tile[110], 0x00FFFFFFu);
    EXPECT_EQ(tile[120], 0x00FFFFFFu);
    DisposeHandle(record);

    auto* back = dynamic_cast<layer*>(Instance(port, at));
    ASSERT_TRUE(back);
    // With no position given the item lands at 0, 0, although it was saved from 10, 20; only its
    // size is kept.
    EXPECT_EQ(R(back->bounds), R(Rect{0, 0, 121, 230}));
    EXPECT_EQ(Pixels(back), Pixels(l));
    EXPECT_EQ(back->opacity, 0xC000);
    EXPECT_EQ(back->composite_method, 3);
    EXPECT_EQ(back->layer_flags[kLayerOwnMaskUsed], 1);
    EXPECT_EQ(back->feather_set, 1);
    EXPECT_EQ(back->feather, 0x30000);
    EXPECT_EQ(std::string(back->name), "Rose");

    // Stored again under its name it replaces itself.
    save_floating_item(port, l, Name("Rose"), true, 5, 4, &at);
    // The count stays at 1 because the second save took the place of the first item of that name.
    EXPECT_EQ(port->header.items, 1);
    EXPECT_TRUE(alerts().empty());
}

// A picture made afresh and stored as it is (as the capture and script bodies store theirs) is
// placed fully opaque, not at the 0 % a layer record starts with.
TEST_F(FloatingItems, AFreshPictureStoredAndPlacedShowsFully) {
    portfolio_port* port = Fresh(kPortImagePortfolio);
    ASSERT_TRUE(port);
    // Made without the Layer helper, which would set the opacity to 0xC000 and hide the value a
    // new picture starts with.
    layer* l = make_picture_scrap(20, 30, 0xFF000000);
    ASSERT_TRUE(l);
    made.push_back(l);
    EXPECT_EQ(l->opacity, 0xFFFF);
    l->bounds = Rect{0, 0, 20, 30};
    auto* back = dynamic_cast<layer*>(Instance(port, Stored(port, l, "Plain")));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->opacity, 0xFFFF);
}

// The same item placed at its stored position in the current document, and as a new document.
TEST_F(FloatingItems, AnItemBecomesALayerAtItsPlaceOrANewDocument) {
    portfolio_port* port = Fresh(kPortImagePortfolio);
    ASSERT_TRUE(port);
    doc = make_picture(200, 300, TKVStringUTF8("doc"), 0xFFFFFFFF, false);
    ASSERT_TRUE(doc);
    canvas::main_buffer = doc;
    layer* l = Layer(Rect{30, 40, 70, 90}, 3);
    attr_pointer at;
    save_floating_item(port, l, Name("Leaf"), true, 0, 0, &at);
    ASSERT_FALSE(at.null());
    // The point is added to the stored position, vertical part first: top 30 + 5 = 35 and left 40
    // + 6 = 46. Bottom and right move by the same amounts, to 75 and 96.
    const Point where{5, 6};
    cruiser* placed = floating_item_instance(port, at, false, 2, true, &where);
    ASSERT_TRUE(placed);
    made.push_back(placed);
    EXPECT_EQ(R(placed->bounds), R(Rect{35, 46, 75, 96}));
    EXPECT_EQ(placed->nest_level, 2);
    EXPECT_EQ(Pixels(static_cast<picture*>(placed)), Pixels(l));

    cruiser* document = Instance(port, at, false);
    ASSERT_TRUE(document);
    auto* c = dynamic_cast<canvas*>(document);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->height, 40);
    EXPECT_EQ(c->width, 50);
    // The layer's switches, opacity and method become the document's own.
    EXPECT_EQ(c->mask_used, 1);
    EXPECT_EQ(c->mask_inverted, 0);
    EXPECT_EQ(c->doc_opacity, 0xC000);
    EXPECT_EQ(c->doc_composite_method, 3);
    std::vector<UInt32> row(50), want(50);
    RIP_pb_get(c->pd, 7, 0, 50, row.data());
    RIP_pb_get(l->pd, 7, 0, 50, want.data());
    EXPECT_EQ(row, want);
    // Cleared before TearDown disposes the document, so that the global does not keep pointing at
    // it.
    canvas::main_buffer = nullptr;
}

TEST_F(FloatingItems, AGroupWithPathsRoundTripsAsAGroup) {
    portfolio_port* port = Fresh(kPortImagePortfolio);
    ASSERT_TRUE(port);
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("Pair"));
    layer* a = Layer(Rect{10, 10, 40, 50}, 1);
    layer* b = Layer(Rect{20, 30, 60, 45}, 2);
    // The two layers leave the disposal list before they join the group; the group itself is added
    // once it is complete.
    made.erase(made.end() - 2, made.end());
    a->name = TKVStringUTF8("A");
    b->name = TKVStringUTF8("B");
    // Coordinates are fixed point with 16 fraction bits, so 12 << 16 is the whole number 12.
    const BPoint pts[4] = {{12 << 16, 11 << 16}, {30 << 16, 11 << 16}, {30 << 16, 25 << 16}, {12 << 16, 25 << 16}};
    frisket* f = make_polygon_frisket(pts, 4);
    ASSERT_TRUE(f);
    f->flags |= kFrisketRendered;
    insqueue(a->friskets.previous, &f->link);
    g->AppendChild(a);
    g->AppendChild(b);
    // The group's rectangle must be computed before the save, as a group of no size is not stored.
    // Here it joins {10, 10, 40, 50} and {20, 30, 60, 45} into {10, 10, 60, 50}, which comes back
    // as 50 high and 40 wide.
    compute_group_rect(g);
    made.push_back(g);
    attr_pointer at;
    save_floating_item(port, g, Name("Pair"), true, 0, 0, &at);
    ASSERT_FALSE(at.null());
    EXPECT_EQ(port->header.items, 1);
    // One group record, two unlisted children without previews.
    Handle record = read_attr(port, at, nullptr);
    ASSERT_TRUE(record);
    const UInt8* r = reinterpret_cast<const UInt8*>(*record);
    EXPECT_EQ(item_u32(r, kItemFlags), kItemGroup | kItemTopLevel);
    // In a group's record the row count is the number of children, and the array holds 8-byte
    // addresses of their records where a layer's holds 4-byte tile numbers.
    EXPECT_EQ(item_u16(r, kItemRows), 2);
    EXPECT_FALSE(item_pointer(r, kItemPreview).null());
    for (int i = 0; i < 2; ++i) {
        Handle child = read_attr(port, item_pointer(r, kItemArray + 8 * i), nullptr);
        ASSERT_TRUE(child);
        const UInt8* cb = reinterpret_cast<const UInt8*>(*child);
        EXPECT_EQ(item_u32(cb, kItemFlags) & kItemTopLevel, 0u);
        EXPECT_TRUE(item_pointer(cb, kItemPreview).null());
        DisposeHandle(child);
    }
    DisposeHandle(record);

    cruiser* back = Instance(port, at);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->kind, kCruiserGroup);
    auto* bg = static_cast<cruiser_group*>(back);
    // The children keep their places relative to the group's corner.
    EXPECT_EQ(R(back->bounds), R(Rect{0, 0, 50, 40}));
    ASSERT_EQ(countqueue(&bg->children), 2);
    auto* ba = static_cast<layer*>(cruiser::FromLink(bg->children.next));
    auto* bb = static_cast<layer*>(cruiser::FromLink(bg->children.next->next));
    EXPECT_EQ(R(ba->bounds), R(Rect{0, 0, 30, 40}));
    EXPECT_EQ(R(bb->bounds), R(Rect{10, 20, 50, 35}));
    EXPECT_EQ(Pixels(ba), Pixels(a));
    EXPECT_EQ(Pixels(bb), Pixels(b));
    EXPECT_EQ(ba->nest_level, 1);
    ASSERT_FALSE(emptyqueue(&ba->friskets));
    frisket* path = frisket_of(ba->friskets.next);
    ASSERT_EQ(path->point_count, 4);
    // The path lies where it lay on the layer, in the new picture's own coordinates.
    const BPoint* p = reinterpret_cast<const BPoint*>(*path->points);
    // Path points are in buffer coordinates, and bounds.left - origin_h is the buffer column of
    // the layer's left edge. Taking it off both sides compares distances from that edge, so the
    // new picture may use another origin.
    EXPECT_EQ(p[0].x - ((ba->bounds.left - ba->origin_h) << 16), pts[0].x - ((a->bounds.left - a->origin_h) << 16));
    EXPECT_EQ(p[2].y - ((ba->bounds.top - ba->origin_v) << 16), pts[2].y - ((a->bounds.top - a->origin_v) << 16));
}

TEST_F(FloatingItems, APatternCarriesItsFieldsAndGetsItsPyramid) {
    portfolio_port* port = Fresh(kPortPatterns);
    ASSERT_TRUE(port);
    layer* l = Layer(Rect{0, 0, 64, 64}, 9);
    l->pattern_type = 2;
    l->pattern_shift = 17;
    l->pattern_aux_1 = 3;
    l->pattern_aux_2 = -4;
    const attr_pointer at = Stored(port, l, "Brick");
    // The reduced images are built under the wait cursor, and the arrow comes back after.
    static std::vector<short> cursors;
    cursors.clear();
    // The hook is in place only around the one call, so other cursor changes are not recorded. The
    // list is static because the lambda captures nothing, and is cleared first in case the test is
    // repeated in one process.
    SetCursorChangedHook([] { cursors.push_back(CurrentCursorImage().standard); });
    auto* back = dynamic_cast<picture*>(Instance(port, at));
    SetCursorChangedHook(nullptr);
    EXPECT_EQ(cursors, (std::vector<short>{watchCursor, 0}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pattern_flag, 1);
    EXPECT_EQ(back->pattern_type, 2);
    EXPECT_EQ(back->pattern_shift, 17);
    EXPECT_EQ(back->pattern_aux_1, 3);
    EXPECT_EQ(back->pattern_aux_2, -4);
    ASSERT_TRUE(back->mip);
    EXPECT_GT(back->mip->LevelCount(), 1);
    EXPECT_EQ(Pixels(back), Pixels(l));
    // As a document it is the same pattern.
    auto* document = dynamic_cast<canvas*>(Instance(port, at, false));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->pattern_type, 2);
    EXPECT_EQ(document->pattern_shift, 17);
    EXPECT_EQ(Pixels(document), Pixels(l));
}

TEST_F(FloatingItems, ANozzleCarriesTheHoseGeometryAndAnEmptyCellIsRefused) {
    portfolio_port* port = Fresh(kPortNozzles);
    ASSERT_TRUE(port);
    layer* l = Layer(Rect{0, 0, 40, 90}, 4);
    // The geometry travels in globals, not in the layer. It fits the picture: 3 items of 30 make
    // the 90 columns, and 2 items of 20 make the 40 rows.
    structured_clone_item_width = 30;
    structured_clone_item_height = 20;
    structured_clone_rank_1_items = 3;
    structured_clone_rank_2_items = 2;
    structured_clone_rank_3_items = 1;
    structured_clone_index_rank = 2;
    structured_clone_grid = 1;
    attr_pointer at;
    save_floating_item(port, l, Name("Leaves"), true, 0, 0, &at);
    ASSERT_FALSE(at.null());
    // Zeroed so that the values checked after loading can only have come from the file.
    structured_clone_item_width = structured_clone_item_height = 0;
    structured_clone_rank_1_items = structured_clone_rank_2_items = structured_clone_index_rank = 0;
    structured_clone_grid = 0;
    auto* back = dynamic_cast<picture*>(Instance(port, at));
    ASSERT_TRUE(back);
    EXPECT_EQ(Pixels(back), Pixels(l));
    EXPECT_EQ(structured_clone_item_width, 30);
    EXPECT_EQ(structured_clone_item_height, 20);
    EXPECT_EQ(structured_clone_cols, 3);
    EXPECT_EQ(structured_clone_rows, 2);
    EXPECT_EQ(structured_clone_rank_1_items, 3);
    EXPECT_EQ(structured_clone_rank_2_items, 2);
    EXPECT_EQ(structured_clone_index_rank, 2);
    EXPECT_EQ(structured_clone_grid, 1);
    // The layer was saved with opacity 0xC000, yet a nozzle comes back fully opaque.
    EXPECT_EQ(static_cast<layer*>(back)->opacity, 0xFFFF);
    ASSERT_TRUE(back->mip);
    auto* document = dynamic_cast<canvas*>(Instance(port, at, false));
    ASSERT_TRUE(document);
    EXPECT_EQ(Pixels(document), Pixels(l));
    EXPECT_EQ(structured_clone_cols, 3);

    // An item width of 0 does not stop the save; it is loading that refuses the item and returns
    // null. The globals are reset afterwards because they outlast the test.
    structured_clone_item_width = 0;
    save_floating_item(port, l, Name("Broken"), true, 0, 0, &at);
    ASSERT_FALSE(at.null());
    EXPECT_FALSE(floating_item_instance(port, at, true, 0, true, nullptr));
    structured_clone_item_width = structured_clone_item_height = 0;
    structured_clone_grid = 0;
}

// Every record and tile an item took is given back: the file holds nothing but free space.
TEST_F(FloatingItems, DeletionFreesEveryRecordAndTile) {
    portfolio_port* port = Fresh(kPortImagePortfolio);
    ASSERT_TRUE(port);
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("G"));
    // 130 x 125 exceeds one tile both ways, so the deletion has several data tiles to free besides
    // the records of the group, its child and its path.
    layer* a = Layer(Rect{0, 0, 130, 125}, 1);
    made.pop_back();
    const BPoint pts[3] = {{0, 0}, {5 << 16, 0}, {0, 5 << 16}};
    frisket* f = make_polygon_frisket(pts, 3);
    f->flags |= kFrisketRendered;
    insqueue(a->friskets.previous, &f->link);
    g->AppendChild(a);
    compute_group_rect(g);
    made.push_back(g);
    layer* single = Layer(Rect{0, 0, 10, 10}, 2);
    attr_pointer group_at, single_at;
    save_floating_item(port, g, Name("G"), true, 0, 0, &group_at);
    save_floating_item(port, single, Name("S"), true, 0, 0, &single_at);
    ASSERT_FALSE(group_at.null());
    ASSERT_FALSE(single_at.null());
    EXPECT_EQ(port->header.items, 2);
    delete_data_portfolio_item(port, Name("G"));
    delete_dp_item_by_addr(port, single_at, true);
    EXPECT_EQ(port->header.items, 0);
    start_attr_traversal(port);
    OSType type = 0;
    attr_pointer left;
    Handle any = next_general_attr(port, &type, &left);
    EXPECT_FALSE(any);
    if (any) DisposeHandle(any);
    SInt32 attribute_tiles = 0;
    // Attribute tiles stay allocated once their records are gone, linked from first_attr_tile
    // until -1. The free count must therefore be all tiles less these and less the one tile that a
    // new container already counts.
    for (SInt32 t = port->header.first_attr_tile; t != -1; ++attribute_tiles) {
        attr_tile_header th;
        ASSERT_TRUE(read_attr_tile_header(port, t, th));
        t = th.next;
    }
    EXPECT_EQ(port->header.free_tiles, port->header.tiles - 1 - attribute_tiles);
    EXPECT_TRUE(check_port_file(port));
}

// 64 x 16 gives 8 content rows, 12 white above; 16 x 64 the same sideways; a square no margins;
// one pixel wide or nothing at all divides by no zero.
TEST_F(FloatingItems, ThePreviewKeepsTheLayersShapeInsideWhite) {
    struct Case {
        short height, width;
        int first_row, rows, first_column, columns;
    };
    // The longer side fills 32 and the shorter is scaled: 32 * 16 / 64 = 8, with a margin of (32 -
    // 8) / 2 = 12. For one pixel against 40 the scaled size is below 1 and is held at 1, with a
    // margin of 15.
    for (const Case& k : {Case{16, 64, 12, 8, 0, 32}, Case{64, 16, 0, 32, 12, 8}, Case{50, 50, 0, 32, 0, 32},
                          Case{40, 1, 0, 32, 15, 1}, Case{1, 40, 15, 1, 0, 32}}) {
        SCOPED_TRACE(testing::Message() << k.height << " x " << k.width);
        layer* l = Layer(Rect{0, 0, k.height, k.width}, 11);
        l->layer_flags[kLayerOwnMaskUsed] = 0;
        Handle pict = make_floating_item_pict(l, false);
        ASSERT_TRUE(pict);
        // 32 x 32 pixels of 4 bytes each.
        ASSERT_EQ(GetHandleSize(pict), 4096);
        const UInt32* px = reinterpret_cast<const UInt32*>(*pict);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool inside = y >= k.first_row && y < k.first_row + k.rows && x >= k.first_column &&
                                    x < k.first_column + k.columns;
                if (!inside) {
                    EXPECT_EQ(px[y * 32 + x], 0x00FFFFFFu) << y << "," << x;
                }
                if (inside) {
                    EXPECT_EQ(px[y * 32 + x] >> 24, 0u);
                }
            }
        DisposeHandle(pict);
    }
    layer* empty = Layer(Rect{0, 0, 1, 1}, 1);
    // With empty bounds a preview is still returned, wholly white, so callers get a picture of the
    // usual size.
    empty->bounds = Rect{0, 0, 0, 0};
    Handle pict = make_floating_item_pict(empty, true);
    ASSERT_TRUE(pict);
    const UInt32* px = reinterpret_cast<const UInt32*>(*pict);
    EXPECT_EQ(std::vector<UInt32>(px, px + 1024), std::vector<UInt32>(1024, 0x00FFFFFFu));
    DisposeHandle(pict);
}

// A layer with a depth plane and a depth method is drawn as rendered only while the document
// shows its impasto; otherwise its preview is the plain one of the same pixels.
TEST_F(FloatingItems, ThePreviewShowsRenderedDepthOnlyWhileImpastoIsShown) {
    doc = make_picture(420, 420, TKVStringUTF8("doc"), 0xFFFFFFFF, false);
    ASSERT_TRUE(doc);
    canvas::main_buffer = doc;
    auto preview = [](layer* l) {
        Handle pict = make_floating_item_pict(l, false);
        EXPECT_TRUE(pict);
        if (!pict) return std::vector<UInt32>();
        const UInt32* px = reinterpret_cast<const UInt32*>(*pict);
        std::vector<UInt32> out(px, px + 1024);
        DisposeHandle(pict);
        return out;
    };
    // Large enough that the plain preview averages each sample over a box.
    layer* plain = Layer(Rect{10, 20, 394, 404}, 5);
    // Same bounds and seed as the plain layer, so the colours match and only the depth can make
    // the previews differ. Each side is 384 pixels, which gives 12 x 12 pixels for each preview
    // sample.
    layer* deep = Layer(Rect{10, 20, 394, 404}, 5);
    deep->composite_depth = 1;
    picture_database::new_database(deep->dd, deep, deep->width, deep->height, 0, 2, false, 0, 65535);
    ASSERT_TRUE(deep->dd.valid());
    doc->impasto_on = 0;
    EXPECT_EQ(preview(deep), preview(plain));
    doc->impasto_on = 1;
    EXPECT_NE(preview(deep), preview(plain));
    doc->impasto_on = 0;
    canvas::main_buffer = nullptr;
}

TEST_F(FloatingItems, AnItemOfNoSizeIsNotSaved) {
    portfolio_port* port = Fresh(kPortImagePortfolio);
    ASSERT_TRUE(port);
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("Empty"));
    made.push_back(g);
    // Starts as a non-null address, so the null found afterwards shows that the refused save wrote
    // it.
    attr_pointer at{3, 3};
    save_floating_item(port, g, Name("None"), true, 0, 0, &at);
    EXPECT_TRUE(at.null());
    EXPECT_EQ(port->header.items, 0);
    EXPECT_EQ(port->header.tiles, 1);
}

// Copies between containers ------------------------------------------------------------------

TEST_F(FloatingItems, AnItemIsCopiedWholeAndReplacesOneOfItsNameOnlyOnceWritten) {
    portfolio_port* from = Fresh(kPortImagePortfolio, "from");
    portfolio_port* to = Fresh(kPortImagePortfolio, "to");
    portfolio_port* none = Fresh(kPortImagePortfolio, "none");
    ASSERT_TRUE(from && to && none);
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("Pair"));
    layer* a = Layer(Rect{0, 0, 130, 125}, 1);
    layer* b = Layer(Rect{20, 30, 60, 45}, 2);
    made.erase(made.end() - 2, made.end());
    const BPoint pts[3] = {{1 << 16, 1 << 16}, {9 << 16, 1 << 16}, {1 << 16, 9 << 16}};
    frisket* f = make_polygon_frisket(pts, 3);
    ASSERT_TRUE(f);
    f->flags |= kFrisketRendered;
    insqueue(a->friskets.previous, &f->link);
    g->AppendChild(a);
    g->AppendChild(b);
    compute_group_rect(g);
    made.push_back(g);
    Stored(from, g, "Pair");
    Stored(from, Layer(Rect{0, 0, 10, 12}, 3), "Rose");
    // The destination has its own smaller item called Pair, so the copy has to replace it: the
    // count stays at 2, with Keep as the other.
    Stored(to, Layer(Rect{0, 0, 5, 5}, 4), "Pair");
    Stored(to, Layer(Rect{0, 0, 6, 6}, 5), "Keep");
    const Bytes source_before = FileBytes(tmp / "from");

    ASSERT_TRUE(pf_copy_item(from, nullptr, to, Name("Pair")));
    EXPECT_EQ(to->header.items, 2);
    EXPECT_TRUE(check_port_file(to));
    attr_pointer at;
    ASSERT_TRUE(lookup_FLOT_resource(to, Name("Pair"), &at));
    EXPECT_TRUE(check_item(to, at));
    auto* back = dynamic_cast<cruiser_group*>(Instance(to, at));
    ASSERT_TRUE(back);
    ASSERT_EQ(countqueue(&back->children), 2);
    auto* ba = static_cast<layer*>(cruiser::FromLink(back->children.next));
    auto* bb = static_cast<layer*>(cruiser::FromLink(back->children.next->next));
    EXPECT_EQ(Pixels(ba), Pixels(a));
    EXPECT_EQ(Pixels(bb), Pixels(b));
    EXPECT_FALSE(emptyqueue(&ba->friskets));
    Handle preview = pf_get_pict_resource(to, Name("Pair"));
    EXPECT_TRUE(preview);
    if (preview) DisposeHandle(preview);

    // Not in the first source: taken from the second.
    EXPECT_TRUE(pf_copy_item(none, from, to, Name("Rose")));
    EXPECT_EQ(to->header.items, 3);
    // A missing item copies nothing; the source is never written.
    EXPECT_FALSE(pf_copy_item(from, none, to, Name("Gone")));
    // Rose is in this container, but copying from a container into itself is refused.
    EXPECT_FALSE(pf_copy_item(from, nullptr, from, Name("Rose")));
    EXPECT_EQ(to->header.items, 3);
    EXPECT_EQ(FileBytes(tmp / "from"), source_before);
    EXPECT_TRUE(check_port_file(to));
    EXPECT_TRUE(alerts().empty());
}

TEST_F(FloatingItems, ItemsAreRenamedInPlaceAndKeepTheirNameOnceReopened) {
    portfolio_port* port = Fresh(kPortImagePortfolio);
    ASSERT_TRUE(port);
    Stored(port, Layer(Rect{0, 0, 8, 8}, 1), "A");
    Stored(port, Layer(Rect{0, 0, 8, 8}, 2), "B");
    EXPECT_TRUE(change_data_pf_item_name(port, Pascal("A").data(), Pascal("C").data()));
    // Two names are refused: B belongs to another item, and 64 characters are too many. Neither
    // refusal may disturb the item, which is still found as C later.
    const std::string long_name(64, 'x');
    for (const char* refused : {"B", long_name.c_str()})
        EXPECT_FALSE(change_data_pf_item_name(port, Pascal("C").data(), Pascal(refused).data()))
            << refused;
    EXPECT_FALSE(change_data_pf_item_name(port, Pascal("Gone").data(), Pascal("D").data()));
    // Closed and opened again so that the names come from the file and not from anything the open
    // port held.
    Close(port);
    port = Open(tmp / "items");
    ASSERT_TRUE(port);
    attr_pointer at;
    EXPECT_FALSE(lookup_FLOT_resource(port, Name("A"), &at));
    ASSERT_TRUE(lookup_FLOT_resource(port, Name("C"), &at));
    auto* back = dynamic_cast<layer*>(Instance(port, at));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->name), "C");
    EXPECT_TRUE(check_port_file(port));
}

// A container that cannot be written takes neither a copy nor a rename, and keeps its bytes.
TEST_F(FloatingItems, AReadOnlyContainerRefusesCopiesAndRenames) {
    portfolio_port* from = Fresh(kPortImagePortfolio, "from");
    portfolio_port* to = Fresh(kPortImagePortfolio, "to");
    ASSERT_TRUE(from && to);
    Stored(from, Layer(Rect{0, 0, 8, 8}, 1), "A");
    Stored(to, Layer(Rect{0, 0, 8, 8}, 2), "B");
    // Closed before the mode changes, because a port already open could still write; the reopened
    // one meets the read-only file. Opening still succeeds, so it is the copy and the rename that
    // must refuse.
    Close(to);
    const std::string path = tmp / "to";
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const Bytes before = FileBytes(path);
    to = Open(path);
    ASSERT_TRUE(to);
    EXPECT_FALSE(pf_copy_item(from, nullptr, to, Name("A")));
    EXPECT_FALSE(change_data_pf_item_name(to, Pascal("B").data(), Pascal("C").data()));
    Close(to);
    EXPECT_EQ(FileBytes(path), before);
    chmod(path.c_str(), 0644);
}

// A destination that runs out of room says so (alert 246) and keeps its own item of that name;
// nothing of the copy stays behind.
TEST_F(FloatingItems, ACopyIntoAFullContainerSaysSoAndLeavesItAsItWas) {
    SmallFileSystem volume(tmp.path(), "size=256k,mode=0755");
    if (!volume.mounted()) SKIP_OR_FAIL_UNDER_CI(volume.why());
    portfolio_port* from = Fresh(kPortImagePortfolio, "from");
    ASSERT_TRUE(from);
    // 300 x 300 pixels of 4 bytes take 360000 bytes, more than the whole volume of 262144, so the
    // copy cannot fit.
    Stored(from, Layer(Rect{0, 0, 300, 300}, 1), "Big");
    const std::string path = volume.path() + "/to";
    ASSERT_TRUE(create_port_file(path, kPortImagePortfolio));
    portfolio_port* to = Open(path);
    ASSERT_TRUE(to);
    Stored(to, Layer(Rect{0, 0, 8, 8}, 2), "Big");
    {
        // The rest of the volume filled, so that the copy's tiles find no room.
        std::ofstream out(volume.path() + "/filler", std::ios::binary);
        const std::string block(1024, 'x');
        // Flushing after each block brings the full volume's error up here, where it ends the
        // loop, instead of leaving data waiting in the stream's buffer.
        while (out.write(block.data(), std::streamsize(block.size())) && out.flush()) {
        }
    }
    const SInt32 items = to->header.items;
    EXPECT_FALSE(pf_copy_item(from, nullptr, to, Name("Big")));
    EXPECT_EQ(alerts(), std::vector<short>({kItemNoRoomAlert}));
    EXPECT_EQ(to->header.items, items);
    attr_pointer at;
    EXPECT_FALSE(to->damaged);
    ASSERT_TRUE(lookup_FLOT_resource(to, Name("Big"), &at));
    auto* kept = dynamic_cast<layer*>(Instance(to, at));
    ASSERT_TRUE(kept);
    // A width of 8 tells the destination's own item from the 300 pixel one of the same name.
    EXPECT_EQ(kept->bounds.right - kept->bounds.left, 8);
    EXPECT_TRUE(check_port_file(to));
}

}  // namespace
