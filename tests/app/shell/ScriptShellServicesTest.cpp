#include <gtest/gtest.h>

#include <string>

#include "app/shell/Alerts.h"
#include "app/shell/ScriptShellServices.h"
#include "core/files/FileTestSupport.h"
#include "platform/testing/TempFolder.h"
#include "scripts/ScriptServices.h"

namespace {

// While alerts are off, the scripts code's messages go to the alert log: a scripting error that
// no string list holds is reported in the scripts code's own words, and a list entry that no
// source holds reads as empty.
TEST(ScriptShellServices, MessagesGoToTheLogInTheirOwnWords) {
    TestTempFolder tmp;
    const std::string log = tmp / "alert_log.txt";
    set_alert_log_path(log);
    set_no_alerts(true);
    install_script_shell_services();
    script_services().error_scripting(12);
    script_services().error("session_get_bytes: bad token type");
    unsigned char name[256] = {5, 'x', 'x', 'x', 'x', 'x'};
    script_services().get_index_string(name, 22, 30000);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(ReadWholeFile(log), std::string("Alert: ") + script_error_text(12) +
                                      "\nAlert: session_get_bytes: bad token type\n");
    install_script_services(nullptr);
    set_no_alerts(false);
    set_alert_log_path("");
}

}  // namespace
