/*
 * Checks the shell's command operations through the registry that command handlers use: one test
 * looks up each operation by name and exact function type, the other runs the two alert operations
 * and answers them. Both start from a cleared registry, so what they find comes from the install
 * call they make themselves. The registry, file command services and script handlers are shared by
 * the whole program, so both tests reset them at the end. The alert test also needs the program's
 * resources open before it asks anything.
 */
#include "app/hosts/ShellCommandOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeindex>

#include "app/workspace/PreferenceRecords.h"
#include "app/files/FileCommands.h"
#include "commands/legacy/LegacyOperations.h"
#include "scripts/registry/ScriptRegistry.h"
#include "SourceTree.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "platform/ui/MacWindows.h"

namespace {

// F is a plain function type such as void(short), and the lookup key is the type of a pointer to
// it, void (*)(short). A name registered under another signature gives null, so a missing name and
// a wrong type fail alike.
template <typename F>
bool installed_as(const char* name) {
    return legacy_operations::find(name, std::type_index(typeid(F*))) != nullptr;
}

// The command handlers find these by name and by exactly these types: an operation installed
// with other argument types would never run.
TEST(ShellCommandOperations, AreInstalledWithTheTypesTheHandlersCall) {
    legacy_operations::clear();
    install_shell_command_operations();
    EXPECT_TRUE(installed_as<void(short)>("do_file_new"));
    EXPECT_TRUE(installed_as<void()>("do_file_open"));
    EXPECT_TRUE(installed_as<void(short, bool)>("open_recent_document"));
    EXPECT_TRUE(installed_as<void(bool, bool, bool)>("do_file_save"));
    EXPECT_TRUE(installed_as<void()>("do_file_save_as"));
    EXPECT_TRUE(installed_as<void()>("do_iterative_save"));
    EXPECT_TRUE(installed_as<void(bool)>("do_file_revert"));
    EXPECT_TRUE(installed_as<void()>("do_file_place"));
    EXPECT_TRUE(installed_as<short(short)>("caution_alert"));
    EXPECT_TRUE(installed_as<short(short)>("stop_alert"));
    EXPECT_TRUE(installed_as<void(short, long, bool)>("update_fixed_dispatcher"));
    EXPECT_TRUE(installed_as<void(short, bool)>("update_void_dispatcher"));
    EXPECT_TRUE(installed_as<void(float)>("CBrushSizeCMDHelper::ChangeRadiusBy"));
    // The preference is changed after the install, so getting 2.5 back shows that the operation
    // reads it when called and keeps no copy from install time. The 1.0f passed in differs from
    // it, so the two cannot be confused. 2.5 is exact in binary, which makes the plain comparison
    // sound.
    const float step = prefs.brush_size_step;
    prefs.brush_size_step = 2.5f;
    EXPECT_EQ(query_operation("brush_size_step", 1.0f), 2.5f);
    prefs.brush_size_step = step;  // the brush size keys of later tests step by the default
    legacy_operations::clear();
    install_file_command_services(nullptr);
    clear_script_handlers();
}

// A command that asks before it goes on must be able to hear no: its alert has a second button,
// and that answer reaches the handler.
TEST(ShellCommandOperations, TheHandlersQuestionsCanBeDeclined) {
    SetScreenSize(1024, 768, 22);
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    legacy_operations::clear();
    install_shell_command_operations();
    struct Case {
        const char* operation;
        short id;
        const char* kind;
        const char* says;
    } cases[] = {{"caution_alert", 322, "caution alert 322", "Load the default library?"},
                 {"stop_alert", 81, "stop alert 81", "tracing paper is shown"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // Both answers are tried because an operation that returned 1 whatever was pressed would
        // pass the first round and fail only the second.
        for (short button : {short(1), short(2)}) {
            // A new answerer for each round keeps the record to this one alert, so the count below
            // must be exactly 1.
            DialogAnswerer answerer;
            answerer.PressButton(AskKind::Alert, button);
            // The 0 passed in matches neither button, so it cannot be mistaken for an answer.
            EXPECT_EQ(query_operation(c.operation, short(0), c.id), button);
            // This stops the test before the first entry is read from a record that may be empty.
            ASSERT_EQ(answerer.asked().size(), 1u);
            const Asked& a = answerer.asked()[0];
            EXPECT_EQ(a.title, c.kind);
            auto shows = [&](const std::string& text) {
                // The text may stand anywhere within any line, so the check does not depend on the
                // order in which the alert's items are listed.
                return std::any_of(a.lines.begin(), a.lines.end(), [&](const std::string& l) {
                    return l.find(text) != std::string::npos;
                });
            };
            // This ties the number to its meaning: button 2 is the one that says Cancel, so a
            // returned 2 is a refusal.
            EXPECT_TRUE(shows("2 button \"Cancel\""));
            EXPECT_TRUE(shows(c.says));
        }
    }
    legacy_operations::clear();
    install_file_command_services(nullptr);
    clear_script_handlers();
    CloseAllResFiles();
}

}  // namespace
