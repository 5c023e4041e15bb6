/*
 * Checks how the plug-in host starts plug-ins, wraps their requests in reload and unload, keeps
 * the lock count and turns a menu pick into requests. A test starts a registration whose entry
 * passes what it receives to the fixture's scripted plug-in, calls the host, then compares the
 * recorded selectors and counts with literal values. The host's queues and the service table are
 * global, so the fixture resets them before and after a test. Services that must report back are
 * lambdas without captures, which use variables at namespace scope.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginMenus.h"
#include "plugins/host/Suites.h"
#include "tests/support/plugins/PluginTesting.h"
#include "tests/plugins/host/CaseNames.h"
#include "tests/plugins/host/ScriptedPlugin.h"

namespace {

// A plug-in constructed with the test program's static objects, as a built-in one is.
AIErr static_entry(const char* selector, void* message) {
    // The selector is compared by its text, since the host need not pass the same pointer as the
    // constant. Requests other than startup fall through to kNoErr, so the unload that follows
    // startup succeeds.
    if (std::string(selector) == ai_selector::kStartup) register_preview(static_cast<AIPluginMessage*>(message));
    return kNoErr;
}
// With static storage, this registration is there in every test, so any AddInternalPlugins call
// starts it too. Its entry writes nothing to the scripted plug-in, which keeps plugin.seen free of
// its requests.
AI_Integrated_Plugin g_static_plugin(static_entry);

int count_records() { return countqueue(&code_modules); }

// The queue is a ring whose head is not a record. In an empty ring previous leads back to the
// head, and casting that would give a code_module that does not exist, hence the null. The cast
// relies on the links standing at the start of the record.
code_module* last_record() {
    return emptyqueue(&code_modules) ? nullptr : reinterpret_cast<code_module*>(code_modules.previous);
}

// Gives a test a reset host and a scripted plug-in. The entry is a plain function without an
// object, so it finds that plug-in through the static pointer behind ScriptedPlugin::current().
class PluginHost : public ::testing::Test {
protected:
    void SetUp() override {
        reset_plugin_host_for_tests();
        plugin_services() = {};
        before_install_plugins();
        ScriptedPlugin::current() = &plugin;
    }
    void TearDown() override {
        // The scripted plug-in is a member and dies with the fixture, so the static pointer to it
        // is withdrawn before that.
        ScriptedPlugin::current() = nullptr;
        plugin_services() = {};
        reset_plugin_host_for_tests();
    }
    // Starts a scripted plug-in that registers one entry; its instance.
    AI_plugin_instance* Started(AI_Integrated_Plugin& registration) {
        // One registration is needed because the host drops the record of a plug-in that registers
        // nothing. The startup traffic is then cleared so that a test sees its own requests;
        // globals_seen is not, so a test that reads it clears it first. The new entry is the last
        // in the list, hence previous.
        plugin.at_startup = register_preview;
        registration.Add();
        plugin.seen.clear();
        plugin.lock_counts.clear();
        return reinterpret_cast<AI_plugin_instance*>(plugin_output_previews.previous);
    }
    ScriptedPlugin plugin;
};

TEST_F(PluginHost, StaticRegistrationsAreStartedInOrderAndKeptWhenTheyRegister) {
    AI_Integrated_Plugin::AddInternalPlugins();
    bool found = false;
    // Looks through the whole ring instead of expecting a fixed position, as other static
    // registrations may stand beside this one.
    for (queue* q = code_modules.next; q != &code_modules; q = q->next)
        found |= reinterpret_cast<code_module*>(q)->entry == static_entry;
    EXPECT_TRUE(found);
    code_module* record = last_record();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, kBuiltInPluginKind);
    EXPECT_EQ(record->file, nullptr);
    EXPECT_EQ(record->lock_count, 0);
}

// The unload is sent whether or not anything was registered; what differs is the record. With two
// entries from one startup the host still keeps one record, and both entries point to it as their
// owner.
TEST_F(PluginHost, StartUpSendsStartupThenUnloadAndDropsAPluginThatRegistersNothing) {
    AI_Integrated_Plugin silent(ScriptedPlugin::entry);
    silent.Add();
    EXPECT_EQ(joined(plugin.seen), "AI Startup Plug-in, AI Unload Plug-in");
    EXPECT_EQ(count_records(), 0);

    // The recorder adds to what it holds, so without this the second comparison would also see the
    // first start's two requests.
    plugin.seen.clear();
    plugin.at_startup = [](AIPluginMessage* head) {
        register_preview(head);
        register_preview(head);
    };
    silent.Add();
    EXPECT_EQ(joined(plugin.seen), "AI Startup Plug-in, AI Unload Plug-in");
    ASSERT_EQ(count_records(), 1);
    ASSERT_EQ(countqueue(&plugin_output_previews), 2);
    auto* first = reinterpret_cast<AI_plugin_instance*>(plugin_output_previews.next);
    auto* second = reinterpret_cast<AI_plugin_instance*>(plugin_output_previews.previous);
    EXPECT_EQ(first->owner, last_record());
    EXPECT_EQ(second->owner, last_record());
}

TEST_F(PluginHost, ARegistrationLeavesTheRegistryWithItsObject) {
    {
        // The inner block ends this object's life in mid-test. While it lives, AddInternalPlugins
        // reaches it; afterwards the same call must send the scripted plug-in nothing.
        AI_Integrated_Plugin passing(ScriptedPlugin::entry);
        AI_Integrated_Plugin::AddInternalPlugins();
        EXPECT_EQ(plugin.seen.front(), ai_selector::kStartup);
    }
    plugin.seen.clear();
    reset_plugin_host_for_tests();
    AI_Integrated_Plugin::AddInternalPlugins();
    EXPECT_TRUE(plugin.seen.empty());
}

TEST_F(PluginHost, NoInstanceStaysCurrentAfterStartUpAndAPickMakesItsOwnCurrentFirst) {
    AI_Integrated_Plugin registration(ScriptedPlugin::entry);
    AI_plugin_instance* instance = Started(registration);
    EXPECT_EQ(gPcp, nullptr);
    std::vector<AI_plugin_instance*> current;
    // The callback captures nothing, so it reaches the local vector through a static pointer,
    // which is set again on each run.
    static std::vector<AI_plugin_instance*>* seen_current = nullptr;
    seen_current = &current;
    // Reload is the first request of a pick, so finding the instance in gPcp here proves it was
    // made current before anything was sent.
    plugin.during[ai_selector::kReload] = [] { seen_current->push_back(gPcp); };
    AIPluginMessage message{};
    invoke_AIplugin_with_PCP(instance, &message);
    EXPECT_EQ(current, (std::vector<AI_plugin_instance*>{instance}));
}

// The second call repeats the whole bracket because the first brought the count back to 0. A count
// left at 1 would make the second send the bare request.
TEST_F(PluginHost, UnlockedRequestsAreBracketedByReloadAndUnload) {
    AI_Integrated_Plugin registration(ScriptedPlugin::entry);
    AI_plugin_instance* instance = Started(registration);
    EXPECT_EQ(call_AIplugin(instance, "Plugin Floater Options", nullptr), kNoErr);
    EXPECT_EQ(call_AIplugin(instance, "Plugin Floater Options", nullptr), kNoErr);
    EXPECT_EQ(joined(plugin.seen),
              "AI Reload Plug-in, Plugin Floater Options, AI Unload Plug-in, "
              "AI Reload Plug-in, Plugin Floater Options, AI Unload Plug-in");
    EXPECT_EQ(instance->owner->lock_count, 0);
}

// A lock outlives its call: the count goes from 0 to 1 for the load and to 2 for the lock, then
// back to 1 when the call ends. While it stays above 0, requests travel without a bracket. The
// unlock needs no reload, and the unload follows it as the count reaches 0.
TEST_F(PluginHost, ALockedPluginSeesOnlyItsRequestsUntilItIsUnlocked) {
    AI_Integrated_Plugin registration(ScriptedPlugin::entry);
    AI_plugin_instance* instance = Started(registration);
    call_AIplugin(instance, ai_selector::kLock, nullptr);
    // Loaded for the call (1) and counted by the lock before it (2).
    EXPECT_EQ(plugin.lock_counts.at(1), 2);
    EXPECT_EQ(instance->owner->lock_count, 1);
    plugin.seen.clear();
    call_AIplugin(instance, "Plugin Floater Render", nullptr);
    EXPECT_EQ(joined(plugin.seen), "Plugin Floater Render");
    plugin.seen.clear();
    call_AIplugin(instance, ai_selector::kUnlock, nullptr);
    EXPECT_EQ(joined(plugin.seen), "AI Unlock Plug-in, AI Unload Plug-in");
    EXPECT_EQ(instance->owner->lock_count, 0);
}

// The caller gets kNameErr, not the plug-in's own code, and the request itself is not sent. The
// count stays at 1, so later calls take the plug-in as loaded: they skip the reload, which would
// still fail here, and send no unload.
TEST_F(PluginHost, AFailedReloadSendsNothingAndLeavesThePluginCountedLoaded) {
    AI_Integrated_Plugin registration(ScriptedPlugin::entry);
    AI_plugin_instance* instance = Started(registration);
    plugin.answers[ai_selector::kReload] = ai_code("FAIL");
    EXPECT_EQ(call_AIplugin(instance, "Plugin Floater Options", nullptr), kNameErr);
    EXPECT_EQ(joined(plugin.seen), "AI Reload Plug-in");
    EXPECT_EQ(instance->owner->lock_count, 1);
    plugin.seen.clear();
    EXPECT_EQ(call_AIplugin(instance, "Plugin Floater Options", nullptr), kNoErr);
    EXPECT_EQ(call_AIplugin(instance, "Plugin Floater Render", nullptr), kNoErr);
    EXPECT_EQ(joined(plugin.seen), "Plugin Floater Options, Plugin Floater Render");
    EXPECT_EQ(instance->owner->lock_count, 1);
}

TEST_F(PluginHost, TheGlobalsWordComesBackInTheNextMessage) {
    AI_Integrated_Plugin registration(ScriptedPlugin::entry);
    AI_plugin_instance* instance = Started(registration);
    plugin.globals_seen.clear();
    // A longer message with the common head first. The host sees just the head, into which it
    // writes basic and plugin_ref before the request goes out.
    struct Message {
        AIPluginMessage d;
        int extra;
    } message{};
    call_AIplugin(instance, "Plugin Floater Options", &message);
    // A call without a message still hands the globals word on, so the sequence runs through it:
    // two calls of three requests make the six values.
    call_AIplugin(instance, "Plugin Floater Options", nullptr);
    // Startup and its unload counted 2; then reload, request, unload, reload, request.
    EXPECT_EQ(plugin.globals_seen, (std::vector<uintptr_t>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(message.d.basic, &gBasicSuite);
    EXPECT_EQ(message.d.plugin_ref, instance->plugin_ref);
    // A word wider than 32 bits survives whole.
    instance->owner->globals = reinterpret_cast<void*>(uintptr_t(0x123456789ull));
    plugin.globals_seen.clear();
    call_AIplugin(instance, "Plugin Floater Options", nullptr);
    EXPECT_EQ(plugin.globals_seen.front(), uintptr_t(0x123456789ull));
}

// Floater numbers start at 1, so 0 is outside the range, and 1 is refused because no floater is
// registered. The zeroed module has an owner but no entry to call, which gives kNameErr instead of
// kBadParameterErr.
TEST_F(PluginHost, NullInstancesAndMissingEntriesAreRefused) {
    EXPECT_EQ(load_AIplugin(nullptr, true), kBadParameterErr);
    EXPECT_EQ(invoke_AIplugin_floater(1), kBadParameterErr);
    EXPECT_EQ(invoke_AIplugin_floater(0), kBadParameterErr);
    code_module module{};
    AI_plugin_instance instance{};
    instance.owner = &module;
    EXPECT_EQ(call_AIplugin_basic(&instance, "Plugin Floater Render", nullptr), kNameErr);
}

// Menu picks by the entry's kind, with and without the Control key.
struct PickCase {
    short kind;
    uint16_t modifiers;
    const char* failing;  // the selector answered with an error, or null
    const char* sent;
};

// GoogleTest finds this by argument type and would otherwise print the raw bytes. A null selector
// must not reach the stream as a string, hence "none".
void PrintTo(const PickCase& c, std::ostream* os) {
    *os << "kind " << c.kind << " modifiers " << c.modifiers << " failing "
        << (c.failing ? c.failing : "none");
}

class PluginPicks : public PluginHost, public ::testing::WithParamInterface<PickCase> {};

uint16_t g_modifiers = 0;

// The entry is registered as an output preview and its kind is then overwritten, so one start-up
// serves the different kinds. Whatever the plug-in answers, the count must be back at 0 after the
// pick.
TEST_P(PluginPicks, APickSendsTheKindsRequests) {
    const PickCase& c = GetParam();
    AI_Integrated_Plugin registration(ScriptedPlugin::entry);
    AI_plugin_instance* instance = Started(registration);
    instance->kind = c.kind;
    g_modifiers = c.modifiers;
    // Set after Started, so start-up itself runs with no modifier service installed.
    plugin_services().current_modifiers = [] { return g_modifiers; };
    if (c.failing) plugin.answers[c.failing] = ai_code("FAIL");
    AIPluginMessage message{};
    invoke_AIplugin_with_PCP(instance, &message);
    EXPECT_EQ(joined(plugin.seen), c.sent);
    EXPECT_EQ(instance->owner->lock_count, 0);
}

// A parameters request that fails suppresses the Go request, yet the unload is still sent. With
// Control down the About request takes the place of the kind's own requests, so no parameters are
// asked for.
INSTANTIATE_TEST_SUITE_P(
    ByKind, PluginPicks,
    ::testing::Values(
        PickCase{kEntryFloater, 0, nullptr,
                 "AI Reload Plug-in, Plugin Floater Menu Hit, AI Unload Plug-in"},
        PickCase{kEntryAcquire, 0, nullptr,
                 "AI Reload Plug-in, AI Get File Format Parameters, AI Go File Format, AI Unload "
                 "Plug-in"},
        PickCase{kEntryExport, 0, ai_selector::kGetFileFormatParameters,
                 "AI Reload Plug-in, AI Get File Format Parameters, AI Unload Plug-in"},
        PickCase{kEntryBrush, 0, nullptr,
                 "AI Reload Plug-in, AI Get Filter Parameters, AI Go Filter, AI Unload Plug-in"},
        PickCase{kEntryBrush, 0, ai_selector::kGetFilterParameters,
                 "AI Reload Plug-in, AI Get Filter Parameters, AI Unload Plug-in"},
        PickCase{kEntryAcquire, 0x1000, nullptr,
                 "AI Reload Plug-in, AI About Plug-in, AI Unload Plug-in"},
        PickCase{kEntryFloater, 0x1000, nullptr,
                 "AI Reload Plug-in, AI About Plug-in, AI Unload Plug-in"}),
    [](const ::testing::TestParamInfo<PickCase>& p) {
        // Test names must be unique and may hold just letters, digits and underscores. Kind alone
        // would repeat, as for the two brush cases, so the suffixes tell them apart, and the
        // selector passes through case_name because it contains spaces.
        const PickCase& c = p.param;
        std::string name = c.kind == kEntryFloater   ? "Floater"
                           : c.kind == kEntryAcquire ? "Acquire"
                           : c.kind == kEntryExport  ? "Export"
                           : c.kind == kEntryBrush   ? "Brush"
                                                     : "Kind" + std::to_string(c.kind);
        if (c.modifiers) name += "_WithControl";
        if (c.failing) name += "_Failing_" + case_name(c.failing);
        return name;
    });

// The bracket of file-format calls: an error is shown with the plug-in's name, a user stop and
// a success refresh the document instead.
std::vector<std::string> g_notes;
// Holds the argument of each refresh call, so its size also tells how many there were. These
// globals outlive a test, which is why the test clears them first.
std::vector<bool> g_refreshes;
int g_progress_ends = 0;

struct OutcomeCase {
    AIErr result;
    bool noted;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << "result " << c.result << (c.noted ? ", noted" : "");
}

class FileFormatOutcomes : public PluginHost, public ::testing::WithParamInterface<OutcomeCase> {};

// An acquire pick makes four requests: reload, parameters, Go and unload. On success or a user
// stop all four refresh, giving four values; on an error the Go request is noted instead, leaving
// three.
TEST_P(FileFormatOutcomes, ErrorsAreNotedAndTheRestRefreshes) {
    g_notes.clear();
    g_refreshes.clear();
    g_progress_ends = 0;
    plugin_services().note_alert = [](int32_t, const std::string& text) { g_notes.push_back(text); };
    plugin_services().refresh_document = [](bool acquire) {
        g_refreshes.push_back(acquire);
        return true;
    };
    plugin_services().end_progress = [] { ++g_progress_ends; };
    // Supplies just the one format string; other indexes give empty text. The host fills %s with
    // "built-in plug-in", the name it uses for this plug-in without a file.
    plugin_services().index_string = [](short list, short index) {
        return list == 400 && index == 110 ? std::string("The %s failed.") : std::string();
    };
    AI_Integrated_Plugin registration(ScriptedPlugin::entry);
    AI_plugin_instance* instance = Started(registration);
    instance->kind = kEntryAcquire;
    plugin.answers[ai_selector::kGoFileFormat] = GetParam().result;
    // Progress is switched on during the Go request alone. The end_progress set above leaves the
    // flag untouched, so a count of 1 also shows that the unload afterwards does not end it a
    // second time.
    plugin.during[ai_selector::kGoFileFormat] = [] { gProgressActive = 1; };
    AIPluginMessage message{};
    invoke_AIplugin_with_PCP(instance, &message);
    EXPECT_EQ(g_progress_ends, 1);
    // Every call of a file-format entry is bracketed: the reload, the parameters call and the
    // unload refresh as well.
    if (GetParam().noted) {
        EXPECT_EQ(g_notes, (std::vector<std::string>{"The built-in plug-in failed."}));
        EXPECT_EQ(g_refreshes, (std::vector<bool>{true, true, true}));
    } else {
        EXPECT_TRUE(g_notes.empty());
        EXPECT_EQ(g_refreshes, (std::vector<bool>{true, true, true, true}));
    }
}

INSTANTIATE_TEST_SUITE_P(Results, FileFormatOutcomes,
                         ::testing::Values(OutcomeCase{kNoErr, false},
                                           OutcomeCase{kUserStopErr, false},
                                           OutcomeCase{ai_code("!MEM"), true}),
                         [](const ::testing::TestParamInfo<OutcomeCase>& p) {
                             const AIErr r = p.param.result;
                             if (r == kNoErr) return std::string("Success");
                             std::string code;
                             // Takes the code apart from the high byte down, at shifts 24, 16, 8
                             // and 0, so ai_code("!MEM") yields its four characters in reading
                             // order. case_name then makes them fit for a test name.
                             for (int shift = 24; shift >= 0; shift -= 8)
                                 code += char((r >> shift) & 0xFF);
                             return case_name(code);
                         });

}  // namespace
