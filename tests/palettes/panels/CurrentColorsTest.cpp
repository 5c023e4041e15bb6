// The two colours and their one road: each operation's steps in order, against a recording of
// the dispatcher, engine and recorder calls; the forms each pair keeps; the colour tokens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "palettes/panels/CurrentColors.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/ScriptTestSupport.h"

namespace {

// Replaces the calls that a colour change makes to the rest of the program with hooks that append
// short entries to a shared log. A test runs one operation, empties the log with take and compares
// the entries, so both the steps and their order are pinned. An entry is a letter for the kind of
// call, then a command number or colour index and its value; a trailing "!" means the call asked
// for an immediate update. The token tests add a written channel that is read back through the
// same hooks.
std::vector<std::string> g_log;
// Stand in for the two brush colours: index 0 is the primary, 1 the secondary. The recorder
// entries number them the other way, G1 for the primary and G0 for the secondary.
UInt32 g_words[2] = {0, 0};
bool g_setup_ok = false;

void log(const std::string& s) { g_log.push_back(s); }
std::string hex(UInt32 v) {
    char b[16];
    // Pads to six digits, so 0xFF gives "0000FF". A value with its top byte set prints up to eight
    // digits, which the buffer still holds.
    std::snprintf(b, sizeof b, "%06X", v);
    return b;
}
std::string flag(bool now) { return now ? "!" : ""; }

struct Road : ScriptLibraryFile {
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        ColorRoadHooks& h = color_road_hooks();
        // Starting from a fresh set drops any hook an earlier test added, such as the
        // ramp_editor_update that one test installs for itself.
        h = ColorRoadHooks{};
        h.update_void = [](short c, bool now) { log("v" + std::to_string(c) + flag(now)); };
        h.update_bool = [](short c, bool v, bool now) { log("b" + std::to_string(c) + "=" + std::to_string(v) + flag(now)); };
        h.update_short = [](short c, short v, bool now) { log("s" + std::to_string(c) + "=" + std::to_string(v) + flag(now)); };
        // The value is 16.16 fixed point; the shift logs its whole part, so a red of 0x10 appears
        // as "f107=16".
        h.update_fixed = [](short c, long v, bool now) { log("f" + std::to_string(c) + "=" + std::to_string(v >> 16) + flag(now)); };
        h.update_pixel = [](short c, unsigned long v, bool now) { log("p" + std::to_string(c) + "=" + hex(UInt32(v)) + flag(now)); };
        h.brush_word = [](int w) { return &g_words[w]; };
        h.set_brush_color = [](int w, UInt32 rgb) {
            g_words[w] = rgb;
            log("A" + std::to_string(w) + "=" + hex(rgb));
        };
        h.clamp_printable = [](UInt32* c) {
            *c &= 0xF0F0F0;
            log("clamp");
        };
        h.brush_color_change = [] { log("E"); };
        h.shapes_fg_change = [](UInt32 c) { log("Bfg=" + hex(c)); };
        h.shapes_bg_change = [](UInt32 c) { log("Bbg=" + hex(c)); };
        h.text_color_change = [](bool now) { log("F" + flag(now)); };
        h.update_global_ramp = [] { log("I"); };
        h.init_global_ramp = [] { log("ramp"); };
        h.rec_color_change = [](short primary, UInt32 rgb) { log("G" + std::to_string(primary) + "=" + hex(rgb)); };
        h.rec_short_parameter_change = [](short n, short v) { log("param" + std::to_string(n) + "=" + std::to_string(v)); };
        h.separation_setup = [](const unsigned char*) { return g_setup_ok; };
        h.separation_terminate = [] { log("terminate"); };
        h.stop_alert = [](short id) { log("alert" + std::to_string(id)); };
        h.fill_is_current_color = [] { return false; };
        // The picker has no active pair until preinit_color_picker runs below. The hooks are
        // installed by then, so the log is cleared last to keep set-up steps out of a test's first
        // take.
        cur_hsv_color = cur_rgb_color = nullptr;
        fore_hsv_color = 0x55FF8000, fore_rgb_color = 0xFF0000;
        back_hsv_color = 0x0000FF00, back_rgb_color = 0xFFFFFF;
        printable_colors = bColorInfoHSV = false;
        red_fixed = green_fixed = blue_fixed = 0;
        g_setup_ok = false;
        preinit_color_picker();
        g_log.clear();
    }
    void TearDown() override {
        // The hooks are global and would go on logging into g_log for later tests.
        reset_color_road_hooks();
        printable_colors = false;
        ScriptLibraryFile::TearDown();
    }
    // The log from the first entry matching `from` on, up to (not including) `until`.
    static std::vector<std::string> take() {
        std::vector<std::string> out;
        // The swap hands over the whole log and leaves g_log empty, so a second take returns just
        // what was logged after the first.
        out.swap(g_log);
        return out;
    }
};

using Log = std::vector<std::string>;

TEST_F(Road, SetColorRgbRunsItsStepsInOrder) {
    set_color_rgb(0x102030, true);
    // The channels of 0x102030 are 16, 32 and 48. Hue is scaled by 100/256 and the other two by
    // 100/255, so a full saturation byte gives 100 while the highest hue byte gives 99.
    const Log want = {"A0=102030", "v136!", "v212!", "v138!", "p136=102030!", "E", "F!", "G1=102030",
                      "f107=16", "f104=32", "f103=48",
                      "s107=16!", "s104=32!", "s103=48!", "s105=" + std::to_string((rgb2hsv(0x102030) >> 24) * 100 / 256) + "!",
                      "s108=" + std::to_string((rgb2hsv(0x102030) >> 16 & 255) * 100 / 255) + "!",
                      "s110=" + std::to_string((rgb2hsv(0x102030) >> 8 & 255) * 100 / 255) + "!", "v359!", "v360!",
                      "v136!", "v212!", "v138!", "p136=102030!", "I"};
    EXPECT_EQ(take(), want);
    // The same colour again runs every step but the unchanged sliders.
    set_color_rgb(0x102030, false);
    const Log again = take();
    // 24 entries become 21. The entries between the ends are not compared, since passing false
    // also leaves off the "!" marks.
    EXPECT_EQ(again.size(), want.size() - 3);
    EXPECT_EQ(again.front(), "A0=102030");
    EXPECT_EQ(again.back(), "I");
}

TEST_F(Road, TheSecondaryTakesItsOwnBrushWordSquaresAndToken) {
    bkg_color_hit();
    g_log.clear();
    set_color_hsv(0x55FF8000, false);
    const Log log = take();
    const std::string red = hex(hsv2rgb(0x55FF8000));
    // The secondary refreshes v4 where the primary has v212, v138 and p136. Its brush word is 1
    // but its token flag is 0.
    const Log head = {"A1=" + red, "v136", "v4", "E", "F", "G0=" + red};
    ASSERT_GE(log.size(), head.size());
    EXPECT_EQ(Log(log.begin(), log.begin() + 6), head);
    EXPECT_EQ(Log(log.end() - 3, log.end()), (Log{"v136", "v4", "I"}));
    EXPECT_EQ(back_rgb_color, hsv2rgb(0x55FF8000));
    EXPECT_EQ(back_hsv_color, 0x55FF8000u);
    // SetUp stored red here before preinit_color_picker, so zero shows that the picker starts the
    // primary as black and that changing the secondary left it alone.
    EXPECT_EQ(fore_rgb_color, 0u);
}

TEST_F(Road, EachPairKeepsTheFormsItWasGiven) {
    // A grey keeps its hue only when set in its HLS form.
    set_color_hsv(0x40008000, false);
    // The bytes from the top are hue, saturation and lightness: 0x40, 0 and 0x80. RGB cannot carry
    // the hue of a grey, so setting the same colour as RGB below recomputes the form with hue 0.
    EXPECT_EQ(fore_hsv_color, 0x40008000u);
    EXPECT_EQ(fore_rgb_color, hsv2rgb(0x40008000));
    set_color_rgb(fore_rgb_color, false);
    EXPECT_EQ(fore_hsv_color, rgb2hsv(fore_rgb_color));
    EXPECT_EQ(fore_hsv_color >> 24, 0u);
    // The active pair switches as a whole.
    bkg_color_hit();
    EXPECT_EQ(cur_hsv_color, &back_hsv_color);
    EXPECT_EQ(cur_rgb_color, &back_rgb_color);
}

TEST_F(Road, SetFgBgRecordsTheSecondaryFirstAndKeepsTheActiveColour) {
    bkg_color_hit();
    g_log.clear();
    set_fg_bg_colors(0x112233, 0x445566);
    Log tokens;
    for (const std::string& s : take())
        if (s[0] == 'G') tokens.push_back(s);
    // The order holds although the secondary was active beforehand, and it is still active
    // afterwards.
    EXPECT_EQ(tokens, (Log{"G0=445566", "G1=112233"}));
    EXPECT_FALSE(primary_is_active());
    EXPECT_EQ(g_words[0], 0x112233u);
    EXPECT_EQ(g_words[1], 0x445566u);
}

TEST_F(Road, TotalChangeGoesToTheBrushColourTheSelectorNames) {
    *cur_rgb_color = 0x00FF00;
    total_rgb_change(kSecondaryColor);
    const Log want = {"A1=00FF00", "Bbg=00FF00", "f104=255", "E", "F", "v136", "v4", "v136", "v212", "v138",
                      "p136=00FF00", "s107=0", "s104=255", "s103=0"};
    const Log got = take();
    EXPECT_EQ(Log(got.begin(), got.begin() + long(want.size())), want);
    EXPECT_EQ(fore_hsv_color, rgb2hsv(0x00FF00));
    for (const std::string& s : got) EXPECT_NE(s[0], 'G') << "no token";
}

TEST_F(Road, SwapExchangesBothFormsAndTheBrushWords) {
    set_fg_bg_colors(0x0000FF, 0xFFFF00);
    // Both HLS forms are saved so that the test can tell they are exchanged as they stand.
    const UInt32 foreHls = fore_hsv_color, backHls = back_hsv_color;
    g_log.clear();
    swap_colors();
    EXPECT_EQ(fore_rgb_color, 0xFFFF00u);
    EXPECT_EQ(back_rgb_color, 0x0000FFu);
    EXPECT_EQ(fore_hsv_color, backHls);
    EXPECT_EQ(back_hsv_color, foreHls);
    EXPECT_EQ(g_words[0], 0xFFFF00u);
    EXPECT_EQ(g_words[1], 0x0000FFu);
    EXPECT_TRUE(primary_is_active());
    const Log got = take();
    // Here the primary's token comes first, the reverse of set_fg_bg_colors.
    EXPECT_EQ(Log(got.end() - 4, got.end()), (Log{"G1=FFFF00", "G0=0000FF", "Bfg=FFFF00", "Bbg=0000FF"}));
}

TEST_F(Road, MakingTheActiveColourActiveDoesNothing) {
    // Returns true even though nothing had to change, so the empty log is what shows that no step
    // ran.
    EXPECT_TRUE(cur_color_hit());
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(bkg_color_hit());
    const Log got = take();
    ASSERT_GE(got.size(), 4u);
    // The sliders go from the primary's black to the secondary's white, so all three move to 255
    // before the squares are refreshed.
    EXPECT_EQ(Log(got.begin(), got.begin() + 4), (Log{"f107=255", "f104=255", "f103=255", "v136"}));
}

TEST_F(Road, TheWheelsRoadNeitherRecordsNorTouchesTheRamp) {
    color_road_hooks().ramp_editor_update = [] { log("ramp editor"); };
    // Flipping one saturation bit turns 0xFF into 0xEF, giving 0x55EF8000.
    const UInt32 hls = 0x55FF8000u ^ 0x00100000u;
    EXPECT_TRUE(GlobalNotifyColorChange(hls));
    const Log got = take();
    const std::string rgb = hex(hsv2rgb(hls));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "A0=" + rgb);
    EXPECT_EQ(got[1], "Bfg=" + rgb);
    EXPECT_EQ(got.back(), "ramp editor");
    for (const std::string& step : got) {
        EXPECT_NE(step[0], 'G') << "a colour token was recorded";
        EXPECT_NE(step, "I") << "the gradient ramp was updated";
    }
    EXPECT_EQ(fore_hsv_color, hls);
    // The active colour again changes nothing.
    EXPECT_FALSE(GlobalNotifyColorChange(hls));
    EXPECT_TRUE(take().empty());
}

TEST_F(Road, TheSourceListenerRunsItsStepsEvenForAnEqualValue) {
    // The source has to exist before a value is set on it; the value then reaches the active pair
    // through the listener.
    create_current_color_source();
    set_current_color_source(0x12345600);
    const Log first = take();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(fore_hsv_color, 0x12345600u);
    EXPECT_EQ(first.back(), "I");
    // Nothing is active before the picker is set up: the listener ignores it.
    UInt32* saved = cur_hsv_color;
    UInt32* savedRgb = cur_rgb_color;
    cur_hsv_color = cur_rgb_color = nullptr;
    // The value differs from the one set before, so the empty log comes from the missing active
    // pair and not from an equal colour.
    set_current_color_source(0x22345600);
    EXPECT_TRUE(take().empty());
    cur_hsv_color = saved, cur_rgb_color = savedRgb;
}

TEST_F(Road, PrintableColoursClampTheBrushNotThePairsAndFailWithoutTables) {
    set_color_rgb(0x123456, false);
    g_log.clear();
    use_printable_color_changeproc(true);
    EXPECT_FALSE(printable_colors);
    // With the set-up failing, the alert is the sole step: the flag stays off and no brush colour
    // is touched.
    EXPECT_EQ(take(), (Log{"alert11"}));
    g_setup_ok = true;
    use_printable_color_changeproc(true);
    EXPECT_TRUE(printable_colors);
    // The brush gets the clamped colour while the pair keeps 0x123456. That kept value is what
    // lets switching off restore the brush exactly.
    EXPECT_EQ(g_words[0], 0x103050u);
    EXPECT_EQ(fore_rgb_color, 0x123456u);
    const Log on = take();
    EXPECT_EQ(on.back(), "param77=1");
    // Switching off gives the brush the unclamped colours back.
    use_printable_color_changeproc(false);
    EXPECT_EQ(g_words[0], 0x123456u);
}

// Tokens written to a channel and read back through the handler.
struct Tokens : Road {
    // reader ends and frees the writer, so tokens must be put before it is called. TearDown
    // releases the channel, which stays null if reader was not reached.
    session_channel* writer = nullptr;
    session_channel* channel = nullptr;
    void SetUp() override {
        Road::SetUp();
        writer = token_start(0, 1);
        ASSERT_TRUE(writer);
    }
    void TearDown() override {
        if (channel) {
            session_term(channel);
            session_free(channel);
        }
        Road::TearDown();
    }
    void put(short flags, UInt32 rgb) {
        // The length of 12 equals the 8 header bytes plus the 4 of the colour. A flags value of 1
        // marks the primary, 0 the secondary.
        const token_header h{7, flags, 12};
        token_put_inner(writer, reinterpret_cast<const char*>(&h), 8, kElementHeader);
        const SInt32 v = SInt32(rgb);
        token_put_inner(writer, reinterpret_cast<const char*>(&v), 4, kElementLongs);
    }
    void reader() {
        token_end(writer);
        // The id has to be read before the writer is freed, as it is what reopens the written
        // tokens for reading.
        const short id = writer->first_id;
        session_free(writer);
        channel = session_init(0, id, 1, nullptr);
        ASSERT_TRUE(channel);
    }
    bool play_next() {
        token_header h{};
        // A nonzero result means no header could be read. On success the channel stands at the
        // colour value, which proc_color_change reads itself.
        if (session_get_bytes(channel, reinterpret_cast<char*>(&h), 8, kElementHeader)) return false;
        return proc_color_change(kScriptPlay, channel, &h, nullptr, false);
    }
};

TEST_F(Tokens, ARunOfOnePairPlaysAsOneChangeToItsLastValue) {
    // Ten primary tokens run from 0x010101 to 0x0A0A0A. The secondary token after them ends the
    // run and must stay unread for the second play_next.
    for (UInt32 i = 1; i <= 10; ++i) put(1, i * 0x010101);
    put(0, 0x00ABCDEF);
    reader();
    ASSERT_TRUE(play_next());
    EXPECT_EQ(fore_rgb_color, 0x0A0A0Au);
    Log tokens;
    for (const std::string& s : take())
        if (s[0] == 'G' || s == "ramp") tokens.push_back(s);
    // One token and one ramp set-up for ten tokens show that the nine earlier values were skipped,
    // not played in turn.
    EXPECT_EQ(tokens, (Log{"G1=0A0A0A", "ramp"}));
    // The secondary's token is played next, changing the secondary pair while the primary
    // stays active.
    ASSERT_TRUE(play_next());
    EXPECT_EQ(back_rgb_color, 0xABCDEFu);
    EXPECT_EQ(back_hsv_color, rgb2hsv(0xABCDEF));
    EXPECT_EQ(g_words[1], 0xABCDEFu);
    EXPECT_EQ(fore_rgb_color, 0x0A0A0Au);
    EXPECT_TRUE(primary_is_active());
}

TEST_F(Tokens, APlayedTokenIsClampedWhilePrintableColoursAreOn) {
    // Must come before the switch, which stays off when the separation set-up fails.
    g_setup_ok = true;
    set_printable_colors_check(1);
    put(0, 0x777777);
    reader();
    g_log.clear();
    ASSERT_TRUE(play_next());
    EXPECT_EQ(back_rgb_color, 0x777777u);
    // The token's own value stays in the pair; the clamp turns 0x777777 into 0x707070 for the
    // brush alone.
    EXPECT_EQ(g_words[1], 0x707070u);
}

}  // namespace
