// Weaves carried by scripts: the change and body tokens as bytes and text, a self-contained
// recording whose body a library lacking the weave stores once, bodies that lie refused, the
// lookup of libraries by their script names, and the colour-set exchange.
#include "materials/WeaveBodies.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "brushes/library/CurrentBrush.h"
#include "materials/WeaveLibrary.h"
#include "materials/WeaveScripts.h"
#include "materials/WeaveSelector.h"
#include "materials/Weaving.h"
#include "palettes/panels/ColorSets.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "tests/materials/LibraryFixture.h"
#include "tests/scripts/ScriptTestSupport.h"

namespace {

// The weave fixture already derives from LibraryFiles, so the script helpers come from this object
// instead. The using lines make inherited members public, and the empty TestBody fills in the pure
// virtual that would keep the struct from being created.
struct Scripts : ScriptLibraryFile {
    void TestBody() override {}
    using ScriptLibraryFile::RecordedTokens;
    using ScriptLibraryFile::Run;
    using ScriptLibraryFile::SetUp;
    using ScriptLibraryFile::TearDown;
    using ScriptLibraryFile::ToToken;
};

// A Pascal string has its length in byte 0 and its characters from byte 1 on.
std::string S(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
// Size of a Pascal string in a token: the length byte and the characters, rounded up to even. Both
// "Silk Weaves" (12) and "Red" (4) come out even without a filler byte.
size_t padded(const std::string& s) { return (s.size() + 2) & ~size_t(1); }
// The length is stored in bytes 4 to 7 of a token, high byte first. The second argument is where
// the token starts.
SInt32 length_of(const std::vector<UInt8>& t, size_t at = 0) {
    return SInt32(t[at + 4]) << 24 | t[at + 5] << 16 | t[at + 6] << 8 | t[at + 7];
}
// To be called after a token has been resized, so that its header agrees with its bytes again.
void set_length(std::vector<UInt8>& t) {
    const SInt32 n = SInt32(t.size());
    t[4] = UInt8(n >> 24), t[5] = UInt8(n >> 16), t[6] = UInt8(n >> 8), t[7] = UInt8(n);
}

// Builds a valid weave record from a threading and a warp colour text, with 4 shafts and one
// tie-up entry; the rest keeps the values of a new weaving. The temporary weaving is disposed of
// once the record has been made.
std::vector<UInt8> record_of(const char* threading, const char* warp) {
    weaving* w = new_weaving();
    w->threading_text = threading;
    w->warp_colour_text = warp;
    w->shafts = 4;
    codetieup(w, 0x3, 1);
    std::vector<UInt8> r;
    EXPECT_TRUE(weave_to_record(w, r));
    dispose_weaving(w);
    return r;
}

// Kept outside the fixture because the service callback captures nothing. The callback reads it
// when called, so the services, built only once, still return the folder of the current test.
std::string home_default;

class WeaveBodiesTest : public LibraryFiles {
protected:
    void SetUp() override {
        LibraryFiles::SetUp();
        home_default = tmp / "Lumivar Weaves";
        static const WeaveLibraryServices services{
            nullptr, nullptr, [](short alert) { return short(alert); },
            [](bool) { return home_default; }, nullptr, nullptr};
        install_weave_library_services(&services);
        // The test framework runs only this fixture's SetUp, so the helper object is set up, and
        // later torn down, by hand.
        scripts.SetUp();
        clear_script_handlers();
        install_weave_scripts();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
        path = tmp / "Silk Weaves";
        file = Library("Silk Weaves", kWeaveLibraryType);
        Add(file, kWeaveResourceType, 1000, "Blue", record_of("1-4 -> 40", "B R -> 40"));
        Add(file, kWeaveResourceType, 1001, "Red", record_of("4-1 -> 20", "R"));
        // The library has to be open before its icons and the selector can be built from it. Each
        // test then starts with Blue as the current weave.
        ASSERT_TRUE(open_weaving_file(path));
        build_weaving_icons();
        update_weave_selector();
        ASSERT_TRUE(goto_weaving_by_key(P("Blue").data()));
    }
    void TearDown() override {
        // Both flags are global and may still be set if a test stopped halfway, so they are
        // cleared before anything else.
        script_fully_self_contained = false;
        aborted = false;
        CWeaveSelector::finalize();
        close_weaving_file();
        set_global_weaving(nullptr);
        clear_script_handlers();
        terminate_script_tables();
        scripts.TearDown();
        install_weave_library_services(nullptr);
        LibraryFiles::TearDown();
    }
    static std::vector<UInt8> P(const std::string& s) { return Pascal(s); }
    template <class F>
    static std::vector<UInt8> Recorded(F f) {
        // Runs f with a channel open that receives broadcast tokens and returns what was written
        // to it. The bytes are copied out before the channel is ended and freed.
        session_channel* c = token_start(0, 1);
        c->flags |= kChannelReceivesBroadcast;
        f();
        std::vector<UInt8> out = written_bytes(c);
        token_end(c);
        session_free(c);
        return out;
    }
    static std::string Text(const std::vector<UInt8>& token) {
        // The buffer of 65536 zeros is ample: a body of 6420 bytes takes 12840 hex digits and
        // about a hundred line starts. A handler that fails yields a text no expected line
        // matches.
        std::vector<char> out(1 << 16, 0);
        ochan = fmemopen(out.data(), out.size(), "w");
        const bool ok = Scripts::Run(token, kScriptTokenToText);
        std::fclose(ochan);
        ochan = nullptr;
        return ok ? std::string(out.data()) : "(failed)";
    }
    static std::vector<UInt8> FromText(const std::string& text) {
        const size_t eol = text.find('\n');
        // Only the first line goes to the parser directly. The lines after it are offered as the
        // input stream, from which the hex data is read, and the string must live until that
        // stream is closed.
        std::string rest = text.substr(eol + 1);
        std::FILE* lines = fmemopen(rest.data(), rest.size() + 1, "r");
        init_scriptin_stream(lines);
        std::vector<UInt8> t = Scripts::ToToken(text.substr(0, eol));
        term_scriptin_stream();
        std::fclose(lines);
        return t;
    }
    // The body and the change a self-contained pick of the weave records.
    std::pair<std::vector<UInt8>, std::vector<UInt8>> Carried(const char* name) {
        script_fully_self_contained = true;
        // While the flag is set, a pick records the weave's body ahead of the change. The first
        // token's length shows where the second begins.
        std::vector<UInt8> both = Recorded([&] { EXPECT_TRUE(goto_weaving_by_key(P(name).data())); });
        script_fully_self_contained = false;
        EXPECT_GT(both.size(), 16u);
        // With 16 bytes or fewer there cannot be two full headers, so the split is not tried and
        // the caller sees an empty body.
        if (both.size() <= 16) return {};
        const size_t body = size_t(length_of(both));
        return {std::vector<UInt8>(both.begin(), both.begin() + long(body)), std::vector<UInt8>(both.begin() + long(body), both.end())};
    }
    void Remove(const char* name) {
        // Get1NamedResource searches only the current resource file, so the library is made
        // current for this scope.
        InLibraryFile in(file, true);
        for (OSType type : {kWeaveResourceType, kWeaveIconType})
            if (Handle h = Get1NamedResource(type, P(name).data())) {
                // Removing a resource detaches its handle without freeing it, so the handle is
                // disposed of separately. The icon goes along with the weave, and the selector is
                // refreshed so that it does not go on listing the name.
                RemoveResource(h);
                DisposeHandle(h);
            }
        UpdateResFile(file);
        update_weave_selector();
    }
    std::vector<UInt32> Pixels() {
        // A rendering of 48 by 48 pixels serves as a fingerprint of the current weave.
        std::vector<UInt32> px(48 * 48);
        render_current_weave(px.data(), 48, 48);
        return px;
    }

    Scripts scripts;
    std::string path;
    short file = kResFileNotOpened;
};

TEST_F(WeaveBodiesTest, APickRecordsBodyThenChangeWhichRoundTripThroughText) {
    const auto [body, change] = Carried("Red");
    ASSERT_FALSE(body.empty());
    const size_t names = padded("Silk Weaves") + padded("Red");
    EXPECT_EQ(body[1], kWeaveBodyToken);
    EXPECT_EQ(body[3], 0) << "a body's header flags are 0";
    // A body is 8 header bytes, a two-byte size of the names, the names (12 + 4 = 16) and the
    // record: 10 + 16 + 6420 = 6446. A change has no size field, so its names follow the header
    // directly and it is 24 bytes long.
    EXPECT_EQ(length_of(body), SInt32(10 + names + kWeaveRecordSize));
    EXPECT_EQ(body[8] << 8 | body[9], int(names));
    ASSERT_EQ(change.size(), 8 + names);
    EXPECT_EQ(change[1], kWeavingToken);
    // Byte 8 is the length of the library name, so its first letter is at 9.
    EXPECT_EQ(change[9], 'S');

    EXPECT_EQ(Text(change), "weaving \"Silk Weaves\" \"Red\"\n");
    // Recording a weave change, to all channels or to one, marks the change mask's weave bit.
    changed_mask = 0;
    (void)Recorded([&] { rec_weaving_change(P("Silk Weaves").data(), P("Red").data()); });
    EXPECT_EQ(changed_mask & kWeaveChanged, kWeaveChanged);
    changed_mask = 0;
    session_channel* one = token_start(0, 1);
    rec_weaving_change_direct(one, P("Silk Weaves").data(), P("Red").data());
    token_end(one);
    session_free(one);
    EXPECT_EQ(changed_mask & kWeaveChanged, kWeaveChanged) << "one channel";
    changed_mask = 0;
    EXPECT_EQ(Scripts::ToToken("weaving \"Silk Weaves\" \"Red\""), change);
    const std::string text = Text(body);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the text alone.
    EXPECT_EQ(text.rfind("weave_body \"Silk Weaves\" \"Red\" size 6420\n  hex_data  ", 0), 0u) << text.substr(0, 80);
    size_t lines = 0;
    for (char ch : text) lines += ch == '\n';
    // One line for the command, then 64 bytes to a line, rounded up: (6420 + 63) / 64 = 101, so
    // 102 lines.
    EXPECT_EQ(lines, 1u + (6420 + 63) / 64);
    EXPECT_EQ(FromText(text), body);

    // The default library travels under its script name and comes back under its own.
    const std::vector<UInt8> shipped = Scripts::ToToken("weaving \"Lumivar Weaves\" \"Plain\"");
    EXPECT_EQ(Text(shipped), "weaving \"Weaves\" \"Plain\"\n");
    // In turn: no weave name, a word too many, a size above what is accepted, and a body without
    // its size.
    for (const char* bad : {"weaving \"Silk Weaves\"", "weaving \"A\" \"B\" x", "weave_body \"A\" \"B\" size 2000000",
                            "weave_body \"A\" \"B\""})
        EXPECT_TRUE(Scripts::ToToken(bad).empty()) << bad;
    // The size of 4 matches the four pairs of digits, so the refusal comes from zz, which is not
    // hexadecimal.
    EXPECT_TRUE(FromText("weave_body \"A\" \"B\" size 4\n  hex_data  0A00zz00\n").empty());
}

TEST_F(WeaveBodiesTest, ALibraryLackingTheWeaveStoresTheBodyOnceAndThePlayedChangeFillsAlike) {
    const auto carried = Carried("Red");
    const std::vector<UInt8>& body = carried.first;
    const std::vector<UInt8>& change = carried.second;
    ASSERT_FALSE(body.empty());
    const std::vector<UInt32> before = Pixels();
    Remove("Red");
    // Recording the pick left Red current, so another weave is chosen before the replay. The
    // differing pixels show that the comparison at the end can tell the two weaves apart.
    ASSERT_TRUE(goto_weaving_by_key(P("Blue").data()));
    EXPECT_NE(Pixels(), before);
    EXPECT_EQ(Records(file, kWeaveResourceType).size(), 1u);

    EXPECT_TRUE(Scripts::Run(body, kScriptPlay));
    EXPECT_EQ(Records(file, kWeaveResourceType).size(), 2u);
    EXPECT_EQ(S(global_weaving_name), "Blue") << "a stored body is not chosen";
    EXPECT_TRUE(Scripts::Run(body, kScriptPlay));
    EXPECT_EQ(Records(file, kWeaveResourceType).size(), 2u) << "a weave that is there is not stored again";

    // The self-contained flag is off again by now, so the played change is recorded alone, without
    // a body in front of it.
    const std::vector<short> played = Scripts::RecordedTokens([&] { EXPECT_TRUE(Scripts::Run(change, kScriptPlay)); });
    EXPECT_EQ(S(global_weaving_name), "Red");
    EXPECT_EQ(played, std::vector<short>{kWeavingToken}) << "the played change records itself";
    ASSERT_TRUE(global_weaving);
    EXPECT_EQ(global_weaving->threading_text, "4-1 -> 20");
    EXPECT_EQ(Pixels(), before);
    CWeaveSelector* s = CWeaveSelector::getInstance();
    // Storing the body also has to bring the weave back into the selector, which lost it when the
    // resource was removed.
    EXPECT_NE(s->GetIndexByKey(P("Red").data()), -1L);
}

TEST_F(WeaveBodiesTest, BodiesThatLieStoreNothingAndSetTheScriptError) {
    auto [body, change] = Carried("Red");
    ASSERT_FALSE(body.empty());
    Remove("Red");
    // The record starts after the header, the two-byte size and the names: 10 + 16 = 26. The case
    // offsets count from here.
    const size_t data = 10 + padded("Silk Weaves") + padded("Red");
    struct Case {
        const char* what;
        size_t at;        // the first record byte overwritten
        long fill, cut;   // bytes overwritten; bytes cut from the end (-1: a header claiming two more)
        bool script_error;
    };
    // A threading without its end in its slot; a tie-up of no shafts; a record cut short; a
    // header claiming bytes the token lacks.
    for (const Case& c : {Case{"unended text", 12, 1024, 0, true}, Case{"no shafts", 4108, 2, 0, true},
                          Case{"cut record", 0, 0, 100, true}, Case{"longer header", 0, 0, -1, false}}) {
        std::vector<UInt8> bad = body;
        for (long i = 0; i < c.fill; ++i) bad[data + c.at + size_t(i)] = c.what[0] == 'u' ? 'x' : 0;
        if (c.cut > 0) bad.resize(bad.size() - size_t(c.cut));
        // The header is brought into line with the bytes first, so the earlier cases fail on their
        // record and not on a wrong length. Only the last case then claims two bytes more; the low
        // byte is 0x2E, so adding 2 does not carry.
        set_length(bad);
        if (c.cut < 0) bad[7] = UInt8(bad[7] + 2);
        // The error is cleared for each case, or one left by the case before could pass for this
        // one's.
        err_code = 0;
        EXPECT_FALSE(Scripts::Run(bad, kScriptPlay)) << c.what;
        if (c.script_error) {
            EXPECT_EQ(err_code, kTextBadHexData) << c.what;
        }
        EXPECT_EQ(Records(file, kWeaveResourceType).size(), 1u) << c.what;
    }
    // The unchanged body is still accepted, so the refusals came from the edits and left nothing
    // behind that blocks a good one.
    EXPECT_TRUE(Scripts::Run(body, kScriptPlay));
    EXPECT_EQ(Records(file, kWeaveResourceType).size(), 2u);
}

TEST_F(WeaveBodiesTest, TheLookupFindsLibrariesByTheirScriptNamesAndMakesMissingOnes) {
    const std::vector<UInt8> record = record_of("1-2 -> 10", "G");
    struct Case {
        const char* library;
        const char* weave;
        bool check_only, found;
        const char* made;  // the library file there afterwards, or none
    };
    // The order counts. Cotton Weaves is looked for before a later row makes it, and the last row
    // finds Green only because the row before stored it in the default library, which answers to
    // both script names.
    const Case cases[] = {
        {"Silk Weaves", "Blue", true, true, nullptr},
        {"Silk Weaves", "Green", true, false, nullptr},
        {"Cotton Weaves", "Green", true, false, nullptr},
        {"../Cotton", "Green", false, false, nullptr},
        {"Cotton Weaves", "Green", false, true, "Cotton Weaves"},
        {"Weaves", "Green", false, true, "Lumivar Weaves"},
        {"Weave Library", "Green", true, true, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<UInt8> name = P(c.weave);
        // The name is widened to the 256 bytes of the largest Pascal string.
        name.resize(256, 0);
        EXPECT_EQ(assure_weaving(c.check_only, P(c.library).data(), name.data(), &record), c.found) << c.library;
        if (c.made) {
            EXPECT_TRUE(std::filesystem::exists(tmp / c.made)) << c.library;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(tmp / "Cotton")) << "a check makes no library";
    EXPECT_EQ(Records(file, kWeaveResourceType).size(), 2u) << "the current library is left alone";
    std::vector<UInt8> lying = record;
    // Bytes 4108 and 4109 hold the number of shafts. With none, the record is refused although the
    // caller allows storing.
    lying[4108] = lying[4109] = 0;
    std::vector<UInt8> lying_name = P("Lying");
    lying_name.resize(256, 0);
    EXPECT_FALSE(assure_weaving(false, P("Silk Weaves").data(), lying_name.data(), &lying));
    EXPECT_EQ(Records(file, kWeaveResourceType).size(), 2u);

    // With the default library current, a change naming it by an older script name plays there.
    ASSERT_TRUE(open_weaving_file(home_default));
    // The resource file number identifies the open library. If it is the same after playing, the
    // older name was recognised as the library already open and no other was opened.
    const short current = GetWeavingRsrcid();
    EXPECT_TRUE(Scripts::Run(Scripts::ToToken("weaving \"Weave Library\" \"Green\""), kScriptPlay));
    EXPECT_EQ(GetWeavingRsrcid(), current);
    EXPECT_EQ(S(global_weaving_name), "Green");
    ASSERT_TRUE(global_weaving);
    EXPECT_EQ(global_weaving->threading_text, "1-2 -> 10");
}

TEST_F(WeaveBodiesTest, ColoursGoToANewSetAndComeBackByTheirLetters) {
    // A new weaving knows just two colours, black under K and white under W, and they fill the set
    // in that order.
    set_global_weaving(new_weaving());
    get_weaving_color_set();
    ASSERT_EQ(colors_in_current_set(), 2);
    EXPECT_EQ(color_set_name(0), "K");
    EXPECT_EQ(color_set_color(0), 0x000000u);
    EXPECT_EQ(color_set_name(1), "W");
    EXPECT_EQ(color_set_color(1), 0xFFFFFFu);
    // No replacement colour: a colour replacement turns matching pixels to 0xFFFFFFFF, not black.
    EXPECT_EQ(color_set_entry(0).alt_color, 0xFFFFFFFFu);
    EXPECT_EQ(color_set_entry(1).alt_color, 0xFFFFFFFFu);

    global_weaving->warp_colour_text = "R -> 40";
    // Changing the text alone does not alter the threads; the colours per thread are worked out
    // from it here.
    derive_weaving(global_weaving);
    ParsedColorSet set;
    set.entries.resize(2);
    // The letter is lower case on purpose: it has to match the R of the warp text. The question
    // mark belongs to no thread and tests where an unknown letter ends up.
    set.entries[0].name = "r";
    set.entries[0].color = 0x123456;
    set.entries[1].name = "?";
    set.entries[1].color = 0x654321;
    ASSERT_TRUE(replace_color_set(set));
    const std::vector<short> recorded = Scripts::RecordedTokens(put_weaving_color_set);
    EXPECT_EQ(recorded, std::vector<short>{6});
    EXPECT_EQ(global_weaving->warp_colours[0], 0x123456u) << "every thread coloured R follows";
    // The weft text was not changed and does not use R, so its threads keep the white they started
    // with.
    EXPECT_EQ(global_weaving->weft_colours[0], 0xFFFFFFu);
    EXPECT_EQ(global_weaving->colour_table[255], 0x654321u) << "a letter not in the alphabet: the last entry";

    // Without a weave nothing happens.
    set_global_weaving(nullptr);
    EXPECT_TRUE(Scripts::RecordedTokens(put_weaving_color_set).empty());
}

}  // namespace
