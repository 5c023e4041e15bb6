// The current colour set: its records as the brush engine reads them, adding colours, the text
// file's writer and readers, and the file operations on a folder of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ColorSetEditing.h"
#include "palettes/panels/ColorSetImages.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/CurrentColors.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/ScriptTokenTesting.h"
#include "scripts/registry/ScriptRegistry.h"
#include "tests/support/platform/DiskWaits.h"
#include "tests/support/platform/MemoryTesting.h"

namespace {

// Builds a record for the append tests with only its colour, replacement and name given. The
// replacement is written out as 0xFFFFFFFF instead of being left to the record's default.
ParsedColorSet::Entry entry(UInt32 colour, const std::string& name = "") {
    ParsedColorSet::Entry e;
    e.color = colour;
    e.alt_color = 0xFFFFFFFF;
    e.name = name;
    return e;
}

// Callers that only want the error and its line pass no output, and the parsed set then goes into
// a local that is dropped on return.
ColorSetTextResult parse(const std::string& text, ParsedColorSet* out = nullptr) {
    ParsedColorSet ignored;
    return parse_color_set_text(text.data(), text.size(), out ? out : &ignored);
}

TEST(ColorSets, ColoursAreAddedOnceInTheirRecords) {
    clear_color_set();
    EXPECT_FALSE(color_set_changed());
    // This first add settles what the list below can bring: 0x123456 is already there once its top
    // byte is dropped, 0xABCDEF comes twice and counts once, and black is a colour like any other.
    // That makes 1 + 2 = 3 entries. The null list with a count of 4 must add nothing.
    EXPECT_TRUE(add_color_to_color_set(0xFF123456));  // the top byte does not count
    const UInt32 list[] = {0x00123456, 0x00ABCDEF, 0x00000000, 0x00ABCDEF};
    add_colors_to_set(list, 4);
    add_colors_to_set(nullptr, 4);
    ASSERT_EQ(colors_in_current_set(), 3);
    EXPECT_TRUE(color_set_changed());
    ASSERT_NE(current_color_set(), nullptr);
    UInt32 second;
    // Reads the raw block as the brush engine does: the second record starts one
    // kColorSetRecordSize in, and its colour lies 4 bytes into the record. The copy through memcpy
    // asks nothing of the block's alignment.
    std::memcpy(&second, *current_color_set() + kColorSetRecordSize + 4, 4);
    EXPECT_EQ(second, 0x00ABCDEFu);
    EXPECT_EQ(color_set_color(0), 0x00123456u);
    EXPECT_EQ(color_set_color(2), 0u);
    // An index past the end gives 0, the same value as the real black entry at index 2, so a
    // caller has to compare with the count to tell the two apart.
    EXPECT_EQ(color_set_color(3), 0u);  // beyond the set
    EXPECT_EQ(color_set_entry(1).alt_color, 0xFFFFFFFFu);
    clear_color_set();
    EXPECT_EQ(colors_in_current_set(), 0);
    // Clearing leaves no block at all, not an empty one, so code that dereferences the handle must
    // look for null first.
    EXPECT_EQ(current_color_set(), nullptr);
}

// The layout grows along the row only when a single row is short by one colour. In the other full
// cases rows are added until the colours fit: 1 x 5 for 8 colours becomes 2 x 5 = 10 cells. A grid
// with room to spare is never shrunk.
TEST(ColorSets, GrowthLeavesNoEntryOutsideTheGrid) {
    struct Case {
        SInt16 rows, cols;
        long n;
        SInt16 want_rows, want_cols;
    } cases[] = {
        {1, 5, 6, 1, 6},     // one more colour along the row
        {1, 5, 8, 2, 5},     // three more: a second row rather than hidden colours
        {3, 3, 12, 4, 3},    // a full grid grows by rows
        {4, 1, 5, 5, 1},     // a column grows down
        {10, 10, 20, 10, 10}, // room enough
    };
    for (const Case& c : cases) {
        ColorSetLayout l;
        l.rows = c.rows;
        l.cols = c.cols;
        const ColorSetLayout g = grown_color_set_layout(l, c.n);
        EXPECT_EQ(g.rows, c.want_rows) << c.rows << "x" << c.cols << " + " << c.n;
        EXPECT_EQ(g.cols, c.want_cols) << c.rows << "x" << c.cols << " + " << c.n;
        // The rule behind all the cases: rows times columns is at least the number of colours,
        // since a colour without a cell could not be seen or picked.
        EXPECT_GE(long(g.rows) * g.cols, c.n);
    }
}

TEST(ColorSets, ReaderTakesTheWholeGrammar) {
    ParsedColorSet set;
    // The text mixes what the reader must accept: header words in either case, before or after the
    // colours, CRLF and LF line ends, an empty line, blanks around colons and commas, and the
    // replacement and variability groups each left out in some record.
    const std::string text =
        "rows 4\r\n\r\n"
        "R:255,G:0,B:0 AR:0,AG:0,AB:255 HV:0.10, SV:0, VV:0 Crimson\n"
        "r : 1 , g : 2 , b : 3 Amber\n"
        "R: 010, G:020, B:030 HV:-0.5, SV:1.25, VV:0.00\n"
        "COLS 3\n";
    ASSERT_EQ(parse(text, &set).error, ColorSetTextError::None);
    EXPECT_EQ(set.layout.rows, 4);
    EXPECT_EQ(set.layout.cols, 3);
    EXPECT_EQ(set.layout.width, 36);  // the defaults where the file says nothing
    EXPECT_EQ(set.layout.height, 32);
    EXPECT_EQ(set.layout.textheight, 18);
    EXPECT_EQ(set.layout.spacing, 2);
    EXPECT_FALSE(set.modified);
    ASSERT_EQ(set.entries.size(), 3u);
    EXPECT_EQ(set.entries[0].color, 0xFF0000u);
    EXPECT_EQ(set.entries[0].alt_color, 0x0000FFu);
    // Variability is kept in 65536ths, rounded by adding a half and truncating: 0.10 x 65536 + 0.5
    // = 6554.1, which gives 6554.
    EXPECT_EQ(set.entries[0].hue_var, 6554);
    EXPECT_EQ(set.entries[0].name, "Crimson");
    EXPECT_EQ(set.entries[1].color, 0x010203u);
    EXPECT_EQ(set.entries[1].alt_color, 0x010203u);  // no group: its own colour
    EXPECT_EQ(set.entries[1].name, "Amber");
    // Truncation goes toward zero, so a negative value lands one higher than might be expected:
    // -32768 + 0.5 = -32767.5, which becomes -32767.
    EXPECT_EQ(set.entries[2].hue_var, -32768 + 1);   // (int)(-0.5 x 65536 + 0.5)
    // A variability above 1 is not clamped: 1.25 x 65536 = 81920.
    EXPECT_EQ(set.entries[2].sat_var, 81920);
    EXPECT_EQ(set.entries[2].name, "");
}

TEST(ColorSets, ReaderRefusesBadLinesByNumber) {
    const std::string good = "R:1,G:2,B:3 ok\n";
    struct Case {
        const char* why;
        std::string text;
        long line;
    } cases[] = {
        {"header word without a number", good + "ROWS x\n", 2},
        {"a lone number", "\n\n12\n", 1},
        {"a name read as a replacement group", good + good + "R:1,G:2,B:3 ar blue\n", 3},
        {"a name read as a variability group", "R:1,G:2,B:3 HV nice\n", 1},
        {"rows outside 1..1024", "ROWS 0\n", 1},
        {"columns outside 1..1024", "COLS 1025\n", 1},
        {"width outside 1..256", "WIDTH 257\n", 1},
        {"height outside 1..256", "HEIGHT -3\n", 1},
        {"a component above 255", good + "R:256,G:0,B:0\n", 2},
        {"a negative component", "R:1,G:-1,B:0\n", 1},
        {"a replacement component above 255", "R:1,G:1,B:0 AR:0,AG:300,AB:0\n", 1},
        {"a record cut short", "R:1,G:1\n", 1},
    };
    for (const Case& c : cases) {
        const ColorSetTextResult r = parse(c.text);
        EXPECT_EQ(r.error, ColorSetTextError::Syntax) << c.why;
        EXPECT_EQ(r.line, c.line) << c.why;
    }
    // Both numbers lie inside 1..1024, so neither line is a syntax error. It is their product,
    // 20000 swatches, that is more than a set may hold, and this has an error of its own.
    EXPECT_EQ(parse("ROWS 200\nCOLS 100\n").error, ColorSetTextError::TooLarge);
}

TEST(ColorSets, LongLinesAndNamesAreCut) {
    ParsedColorSet set;
    const std::string name(300, 'n');
    // The second record's line is 12 + 240 + 5 = 257 characters long and ends in an incomplete
    // replacement group. Read as a group it would be a syntax error, so the success asserted here
    // also shows that the tail is not read that way.
    ASSERT_EQ(parse("R:1,G:2,B:3 " + name + "\nR:4,G:5,B:6 " + std::string(240, 'x') + " AR:1\n", &set).error,
              ColorSetTextError::None);
    ASSERT_EQ(set.entries.size(), 2u);
    EXPECT_EQ(set.entries[0].name, std::string(kMaxColorSetName, 'n'));
    // The name is cut to the same limit whether the line goes on with more of the name or with
    // other text.
    EXPECT_EQ(set.entries[1].name.size(), kMaxColorSetName);
}

TEST(ColorSets, WrittenSetReadsBackWithoutItsReplacementColours) {
    ParsedColorSet set;
    // The set has a replacement colour, a variability with three decimals and a modified mark, so
    // that the checks below can tell what the written text keeps from what it loses.
    ASSERT_EQ(parse("ROWS 2\nCOLS 2\nWIDTH 20\nHEIGHT 22\nTEXTHEIGHT 0\nMODIFIED 1\nSPACING 1\n"
                    "R:255,G:0,B:0 AR:0,AG:0,AB:255 HV:0.123, SV:0.5, VV:0 Crimson\n"
                    "R:0,G:128,B:0 Leaf green\n",
                    &set)
                  .error,
              ColorSetTextError::None);
    ASSERT_TRUE(replace_color_set(set));
    EXPECT_TRUE(color_set_changed());  // as its file said
    // Each entry's order is filled in when the set is taken over; the text has no field for it.
    EXPECT_EQ(color_set_entry(1).order, 1);
    const std::string text = color_set_text();
    // The writer pads components to three digits and gives variability two decimals, so 0.123 goes
    // out as 0.12. No AR group is written.
    EXPECT_NE(text.find("R: 255, G:000, B:000 HV:0.12, SV:0.50, VV:0.00 Crimson\n"), std::string::npos);
    ParsedColorSet back;
    ASSERT_EQ(parse(text, &back).error, ColorSetTextError::None);
    EXPECT_EQ(back.layout.rows, 2);
    EXPECT_EQ(back.layout.width, 20);
    EXPECT_EQ(back.layout.height, 22);
    EXPECT_EQ(back.layout.textheight, 0);
    EXPECT_EQ(back.layout.spacing, 1);
    EXPECT_TRUE(back.modified);
    ASSERT_EQ(back.entries.size(), 2u);
    // The blue replacement is lost on the way: with no group in the text, the reader falls back to
    // the entry's own red.
    EXPECT_EQ(back.entries[0].alt_color, 0xFF0000u);
    // Rounding to two decimals shows in the stored number: 0.12 gives 7864, where the 0.123 first
    // read gave 8061. Saving a set and reading it again is therefore not exact.
    EXPECT_EQ(back.entries[0].hue_var, SInt32(0.12 * 65536 + 0.5));
    EXPECT_EQ(back.entries[1].name, "Leaf green");
    EXPECT_EQ(color_set_name(1), "Leaf green");
}

// The append reader shares the record grammar but passes over header lines and lone numbers,
// because the set being added to keeps its own layout. The full reader refuses the lone number.
TEST(ColorSets, AppendSkipsHeadersAndGrowsOnce) {
    std::vector<ParsedColorSet::Entry> added;
    const std::string text = "ROWS 7\n42\nR:1,G:1,B:1\nR:2,G:2,B:2 AR:0,AG:0,AB:9 two\n";
    ASSERT_EQ(parse_appended_color_set_text(text.data(), text.size(), &added).error, ColorSetTextError::None);
    ASSERT_EQ(added.size(), 2u);
    // Without a replacement group an appended entry gets 0 here, unlike in the full reader, which
    // gives it its own colour.
    EXPECT_EQ(added[0].alt_color, 0u);
    EXPECT_EQ(added[1].alt_color, 9u);
    const std::string bad = "R:1,G:1,B:1\nROWS x\n";
    const ColorSetTextResult r = parse_appended_color_set_text(bad.data(), bad.size(), &added);
    // Headers are skipped only when they are well formed; one without a number is still a syntax
    // error on its line.
    EXPECT_EQ(r.line, 2);

    ASSERT_TRUE(make_empty_color_set());
    // Colours added one at a time each lengthen the single row, so five adds give 1 x 5.
    for (UInt32 c = 1; c <= 5; ++c) ASSERT_TRUE(add_color_to_color_set(c));
    EXPECT_EQ(color_set_layout().rows, 1);
    EXPECT_EQ(color_set_layout().cols, 5);
    // Three entries arrive in one call, taking the set from 5 to 8. The check on the layout asks
    // only that all eight have a cell, not which way the grid grew.
    ASSERT_TRUE(append_to_color_set({entry(10), entry(11, "eleven"), entry(12)}));
    EXPECT_EQ(colors_in_current_set(), 8);
    EXPECT_GE(long(color_set_layout().rows) * color_set_layout().cols, 8);
    EXPECT_EQ(color_set_name(6), "eleven");
    EXPECT_EQ(color_set_color(7), 12u);
}

// The file operations on a folder of the test's own, with the questions answered here.
struct TestFolder {
    // The state is static because the callbacks installed in Use() capture nothing. It is
    // therefore shared by all tests of both fixtures, and Use() has to reset every value.
    static inline std::string folder_path, chosen, saved_as;
    static inline long syntax_line = 0;
    static inline int file_alerts = 0, replace_asked = 0, locked_alerts = 0, memory_alerts = 0;
    static inline short replace_answer = 1;
    ColorSetServices services;

    // The process id in the folder's name keeps test runs going on at the same time apart, and the
    // folder is removed first in case an earlier process with the same id left one behind.
    void Use() {
        folder_path = (std::filesystem::temp_directory_path() / ("colorsets-" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(folder_path);
        std::filesystem::create_directories(folder_path + "/shipped");
        chosen.clear();
        saved_as.clear();
        syntax_line = 0;
        file_alerts = replace_asked = locked_alerts = memory_alerts = 0;
        replace_answer = 1;
        services.folder = [] { return folder_path; };
        services.default_name = [] { return std::string("Default Colors"); };
        services.shipped_file = [] { return folder_path + "/shipped/Default Colors"; };
        // An empty path stands for a cancelled dialog: the callback then returns false. The save
        // dialog below works the same way.
        services.choose_file = [](std::string* p) {
            *p = chosen;
            return !chosen.empty();
        };
        services.choose_save_file = [](const std::string&, std::string* p) {
            *p = saved_as;
            return !saved_as.empty();
        };
        services.syntax_alert = [](long line) { syntax_line = line; };
        services.file_alert = [](const std::string&) { ++file_alerts; };
        services.locked_alert = [] { ++locked_alerts; };
        services.memory_alert = [] { ++memory_alerts; };
        // Counts the questions and gives the prepared answer: 1 goes on with replacing the set, 2
        // cancels.
        services.replace_alert = [] {
            ++replace_asked;
            return replace_answer;
        };
        // What is installed is the address of a member of this fixture, so Leave() must take it
        // out before the fixture goes. Clearing the set afterwards drops whatever an earlier test
        // left, along with its unsaved changes.
        install_color_set_services(&services);
        clear_color_set();
    }
    void Leave() {
        install_color_set_services(nullptr);
        clear_color_set();
        std::filesystem::remove_all(folder_path);
    }
    // Binary mode keeps CR and LF as the test wrote them. The stream is a temporary, so the file
    // is closed, and its text written, before the next statement runs.
    static void write(const std::string& name, const std::string& text) {
        std::ofstream(folder_path + "/" + name, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string, so a search in it fails with npos
    // instead of stopping the test.
    static std::string read(const std::string& name) {
        std::ifstream in(folder_path + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

struct ColorSetFiles : ::testing::Test, TestFolder {
    void SetUp() override { Use(); }
    void TearDown() override { Leave(); }
};

// The script commands, through a script file of the test's own.
struct ColorSetScripts : ScriptLibraryFile, TestFolder {
    // The order matters: the script library and the folder come first, then old handlers are
    // cleared and this test's added, and only then are the script tables and the parser started.
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        Use();
        clear_script_handlers();
        install_color_set_scripts();
        // These two handlers are added here by hand, next to those that
        // install_color_set_scripts() brings. The array is static, so it outlives SetUp() even if
        // its address is kept.
        static const script_handler more[] = {proc_color_set_square_store, proc_posterize_using_color_set};
        add_script_handlers(more, 2);
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        Leave();
        ScriptLibraryFile::TearDown();
    }
};

TEST_F(ColorSetFiles, FirstStartCopiesTheShippedSetAndQuitKeepsChanges) {
    write("shipped/Default Colors", "ROWS 1\nCOLS 2\nR:1,G:2,B:3 one\nR:4,G:5,B:6 two\n");
    ASSERT_TRUE(load_default_color_set());
    EXPECT_EQ(colors_in_current_set(), 2);
    EXPECT_FALSE(color_set_changed());
    EXPECT_TRUE(test_color_set_changes());  // nothing to save
    // The copy is byte for byte the shipped text. Had the set been written out again, the records
    // would have padded components and variability groups.
    EXPECT_EQ(read("Default Colors"), "ROWS 1\nCOLS 2\nR:1,G:2,B:3 one\nR:4,G:5,B:6 two\n");
    ASSERT_TRUE(add_color_to_color_set(0x070809));
    // With changes pending, the same call that did nothing above now writes the set to the default
    // file, which is where the next load finds the third colour.
    ASSERT_TRUE(test_color_set_changes());
    clear_color_set();
    ASSERT_TRUE(load_default_color_set());  // the next start
    EXPECT_EQ(colors_in_current_set(), 3);
    EXPECT_EQ(color_set_color(2), 0x070809u);
    // The shipped 1 x 2 grid was full, so the added colour made it 1 x 3, and the new column count
    // was saved with the colours.
    EXPECT_EQ(color_set_layout().cols, 3);
}

// A first start's copy is written whole beside and moved in, so a crash leaves none or an empty
// one (its contents not yet on the disk): either way the next start copies the shipped set again.
TEST_F(ColorSetFiles, AFirstStartsCopyACrashLeftEmptyIsCopiedAgain) {
    const std::string shipped = "ROWS 1\nCOLS 2\nR:1,G:2,B:3 one\nR:4,G:5,B:6 two\n";
    write("shipped/Default Colors", shipped);
    write("Default Colors", "");
    ASSERT_TRUE(load_default_color_set());
    EXPECT_EQ(colors_in_current_set(), 2);
    EXPECT_EQ(read("Default Colors"), shipped);
}

// A file of more colours than a set holds is too large, whether opened or appended: the file
// alert, never a syntax alert at the first colour past the limit; what follows is not read.
TEST_F(ColorSetFiles, AFileOfMoreColoursThanASetHoldsIsTooLarge) {
    std::string text = "ROWS 1\nCOLS 1\n";
    // One colour more than the limit, as the loop runs up to and including it. The records end in
    // a bare CR, so this also needs CR alone to end a line.
    for (long i = 0; i <= kMaxColorSetSwatches; ++i) text += "R:1,G:2,B:3\r";
    // This line would be a syntax error if it were reached, so the syntax_line of 0 below shows
    // that reading stopped at the limit.
    text += "not a colour at all\n";
    write("huge", text);
    ASSERT_TRUE(make_empty_color_set());
    ASSERT_TRUE(add_color_to_color_set(0x112233));
    for (bool append : {false, true}) {
        syntax_line = 0;
        file_alerts = 0;
        EXPECT_FALSE(append ? append_color_set(folder_path + "/huge")
                            : read_color_set(folder_path + "/huge"))
            << append;
        EXPECT_EQ(file_alerts, 1) << append;
        EXPECT_EQ(syntax_line, 0) << append;
        EXPECT_EQ(colors_in_current_set(), 1) << append;
    }
    // At the limit the set is read.
    text = "COLS 100\n";
    // Exactly the limit is still accepted, and the rows can be left out of the file.
    for (long i = 0; i < kMaxColorSetSwatches; ++i) text += "R:1,G:2,B:3\n";
    write("full", text);
    ASSERT_TRUE(read_color_set(folder_path + "/full"));
    EXPECT_EQ(colors_in_current_set(), kMaxColorSetSwatches);
}

// A save reaches the disk before it takes the old file's place, so a crash just after it leaves
// the old set or the new one, never an empty file; it leaves nothing beside the file.
TEST_F(ColorSetFiles, ASaveReachesTheDiskBeforeItReplacesTheOldFile) {
    // The temporary directory may lie behind a symbolic link, and the recorded waits are compared
    // with the resolved path.
    const std::string real = std::filesystem::canonical(folder_path).string();
    write("Default Colors", "R:1,G:1,B:1 old\n");
    write("copy.txt", "R:1,G:1,B:1 old\n");
    ASSERT_TRUE(make_empty_color_set());
    ASSERT_TRUE(add_color_to_color_set(0x112233));
    // Three targets: the default file, an existing file chosen in the dialog, and a name that does
    // not exist yet.
    const struct {
        bool to_default;
        const char* name;
    } cases[] = {{true, "Default Colors"}, {false, "copy.txt"}, {false, "fresh.txt"}};
    for (const auto& c : cases) {
        saved_as = folder_path + "/" + c.name;
        // Made anew for each case, so that the two waits counted below belong to this save alone.
        DiskWaitRecorder waits;
        ASSERT_TRUE(save_color_set(c.to_default)) << c.name;
        const std::vector<std::string> paths = waits.Paths();
        ASSERT_EQ(paths.size(), 2u) << c.name << ": the new file and its folder";
        // The first wait is for a temporary file beside the target, matched by its beginning
        // because what follows ".tmp-" varies. The second is for the folder, which is what makes
        // the move into place last.
        EXPECT_EQ(paths[0].rfind(real + "/" + c.name + ".tmp-", 0), 0u) << paths[0];
        EXPECT_EQ(paths[1], real) << c.name;
        EXPECT_NE(read(c.name).find("R: 017, G:034, B:051"), std::string::npos) << c.name;
    }
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder_path))
        names.push_back(e.path().filename());
    // A directory is listed in no set order, so the names are sorted before comparing. A temporary
    // file left behind would show up as an extra name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"Default Colors", "copy.txt", "fresh.txt", "shipped"}));
    // A folder that is not there: the save fails.
    saved_as = folder_path + "/gone/x.txt";
    EXPECT_FALSE(save_color_set(false));
}

TEST_F(ColorSetFiles, AFailedReadKeepsTheSetAndItsChanges) {
    ASSERT_TRUE(make_empty_color_set());
    ASSERT_TRUE(add_color_to_color_set(0x112233));
    // The first record is good and the second lacks its blue, so a reader that filled the current
    // set as it went would leave one wrong colour in it.
    write("bad", "R:1,G:2,B:3 fine\nR:1,G:2\n");
    replace_answer = 1;
    EXPECT_FALSE(read_color_set(folder_path + "/bad"));
    EXPECT_EQ(syntax_line, 2);
    EXPECT_EQ(replace_asked, 1);
    EXPECT_EQ(colors_in_current_set(), 1);
    EXPECT_EQ(color_set_color(0), 0x112233u);
    EXPECT_TRUE(color_set_changed());  // still saved at quit
    // The change test before the read saved it already.
    EXPECT_NE(read("Default Colors").find("R: 017, G:034, B:051"), std::string::npos);
    // A file that cannot be read and a grid that is too large both end in the file alert; the
    // syntax alert is kept for lines that can be pointed at.
    EXPECT_FALSE(read_color_set(folder_path + "/missing"));
    EXPECT_EQ(file_alerts, 1);
    write("huge", "ROWS 200\nCOLS 100\n");
    EXPECT_FALSE(read_color_set(folder_path + "/huge"));
    EXPECT_EQ(file_alerts, 2);
    EXPECT_EQ(colors_in_current_set(), 1);
    // The file is a good one, so only the cancelled question can be the reason that nothing is
    // read.
    replace_answer = 2;  // cancelled
    write("good", "R:9,G:9,B:9\n");
    EXPECT_FALSE(read_color_set(folder_path + "/good"));
    EXPECT_EQ(colors_in_current_set(), 1);
}

TEST_F(ColorSetFiles, OpenedSetBecomesTheDefaultAndSavesWhereAsked) {
    write("chosen.txt", "ROWS 2\nCOLS 2\nR:10,G:20,B:30 a\nR:40,G:50,B:60 b\n");
    chosen = folder_path + "/chosen.txt";
    ASSERT_TRUE(open_existing_color_set());
    EXPECT_EQ(colors_in_current_set(), 2);
    // Opening a set also writes it to the default file, in the writer's full form: the zero
    // variabilities were not in the chosen file.
    EXPECT_NE(read("Default Colors").find("R: 040, G:050, B:060 HV:0.00, SV:0.00, VV:0.00 b"), std::string::npos);
    saved_as = folder_path + "/copy.txt";
    ASSERT_TRUE(save_color_set(false));
    EXPECT_EQ(read("copy.txt"), read("Default Colors"));
    saved_as.clear();
    EXPECT_FALSE(save_color_set(false));  // cancelled
    chosen.clear();
    EXPECT_FALSE(open_existing_color_set());
    // Cancelling either dialog returns false but is not an error, so no alert is shown.
    EXPECT_EQ(file_alerts, 0);
    // Append through the dialog adds to the set; a locked set refuses.
    write("more.txt", "COLS 9\nR:1,G:1,B:1\n");
    chosen = folder_path + "/more.txt";
    ASSERT_TRUE(append_existing_color_set());
    EXPECT_EQ(colors_in_current_set(), 3);
    // The appended file asks for 9 columns and is not heard: three colours fit the 2 x 2 grid, so
    // the layout stays.
    EXPECT_EQ(color_set_layout().cols, 2);
    set_color_set_locked(true);
    EXPECT_FALSE(append_existing_color_set());
    EXPECT_EQ(colors_in_current_set(), 3);
    // A script played in full appends to a locked set as it adds to one.
    write("other.txt", "R:2,G:2,B:2\n");
    full_playback = true;
    const bool played = append_color_set(folder_path + "/other.txt");
    // Set back before the result is checked, so that the flag cannot stay on for the tests that
    // follow.
    full_playback = false;
    EXPECT_TRUE(played);
    EXPECT_EQ(colors_in_current_set(), 4);
    ASSERT_TRUE(new_color_set());
    EXPECT_EQ(colors_in_current_set(), 0);
    EXPECT_TRUE(color_set_changed());
    // A new set starts unlocked even though the one it replaces was locked.
    EXPECT_FALSE(color_set_locked());
}

// An add or a rename whose block cannot grow tells so and leaves the set as it was.
TEST_F(ColorSetFiles, ABlockThatCannotGrowIsToldAndChangesNothing) {
    ASSERT_TRUE(make_empty_color_set());
    ASSERT_TRUE(add_color_to_color_set(0x010203));
    const struct {
        const char* what;
        bool (*edit)();
    } cases[] = {{"add", [] { return add_color_to_color_set(0x0A0B0C); }},
                 {"rename", [] { return rename_color_set_entry(0, "a name that needs room"); }}};
    for (const auto& c : cases) {
        memory_alerts = 0;
        // The limit is set to what is allocated right now, so the next growth of a block fails. It
        // is lifted straight after the edit, before the checks run.
        TestSetMemoryLimit(TestAllocatedBytes());
        const bool done = c.edit();
        TestSetMemoryLimit(-1);
        EXPECT_FALSE(done) << c.what;
        EXPECT_EQ(memory_alerts, 1) << c.what;
        EXPECT_EQ(colors_in_current_set(), 1) << c.what;
        EXPECT_EQ(color_set_color(0), 0x010203u) << c.what;
        // The name is still empty, so a rename that fails for want of room has not put part of the
        // new name in place.
        EXPECT_EQ(color_set_name(0), "") << c.what;
    }
}

TEST_F(ColorSetScripts, TheTokensCarryTheirRegistrationClasses) {
    // The tokens are open_color_set (122), new_color_set (118), add_color (119) and
    // color_set_square_store (133). Only the one that names a file has a different class.
    const struct {
        short token, requirements;
    } cases[] = {{122, 513}, {118, 1}, {119, 1}, {133, 1}};
    for (const auto& c : cases) {
        ASSERT_NE(script_token_entry(c.token), nullptr) << c.token;
        EXPECT_EQ(script_token_entry(c.token)->requirements, c.requirements) << c.token;
    }
}

TEST_F(ColorSetScripts, TokensNameTheFileAndPlayOnlyInsideTheFolder) {
    // Without kScriptPlay the line is only turned into a token and back into text, and the current
    // set is not touched. With it the command is carried out and the result is empty.
    EXPECT_EQ(round_trip_script_line(proc_color_set_change, 122, "open_color_set \"My Colors\""),
              "open_color_set \"My Colors\"\n");
    EXPECT_EQ(round_trip_script_line(proc_new_color_set, 118, "new_color_set"), "new_color_set\n");
    write("played.txt", "R:5,G:6,B:7 five\n");
    // This file has two colours and played.txt has one, so a count that stays at 1 shows that it
    // was not opened.
    write("shipped/outside.txt", "R:1,G:1,B:1\nR:2,G:2,B:2\n");
    EXPECT_EQ(round_trip_script_line(proc_color_set_change, 122, "open_color_set \"played.txt\"", kScriptPlay), "");
    EXPECT_EQ(colors_in_current_set(), 1);
    EXPECT_EQ(color_set_name(0), "five");
    // A name that climbs out of the folder is not followed.
    round_trip_script_line(proc_color_set_change, 122, "open_color_set \"../outside.txt\"", kScriptPlay);
    round_trip_script_line(proc_color_set_change, 122, "open_color_set \"shipped/outside.txt\"", kScriptPlay);
    EXPECT_EQ(colors_in_current_set(), 1);
    round_trip_script_line(proc_new_color_set, 118, "new_color_set", kScriptPlay);
    EXPECT_EQ(colors_in_current_set(), 0);
}

// The tokens of one kind a channel that hears every broadcast received, each an 8-byte header.
int tokens_heard(const session_channel* c, short token) {
    int n = 0;
    // A token's number is in the first two bytes of its header, high byte first. They are read as
    // unsigned, so a byte above 127 does not turn negative.
    const UInt8* b = reinterpret_cast<const UInt8*>(*c->buffer);
    // The bytes in use are the capacity less the room left. Three tokens fill 24 bytes and are
    // found at 0, 8 and 16; a remainder shorter than a header is not read.
    for (long at = 0; at + 8 <= c->capacity - c->room; at += 8)
        if (((b[at] << 8) | b[at + 1]) == token) ++n;
    return n;
}

TEST_F(ColorSetFiles, AppendingRecordsEachColourAddedAndTheLockStopsAdding) {
    session_channel* heard = token_start(0, 1);
    ASSERT_NE(heard, nullptr);
    // Without this flag the channel would not hear the tokens that the edits below send out.
    heard->flags |= kChannelReceivesBroadcast;
    write("start.txt", "ROWS 1\nCOLS 2\nR:1,G:1,B:1 a\nR:2,G:2,B:2 b\n");
    ASSERT_TRUE(read_color_set(folder_path + "/start.txt"));
    write("more.txt", "R:3,G:3,B:3\nR:4,G:4,B:4\nR:5,G:5,B:5\n");
    ASSERT_TRUE(append_color_set(folder_path + "/more.txt"));
    // Each appended colour is recorded as its own add_color token, while reading start.txt just
    // before recorded none.
    EXPECT_EQ(tokens_heard(heard, 119), 3);
    // A colour already there adds nothing and records nothing.
    EXPECT_TRUE(add_color_to_color_set(0x030303));
    EXPECT_EQ(tokens_heard(heard, 119), 3);
    toggle_color_set_lock();
    EXPECT_TRUE(color_set_locked());
    EXPECT_FALSE(add_color_to_color_set(0x0A0B0C));
    EXPECT_EQ(locked_alerts, 1);
    EXPECT_EQ(colors_in_current_set(), 5);
    // A script played in full takes no notice of the lock.
    full_playback = true;
    EXPECT_TRUE(add_color_to_color_set(0x0A0B0C));
    full_playback = false;
    EXPECT_EQ(colors_in_current_set(), 6);
    toggle_color_set_lock();
    fore_rgb_color = 0x00102030;
    EXPECT_TRUE(add_current_color_to_color_set());
    EXPECT_EQ(color_set_color(6), 0x102030u);
    // Three from the append, one added in full playback while locked and one from the current
    // colour. The duplicate and the refused add left no token.
    EXPECT_EQ(tokens_heard(heard, 119), 5);
    kill_all_sessions();
}

TEST_F(ColorSetFiles, ThePaletteCategoriesHearTheLayoutAndTheLock) {
    write("layout.txt", "ROWS 3\nCOLS 4\nWIDTH 20\nHEIGHT 22\nTEXTHEIGHT 0\nSPACING 1\nR:1,G:1,B:1\n");
    ASSERT_TRUE(read_color_set(folder_path + "/layout.txt"));
    struct Case {
        short category;
        long value;
    } after_read[] = {{kColorSetRowsCategory, 3}, {kColorSetColumnsCategory, 4}, {kColorSetWidthCategory, 20},
                      {kColorSetHeightCategory, 22}, {kColorSetTextCategory, 0}, {kColorSetGridCategory, 1},
                      {kColorSetLockCategory, 0}, {kColorSetSortCategory, 0}};
    // Each category holds the value last sent to it, so this tells what a palette would show right
    // after a read.
    for (const Case& c : after_read) EXPECT_EQ(last_update_value(c.category), c.value) << c.category;
    set_color_set_locked(true);
    EXPECT_EQ(last_update_value(kColorSetLockCategory), 1);
    set_color_set_locked(false);
    EXPECT_EQ(last_update_value(kColorSetLockCategory), 0);
    // Growing to 13 colours in four columns takes a fourth row.
    std::vector<ParsedColorSet::Entry> more;
    // Twelve more colours make 13, one more than the 3 x 4 grid holds.
    for (UInt32 c = 2; c <= 13; ++c) more.push_back(entry(c));
    ASSERT_TRUE(append_to_color_set(more));
    EXPECT_EQ(last_update_value(kColorSetRowsCategory), 4);
    ASSERT_TRUE(new_color_set());
    EXPECT_EQ(last_update_value(kColorSetRowsCategory), 1);
    // A new set has swatches 32 wide, not the 36 a text file without a WIDTH line gets.
    EXPECT_EQ(last_update_value(kColorSetWidthCategory), 32);
}

TEST_F(ColorSetScripts, AddColorPlaysTheCurrentColour) {
    EXPECT_EQ(round_trip_script_line(proc_add_color_to_color_set, 119, "add_color"), "add_color\n");
    ASSERT_TRUE(make_empty_color_set());
    // The token carries no colour of its own: playing it adds whatever the current colour is at
    // that moment.
    fore_rgb_color = 0x00445566;
    round_trip_script_line(proc_add_color_to_color_set, 119, "add_color", kScriptPlay);
    ASSERT_EQ(colors_in_current_set(), 1);
    EXPECT_EQ(color_set_color(0), 0x445566u);
}

TEST_F(ColorSetScripts, TheSwatchStoreCarriesItsIndexAndPosterizeIsBare) {
    EXPECT_EQ(round_trip_script_line(proc_color_set_square_store, 133, "color_set_square_store index 1"),
              "color_set_square_store index 1\n");
    EXPECT_EQ(round_trip_script_line(proc_color_set_square_store, 133, "color_set_square_store index 15999"),
              "color_set_square_store index 15999\n");
    // The parser accepts 0 to 15999 and refuses a line without an index. It knows nothing of how
    // many colours the current set has.
    for (const char* bad : {"color_set_square_store index 16000", "color_set_square_store index -1", "color_set_square_store"})
        EXPECT_EQ(round_trip_script_line(proc_color_set_square_store, 133, bad), "(refused)") << bad;
    EXPECT_EQ(round_trip_script_line(proc_posterize_using_color_set, 126, "posterize_using_color_set"),
              "posterize_using_color_set\n");
    ASSERT_TRUE(make_empty_color_set());
    ASSERT_TRUE(add_color_to_color_set(0x010101));
    ASSERT_TRUE(add_color_to_color_set(0x020202));
    set_color_set_locked(true);
    fore_rgb_color = 0x00ABCDEF;
    // Played, no lock applies; an index outside the set changes nothing.
    round_trip_script_line(proc_color_set_square_store, 133, "color_set_square_store index 1", kScriptPlay);
    // 200 is within the parser's range, so it is the store itself that has to notice that the set
    // has only two entries.
    round_trip_script_line(proc_color_set_square_store, 133, "color_set_square_store index 200", kScriptPlay);
    set_color_set_locked(false);
    ASSERT_EQ(colors_in_current_set(), 2);
    EXPECT_EQ(color_set_color(0), 0x010101u);
    EXPECT_EQ(color_set_color(1), 0xABCDEFu);
}

}  // namespace
