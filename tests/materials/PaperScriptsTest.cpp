/*
 * Checks how paper commands travel between script text, token bytes and the running program's
 * paper settings. Most tests turn a line into a token with ToToken, then print it back with ToText
 * or play it with Run and read the global that should have changed. The fixture registers the
 * paper handlers before the script tables and parser are started, and puts names straight into the
 * global library and paper names, so no library file is opened. Those globals outlive a test, so
 * the teardown clears them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "materials/PaperControls.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperScripts.h"
#include "materials/PaperTexture.h"
#include "tests/support/platform/ProgramResources.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptTextInput.h"
#include "tests/SourceTree.h"
#include "tests/scripts/ScriptTestSupport.h"

namespace {

// The copy takes its count from the length byte just stored, so a text over 255 characters would
// wrap to a shorter one. No terminator is written, and the buffer needs one byte more than the
// text.
void set_pascal(unsigned char* out, const char* text) {
    out[0] = UInt8(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
}

class PaperScriptsTest : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        clear_script_handlers();
        install_paper_scripts();
        // A failed assertion here skips the test's body, but TearDown still runs and must cope
        // with a partial start.
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        set_pascal(grain_file_name, "Lib.rsrc");
        set_pascal(cur_grain_name, "Rough");
        install_paper_script_services(nullptr);
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        // A zero length byte is enough to make a Pascal string empty; the old characters behind it
        // no longer count.
        grain_file_name[0] = cur_grain_name[0] = 0;
        set_directional_grain(false);
        set_paper_contrast(0x10000);
        reset_paper_texture();
        ScriptLibraryFile::TearDown();
    }
    // The token of a line whose hex bytes follow on the continuation lines.
    static std::vector<UInt8> body_token(const std::string& first, std::string rest) {
        // The stream reads from the buffer of rest, which is a by-value copy, so it must be closed
        // before this function returns.
        std::FILE* lines = fmemopen(rest.data(), rest.size(), "r");
        init_scriptin_stream(lines);
        std::vector<UInt8> t = ToToken(first);
        term_scriptin_stream();
        std::fclose(lines);
        return t;
    }
};

TEST_F(PaperScriptsTest, APaperChangeHoldsBothNamesPaddedAndPrintsBack) {
    const std::vector<UInt8> t = ToToken("texture \"Lib.rsrc\" \"Rough\"");
    // The size is the 8-byte header plus both names: "Lib.rsrc" takes 1 + 8 = 9 bytes, padded to
    // 10, and "Rough" takes 1 + 5 = 6, already even, giving 24.
    const std::vector<UInt8> expected = {0, 8, 0, 0, 0, 0, 0, 8 + 10 + 6, 8, 'L', 'i', 'b', '.', 'r', 's', 'r',
                                         'c', 0, 5, 'R', 'o', 'u', 'g', 'h'};
    EXPECT_EQ(t, expected);
    EXPECT_EQ(ToText(t), "texture \"Lib.rsrc\" \"Rough\"\n");
    EXPECT_TRUE(ToToken("texture \"Lib.rsrc\"").empty());
}

TEST_F(PaperScriptsTest, NamesAreTrustedOnlyAsFarAsTheTokenReaches) {
    // Each header gives the token's true size, so only the name lengths inside are wrong. In the
    // last one the first name fits, but the second claims 9 characters where 3 remain.
    const std::vector<std::vector<UInt8>> bad = {
        {0, 8, 0, 0, 0, 0, 0, 8},                                    // no names at all
        {0, 8, 0, 0, 0, 0, 0, 12, 200, 'a', 'b', 'c'},              // a length past the token
        {0, 8, 0, 0, 0, 0, 0, 14, 1, 'a', 9, 'b', 'c', 'd'},        // the second past it
    };
    for (const std::vector<UInt8>& t : bad) {
        EXPECT_FALSE(Run(t, kScriptPlay));
        EXPECT_EQ(ToText(t), "(failed)");
    }
}

TEST_F(PaperScriptsTest, AScriptNamesTheShippedLibraryByItsNameInTheNamesListAndFindsItsFile) {
    const ResFileRefNum program = OpenProgramResourcesForTest(ProgramResourcesPath());
    ASSERT_NE(program, kResFileNotOpened);
    set_pascal(grain_file_name, "Lumivar Papers.rsrc");
    struct Case {
        const char* name;
        const char* as_file;
        const char* in_script;
    };
    // Either form of the listed name converts both ways, and a name already in the wanted form
    // stays put. A library not listed passes through unchanged.
    for (const Case& c : {Case{"Lumivar Papers", "Lumivar Papers.rsrc", "Lumivar Papers"},
                          Case{"Lumivar Papers.rsrc", "Lumivar Papers.rsrc", "Lumivar Papers"},
                          Case{"Other.rsrc", "Other.rsrc", "Other.rsrc"}}) {
        Str255 name{0};
        set_pascal(name, c.name);
        Mac2Common_grain_library(name);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), c.as_file)
            << c.name;
        // The conversion above rewrote the buffer in place, so the given name is set again.
        set_pascal(name, c.name);
        Common2Mac_grain_library(name);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), c.in_script)
            << c.name;
    }
    // Typed in a script's text, a file name becomes the script name too.
    EXPECT_EQ(ToText(ToToken("texture \"Lumivar Papers.rsrc\" \"Rough\"")), "texture \"Lumivar Papers\" \"Rough\"\n");
    // Recorded, the library goes by its script name.
    session_channel* channel = Recording();
    rec_paper_change(grain_file_name, cur_grain_name);
    const std::vector<UInt8> written = written_bytes(channel);
    token_end(channel);
    session_free(channel);
    EXPECT_EQ(ToText(written), "texture \"Lumivar Papers\" \"Rough\"\n");
    CloseResFile(program);
}

TEST_F(PaperScriptsTest, TheSettingsPlayOntoThePaper) {
    EXPECT_TRUE(Run(ToToken("directional_grain checked"), kScriptPlay));
    EXPECT_TRUE(directional_grain);
    EXPECT_TRUE(Run(ToToken("paper_contrast_slider 1.5"), kScriptPlay));
    // Fixed values have 16 fraction bits: 1.5 x 0x10000 = 0x18000.
    EXPECT_EQ(paper_contrast, 0x18000);
    EXPECT_EQ(ToText(ToToken("paper_contrast_slider 1.5")), "paper_contrast_slider    1.50000\n");
}

TEST_F(PaperScriptsTest, ABodyPrintsInLinesOf64BytesAndReadsBack) {
    std::string hex = "  hex_data ";
    for (int i = 0; i < 70; ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02X", i);
        hex += b;
    }
    // Seventy bytes go in on one long line and come out as two, 64 and 6.
    const std::vector<UInt8> t = body_token("paper_body \"Lib\" \"P\" size 70", hex + "\n");
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[1], kPaperBodyToken);
    const std::string text = ToText(t);
    const size_t eol = text.find('\n');
    EXPECT_EQ(text.substr(0, eol), "paper_body \"Lib\" \"P\" size 70");
    size_t lines = 0;
    // Searching on from at + 1 keeps the same match from being counted twice.
    for (size_t at = text.find("hex_data"); at != std::string::npos; at = text.find("hex_data", at + 1)) ++lines;
    EXPECT_EQ(lines, 2u);
    EXPECT_EQ(body_token(text.substr(0, eol), text.substr(eol + 1)), t);
    // A bad hex byte fails the line.
    EXPECT_TRUE(body_token("paper_body \"Lib\" \"P\" size 2", "  hex_data 0G11\n").empty());
}

TEST_F(PaperScriptsTest, TheGrainPositionReadsEitherWordAndPlaysIntoTheOrigin) {
    // Row 40000 is held to 30000 when the line is parsed, so the token already equals that of the
    // line with 30000.
    const std::vector<UInt8> col = ToToken("grain_position oper 1 row 40000 col 7");
    ASSERT_EQ(col.size(), 14u);
    EXPECT_EQ(ToText(col), "grain_position oper 1 row 30000 column 7\n");
    EXPECT_EQ(ToToken("grain_position oper 1 row 30000 column 7"), col);
    EXPECT_TRUE(Run(col, kScriptPlay));
    EXPECT_EQ(grain_row_org, 30000);
    EXPECT_EQ(grain_col_org, 7);
}

TEST_F(PaperScriptsTest, ScriptedSettingsAreHeldToTheSlidersRange) {
    struct Case {
        const char* line;
        Fixed* setting;
        Fixed expected;
    };
    // 9.0 lies above the range and 0.01 below it, so each lands on the nearer limit; 0.75 is
    // within it and arrives exactly, as 0xC000.
    for (const Case& c : {Case{"scale_slider 9.0", &paper_scale, kPaperSliderHigh},
                          Case{"paper_contrast_slider 0.01", &paper_contrast, kPaperSliderLow},
                          Case{"paper_brightness_slider 0.75", &paper_brightness, 0xC000}}) {
        EXPECT_TRUE(Run(ToToken(c.line), kScriptPlay)) << c.line;
        EXPECT_EQ(*c.setting, c.expected) << c.line;
    }
}

}  // namespace
