#include <gtest/gtest.h>

#include <string>

#include "app/dialogs/Alerts.h"
#include "app/hosts/ScriptShellServices.h"
#include "SourceTree.h"
#include "platform/resources/Resources.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ProgramResources.h"
#include "platform/testing/TempFolder.h"
#include "scripts/ScriptServices.h"

namespace {

// The scripts code's messages are shown as stop alerts: a scripting error that no string list
// holds in the scripts code's own words; a list entry that no source holds reads as empty.
TEST(ScriptShellServices, MessagesAreShownInTheirOwnWords) {
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    install_script_shell_services();
    DialogAnswerer answerer;
    answerer.PressButton(AskKind::Alert, 1).PressButton(AskKind::Alert, 1);
    script_services().error_scripting(12);
    script_services().error("session_get_bytes: bad token type");
    unsigned char name[256] = {5, 'x', 'x', 'x', 'x', 'x'};
    script_services().get_index_string(name, 22, 30000);
    EXPECT_EQ(name[0], 0);
    ASSERT_EQ(answerer.asked().size(), 2u);
    auto shows = [](const Asked& a, const std::string& text) {
        for (const std::string& l : a.lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(shows(answerer.asked()[0], script_error_text(12)));
    EXPECT_TRUE(shows(answerer.asked()[1], "session_get_bytes: bad token type"));
    install_script_services(nullptr);
    CloseAllResFiles();
}

}  // namespace
