/*
 * Sends keys to the document's keyboard handling and checks who receives them and in what order.
 * Fake services write a line to a shared log whenever they are called, and flags in that log
 * decide which of them claim a key. A key is built directly and handed to edit_key, or typed into
 * the event queue, where the text tool picks up keys waiting behind the first. The fixture
 * installs the fakes before a test and removes them afterwards, so the log pointer is valid for as
 * long as they can be called.
 */
#include "window/document/DocumentKeys.h"

#include <string>
#include <vector>

#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/events/KeyCodes.h"
#include "platform/events/KeyTranslate.h"
#include "tests/support/platform/EventTesting.h"
#include "window/document/ViewFixture.h"

namespace {

// What the keyboard handling asked, as lines.
struct Log {
    std::vector<std::string> lines;
    std::vector<UInt32> looked_up;
    // Packed codes that count as shortcuts; a code not listed here makes has_shortcut answer
    // false.
    std::vector<UInt32> bound;
    short tool = 1;
    bool focus = false, palette_takes = false, scale_takes = false, text = false;
    bool points = false, layer = false, paths = false;
    void add(const std::string& s) { lines.push_back(s); }
};
// The services are lambdas without captures, so they reach the running test's log through this
// pointer. It must be set before a key is handled.
Log* g = nullptr;

DocumentKeyServices Fake() {
    DocumentKeyServices s;
    s.has_shortcut = [](UInt32 packed) {
        // Noted before the answer is known, so misses show up too and the order of lookups can be
        // checked.
        g->looked_up.push_back(packed);
        for (UInt32 b : g->bound)
            if (b == packed) return true;
        return false;
    };
    s.run_shortcut = [](UInt32 packed, const KeyEvent& key, bool flag) {
        g->add("run " + std::to_string(packed) + " mods " + std::to_string(key.modifiers) +
               (flag ? " flag" : ""));
    };
    s.current_tool = [] { return g->tool; };
    s.tool_enter_key = [] { g->add("enter"); };
    s.tool_escape_key = [] { g->add("escape"); };
    s.scale_edit = [](char c, LmvrEditArea&) {
        // Logs a key only when it takes it, unlike palette_key_down below, which logs the offer
        // and then answers.
        if (g->scale_takes) g->add(std::string("scale ") + c);
        return g->scale_takes;
    };
    s.palette_focus = [] { return g->focus; };
    s.deactivate_focus = [] {
        g->add("commit");
        // Leaving the field ends its focus, so the key that caused the commit can go on to its
        // shortcut.
        g->focus = false;
    };
    s.palette_key_down = [](const EventRecord& e) {
        g->add("palette " + std::to_string(e.what) + " " + std::to_string(e.message & 0xFF));
        return g->palette_takes;
    };
    s.text_target = [](canvas*) { return g->text; };
    s.text_tool_return = [] { g->add("return"); };
    s.delete_text_character = [] { g->add("delete"); };
    s.text_arrow_key_select = [](unsigned char a) { g->add("select " + std::to_string(a)); };
    s.text_arrow_key = [](unsigned char a) { g->add("arrow " + std::to_string(a)); };
    s.insert_text_character = [](UInt32 c) { g->add("insert " + std::to_string(c)); };
    s.frisket_draw_select = [](short mode) { g->add("path mode " + std::to_string(mode)); };
    s.tool_shows_control_points = [] { return g->points; };
    s.move_control_points = [](const long d[2]) {
        g->add("points " + std::to_string(d[0]) + "," + std::to_string(d[1]));
    };
    s.has_current_layer = [](canvas*) { return g->layer; };
    s.move_selected_layers = [](canvas*, short dx, short dy, bool repeat) {
        g->add("layers " + std::to_string(dx) + "," + std::to_string(dy) + (repeat ? " again" : ""));
    };
    s.paths_selected = [](canvas*) { return g->paths; };
    s.move_selected_paths = [](canvas*, LmvrEditArea&) {
        g->add("paths " + std::to_string(trans_delta[0]) + "," + std::to_string(trans_delta[1]));
    };
    return s;
}

KeyEvent Key(UInt8 character, UInt8 keyCode, UInt32 modifiers = 0, bool repeat = false) {
    KeyEvent k;
    // The key code sits above the 8-bit character: Return, code 36 with character 13, gives 36 *
    // 256 + 13 = 9229.
    k.message = UInt32(keyCode) << 8 | character;
    k.modifiers = modifiers;
    k.auto_repeat = repeat;
    return k;
}

class DocumentKeys : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        TestResetEvents();
        g = &log;
        const DocumentKeyServices s = Fake();
        install_document_key_services(&s);
    }
    void TearDown() override {
        install_document_key_services(nullptr);
        // One test installs a layout from a local array, so the default comes back here even if
        // that test stops halfway.
        SetCurrentKeyboardLayout(nullptr);
        g = nullptr;
        TestResetEvents();
        ViewTest::TearDown();
    }
    Shown& Current() {
        Shown& s = Show(300, 200);
        LmvrEditArea::SetCurrent(s.area);
        return s;
    }
    // Puts a key into the event queue instead of passing it to edit_key, which makes it a key
    // typed ahead. A unicode of 0 falls back to the 8-bit character.
    static void Type(UInt8 character, UInt8 keyCode, UInt32 unicode = 0, UInt32 modifiers = 0) {
        KeyInput in;
        in.kind = kEventRawKeyDown;
        in.keyCode = keyCode;
        in.charCode = character;
        in.unicode = unicode ? unicode : character;
        in.modifiers = modifiers;
        InputKey(in);
    }

    Log log;
};

TEST_F(DocumentKeys, KeysArePackedByTheirUnmodifiedCharacter) {
    EXPECT_EQ(pack_key_code('1', kVK_ANSI_1, 0), UInt32('1'));
    EXPECT_EQ(pack_key_code('1', kVK_ANSI_1, shiftKey), UInt32('1') | kPackedShift);
    // Return and Space keep their key code in the packed value, whereas the digit above packs as
    // its character alone.
    EXPECT_EQ(pack_key_code(13, kVK_Return, 0), UInt32(36 * 256 + 13));
    EXPECT_EQ(pack_key_code(' ', kVK_Space, cmdKey | optionKey | controlKey),
              UInt32(49 * 256 + 32) | kPackedCommand | kPackedOption | kPackedControl);
    // Shift+1 types "!": the layout's unmodified character with Shift is looked up first, then
    // the typed symbol without it (a shortcut named "Ctrl++" is Ctrl+Shift+= on the keyboard).
    Current();
    edit_key(Key('!', kVK_ANSI_1, shiftKey));
    ASSERT_EQ(log.looked_up.size(), 2u);
    EXPECT_EQ(log.looked_up[0], UInt32('1') | kPackedShift);
    EXPECT_EQ(log.looked_up[1], UInt32('!'));
    log.bound = {UInt32('+') | kPackedCommand};
    // The first lookup, "=" with Shift and Command, finds nothing; the second, "+" with Command
    // alone, is the bound one.
    edit_key(Key('+', kVK_ANSI_Equal, cmdKey | shiftKey));
    EXPECT_EQ(log.lines.back(), "run " + std::to_string(UInt32('+') | kPackedCommand) + " mods 0 flag");
}

TEST_F(DocumentKeys, ABoundKeyRunsItsCommandWithTheModifiersCleared) {
    Shown& s = Current();
    log.bound = {UInt32(']'), UInt32('a') | kPackedCommand};
    edit_key(Key(']', kVK_ANSI_RightBracket));
    edit_key(Key('a', kVK_ANSI_A, cmdKey));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"run 93 mods 0 flag",
                                                   "run " + std::to_string(UInt32('a') | kPackedCommand) + " mods 0 flag"}));
    // In the Brush Creator's window the flag is off.
    log.lines.clear();
    s.doc->brush_lab_canvas = 1;
    edit_key(Key(']', kVK_ANSI_RightBracket));
    EXPECT_EQ(log.lines, std::vector<std::string>{"run 93 mods 0"});
}

TEST_F(DocumentKeys, CommandKeysNeverReachWhatIsTypedInto) {
    Current();
    log.tool = 15;
    // Everything that could take a typed key is willing, so an empty log means the modifiers alone
    // kept the keys away.
    log.text = log.focus = log.palette_takes = log.scale_takes = true;
    edit_key(Key('a', kVK_ANSI_A, cmdKey));
    edit_key(Key('a', kVK_ANSI_A, controlKey));
    EXPECT_TRUE(log.lines.empty());
    // The shortcut table was still asked, once for each of the two keys.
    EXPECT_EQ(log.looked_up.size(), 2u);
    // Without them the scale field comes first.
    edit_key(Key('5', kVK_ANSI_5));
    // The palette field and the text tool would have taken the 5 as well, so this also fixes the
    // order among the three.
    EXPECT_EQ(log.lines, std::vector<std::string>{"scale 5"});
}

TEST_F(DocumentKeys, ReturnAndEscapeGoToTheToolWhenUnbound) {
    edit_key(Key(13, kVK_Return));
    edit_key(Key(27, kVK_Escape));
    // Without a document only Escape reaches the tool.
    EXPECT_EQ(log.lines, std::vector<std::string>{"escape"});
    // Return was looked up as a shortcut even though no document was there to receive it.
    EXPECT_EQ(log.looked_up[0], UInt32(36 * 256 + 13));
    Current();
    log.lines.clear();
    // Keypad Enter types 3 and Return types 13, yet both end in the same tool call.
    edit_key(Key(3, kVK_ANSI_KeypadEnter));
    edit_key(Key(13, kVK_Return));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"enter", "enter"}));
}

TEST_F(DocumentKeys, AFocusedPaletteFieldTakesKeysAndReturnCommitsIt) {
    Current();
    log.focus = log.palette_takes = true;
    edit_key(Key('7', kVK_ANSI_7, 0, true));
    // The auto-repeat flag turns the record into an autoKey event, which is 5; 55 is the character
    // "7". No shortcut was looked up, so a focused field comes before the shortcuts.
    EXPECT_EQ(log.lines, std::vector<std::string>{"palette 5 55"});
    EXPECT_TRUE(log.looked_up.empty());
    log.lines.clear();
    log.bound = {UInt32(36 * 256 + 13)};
    edit_key(Key(13, kVK_Return));
    // The palette would still accept keys, but the commit has cleared the focus, so Return goes on
    // and runs its own shortcut, 9229.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"commit", "run 9229 mods 0 flag"}));
}

TEST_F(DocumentKeys, TheTextToolTakesKeysTypedAheadInOnePass) {
    Current();
    log.tool = 15;
    log.text = true;
    for (int i = 0; i < 250; ++i) Type('x', kVK_ANSI_X);
    edit_key(Key('a', kVK_ANSI_A));
    // One pass holds 200 characters including the key that started it: one "a" (97) and 199 of the
    // 250 "x" (120). The other 51 stay queued.
    EXPECT_EQ(text_buffer_size, 200);
    ASSERT_EQ(log.lines.size(), 200u);
    EXPECT_EQ(log.lines[0], "insert 97");
    EXPECT_EQ(log.lines[199], "insert 120");
    // The keys left wait in the queue.
    EventRecord e;
    EXPECT_TRUE(GetNextEvent(keyDownMask, &e));
    // Empties the queue, or the leftover "x" keys would be swallowed by the next pass.
    FlushEvents(everyEvent, 0);
    log.lines.clear();
    // Line breaks, deletions, moves and selections; with Shift held at the first key the
    // arrows select.
    for (UInt8 c : {UInt8(13), UInt8(8), UInt8(0), UInt8(29)}) Type(c, 0);
    // The queued right arrow was typed without Shift and still selects, because the first key's
    // Shift holds for the whole pass.
    edit_key(Key(28, kVK_LeftArrow, shiftKey));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"select 28", "return", "delete", "select 29"}));
    // A shortcut typed ahead ends the pass: it and the keys after it wait for their turn.
    log.lines.clear();
    Type('y', kVK_ANSI_Y);
    Type('z', kVK_ANSI_Z, 0, cmdKey);
    Type('w', kVK_ANSI_W);
    edit_key(Key('a', kVK_ANSI_A));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"insert 97", "insert 121"}));
    // The Command key is still at the head of the queue with its modifier intact, ready to be
    // handled as a shortcut later.
    ASSERT_TRUE(GetNextEvent(keyDownMask, &e));
    EXPECT_EQ(e.message & charCodeMask, UInt32('z'));
    EXPECT_TRUE(e.modifiers & cmdKey);
    FlushEvents(everyEvent, 0);
    // Enter, the function keys and other tools are not the text tool's.
    log.lines.clear();
    log.tool = 1;
    EXPECT_FALSE(ProcessTextTool(Key('a', kVK_ANSI_A)));
    log.tool = 15;
    // A false result means the key was not consumed and the caller may offer it elsewhere.
    EXPECT_FALSE(ProcessTextTool(Key(3, kVK_ANSI_KeypadEnter)));
    log.text = false;
    EXPECT_FALSE(ProcessTextTool(Key('a', kVK_ANSI_A)));
}

// Each key is a whole character, whatever its bytes: its code point goes in, never a byte of it
// paired with the next key's.
TEST_F(DocumentKeys, TheTextToolTakesWholeCharacters) {
    Current();
    log.tool = 15;
    log.text = true;
    Type(0x8E, 0, 0xE9);   // é, 0x8E as the key's 8-bit character
    Type(0, 0, 0x1F600);   // beyond U+FFFF, no 8-bit character at all
    Type('b', 0);
    KeyEvent first = Key(0xC3, 0);
    // The full character wins over the byte in the message: 0x4E2D goes in as 20013 and 0xC3 is
    // ignored.
    first.character = 0x4E2D;
    edit_key(first);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"insert 20013", "insert 233", "insert 128512", "insert 98"}));
}

TEST_F(DocumentKeys, DigitKeysThatTypeNoDigitsChooseThePathMode) {
    Current();
    UInt8 layout[128] = {};
    layout[kVK_ANSI_1] = '&';
    layout[kVK_ANSI_2] = 0xE9;
    layout[kVK_ANSI_3] = '"';
    SetCurrentKeyboardLayout(layout);
    // Bound on purpose: the key in the "1" position chooses a path mode even though the "&" it
    // types is a shortcut.
    log.bound = {UInt32('&')};
    edit_key(Key('&', kVK_ANSI_1));
    edit_key(Key(0xE9, kVK_ANSI_2));
    edit_key(Key('"', kVK_ANSI_3));
    // The mode is the digit printed on the US key less one, so the "1" position gives 0.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"path mode 0", "path mode 1", "path mode 2"}));
    // On the US layout they run their shortcuts.
    SetCurrentKeyboardLayout(nullptr);
    log.lines.clear();
    log.bound = {UInt32('1')};
    edit_key(Key('1', kVK_ANSI_1));
    EXPECT_EQ(log.lines, std::vector<std::string>{"run 49 mods 0 flag"});
}

TEST_F(DocumentKeys, ArrowKeysMoveControlPointsLayersOrPaths) {
    Shown& s = Current();
    const KeyEvent right = Key(29, kVK_RightArrow);
    // With no points, layer or paths to move, the key does nothing.
    ProcessArrowKeys(right, 0x10000, 0, false);
    EXPECT_TRUE(log.lines.empty());
    log.paths = true;
    // The last argument multiplies the step by ten: 0x10000 becomes 655360, and 0x18000 further
    // down becomes 983040.
    ProcessArrowKeys(right, 0x10000, 0, true);
    log.layer = true;
    // Layers move by whole pixels, so the half pixel of -0x8000 becomes 0, and a current layer is
    // preferred to selected paths.
    ProcessArrowKeys(right, 0x10000, -0x8000, false);
    ProcessArrowKeys(Key(29, kVK_RightArrow, 0, true), 0x10000, -0x8000, false);
    log.points = true;
    // Control points come before layers and paths, which are both still available here.
    ProcessArrowKeys(right, 0x18000, 0, true);
    // The layer adjuster moves the layers, not the points.
    log.tool = 2;
    ProcessArrowKeys(right, 0x10000, 0, false);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"paths 655360,0", "layers 1,0", "layers 1,0 again",
                                                   "points 983040,0", "layers 1,0"}));
    // The nudges: one screen pixel, at least one picture pixel when a layer is current.
    log.lines.clear();
    log.points = false;
    // At 400 % one screen pixel is a quarter of a picture pixel, 16384. A layer cannot move that
    // little, so its step is raised to 1. Paths keep fractions: -1 with the tenfold flag is -2.5
    // pixels, or -163840.
    s.doc->view_scale = 0x40000;
    // The nudges depend on the view, so it is rebuilt after the scale is written.
    s.area->set_view_transform_inval(false);
    nudge_selection(right, 1, 0, false);
    log.layer = false;
    nudge_selection(right, 0, -1, true);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"layers 1,0", "paths 0,-163840"}));
}

}  // namespace
