/*
 * Runs the shape attribute commands against a small live document and checks four outcomes: the
 * shapes' fields, the undo queue, the recorded tokens and the commands' text forms. The fixture
 * builds the document and the script tables, Shape puts filled rectangles into it, and Recorded
 * captures the bytes a change writes so that Run can play them back. Setters, dialog and recorder
 * share the one record that shape_attributes() returns, so several tests fill it or scan the
 * selection into it before they act. New-shape defaults live apart from it, in shape_defaults.
 */
#include "palettes/panels/ShapeAttributes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "LumivarRIPLib/Source/Tiles/ITileManager.h"
#include "commands/menus/MenuUpdate.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapeSelection.h"
#include "palettes/panels/LayerTraversal.h"
#include "palettes/panels/PaletteUtilities.h"
#include "palettes/panels/ShapeDialogs.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/MemoryTesting.h"
#include "platform/ui/DialogTemplates.h"
#include "platform/ui/Dialogs.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "editing/shapes/ShapeSelection.h"
#include "scripts/playback/Playback.h"
#include "tests/SourceTree.h"

namespace {

// A current document of 60 x 60 with an undo pool and the attribute commands' handlers.
class ShapeAttrs : public ScriptLibraryFile {
protected:
    // The order matters. The base fixture comes first, and the memory size is fixed before the
    // tile manager is set up. The undo limit is set before init_undo_vector, and the document is
    // made only after both. Old script handlers are cleared before the attribute ones are
    // installed, so none left from before can take a token.
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        TestSetPhysicalMemorySize(256L << 20);
        ITileManager::finalize();
        ASSERT_TRUE(ITileManager::instance()->init_tiles());
        ITileManager::instance()->SetPhysicalMemoryUsage(20);
        max_undo_vector = kUndoPoolSize;
        init_undo_vector();
        doc = make_picture(60, 60, "", 0x00FFFFFF, false);
        ASSERT_NE(doc, nullptr);
        canvas::main_buffer = doc;
        dont_flo_reset = true;
        clear_script_handlers();
        install_shape_attribute_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    }
    // The global pointer is cleared before the document is disposed, so it never refers to a freed
    // canvas, and the tile manager goes only after the document and the undo pool. The undo limit,
    // the reset flag and the memory size are globals, put back here so that later tests don't
    // inherit them.
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        dont_flo_reset = false;
        canvas::main_buffer = nullptr;
        dispose_picture(doc);
        dispose_undo_vector();
        max_undo_vector = 5;
        ITileManager::instance()->cleanupTiles();
        ITileManager::finalize();
        TestSetPhysicalMemorySize(-1);
        ScriptLibraryFile::TearDown();
    }
    // The stroke bit is cleared and the fill bit set by hand, so a test starts from a filled,
    // unstroked shape whatever the defaults give to make_shape. The shape is appended to the given
    // group, which may be the document itself, so tests don't dispose of it.
    shape* Shape(cruiser_group* into, UInt32 fill) {
        const Rect r{0, 0, 10, 10};
        shape* s = make_shape(doc, &r, kShapeRectangle, 4, -1);
        s->flags = (s->flags & ~UInt32(kShapeStroked)) | kShapeFilled;
        s->fill_color = fill;
        into->AppendChild(s);
        return s;
    }
    // The token recorded while f runs.
    template <class F>
    std::vector<UInt8> Recorded(F f) {
        // The bytes are copied out before the channel is ended and freed. When f records nothing
        // the result is empty, which some tests check for.
        session_channel* c = Recording();
        f();
        std::vector<UInt8> out = written_bytes(c);
        token_end(c);
        session_free(c);
        return out;
    }

    canvas* doc = nullptr;
};

// An attribute counts as single only when the selected shapes agree on it: the colours differ
// here, so the fill colour is not single, while both shapes are filled, so the fill switch is.
TEST_F(ShapeAttrs, TwoColoursAreMixedAndOneChangeColoursBothAsOneUndoStep) {
    shape* red = Shape(doc, 0xFF0000);
    shape* blue = Shape(doc, 0x0000FF);
    red->selected = blue->selected = 1;
    ASSERT_TRUE(scan_selected_shapes());
    EXPECT_FALSE(shape_attributes().single[kAttrFillColor]);
    EXPECT_TRUE(shape_attributes().single[kAttrFill]);
    const std::vector<UInt8> token = Recorded([] { set_pb_shape_fill_color(0x00FF00); });
    EXPECT_EQ(red->fill_color, 0x00FF00u);
    EXPECT_EQ(blue->fill_color, 0x00FF00u);
    // The token carries the fill colour alone: 13 flags, then the colour.
    ASSERT_EQ(token.size(), 8u + 26 + 4);
    EXPECT_EQ(token[1], 214);
    // Each flag takes two bytes, high byte first, after the 8 byte header, so flag i has its low
    // byte at 8 + 2 * i + 1: flag 0 at byte 9, flag 12 at byte 33. The colour then starts at byte
    // 34.
    for (int i = 0; i < kShapeAttrCount; ++i) EXPECT_EQ(token[8 + 2 * i + 1], i == kAttrFillColor ? 1 : 0) << i;
    // One undo must restore both shapes. It also readies the playback below, which would prove
    // nothing if the shapes were still green.
    undo(false);
    EXPECT_EQ(red->fill_color, 0xFF0000u);
    EXPECT_EQ(blue->fill_color, 0x0000FFu);
    // Played back, the token colours them again.
    EXPECT_TRUE(Run(token, kScriptPlay));
    EXPECT_EQ(red->fill_color, 0x00FF00u);
    EXPECT_EQ(blue->fill_color, 0x00FF00u);
}

// With no shape selected a colour setter (as a colour change drives it) leaves no undo step
// and records nothing; the shapes keep their colours.
TEST_F(ShapeAttrs, AColourChangeWithNoShapeSelectedMakesNoUndoStep) {
    shape* s = Shape(doc, 0xFF0000);
    // The new colour differs from the shape's own, so a setter that reached an unselected shape
    // would show. The document is fresh in each test, so its undo queue has no newest entry unless
    // a setter adds one.
    for (void (*set)(UInt32) : {set_pb_shape_fill_color, set_pb_shape_stroke_color}) {
        const std::vector<UInt8> token = Recorded([set] { set(0x0000FF); });
        EXPECT_TRUE(token.empty());
        EXPECT_EQ(newest_entry(&doc->undo_queue), nullptr);
        EXPECT_EQ(s->fill_color, 0xFF0000u);
    }
}

// Only the outer group is selected, not the shapes in it, so the setter has to go down through the
// tree, including the nested group, to find all three.
TEST_F(ShapeAttrs, AGroupsShapesAreStrokedAndItsOtherLayersLeftAlone) {
    cruiser_group* g = make_empty_cruiser_group(nullptr, TKVStringUTF8("g"));
    ASSERT_NE(g, nullptr);
    doc->AppendChild(g);
    cruiser_group* inner = make_empty_cruiser_group(nullptr, TKVStringUTF8("inner"));
    g->AppendChild(inner);
    std::vector<shape*> three{Shape(g, 1), Shape(g, 2), Shape(inner, 3)};
    Rect r{0, 0, 10, 10};
    layer* text = make_floating_picture(doc, &r, 0xFF000000);
    // A floating picture marked as text stands for a layer that is not a shape. Its flags are kept
    // for comparison because a stroke bit written to it would change them.
    text->kind = kCruiserText;
    g->AppendChild(text);
    const UInt32 text_flags = text->flags;
    g->selected = 1;
    set_pb_shape_stroke(true);
    for (shape* s : three) EXPECT_TRUE(s->flags & kShapeStroked);
    EXPECT_EQ(text->flags, text_flags);
    undo(false);
    for (shape* s : three) EXPECT_FALSE(s->flags & kShapeStroked);
}

TEST_F(ShapeAttrs, FlatnessIsRoundedToWholePixels) {
    shape* s = Shape(doc, 0);
    // The given values are 16.16 fixed point: 0x28000 is 2.5 and rounds up to 3, while 0x26666 is
    // just under 2.4 and rounds down to 2.
    const struct {
        Fixed given;
        UInt16 kept;
    } cases[] = {{0x28000, 3}, {0x26666, 2}, {0, 0}, {100 << 16, 100}};
    for (const auto& c : cases) {
        // The procedure takes only the shape and the attribute's index. The value comes from the
        // shared record, so it has to be written there first.
        shape_attributes().flatness = c.given;
        set_shape_attr_proc(s, kAttrFlatness);
        EXPECT_EQ(s->flatness, c.kept) << c.given;
    }
    // Null and other kinds of layer are left alone.
    set_shape_attr_proc(nullptr, kAttrFlatness);
}

TEST_F(ShapeAttrs, ATokenWithAValueOutOfRangeChangesNothing) {
    shape* s = Shape(doc, 0x123456);
    s->selected = 1;
    s->stroke_width = 2 << 16;
    // The record gets 4 while the shape keeps 2. Recording does not touch the shape, so a width of
    // 4 after Run can only have come from the token.
    shape_attributes().stroke_width = 4 << 16;
    bool changed[kShapeAttrCount] = {};
    changed[kAttrStrokeWidth] = true;
    std::vector<UInt8> token = Recorded([&] { rec_set_shape_attributes(changed); });
    ASSERT_EQ(token.size(), 8u + 26 + 4);
    EXPECT_TRUE(Run(token, kScriptPlay));
    EXPECT_EQ(s->stroke_width, 4 << 16);
    // 51 pixels, past the widest stroke.
    s->stroke_width = 2 << 16;
    // The width follows the 8 header bytes and 26 flag bytes, as a big-endian 16.16 number: bytes
    // 0, 51, 0, 0 are 51 << 16.
    token[8 + 26] = 0, token[8 + 27] = 51, token[8 + 28] = 0, token[8 + 29] = 0;
    EXPECT_FALSE(Run(token, kScriptPlay));
    EXPECT_EQ(s->stroke_width, 2 << 16);
    // A token cut short of the value it claims.
    token.resize(8 + 26);
    // Byte 7 is the low byte of the token's length. It is set to the new size, 34, so that the
    // header agrees with the data and the refusal is due to the absent value, not to a wrong
    // length.
    token[7] = UInt8(token.size());
    EXPECT_FALSE(Run(token, kScriptPlay));
    EXPECT_EQ(s->stroke_width, 2 << 16);
}

TEST_F(ShapeAttrs, TheDefaultsTakeTheCurrentValuesAndAreStored) {
    init_shape_defaults();
    // Static so that the lambda below can count without capturing anything. It is set to 0 again
    // on the next line because a static keeps its count if the test is run more than once in a
    // process.
    static int saved = 0;
    saved = 0;
    ShapeDefaultsStore store;
    store.save = [] { ++saved; };
    install_shape_defaults_store(store);
    ShapeAttributes& a = shape_attributes();
    a.has_fill = true, a.fill = 0x102030, a.stroke = 0x405060, a.stroke_width = 5 << 16;
    a.cap = 2, a.join = 1, a.flatness = 0x28000, a.even_odd = true;
    set_shape_defaults();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(GetDefaultShapeFillColor(), 0x102030u);
    EXPECT_EQ(GetDefaultShapeStrokeColor(), 0x405060u);
    EXPECT_EQ(shape_defaults->stroke_width, 5 << 16);
    // The join is in the high four bits and the cap in the low four: join 1 and cap 2 give 0x12.
    EXPECT_EQ(shape_defaults->join_cap, 0x12);
    // The flatness of 0x28000 is 2.5 and is stored as the whole number 3, rounded as it is for a
    // shape.
    EXPECT_EQ(shape_defaults->flatness, 3);
    EXPECT_TRUE(shape_defaults->flags & kShapeEvenOdd);
    // An empty store replaces the counting one, so that later changes of the defaults no longer
    // call the lambda.
    install_shape_defaults_store(ShapeDefaultsStore{});
    clean_up_shape_defaults();
}

// The dialog over the selected shapes: its clicks change them live, Cancel takes every change
// back, OK keeps them as one undo step and renames only shapes that shared a name.
// The caps, joins and fill rules show pictures beside their buttons, each inside its box with
// room for the chosen one's frame; a click on a picture chooses its option.
TEST_F(ShapeAttrs, TheOptionPicturesShowAndChooseTheirOptions) {
    struct Option {
        short item, picture;
    };
    const Option options[] = {{27, 6016}, {28, 6017}, {29, 6018}, {30, 6019},
                              {31, 6020}, {32, 6021}, {33, 6010}, {34, 6011}};
    // A window pointer of -1 asks the Dialog Manager to put the new dialog in front of all other
    // windows.
    DialogRef d = GetNewDialog(305, nullptr, reinterpret_cast<WindowRef>(-1));
    ASSERT_NE(d, nullptr);
    for (const Option& o : options) {
        SCOPED_TRACE(o.picture);
        DialogItemType type = 0;
        Handle h = nullptr;
        Rect box{0, 0, 0, 0};
        GetDialogItem(d, o.item, &type, &h, &box);
        // The disable bit is masked off, so the item passes as a user item whether or not it is
        // enabled.
        EXPECT_EQ(type & ~itemDisable, userItem);
        Handle pikt = GetResource(FOUR_CHAR_CODE("PIKT"), o.picture);
        ASSERT_NE(pikt, nullptr);
        // The block is swapped in place before its leading rectangle is read, and swapped back
        // before the resource is released, so the handle is given up in the form in which it was
        // loaded.
        ByteSwapPIKT(pikt, true);
        EXPECT_TRUE(PictureBlockHolds(pikt));
        Rect r{0, 0, 0, 0};
        std::memcpy(&r, *pikt, sizeof r);
        ByteSwapPIKT(pikt, false);
        ReleaseResource(pikt);
        // The picture must leave 4 pixels spare in each direction: a box 30 wide takes a picture
        // at most 26 wide.
        EXPECT_LE(r.right - r.left, box.right - box.left - 4);
        EXPECT_LE(r.bottom - r.top, box.bottom - box.top - 4);
    }
    DisposeDialog(d);

    shape* s = Shape(doc, 1);
    s->selected = 1;
    {
        DialogAnswerer answers;
        // The answer types no text, clicks the three picture items rather than their buttons, and
        // leaves through item 1, OK.
        answers.Then(TypedAnswer({}, 1, {29, 32, 34}));  // square cap, bevel join, even-odd
        EXPECT_EQ(shape_name_dialog(false), 1);
        EXPECT_TRUE(answers.failures().empty());
    }
    // Bevel join 2 in the high four bits and square cap 2 in the low four give 0x22.
    EXPECT_EQ(s->join_cap, 0x22);
    EXPECT_NE(s->flags & kShapeEvenOdd, 0u);
}

TEST_F(ShapeAttrs, TheDialogChangesLiveAndCancelOrOneUndoTakesItAllBack) {
    std::vector<shape*> three{Shape(doc, 1), Shape(doc, 2), Shape(doc, 3)};
    for (shape* s : three) s->selected = 1, s->name = TKVStringUTF8("A");
    three[2]->name = TKVStringUTF8("B");
    // Kept to compare after Cancel: the same newest entry means that the live changes left nothing
    // on the undo queue.
    const undo_stack_entry* newest = newest_entry(&doc->undo_queue);
    {
        DialogAnswerer answers;
        // The two clicks turn the fill off and the stroke on while the dialog is open, and item 2
        // is Cancel. The shapes must come back filled and unstroked.
        answers.Then(TypedAnswer({{20, "C"}}, 2, {15, 4}));
        EXPECT_EQ(shape_name_dialog(false), 0);
        EXPECT_TRUE(answers.failures().empty());
    }
    for (shape* s : three) EXPECT_EQ(s->flags & (kShapeFilled | kShapeStroked), UInt32(kShapeFilled));
    EXPECT_EQ(newest_entry(&doc->undo_queue), newest) << "Cancel left an undo step";
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{20, "C"}}, 1, {15, 4}));
        EXPECT_EQ(shape_name_dialog(false), 1);
    }
    for (shape* s : three) EXPECT_EQ(s->flags & (kShapeFilled | kShapeStroked), UInt32(kShapeStroked));
    // The selected shapes are named A, A and B, so there is no common name, and the typed C is
    // ignored even though OK was chosen.
    EXPECT_EQ(std::string(three[0]->name.StrGet()), "A");
    EXPECT_EQ(std::string(three[2]->name.StrGet()), "B");
    undo(false);
    for (shape* s : three) EXPECT_EQ(s->flags & (kShapeFilled | kShapeStroked), UInt32(kShapeFilled));
    // Two shapes of one name take the typed one.
    three[2]->selected = 0;
    {
        DialogAnswerer answers;
        answers.Then(TypedAnswer({{20, "C"}}, 1));
        EXPECT_EQ(shape_name_dialog(false), 1);
    }
    EXPECT_EQ(std::string(three[0]->name.StrGet()), "C");
    EXPECT_EQ(std::string(three[1]->name.StrGet()), "C");
    EXPECT_EQ(std::string(three[2]->name.StrGet()), "B");
}

}  // namespace

// The text forms carry each attribute in its own line and format; 16.16 values beyond their
// bounds are brought within them, values 16.16 cannot hold and missing or misplaced lines fail.
TEST_F(ShapeAttrs, TheAttributeCommandsAreReadAndWrittenInTheirTextForms) {
    // The thirteen flags say which lines follow; here the second, third, fourth and last call for
    // stroke colour, width, opacity and name. Blue 300 comes back as 255 and width 72.5 as 50.0,
    // while opacity 1 is only rewritten with three decimals.
    EXPECT_EQ(round_trip_lines(proc_set_shape_attributes, kSetShapeAttrToken,
                               "set_shape_attr recordlist 0 1 1 1 0 0 0 0 0 0 0 0 1",
                               "stroke_color red 10 green 20 blue 300\nstroke_width 72.5\nstroke_opacity 1\n"
                               "shape_name \"Ring\"\nend_shape_attributes\n"),
              "set_shape_attr recordlist 0 1 1 1 0 0 0 0 0 0 0 0 1\nstroke_color red 10 green 20 blue 255\n"
              "stroke_width 50.0\nstroke_opacity 1.000\nshape_name \"Ring\"\nend_shape_attributes\n");
    EXPECT_EQ(round_trip_lines(proc_set_shape_attributes, kSetShapeAttrToken,
                               "set_shape_attr recordlist 0 0 0 0 0 0 0 0 0 0 0 0 1",
                               "shape_name \"Odd\"\nend_shape_attributes\n"),
              "set_shape_attr recordlist 0 0 0 0 0 0 0 0 0 0 0 0 1\nshape_name \"Odd\"\nend_shape_attributes\n");
    // In order: a width too large for 16.16, whose limit is just under 32768; a flagged value with
    // no line; no closing line; the name ahead of the width; and twelve flags instead of thirteen.
    struct Refused {
        const char* first;
        const char* continued;
    } refused[] = {
        {"set_shape_attr recordlist 0 0 1 0 0 0 0 0 0 0 0 0 0", "stroke_width 1e12\nend_shape_attributes\n"},
        {"set_shape_attr recordlist 0 0 1 0 0 0 0 0 0 0 0 0 0", "end_shape_attributes\n"},
        {"set_shape_attr recordlist 0 0 1 0 0 0 0 0 0 0 0 0 0", "stroke_width 3\n"},
        {"set_shape_attr recordlist 0 0 1 0 0 0 0 0 0 0 0 0 1", "shape_name \"a\"\nstroke_width 3\nend_shape_attributes\n"},
        {"set_shape_attr recordlist 0 0 1 0 0 0 0 0 0 0 0 0", "stroke_width 3\nend_shape_attributes\n"},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(round_trip_lines(proc_set_shape_attributes, kSetShapeAttrToken, r.first, r.continued), "(refused)")
            << r.first << " / " << r.continued;

    // Numbers are padded to a fixed width, as in " 4.5" and "  3", because the written text is
    // compared with this string character by character.
    const std::string defaults =
        "set_def_shape_attr2 s_width  4.5 s_opacity 0.500 cap 2 join 1 m_limit  7.0 fill 1\n"
        "set_def_shape_attr3 f_color red 1 green 2 blue 3\n"
        "set_def_shape_attr4 f_opacity 1.000 eo_fill 1 flatness   3\nend_def_shape_attr\n";
    EXPECT_EQ(round_trip_lines(proc_set_default_shape_attributes, kSetDefaultShapeAttrToken,
                               "set_def_shape_attr stroke 1 s_color red 40 green 50 blue 60", defaults),
              "set_def_shape_attr stroke 1 s_color red 40 green 50 blue 60\n" + defaults);
    std::string bad = defaults;
    bad.replace(bad.find("flatness   3"), 12, "flatness 1e9");
    EXPECT_EQ(round_trip_lines(proc_set_default_shape_attributes, kSetDefaultShapeAttrToken,
                               "set_def_shape_attr stroke 1 s_color red 40 green 50 blue 60", bad),
              "(refused)");
    // Cutting the text before the last value line also removes the closing line, so the command
    // ends early.
    EXPECT_EQ(round_trip_lines(proc_set_default_shape_attributes, kSetDefaultShapeAttrToken,
                               "set_def_shape_attr stroke 1 s_color red 40 green 50 blue 60",
                               defaults.substr(0, defaults.find("set_def_shape_attr4"))),
              "(refused)");
}

// Played, the defaults take every value and new shapes are made from them; a token of another
// length is refused.
TEST_F(ShapeAttrs, PlayedDefaultsReachNewShapes) {
    init_shape_defaults();
    const std::string defaults =
        "set_def_shape_attr2 s_width  6.0 s_opacity 1.000 cap 1 join 1 m_limit  7.0 fill 1\n"
        "set_def_shape_attr3 f_color red 200 green 100 blue 0\n"
        "set_def_shape_attr4 f_opacity 1.000 eo_fill 0 flatness   1\nend_def_shape_attr\n";
    std::string lines = defaults;
    // The stream reads straight from the string's buffer, so lines must outlive it. The script
    // input is ended before the stream is closed, so it does not keep a closed file.
    FILE* f = fmemopen(lines.data(), lines.size(), "r");
    init_scriptin_stream(f);
    // The command's first line is passed in directly; the lines after it are read from the script
    // input set up above.
    EXPECT_TRUE(play_script_line(proc_set_default_shape_attributes, kSetDefaultShapeAttrToken,
                                 "set_def_shape_attr stroke 1 s_color red 0 green 0 blue 250", nullptr));
    term_scriptin_stream();
    std::fclose(f);
    // Red 200, green 100 and blue 0 are 0xC8, 0x64 and 0x00.
    EXPECT_EQ(GetDefaultShapeFillColor(), 0xC86400u);
    EXPECT_EQ(shape_defaults->stroke_width, 6 << 16);
    const Rect r{0, 0, 10, 10};
    shape* s = make_shape(doc, &r, kShapeRectangle, 4, -1);
    ASSERT_NE(s, nullptr);
    // The stroke and fill switches follow the current tool's kind of shape: none is current here.
    EXPECT_EQ(s->stroke_width, 6 << 16);
    // This shape was not appended to the document, unlike those from Shape, so the test disposes
    // of it itself.
    dispose_cruiser(s);
    std::vector<UInt8> token = Recorded([] { rec_set_default_shape_attributes(); });
    ASSERT_EQ(token.size(), 46u);
    token.push_back(0), token.push_back(0);
    // The length byte is raised from 46 to 48 to match the two added bytes, so the token is
    // consistent in itself and is refused only because this command's size is fixed.
    token[7] = 48;
    EXPECT_FALSE(Run(token, kScriptPlay));
}

// One click changes nothing; the second within the double-click time gives every selected
// shape the default colour of that swatch only, as one undo step, recorded.
TEST_F(ShapeAttrs, ASwatchDoubleClickGivesTheSelectedShapesTheDefaultColour) {
    init_shape_defaults();
    set_default_shape_fill_color(0x00AA00);
    set_default_shape_stroke_color(0x0000BB);
    shape* s = Shape(doc, 0x123456);
    s->stroke_color = 0x111111;
    s->selected = 1;
    // Left unselected, to show that the double click reaches only the selected shape.
    shape* other = Shape(doc, 0x654321);
    shapes_fill_hit(nullptr, nullptr);
    EXPECT_EQ(s->fill_color, 0x123456u);
    // Only the second click is recorded, and it has to follow the first within the double-click
    // time to count as a pair.
    const std::vector<UInt8> token = Recorded([] { shapes_fill_hit(nullptr, nullptr); });
    EXPECT_EQ(s->fill_color, 0x00AA00u);
    EXPECT_EQ(s->stroke_color, 0x111111u);
    EXPECT_EQ(other->fill_color, 0x654321u);
    // The token is the 8 byte header alone: it names the command and carries no colour value.
    ASSERT_EQ(token.size(), 8u);
    EXPECT_EQ(token[1], kShapeFillColorToken);
    done_with_undo();
    undo(false);
    EXPECT_EQ(s->fill_color, 0x123456u);
    // With the fill change undone, a pair of clicks on the stroke swatch must change the stroke
    // colour and leave the restored fill as it is.
    shapes_stroke_hit(nullptr, nullptr);
    shapes_stroke_hit(nullptr, nullptr);
    EXPECT_EQ(s->stroke_color, 0x0000BBu);
    EXPECT_EQ(s->fill_color, 0x123456u);
}
