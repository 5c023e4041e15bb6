// The pattern's type and offset, the document made a pattern and the scale sliders, as script
// text, tokens and playing.
#include "materials/PatternScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "materials/CurrentPattern.h"
#include "materials/LibraryCheckout.h"
#include "scripts/playback/Playback.h"
#include "scripts/text/ScriptTextInput.h"
#include "tests/scripts/ScriptTestSupport.h"

namespace {

// Pattern, nozzle and script tables are global, so each test builds them afresh and drops them
// afterwards; what one test plays cannot change the starting values another expects.
class PatternScriptsTest : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        // Handlers left by earlier code are cleared first, then the pattern scripts are installed,
        // and the tables and the parser start only after that. An assertion that fails here keeps
        // the test body from running.
        clear_script_handlers();
        install_pattern_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        dispose_current_pattern_and_nozzle();
        clear_script_handlers();
        terminate_script_tables();
        ScriptLibraryFile::TearDown();
    }
};

TEST_F(PatternScriptsTest, PatternOptionsHoldTypeAndOffsetAndPrintBack) {
    const std::vector<UInt8> t = ToToken("pattern_options pattern_type 2 offset 0.25");
    // Bytes 0 to 7 are the header: token 253, flags of 0 and the length 14, high byte first. The
    // type 2 follows in two bytes, then the offset as 16.16 fixed point: 0.25 x 65536 = 0x4000.
    const std::vector<UInt8> expected = {0, 253, 0, 0, 0, 0, 0, 14, 0, 2, 0, 0, 0x40, 0};
    EXPECT_EQ(t, expected);
    EXPECT_EQ(ToText(t), "pattern_options pattern_type 2 offset 0.250\n");
    // Without a pattern, playing stores the offset and changes no type.
    EXPECT_TRUE(Run(t, kScriptPlay));
    EXPECT_EQ(GetPatternOffset(), 0x4000);
    EXPECT_EQ(get_pattern_type(), 1);
    // Both fields are required, in this order and with nothing after them: the three lines lack
    // the offset, swap the fields and add a word. An empty token is how the parser reports a
    // refusal.
    for (const char* line : {"pattern_options pattern_type 1", "pattern_options offset 0.5 pattern_type 1",
                             "pattern_options pattern_type 1 offset 0.5 more"})
        EXPECT_TRUE(ToToken(line).empty()) << line;
    // Values past the ends are held to them, as the controls' are.
    EXPECT_EQ(ToText(ToToken("pattern_options pattern_type 3 offset 1.5")), "pattern_options pattern_type 2 offset 1.000\n");
    // A token of another length, or with a type out of range, is refused.
    std::vector<UInt8> bad = expected;
    // Byte 9 is the low byte of the type. The length stays right, so only the check of the type's
    // range can refuse this token.
    bad[9] = 7;
    EXPECT_FALSE(Run(bad, kScriptPlay));
    bad = expected;
    // The header's length and the real size shrink together, so the token agrees with itself: 8
    // header bytes, 2 of type and only half of the offset.
    bad[7] = 12;
    bad.resize(12);
    EXPECT_FALSE(Run(bad, kScriptPlay));
}

TEST_F(PatternScriptsTest, DocumentPatternCommandsAreBareTokens) {
    struct Case {
        const char* line;
        UInt8 token_high, token_low;
    };
    for (const Case& c : {Case{"toggle_pattern", 1, 0x21}, Case{"define_pattern", 0, 129},
                          Case{"check_out_nozzle", 1, 0x2D}, Case{"check_out_pattern", 1, 0x2E}}) {
        const std::vector<UInt8> t = ToToken(c.line);
        // A bare token is just its header, whose length of 8 counts the header itself.
        EXPECT_EQ(t, std::vector<UInt8>({c.token_high, c.token_low, 0, 0, 0, 0, 0, 8})) << c.line;
        EXPECT_TRUE(ToToken(std::string(c.line) + " extra").empty()) << c.line;
        // Printed back, and played without a document, pattern or nozzle: nothing happens.
        const token_table_entry* e = script_token_entry(short(c.token_high << 8 | c.token_low));
        ASSERT_TRUE(e && e->handler) << c.line;
        char out[64] = {};
        // Handlers print to the global ochan, so it is pointed at a memory buffer. The stream must
        // be closed before the buffer is read, because stdio may still hold the text, and ochan is
        // reset so that nothing prints to a closed stream.
        ochan = fmemopen(out, sizeof out, "w");
        EXPECT_TRUE(e->handler(kScriptTokenToText, nullptr, nullptr, nullptr, false));
        std::fclose(ochan);
        ochan = nullptr;
        EXPECT_EQ(std::string(out), std::string(c.line) + "\n");
        EXPECT_TRUE(e->handler(kScriptPlay, nullptr, nullptr, nullptr, false)) << c.line;
    }
    EXPECT_EQ(script_token_entry(kCheckOutPatternToken)->requirements, 0);
}

TEST_F(PatternScriptsTest, ScaleSlidersFollowTheReferenceScalingAndAreHeldToTheirRange) {
    struct Case {
        const char* line;
        SInt32 mapping;  // the playback's reference scale; 0 when it maps nothing
        long (*scale)();
        long expected;
    };
    // Values are 16.16 fixed point, so 1.5 is 0x18000. A mapping multiplies first: 1.5 under
    // 0x20000, which is 2.0, gives 0x30000. The range is applied to the product, not to the value
    // typed: 3.0 x 2.0 = 6.0 ends at the largest scale and 0.5 x 0.25 = 0.125 at the smallest.
    for (const Case& c : {Case{"pattern_scale_slider 9.0", 0, GetPatternScale, kLargestPatternScale},
                          Case{"pattern_scale_slider 0.01", 0, GetPatternScale, kSmallestPatternScale},
                          Case{"pattern_scale_slider 1.5", 0, GetPatternScale, 0x18000},
                          Case{"nozzle_scale_slider 0.5", 0, GetNozzleScale, 0x8000},
                          Case{"nozzle_scale_slider 40", 0, GetNozzleScale, kLargestPatternScale},
                          Case{"pattern_scale_slider 1.5", 0x20000, GetPatternScale, 0x30000},
                          Case{"nozzle_scale_slider 0.5", 0x18000, GetNozzleScale, 0xC000},
                          // value x scale / 65536, truncated: 0.75 x 0x14CCD gives 63897.75
                          Case{"nozzle_scale_slider 0.75", 0x14CCD, GetNozzleScale, 63897},
                          Case{"pattern_scale_slider 3.0", 0x20000, GetPatternScale, kLargestPatternScale},
                          Case{"pattern_scale_slider 0.5", 0x4000, GetPatternScale, kSmallestPatternScale}}) {
        playback_state mapped{};
        mapped.mapping_active = c.mapping != 0;
        mapped.scale_x = mapped.scale_y = c.mapping;
        // The global points at a local of this round, so it goes back to null before that local
        // leaves scope.
        global_pbs = c.mapping ? &mapped : nullptr;
        EXPECT_TRUE(Run(ToToken(c.line), kScriptPlay)) << c.line;
        global_pbs = nullptr;
        EXPECT_EQ(c.scale(), c.expected) << c.line << " mapped by " << c.mapping;
    }
}

}  // namespace
