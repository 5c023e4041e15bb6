/*
 * Takes the recorded "variant" and "variant_body" script lines from text to token, from token back
 * to text, and through playback. A token is a header with a big-endian length, then counted names
 * padded to even sizes, and for a body also the record's bytes. Playback must refuse bad names and
 * lengths that disagree, and it reports a stop through the global aborted flag, which tests reset
 * before a run they judge by it. The fixture installs the handlers before it starts the script
 * tables and the parser.
 */
#include "brushes/library/VariantScripts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brushes/controls/BrushControls.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/CurrentBrush.h"
#include "tests/brushes/library/ForgetCurrentBrush.h"
#include "tests/scripts/ScriptTestSupport.h"

namespace {

class VariantScriptsTest : public ScriptLibraryFile {
protected:
    // Brush state and handlers left by an earlier test are cleared first, so the handlers in force
    // are the ones installed here.
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        forget_current_brush();
        clear_script_handlers();
        install_brush_controls();
        install_variant_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        aborted = false;
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        forget_current_brush();
        aborted = false;
        ScriptLibraryFile::TearDown();
    }
    // A "variant_body" token: header, strings' total, strings, record.
    static std::vector<UInt8> Body(SInt16 s, const std::vector<UInt8>& strings, size_t record, SInt32 length) {
        // The record is left as zeros. The strings' total and the length are passed separately
        // from the data, so a test can build a token whose numbers disagree with its contents.
        std::vector<UInt8> t(10 + strings.size() + record, 0);
        // Bytes 4 to 7 hold the length of the whole token and bytes 8 and 9 the strings' total,
        // high byte first.
        const UInt8 head[10] = {0, 164, 0, 0, UInt8(length >> 24), UInt8(length >> 16), UInt8(length >> 8),
                                UInt8(length), UInt8(UInt16(s) >> 8), UInt8(s)};
        for (size_t i = 0; i < 10; ++i) t[i] = head[i];
        for (size_t i = 0; i < strings.size(); ++i) t[10 + i] = strings[i];
        return t;
    }
};

TEST_F(VariantScriptsTest, NamesArePaddedToEvenSizesAndPrintBack) {
    // The length is 22: 8 for the header, 4 for "Lib" with its count byte, 5 padded to 6 for
    // "Oils", and 4 for "Dry".
    const std::vector<UInt8> t = ToToken("variant \"Lib\" \"Oils\" \"Dry\"");
    const std::vector<UInt8> expected = {0, 4, 0, 0, 0, 0, 0, 8 + 4 + 6 + 4, 3, 'L', 'i', 'b', 4, 'O', 'i',
                                         'l', 's', 0, 3, 'D', 'r', 'y'};
    EXPECT_EQ(t, expected);
    EXPECT_EQ(ToText(t), "variant \"Lib\" \"Oils\" \"Dry\"\n");
    // With one of the three names missing no token is made.
    EXPECT_TRUE(ToToken("variant \"Lib\" \"Oils\"").empty());
    // The count byte and two letters make 3 bytes, rounded up to 4. The 'x' sits in the padding
    // place to show that it is overwritten with zero.
    unsigned char even[] = {2, 'a', 'b', 'x'};
    EXPECT_EQ(ConvertFromAnsiPstr(even), 4);
    EXPECT_EQ(even[3], 0);
}

TEST_F(VariantScriptsTest, UnsafeRecordedNamesStopThePlaybackBeforeAnyPath) {
    for (const char* line : {"variant \"Lib\" \"..\" \"Dry\"", "variant \"Lib\" \"Oils\" \"\"",
                             "variant \"Lib\" \"Oils\" \".\""}) {
        SCOPED_TRACE(line);
        aborted = false;
        EXPECT_FALSE(Run(ToToken(line), kScriptPlay));
        EXPECT_TRUE(aborted);
    }
    // A "/" in a recorded name becomes "-": one name, not a path.
    aborted = false;
    EXPECT_FALSE(Run(ToToken("variant \"Lib\" \"a/..\" \"Dry\""), kScriptPlay));
    EXPECT_TRUE(aborted);
}

// A recorded variant the brushes lack is asked about: the library when another is open, the
// category and variant when it is the open one; the painter goes on with the brush in use or
// stops the playback.
TEST_F(VariantScriptsTest, AMissingVariantIsAskedAboutBeforeThePlaybackStops) {
    // Static, so that the hook below can use them without capturing anything.
    static short asked_kind = 0;
    static std::string asked_name;
    static bool go_on = false;
    const VariantScriptHooks kept = variant_script_hooks();
    VariantScriptHooks hooks = kept;
    hooks.lost_item = [](short kind, const std::string& name) {
        asked_kind = kind;
        asked_name = name;
        return go_on;
    };
    install_variant_script_hooks(&hooks);
    // Kind 11 comes with the library's name, kind 12 with category and variant joined by a slash.
    const struct {
        const char* open_library;
        bool go_on;
        short kind;
        const char* name;
    } cases[] = {
        {"Other", false, 11, "Lib"},
        {"Other", true, 11, "Lib"},
        {"Lib", false, 12, "Oils/Dry"},
        {"Lib", true, 12, "Oils/Dry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.open_library) + (c.go_on ? ", go on" : ", stop"));
        // A Pascal string: the length goes in byte 0, the letters follow without a terminator.
        brush_library_name[0] = UInt8(std::strlen(c.open_library));
        std::memcpy(brush_library_name + 1, c.open_library, brush_library_name[0]);
        // Cleared each round, so an answer left from the round before cannot pass for a new
        // question.
        asked_kind = 0;
        asked_name.clear();
        go_on = c.go_on;
        aborted = false;
        EXPECT_EQ(Run(ToToken("variant \"Lib\" \"Oils\" \"Dry\""), kScriptPlay), c.go_on);
        EXPECT_EQ(aborted, !c.go_on);
        EXPECT_EQ(asked_kind, c.kind);
        EXPECT_EQ(asked_name, c.name);
    }
    // A zero length empties the global library name again.
    brush_library_name[0] = 0;
    install_variant_script_hooks(&kept);
}

TEST_F(VariantScriptsTest, VariantBodyLengthsAreCheckedAgainstTheToken) {
    // Each name is a count byte and one letter, so no padding is needed and the strings' total is
    // 6.
    const std::vector<UInt8> names = {1, 'L', 1, 'C', 1, 'V'};
    // Size 0: a token without record bytes, and no hex line.
    const std::vector<UInt8> empty = ToToken("variant_body \"L\" \"C\" \"V\" size 0");
    EXPECT_EQ(empty, Body(6, names, 0, 16));
    EXPECT_EQ(ToText(empty), "variant_body \"L\" \"C\" \"V\" size 0\n");
    EXPECT_TRUE(ToToken("variant_body \"L\" \"C\" \"V\" size 1000002").empty());
    // The strings' total past the token's end, a total that is not the strings', a record
    // shorter than a legacy record, unsafe names: each refused before anything is written.
    EXPECT_FALSE(Run(Body(400, names, 0, 16), kScriptPlay));
    // The length 18 is right (10 + 6 + 2); the stated total of 4 is the one wrong number.
    EXPECT_FALSE(Run(Body(4, names, 2, 18), kScriptPlay));
    EXPECT_FALSE(Run(Body(6, names, 10, 26), kScriptPlay));
    // The numbers agree here: ".." takes 3 bytes padded to 4, making 8 for the strings and 470 in
    // all. That leaves the category name as the reason to refuse.
    EXPECT_FALSE(Run(Body(6, {1, 'L', 2, '.', '.', 0, 1, 'V'}, 452, 10 + 8 + 452), kScriptPlay));
    // A whole record prints as hex lines of 64 bytes.
    const std::string text = ToText(Body(6, names, 70, 10 + 6 + 70));
    EXPECT_EQ(text.rfind("variant_body \"L\" \"C\" \"V\" size 70\n", 0), 0u);
    // 70 bytes print as one full line of 128 digits and a second with the 6 bytes left over, 12
    // digits.
    EXPECT_NE(text.find("  hex_data  " + std::string(128, '0') + "\n  hex_data  000000000000\n"), std::string::npos);
}

TEST_F(VariantScriptsTest, HexLinesBecomeTheRecord) {
    // One line for each conversion below. The first mixes upper and lower case and has a space
    // between the pairs.
    char text[] = "  hex_data  0A 0b\n  hex_data  zz\n";
    // The size leaves out the terminating zero, so the stream ends after the last newline.
    std::FILE* f = fmemopen(text, sizeof text - 1, "r");
    init_scriptin_stream(f);
    std::vector<UInt8> t = ToToken("variant_body \"L\" \"C\" \"V\" size 2");
    EXPECT_EQ(t, [&] {
        // The length 18 already counts the two record bytes that are appended next.
        std::vector<UInt8> b = Body(6, {1, 'L', 1, 'C', 1, 'V'}, 0, 18);
        b.push_back(0x0A);
        b.push_back(0x0B);
        return b;
    }());
    // The first conversion used up its own line, so this one goes on to "zz", which is not hex,
    // and gives no token.
    t = ToToken("variant_body \"L\" \"C\" \"V\" size 2");  // the bad pair
    EXPECT_TRUE(t.empty());
    // Script reading from the stream is ended before the stream itself is closed.
    term_scriptin_stream();
    std::fclose(f);
}

}  // namespace
