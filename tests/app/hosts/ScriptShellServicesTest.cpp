#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/dialogs/Alerts.h"
#include "app/hosts/ScriptShellServices.h"
#include "SourceTree.h"
#include "editing/selection/PathLibrary.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "scripts/ScriptServices.h"
#include "brushes/controls/WindDirection.h"
#include "materials/ImagePortfolio.h"
#include "materials/PaperTexture.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tools/selector/ToolSelection.h"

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

// A full recording starts from the state in its order: the tool, the painting switches and the
// wind behind the seeds, then the current and the background colour. (No brush library, no
// paper, no image portfolio and no selection library are open here: their tokens are left out.)
TEST(ScriptShellServices, AFullRecordingStartsFromTheStateInItsOrder) {
    // A paper an earlier test of this program left current is set aside for the recording.
    Str63 paper;
    std::memcpy(paper, cur_grain_name, sizeof paper);
    cur_grain_name[0] = 0;
    // So are an image portfolio and a selection library an earlier test opened: the recording
    // would carry them.
    close_image_portfolio();
    close_path_library();
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    install_script_shell_services();
    TestTempFolder tmp;
    ASSERT_TRUE(open_session_file((tmp / "Scripts").c_str(), true));
    session_channel* c = start_recording_session(true);
    ASSERT_NE(c, nullptr);
    token_end(c);
    const short slot = c->slot;
    session_free(c);
    std::vector<std::pair<short, short>> tokens;
    session_channel* in = session_init(1, slot, 1, nullptr);
    ASSERT_NE(in, nullptr);
    token_header h{};
    while (!session_get_bytes(in, reinterpret_cast<char*>(&h), 8, kElementHeader)) {
        tokens.emplace_back(h.token, h.flags);
        if (h.length > 8 && session_get_bytes(in, nullptr, short(h.length - 8), kElementBytes)) break;
    }
    session_term(in);
    session_free(in);
    const std::vector<std::pair<short, short>> want = {
        {263, 0}, {13, 0}, {11, 0}, {105, 0}, {kNewToolToken, 0}, {6, 127}, {kWindDirectionToken, 0},
        {7, 1}, {7, 0}};
    EXPECT_EQ(tokens, want);
    terminate_scripts();
    install_script_services(nullptr);
    CloseAllResFiles();
    std::memcpy(cur_grain_name, paper, sizeof paper);
}

}  // namespace
