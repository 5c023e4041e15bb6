/*
 * Builds the script tables for tokens, parameters and keywords and checks what start-up put there,
 * what a registration refuses and when a second building may be skipped. Start-up calls the
 * handlers in register mode, and they enter themselves through the register functions. A refusal
 * comes back only as a number in gScriptAlerts, so the tests compare that list as well as the
 * tables. Handler list, tables, alerts and the broadcasting flag outlive a test, which is why the
 * fixture sets them up and clears them again. The later tests turn the tables into text and
 * compare a full building with a conditional one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "scripts/ScriptTestSupport.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptText.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

// These two do nothing in register mode, so they reach a table only when a test registers them by
// hand. Lookups tell them apart by address.
bool handler_a(short, session_channel*, token_header*, char**, bool) { return true; }
bool handler_b(short, session_channel*, token_header*, char**, bool) { return true; }
// An operation's own handler, installed by its subsystem: the stroke playback of token 69.
bool own_stroke_playback(short mode, session_channel*, token_header*, char**, bool) {
    if (mode == kScriptRegister) {
        // The table registers this keyword too, with the handler of token 71. Both entries stay,
        // and a lookup finds the table's one, so this handler is reached by its token and not by
        // its keyword.
        register_keyword("stroke_playback", own_stroke_playback);
        register_token(69, own_stroke_playback, 0x0002);
    }
    return true;
}
// A handler of an operation the table does not hold.
bool outside_the_table(short mode, session_channel*, token_header*, char**, bool) {
    if (mode == kScriptRegister) register_keyword("outside", outside_the_table);
    return true;
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        install_collecting_script_services();
        const script_handler list[] = {outside_the_table, own_stroke_playback};
        // The handlers must be added before the tables are built, because the building is what
        // calls them in register mode.
        add_script_handlers(list, 2);
        ASSERT_TRUE(initialize_scripts());
    }
    void TearDown() override {
        // Without this the next test would start with this test's handlers still in the list, and
        // its counts of tokens and keywords would be off.
        clear_script_handlers();
        terminate_script_tables();
        install_script_services(nullptr);
    }
};

TEST_F(Registry, StartUpRegistersEveryOperation) {
    int tokens = 0, reserved = 0;
    for (short t = 0; t < kTokenCount; ++t) {
        const token_table_entry* e = script_token_entry(t);
        // A slot in range has an entry even when nothing is registered there. A free or reserved
        // token shows as a null handler, not as a null entry.
        ASSERT_NE(e, nullptr);
        if (e->handler) ++tokens;
        if (e->requirements & kTokenReserved) {
            ++reserved;
            EXPECT_EQ(e->handler, nullptr) << t;
        }
    }
    // A reserved slot has no handler, so the two counts never share a slot: 293 and 52 cover 345
    // different tokens. Adding an operation to the table changes these numbers.
    EXPECT_EQ(tokens, 293);
    EXPECT_EQ(reserved, 52);
    EXPECT_EQ(script_token_entry(0)->handler, nullptr);
    EXPECT_EQ(script_token_entry(347)->handler, nullptr);
    int parameters = 0;
    for (short p = 0; p < kParameterCount; ++p)
        if (script_parameter_handler(p, nullptr)) ++parameters;
    EXPECT_EQ(parameters, 190);
    EXPECT_EQ(script_parameter_handler(0, nullptr), nullptr);
    EXPECT_EQ(script_parameter_handler(40, nullptr), nullptr);
    EXPECT_EQ(script_keyword_count(), 494 + 1);  // and the one outside the table
    EXPECT_TRUE(gScriptAlerts.empty());

    struct Case {
        short token;
        UInt16 requirements, kind;
    };
    // Token 40 has both words set and to different values, so swapping requirements and kind flags
    // would show. Tokens 19 and 35 set one word each, and 346 sets neither.
    for (const Case& c : {Case{1, 0x0102, 0}, Case{19, 0, 0x0009}, Case{35, 0x0042, 0},
                          Case{40, 0x0020, 0x0001}, Case{255, 0x0082, 0}, Case{346, 0, 0}}) {
        EXPECT_EQ(script_token_entry(c.token)->requirements, c.requirements) << c.token;
        EXPECT_EQ(script_token_entry(c.token)->kind_flags, c.kind) << c.token;
    }
    bool is_long = false;
    ASSERT_NE(script_parameter_handler(1, &is_long), nullptr);
    EXPECT_TRUE(is_long);
    // The variable still holds true from parameter 1, so the false expected next proves that the
    // lookup writes the flag in both cases.
    ASSERT_NE(script_parameter_handler(3, &is_long), nullptr);
    EXPECT_FALSE(is_long);
    EXPECT_STREQ(script_token_handler_name(7), "proc_color_change");
    EXPECT_STREQ(script_parameter_handler_name(175), "proc_boost_slider");
}

TEST_F(Registry, KeywordsFindTheirHandlerAndAlternateFlag) {
    struct Case {
        const char* keyword;
        short token;  // or the parameter number, negated
        bool alternate;
    };
    // Parameters are written negated to share one column with the tokens: -11 is looked up below
    // as parameter 11 and 7 as token 7.
    const Case cases[] = {{"color", 7, true},
                          {"background_color", 7, false},
                          {"delete", 49, false},
                          {"delete_btn", 49, true},
                          {"hide_marquee", 29, true},
                          {"lumivar5_open", 55, true},
                          {"stroke_playback", 71, false},  // the first of two registrations
                          {"n_multi_slider", -11, false},
                          {"boost_slider", -175, false},
                          {"transform", 346, false}};
    for (const Case& c : cases) {
        // Starting from the opposite of the expected flag makes the check fail if the lookup
        // leaves the flag untouched.
        bool alternate = !c.alternate;
        script_handler h = script_keyword_handler(c.keyword, &alternate);
        script_handler expected = c.token >= 0 ? script_token_entry(c.token)->handler
                                               : script_parameter_handler(short(-c.token), nullptr);
        EXPECT_EQ(h, expected) << c.keyword;
        EXPECT_EQ(alternate, c.alternate) << c.keyword;
    }
    // The installed handler took its own token; the table's keyword order still holds.
    EXPECT_EQ(script_token_entry(69)->handler, &own_stroke_playback);
    EXPECT_TRUE(is_stand_in_script_handler(script_token_entry(71)->handler));
    EXPECT_EQ(script_keyword_handler("outside", nullptr), &outside_the_table);
    // Every keyword of the table is found, each with a handler.
    std::set<std::string> seen;
    for (short i = 0; i < script_keyword_count(); ++i) {
        script_handler h = nullptr;
        const char* text = script_keyword_at(i, &h, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_NE(h, nullptr) << text;
        seen.insert(text);
    }
    // The 495 entries hold 494 different texts, since the set keeps stroke_playback once. A count
    // equal to the number of entries would mean that the second registration had gone in under
    // another word.
    EXPECT_EQ(seen.size(), size_t(494 + 1 - 1));  // one keyword is registered twice
    // The count itself is the first index past the end and gives null, so a loop over the keywords
    // may also stop on null.
    EXPECT_EQ(script_keyword_at(script_keyword_count(), nullptr, nullptr), nullptr);
}

TEST_F(Registry, RefusedRegistrationsKeepTheFirstAndAlert) {
    // Taken before the refused calls, so that the later comparison shows the first owner of token
    // 35 still in place.
    script_handler undo = script_token_entry(35)->handler;
    register_token(35, handler_a, 0);   // taken
    register_token(64, handler_a, 0);   // reserved
    register_token(348, handler_a, 0);  // out of range
    register_token(-1, handler_a, 0);
    register_token_flags(348, 1);
    register_parameter_number(194, handler_a, true);
    register_parameter_number(40, handler_a, true);  // reserved
    register_parameter_number(8, handler_a, true);   // taken
    // The eight calls above raise one alert each, in call order. For tokens 461 means taken or
    // reserved and 460 out of range, also when only flags are set. For parameters 462 means out of
    // range and 463 reserved or taken.
    EXPECT_EQ(gScriptAlerts, (std::vector<short>{461, 461, 460, 460, 460, 462, 463, 463}));
    EXPECT_EQ(script_token_entry(35)->handler, undo);
    EXPECT_EQ(script_token_entry(64)->handler, nullptr);
}

TEST_F(Registry, KeywordsDuplicateOnlyWithoutTheAlternateForm) {
    register_keyword("undo", handler_a);  // a second entry; the first one is found
    bool alternate = true;
    EXPECT_EQ(script_keyword_handler("undo", &alternate), script_token_entry(35)->handler);
    EXPECT_FALSE(alternate);
    register_keyword_alternate("undo", handler_b, true);
    // The list holds this one alert, so the plain duplicate above went in silently and only the
    // alternate form was refused.
    EXPECT_EQ(gScriptAlerts, std::vector<short>{459});
    register_keyword_alternate("other", handler_b, true);
    EXPECT_EQ(script_keyword_handler("other", &alternate), &handler_b);
    EXPECT_TRUE(alternate);
    // The table holds 500: the 501st is refused.
    static char names[kKeywordCapacity][8];
    // Start-up left 495 keywords, and the second undo and other make 497, so the loop adds k497,
    // k498 and k499. The count is read once, before the loop's own registrations raise it.
    for (int i = script_keyword_count(); i < kKeywordCapacity; ++i) {
        std::snprintf(names[i], sizeof names[i], "k%d", i);
        register_keyword(names[i], handler_a);
    }
    // Drops the 459 from above, leaving only the alerts of the full table to compare.
    gScriptAlerts.clear();
    register_keyword("one_more", handler_a);
    register_keyword_alternate("one_more", handler_a, false);
    EXPECT_EQ(gScriptAlerts, (std::vector<short>{458, 458}));
    EXPECT_EQ(script_keyword_handler("one_more", nullptr), nullptr);
}

// Every entry of the tables as text: two tables are the same when their texts are.
std::string tables_dump() {
    // The handlers go in as addresses, so a dump can be compared only with another from the same
    // run of the program.
    std::string out;
    char line[160];
    for (short t = 0; t < kTokenCount; ++t)
        if (const token_table_entry* e = script_token_entry(t)) {
            std::snprintf(line, sizeof line, "t%d %p %x %x\n", t,
                          reinterpret_cast<void*>(e->handler), e->kind_flags, e->requirements);
            out += line;
        }
    for (short p = 0; p < kParameterCount; ++p) {
        bool is_long = false;
        const script_handler h = script_parameter_handler(p, &is_long);
        // A parameter without a handler gets its line too, so one that appears or vanishes changes
        // that line and does not shift the others.
        std::snprintf(line, sizeof line, "p%d %p %d\n", p, reinterpret_cast<void*>(h), is_long);
        out += line;
    }
    for (short k = 0; k < script_keyword_count(); ++k) {
        script_handler h = nullptr;
        bool alternate = false;
        const char* text = script_keyword_at(k, &h, &alternate);
        // The index is part of the line, so the same keywords in another order count as a
        // difference. That matters because the first of two equal keywords wins a lookup.
        std::snprintf(line, sizeof line, "k%d %s %p %d\n", k, text ? text : "-",
                      reinterpret_cast<void*>(h), alternate);
        out += line;
    }
    return out;
}

// The first line where two dumps part, or empty when they are the same.
std::string first_difference(const std::string& a, const std::string& b) {
    // Stops at the first differing character, or at the end of the shorter text when one dump
    // begins with the whole of the other.
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    if (at == a.size() && at == b.size()) return std::string();
    const auto line = [at](const std::string& s) {
        // Steps back to the newline before the difference, or to the start of the text if there is
        // none. For a, b on two lines against a, c the texts part at index 2, the newline is at 1,
        // and the result is "b against c".
        const size_t begin = s.rfind('\n', at) == std::string::npos ? 0 : s.rfind('\n', at) + 1;
        return s.substr(begin, s.find('\n', begin) - begin);
    };
    return line(a) + " against " + line(b);
}

int g_registrations = 0;
bool counted_handler(short mode, session_channel*, token_header*, char**, bool) {
    if (mode == kScriptRegister) {
        // Counts calls in register mode only, so the number rises when the tables are really built
        // and stays when a building is skipped.
        ++g_registrations;
        register_keyword("counted", counted_handler);
    }
    return true;
}
// Registers a token that the table gives to the stroke playback already.
bool taking_a_taken_token(short mode, session_channel*, token_header*, char**, bool) {
    // Token 69 is taken by the time this handler runs, so a building with it in the list raises
    // alert 461.
    if (mode == kScriptRegister) register_token(69, taking_a_taken_token, 0);
    return true;
}

// Whatever happened since the last building, building unless built leaves the tables, the
// alerts and the broadcasting as a building would.
TEST_F(Registry, BuildingUnlessBuiltEndsAsABuildingWould) {
    struct Case {
        const char* what;
        void (*since)();
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"a keyword registered", [] { register_keyword("extra", handler_a); }},
        {"an alternate keyword registered",
         [] { register_keyword_alternate("extra", handler_b, true); }},
        {"token flags set", [] { register_token_flags(19, 0x0100); }},
        {"a free token registered", [] { register_token(0, handler_a, 0); }},
        {"a parameter registered", [] { register_parameter_number(0, handler_a, true); }},
        {"a refused registration", [] { register_token(35, handler_a, 0); }},
        {"a handler installed",
         [] {
             const script_handler more[] = {counted_handler};
             add_script_handlers(more, 1);
         }},
        {"the handlers cleared", [] { clear_script_handlers(); }},
        {"the tables freed", [] { terminate_script_tables(); }},
        {"broadcasting suspended", [] { broadcasting_suspended = true; }},
    };
    // Brings the process to one known state: two handlers, broadcasting on, tables built. The
    // alerts are cleared last, so those seen later come from the case's change and the building
    // after it.
    const auto fresh = [] {
        clear_script_handlers();
        const script_handler list[] = {outside_the_table, own_stroke_playback};
        add_script_handlers(list, 2);
        broadcasting_suspended = false;
        EXPECT_TRUE(initialize_scripts());
        gScriptAlerts.clear();
    };
    for (const Case& c : cases) {
        fresh();
        c.since();
        // The first round always builds and gives the expected result. The second repeats the same
        // change from the same start but lets the building be skipped.
        ASSERT_TRUE(initialize_scripts());
        // Tables, alerts and flag are copied here because the next fresh start overwrites all
        // three.
        const std::string built = tables_dump();
        const std::vector<short> alerts = gScriptAlerts;
        const bool suspended = broadcasting_suspended;

        fresh();
        c.since();
        ASSERT_TRUE(initialize_scripts_unless_built());
        EXPECT_EQ(first_difference(tables_dump(), built), "") << c.what;
        EXPECT_EQ(gScriptAlerts, alerts) << c.what;
        EXPECT_EQ(broadcasting_suspended, suspended) << c.what;
    }
    // The fixture does not reset this flag, and the last case sets it, so it is put back here for
    // the tests that follow.
    broadcasting_suspended = false;
}

// Tables that stand as built are not built again; a building that alerted is, alerts and all.
TEST_F(Registry, BuildingUnlessBuiltSkipsOnlyAnUnchangedCleanBuilding) {
    const script_handler more[] = {counted_handler};
    add_script_handlers(more, 1);
    g_registrations = 0;
    ASSERT_TRUE(initialize_scripts());
    const int once = g_registrations;
    // Guards the comparison below: with a handler that was never called, zero would equal zero and
    // prove nothing.
    EXPECT_GT(once, 0);
    const std::string built = tables_dump();
    ASSERT_TRUE(initialize_scripts_unless_built());
    EXPECT_EQ(g_registrations, once);
    EXPECT_EQ(first_difference(tables_dump(), built), "");

    const script_handler conflicting[] = {taking_a_taken_token};
    add_script_handlers(conflicting, 1);
    ASSERT_TRUE(initialize_scripts());
    EXPECT_EQ(gScriptAlerts, std::vector<short>{461});
    // With the list emptied, the 461 expected below can come only from a second building that ran
    // the conflicting handler again.
    gScriptAlerts.clear();
    ASSERT_TRUE(initialize_scripts_unless_built());
    EXPECT_EQ(gScriptAlerts, std::vector<short>{461});
}

TEST(ScriptText, EndOfLineAllowsOnlyBlanks) {
    struct Case {
        const char* text;
        bool ok;
    };
    // The check ends at the return or at the end of the text, so " \r more" passes although words
    // follow, while the x before the return in the last case fails with error 12.
    for (const Case& c :
         {Case{"", true}, Case{"  \t\r", true}, Case{" \r more", true}, Case{" x\r", false}}) {
        // The error code and abort flag are global and would otherwise carry over from one case to
        // the next.
        clear_script_text_error();
        char* p = const_cast<char*>(c.text);
        EXPECT_EQ(assure_eol(&p), c.ok) << c.text;
        EXPECT_EQ(err_code, c.ok ? 0 : 12);
        EXPECT_EQ(err_abort, !c.ok);
    }
    clear_script_text_error();
}

}  // namespace
