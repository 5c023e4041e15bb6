// The fibre sliders, the fibre switch, the colour commands and the draft as script text, tokens
// and playing.
#include "materials/WeaveScripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "materials/Weaving.h"
#include "scripts/text/ScriptTextInput.h"
#include "tests/scripts/ScriptTestSupport.h"

namespace {

// Fixture that runs each test with only the weave script handlers installed. Its helpers go both
// ways: Token turns several lines into a token, Print turns a token back into text, and
// MakeCurrent supplies the weave that playing changes.
class WeaveScriptsTest : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        clear_script_handlers();
        install_weave_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        // The current weave and the colour services are global, so both are detached here;
        // otherwise a test that expects no current weave would depend on the ones run before it.
        set_global_weaving(nullptr);
        install_weave_colour_set_services(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        ScriptLibraryFile::TearDown();
    }
    // The first line through its keyword's handler, the rest as continuation lines.
    static std::vector<UInt8> Token(const std::string& text) {
        const size_t eol = text.find('\n');
        std::string rest = eol == std::string::npos ? "" : text.substr(eol + 1);
        std::replace(rest.begin(), rest.end(), '\n', '\r');
        std::vector<char> buffer(rest.begin(), rest.end());
        buffer.push_back(0);
        // The extra zero byte keeps the buffer non-empty, and the size is at least 1 because
        // fmemopen may refuse a length of 0. With continuation lines the size is rest.size(), so
        // the zero is not part of the stream.
        std::FILE* stream = fmemopen(buffer.data(), std::max<size_t>(rest.size(), 1), "r");
        init_scriptin_stream(stream);
        // The stream must be in place before this call, since the keyword's handler reads the
        // lines after the first from it.
        std::vector<UInt8> t = ToToken(text.substr(0, eol));
        term_scriptin_stream();
        std::fclose(stream);
        return t;
    }
    static std::string Print(const std::vector<UInt8>& token) {
        std::vector<char> out(8192, 0);
        ochan = fmemopen(out.data(), out.size(), "w");
        const bool ok = Run(token, kScriptTokenToText);
        // Closing flushes the stream into out, so the text is read only after this. The buffer
        // starts as zeros, which ends the string.
        std::fclose(ochan);
        ochan = nullptr;
        return ok ? std::string(out.data()) : "(failed)";
    }
    static weaving* MakeCurrent() {
        weaving* w = new_weaving();
        set_global_weaving(w);
        return global_weaving;
    }
};

// The rows are treadles 0 to 7 and the columns shafts 0 to 7, a corner of the 32 x 32 tie-up in
// the token. Cell 7,7 is set so that a reader stopping short of the last row or column shows up.
const char kDraft[] =
    "weaving_draft\n"
    "  warp_pattern \"1-4 -> 40\"\n"
    "  weft_pattern \"4-1 -> 40\"\n"
    "  warp_color_pattern \"R -> 40\"\n"
    "  weft_color_pattern \"B -> 40\"\n"
    "  tieup 0: 1 1 0 0 0 0 0 0\n"
    "  tieup 1: 0 1 1 0 0 0 0 0\n"
    "  tieup 2: 0 0 1 1 0 0 0 0\n"
    "  tieup 3: 1 0 0 1 0 0 0 0\n"
    "  tieup 4: 0 0 0 0 0 0 0 0\n"
    "  tieup 5: 0 0 0 0 0 0 0 0\n"
    "  tieup 6: 0 0 0 0 0 0 0 0\n"
    "  tieup 7: 0 0 0 0 0 0 0 1\n"
    "end_weaving_draft\n";

TEST_F(WeaveScriptsTest, SlidersReadPrintAndPlayHeldToTheirRange) {
    struct Case {
        const char* line;
        UInt8 parameter;
        SInt32 token_value;  // as the text gives it, before playing holds it to the range
        const char* printed;
        SInt32* value;
        SInt32 played;
    };
    // Values are 16.16 fixed point: 3 is 3 << 16 and 50 percent is 0x8000, one half. Playing 40
    // gives 20, playing 0 gives 1, and 150 percent is held to 0x10000, which is 1.0.
    const Case cases[] = {
        {"h_scale_slider 3", 67, 3 << 16, "h_scale_slider 3\n", &global_fiber_h_scale, 3 << 16},
        {"v_scale_slider 40", 68, 40 << 16, "v_scale_slider 40\n", &global_fiber_v_scale, 20 << 16},
        {"v_scale_slider 0", 68, 0, "v_scale_slider 0\n", &global_fiber_v_scale, 1 << 16},
        {"h_thick_slider 50 percent", 69, 0x8000, "h_thick_slider 50 percent\n", &h_ratio, 0x8000},
        {"v_thick_slider 150 percent", 70, 0x18000, "v_thick_slider 150 percent\n", &v_ratio, 0x10000},
    };
    for (const Case& c : cases) {
        const std::vector<UInt8> t = ToToken(c.line);
        const SInt32 v = c.token_value;
        // Two-byte opcode 5, two-byte parameter, four-byte length 12 that counts the whole token,
        // then the value, high byte first. For 3 << 16 the last four bytes are 0, 3, 0, 0.
        const std::vector<UInt8> expected = {0,        5,        0,       c.parameter, 0,      0,
                                             0,        12,       UInt8(v >> 24), UInt8(v >> 16), UInt8(v >> 8),
                                             UInt8(v)};
        EXPECT_EQ(t, expected) << c.line;
        EXPECT_EQ(Print(t), c.printed) << c.line;
        EXPECT_TRUE(Run(t, kScriptPlay)) << c.line;
        EXPECT_EQ(*c.value, c.played) << c.line;
    }
    for (const char* line : {"h_scale_slider", "h_thick_slider 50", "h_thick_slider -5 percent", "v_scale_slider 3 x"})
        EXPECT_TRUE(ToToken(line).empty()) << line;
}

TEST_F(WeaveScriptsTest, PlayedSlidersSetTheWeaveThreadsAndRecordThemselves) {
    weaving* w = MakeCurrent();
    // The rows build on each other, as each starts from the weave the row before left. Thickness
    // is the scale times the ratio, rounded, and the gap is the rest: 10 at two thirds gives 6.67,
    // so 7 and 3. The h sliders set the warp, the v sliders the weft.
    struct Case {
        const char* line;
        SInt16 warp_thickness, warp_gap, weft_thickness, weft_gap;
    };
    // Scales 3 then 10 at two thirds; a thickness of 0 still leaves a thread one pixel thick,
    // one of 100 % leaves no gap.
    const Case cases[] = {
        {"h_scale_slider 10", 7, 3, 2, 1},
        {"h_thick_slider 0 percent", 1, 9, 2, 1},
        {"v_thick_slider 100 percent", 1, 9, 3, 0},
        {"v_scale_slider 6", 1, 9, 6, 0},
    };
    for (const Case& c : cases) {
        const std::vector<UInt8> t = ToToken(c.line);
        const std::vector<short> recorded = RecordedTokens([&] { EXPECT_TRUE(Run(t, kScriptPlay)); });
        EXPECT_EQ(recorded, std::vector<short>{5}) << c.line;
        EXPECT_EQ(w->warp_thickness, c.warp_thickness) << c.line;
        EXPECT_EQ(w->warp_gap, c.warp_gap) << c.line;
        EXPECT_EQ(w->weft_thickness, c.weft_thickness) << c.line;
        EXPECT_EQ(w->weft_gap, c.weft_gap) << c.line;
    }
}

TEST_F(WeaveScriptsTest, FibreTypeSwitchesOnceAndColourCommandsAreBare) {
    weaving* w = MakeCurrent();
    const std::vector<UInt8> shaded = ToToken("fiber_type checked");
    EXPECT_EQ(shaded, std::vector<UInt8>({0, 6, 0, 71, 0, 0, 0, 10, 0, 1}));
    EXPECT_EQ(Print(shaded), "fiber_type checked\n");
    EXPECT_EQ(RecordedTokens([&] { EXPECT_TRUE(Run(shaded, kScriptPlay)); }), std::vector<short>{6});
    EXPECT_EQ(w->fibre_type, kWeaveShaded);
    // The same type again records nothing.
    EXPECT_TRUE(RecordedTokens([&] { EXPECT_TRUE(Run(shaded, kScriptPlay)); }).empty());
    EXPECT_TRUE(Run(ToToken("fiber_type unchecked"), kScriptPlay));
    EXPECT_EQ(w->fibre_type, kWeaveFlat);

    // Static, so the lambdas below reach the counts without a capture; the separate reset is
    // needed because a static initialiser runs once even if the test is repeated.
    static int got = 0, put = 0;
    got = put = 0;
    static const WeaveColourSetServices services{[] { ++got; }, [] { ++put; }};
    install_weave_colour_set_services(&services);
    struct Case {
        const char* line;
        UInt8 parameter;
        int* count;
    };
    for (const Case& c : {Case{"get_color", 73, &got}, Case{"put_color", 72, &put}}) {
        const std::vector<UInt8> t = ToToken(c.line);
        EXPECT_EQ(t, std::vector<UInt8>({0, 6, 0, c.parameter, 0, 0, 0, 10, 0, 0})) << c.line;
        EXPECT_EQ(Print(t), std::string(c.line) + "\n");
        EXPECT_TRUE(Run(t, kScriptPlay));
        // A count of 1 for put_color, which comes second, also shows that get_color left it alone.
        EXPECT_EQ(*c.count, 1) << c.line;
        EXPECT_TRUE(ToToken(std::string(c.line) + " 1").empty()) << c.line;
    }
}

TEST_F(WeaveScriptsTest, DraftRoundTripsAndPlaysIntoTheCurrentWeave) {
    // "1-4 -> 40" has 9 characters and takes 10 bytes with its ending zero; "R -> 40" has 7 and
    // takes 8. The fixed 1040 is an 8-byte header, four 2-byte lengths and 32 x 32 tie-up bytes,
    // so the token is 1076 bytes long.
    const std::vector<UInt8> t = Token(kDraft);
    // Header, four padded texts with their lengths, the whole tie-up.
    ASSERT_EQ(t.size(), size_t(1040 + 10 + 10 + 8 + 8));
    EXPECT_EQ(t[1], 123);
    EXPECT_EQ(t[6] << 8 | t[7], int(t.size()));
    EXPECT_EQ(t[9], 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&t[10])), "1-4 -> 40");
    EXPECT_EQ(Print(t), kDraft);

    // Without a current weave the token is consumed and nothing changes.
    EXPECT_TRUE(Run(t, kScriptPlay));
    EXPECT_EQ(global_weaving, nullptr);

    weaving* w = MakeCurrent();
    w->tieup[20][20] = 1;  // the binary token carries all of the tie-up: this cell is cleared
    const std::vector<short> recorded = RecordedTokens([&] { EXPECT_TRUE(Run(t, kScriptPlay)); });
    EXPECT_EQ(recorded, std::vector<short>{123});
    EXPECT_EQ(w->threading_text, "1-4 -> 40");
    EXPECT_EQ(w->weft_colour_text, "B -> 40");
    EXPECT_EQ(w->tieup[3][0], 1);
    EXPECT_EQ(w->tieup[7][7], 1);
    EXPECT_EQ(w->tieup[20][20], 0);
    EXPECT_EQ(w->threading.size(), size_t(40));
    EXPECT_EQ(w->warp_colour_indices.size(), size_t(40));
}

TEST_F(WeaveScriptsTest, DraftRefusesMalformedTextAndTokens) {
    std::string text = kDraft;
    struct Edit {
        const char* from;
        const char* to;
    };
    for (const Edit& e : {Edit{"tieup 2: 0 0 1 1", "tieup 2: 0 0 2 1"}, Edit{"tieup 7:", "tieup 8:"},
                          Edit{"tieup 3: 1 0 0 1 0 0 0 0", "tieup 3: 1 0 0 1 0 0 0"},
                          Edit{"tieup 3: 1 0 0 1 0 0 0 0", "tieup 3: 1 0 0 1 0 0 0 0 1"},
                          Edit{"tieup 4:", "tieup 4"}, Edit{"\"R -> 40\"", "R -> 40"},
                          Edit{"weft_pattern", "warp_pattern"}, Edit{"end_weaving_draft\n", ""}}) {
        // The search must succeed: replace throws std::out_of_range for npos, so an edit that no
        // longer matches the draft can't pass unnoticed.
        std::string bad = text;
        bad.replace(bad.find(e.from), std::strlen(e.from), e.to);
        EXPECT_TRUE(Token(bad).empty()) << e.to;
    }
    const std::vector<UInt8> good = Token(kDraft);
    ASSERT_FALSE(good.empty());
    weaving* w = MakeCurrent();
    const std::string before = w->threading_text;
    struct Damage {
        size_t at;
        UInt8 value;
    };
    // A text length past the token, an odd length, a text without its end, a shorter header.
    for (const Damage& d : {Damage{9, 0xF0}, Damage{9, 9}, Damage{18, 'x'}, Damage{7, UInt8(good.size() - 2)}}) {
        std::vector<UInt8> bad = good;
        bad[d.at] = d.value;
        // The first text fills bytes 10 to 18 with its zero in byte 19; overwriting both leaves
        // none of its 10 bytes to end it.
        if (d.at == 18) bad[19] = 'x';
        EXPECT_FALSE(Run(bad, kScriptPlay)) << d.at;
        EXPECT_EQ(w->threading_text, before) << d.at;
    }
    // A threading longer than a stored weave can hold is refused, the weave kept.
    const size_t n = 1100;
    std::vector<UInt8> big = {0, 123, 0, 0};
    // 8 header bytes, the first length and its 1100 bytes, three empty texts of 4 bytes each and
    // 1024 cells make 2146. The rest of the token is well formed, so the refusal must come from
    // the threading.
    const size_t length = 8 + 2 + n + 3 * 4 + 1024;
    for (int shift : {24, 16, 8, 0}) big.push_back(UInt8(length >> shift));
    big.insert(big.end(), {UInt8(n >> 8), UInt8(n)});
    // 1098 threads and two zeros keep the text length even, as an odd one would be refused for
    // that reason alone.
    big.insert(big.end(), n - 2, '1');
    big.insert(big.end(), {0, 0});
    for (int i = 0; i < 3; ++i) big.insert(big.end(), {0, 2, 0, 0});
    big.insert(big.end(), 1024, 0);
    ASSERT_EQ(big.size(), length);
    EXPECT_FALSE(Run(big, kScriptPlay));
    EXPECT_EQ(w->threading_text, before);
}

}  // namespace
