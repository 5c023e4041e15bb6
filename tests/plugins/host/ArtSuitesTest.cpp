/*
 * Drives the host's art, path, path style, layer, matching and group suites through the function
 * tables a plug-in acquires, against a real document. The fixture opens the program's resources,
 * installs the service callbacks, acquires the suites and makes an empty document, which becomes
 * canvas::main_buffer, where the suites put new art. Tests build art through the suites and then
 * compare two views of it: what the suites answer, and the cruiser links, shape points and flags
 * underneath. Notices from the host are collected in g_notes, which is emptied before each test.
 * The services and the main buffer are global, so SetUp sets them afresh and TearDown clears them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Queue.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/Duplicate.h"
#include "document/pictures/PictureMaker.h"
#include "editing/shapes/ShapeCreation.h"
#include "editing/shapes/ShapePoints.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"
#include "plugins/host/ArtSuites.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/Suites.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/plugins/PluginTesting.h"
#include "tests/SourceTree.h"

namespace {

// Converts a number to 16.16 fixed point by scaling with 65536 and cutting off the remainder:
// F(1.5) is 0x18000 and F(3) is 0x30000. The scaled value has to fit a Fixed, so whole parts must
// stay below 32768.
constexpr Fixed F(double v) { return Fixed(v * 65536.0); }

// Kept at namespace scope because the note_alert lambda that fills it captures nothing. It
// outlives a test, so SetUp has to empty it before the counts below mean anything.
std::vector<std::string> g_notes;

// Googletest makes a new fixture object for each test, so the members start from their
// initialisers every time. The services, gBasicSuite and the main buffer are not members and carry
// over unless SetUp and TearDown deal with them.
class ArtSuites : public ::testing::Test {
protected:
    void SetUp() override {
        // GetIndString, used by the index_string callback below, searches open resource files, so
        // this file must stay open until TearDown closes it.
        file = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(file, kResFileNotOpened);
        // Both resets come before the first AcquireSuite, so that nothing an earlier test left
        // behind takes part in the tables fetched below.
        forget_suite_rows_for_tests();
        reset_art_suites_for_tests();
        // Assigning an empty value first drops callbacks set by another test; after this only the
        // two installed here are present.
        plugin_services() = {};
        plugin_services().note_alert = [](int32_t, const std::string& text) { g_notes.push_back(text); };
        // The program's string lists, as start-up installs them.
        plugin_services().index_string = [](short list, short index) {
            // A Str255 is a Pascal string: byte 0 is the length and the text starts at byte 1. The
            // buffer starts as zeros, so an index without a string gives an empty std::string.
            Str255 text = {};
            GetIndString(text, list, index);
            return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
        };
        g_notes.clear();
        gBasicSuite = {zvtAcquireSuite, zvtReleaseSuite};
        const void* p = nullptr;
        // Each cast relies on the suite name and version just asked for, and p is reused between
        // calls. ASSERT is needed here: a failed acquire ends SetUp, and googletest then skips the
        // test body instead of calling through a null table.
        ASSERT_EQ(gBasicSuite.AcquireSuite("AI Art Suite", 2, &p), kNoErr);
        art = static_cast<const AIArtSuite*>(p);
        ASSERT_EQ(gBasicSuite.AcquireSuite("AI Path Suite", 2, &p), kNoErr);
        path = static_cast<const AIPathSuite*>(p);
        ASSERT_EQ(gBasicSuite.AcquireSuite("AI Path Style Suite", 2, &p), kNoErr);
        style = static_cast<const AIPathStyleSuite*>(p);
        ASSERT_EQ(gBasicSuite.AcquireSuite("AI Layer Suite", 4, &p), kNoErr);
        layers = static_cast<const AILayerSuite*>(p);
        ASSERT_EQ(gBasicSuite.AcquireSuite("AI Matching Art Suite", 2, &p), kNoErr);
        matching = static_cast<const AIMatchingArtSuite*>(p);
        ASSERT_EQ(gBasicSuite.AcquireSuite("AI Group Suite", 2, &p), kNoErr);
        groups = static_cast<const AIGroupSuite*>(p);
        doc = make_picture(400, 500, TKVStringUTF8("art"), 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        // The program's copy of a vector layer.
        DuplicateServices d;
        // The downcast is unchecked. It holds because this callback serves vector layers, whose
        // cruiser is a shape.
        d.copy_vector = [](cruiser* c) -> cruiser* { return copyshape(static_cast<shape*>(c)); };
        install_duplicate_services(&d);
    }
    void TearDown() override {
        plugin_touched_art(nullptr, false, false, true, false);
        install_duplicate_services(nullptr);
        // TearDown also runs when an ASSERT ended SetUp early, and doc is then still null.
        if (doc) dispose_picture(doc);
        canvas::main_buffer = nullptr;
        plugin_services() = {};
        CloseResFile(file);
        forget_suite_rows_for_tests();
    }
    // A path of the given document points, written through the suite.
    AIArtHandle Path(std::vector<std::pair<double, double>> points, AIArtHandle reference = nullptr,
                     int16_t order = kPlaceAbove) {
        // Makes a path in two suite calls, NewArt and then SetPathSegments. Without a reference
        // the path lands at the end of the document's child list, which is the front. ASSERT
        // cannot be used in a function that returns a value, so a failure is only recorded and the
        // helper carries on.
        AIArtHandle a = nullptr;
        EXPECT_EQ(art->NewArt(kPathArt, order, reference, &a), kNoErr);
        std::vector<AIPathSegment> segs;
        for (auto [x, y] : points) {
            AIPathSegment s{};
            // Both controls sit on the point itself, so the sides are straight.
            s.h = s.in_h = s.out_h = F(x);
            // Artwork v runs upwards from 792 while document y runs down, so y 10 becomes v 782.
            // Applying the same subtraction again gives the y back.
            s.v = s.in_v = s.out_v = F(792 - y);
            s.corner = 1;
            segs.push_back(s);
        }
        EXPECT_EQ(path->SetPathSegments(a, 0, int16_t(segs.size()), segs.data()), kNoErr);
        return a;
    }
    // Reads the child list directly, not through the suites, so that a test can check the order
    // independently. The result runs from back to front.
    std::vector<cruiser*> Children(cruiser_group* g) {
        std::vector<cruiser*> out;
        // The list is a ring whose head is the group's own children member. Reaching the head
        // again ends the walk, and an empty group stops at once because its head points to itself.
        for (queue* q = g->children.next; q != &g->children; q = q->next) out.push_back(cruiser::FromLink(q));
        return out;
    }
    ResFileRefNum file = kResFileNotOpened;
    const AIArtSuite* art = nullptr;
    const AIPathSuite* path = nullptr;
    const AIPathStyleSuite* style = nullptr;
    const AILayerSuite* layers = nullptr;
    const AIMatchingArtSuite* matching = nullptr;
    const AIGroupSuite* groups = nullptr;
    canvas* doc = nullptr;
};

// Builds one document with an image layer, a nested path and a compound path, then reads it back
// by type, by tree walk, by bounds and by matching. The later expectations depend on the exact
// child order checked after the tree is built.
TEST_F(ArtSuites, ATreeIsBuiltAndReadBackWithTypesOrderAndTheYFlip) {
    AIArtHandle root = nullptr;
    EXPECT_EQ(art->GetFirstArtOfLayer(reinterpret_cast<AILayerHandle>(kDummyLayer), &root), kNoErr);
    // The dummy layer stands for the whole document, so its first art is the document itself,
    // which reports the type of a group.
    EXPECT_EQ(root, doc);
    EXPECT_TRUE(g_notes.empty());
    int16_t type = -1;
    EXPECT_EQ(art->GetArtType(root, &type), kNoErr);
    EXPECT_EQ(type, kGroupArt);
    // An image layer, a group holding a path, and a compound path with three holes.
    const Rect r{0, 0, 10, 10};
    layer* image = make_floating_picture(doc, &r, 0xFF000000u);
    // The image is appended straight to the document because NewArt refuses kOtherArt.
    doc->AppendChild(image);
    AIArtHandle group = nullptr;
    EXPECT_EQ(art->NewArt(kGroupArt, 0, nullptr, &group), kNoErr);
    AIArtHandle inner = Path({{20, 10}, {220, 10}, {220, 110}}, group, kPlaceInsideOnTop);
    AIArtHandle outer = Path({{0, 0}, {100, 0}, {100, 100}});
    std::vector<AIArtHandle> holes;
    // The holes begin as ordinary paths in the document's child list, each shifted one point to
    // the right of the one before, and are then moved into outer's member list.
    for (int i = 0; i < 3; ++i) holes.push_back(Path({{10.0 + i, 10}, {20.0 + i, 10}, {20.0 + i, 20}}));
    for (AIArtHandle h : holes) {
        // An entry has one link and can be in one list at a time, so it leaves the document's list
        // before joining the members. Inserting after members.previous appends it, which keeps the
        // holes in the order 0, 1, 2 that the walk below expects.
        remqueue(&static_cast<cruiser*>(h)->link);
        insqueue(static_cast<shape*>(outer)->members.previous, &static_cast<cruiser*>(h)->link);
    }
    AIArtHandle last = Path({{1, 1}, {2, 2}});
    // Seven entries were added at the top level: the image, the group, outer, three holes and
    // last. Moving the holes away leaves four, and inner does not count because it lives in the
    // group.
    EXPECT_EQ(Children(doc), (std::vector<cruiser*>{image, static_cast<cruiser*>(group),
                                                    static_cast<cruiser*>(outer), static_cast<cruiser*>(last)}));
    struct {
        AIArtHandle a;
        int16_t type;
    } types[] = {{image, kOtherArt}, {group, kGroupArt}, {inner, kPathArt}, {outer, kCompoundPathArt}};
    // outer was created as kPathArt and nothing changed its kind explicitly; having members is
    // what makes it report kCompoundPathArt.
    for (auto& t : types) {
        EXPECT_EQ(art->GetArtType(t.a, &type), kNoErr);
        EXPECT_EQ(type, t.type);
    }
    AIArtHandle out = nullptr;
    EXPECT_EQ(art->GetArtFirstChild(root, &out), kNoErr);
    EXPECT_EQ(out, group);  // the image layer is passed over
    EXPECT_EQ(art->GetArtSibling(image, &out), kNoErr);
    EXPECT_EQ(out, group);
    EXPECT_EQ(art->GetArtParent(inner, &out), kNoErr);
    EXPECT_EQ(out, group);
    EXPECT_EQ(art->GetArtParent(group, &out), kNoErr);
    EXPECT_EQ(out, doc);
    EXPECT_EQ(art->GetArtPriorSibling(group, &out), kNoErr);
    EXPECT_EQ(out, outer);

    // The compound path walked as a plug-in walks it.
    const int16_t depth = art_hole_depth();
    // The order of these calls matters. Asking outer for its sibling and then for its first child,
    // which answers outer again, starts a walk through the path's own holes. During that walk the
    // sibling of outer is the first hole, whereas the same call outside it answers last.
    EXPECT_EQ(art->GetArtSibling(outer, &out), kNoErr);
    EXPECT_EQ(out, last);
    EXPECT_EQ(art->GetArtFirstChild(outer, &out), kNoErr);
    EXPECT_EQ(out, outer);
    std::vector<AIArtHandle> walked;
    AIArtHandle at = outer;
    // Four steps cover three holes and the closing null. The null is stored in at, but the loop
    // ends before it would be passed back. The depth check that follows shows that reaching the
    // end also leaves the hole walk.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(art->GetArtSibling(at, &out), kNoErr);
        walked.push_back(out);
        at = out;
    }
    EXPECT_EQ(walked, (std::vector<AIArtHandle>{holes[0], holes[1], holes[2], nullptr}));
    EXPECT_EQ(art_hole_depth(), depth);
    // Without the sibling asked first, the path's sibling is the next entry.
    EXPECT_EQ(art->GetArtSibling(outer, &out), kNoErr);
    EXPECT_EQ(out, last);

    // Bounds in artwork coordinates: y up from 792.
    static_cast<cruiser*>(group)->bounds = Rect{10, 20, 110, 220};
    AIFixedRect b{};
    EXPECT_EQ(art->GetArtBounds(inner, &b), kNoErr);
    EXPECT_EQ(art->GetArtBounds(group, &b), kNoErr);
    // The group's Rect is top 10, left 20, bottom 110, right 220, so top becomes 792 - 10 = 782
    // and bottom 792 - 110 = 682. The tolerance 0x30000 is three points in fixed point.
    EXPECT_NEAR(b.left, F(20), 0x30000);
    EXPECT_NEAR(b.top, F(782), 0x30000);
    EXPECT_NEAR(b.right, F(220), 0x30000);
    EXPECT_NEAR(b.bottom, F(682), 0x30000);
    // An image's bounds are compared exactly: Rect top 1 gives 792 - 1 = 791, and right stays 4.
    image->bounds = Rect{1, 2, 3, 4};
    EXPECT_EQ(art->GetArtBounds(image, &b), kNoErr);
    EXPECT_EQ(b.top, F(791));
    EXPECT_EQ(b.right, F(4));

    // Every path is matched, holes not being entries of the tree.
    void* handle = nullptr;
    int32_t count = 0;
    EXPECT_EQ(matching->GetMatchingArt(nullptr, 0, &handle, &count), kNoErr);
    // A null specification with count 0 matches the paths at any depth, in tree order, so inner
    // comes before outer. ASSERT guards the three array reads that follow.
    ASSERT_EQ(count, 3);
    // The result is a Memory Manager handle: one dereference gives the block, which holds an array
    // of art handles. The caller owns it and disposes it once the entries have been read.
    auto** found = reinterpret_cast<AIArtHandle*>(*static_cast<Handle>(handle));
    EXPECT_EQ(found[0], inner);
    EXPECT_EQ(found[1], outer);
    EXPECT_EQ(found[2], last);
    DisposeHandle(static_cast<Handle>(handle));
    // With nothing selected the call writes a null handle over the one just disposed, so there is
    // nothing to release.
    EXPECT_EQ(matching->GetSelectedArt(&handle, &count), kNoErr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(handle, nullptr);
}

// Follows three paths through reordering, grouping, attributes, duplication and disposal, then
// checks refusals and notices. The steps build on each other: a stays a plain path throughout,
// while b and c end up inside the compound group.
TEST_F(ArtSuites, ReorderDuplicateDisposeAndAttributesChangeTheDocumentsLayers) {
    AIArtHandle a = Path({{0, 0}, {5, 5}});
    AIArtHandle b = Path({{0, 0}, {6, 6}});
    AIArtHandle c = Path({{0, 0}, {7, 7}});
    auto* A = static_cast<cruiser*>(a);
    auto* B = static_cast<cruiser*>(b);
    auto* C = static_cast<cruiser*>(c);
    EXPECT_EQ(Children(doc), (std::vector<cruiser*>{A, B, C}));
    // Order 2 with the last entry as reference: to the start of that list.
    const long misses = cacheMisses, hits = cacheHits;
    // a is already first, so the list is unchanged although the call does its work. The cache
    // counters run on from earlier use, which is why only differences from the values just saved
    // are compared.
    EXPECT_EQ(art->ReorderArt(a, kPlaceBelow, c), kNoErr);
    EXPECT_EQ(Children(doc), (std::vector<cruiser*>{A, B, C}));
    // kPlaceAbove puts the moved entry directly before its reference in the child list: {A, B, C}
    // becomes {B, A, C}, and moving c in the same way then gives {B, C, A}.
    EXPECT_EQ(art->ReorderArt(b, kPlaceAbove, a), kNoErr);
    EXPECT_EQ(Children(doc), (std::vector<cruiser*>{B, A, C}));
    EXPECT_EQ(cacheMisses, misses + 2);
    // This call names the same reference as the one before it and is answered from the cache,
    // where the first two calls each counted a miss.
    EXPECT_EQ(art->ReorderArt(c, kPlaceAbove, a), kNoErr);
    EXPECT_EQ(cacheHits, hits + 1);
    EXPECT_EQ(Children(doc), (std::vector<cruiser*>{B, C, A}));
    // Into a compound group: the first path takes the others as holes.
    AIArtHandle compound = nullptr;
    EXPECT_EQ(art->NewArt(kCompoundPathArt, 0, nullptr, &compound), kNoErr);
    EXPECT_TRUE(static_cast<cruiser*>(compound)->flags & kGroupCompound);
    EXPECT_EQ(std::string(static_cast<cruiser*>(compound)->name), "Compound Path 1");
    // Order matters here: b arrives first and stays a child of the group, and c then goes into b's
    // member list. That turns b itself from a path into a compound path.
    EXPECT_EQ(art->ReorderArt(b, kPlaceInsideOnTop, compound), kNoErr);
    EXPECT_EQ(art->ReorderArt(c, kPlaceInsideOnTop, compound), kNoErr);
    int16_t type = 0;
    EXPECT_EQ(art->GetArtType(b, &type), kNoErr);
    EXPECT_EQ(type, kCompoundPathArt);
    EXPECT_EQ(member_shape(static_cast<shape*>(b)->members.next), C);

    // Attributes: lock and hide read back; selecting makes the layer current.
    int32_t value = 0;
    // The first mask names the attributes to change and the second gives their new values. Naming
    // kArtLocked with the value 0, as below, therefore clears the lock.
    EXPECT_EQ(art->SetArtUserAttr(a, kArtLocked | kArtHidden, kArtLocked | kArtHidden), kNoErr);
    // Only the attributes asked for are reported: the art is hidden too, yet the answer is
    // kArtLocked alone. In the next call kArtSelected is asked for but not set, so it is left out.
    EXPECT_EQ(art->GetArtUserAttr(a, kArtLocked, &value), kNoErr);
    EXPECT_EQ(value, kArtLocked);
    EXPECT_EQ(art->GetArtUserAttr(a, kArtLocked | kArtHidden | kArtSelected, &value), kNoErr);
    EXPECT_EQ(value, kArtLocked | kArtHidden);
    EXPECT_EQ(art->SetArtUserAttr(a, kArtLocked, 0), kNoErr);
    EXPECT_FALSE(A->flags & kCruiserLocked);
    // Null art is accepted without an error by the two attribute calls, unlike the calls in the
    // loop of refusals further down.
    EXPECT_EQ(art->SetArtUserAttr(nullptr, 1, 1), kNoErr);
    EXPECT_EQ(art->GetArtUserAttr(nullptr, 1, &value), kNoErr);

    // A duplicate goes to the front; disposing empties the cache.
    AIArtHandle copy = nullptr;
    EXPECT_EQ(art->DuplicateArt(a, 0, nullptr, &copy), kNoErr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Children(doc).back(), copy);
    int16_t n = 0;
    // Two segments, as in a, show that the copy has the points and not only a place in the list.
    EXPECT_EQ(path->GetPathSegmentCount(copy, &n), kNoErr);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(art->DisposeArt(copy), kNoErr);
    // Disposing the document through the suite answers kNoErr but leaves it in place: doc and its
    // children are used again right after this.
    EXPECT_EQ(art->DisposeArt(doc), kNoErr);
    const long before = cacheMisses;
    EXPECT_EQ(art->ReorderArt(a, kPlaceAbove, compound), kNoErr);
    EXPECT_EQ(cacheMisses, before + 1);

    // What is refused.
    AIArtHandle none = nullptr;
    // One listed kind that the host does not create and one number that is no kind at all get the
    // same answer, and the output handle stays null.
    EXPECT_EQ(art->NewArt(kOtherArt, 0, nullptr, &none), kNotImplementedErr);
    EXPECT_EQ(art->NewArt(40, 0, nullptr, &none), kNotImplementedErr);
    EXPECT_EQ(none, nullptr);
    // Unary plus turns each captureless lambda into a plain function pointer. Without it the list
    // would hold six different types and the loop could not deduce one.
    for (auto call : {+[](const AIArtSuite* s) { return s->DisposeArt(nullptr); },
                      +[](const AIArtSuite* s) { return s->ReorderArt(nullptr, 1, nullptr); },
                      +[](const AIArtSuite* s) { int16_t t; return s->GetArtType(nullptr, &t); },
                      +[](const AIArtSuite* s) { AIFixedRect r; return s->GetArtBounds(nullptr, &r); },
                      +[](const AIArtSuite* s) { AIArtHandle o; return s->GetArtSibling(nullptr, &o); },
                      +[](const AIArtSuite* s) { AIArtHandle o; return s->DuplicateArt(nullptr, 0, nullptr, &o); }})
        EXPECT_EQ(call(art), kBadParameterErr);

    // The document layer while no layer is current, a top entry its own layer, and the notices
    // of what the host does not do.
    AILayerHandle l = nullptr;
    EXPECT_EQ(layers->GetCurrentLayer(&l), kNoErr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(l), kDummyLayer);
    // Layer handles and art handles are the same addresses under different types, so a top-level
    // entry is returned unchanged.
    EXPECT_EQ(art->GetLayerOfArt(a, &l), kNoErr);
    EXPECT_EQ(l, reinterpret_cast<AILayerHandle>(a));
    uint8_t editable = 0;
    // The number 3 is no layer's address. The call answers editable together with a notice. The
    // count of one afterwards also shows that the steps before it posted nothing.
    EXPECT_EQ(layers->GetLayerEditable(reinterpret_cast<AILayerHandle>(3), &editable), kNoErr);
    EXPECT_EQ(editable, 1);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0], " zvtGetLayerTouchable sees layr != dummyLayer");
    // kNoErr here does not mean that a layer was deleted; the notice is what tells the caller that
    // the call is not offered.
    EXPECT_EQ(layers->DeleteLayer(l), kNoErr);
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[1], "zvtDeleteLayer is not available in this version.");
    uint8_t clipped = 1;
    EXPECT_EQ(groups->GetGroupClipped(compound, &clipped), kNoErr);
    EXPECT_EQ(clipped, 0);
}

// Treats the document's top-level entries as layers and checks counting, walking, titles, flags
// and refusals. Layer order is the reverse of the child list, because the last child is the front.
TEST_F(ArtSuites, LayersAreTheDocumentsEntriesFrontFirstWithTheirTitlesAndFlags) {
    // Back to front: a path, a group holding a path, an image layer.
    AIArtHandle back = Path({{0, 0}, {5, 5}});
    AIArtHandle group = nullptr;
    ASSERT_EQ(art->NewArt(kGroupArt, 0, nullptr, &group), kNoErr);
    AIArtHandle inner = Path({{1, 1}, {4, 4}}, group, kPlaceInsideOnTop);
    cruiser* image = make_picture_scrap(10, 10, 0xFFFFFFFF);
    ASSERT_NE(image, nullptr);
    doc->AppendChild(image);
    // Takes a const void pointer so that cruisers, art handles and the address of a plain integer
    // can all be turned into layer handles, the last one for the refusal checks.
    auto handle = [](const void* c) {
        return reinterpret_cast<AILayerHandle>(const_cast<void*>(c));
    };
    // The child list is back, group, image; read from the front it is image, group, back. The
    // nested path is not a layer.
    const std::vector<AILayerHandle> front_first = {handle(image), handle(group), handle(back)};

    int32_t count = 0;
    EXPECT_EQ(layers->CountLayers(&count), kNoErr);
    EXPECT_EQ(count, 3);
    std::vector<AILayerHandle> walked, nth;
    AILayerHandle l = nullptr;
    EXPECT_EQ(layers->GetFirstLayer(&l), kNoErr);
    // Each answer is written back into l, so the walk ends when the back-most layer has no next
    // one and l becomes null.
    for (; l; layers->GetNextLayer(l, &l)) walked.push_back(l);
    // Indexes count from 0 at the front. With three layers 0 to 2 are valid; 3 and -1 are refused,
    // and the refusal of 3 also clears the output.
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(layers->GetNthLayer(i, &l), kNoErr);
        nth.push_back(l);
    }
    EXPECT_EQ(walked, front_first);
    EXPECT_EQ(nth, front_first);
    EXPECT_EQ(layers->GetNthLayer(3, &l), kBadParameterErr);
    EXPECT_EQ(l, nullptr);
    EXPECT_EQ(layers->GetNthLayer(-1, &l), kBadParameterErr);

    // Art knows its layer, the layer its first art; the document layer is the whole document.
    const struct {
        AIArtHandle art;
        AILayerHandle layer;
    } held[] = {{back, handle(back)},
                {inner, handle(group)},
                {group, handle(group)},
                {doc, reinterpret_cast<AILayerHandle>(kDummyLayer)}};
    // Nested art answers the top-level entry that holds it, so inner and group both give the
    // group. The document has no layer above it and gives the dummy layer.
    for (const auto& h : held) {
        EXPECT_EQ(art->GetLayerOfArt(h.art, &l), kNoErr);
        EXPECT_EQ(l, h.layer);
    }
    AIArtHandle first = nullptr;
    // The first art of a group's layer is the group itself, not the path inside it.
    EXPECT_EQ(art->GetFirstArtOfLayer(handle(group), &first), kNoErr);
    EXPECT_EQ(first, group);
    EXPECT_EQ(art->GetFirstArtOfLayer(reinterpret_cast<AILayerHandle>(kDummyLayer), &first),
              kNoErr);
    EXPECT_EQ(first, doc);

    // Titles, visibility and editability read and write the layer's name and flags.
    unsigned char title[256] = {};
    // The title is a Pascal string whose length byte is written as an escape. The escape ends
    // before the T, since T is not a hexadecimal digit.
    EXPECT_EQ(
        layers->SetLayerTitle(handle(group), reinterpret_cast<const unsigned char*>("\x05Trees")),
        kNoErr);
    EXPECT_EQ(layers->GetLayerTitle(handle(group), title), kNoErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Trees");
    EXPECT_EQ(std::string(static_cast<cruiser*>(group)->name), "Trees");
    // The dummy layer's title is the document's name, "art", as given to make_picture in SetUp.
    EXPECT_EQ(layers->GetLayerTitle(reinterpret_cast<AILayerHandle>(kDummyLayer), title), kNoErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "art");
    // 9 is neither of the two expected answers, so a getter that left the value alone would fail
    // the check.
    uint8_t on = 9;
    EXPECT_EQ(layers->SetLayerVisible(handle(image), 0), kNoErr);
    EXPECT_TRUE(image->IsHidden());
    EXPECT_EQ(layers->GetLayerVisible(handle(image), &on), kNoErr);
    EXPECT_EQ(on, 0);
    // Editable is the opposite of kCruiserLocked: writing 0 sets the flag. The group was not
    // written to and still answers 1.
    EXPECT_EQ(layers->SetLayerEditable(handle(back), 0), kNoErr);
    EXPECT_TRUE(static_cast<cruiser*>(back)->flags & kCruiserLocked);
    EXPECT_EQ(layers->GetLayerEditable(handle(back), &on), kNoErr);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(layers->GetLayerEditable(handle(group), &on), kNoErr);
    EXPECT_EQ(on, 1);

    // Making a layer current makes it the document's current layer.
    EXPECT_EQ(layers->SetCurrentLayer(handle(group)), kNoErr);
    EXPECT_EQ(layers->GetCurrentLayer(&l), kNoErr);
    EXPECT_EQ(l, handle(group));

    // A handle that is not a layer of the document is refused and never read: the art inside a
    // group, an address that is no layer, and a layer taken out of the document.
    int32_t stray_word = 0;
    // Titles, visibility and the current layer refuse a stray handle, while GetNextLayer answers
    // kNoErr with null, so a walk that starts from one simply ends.
    for (AILayerHandle stray : {handle(inner), handle(&stray_word)}) {
        EXPECT_EQ(layers->GetLayerTitle(stray, title), kBadParameterErr);
        EXPECT_EQ(layers->SetLayerVisible(stray, 0), kBadParameterErr);
        EXPECT_EQ(layers->SetCurrentLayer(stray), kBadParameterErr);
        EXPECT_EQ(layers->GetNextLayer(stray, &l), kNoErr);
        EXPECT_EQ(l, nullptr);
    }
    // The refusals above posted no notice. GetFirstArtOfLayer behaves differently: for art inside
    // a group it falls back to the document and posts one.
    EXPECT_TRUE(g_notes.empty());
    EXPECT_EQ(art->GetFirstArtOfLayer(handle(inner), &first), kNoErr);
    EXPECT_EQ(first, doc);
    EXPECT_EQ(g_notes.size(), 1u);

    // Without layers the first layer is the document layer.
    remqueue(&image->link);
    // The image was appended by hand and is removed by hand. It leaves the list before it is
    // disposed, so the document keeps no pointer to freed memory, and its cleared link no longer
    // names its old neighbours.
    image->link = queue{nullptr, nullptr};
    dispose_cruiser(image);
    EXPECT_EQ(art->DisposeArt(group), kNoErr);
    EXPECT_EQ(art->DisposeArt(back), kNoErr);
    EXPECT_EQ(layers->GetFirstLayer(&l), kNoErr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(l), kDummyLayer);
    // The dummy layer has no next layer, so walking an empty document makes one pass and ends.
    EXPECT_EQ(layers->GetNextLayer(l, &l), kNoErr);
    EXPECT_EQ(l, nullptr);
}

// Covers three marks kept as flags on the art and how differently they treat the wrong kind of
// art: clipping and centre points may accept a call without effect, while guides refuse it.
TEST_F(ArtSuites, ClippingGuidesAndCentrePointsAreMarksTheArtKeeps) {
    AIArtHandle group = nullptr, compound = nullptr;
    ASSERT_EQ(art->NewArt(kGroupArt, 0, nullptr, &group), kNoErr);
    ASSERT_EQ(art->NewArt(kCompoundPathArt, 0, nullptr, &compound), kNoErr);
    AIArtHandle p = Path({{0, 0}, {5, 5}});
    // Clipping: groups only; compound paths, the document and paths stay unclipped.
    const struct {
        AIArtHandle art;
        bool clips;
    } clipping[] = {{group, true}, {compound, false}, {doc, false}, {p, false}};
    // SetGroupClipped answers kNoErr for all four rows although only the plain group takes the
    // mark. The return code therefore proves nothing, and both the suite's answer and the flag
    // itself are checked. The 7 shows that the getter writes a value.
    for (const auto& c : clipping) {
        uint8_t clipped = 7;
        EXPECT_EQ(groups->SetGroupClipped(c.art, 1), kNoErr);
        EXPECT_EQ(groups->GetGroupClipped(c.art, &clipped), kNoErr);
        EXPECT_EQ(clipped, c.clips ? 1 : 0);
        EXPECT_EQ((static_cast<cruiser*>(c.art)->flags & kGroupClipped) != 0, c.clips);
    }
    EXPECT_EQ(groups->SetGroupClipped(group, 0), kNoErr);
    EXPECT_FALSE(static_cast<cruiser*>(group)->flags & kGroupClipped);

    // A guide is a path's mark; art of other kinds is refused.
    uint8_t mark = 7;
    EXPECT_EQ(path->SetPathGuide(p, 1), kNoErr);
    EXPECT_EQ(path->GetPathGuide(p, &mark), kNoErr);
    EXPECT_EQ(mark, 1);
    EXPECT_TRUE(static_cast<cruiser*>(p)->flags & kShapeGuide);
    EXPECT_EQ(path->SetPathGuide(p, 0), kNoErr);
    EXPECT_EQ(path->GetPathGuide(p, &mark), kNoErr);
    EXPECT_EQ(mark, 0);
    // Unlike clipping, a guide on the wrong art is an error, for a group as well as for null.
    EXPECT_EQ(path->SetPathGuide(group, 1), kBadParameterErr);
    EXPECT_EQ(path->GetPathGuide(nullptr, &mark), kBadParameterErr);

    // The centre point of paths and groups; the document's stays hidden.
    for (AIArtHandle a : {p, group}) {
        EXPECT_EQ(art->SetArtCenterPointVisible(a, 1), kNoErr);
        EXPECT_EQ(art->GetArtCenterPointVisible(a, &mark), kNoErr);
        EXPECT_EQ(mark, 1);
        EXPECT_EQ(art->SetArtCenterPointVisible(a, 0), kNoErr);
        EXPECT_EQ(art->GetArtCenterPointVisible(a, &mark), kNoErr);
        EXPECT_EQ(mark, 0);
    }
    // The document accepts the call but still reads back 0. Null art, by contrast, is refused just
    // below.
    EXPECT_EQ(art->SetArtCenterPointVisible(doc, 1), kNoErr);
    EXPECT_EQ(art->GetArtCenterPointVisible(doc, &mark), kNoErr);
    EXPECT_EQ(mark, 0);
    EXPECT_EQ(art->GetArtCenterPointVisible(nullptr, &mark), kBadParameterErr);
    EXPECT_TRUE(g_notes.empty());

    // The marks are the art's flags, which the document's file keeps with each layer; a copy
    // carries them too.
    EXPECT_EQ(groups->SetGroupClipped(group, 1), kNoErr);
    EXPECT_EQ(path->SetPathGuide(p, 1), kNoErr);
    AIArtHandle copy = nullptr;
    // The guide mark must be set before duplicating, because the copy takes the flags the path has
    // at that moment.
    ASSERT_EQ(art->DuplicateArt(p, 0, nullptr, &copy), kNoErr);
    EXPECT_EQ(path->GetPathGuide(copy, &mark), kNoErr);
    EXPECT_EQ(mark, 1);
}

// Follows two segments into stored control points and back, then resizes the path and probes its
// limits. Both controls differ from their point in each segment, so exchanged fields would show.
TEST_F(ArtSuites, SegmentsConvertToControlPointsAndTheClosedFlagChangesTheFirstInControl) {
    AIArtHandle a = nullptr;
    ASSERT_EQ(art->NewArt(kPathArt, 0, nullptr, &a), kNoErr);
    auto* s = static_cast<shape*>(a);
    // New paths start open and filled; the open state is what the first in control depends on
    // below.
    EXPECT_EQ(s->flags, UInt32(kShapeOpen | kShapeFilled));
    AIPathSegment in[2] = {};
    // The fields run point, in control, out control, each as h then v, followed by the corner
    // mark. The v values are artwork coordinates: 782 is document y 10 and 780 is y 12.
    in[0] = AIPathSegment{F(10), F(782), F(9), F(781), F(11), F(780), 1, 0};
    in[1] = AIPathSegment{F(50), F(700), F(49), F(701), F(51), F(699), 0, 0};
    ASSERT_EQ(path->SetPathSegments(a, 0, 2, in), kNoErr);
    EXPECT_EQ(plugin_touched_count(), 1);
    // A stored point keeps its out control in c1 and the next point's in control in c2. One extra
    // entry after the last repeats the first point, so two segments occupy entries 0 to 2.
    control_point* p = shape_points(s);
    EXPECT_EQ(p[0].anchor.y, F(10));  // document y
    EXPECT_EQ(p[0].c1.y, F(12));
    EXPECT_TRUE(p[0].flags & kCPCorner);
    EXPECT_EQ(p[0].c2.x, F(49));  // the next point's in control
    EXPECT_EQ(p[2].anchor.x, p[0].anchor.x);  // the closing copy
    AIPathSegment out[2] = {};
    ASSERT_EQ(path->GetPathSegments(a, 0, 2, out), kNoErr);
    // Unary plus passes EXPECT_EQ a copy of the value instead of a reference to the struct's
    // field, and makes byte-sized fields print as numbers.
    EXPECT_EQ(+out[0].h, +in[0].h);
    EXPECT_EQ(+out[0].v, +in[0].v);
    EXPECT_EQ(+out[0].out_v, +in[0].out_v);
    EXPECT_EQ(+out[1].in_h, +in[1].in_h);
    // No segment precedes the first one of an open path, so the 9 that was written as its in
    // control reads back as the point's own 10.
    EXPECT_EQ(+out[0].in_h, +out[0].h);  // open: the point itself
    EXPECT_EQ(+out[0].corner, 1);
    EXPECT_EQ(+out[1].corner, 0);
    uint8_t closed = 1;
    EXPECT_EQ(path->GetPathClosed(a, &closed), kNoErr);
    EXPECT_EQ(closed, 0);
    // Once the path is closed, the last point leads back to the first, so the first in control is
    // read from the last point's c2 and its v is flipped from 792.
    EXPECT_EQ(path->SetPathClosed(a, 1), kNoErr);
    ASSERT_EQ(path->GetPathSegments(a, 0, 1, out), kNoErr);
    EXPECT_EQ(+out[0].in_h, p[1].c2.x);
    EXPECT_EQ(+out[0].in_v, F(792) - p[1].c2.y);

    // Written past the end: the points between are zero.
    ASSERT_EQ(path->SetPathSegments(a, 4, 1, in), kNoErr);
    // Writing one segment at index 4 of a two-segment path makes the count 4 + 1 = 5.
    int16_t n = 0;
    EXPECT_EQ(path->GetPathSegmentCount(a, &n), kNoErr);
    EXPECT_EQ(n, 5);
    // The points are fetched again because the path has grown since p was taken and its storage
    // may have moved. The gap is zero in document coordinates, not a flipped artwork zero.
    p = shape_points(s);
    EXPECT_EQ(p[3].anchor.x, 0);
    EXPECT_EQ(p[3].anchor.y, 0);
    EXPECT_EQ(path->SetPathSegmentCount(a, 2), kNoErr);
    EXPECT_EQ(path->GetPathSegmentCount(a, &n), kNoErr);
    EXPECT_EQ(n, 2);

    // Ranges.
    AIPathSegment guard[2];
    // A marker value shows that a count of 0 succeeds without writing to the buffer.
    guard[0].h = 0x5A5A;
    EXPECT_EQ(path->GetPathSegments(a, 0, 0, guard), kNoErr);
    EXPECT_EQ(+guard[0].h, 0x5A5A);
    EXPECT_EQ(path->GetPathSegments(a, 2, 1, guard), kSegmentRangeErr);
    EXPECT_EQ(path->GetPathSegments(a, -1, 1, guard), kSegmentRangeErr);
    // A count of 8191 or -1 is a range error. For writes, index 8190 is the last accepted start,
    // while a negative start gives kBadParameterErr where the same start in a read gives
    // kSegmentRangeErr.
    EXPECT_EQ(path->SetPathSegmentCount(a, 8191), kSegmentRangeErr);
    EXPECT_EQ(path->SetPathSegmentCount(a, -1), kSegmentRangeErr);
    EXPECT_EQ(path->SetPathSegments(a, 8190, 1, in), kNoErr);
    EXPECT_EQ(path->SetPathSegments(a, 8191, 1, in), kSegmentRangeErr);
    EXPECT_EQ(path->SetPathSegments(a, -1, 1, in), kBadParameterErr);
    // Art that is not a path, and the document itself, are refused.
    const Rect r{0, 0, 4, 4};
    layer* image = make_floating_picture(doc, &r, 0xFF000000u);
    doc->AppendChild(image);
    // The explicit casts give the list one element type; the image, the document and null would
    // otherwise not deduce together.
    for (AIArtHandle other : {static_cast<AIArtHandle>(image), static_cast<AIArtHandle>(doc), AIArtHandle(nullptr)}) {
        EXPECT_EQ(path->GetPathSegmentCount(other, &n), kBadParameterErr);
        EXPECT_EQ(path->SetPathSegments(other, 0, 1, in), kBadParameterErr);
        EXPECT_EQ(path->SetPathClosed(other, 1), kBadParameterErr);
        AIPathStyle st;
        EXPECT_EQ(style->GetPathStyle(other, &st), kBadParameterErr);
    }
}

// A path that cannot grow answers with the Memory Manager's own error and keeps its points, for
// a path with points and for a new one alike.
TEST_F(ArtSuites, SegmentsThatCannotBeMadeRoomForGiveTheMemoryErrorAndKeepThePath) {
    // The destructor lifts the limit even when an ASSERT leaves the test early. Otherwise later
    // tests would run with the limit still in force.
    struct MemoryLimitOff {
        ~MemoryLimitOff() { TestSetMemoryLimit(-1); }
    } off;
    AIArtHandle fresh = nullptr;
    ASSERT_EQ(art->NewArt(kPathArt, 0, nullptr, &fresh), kNoErr);
    const AIArtHandle drawn = Path({{10, 10}, {20, 30}});
    // 8000 segments stay within the permitted range, so the failure has to come from memory and
    // not from a range check. The vector is allocated before the limit is set.
    std::vector<AIPathSegment> many(8000);
    for (AIArtHandle a : {drawn, fresh}) {
        int16_t before = -1;
        ASSERT_EQ(path->GetPathSegmentCount(a, &before), kNoErr);
        // Setting the limit to what is allocated at this moment makes any growth fail. It is
        // lifted straight after the call, before the path is examined.
        TestSetMemoryLimit(TestAllocatedBytes());
        EXPECT_EQ(path->SetPathSegments(a, 0, int16_t(many.size()), many.data()), memFullErr);
        TestSetMemoryLimit(-1);
        int16_t after = -1;
        EXPECT_EQ(path->GetPathSegmentCount(a, &after), kNoErr);
        EXPECT_EQ(after, before);
    }
    // The count alone would not show damaged contents, so the second point is read too: document
    // (20, 30) is h 20, v 792 - 30 = 762.
    AIPathSegment first{};
    ASSERT_EQ(path->GetPathSegments(drawn, 1, 1, &first), kNoErr);
    EXPECT_EQ(+first.h, F(20));
    EXPECT_EQ(+first.v, F(792 - 30));
}

// Checks colour conversion in both directions, the default style, and which style fields reach a
// path or a group. The same st is reused and changed step by step, so each write also carries the
// values set before it.
TEST_F(ArtSuites, PathStylesCarryFillStrokeAndNameThroughTheFourColourConversion) {
    // Kind 1 holds four inks and kind 0 a grey in the first component. Full cyan removes red and
    // gives 0x00FFFF; a half grey is 127.5 of 255, cut to 127, which is 0x7F.
    struct {
        uint8_t kind;
        double c, m, y, k;
        uint32_t pixel;
    } to_pixel[] = {{1, 1.0, 0, 0, 0, 0x00FFFF},
                    {1, 0, 0, 0, 1.0, 0x000000},
                    {1, 0, 0, 0, 0, 0xFFFFFF},
                    {0, 0.5, 0, 0, 0, 0x7F7F7F}};
    for (auto& t : to_pixel) {
        AIColor c{};
        c.kind = t.kind;
        c.c[0] = F(t.c);
        c.c[1] = F(t.m);
        c.c[2] = F(t.y);
        c.c[3] = F(t.k);
        EXPECT_EQ(AIColor_to_Pixel(c), t.pixel) << t.c << " " << t.k;
    }
    // A kind without a conversion gives pixel 0 and a notice instead of an error code.
    AIColor odd{};
    odd.kind = 2;
    EXPECT_EQ(AIColor_to_Pixel(odd), 0u);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0], " AIColor_to_Pixel() unimplemented case");
    AIColor back{};
    Pixel_to_AIColor(0xFF0000, &back);
    EXPECT_EQ(+back.kind, 1);
    EXPECT_EQ(+back.c[0], 0);
    EXPECT_EQ(+back.c[1], 0x10000);
    EXPECT_EQ(+back.c[2], 0x10000);
    EXPECT_EQ(+back.c[3], 0);

    AIPathStyle def{};
    EXPECT_EQ(style->GetCurrentPathStyle(&def), kNoErr);
    EXPECT_EQ(+def.fill_paint, 1);
    // Widths and limits are 16.16 values, so 0x10000 is a width of 1 and 4 << 16 a limit of 4.
    EXPECT_EQ(+def.stroke_width, 0x10000);
    EXPECT_EQ(+def.stroke_limit, 4 << 16);
    EXPECT_EQ(+def.value176, 300 << 16);

    AIArtHandle a = nullptr;
    ASSERT_EQ(art->NewArt(kPathArt, 0, nullptr, &a), kNoErr);
    auto* s = static_cast<shape*>(a);
    // Set directly on the shape so that a skipped write is visible: the style below carries width
    // 9 but has its stroke paint off, and the 3 must survive.
    s->stroke_width = F(3);
    AIPathStyle st = def;
    st.fill_paint = 1;
    Pixel_to_AIColor(0x336699, &st.fill);
    st.stroke_paint = 0;
    st.stroke_width = F(9);
    ASSERT_EQ(style->SetPathStyle(a, &st), kNoErr);
    EXPECT_EQ(s->fill_color & 0xFFFFFF, 0x336699u);
    EXPECT_FALSE(s->flags & kShapeStroked);
    EXPECT_EQ(s->stroke_width, F(3));  // stroke paint clear: the width stays
    // With stroke paint on, the width 9 already held in st is applied along with the new limit.
    st.stroke_paint = 1;
    Pixel_to_AIColor(0x00FF00, &st.stroke);
    st.stroke_limit = F(7);
    ASSERT_EQ(style->SetPathStyle(a, &st), kNoErr);
    EXPECT_EQ(s->stroke_width, F(9));
    EXPECT_EQ(s->miter_limit, F(7));
    AIPathStyle read{};
    ASSERT_EQ(style->GetPathStyle(a, &read), kNoErr);
    EXPECT_EQ(+read.stroke_paint, 1);
    EXPECT_EQ(AIColor_to_Pixel(read.stroke), 0x00FF00u);
    EXPECT_EQ(AIColor_to_Pixel(read.fill), 0x336699u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read.name + 1), read.name[0]), std::string(s->name));

    // A group: defaults and its name only; setting renames it.
    AIArtHandle g = nullptr;
    ASSERT_EQ(art->NewArt(kGroupArt, 0, nullptr, &g), kNoErr);
    // A Pascal name set by hand: the length byte, then five characters and no terminator.
    st.name[0] = 5;
    std::memcpy(st.name + 1, "Trees", 5);
    ASSERT_EQ(style->SetPathStyle(g, &st), kNoErr);
    EXPECT_EQ(std::string(static_cast<cruiser*>(g)->name), "Trees");
    ASSERT_EQ(style->GetPathStyle(g, &read), kNoErr);
    // st still carries stroke paint 1 and width 9 from the path. Reading back 0 and 1.0 shows that
    // the group took only the name.
    EXPECT_EQ(+read.stroke_paint, 0);
    EXPECT_EQ(+read.stroke_width, 0x10000);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read.name + 1), read.name[0]), "Trees");
}

}  // namespace
