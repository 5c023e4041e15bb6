/*
 * Exercises the layer option commands end to end: merge methods, renaming and moving, the options
 * dialogs, the tokens they record and play, and the selection made from layers' transparency. The
 * fixture makes one small document the current one, installs services that log alerts instead of
 * showing them, and registers script handlers before the script tables are initialized. A test
 * adds layers, selects them, then drives a command directly, through scripted dialog answers or by
 * playing token bytes. Results are read back from the layer's fields, the recorded token numbers,
 * the logged alerts and the document's mask byte. Much of this state is global, so teardown has to
 * reset it for the next test.
 */
#include "palettes/panels/LayerOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "SourceTree.h"
#include "brushes/wet/LiquidInkCommands.h"
#include "brushes/wet/LiquidInkLayer.h"
#include "brushes/wet/WetLayers.h"
#include "commands/menus/MenuUpdate.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "editing/selection/FloaterMoves.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/LayerTransparency.h"
#include "editing/shapes/ShapeSelection.h"
#include "palettes/panels/LayerAttributes.h"
#include "palettes/panels/LayerTraversal.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/MemoryTesting.h"
#include "tests/support/platform/ProgramResources.h"
#include "scripts/ScriptTestSupport.h"

namespace {

using Vexlo::Lumivar::Framework::MergeModeDataSource;

// A global because the stop_alert lambda that fills it captures nothing. SetUp empties it, so a
// test compares only its own alerts.
std::vector<short> gAlerts;

// A current document of 60 x 60 with an undo pool, the program's dialogs and the options'
// script handlers.
class Options : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        // The tile manager is finalized and fetched again after the memory size is fixed, so the
        // tiles are set up under the test's figure and not the machine's.
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        // The pool size has to be in place before init_undo_vector runs; TearDown sets it back to
        // 5 after disposing the pool.
        max_undo_vector = kUndoPoolSize;
        init_undo_vector();
        doc = make_picture(60, 60, "", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        dont_flo_reset = true;
        gAlerts.clear();
        DocumentServices services{};
        install_wet_media_document_services(services);
        // Assigned after the wet media services are filled in, so this logging version is the one
        // that stays. It answers 1 at once and the test never waits for a user.
        services.stop_alert = [](short n) -> short {
            gAlerts.push_back(n);
            return 1;
        };
        install_document_services(&services);
        // Starts from a copy of the services in force, so replacing translate_floater leaves the
        // other entries as they were.
        UndoServices u = undo_services();
        u.translate_floater = add_delta_group;
        install_undo_services(&u);
        clear_script_handlers();
        install_layer_option_scripts();
        install_liquid_ink_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        dont_flo_reset = false;
        // The global lets go of the document before it is disposed, so it does not point at freed
        // memory.
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        install_undo_services(nullptr);
        dispose_undo_vector();
        max_undo_vector = 5;
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        algorithm = 0;
        ScriptLibraryFile::TearDown();
    }
    // An image layer over r, opaque where opaque is given (document coordinates).
    layer* Add(const char* name, Rect r = {10, 10, 30, 30}, Rect opaque = {0, 0, 0, 0}) {
        layer* l = make_floating_picture(doc, &r, 0xFF000000);
        // The origin turns document coordinates into buffer coordinates by subtraction. With
        // r.left 10 and data_left 2 it is 8, so document column 10 lands in buffer column 2.
        l->origin_h = short(r.left - l->data_left);
        l->origin_v = short(r.top - l->data_top);
        l->bounds = r;
        l->opacity = 0xFFFF;
        l->name = TKVStringUTF8(name);
        // A pixel's top byte is transparency: 0x00 is opaque and 0xFF clear. The default opaque
        // rectangle is empty, so the loops then write nothing and the layer stays clear.
        const UInt32 solid = 0x00000000;
        for (short y = opaque.top; y < opaque.bottom; ++y)
            for (short x = opaque.left; x < opaque.right; ++x)
                RIP_pb_put(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &solid);
        doc->AppendChild(l);
        return l;
    }
    // Marks every item and makes the first one current, so the list must not be empty. Earlier
    // selections are not cleared; a second call adds to them.
    void Select(std::initializer_list<cruiser*> items) {
        for (cruiser* c : items) c->selected = 1;
        set_floating_picture(doc, *items.begin());
    }
    // The tokens recorded while f runs, by number.
    template <class F>
    std::vector<short> Recorded(F f) {
        session_channel* c = Recording();
        f();
        std::vector<short> out;
        const std::vector<UInt8> bytes = written_bytes(c);
        // A token starts with an 8-byte header: number in bytes 0-1, flags in 2-3, big-endian
        // length in 4-7. The length counts the header, so bytes 0 91 0 0 0 0 0 18 yield 91 and
        // move the walk on by 18.
        for (size_t at = 0; at + 8 <= bytes.size();) {
            const UInt8* b = bytes.data() + at;
            const SInt32 length = SInt32(b[4]) << 24 | b[5] << 16 | b[6] << 8 | b[7];
            out.push_back(short(b[0] << 8 | b[1]));
            // A length below 8 cannot cover its own header, and zero would keep the loop in place
            // for good.
            if (length < 8) break;
            at += size_t(length);
        }
        token_end(c);
        session_free(c);
        return out;
    }
    // The document keeps its selection mask in the top byte of its pixels: 0 is fully selected,
    // 255 not selected. RIP_pb_get takes the row before the column.
    UInt8 Mask(short x, short y) {
        UInt32 p = 0;
        RIP_pb_get(doc->pd, y, x, 1, &p);
        return UInt8(p >> 24);
    }
    canvas* doc = nullptr;
};

TEST_F(Options, TheMergeModeSourceAppliesTheNamedMethodWithUndo) {
    layer* a = Add("a");
    Select({a});
    MergeModeDataSource mode;
    mode.source().setValue(L"alg_multiply");
    EXPECT_EQ(a->composite_method, 11);
    // An unknown name falls back to method 0 and is still a step of its own, which is why the
    // single undo below returns to 11.
    mode.source().setValue(L"no such mode");
    EXPECT_EQ(a->composite_method, 0);
    undo(false);
    EXPECT_EQ(a->composite_method, 11);
    MergeModeDataSource::setMergeMode(2);
    EXPECT_EQ(mode.source().getValue(), L"alg_opacity");
    MergeModeDataSource::setMergeMode(19);
    EXPECT_EQ(mode.source().getValue(), L"alg_difference");
}

TEST_F(Options, LayerOptionsRenameMoveAndKeepAShapesMethod) {
    layer* a = Add("a");
    doc->changed = false;
    change_float_item(a, TKVStringUTF8("renamed"), 0, 0, 0);
    EXPECT_EQ(std::string(a->name), "renamed");
    EXPECT_EQ(a->bounds.top, 10);
    EXPECT_TRUE(doc->changed);
    // The numbers are a vertical delta, a horizontal delta and the method: top goes from 10 to 15,
    // left from 10 to 7.
    change_float_item(a, TKVStringUTF8("moved"), 5, -3, 12);
    EXPECT_EQ(a->bounds.top, 15);
    EXPECT_EQ(a->bounds.left, 7);
    EXPECT_EQ(a->composite_method, 12);
    const Rect r{0, 0, 10, 10};
    shape* s = make_shape(doc, &r, kShapeRectangle, 4, -1);
    doc->AppendChild(s);
    const UInt32 flags = s->flags;
    // Method 11 is passed for a shape, and its flags word must come out unchanged.
    change_float_item(s, TKVStringUTF8("shape"), 0, 0, 11);
    EXPECT_EQ(s->flags, flags);
}

TEST_F(Options, TheOptionsTokenReadsWritesAndPlaysAndRefusesHostileForms) {
    layer* a = Add("a");
    Select({a});
    const std::vector<UInt8> token = ToToken("floating_name_and_options \"Sky\" top 3 left -4 algorithm 11");
    // Header 8, then top, left and algorithm at 2 bytes each make 14; "Sky" with its length byte
    // fills the last 4.
    ASSERT_EQ(token.size(), 18u);  // 14 and the name padded to 4
    EXPECT_EQ(ToText(token), "floating_name_and_options \"Sky\" top 3 left -4 algorithm 11\n");
    EXPECT_TRUE(ToToken("floating_name_and_options \"Sky\" top 3 left 0 algorithm 26").empty());
    // 40000 does not fit the signed 16-bit field, whose largest value is 32767.
    EXPECT_TRUE(ToToken("floating_name_and_options \"Sky\" top 40000 left 0 algorithm 0").empty());
    EXPECT_EQ(Recorded([&] { EXPECT_TRUE(Run(token, kScriptPlay)); }), std::vector<short>{91});
    EXPECT_EQ(std::string(a->name), "Sky");
    EXPECT_EQ(a->bounds.top, 13);
    EXPECT_EQ(a->bounds.left, 6);
    // A name longer than the length says, and a method there is not, are refused.
    std::vector<UInt8> bad = token;
    // Byte 14 is the name's length. Nine characters would need bytes 15 to 23, but the token ends
    // at byte 17.
    bad[14] = 9;
    EXPECT_FALSE(Run(bad, kScriptPlay));
    bad = token;
    // Byte 13 is the low byte of the algorithm field, so this asks for method 30.
    bad[13] = 30;
    EXPECT_FALSE(Run(bad, kScriptPlay));
    EXPECT_EQ(std::string(a->name), "Sky");
}

TEST_F(Options, TheImageLayerDialogIsOneUndoStepAndRecordsTheDeltas) {
    layer* a = Add("a");
    Select({a});
    {
        DialogAnswerer answers;
        // Typed positions are absolute, unlike the token's deltas: 15 and 7 become the top and
        // left themselves. The 1 is the button that accepts the dialog.
        answers.Then(TypedAnswer({{3, "Renamed"}, {4, "15"}, {5, "7"}, {6, "a note"}}, 1));
        EXPECT_EQ(Recorded([&] { EXPECT_TRUE(do_floater_options(a)); }), std::vector<short>{91});
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_EQ(std::string(a->name), "Renamed");
    EXPECT_EQ(a->bounds.top, 15);
    EXPECT_EQ(a->bounds.left, 7);
    EXPECT_EQ(std::string(a->note), "a note");
    undo(false);
    EXPECT_EQ(std::string(a->name), "a");
    EXPECT_EQ(a->bounds.top, 10);
    EXPECT_EQ(a->bounds.left, 10);

    // A masking change alone is its own step and token, before the attributes' step.
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 1, {19}));
        EXPECT_EQ(Recorded([&] { EXPECT_TRUE(do_floater_options(a)); }), (std::vector<short>{99, 91}));
    }
    EXPECT_TRUE(a->layer_flags[kLayerOwnMaskUsed]);
    EXPECT_FALSE(a->layer_flags[kLayerOwnMaskInverted]);
    // The attributes' step keeps the switches as they were when the dialog opened.
    undo(false);
    EXPECT_FALSE(a->layer_flags[kLayerOwnMaskUsed]);

    // The image-map box off clears only its own bit; the shape's stays.
    a->flags |= 0x400 | 0x1000;
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({}, 1, {7}));
        EXPECT_TRUE(do_floater_options(a));
    }
    // The flags held 0x1400 within this mask; clearing 0x400 leaves 0x1000.
    EXPECT_EQ(a->flags & 0x3C00, 0x1000u);
}

TEST_F(Options, LongNamesAndPositionsPastSixteenBitsKeepTheDialogsOpen) {
    layer* a = Add("a");
    Select({a});
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{3, std::string(32, 'x')}}, 1)).PressButton(AskKind::Alert, 1);
        EXPECT_FALSE(do_floater_options(a));
    }
    EXPECT_EQ(gAlerts, std::vector<short>{335});
    EXPECT_EQ(std::string(a->name), "a");
    liquid_ink_layer* ink = liquid_ink_layer::Create(doc, false);
    ASSERT_NE(ink, nullptr);
    const Rect before = ink->bounds;
    // Set to something other than 0 so that the last check shows the accepted dialog resetting it.
    ink->composite_method = 11;
    {
        // 70000 would wrap to 4464: the dialog stays, and the next (unanswered) round cancels.
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{5, "70000"}}, 1));
        EXPECT_FALSE(do_liquid_ink_layer_options(ink));
    }
    EXPECT_EQ(ink->bounds.left, before.left);
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{3, "Ink"}}, 1));
        EXPECT_EQ(Recorded([&] { EXPECT_TRUE(do_liquid_ink_layer_options(ink)); }), (std::vector<short>{91, 325}));
    }
    EXPECT_EQ(std::string(ink->name), "Ink");
    EXPECT_EQ(ink->composite_method, 0);
}

TEST_F(Options, PlayedLiquidInkValuesOutsideTheSlidersAreRefused) {
    liquid_ink_layer* ink = liquid_ink_layer::Create(doc, false);
    ASSERT_NE(ink, nullptr);
    // The token names no layer, so its values go to the active one.
    set_active_cruiser(ink);
    const std::vector<UInt8> played = ToToken("liquid_ink_options threshold 1.5 amount 3");
    ASSERT_EQ(played.size(), 16u);
    EXPECT_TRUE(Run(played, kScriptPlay));
    EXPECT_FLOAT_EQ(ink->threshold(), 1.5f);
    std::vector<UInt8> far = ToToken("liquid_ink_options threshold 1.5 amount 3");
    // The threshold is a big-endian float at bytes 8-11. 1.5 is 0x3FC00000, and the new first byte
    // makes it 0x41C00000, which is 24.
    far[8] = 0x41;  // 8 or more
    EXPECT_FALSE(Run(far, kScriptPlay));
    // Comparisons with NaN are false, so a range check that only asks "too low or too high" would
    // let it through.
    far[8] = 0x7F, far[9] = 0xC0;  // not a number
    EXPECT_FALSE(Run(far, kScriptPlay));
    EXPECT_FLOAT_EQ(ink->threshold(), 1.5f);
}

TEST_F(Options, TransparencyOfTwoSelectedLayersIsMergedAndOneUsesTheItem) {
    layer* a = Add("a", {0, 0, 60, 60}, {5, 5, 10, 10});
    layer* b = Add("b", {0, 0, 60, 60}, {20, 20, 25, 25});
    // Their pixels' transparency shows, as a new layer's does (without it a layer covers its
    // rectangle).
    for (layer* l : {a, b}) l->layer_flags[kLayerOwnMaskUsed] = 1;
    // Operation 4 is refused, and so is a null item while nothing is selected.
    EXPECT_FALSE(select_layer_or_group_transparency(doc, a, 4));
    EXPECT_FALSE(select_layer_or_group_transparency(doc, nullptr, 0));
    // One selected: the given item, selected or not.
    Select({a});
    ASSERT_TRUE(select_layer_or_group_transparency(doc, b, 0));
    EXPECT_EQ(Mask(22, 22), 0);
    EXPECT_EQ(Mask(7, 7), 255);
    Select({a, b});
    // With two layers selected the item passed no longer decides: b's square is selected too,
    // although a is given.
    ASSERT_TRUE(select_layer_or_group_transparency(doc, a, 0));
    EXPECT_EQ(Mask(7, 7), 0);
    EXPECT_EQ(Mask(22, 22), 0);
    EXPECT_EQ(Mask(40, 40), 255);
    // The operations on a mask byte.
    EXPECT_EQ(combine_transparency(255, 0, 1), 0);
    // With 0 meaning selected, operation 2 takes the selected away from the selected and leaves
    // 255; operation 3 keeps only what both sides select.
    EXPECT_EQ(combine_transparency(0, 0, 2), 255);
    EXPECT_EQ(combine_transparency(0, 255, 3), 255);
    // Takes back just the merged selection, returning to the one made from b alone.
    undo(false);
    EXPECT_EQ(Mask(7, 7), 255);
    EXPECT_EQ(Mask(22, 22), 0);
}

// Two selected layers that each cover half of a pixel select three quarters of it, as their
// collapse would cover it; a layer at half opacity above the first counts at half.
TEST_F(Options, TheTransparencyOfLayersMergesAsTheyAreLaidOverEachOther) {
    // Where both layers lie, coverage is 1 - (1 - a)(1 - b). Two halves give 0.75, or 191 of 255;
    // an opaque layer at opacity 0x8000 also counts as a half; a clear one adds nothing and leaves
    // 127.
    struct Case {
        const char* what;
        UInt32 second;
        UInt16 opacity;
        double selected;  // of 255, where both lie
    } const cases[] = {
        {"two half-covering layers", 0x80000000u, 0xFFFF, 191},
        {"an opaque layer at half opacity over a half-covering one", 0x00000000u, 0x8000, 191},
        {"a clear layer over a half-covering one", 0xFF000000u, 0xFFFF, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer* a = Add("a", {0, 0, 20, 20});
        layer* b = Add("b", {10, 10, 30, 30});
        const UInt32 half = 0x80000000u;
        for (short y = 0; y < 20; ++y)
            for (short x = 0; x < 20; ++x) {
                RIP_pb_put(a->pd, short(y - a->origin_v), short(x - a->origin_h), 1, &half);
                RIP_pb_put(b->pd, short(y + 10 - b->origin_v), short(x + 10 - b->origin_h), 1, &c.second);
            }
        b->opacity = c.opacity;
        for (layer* l : {a, b}) l->layer_flags[kLayerOwnMaskUsed] = 1;
        Select({a, b});
        ASSERT_TRUE(select_layer_or_group_transparency(doc, a, 0));
        // Subtracting from 255 turns the mask byte into coverage. (15, 15) lies in both layers and
        // (5, 5) in a alone; the tolerances allow for rounding.
        EXPECT_NEAR(255.0 - Mask(15, 15), c.selected, 2.0);
        EXPECT_NEAR(255.0 - Mask(5, 5), 127.0, 1.0);
        for (layer* l : {a, b}) {
            // The layer is unlinked and dropped as the current one before it is disposed, so the
            // document keeps no pointer to it and the next case starts without it.
            remqueue(&l->link);
            if (doc->floating_picture == l) set_floating_picture(doc, nullptr);
            dispose_cruiser(l);
        }
    }
}

TEST_F(Options, DocumentInformationKeepsTheNoteAndTheOption) {
    DialogAnswerer answers;
    // Item 3 takes the note and clicking item 5 turns the option on. The dialog is given no
    // document, so it works on the current one from SetUp.
    answers.Then(TypedAnswer({{3, "painted at dusk"}}, 1, {5}));
    get_picture_info();
    EXPECT_EQ(std::string(doc->note), "painted at dusk");
    EXPECT_TRUE(doc->flags & kDocumentInfoOption);
    EXPECT_TRUE(doc->changed);
}

}  // namespace
