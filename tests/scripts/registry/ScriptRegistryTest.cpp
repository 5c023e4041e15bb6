#include <gtest/gtest.h>

#include <vector>

#include "scripts/ScriptServices.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptText.h"

namespace {

std::vector<short> gAlerts;

bool handler_a(short, session_channel*, token_header*, char**, bool) { return true; }
bool handler_b(short, session_channel*, token_header*, char**, bool) { return true; }
bool registers(short mode, session_channel*, token_header*, char**, bool) {
    if (mode == kScriptRegister) {
        register_keyword("first", registers);
        register_token(200, registers, 0x42);
        register_token_flags(200, 1);
    }
    return true;
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        gAlerts.clear();
        ScriptServices s{};
        s.stop_alert = [](short n) { gAlerts.push_back(n); };
        install_script_services(&s);
        const script_handler list[] = {registers};
        add_script_handlers(list, 1);
        ASSERT_TRUE(initialize_scripts());
    }
    void TearDown() override {
        clear_script_handlers();
        terminate_script_tables();
        install_script_services(nullptr);
    }
};

TEST_F(Registry, StartUpCallsTheInstalledHandlersInRegisterMode) {
    const token_table_entry* e = script_token_entry(200);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->handler, &registers);
    EXPECT_EQ(e->requirements, 0x42);
    EXPECT_EQ(e->kind_flags, 1);
    EXPECT_EQ(script_keyword_handler("first", nullptr), &registers);
    EXPECT_EQ(script_keyword_count(), 1);
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(Registry, RefusedRegistrationsKeepTheFirstAndAlert) {
    register_token(200, handler_a, 0);  // taken
    register_token(64, handler_a, 0);   // reserved
    register_token(348, handler_a, 0);  // out of range
    register_token(-1, handler_a, 0);
    register_parameter_number(194, handler_a, true);
    register_parameter_number(40, handler_a, true);  // reserved
    register_parameter_number(8, handler_a, true);
    register_parameter_number(8, handler_b, false);
    EXPECT_EQ(gAlerts, (std::vector<short>{461, 461, 460, 460, 462, 463, 463}));
    EXPECT_EQ(script_token_entry(200)->handler, &registers);
    EXPECT_EQ(script_token_entry(64)->handler, nullptr);
}

TEST_F(Registry, KeywordsDuplicateOnlyWithoutTheAlternateForm) {
    register_keyword("first", handler_a);  // a second entry; the first one is found
    bool alternate = true;
    EXPECT_EQ(script_keyword_handler("first", &alternate), &registers);
    EXPECT_FALSE(alternate);
    register_keyword_alternate("first", handler_b, true);
    EXPECT_EQ(gAlerts, std::vector<short>{459});
    register_keyword_alternate("other", handler_b, true);
    EXPECT_EQ(script_keyword_handler("other", &alternate), &handler_b);
    EXPECT_TRUE(alternate);
    EXPECT_EQ(script_keyword_count(), 3);
}

TEST_F(Registry, TheKeywordTableHoldsFiveHundred) {
    static char names[kKeywordCapacity][8];
    for (int i = script_keyword_count(); i < kKeywordCapacity; ++i) {
        std::snprintf(names[i], sizeof names[i], "k%d", i);
        register_keyword(names[i], handler_a);
    }
    EXPECT_TRUE(gAlerts.empty());
    register_keyword("one_more", handler_a);
    register_keyword_alternate("one_more", handler_a, false);
    EXPECT_EQ(gAlerts, (std::vector<short>{458, 458}));
    EXPECT_EQ(script_keyword_handler("one_more", nullptr), nullptr);
}

TEST(ScriptText, EndOfLineAllowsOnlyBlanks) {
    struct Case {
        const char* text;
        bool ok;
    };
    for (const Case& c :
         {Case{"", true}, Case{"  \t\r", true}, Case{" \r more", true}, Case{" x\r", false}}) {
        clear_script_text_error();
        char* p = const_cast<char*>(c.text);
        EXPECT_EQ(assure_eol(&p), c.ok) << c.text;
        EXPECT_EQ(err_code, c.ok ? 0 : 12);
        EXPECT_EQ(err_abort, !c.ok);
    }
    clear_script_text_error();
}

}  // namespace
