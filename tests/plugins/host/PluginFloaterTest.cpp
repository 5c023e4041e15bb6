/*
 * Exercises the host side of plug-in dynamic layers with a scripted plug-in that registers three
 * kinds, Glow, Bevel and Equalize, when it starts up. The fixture resets the global host, floater,
 * suite and service state, registers the plug-in through lens_entry, and looks up Glow as the kind
 * that hand-built layers use. Tests then call the suite functions or the document code and check
 * return codes, layer fields and the messages that lens_entry wrote into the file-level vectors.
 * Those vectors and the host tables are shared by all tests, so SetUp clears them before the
 * plug-in registers, and a test that changes further globals puts them back itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "plugins/host/PluginBrushes.h"
#include "brushes/controls/MethodPopups.h"
#include "brushes/BrushDefinition.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuState.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/Duplicate.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"
#include "plugins/host/PluginFloater.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"
#include "plugins/host/Suites.h"
#include "tests/support/plugins/PluginTesting.h"
#include "tests/SourceTree.h"
#include "tests/plugins/host/ScriptedPlugin.h"

namespace {

// What the lens plug-in answers: the update rectangle is the change itself, clipped to the
// interest; renders and updates are kept.
std::vector<Rect> g_updates, g_renders;
// Layers named by update-rectangle requests, in order; an empty list shows that no lens was
// consulted.
std::vector<cruiser*> g_asked;
// Settings received by unpack messages, kept as text; an entry may be empty, which differs from
// having no entry.
std::vector<std::string> g_unpacked;

// Entry point for all three kinds. It records the floater messages of interest and then forwards
// each message, recorded or not, to ScriptedPlugin::entry, so the startup script and the list of
// seen selectors keep working. An unpack record therefore tells what data arrived, not which kind
// it was for.
AIErr lens_entry(const char* selector, void* message) {
    const std::string s = selector;
    if (s == ai_selector::kFloaterUpdateRect) {
        auto* m = static_cast<PFloaterUpdateMessage*>(message);
        g_asked.push_back(static_cast<cruiser*>(m->layer));
        *m->update = *m->changed;
        // The fields are copied one by one into a Rect, so the record outlives the message and its
        // pointers.
        g_updates.push_back(Rect{m->changed->top, m->changed->left, m->changed->bottom, m->changed->right});
    } else if (s == ai_selector::kFloaterRender) {
        auto* m = static_cast<PFloaterRenderMessage*>(message);
        g_renders.push_back(Rect{m->rect->top, m->rect->left, m->rect->bottom, m->rect->right});
    } else if (s == ai_selector::kFloaterUnpack) {
        auto* m = static_cast<PFloaterUnpackMessage*>(message);
        // The data carries its length in byte 0 and its text from byte 1, so it is read by length
        // and needs no terminating zero.
        g_unpacked.emplace_back(reinterpret_cast<const char*>(m->data + 1), m->data[0]);
    }
    return ScriptedPlugin::entry(selector, message);
}

// Only casts; the caller writes the length byte into the literal, and it must match the text, as
// in "\x06k.Glow" with six characters. A hex escape swallows any hex digits after it, which works
// here because k and g are not hex digits.
const unsigned char* pascal(const char* p) { return reinterpret_cast<const unsigned char*>(p); }

// Resource numbers of the PIKT icons given to Glow and Bevel at startup.
constexpr short kGlowIcon = 15250, kBevelIcon = 15252;

class PluginFloater : public ::testing::Test {
protected:
    // The order matters: resources, services and the scripted plug-in must be in place before the
    // registration near the end, because that is what runs at_startup and creates the kinds.
    void SetUp() override {
        file = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(file, kResFileNotOpened);
        forget_suite_rows_for_tests();
        reset_plugin_host_for_tests();
        reset_plugin_floaters_for_tests();
        plugin_services() = {};
        gBasicSuite = {zvtAcquireSuite, zvtReleaseSuite};
        DuplicateServices d;
        // Routes the duplication of plug-in layers to pf_copy, which the hold and lens counting
        // test relies on.
        d.copy_plugin = [](cruiser_plugin* src) -> cruiser* { return pf_copy(src); };
        install_duplicate_services(&d);
        // Kept unchanged for TearDown; only the copy below gets the release routine that lets go
        // of a layer's hold when the layer is disposed of.
        saved_services = document_services();
        DocumentServices ds = saved_services;
        ds.release_plugin = release_plugin_floater;
        install_document_services(&ds);
        ScriptedPlugin::current() = &plugin;
        g_updates.clear();
        g_renders.clear();
        g_asked.clear();
        g_unpacked.clear();
        // Height comes first: the document is 100 rows by 200 columns, which the centring test
        // depends on.
        doc = make_picture(100, 200, TKVStringUTF8("lens"), 0xFFFFFFFF, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        // Runs while the plug-in is being added and does what a real plug-in would: acquires the
        // floater suite by name and version, then adds its kinds through it.
        plugin.at_startup = [](AIPluginMessage* head) {
            const void* suite = nullptr;
            ASSERT_EQ(head->basic->AcquireSuite("ZVT Plugin Floater Suite", 1, &suite), kNoErr);
            auto* s = static_cast<const ZVTPluginFloaterSuite*>(suite);
            for (const wchar_t* name : {L"Glow", L"Bevel", L"Equalize"}) {
                AddFloaterData data{};
                std::wcscpy(data.name, name);
                // Narrows the wide name one character at a time, which is good for these plain
                // ASCII names only; Glow becomes "k.Glow".
                const std::string id = "k." + std::string(name, name + std::wcslen(name));
                // The identifier is a Pascal string: the length goes in byte 0 and the text
                // follows without a terminator.
                data.identifier[0] = UInt8(id.size());
                std::memcpy(data.identifier + 1, id.data(), id.size());
                // Glow and Bevel bring icons of the program's own; Equalize none.
                const short icon = name[0] == L'G' ? kGlowIcon : name[0] == L'B' ? kBevelIcon : 0;
                data.icon = icon ? GetResource(FOUR_CHAR_CODE("PIKT"), icon) : nullptr;
                // The last argument is 1 for Glow alone and marks it as a kind that needs a
                // selection, which the first test reads back.
                EXPECT_EQ(s->AddMenuItem(head->plugin_ref, &data, name[0] == L'G' ? 1 : 0), kNoErr);
            }
        };
        // The registration object is local, yet the kinds it adds remain until the host is reset,
        // so the lookup below and the tests can use them.
        AI_Integrated_Plugin registration(lens_entry);
        registration.Add();
        kind = lookup_plugin_floater(pascal("\x06k.Glow"));
        ASSERT_NE(kind, nullptr);
    }
    // Layers and the document go first, while the kinds they point to still exist; only then are
    // the host and floater tables reset and the saved services put back.
    void TearDown() override {
        install_duplicate_services(nullptr);
        // These layers were never appended to the document, so disposing of the document would not
        // reach them.
        for (cruiser_plugin* l : loose) delete l;
        loose.clear();
        if (doc) dispose_picture(doc);
        canvas::main_buffer = nullptr;
        // The scripted plug-in is a member of the fixture and dies with it, so the global pointer
        // must not outlive the test.
        ScriptedPlugin::current() = nullptr;
        reset_plugin_host_for_tests();
        reset_plugin_floaters_for_tests();
        install_document_services(&saved_services);
        CloseResFile(file);
        forget_suite_rows_for_tests();
    }
    // A dynamic layer of the kind at (top, left) in the document, as creation leaves it.
    cruiser_plugin* Lens(short top, short left, short h, short w, UInt32 flags = kPluginLens) {
        cruiser_plugin* l = pf_allocate();
        EXPECT_TRUE(make_plugin_floater_picture(l, h, w));
        // Bounds are in document coordinates, while the interest rectangle set below is in the
        // layer's own, starting at 0, 0.
        l->bounds = Rect{top, left, short(top + h), short(left + w)};
        l->origin_v = top;
        l->origin_h = left;
        l->plugin_flags = flags;
        l->plugin_instance = kind;
        l->plugin_canvas = doc;
        // A lens begins interested in its whole area; another layer gets an empty rectangle.
        l->interest_rect = (flags & kPluginLens) ? Rect{0, 0, h, w} : Rect{0, 0, 0, 0};
        // The hold and the lens count are taken by hand, since the layer is not made through the
        // suite, and they balance what disposal gives back. The default flags pass both tests, so
        // one default layer means one hold and one lens.
        if (flags & kPluginLoaded) take_plugin_hold(kind);
        if (flags & kPluginLens) ++lensCount;
        doc->AppendChild(l);
        return l;
    }
    // Counts how often a selector has reached the scripted plug-in since the fixture was built;
    // the comparison is by text, not by pointer.
    int Seen(const char* selector) const {
        int n = 0;
        for (const std::string& s : plugin.seen) n += s == selector;
        return n;
    }
    ResFileRefNum file = kResFileNotOpened;
    ScriptedPlugin plugin;
    canvas* doc = nullptr;
    AI_plugin_instance* kind = nullptr;
    // Layers a test allocates without adding them to the document; TearDown deletes them.
    std::vector<cruiser_plugin*> loose;
    DocumentServices saved_services{};
};

TEST_F(PluginFloater, TheSuiteHasItsSlotsAndKindsStandSortedWithTheirIcons) {
    const void* suite = nullptr;
    ASSERT_EQ(zvtAcquireSuite("ZVT Plugin Floater Suite", 1, &suite), kNoErr);
    // The version must match exactly: the same name with version 2 is not found.
    EXPECT_EQ(zvtAcquireSuite("ZVT Plugin Floater Suite", 2, &suite), kSuiteNotFoundErr);
    const auto* s = zvtFloaterInit();
    // Plug-ins call through this table, so each slot checked must hold the address of its own
    // function.
    EXPECT_EQ(s->NewFloater, &zvtNewFloater);
    EXPECT_EQ(s->Render, &zvtRender);
    EXPECT_EQ(s->SetSize, &zvtSetSize);
    EXPECT_EQ(s->CurrentFloaterIsMine, &zvtCurrentFloaterIsMine);
    EXPECT_EQ(s->GetDefaults, &zvtGetDefaults);
    std::vector<std::string> order;
    // The kinds form a ring around a head entry that is not itself a kind, so the walk stops on
    // returning to the head. The cast relies on the link standing at the start of
    // AI_plugin_instance.
    for (queue* q = plugin_floater_pcps.next; q != &plugin_floater_pcps; q = q->next) {
        auto* k = reinterpret_cast<AI_plugin_instance*>(q);
        order.push_back(std::string(k->menu_text, k->menu_text + std::wcslen(k->menu_text)));
    }
    // Without a menu to sort by, each kind goes first.
    EXPECT_EQ(order, (std::vector<std::string>{"Equalize", "Bevel", "Glow"}));
    // The icon list keeps the order of registration, unlike the ring above: Glow is 0 and Equalize
    // is 2.
    ASSERT_EQ(plugin_layer_icons().size(), 3u);
    EXPECT_EQ(plugin_layer_icons()[0].icon, GetResource(FOUR_CHAR_CODE("PIKT"), kGlowIcon));
    EXPECT_EQ(plugin_layer_icons()[2].icon, nullptr);
    EXPECT_TRUE(plugin_layer_icons()[0].needs_selection);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(plugin_layer_icons()[2].name + 1), 8), "Equalize");
    // Nothing is current until a kind is picked; a pick makes it current.
    EXPECT_EQ(get_current_pfloater(), -1);
    // The pick counts from 1 and the current index from 0, so 3 gives 2. That index follows the
    // ring, where 2 is Glow, the kind needing a selection; in the icon list 2 would be Equalize,
    // which needs none.
    invoke_AIplugin_floater(3);
    EXPECT_EQ(get_current_pfloater(), 2);
    EXPECT_TRUE(cur_pfloater_needs_selection());
}

TEST_F(PluginFloater, ALayerShowsItsKindsOwnIconInHostOrder) {
    // Every built-in dynamic layer kind has an icon of its own.
    std::vector<std::vector<char>> seen;
    for (short id : {15200, 15230, 15250, 15251, 15252, 15270, 15290, 15300, 15320, 15340, 15400}) {
        Handle h = GetResource(FOUR_CHAR_CODE("PIKT"), id);
        ASSERT_NE(h, nullptr) << id;
        std::vector<char> bytes(*h, *h + GetHandleSize(h));
        // Each icon is compared with all those before it, so every pair in the list is checked
        // once.
        for (const auto& other : seen) EXPECT_NE(bytes, other) << id;
        seen.push_back(bytes);
    }
    cruiser_plugin* glow = Lens(0, 0, 20, 30);
    const Handle picture = plugin_layer_picture(glow);
    ASSERT_NE(picture, nullptr);
    // The copy is the resource's block read in host order: its rectangle is 14 by 14.
    ASSERT_TRUE(PictureBlockHolds(picture));
    Handle expected = GetResource(FOUR_CHAR_CODE("PIKT"), kGlowIcon);
    ASSERT_EQ(GetHandleSize(picture), GetHandleSize(expected));
    // HandToHand replaces this handle with a copy, so the byte swap below leaves the loaded
    // resource as it was for later readers.
    Handle swapped = expected;
    ASSERT_EQ(HandToHand(&swapped), noErr);
    ByteSwapPIKT(swapped, true);
    EXPECT_EQ(std::memcmp(*picture, *swapped, size_t(GetHandleSize(picture))), 0);
    DisposeHandle(swapped);
    // A kind without an icon, and a layer of no plug-in, show the generic picture.
    cruiser_plugin* plain = Lens(0, 0, 20, 30);
    plain->plugin_instance = lookup_plugin_floater(pascal("\x0ak.Equalize"));
    ASSERT_NE(plain->plugin_instance, nullptr);
    EXPECT_EQ(plugin_layer_picture(plain), nullptr);
    EXPECT_EQ(plugin_layer_picture(doc), nullptr);
}

TEST_F(PluginFloater, HoldsAndLensCountFollowLayersThroughCopiesAndDisposal) {
    // Unloads may have been sent before the test's own layers exist, so later counts are taken
    // relative to this one.
    const int unloads = Seen(ai_selector::kUnload);
    cruiser_plugin* a = Lens(0, 0, 20, 30);
    EXPECT_EQ(lensCount, 1);
    EXPECT_EQ(kind->owner->layer_holds, 1);
    // Taking the first hold reloads the plug-in.
    EXPECT_EQ(Seen(ai_selector::kReload), 1);
    a->plugin_data = NewHandle(3);
    std::memcpy(*a->plugin_data, "abc", 3);
    auto* copy = dynamic_cast<cruiser_plugin*>(duplicate_cruiser(a, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind, kCruiserPlugin);
    EXPECT_EQ(a->kind, kCruiserPlugin);
    EXPECT_EQ(lensCount, 2);
    EXPECT_EQ(kind->owner->layer_holds, 2);
    ASSERT_NE(copy->plugin_data, nullptr);
    // The copy owns a separate block with the same bytes, so disposing of either layer leaves the
    // other's data intact.
    EXPECT_NE(copy->plugin_data, a->plugin_data);
    EXPECT_EQ(std::memcmp(*copy->plugin_data, "abc", 3), 0);
    // A copied lens starts with its whole area, 20 by 30, waiting to be rendered.
    EXPECT_EQ(copy->update_rect.bottom, 20);
    EXPECT_EQ(copy->update_rect.right, 30);
    // A layer without flags 4 and 0x80 takes no hold and is no lens.
    cruiser_plugin* plain = Lens(0, 0, 5, 5, 0);
    cruiser* plain_copy = duplicate_cruiser(plain, nullptr);
    ASSERT_NE(plain_copy, nullptr);
    EXPECT_EQ(kind->owner->layer_holds, 2);
    EXPECT_EQ(lensCount, 2);
    dispose_cruiser(plain_copy);
    dispose_cruiser(copy);
    EXPECT_EQ(lensCount, 1);
    EXPECT_EQ(kind->owner->layer_holds, 1);
    // One hold is left, so the plug-in stays loaded; it is unloaded only when the last layer goes,
    // below.
    EXPECT_EQ(Seen(ai_selector::kUnload), unloads);
    // This layer is linked into the document, so it is unlinked first; otherwise TearDown would
    // reach a freed layer through the document. The copies were never linked.
    remqueue(&a->link);
    dispose_cruiser(a);
    EXPECT_EQ(lensCount, 0);
    EXPECT_EQ(kind->owner->layer_holds, 0);
    EXPECT_EQ(Seen(ai_selector::kUnload), unloads + 1);
}

TEST_F(PluginFloater, AChangeBelowALensIsRenderedWhereItsInterestMeetsIt) {
    layer* below = make_floating_picture(doc, &doc->bounds, 0xFF000000);
    ASSERT_NE(below, nullptr);
    // Appended before the lens, so it lies beneath it.
    doc->AppendChild(below);
    cruiser_plugin* lens = Lens(10, 20, 40, 50);
    lens->interest_rect = Rect{0, 0, 20, 50};  // the upper half only
    // With the lens at 10, 20 this is rows 5 to 8 and columns 10 to 15 of the layer, inside the 20
    // rows of interest.
    Rect change{15, 30, 18, 35};
    inval_back(doc, below, &change, false, true);
    ASSERT_EQ(g_updates.size(), 1u);
    // Handed over in layer coordinates.
    EXPECT_EQ(g_updates[0].top, 5);
    EXPECT_EQ(g_updates[0].left, 10);
    EXPECT_EQ(lens->update_rect.bottom, 8);
    // A change the interest does not meet asks nothing.
    Rect outside{45, 30, 48, 35};
    inval_back(doc, below, &outside, false, true);
    EXPECT_EQ(g_updates.size(), 1u);
    // A change above the lens asks nothing either.
    Rect area{15, 30, 18, 35};
    inval_back(doc, lens, &area, false, false);
    EXPECT_EQ(g_updates.size(), 1u);
    Rect drawn{0, 0, 0, 0};
    // Renders the pending rectangle in layer coordinates and reports the drawn area in document
    // coordinates: 5 + 10 gives 15 and 10 + 20 gives 30. It then empties the pending rectangle, so
    // the second call below renders nothing.
    pf_update_lens(doc, &drawn, false);
    ASSERT_EQ(g_renders.size(), 1u);
    EXPECT_EQ(g_renders[0].top, 5);
    EXPECT_EQ(g_renders[0].bottom, 8);
    EXPECT_EQ(drawn.top, 15);
    EXPECT_EQ(drawn.left, 30);
    EXPECT_TRUE(lens->update_rect.bottom <= lens->update_rect.top);
    pf_update_lens(doc, &drawn, false);
    EXPECT_EQ(g_renders.size(), 1u);
    // A hidden lens is never asked.
    lens->flags |= kCruiserHidden;
    inval_back(doc, below, &change, false, true);
    EXPECT_EQ(g_updates.size(), 1u);
}

TEST_F(PluginFloater, WithoutLensLayersNoPlugInIsCalled) {
    // Flags of 0 make a plug-in layer that is not counted as a lens, so the change below finds
    // nobody to ask.
    cruiser_plugin* l = Lens(0, 0, 10, 10, 0);
    (void)l;
    Rect change{0, 0, 5, 5};
    inval_back(doc, nullptr, &change, false, true);
    EXPECT_TRUE(g_asked.empty());
    EXPECT_EQ(lensCount, 0);
}

TEST_F(PluginFloater, RenderAndBaseRectCheckTheirSizes) {
    cruiser_plugin* l = Lens(0, 0, 4, 6);
    std::vector<uint32_t> pixels(4 * 6, 0xFF112233u);
    PFloaterPicture pic{1, 0, 4, 6, pixels.data()};
    // One row too many, one column too few and one row too few. The buffer holds just 24 pixels,
    // so 5 by 6 has to be refused before anything is read from it.
    for (auto [rows, cols] : {std::pair<short, short>{5, 6}, {4, 5}, {3, 6}}) {
        PFloaterPicture wrong{1, 0, rows, cols, pixels.data()};
        EXPECT_EQ(zvtRender(l, &wrong), kCantErr) << rows << "x" << cols;
    }
    UInt32 got = 0;
    RIP_pb_get(l->pd, 2, 3, 1, &got);
    // Still the opaque black the layer had before: a refused render leaves its pixels alone.
    EXPECT_EQ(got, 0xff000000u);
    // A picture marked not valid is accepted without drawing, and its wrong size of 9 by 9 is not
    // held against it.
    PFloaterPicture invalid{0, 0, 9, 9, pixels.data()};
    EXPECT_EQ(zvtRender(l, &invalid), kNoErr);
    EXPECT_EQ(zvtRender(l, &pic), kNoErr);
    RIP_pb_get(l->pd, 2, 3, 1, &got);
    EXPECT_EQ(got, 0xFF112233u);
    PFloaterPicture null_pixels{1, 0, 4, 6, nullptr};
    EXPECT_EQ(zvtRender(l, &null_pixels), kBadParameterErr);
    // A layer of no document is refused.
    cruiser_plugin* stray = pf_allocate();
    loose.push_back(stray);
    EXPECT_EQ(zvtRender(stray, &pic), kBadParameterErr);

    // The original read where a rectangle reaching above and left of it overlaps it.
    layer* original = make_picture_scrap(4, 6, 0xFF0000FFu);
    l->plugin_picture = original;
    // Filled with 7 so that pixels the call leaves alone can be told from those it writes.
    std::vector<uint32_t> out(3 * 3, 7);
    PFloaterPicture base{0, 0, 3, 3, out.data()};
    // Three by three, starting one row and one column outside the original. Index 0 is pixel -1,
    // -1 and index 1 is -1, 0, both outside and left at 7; index 4 is 0, 0 and index 8 is 1, 1,
    // both read from the original.
    const PFloaterRect r{-1, -1, 2, 2};
    EXPECT_EQ(zvtGetBaseFloaterRect(l, &r, &base), kNoErr);
    EXPECT_EQ(base.valid, 1);
    EXPECT_EQ(out[0], 7u);
    EXPECT_EQ(out[1], 7u);
    EXPECT_EQ(out[4], 0xFF0000FFu);
    EXPECT_EQ(out[8], 0xFF0000FFu);
    // Two rows offered for a rectangle of three: the picture must have exactly the rectangle's
    // size.
    PFloaterPicture mismatched{0, 0, 2, 3, out.data()};
    EXPECT_EQ(zvtGetBaseFloaterRect(l, &r, &mismatched), kBadParameterErr);
}

TEST_F(PluginFloater, SetSizeResizesTheLayerItIsGivenWhicheverIsCurrent) {
    cruiser_plugin* a = Lens(0, 0, 10, 10);
    cruiser_plugin* b = Lens(0, 0, 10, 10);
    // Makes b current while a is the one resized, so a call that worked on the current layer would
    // show.
    set_floating_picture(doc, b);
    // These are amounts to add at each edge, not a rectangle: 2 + 3 takes the height from 10 to
    // 15, and 0 + 4 takes the width from 10 to 14.
    const PFloaterRect amounts{2, 0, 3, 4};
    EXPECT_EQ(zvtSetSize(a, &amounts), kNoErr);
    EXPECT_EQ(a->bounds.bottom - a->bounds.top, 15);
    EXPECT_EQ(a->bounds.right - a->bounds.left, 14);
    EXPECT_EQ(b->bounds.bottom - b->bounds.top, 10);
    PFloaterRect size{};
    EXPECT_EQ(zvtFloaterInit()->GetSize(a, &size), kNoErr);
    EXPECT_EQ(size.bottom, a->height);
    EXPECT_EQ(a->plugin_flags, UInt32(kPluginLens));
}

TEST_F(PluginFloater, PackedRecordsRoundTripAndDamagedOnesAreRefused) {
    cruiser_plugin* l = Lens(0, 0, 10, 10, kPluginLens | 0x2);
    l->interest_rect = Rect{1, 2, 3, 4};
    l->plugin_data = NewHandle(3);
    std::memcpy(*l->plugin_data, "xyz", 3);
    const std::vector<UInt8> record = pf_pack_save_obj(l, 1, 0);
    // Fifty bytes come before the plug-in's data and one after it, so 3 bytes of data make 54, and
    // none makes 51 further down.
    ASSERT_EQ(record.size(), 54u);
    EXPECT_EQ(record[2], 6);
    EXPECT_EQ(record[37], 0x06);  // flags, big-endian
    EXPECT_EQ(record[49], 3);     // length, big-endian
    EXPECT_EQ(record[53], 0);

    cruiser_plugin* back = pf_allocate();
    loose.push_back(back);
    UInt8 first = 0;
    ASSERT_EQ(pf_unpack_save_obj(record.data(), record.size(), back, &first, nullptr), unpack_result::kind_found);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(back->plugin_instance, kind);
    EXPECT_EQ(back->plugin_flags, UInt32(kPluginLens | 0x2));
    EXPECT_EQ(back->interest_rect.right, 4);
    ASSERT_NE(back->plugin_data, nullptr);
    EXPECT_EQ(GetHandleSize(back->plugin_data), 3);
    // Unpacking a lens counts it, just as creating one does.
    EXPECT_EQ(lensCount, 2);

    // No pack data: none after unpacking.
    DisposeHandle(l->plugin_data);
    l->plugin_data = nullptr;
    const std::vector<UInt8> bare = pf_pack_save_obj(l, 0, 0);
    EXPECT_EQ(bare.size(), 51u);
    cruiser_plugin* empty = pf_allocate();
    loose.push_back(empty);
    ASSERT_EQ(pf_unpack_save_obj(bare.data(), bare.size(), empty, nullptr, nullptr), unpack_result::kind_found);
    EXPECT_EQ(empty->plugin_data, nullptr);

    // A length past the record, a record cut short, an identifier too long: damaged.
    std::vector<UInt8> longer = record;
    // Claims 200 bytes of data in a record of 54.
    longer[49] = 200;
    std::vector<UInt8> identifier = record;
    // An identifier of 40 characters from byte 3 would run over the flags, whose last byte is 37.
    identifier[2] = 40;
    cruiser_plugin* target = pf_allocate();
    loose.push_back(target);
    EXPECT_EQ(pf_unpack_save_obj(longer.data(), longer.size(), target, nullptr, nullptr), unpack_result::damaged);
    // Forty-nine bytes end just before the last byte of the length.
    EXPECT_EQ(pf_unpack_save_obj(record.data(), 49, target, nullptr, nullptr), unpack_result::damaged);
    EXPECT_EQ(pf_unpack_save_obj(identifier.data(), identifier.size(), target, nullptr, nullptr),
              unpack_result::damaged);
    EXPECT_EQ(pf_unpack_save_obj(nullptr, 60, target, nullptr, nullptr), unpack_result::damaged);
    // A kind not installed.
    std::vector<UInt8> unknown = record;
    // Turns k.Glow into q.Glow: the record itself stays well formed, so only the lookup of the
    // kind fails.
    unknown[3] = 'q';
    EXPECT_EQ(pf_unpack_save_obj(unknown.data(), unknown.size(), target, nullptr, nullptr),
              unpack_result::unknown_kind);
    EXPECT_EQ(target->plugin_instance, nullptr);
    EXPECT_EQ(target->plugin_data, nullptr);
    // The three lenses are the original and the two unpacked successfully; the refused records
    // added none.
    EXPECT_EQ(lensCount, 3);
}

TEST_F(PluginFloater, DefaultsAreNamedResourcesOfTheSettingsFile) {
    FSSpec spec{};
    std::strcpy(spec.parentPath, std::getenv("HOME"));
    const std::string name = "Floater defaults.rsrc";
    spec.name[0] = UInt8(name.size());
    std::memcpy(spec.name + 1, name.data(), name.size());
    FSpCreateResFile(&spec, 'DED1', 'pref', 0);
    const short settings = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_NE(settings, kResFileNotOpened);
    // Makes the program's file current again, so the CurResFile check below can show that storing
    // defaults does not leave the settings file selected.
    UseResFile(file);
    set_plugin_defaults_file(settings);
    // Starts as a non-null value, so the null found after the failed read shows that the call
    // cleared it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(zvtGetDefaults(pascal("\x04glow"), &out), kNameErr);
    EXPECT_EQ(out, nullptr);
    Handle h = NewHandle(4);
    std::memcpy(*h, "1234", 4);
    EXPECT_EQ(zvtSetDefaults(pascal("\x04glow"), h), kNoErr);
    // Reuses the same handle with new bytes; the later read must return these, so a second store
    // under one name replaces the first.
    std::memcpy(*h, "5678", 4);
    EXPECT_EQ(zvtSetDefaults(pascal("\x04glow"), h), kNoErr);
    EXPECT_EQ(CurResFile(), file);
    ASSERT_EQ(zvtGetDefaults(pascal("\x04glow"), &out), kNoErr);
    ASSERT_NE(out, nullptr);
    // The caller receives a handle distinct from the one it stored and disposes of it itself.
    EXPECT_NE(out, static_cast<void*>(h));
    EXPECT_EQ(std::memcmp(*static_cast<Handle>(out), "5678", 4), 0);
    DisposeHandle(static_cast<Handle>(out));
    DisposeHandle(h);
    // Count1Resources looks only in the current file, so the settings file is selected for the
    // count.
    UseResFile(settings);
    EXPECT_EQ(Count1Resources(FOUR_CHAR_CODE("PGDF")), 1);
    UseResFile(file);
    // The host has to forget the file before it is closed, or it would keep a reference number
    // that is no longer open.
    set_plugin_defaults_file(kResFileNotOpened);
    CloseResFile(settings);
}

TEST_F(PluginFloater, NewFloaterNeedsAWindowAndADynamicLayerRequest) {
    void* out = reinterpret_cast<void*>(1);
    // The fixture's document has no edit_area, which counts as having no window; the out pointer
    // is still cleared.
    EXPECT_EQ(zvtNewFloater(nullptr, &out, "x", kPluginLens, 0, 0, nullptr), kNoDocumentErr);
    EXPECT_EQ(out, nullptr);
    // With no window either, the missing out pointer is the error reported, so it is checked
    // first.
    EXPECT_EQ(zvtNewFloater(nullptr, nullptr, "x", kPluginLens, 0, 0, nullptr), kBadParameterErr);
    EXPECT_EQ(zvtCurrentFloaterIsMine(pascal("\x06k.Glow")), 0);
    cruiser_plugin* l = Lens(0, 0, 5, 5);
    set_floating_picture(doc, l);
    EXPECT_EQ(zvtCurrentFloaterIsMine(pascal("\x06k.Glow")), 1);
    EXPECT_EQ(zvtCurrentFloaterIsMine(pascal("\x06k.Glox")), 0);
    EXPECT_EQ(is_valid_pfloater(l), kNoErr);
    EXPECT_EQ(is_valid_pfloater(nullptr), kBadParameterErr);
}

// A new dynamic layer becomes the current layer and leaves the tool the painter had.
TEST_F(PluginFloater, ANewDynamicLayerLeavesTheToolAsItWas) {
    // Static because the operation is installed as a plain function pointer, whose lambda cannot
    // capture; it is cleared below since it survives a repeated run.
    static std::vector<short> tools;
    tools.clear();
    install_operation(
        "set_tool", +[](short tool) { tools.push_back(tool); });
    static char area;
    // Any non-null edit_area gets past the no-window error. There is no real area behind this
    // address, so it is set back to null before the document is disposed of.
    doc->edit_area = reinterpret_cast<LmvrEditArea*>(&area);
    // Creation runs with gPcp naming the calling kind; the pointer is global, so the old value is
    // put back afterwards.
    AI_plugin_instance* const outer = gPcp;
    gPcp = kind;
    ASSERT_EQ(gPcp->kind, kEntryFloater);
    void* out = nullptr;
    // The menus are not this test's: their update is held off.
    const bool modal = in_modal_menu_state;
    in_modal_menu_state = true;
    EXPECT_EQ(zvtNewFloater(nullptr, &out, "Glow", 0, 0, 0, nullptr), kNoErr);
    in_modal_menu_state = modal;
    gPcp = outer;
    doc->edit_area = nullptr;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(doc->floating_picture, static_cast<cruiser*>(out));
    EXPECT_TRUE(tools.empty());
    legacy_operations::clear();
}

// A new layer of a size of its own is centred where the painter is looking: on the view's
// centre, rounded to whole pixels; one of the document's size covers the document.
TEST_F(PluginFloater, ANewDynamicLayerOfItsOwnSizeIsCentredOnTheView) {
    install_operation("set_tool", +[](short) {});
    static char area;
    doc->edit_area = reinterpret_cast<LmvrEditArea*>(&area);
    // Horizontal comes first, in 16.16 fixed point, hence the factor 65536. The centre 150.6, 30.4
    // rounds to column 151 and row 30.
    doc->picture_anchor = CFixedPoint2(Fixed(150.6 * 65536), Fixed(30.4 * 65536));
    AI_plugin_instance* const outer = gPcp;
    gPcp = kind;
    const bool modal = in_modal_menu_state;
    in_modal_menu_state = true;
    struct Case {
        short height, width;
        Rect bounds;
    };
    // Around row 30 and column 151, 20 by 40 spans rows 20 to 40 and columns 131 to 171. At 100 by
    // 200 centring would start at row -20 and column 51, but a layer of the document's size is
    // placed at 0, 0 instead.
    for (const Case& c : {Case{20, 40, Rect{20, 131, 40, 171}}, Case{100, 200, Rect{0, 0, 100, 200}}}) {
        void* out = nullptr;
        ASSERT_EQ(zvtNewFloater(nullptr, &out, "Glow", 0, c.height, c.width, nullptr), kNoErr);
        ASSERT_NE(out, nullptr);
        const Rect& b = static_cast<cruiser_plugin*>(out)->bounds;
        EXPECT_EQ((std::vector<short>{b.top, b.left, b.bottom, b.right}),
                  (std::vector<short>{c.bounds.top, c.bounds.left, c.bounds.bottom, c.bounds.right}))
            << c.height << " x " << c.width;
    }
    in_modal_menu_state = modal;
    gPcp = outer;
    doc->edit_area = nullptr;
    legacy_operations::clear();
}

// A layer made from the current layer, with none current, is made of the selection lifted from
// the canvas; without a selection there is nothing to make it of.
TEST_F(PluginFloater, ANewDynamicLayerFromTheSelectionLiftsItWhenNoLayerIsCurrent) {
    // The selection's paths go with the layers that hold them.
    DocumentServices ds = document_services();
    install_selection_document_services(ds);
    // The services are a copy of the current ones with the selection entries added, so the plug-in
    // release stays installed; TearDown restores the saved set.
    install_document_services(&ds);
    install_operation("set_tool", +[](short) {});
    static char area;
    doc->edit_area = reinterpret_cast<LmvrEditArea*>(&area);
    AI_plugin_instance* const outer = gPcp;
    gPcp = kind;
    const bool modal = in_modal_menu_state;
    in_modal_menu_state = true;
    void* out = nullptr;
    // No layer is current and nothing is selected, so creation fails and the out pointer stays
    // null.
    EXPECT_EQ(zvtNewFloater(nullptr, &out, "Glow", kFloaterFromLayer, 0, 0, nullptr), kCantErr);
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(make_new_rect_selection(doc, Rect{10, 20, 40, 70}, false));
    EXPECT_EQ(zvtNewFloater(nullptr, &out, "Glow", kFloaterFromLayer, 0, 0, nullptr), kNoErr);
    in_modal_menu_state = modal;
    gPcp = outer;
    doc->edit_area = nullptr;
    ASSERT_NE(out, nullptr);
    auto* made = static_cast<cruiser_plugin*>(out);
    EXPECT_EQ(doc->floating_picture, static_cast<cruiser*>(made));
    // The lifted pixels are kept as the layer's original, and its bounds are those of the
    // selection.
    ASSERT_NE(made->plugin_picture, nullptr);
    EXPECT_EQ(made->bounds.top, 10);
    EXPECT_EQ(made->bounds.left, 20);
    EXPECT_EQ(made->bounds.bottom, 40);
    EXPECT_EQ(made->bounds.right, 70);
    legacy_operations::clear();
}

// A brush variant that carries dynamic-layer settings hands them to their kind's plug-in as it
// becomes current. Without the flag, for a kind not installed, or with a length its field cannot
// hold, nothing is sent.
TEST_F(PluginFloater, AVariantBecomingCurrentHandsItsDynamicLayerSettingsToTheirKind) {
    // The hooks and the current brush are global and are overwritten here, so both are saved and
    // put back at the end.
    const BrushInstallHooks saved_hooks = brush_install_hooks();
    const BrushDefinition saved_brush = bdef;
    // Clears the hooks first, so the brush_changed checked below can only come from the plug-in
    // hooks installed next.
    install_brush_install_hooks(nullptr);
    install_plugin_brush_hooks();
    struct Case {
        const char* what;
        UInt32 flags;
        std::string identifier, data;
        bool sent;
    };
    // The field holds a length byte and at most 43 bytes of data, so 43 is the longest that is
    // sent and 44 is refused.
    const Case cases[] = {
        {"carried", kPenControlPluginFloater, "k.Glow", "soft edge 12", true},
        {"empty data", kPenControlPluginFloater, "k.Bevel", "", true},
        {"the field's whole length", kPenControlPluginFloater, "k.Glow", std::string(43, 'x'), true},
        {"not carried", 0, "k.Glow", "soft edge 12", false},
        {"kind not installed", kPenControlPluginFloater, "k.Gone", "soft edge 12", false},
        {"longer than its field", kPenControlPluginFloater, "k.Glow", std::string(44, 'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_unpacked.clear();
        bdef.pen_control_flags = c.flags;
        bdef.pf_identifier[0] = UInt8(c.identifier.size());
        std::memcpy(bdef.pf_identifier + 1, c.identifier.data(), c.identifier.size());
        // Filler after the real data: a reader that ignored the length byte would pick up y
        // characters and fail the comparison.
        std::memset(bdef.pf_private_data, 'y', sizeof bdef.pf_private_data);
        bdef.pf_private_data[0] = UInt8(c.data.size());
        // The copy stops at the field's end while the length byte still says 44 in the last case,
        // which is the mismatch that case needs.
        std::memcpy(bdef.pf_private_data + 1, c.data.data(), std::min(c.data.size(), sizeof bdef.pf_private_data - 1));
        ASSERT_NE(brush_install_hooks().brush_changed, nullptr);
        brush_install_hooks().brush_changed(false);
        // Empty data that was sent gives a list with one empty string, which is not equal to the
        // empty list expected when nothing is sent.
        EXPECT_EQ(g_unpacked, c.sent ? std::vector<std::string>{c.data} : std::vector<std::string>{});
    }
    bdef = saved_brush;
    install_brush_install_hooks(&saved_hooks);
    // The query and the method setter are held globally as well, so they are removed for the tests
    // that follow.
    install_current_plugin_brush_query(nullptr);
    install_plugin_method_setter(nullptr, nullptr);
}

}  // namespace
