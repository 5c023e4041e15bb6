/*
 * Drives the script list from recording to editing: tokens are recorded into a script, shown as
 * rows, and then opened, selected, cut, pasted, edited, scrolled or stepped through. Record()
 * makes its script the current one, and the row helpers all work on that current script. Row
 * numbers count the rows as they are open at that moment, so each toggle_open shifts the rows
 * below it. Edits are checked twice, through the row texts and through the stored big-endian bytes
 * that Bytes() and Tokens() read back. The value dialog is replaced by a fake that plays the
 * answers in gAnswers, and the fixture resets this shared state for each test.
 */
#include "scripts/list/ScriptList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/channels/ResourceChunks.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/files/ScriptFile.h"
#include "scripts/playback/Playback.h"
#include "scripts/sessions/HeaderTokens.h"
#include "scripts/sessions/RecordingSession.h"
#include "tests/support/platform/EnvironmentSetting.h"
#include "tests/support/platform/TempFolder.h"

namespace {

constexpr short kValues = 20;  // the test's token: a radio choice, a short, a colour, a 16.16
constexpr short kArtist = 13;  // a Pascal-string token

// Handler for the test's own token. Its data lies right after the 8-byte header: the choice at 0,
// the short at 2, the colour at 4 and the 16.16 at 8, which makes 8 + 12 = 20 bytes in all. The
// offsets given to the add_sl calls must match what Values() writes.
bool valued(short mode, session_channel* c, token_header* h, char**, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("sharpen", valued);
            register_token(kValues, valued, 0);
            return true;
        case kScriptListElements: {
            const long at = get_session_offset(c);
            add_sl_radio_buttons(1, at, 3);
            // The closing pair 1, 0 means no bounds: the short later accepts -30000 and the 16.16
            // accepts 12345.5. The radio group's 3 is its number of choices, so it takes 0 to 2.
            add_sl_short(2, at + 2, 1, 0);
            add_sl_Pixel(3, at + 4);
            add_sl_Fixed(4, at + 8, 1, 0);
            return skip_token(c, h);
        }
        default:
            // A call without a channel or header has nothing to step over and succeeds; otherwise
            // the token must be skipped so that the walk reaches the next one.
            return !c || !h || skip_token(c, h);
    }
}

// The texts the value dialog is given, in turn: the first one accepted confirms it.
std::vector<std::vector<std::string>> gAnswers;
// Numbers of the dialogs asked for, in order. In these tests 311 edits a number, 312 a radio
// choice, 313 a colour and 314 a string.
std::vector<short> gDialogs;
// Counts the answers that accept turned down, which shows where a row's bounds lie.
int gRefused;

// Stands in for the user. Each answer is copied into the fields and offered to accept; a refused
// one is counted and the next is tried. An answer with fewer texts than count leaves the remaining
// fields as they were. Running out of answers returns false, so an empty gAnswers acts as Cancel.
bool fake_dialog(short dialog, const unsigned char*, char (*fields)[256], short count, const char*,
                 const char*, bool (*accept)(char (*)[256], void*), void* context) {
    gDialogs.push_back(dialog);
    for (const auto& answer : gAnswers) {
        for (short i = 0; i < count && i < short(answer.size()); ++i)
            std::snprintf(fields[i], 256, "%s", answer[size_t(i)].c_str());
        if (accept(fields, context)) return true;
        ++gRefused;
    }
    return false;
}

// Fixture with an open script file as the session's storage and ten rows in view. Tests about
// older libraries switch back to resource chunks by setting session_storage_type to 0 and taking
// the script file away from the session.
class ScriptListing : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        install_header_token_scripts();
        const script_handler list[] = {valued};
        add_script_handlers(list, 1);
        ASSERT_TRUE(initialize_scripts());
        const std::string path = tmp / "Scripts";
        Str255 name;
        name[0] = UInt8(path.size());
        std::memcpy(name + 1, path.data(), path.size());
        FSSpec spec{};
        FSMakeFSSpec(0, 0, name, &spec);
        create_script_file(&spec);
        file = open_script_file(&spec, 3);
        ASSERT_NE(file, nullptr);
        SetSessionScriptFile(file);
        session_storage_type = 1;
        ScriptListServices s{};
        s.value_dialog = fake_dialog;
        install_script_list_services(&s);
        gAnswers.clear();
        gDialogs.clear();
        gRefused = 0;
        // -1 stands for no script shown. The scroll position and row count are globals too, so a
        // test must not inherit them from the one before.
        current_script = -1;
        scr_start_index = 0;
        scr_n_displayed = 10;
    }
    void TearDown() override {
        install_script_list_services(nullptr);
        close_script_btn_proc();
        // The scrap outlives the list window, so it is released here and its pointer and length
        // are cleared; otherwise the next test would start with this one's cut or copied rows.
        if (script_list_scrap) DisposeHandle(script_list_scrap);
        script_list_scrap = nullptr;
        script_list_scrap_length = 0;
        terminate_scripts();
        // Closes whatever script files are still queued. The loop ends only because closing takes
        // a file off the queue, and the cast needs the queue link to sit at the very start of
        // scr_file.
        while (!emptyqueue(&script_files))
            close_script_file(reinterpret_cast<scr_file*>(script_files.next));
        SetSessionScriptFile(nullptr);
        session_storage_type = 0;
        clear_script_handlers();
        terminate_script_tables();
        ScriptLibraryFile::TearDown();
    }
    // Records a script through `body` and shows it.
    template <typename F>
    short Record(F body) {
        session_channel* c = token_start(1, 1);
        EXPECT_NE(c, nullptr);
        body(c);
        token_end(c);
        // The slot has to be read before session_free gives up the channel, and it is what the
        // list uses to find the script again.
        const short slot = c->slot;
        session_free(c);
        current_script = slot;
        return slot;
    }
    // Records a string token. The string takes its length byte and its text, padded to an even
    // size: "abcd" needs 5 bytes and fills 6, so the token is 14 bytes long, and a one-letter
    // string gives 10.
    static void Artist(session_channel* c, const char* text) {
        unsigned char s[256];
        s[0] = UInt8(std::strlen(text));
        std::memcpy(s + 1, text, s[0]);
        rec_pascal_string_direct(c, kArtist, s);
    }
    // Writes one kValues token in three pieces of 8, 4 and 8 bytes, which must add up to the 20 in
    // the header. The values are passed in host order with their element kind, and come back
    // big-endian from Bytes().
    static void Values(session_channel* c, SInt16 choice, SInt16 n, UInt32 colour, SInt32 fixed) {
        const token_header h{kValues, 0, 20};
        token_put_inner(c, reinterpret_cast<const char*>(&h), 8, kElementHeader);
        SInt16 shorts[2] = {choice, n};
        token_put_inner(c, reinterpret_cast<const char*>(shorts), 4, kElementShorts);
        SInt32 longs[2] = {SInt32(colour), fixed};
        token_put_inner(c, reinterpret_cast<const char*>(longs), 8, kElementLongs);
    }
    // Writes a stroke as a start token, one 16-byte token for each point and an end token. Start
    // and end are bare 8-byte headers, so two points make 8 + 32 + 8 = 48 bytes.
    static void Stroke(session_channel* c, int points) {
        rec_token_direct(c, 1);
        for (int i = 0; i < points; ++i) {
            const token_header h{2, 0, 16};
            token_put_inner(c, reinterpret_cast<const char*>(&h), 8, kElementHeader);
            SInt32 xy[2] = {i, i};
            token_put_inner(c, reinterpret_cast<const char*>(xy), 8, kElementLongs);
        }
        rec_token_direct(c, 3);
    }
    // Row types and levels, in order.
    static std::vector<std::pair<short, short>> Rows() {
        // Static so that the lambda, which captures nothing, can reach it. It must be emptied on
        // each call, or the rows of the last call would be returned again.
        static std::vector<std::pair<short, short>> rows;
        rows.clear();
        for_all_script_list_elements(current_script,
                                     [](script_list_element* e, short) { rows.push_back({e->type, e->level}); },
                                     1, false);
        return rows;
    }
    // Looks a row up by its present position. A missing row fails the test without stopping it and
    // gives back a zeroed element.
    static script_list_element Row(short index) {
        script_list_element e{};
        EXPECT_TRUE(get_indexed_script_element(index, &e)) << index;
        return e;
    }
    static void Select(std::initializer_list<short> rows) {
        for (short r : rows) {
            script_list_element e = Row(r);
            select_script_element(&e, r);
        }
    }
    // Reads the whole stored script through a channel of its own, so it shows what was written and
    // not what the list holds. An empty script skips the read and gives an empty vector.
    std::vector<UInt8> Bytes() {
        const SInt32 size = get_script_size(file, current_script);
        std::vector<UInt8> out(size_t(size > 0 ? size : 0));
        session_channel* r = session_init(1, current_script, 1, nullptr);
        EXPECT_NE(r, nullptr);
        if (size > 0) {
            EXPECT_TRUE(script_session_get_bytes(r, out.data(), size));
        }
        session_term(r);
        session_free(r);
        return out;
    }
    // The token numbers of the script shown, in order.
    std::vector<short> Tokens() {
        const std::vector<UInt8> b = Bytes();
        std::vector<short> out;
        for (size_t at = 0; at + 8 <= b.size();) {
            out.push_back(short(ReadBigEndian16(&b[at])));
            const UInt32 length = ReadBigEndian32(&b[at + 4]);
            // The length counts its own 8-byte header. A smaller one is damaged, and a length of 0
            // would keep the walk on the same token forever.
            if (length < 8) break;
            at += length;
        }
        return out;
    }
    scr_file* file = nullptr;
};

TEST_F(ScriptListing, AnEmptyScriptListsNothingAndTakesAPasteAtItsStart) {
    Record([](session_channel*) {});
    EXPECT_EQ(number_of_script_elements(), 0);
    // A bare header as a complete token: number 13, two flag bytes and a length of 8 that counts
    // only itself.
    const UInt8 token[] = {0, kArtist, 0x40, 0, 0, 0, 0, 8};
    ASSERT_TRUE(write_to_scrap(token, 8));
    paste_script_btn_proc();
    EXPECT_EQ(Tokens(), (std::vector<short>{kArtist}));
    EXPECT_TRUE(Row(0).flags & kElementSelected);
}

TEST_F(ScriptListing, StrokesAndCommandsOpenIntoDeeperRowsAndCloseAgain) {
    Record([](session_channel* c) {
        Stroke(c, 2);
        Artist(c, "abcd");
        Values(c, 1, 5, 0x102030, 0x18000);
    });
    EXPECT_EQ(Rows(), (std::vector<std::pair<short, short>>{{0, 1}, {0, 1}, {0, 1}}));
    // While closed, one row stands for all four tokens of the stroke. Once opened, the same row
    // covers just the 8-byte start token.
    EXPECT_EQ(Row(0).length, 8 + 16 * 2 + 8);  // the whole stroke
    script_list_element stroke = Row(0);
    toggle_open(&stroke);
    // The opened stroke adds three rows, two points and the end token, so the values token has
    // moved from row 2 to row 5.
    script_list_element values = Row(5);
    toggle_open(&values);
    EXPECT_EQ(Rows(), (std::vector<std::pair<short, short>>{
                          {0, 1}, {0, 2}, {0, 2}, {0, 2}, {0, 1}, {0, 1}, {3, 2}, {5, 2}, {15, 2}, {10, 2}}));
    EXPECT_EQ(Row(0).length, 8);
    char text[64];
    script_row_value_text(Row(7), text, sizeof text);
    EXPECT_STREQ(text, " 5");
    script_row_value_text(Row(9), text, sizeof text);
    // 16.16 keeps the fraction in the low 16 bits: 0x18000 / 0x10000 is 1.5.
    EXPECT_STREQ(text, " 1.500000");
    // The open bits live in the tokens: a second look at the script finds them.
    script_list_element again = Row(5);
    toggle_open(&again);
    // Closing the values token takes its four rows away again, 10 - 4 = 6; the stroke is still
    // open.
    EXPECT_EQ(number_of_script_elements(), 6);
    // Deleting the opened stroke's start row after closing removes the whole stroke.
    script_list_element start = Row(0);
    toggle_open(&start);
    Select({0});
    clear_script_btn_proc();
    EXPECT_EQ(Tokens(), (std::vector<short>{kArtist, kValues}));
}

TEST_F(ScriptListing, CopyTakesTheFirstUnbrokenRunAndCutPastesBeforeTheSelectedRow) {
    Record([](session_channel* c) {
        for (const char* n : {"a", "b", "c", "d", "e", "f"}) Artist(c, n);
    });
    Select({2, 3, 5});
    copy_script_btn_proc();
    // The gap at row 4 breaks the selection. Rows 2 and 3 are copied, row 5 is left out, and error
    // 25 tells of it. Each one-letter token has 10 bytes, hence 20 in the scrap.
    EXPECT_EQ(gScriptErrors, std::vector<short>{25});
    EXPECT_EQ(script_list_scrap_length, 2 * 10);
    // Cut rows 2 and 3, then paste them before row 0.
    deselect_all_script_elements(0);
    Select({2, 3});
    cut_script_btn_proc();
    EXPECT_EQ(number_of_script_elements(), 4);
    Select({0});
    paste_script_btn_proc();
    std::vector<std::string> names;
    // Each token is opened to read its string from the row beneath, then closed before moving on.
    // Left open, it would push the next token one row further down and the index would land on a
    // string row.
    for (short i = 0; i < number_of_script_elements(); ++i) {
        char t[64];
        script_list_element e = Row(i);
        toggle_open(&e);
        script_row_value_text(Row(short(i + 1)), t, sizeof t);
        names.push_back(t);
        // The row is fetched anew because e was taken before the token was opened.
        e = Row(i);
        toggle_open(&e);
    }
    EXPECT_EQ(names, (std::vector<std::string>{" \"c\"", " \"d\"", " \"a\"", " \"b\"", " \"e\"", " \"f\""}));
    // The pasted rows come back selected, the row they went before not.
    EXPECT_TRUE(Row(0).flags & kElementSelected);
    EXPECT_TRUE(Row(1).flags & kElementSelected);
    EXPECT_FALSE(Row(2).flags & kElementSelected);
    // Two rows selected: paste does nothing.
    paste_script_btn_proc();
    EXPECT_EQ(number_of_script_elements(), 6);
}

TEST_F(ScriptListing, AStringEditGrowsAndShrinksItsTokenAndTheHeaderFollows) {
    Record([](session_channel* c) {
        Artist(c, "abcd");
        Values(c, 0, 0, 0, 0);
    });
    script_list_element e = Row(0);
    toggle_open(&e);
    ASSERT_EQ(Row(1).type, 16);
    EXPECT_EQ(Row(1).length, 6);
    gAnswers = {{"abcdefg"}};
    ASSERT_TRUE(edit_script_element(1));
    EXPECT_EQ(gDialogs, std::vector<short>{314});
    std::vector<UInt8> b = Bytes();
    // The string's share goes from 6 bytes to 8: one length byte and seven letters, with no
    // padding needed.
    EXPECT_EQ(ReadBigEndian32(&b[4]), 16u);  // 8 + 6 grown by 2
    // Finding the second token's number here proves that the bytes behind the string moved along
    // with the new length.
    EXPECT_EQ(Tokens(), (std::vector<short>{kArtist, kValues}));
    char text[64];
    script_row_value_text(Row(1), text, sizeof text);
    EXPECT_STREQ(text, " \"abcdefg\"");
    gAnswers = {{""}};
    ASSERT_TRUE(edit_script_element(1));
    b = Bytes();
    // An empty string still has its length byte and one byte of padding, so the token is 8 + 2 =
    // 10 bytes.
    EXPECT_EQ(ReadBigEndian32(&b[4]), 10u);
    EXPECT_EQ(Tokens(), (std::vector<short>{kArtist, kValues}));
}

// A string token cut short: its header claims 6 bytes of string, the script holds 2. Shrinking
// the string cannot move the bytes that should follow it; the header keeps its length, so header
// and data still agree.
TEST_F(ScriptListing, AStringEditThatCannotMoveTheBytesLeavesTheHeaderAsItWas) {
    Record([](session_channel* c) {
        const UInt8 cut[10] = {0, kArtist, 0x80, 0, 0, 0, 0, 14, 1, 'a'};
        token_put_inner(c, reinterpret_cast<const char*>(cut), 10, kElementBytes);
    });
    ASSERT_EQ(Row(1).type, 16);
    // Taken from the header, 14 - 8 = 6, although the script ends after 10 bytes, four short of
    // the token's claimed end.
    ASSERT_EQ(Row(1).length, 6);
    gAnswers = {{""}};
    EXPECT_FALSE(edit_script_element(1));
    const std::vector<UInt8> b = Bytes();
    ASSERT_EQ(b.size(), 10u);
    EXPECT_EQ(ReadBigEndian32(&b[4]), 14u);
    EXPECT_EQ(b[8], 1);
    EXPECT_EQ(b[9], 'a');
}

TEST_F(ScriptListing, ValueDialogsKeepToTheirBoundsAndWriteTheValueBack) {
    Record([](session_channel* c) { Values(c, 1, 5, 0, 0x10000); });
    script_list_element e = Row(0);
    toggle_open(&e);
    struct Case {
        short row;
        std::vector<std::vector<std::string>> answers;
        int refused;
        short dialog;
        const char* shown;
    };
    // The rows follow the opened token's order: choice, short, colour, 16.16. An empty shown text
    // is compared as it is, since a radio row gives no value text, while nullptr leaves the
    // comparison out, as for the colour.
    const Case cases[] = {
        {1, {{"3"}, {"-1"}, {"2"}}, 2, 312, ""},            // radio group of three: 0 to 2
        {2, {{"-30000"}}, 0, 311, " -30000"},                // a short without bounds
        {3, {{"256", "0", "0"}, {"255", "0", "0"}}, 1, 313, nullptr},
        {4, {{"12345.5"}}, 0, 311, " 12345.500000"},         // 16.16 without bounds
    };
    for (const Case& c : cases) {
        gAnswers = c.answers;
        gDialogs.clear();
        gRefused = 0;
        ASSERT_TRUE(edit_script_element(c.row)) << c.row;
        EXPECT_EQ(gRefused, c.refused) << c.row;
        EXPECT_EQ(gDialogs, std::vector<short>{c.dialog}) << c.row;
        if (c.shown) {
            char text[64];
            script_row_value_text(Row(c.row), text, sizeof text);
            EXPECT_STREQ(text, c.shown) << c.row;
        }
    }
    const std::vector<UInt8> b = Bytes();
    // In the stored token the choice sits at byte 8, the short at 10 and the colour at 12. Red 255
    // with no green or blue gives 0x00FF0000.
    EXPECT_EQ(ReadBigEndian16(&b[8]), 2u);
    EXPECT_EQ(ReadBigEndian32(&b[12]), 0x00FF0000u);
    // Cancelled: nothing changes.
    gAnswers.clear();
    // With no answers left the fake returns false, as a cancelled dialog would, and the bytes must
    // equal those read just before.
    EXPECT_FALSE(edit_script_element(2));
    EXPECT_EQ(Bytes(), b);
}

// A script of an older resource-file library, in the old header form, is listed; an edit is
// written back into its chunk, in the new form, under the script's name.
TEST_F(ScriptListing, AnOlderLibrarysScriptIsListedAndEdited) {
    // Without a script file and with storage type 0, script 5 is looked up among the library's
    // resource chunks.
    session_storage_type = 0;
    SetSessionScriptFile(nullptr);
    // Old headers: token, flags, then a 16-bit length counting the four header bytes.
    StoreChunk('RECS', 5, {kArtist, 0, 0, 8, 2, 'a', 'b', 0,  // "ab"
                           kValues, 0, 0, 16, 0, 1, 0, 5, 0, 0, 0, 0, 0, 1, 0, 0});
    show_script(5);
    ASSERT_EQ(Rows().size(), 2u);
    script_list_element e = Row(1);
    toggle_open(&e);
    ASSERT_EQ(Rows().size(), 6u);
    gAnswers = {{"-7"}};
    ASSERT_TRUE(edit_script_element(3));
    char text[64];
    script_row_value_text(Row(3), text, sizeof text);
    EXPECT_STREQ(text, " -7");

    unsigned char name[256] = {};
    Handle h = load_stream_chunk(library, 'RECS', 5, name);
    ASSERT_NE(h, nullptr);
    const UInt8* held = reinterpret_cast<UInt8*>(*h);
    // The bytes are copied out before the handle is disposed, since held points into its block.
    const std::vector<UInt8> stored(held, held + GetHandleSize(h));
    DisposeHandle(h);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "old");
    // Each header grows from 4 bytes to 8 while the data keeps its size: the string token goes
    // from 8 to 12 and the values token from 16 to 20. The edited short therefore lies at 12 + 8 +
    // 2 = 22.
    ASSERT_EQ(stored.size(), 12u + 20u);
    EXPECT_EQ(ReadBigEndian16(&stored[0]), UInt16(kArtist));
    EXPECT_EQ(ReadBigEndian32(&stored[4]), 12u);
    EXPECT_EQ(ReadBigEndian16(&stored[12]), UInt16(kValues));
    EXPECT_EQ(ReadBigEndian32(&stored[16]), 20u);
    EXPECT_EQ(SInt16(ReadBigEndian16(&stored[22])), -7);
    EXPECT_FALSE(stream_uses_old_headers(stored.data(), SInt32(stored.size())));
    // Shown again, it is read from the chunk as written.
    show_script(5);
    // Six rows again means the values token is still open, so its open state was stored in the
    // chunk along with the edit.
    EXPECT_EQ(Rows().size(), 6u);
}

// The copy such a script is listed from is a file in the temporary folder, which may lie deeper
// than a Pascal string holds: quitting with the script shown removes it.
TEST_F(ScriptListing, AnOlderLibrarysListedCopyGoesAtQuit) {
    TestTempFolder top;
    // The folder's name alone takes 240 bytes, and the temporary folder's path comes on top of
    // that.
    const std::string deep = top / std::string(240, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    TestEnvironmentSetting tmpdir{"TMPDIR", deep};
    session_storage_type = 0;
    SetSessionScriptFile(nullptr);
    StoreChunk('RECS', 5, {kArtist, 0, 0, 8, 2, 'a', 'b', 0});
    show_script(5);
    ASSERT_EQ(Rows().size(), 1u);
    ASSERT_EQ(NamesInFolder(deep).size(), 1u) << "the copy is listed from";
    // TearDown calls this a second time, so ending the scripts twice must do no harm.
    terminate_scripts();
    EXPECT_EQ(NamesInFolder(deep), std::vector<std::string>{});
}

TEST_F(ScriptListing, ScrollingBringsARowIntoViewAroundTheMiddle) {
    Record([](session_channel* c) {
        for (int i = 0; i < 30; ++i) Artist(c, "x");
    });
    scr_n_displayed = 10;
    scr_start_index = 0;
    EXPECT_FALSE(accomodate_script_element(5));
    // Centring row 28 among ten rows would start at 23, but with 30 rows the last possible start
    // is 20. Row 3 would start below zero and is held at 0. Row 5 was already in view, so nothing
    // moved and the call returned false.
    EXPECT_TRUE(accomodate_script_element(28));
    EXPECT_EQ(scr_start_index, 20);
    EXPECT_TRUE(accomodate_script_element(3));
    EXPECT_EQ(scr_start_index, 0);
    // Part 23 moves on by nine rows, one fewer than are shown, so one row stays in view. Part 129
    // goes to the given position, where 100 leads to the last start, 20. Part 21 can then go no
    // further and returns false.
    EXPECT_TRUE(scr_scroll_step(23, 0));
    EXPECT_EQ(scr_start_index, 9);
    EXPECT_TRUE(scr_scroll_step(129, 100));
    EXPECT_EQ(scr_start_index, 20);
    EXPECT_FALSE(scr_scroll_step(21, 0));
}

TEST_F(ScriptListing, ClicksSelectExtendAndDoubleClicksEdit) {
    Record([](session_channel* c) {
        for (int i = 0; i < 5; ++i) Values(c, 0, SInt16(i), 0, 0);
    });
    // Clicks five pixels below the top of the given row. The default h of 40 lies on the row's
    // text; a small h such as 5 reaches the triangle instead.
    const auto click = [](short row, UInt16 modifiers, UInt32 when, short h = 40) {
        return scr_list_click(Point{short(row * kScriptRowHeight + 5), h}, 200, 200, modifiers, when);
    };
    auto selected = [] {
        std::vector<short> out;
        for (short i = 0; i < number_of_script_elements(); ++i)
            if (Row(i).flags & kElementSelected) out.push_back(i);
        return out;
    };
    ASSERT_TRUE(click(1, 0, 100));
    EXPECT_EQ(selected(), std::vector<short>{1});
    click(2, shiftKey, 200);
    EXPECT_EQ(selected(), (std::vector<short>{1, 2}));
    // Shift extends the selection up to the clicked row, so row 3 is taken in without being
    // clicked.
    click(4, shiftKey, 300);
    EXPECT_EQ(selected(), (std::vector<short>{1, 2, 3, 4}));
    click(0, 0, 400);
    EXPECT_EQ(selected(), std::vector<short>{0});
    EXPECT_TRUE(script_is_selected);
    // The triangle left of the indent opens the row; a double click on its short edits it.
    click(0, 0, 500, 5);
    // The first of the five tokens opens into four more rows, which puts its short at row 2.
    EXPECT_EQ(number_of_script_elements(), 9);
    gAnswers = {{"77"}};
    // Two clicks on one row ten time units apart count as a double click. The single 311 in
    // gDialogs shows that the first click alone opened no dialog.
    click(2, 0, 1000);
    click(2, 0, 1010);
    EXPECT_EQ(gDialogs, std::vector<short>{311});
    char text[32];
    script_row_value_text(Row(2), text, sizeof text);
    EXPECT_STREQ(text, " 77");
    // Below the rows: everything deselected.
    click(9, 0, 2000);
    EXPECT_TRUE(selected().empty());
    // An h of 250 lies outside the list's width of 200, so the click is not taken.
    EXPECT_FALSE(scr_list_click(Point{5, 250}, 200, 200, 0, 3000));
}

TEST_F(ScriptListing, MovingBytesAcrossPagesKeepsEveryByte) {
    std::vector<UInt8> data(150000);
    // 7 * i alone repeats every 256 bytes. The i / 251 term shifts the pattern, so bytes misplaced
    // by 65536 differ too: it adds 261 or 262, which is 5 or 6 in a byte.
    for (size_t i = 0; i < data.size(); ++i) data[i] = UInt8(i * 7 + i / 251);
    Record([&](session_channel* c) {
        for (size_t at = 0; at < data.size(); at += 30000)
            token_put_inner(c, reinterpret_cast<const char*>(&data[at]), 30000, kElementBytes);
    });
    session_channel* c = session_init(1, current_script, 1, nullptr);
    ASSERT_NE(c, nullptr);
    // The channel is opened the way Bytes() opens one for reading, so the right to write is added
    // by hand before anything is inserted or deleted.
    c->flags |= kChannelMayWrite;
    const UInt8 ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Ten bytes at 65530 run past offset 65536, so the insertion spans that boundary.
    ASSERT_TRUE(insert_session_bytes(c, 65530, ten, 10));
    // The script now has 150010 bytes, so 150011 lies one past its end and nothing is inserted.
    EXPECT_FALSE(insert_session_bytes(c, 150011, ten, 10));
    ASSERT_TRUE(delete_session_bytes(c, 100, 40000));
    session_term(c);
    session_free(c);
    std::vector<UInt8> want(data);
    want.insert(want.begin() + 65530, ten, ten + 10);
    // The expected bytes are built in the same order as the calls. The cut runs from 100 to 40100
    // and so stays in front of the inserted ten.
    want.erase(want.begin() + 100, want.begin() + 40100);
    EXPECT_EQ(Bytes(), want);
}

TEST_F(ScriptListing, StepPlaybackHighlightsTheNextCommandAndMovesOn) {
    const short slot = Record([](session_channel* c) {
        for (int i = 0; i < 3; ++i) Values(c, 0, 0, 0, 0);
    });
    // The list is closed first so that the pause has to bring the script up again by itself.
    close_script_btn_proc();
    ASSERT_TRUE(playback_init(slot, 1));
    ASSERT_TRUE(playback_step(global_pbs, false));
    scr_playback_paused();
    EXPECT_EQ(current_script, slot);
    // One command has been played, so the highlight rests on the next one, row 1. After the second
    // step it moves to row 2 and row 1 is deselected.
    EXPECT_EQ(scr_playback_last_index, 1);
    EXPECT_TRUE(Row(1).flags & kElementSelected);
    ASSERT_TRUE(playback_step(global_pbs, false));
    scr_playback_paused();
    EXPECT_EQ(scr_playback_last_index, 2);
    EXPECT_FALSE(Row(1).flags & kElementSelected);
    EXPECT_TRUE(Row(2).flags & kElementSelected);
    playback_stop(true);
}

TEST_F(ScriptListing, ADamagedTokenEndsTheWalkAndOpeningClosesTheList) {
    Record([](session_channel* c) {
        Artist(c, "a");
        // The length of 8 is valid, so it is the token number 0x7F7F that the walk cannot get
        // past.
        const UInt8 bad[8] = {0x7F, 0x7F, 0, 0, 0, 0, 0, 8};
        token_put_inner(c, reinterpret_cast<const char*>(bad), 8, kElementBytes);
    });
    // The walk needs no callback and reports a token it cannot handle as -1. show_script on such a
    // script ends with no script shown.
    EXPECT_EQ(for_all_script_list_elements(current_script, nullptr, 1, false), -1);
    show_script(current_script);
    EXPECT_EQ(current_script, -1);
}

}  // namespace
