/*
 * Drives the layer attribute commands against a real 60 x 60 document and checks the layer or
 * shape, the undo queue and the recorded script tokens. Most tests follow one path: items are
 * added and selected, a setter stores the palette's value, a respond procedure applies it to the
 * selection, and undo takes it back. Script tests turn lines into token bytes and play them or
 * turn them back into text. The palette values, current document and installed services are
 * globals, so the fixture installs them before each test and puts them back after.
 */
#include "palettes/panels/LayerAttributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoServices.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/FrisketRender.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/SelectionPaths.h"
#include "editing/shapes/ShapeSelection.h"
#include "editing/text/CText.h"
#include "editing/text/TextFonts.h"
#include "framework/strings/StringTable.h"
#include "palettes/panels/LayerTraversal.h"
#include "tests/support/platform/MemoryTesting.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/playback/Playback.h"
#include "tools/selector/ToolSelection.h"

namespace {

// Alert numbers in the order they were raised. It stands at file level because the alert hook is a
// lambda without captures and cannot reach the fixture.
std::vector<short> gAlerts;

// A current document of 60 x 60 with an undo pool and the attribute commands' script handlers.
class Attributes : public ScriptLibraryFile {
protected:
    // The order matters: memory size before the tiles, tiles and undo pool before the document,
    // script handlers before the script tables. A failed ASSERT leaves SetUp early, but gtest
    // still runs TearDown.
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        // The pool's size has to be set before init_undo_vector; TearDown puts back 5.
        max_undo_vector = kUndoPoolSize;
        init_undo_vector();
        doc = make_picture(60, 60, "", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        dont_flo_reset = true;
        gAlerts.clear();
        DocumentServices services{};
        // Alerts are noted instead of shown, and the answer is 1, so a refused command runs on
        // without a user.
        services.stop_alert = [](short n) -> short {
            gAlerts.push_back(n);
            return 1;
        };
        install_document_services(&services);
        clear_script_handlers();
        install_layer_attribute_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        install_painting_switches(&switches);
    }
    // Takes things down roughly in reverse. The switches go first because they point into this
    // fixture, and main_buffer is cleared before the document is disposed so that the global does
    // not point at a freed picture. The tiles outlast the document.
    void TearDown() override {
        install_painting_switches(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        dont_flo_reset = false;
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        install_document_services(nullptr);
        dispose_undo_vector();
        max_undo_vector = 5;
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        // These palette values outlive the fixture. Without the reset a method or opacity chosen
        // here would be the starting value of the next test.
        algorithm = depth_algorithm = composite_method = 0;
        floater_opacity = 0xFFFF;
        ScriptLibraryFile::TearDown();
    }
    // Makes a 20 x 20 layer at full opacity and appends it as the document's last child. It is not
    // selected; tests do that through Select.
    layer* Add(const char* name, short kind = kCruiserPicture) {
        Rect r{0, 0, 20, 20};
        layer* l = make_floating_picture(doc, &r, 0xFF000000);
        l->kind = kind;
        l->bounds = r;
        l->opacity = 0xFFFF;
        l->name = TKVStringUTF8(name);
        doc->AppendChild(l);
        return l;
    }
    // A square path from (from, from) to (to, to), in pixels, with those flags, last of the list.
    static frisket* AddSquarePath(queue* paths, int from, int to, UInt16 flags) {
        // Coordinates are 16.16 fixed point, so pixel 5 is 0x50000.
        const BPoint corners[4] = {{from << 16, from << 16}, {to << 16, from << 16}, {to << 16, to << 16}, {from << 16, to << 16}};
        frisket* path = make_polygon_frisket(corners, 4);
        if (!path) return nullptr;
        path->flags = UInt16(path->flags | flags);
        // A null next marks a list not yet initialised. Initialising one already in use would drop
        // the paths linked to it. Inserting after previous, the tail, puts the path last.
        if (!paths->next) initqueue(paths);
        insqueue(paths->previous, &path->link);
        return path;
    }
    // Makes a 10 x 10 rectangle. The stroke and fill test counts on it starting out filled, since
    // undo has to bring that flag back.
    shape* AddShape() {
        const Rect r{0, 0, 10, 10};
        shape* s = make_shape(doc, &r, kShapeRectangle, 4, -1);
        doc->AppendChild(s);
        return s;
    }
    // Marks the items as selected and makes the first one the floating picture. The list must not
    // be empty, as its first item is read. Items selected before stay selected, so a test that
    // changes over clears their flags itself.
    void Select(std::initializer_list<cruiser*> items) {
        for (cruiser* c : items) c->selected = 1;
        set_floating_picture(doc, *items.begin());
    }
    // The tokens recorded while f runs: each token's number and its flags word (for a
    // parameter change the parameter number) followed by its first 16-bit value.
    template <class F>
    std::vector<std::vector<int>> Recorded(F f) {
        // Each token starts with an 8-byte big-endian header: number, flags word, then a 32-bit
        // length that counts the header too. Bytes 00 06 00 4A, a length of 10 or more and then 00
        // 0B give {6, 74, 11}.
        session_channel* c = Recording();
        f();
        std::vector<std::vector<int>> out;
        const std::vector<UInt8> bytes = written_bytes(c);
        for (size_t at = 0; at + 8 <= bytes.size();) {
            const UInt8* b = bytes.data() + at;
            const SInt32 length = SInt32(b[4]) << 24 | b[5] << 16 | b[6] << 8 | b[7];
            std::vector<int> token{short(b[0] << 8 | b[1]), short(b[2] << 8 | b[3])};
            // A token without room for a value after its header yields two numbers instead of
            // three.
            if (length >= 10 && at + 10 <= bytes.size()) token.push_back(short(b[8] << 8 | b[9]));
            out.push_back(token);
            // A length shorter than the header could leave the walk in place for ever, so it ends
            // here.
            if (length < 8) break;
            at += size_t(length);
        }
        token_end(c);
        session_free(c);
        return out;
    }
    // ToToken with the keyword's alternate flag, as the script reader passes it.
    static std::vector<UInt8> Line(const std::string& line) {
        // Returns the token's bytes, or an empty vector when the keyword is unknown or its handler
        // refuses the line; the tests read empty as refused. getid moves p past the keyword, so
        // the handler starts at the arguments. The line needs its closing carriage return.
        session_channel* c = token_start(0, 1);
        std::string text = line + "\r";
        char* p = text.data();
        char word[64];
        std::vector<UInt8> out;
        bool alternate = false;
        if (getid(&p, word, false))
            if (script_handler h = script_keyword_handler(word, &alternate))
                if (h(kScriptTextToToken, c, nullptr, &p, alternate)) out = written_bytes(c);
        // A refused line may leave an error behind; clearing it keeps one case from affecting the
        // next.
        clear_script_text_error();
        token_end(c);
        session_free(c);
        return out;
    }
    // A shape keeps its compositing method in six bits of its flags, from bit 20 up: method 12 is
    // 0xC00000, and the shift and mask give 12 again.
    static short Flags(cruiser* s) { return short((s->flags >> 20) & 0x3F); }

    canvas* doc = nullptr;
    // The storage behind the switches below. Commands write through the pointers, so a test can
    // set a byte beforehand and read it afterwards.
    UInt8 pick_up = 0, preserve = 0, auto_select = 0;
    PaintingSwitches switches{&pick_up, &preserve, &auto_select, nullptr};
};

using Tokens = std::vector<std::vector<int>>;

// Of two selected layers only the floating picture, a, takes the method, while every selected
// shape takes it.
TEST_F(Attributes, ACompositeMethodChangesTheImageLayerAloneButEverySelectedShape) {
    layer* a = Add("a");
    layer* b = Add("b");
    Select({a, b});
    EXPECT_EQ(Recorded([] {
        // Setting the method changes only the palette's value; the respond call applies it to the
        // selection and records it as parameter 74.
        set_composite_method(11);
        respond_composite_menu();
    }), (Tokens{{6, 74, 11}}));
    EXPECT_EQ(a->composite_method, 11);
    EXPECT_EQ(b->composite_method, 0);
    undo(false);
    EXPECT_EQ(a->composite_method, 0);
    redo();
    EXPECT_EQ(a->composite_method, 11);

    // Select does not deselect, so the layers are cleared by hand. Otherwise the next command
    // would have layers and shapes selected together.
    a->selected = b->selected = 0;
    shape* s1 = AddShape();
    shape* s2 = AddShape();
    Select({s1, s2});
    set_composite_method(12);
    respond_composite_menu();
    EXPECT_EQ(Flags(s1), 12);
    EXPECT_EQ(Flags(s2), 12);
    EXPECT_EQ(a->composite_method, 11);
    // One step takes both shapes back.
    undo(false);
    EXPECT_EQ(Flags(s1), 0);
    EXPECT_EQ(Flags(s2), 0);

    // Methods past the last are refused and keep the palette's.
    EXPECT_FALSE(SetAlgorithm(26));
    // Still the 12 set for the shapes above, so the refused 26 did not reach the palette.
    EXPECT_EQ(GetAlgorithm(), 12);
    EXPECT_FALSE(SetDepthAlgorithm(4));
}

TEST_F(Attributes, ADepthMethodChangesImageLayersOnly) {
    layer* w = Add("wet", kCruiserWatercolor);
    Select({w});
    set_composite_depth_method(2);
    respond_composite_depth_menu();
    // The watercolour layer is selected and floating, yet keeps 0.
    EXPECT_EQ(w->composite_depth, 0);
    w->selected = 0;
    layer* a = Add("a");
    Select({a});
    // No new method is set: the palette still holds 2 from above, and this time an image layer
    // takes it.
    EXPECT_EQ(Recorded([] { respond_composite_depth_menu(); }), (Tokens{{6, 128, 2}}));
    EXPECT_EQ(a->composite_depth, 2);
    undo(false);
    EXPECT_EQ(a->composite_depth, 0);
}

TEST_F(Attributes, OpacityOfSelectedLayersIsOneStepWithARecordForEachLayer) {
    layer* a = Add("a");
    layer* b = Add("b");
    layer* c = Add("c");
    // Three different values, so that the undo below passes only if each layer gets its own
    // opacity back.
    a->opacity = 0x1000, b->opacity = 0x2000, c->opacity = 0x3000;
    Select({a, b, c});
    const Tokens recorded = Recorded([] {
        set_floater_opacity(0x8000);
        opacity_floating_respond_proc();
    });
    // Three layers change but the script gets a single token, number 98.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0][0], 98);
    for (layer* l : {a, b, c}) EXPECT_EQ(l->opacity, 0x8000);
    int records = 0;
    // The undo queue is a ring whose head holds no entry, so the walk stops on coming back to the
    // head. The comparison adds 1 for each opacity record.
    for (queue* q = doc->undo_queue.next; q != &doc->undo_queue; q = q->next)
        records += undo_entry_of(q)->kind == kUndoLayerOpacity;
    EXPECT_EQ(records, 3);
    // One undo restores all three layers, which shows that the three records form one step.
    undo(false);
    EXPECT_EQ(a->opacity, 0x1000);
    EXPECT_EQ(b->opacity, 0x2000);
    EXPECT_EQ(c->opacity, 0x3000);

    // Fully opaque is stored as 0xFFFF.
    set_floater_opacity(0x10000);
    // The palette's scale runs to 0x10000 for 1.0, so 0x8000 above is one half. Only the full
    // value is stored one lower.
    opacity_floating_respond_proc();
    EXPECT_EQ(a->opacity, 0xFFFF);
}

TEST_F(Attributes, TheOpacitySourceAppliesOnlyWhatABoundControlSets) {
    layer* a = Add("a");
    Select({a});
    // The program's own value is shown, not applied.
    floater_opacity = 0x4000;
    EXPECT_EQ(a->opacity, 0xFFFF);
    EXPECT_TRUE(newest_entry(&doc->undo_queue) == nullptr);
    // A control bound to "layer-opacity" applies its value with undo.
    floater_opacity.source().setValue(0x6000);
    EXPECT_EQ(a->opacity, 0x6000);
    // Undo returns to the layer's own earlier 0xFFFF, not to the 0x4000 the palette was showing.
    undo(false);
    EXPECT_EQ(a->opacity, 0xFFFF);
}

TEST_F(Attributes, StrokeWidthZeroClearsTheStrokeAndFillFollowsTheSwitch) {
    shape* s = AddShape();
    Select({s});
    set_shape_linewidth(0);
    linewidth_shape_respond_proc();
    EXPECT_FALSE(s->flags & kShapeStroked);
    // A width above zero has to set the stroke flag again as well as the width, because the step
    // before cleared it.
    set_shape_linewidth(1);
    linewidth_shape_respond_proc();
    EXPECT_TRUE(s->flags & kShapeStroked);
    EXPECT_EQ(s->stroke_width, 1);

    // Token 210 carries the new state as its value, 0 for off.
    EXPECT_EQ(Recorded([] { shape_fill_changeproc(0, false); }), (Tokens{{210, 0, 0}}));
    EXPECT_FALSE(s->flags & kShapeFilled);
    undo(false);
    EXPECT_TRUE(s->flags & kShapeFilled);
}

TEST_F(Attributes, MaskingPositionsSetTheOwnMaskAndTheCommandIsUndone) {
    layer* a = Add("a");
    Select({a});
    // The mask value is the pop-up's position less one: position 3 gives 2. Position 1 comes last
    // so that the layer ends without a mask, the state the undo further down has to return to.
    const struct {
        short position;
        bool on, inverted;
        short value;
    } cases[] = {{2, true, true, 1}, {3, true, false, 2}, {1, false, false, 0}};
    for (const auto& k : cases) {
        item_popup_changed(a, k.position);
        EXPECT_EQ(a->layer_flags[kLayerOwnMaskUsed] != 0, k.on) << k.position;
        EXPECT_EQ(a->layer_flags[kLayerOwnMaskInverted] != 0, k.inverted) << k.position;
        EXPECT_EQ(get_item_mask_value(), k.value) << k.position;
    }
    // The command takes the value 1 but the token holds the position, 2. The flags word is 1 for
    // the item's mask; background masking records 0 there.
    EXPECT_EQ(Recorded([] { external_set_item_mask(1); }), (Tokens{{99, 1, 2}}));
    EXPECT_TRUE(a->layer_flags[kLayerOwnMaskUsed] && a->layer_flags[kLayerOwnMaskInverted]);
    undo(false);
    EXPECT_FALSE(a->layer_flags[kLayerOwnMaskUsed] || a->layer_flags[kLayerOwnMaskInverted]);
    // A group carries no own mask.
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("g"));
    doc->AppendChild(g);
    set_floating_picture(doc, g);
    EXPECT_EQ(get_item_mask_value(), 0);
}

// A feather is refused, and the palette's value returns, for a layer without paths to feather
// and for one whose mask is rendered without its paths (painted, say): rendering the paths again
// for a feather would put them in the mask's place.
TEST_F(Attributes, FeatherWithoutMaskPathsIsRefusedAndThePaletteValueReturns) {
    for (const bool with_paths : {false, true}) {
        SCOPED_TRACE(with_paths ? "a mask painted over its paths" : "no paths");
        layer* a = Add(with_paths ? "b" : "a");
        Select({a});
        if (with_paths) {
            ASSERT_NE(AddSquarePath(&a->friskets, 5, 15, 0), nullptr);
            a->selection_flags[kSelMaskWithoutPaths] = 1;
        }
        // Both passes run within one SetUp, so alerts from the first would otherwise be counted in
        // the second.
        gAlerts.clear();
        // Three different values tell the outcomes apart: 3.0 in the palette, 1.0 as the old value
        // and 5.0 asked for. Only a return to old_feather gives 0x10000.
        set_floater_feather(0x30000);
        old_feather = 0x10000;
        new_feather_value(a, 0x50000, true);
        EXPECT_EQ(gAlerts, std::vector<short>{348});
        EXPECT_EQ(floater_feather, 0x10000);
        EXPECT_EQ(a->feather, 0);
        EXPECT_TRUE(emptyqueue(&doc->undo_queue)) << "no undo step for a refused feather";
        free_frisket_queue(&a->friskets);
    }
}

TEST_F(Attributes, AFeatherRendersTheLayersPathsOnceAndItsUndoRendersThemSharpAgain) {
    // Undoing a feather must render the mask again, and that goes through an undo service the
    // fixture does not install.
    install_selection_undo_services();
    layer* a = Add("a");
    Select({a});
    ASSERT_NE(AddSquarePath(&a->friskets, 5, 15, kFrisketRendered), nullptr);
    // Renders the mask with the feather still 0, giving the sharp edge that later readings are
    // compared with.
    refeather_paths(a);
    // Reads one pixel's top byte, which holds the mask: 0 inside a path and 255 outside.
    // RIP_pb_get takes the row before the column, hence y before x.
    auto mask = [&](short x, short y) {
        UInt32 v = 0;
        RIP_pb_get(a->pd, y, x, 1, &v);
        return int(v >> 24);
    };
    // One pixel inside the path's edge and one outside, sharp.
    const int inside = mask(5, 10), outside = mask(4, 10);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(outside, 255);
    set_floater_feather(4 << 16);
    // The radius is 16.16 fixed point, so its first 16 bits are the whole pixels: 0x00040000 is
    // recorded as 4.
    EXPECT_EQ(Recorded([] { feather_floating_respond_proc(); }), (Tokens{{97, 0, 4}}));
    EXPECT_EQ(a->feather, 4 << 16);
    // A soft edge moves both pixels towards the middle: the inner one rises from 0 and the outer
    // one falls from 255.
    EXPECT_GT(mask(5, 10), inside);
    EXPECT_LT(mask(4, 10), outside);
    // The same value again, as a slider's readout sends it when it lets go, changes nothing.
    EXPECT_EQ(Recorded([] { feather_floating_respond_proc(); }), Tokens{});
    undo(false);
    EXPECT_EQ(a->feather, 0);
    EXPECT_EQ(mask(5, 10), inside);
    EXPECT_EQ(mask(4, 10), outside);
    free_frisket_queue(&a->friskets);
    // TearDown does not reset the undo services. The current set is copied and only this member
    // cleared, so the others stay as they are.
    UndoServices u = undo_services();
    u.refeather_paths = nullptr;
    install_undo_services(&u);
}

// With the pointer's selection sub-tool the layers palette's feather slider feathers the
// selection's paths as the selection palette's slider does: the value becomes the selection's
// feather and the selected paths take it, rendered again; no layer is feathered.
TEST_F(Attributes, UnderTheSelectionSubToolTheFeatherSliderFeathersTheSelectedPaths) {
    // A layer is selected too, so the test shows that the sub-tool, not the lack of a layer, sends
    // the feather to the path.
    layer* a = Add("a");
    Select({a});
    frisket* path = AddSquarePath(&doc->friskets, 5, 25, kFrisketRendered | kFrisketSelected);
    ASSERT_NE(path, nullptr);
    // The sub-tool is a global that TearDown leaves alone, so it is saved here and put back below.
    const short subtool = pointer_subtool_index;
    pointer_subtool_index = 1;
    set_floater_feather(3 << 16);
    EXPECT_EQ(Recorded([] { feather_floating_respond_proc(); }), Tokens{});
    EXPECT_EQ(frisket_palette_feather, 3 << 16);
    EXPECT_EQ(path->feather_radius, 3 << 16);
    EXPECT_EQ(a->feather, 0);
    EXPECT_TRUE(gAlerts.empty());
    pointer_subtool_index = subtool;
    frisket_palette_feather = 0;
    free_frisket_queue(&doc->friskets);
}

TEST_F(Attributes, ScriptLinesRoundTripAndValuesOutOfRangeAreRefused) {
    // Accepted lines must come back as the given text. Reals are written with five decimals in a
    // field of ten, which is why 0.50000 has more spaces before it than 100.00000. Refusals cover
    // values just past a limit, a word in place of a number, and extra text after a complete line.
    const struct {
        const char* line;
        const char* text;  // null: refused
    } cases[] = {
        {"compositing_method 11", "compositing_method 11\n"},
        {"compositing_method 27", nullptr},
        {"compositing_method x", nullptr},
        {"depth_compositing_method 3", "depth_compositing_method 3\n"},
        {"depth_compositing_method 5", nullptr},
        {"floating_opacity 0.5", "floating_opacity    0.50000\n"},
        {"floating_opacity 1.5", nullptr},
        {"floating_opacity -0.1", nullptr},
        {"floating_feather 2.5", "floating_feather    2.50000\n"},
        {"floating_feather 51", nullptr},
        {"shape_linewidth 100", "shape_linewidth  100.00000\n"},
        {"shape_linewidth 100.5", nullptr},
        {"shape_fill is_on 1", "shape_fill is_on 1\n"},
        {"shape_fill is_on 2", nullptr},
        {"floating_item_masking 3", "floating_item_masking 3\n"},
        {"floating_background_masking 2", "floating_background_masking 2\n"},
        {"floating_item_masking 4", nullptr},
        {"floating_opacity 0.5 more", nullptr},
    };
    for (const auto& k : cases) {
        const std::vector<UInt8> token = Line(k.line);
        if (!k.text) {
            EXPECT_TRUE(token.empty()) << k.line;
            // A refused line has no token to turn back into text.
            continue;
        }
        ASSERT_FALSE(token.empty()) << k.line;
        EXPECT_EQ(ToText(token), k.text) << k.line;
    }
}

TEST_F(Attributes, PlayedTokensApplyAndHostileValuesAreRefused) {
    layer* a = Add("a");
    Select({a});
    EXPECT_TRUE(Run(ToToken("floating_opacity 0.25"), kScriptPlay));
    // 0.25 of 0x10000 is 0x4000.
    EXPECT_EQ(a->opacity, 0x4000);
    // A token carrying a value past the slider's end is refused.
    std::vector<UInt8> hostile = ToToken("floating_opacity 1");
    // Byte 8 is the first after the header, the top of the value. 1.0 is 0x00010000, so this makes
    // it 0x7F010000, about 32513.
    hostile[8] = 0x7F;
    EXPECT_FALSE(Run(hostile, kScriptPlay));
    EXPECT_EQ(a->opacity, 0x4000);

    // Background masking changes nothing but is recorded again.
    const std::vector<UInt8> background = Line("floating_background_masking 2");
    EXPECT_EQ(Recorded([&] { EXPECT_TRUE(Run(background, kScriptPlay)); }), (Tokens{{99, 0, 2}}));
    EXPECT_FALSE(a->layer_flags[kLayerOwnMaskUsed]);

    // Scripts before version 5 hold the pop-up's position.
    const std::vector<UInt8> method = ToToken("compositing_method 1");
    // The handler is called directly here, because the playback state has to claim an older script
    // version. The token is written into one channel and opened again for reading through its
    // first id.
    session_channel* w = token_start(0, 1);
    token_put_inner(w, reinterpret_cast<const char*>(method.data()), short(method.size()), kElementBytes);
    token_end(w);
    session_channel* r = session_init(0, w->first_id, 1, nullptr);
    session_free(w);
    token_header h{};
    // The header is read first because the handler receives it separately and goes on from the
    // value behind it.
    ASSERT_EQ(session_get_bytes(r, reinterpret_cast<char*>(&h), 8, kElementHeader), 0);
    playback_state state;
    state.script_version = 4;
    // Starting from 5 makes the change visible: position 1 in a version 4 script means method 0.
    a->composite_method = 5;
    EXPECT_TRUE(proc_compositing_method(kScriptPlay, r, &h, reinterpret_cast<char**>(&state), false));
    EXPECT_EQ(a->composite_method, 0);
    session_term(r);
    session_free(r);
}

TEST_F(Attributes, PreserveTransparencyRecordsPickUpAndItsPlaybackSwitchesPickUpOff) {
    pick_up = 1;
    // With pick_up already on, turning preserve on records two tokens, parameters 127 and 129,
    // each with the value 1.
    EXPECT_EQ(Recorded([] { preserve_transparency_changeproc(0, true); }),
              (Tokens{{6, 127, 1}, {6, 129, 1}}));
    EXPECT_TRUE(preserve_transparency_on());
    // One played line switches both off, although pick_up was set before the preserve command ran.
    EXPECT_TRUE(Run(ToToken("preserve_transparency unchecked"), kScriptPlay));
    EXPECT_FALSE(pick_up_underlying_color());
    EXPECT_FALSE(preserve_transparency_on());
    EXPECT_EQ(Recorded([] { auto_select_layer_changeproc(0, true); }), (Tokens{{6, 126, 1}}));
    EXPECT_EQ(auto_select, 1);
}

// Select All Layers selects each layer's control points with it and is recorded by the layers'
// places; deselecting takes the points away again, members of closed groups too.
TEST_F(Attributes, SelectingAllLayersTakesTheirPointsAndIsRecordedByPlace) {
    Add("image");
    shape* s = AddShape();
    cruiser_group* closed = make_empty_cruiser_group(nullptr, TKVStringUTF8("closed"));
    doc->AppendChild(closed);
    const Rect r{0, 0, 10, 10};
    shape* inner = make_shape(doc, &r, kShapeRectangle, 4, -1);
    closed->AppendChild(inner);
    const Tokens tokens = Recorded([] { select_all_floating_selections(); });
    ASSERT_FALSE(tokens.empty());
    // Only the last token is checked, so others may be recorded before it.
    EXPECT_EQ(tokens.back()[0], kItemSelectionPathToken);
    EXPECT_TRUE(s->selected);
    EXPECT_TRUE(any_selected_cpts_in(s));
    // The group's member is selected by hand, so the deselection has something to clear inside a
    // closed group whatever Select All did there.
    inner->selected = 1;
    select_all_control_points_in(inner);
    deselect_all_floating_selections(doc);
    for (shape* each : {s, inner}) {
        EXPECT_FALSE(each->selected);
        EXPECT_FALSE(any_selected_cpts_in(each));
    }
}

// Deselecting every layer takes away an active text layer left empty; one with text stays.
TEST_F(Attributes, DeselectingLayersTakesAwayAnEmptyTextLayer) {
    // The fonts have to live as long as the text layers are used, so they are declared first. The
    // services installed next replace the fixture's, which means alerts are not collected in this
    // test.
    TextFonts fonts;
    DocumentServices services{};
    install_text_document_services(services);
    install_document_services(&services);
    text_cruiser* empty = new_text(Fixed(10 << 16), Fixed(20 << 16), doc, nullptr);
    ASSERT_TRUE(empty && empty->text);
    link_new_text(doc, empty);
    ASSERT_EQ(doc->floating_picture, empty);
    flo_deselect(doc);
    // The layer has been removed from the document, so the pointer empty must not be used from
    // here on.
    EXPECT_TRUE(emptyqueue(&doc->children));
    text_cruiser* typed = new_text(Fixed(10 << 16), Fixed(20 << 16), doc, nullptr);
    ASSERT_TRUE(typed && typed->text);
    link_new_text(doc, typed);
    // A single character is enough to keep the layer.
    insert_text_character(doc, 'a');
    flo_deselect(doc);
    ASSERT_FALSE(emptyqueue(&doc->children));
    EXPECT_EQ(cruiser::FromLink(doc->children.previous), typed);
    EXPECT_FALSE(typed->selected);
}

// In the script list each value is a slider: opacity 0 to 1, feather and stroke width 0 to 50
// (a script may hold a width up to 100).
TEST_F(Attributes, ScriptListSlidersOfferTheirRanges) {
    const struct Case {
        const char* line;
        SInt32 high;
    } cases[] = {
        {"floating_opacity 0.5", 0x10000},
        {"floating_feather 10", 50 << 16},
        {"shape_linewidth 60", 50 << 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::vector<UInt8> token = Line(c.line);
        // Eight bytes of header and four of 16.16 value.
        ASSERT_EQ(token.size(), 12u);
        bool listed = false;
        const std::vector<script_list_element> elements = Listed(token, &listed);
        ASSERT_TRUE(listed);
        ASSERT_FALSE(elements.empty());
        // The slider is the last element listed. Its ends are 16.16 too, so 0x10000 stands for
        // 1.0. The width of 60 lies above its slider's end and is still listed, with the end left
        // at 50.
        EXPECT_EQ(elements.back().low, 0);
        EXPECT_EQ(elements.back().high, c.high);
    }
}

// The Layers menu's indicators toggle is titled by what a pick would do, in the "General" texts.
TEST_F(Attributes, TheIndicatorsToggleIsTitledByWhatItWouldDo) {
    using Vexlo::Lumivar::Framework::String::Table;
    // Each text is stored under itself, so the label can be compared with the key.
    for (const wchar_t* key : {L"Hide Layer Indicators", L"Show Layer Indicators"})
        Table::instance().setString(L"General", key, key);
    install_layer_attribute_operations();
    // The flag is a global that the fixture does not restore, so the test keeps its value and puts
    // it back.
    const bool was = display_item_marquee;
    for (const bool shown : {true, false}) {
        display_item_marquee = shown;
        // Starting from another text proves that the operation replaced the label in both states.
        std::wstring label = L"old";
        call_operation("reset_show_hide_flt_marquee", &label);
        EXPECT_EQ(label, shown ? L"Hide Layer Indicators" : L"Show Layer Indicators");
    }
    display_item_marquee = was;
    legacy_operations::clear();
}

}  // namespace
