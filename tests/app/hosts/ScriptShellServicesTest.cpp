#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/dialogs/Alerts.h"
#include "app/hosts/ScriptShellServices.h"
#include "SourceTree.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/PathLibrary.h"
#include "fileio/nozzles/NozzleFiles.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "scripts/ScriptServices.h"
#include "brushes/controls/WindDirection.h"
#include "materials/CurrentPattern.h"
#include "materials/FloatingItems.h"
#include "materials/ImagePortfolio.h"
#include "materials/PatternBodies.h"
#include "materials/PatternLibrary.h"
#include "materials/PortfolioFile.h"
#include "materials/PaperTexture.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/library/ScriptLibrary.h"
#include "scripts/sessions/RecordingSession.h"
#include "scripts/tokens/ScriptTokens.h"
#include "brushes/engine/ImageHoseState.h"
#include "editing/resample/MipServices.h"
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

// The tokens (number and flags) a full recording starts with, and the data of each.
struct Started {
    std::vector<std::pair<short, short>> tokens;
    std::vector<std::vector<UInt8>> data;
};
Started full_recording_start() {
    Started out;
    install_script_shell_services();
    TestTempFolder tmp;
    EXPECT_TRUE(open_session_file((tmp / "Scripts").c_str(), true));
    session_channel* c = start_recording_session(true);
    EXPECT_NE(c, nullptr);
    if (!c) return out;
    token_end(c);
    const short slot = c->slot;
    session_free(c);
    session_channel* in = session_init(1, slot, 1, nullptr);
    EXPECT_NE(in, nullptr);
    token_header h{};
    while (in && !session_get_bytes(in, reinterpret_cast<char*>(&h), 8, kElementHeader)) {
        out.tokens.emplace_back(h.token, h.flags);
        std::vector<UInt8> data(h.length > 8 ? size_t(h.length - 8) : 0);
        if (!data.empty() &&
            session_get_bytes(in, reinterpret_cast<char*>(data.data()), short(data.size()), kElementBytes))
            break;
        out.data.push_back(std::move(data));
    }
    if (in) {
        session_term(in);
        session_free(in);
    }
    terminate_scripts();
    install_script_services(nullptr);
    return out;
}

// A paper an earlier test of this program left current is set aside for the recording, and so
// are an image portfolio and a selection library an earlier test opened: the recording would
// carry them. The paper comes back and the program's resources close at the end.
struct MaterialsSetAside {
    Str63 paper;
    MaterialsSetAside() {
        std::memcpy(paper, cur_grain_name, sizeof paper);
        cur_grain_name[0] = 0;
        close_image_portfolio();
        close_path_library();
    }
    ~MaterialsSetAside() {
        CloseAllResFiles();
        std::memcpy(cur_grain_name, paper, sizeof paper);
    }
};

// A full recording starts from the state in its order: the tool, the painting switches and the
// wind behind the seeds, then the current and the background colour. (No brush library, no
// paper, no image portfolio and no selection library are open here: their tokens are left out.)
// A nozzle read from a file is recorded as its load, after the wind.
TEST(ScriptShellServices, AFullRecordingStartsFromTheStateInItsOrder) {
    const MaterialsSetAside aside;
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    const std::vector<std::pair<short, short>> want = {
        {263, 0}, {13, 0}, {11, 0}, {105, 0}, {kNewToolToken, 0}, {6, 127}, {kWindDirectionToken, 0},
        {7, 1}, {7, 0}};
    EXPECT_EQ(full_recording_start().tokens, want);
    // The nozzle file picked through the open dialog, described by its note.
    NozzleServices s;
    s.ask_path = [](const unsigned char*, bool) { return std::string("/nozzles/leaves.rif"); };
    s.read_image = [](const std::string& path, bool) -> canvas* {
        canvas* doc = make_picture(8, 16, TKVStringUTF8(path.c_str()), 0x00FFFFFF, false);
        if (!doc) return doc;
        doc->note = TKVStringUTF8("image hose 2 items (height 8, width 8)");
        doc->setFileName(TKVStringUTF8("leaves.rif"));
        return doc;
    };
    install_nozzle_services(&s);
    structured_clone_open();
    ASSERT_TRUE(nozzle_loaded_from_file());
    std::vector<std::pair<short, short>> with_nozzle = want;
    with_nozzle.insert(with_nozzle.begin() + 7, {kNozzleLoadToken, 0});
    const Started started = full_recording_start();
    EXPECT_EQ(started.tokens, with_nozzle);
    if (started.data.size() > 7) {
        const std::vector<UInt8> name = started.data[7];
        EXPECT_EQ(std::string(name.begin(), name.end()), std::string("\012leaves.rif", 11) + '\0');
    }
    ResetSCloneGlobals();
    install_nozzle_services(nullptr);
}

// A nozzle chosen from a library is recorded as that library's item; once the hose has no nozzle
// the library's last item is no part of the state and the recording names no nozzle.
TEST(ScriptShellServices, AFullRecordingNamesALibraryNozzleOnlyWhileOneIsLoaded) {
    const MaterialsSetAside aside;
    // A library nozzle carries mip levels, which the picture services free with it.
    InstallMipServices();
    struct MipsGone {
        ~MipsGone() { RemoveMipServices(); }
    } mips_gone;
    TestTempFolder tmp;
    const std::string app = tmp / "app", user = tmp / "user";
    const std::string library = app + "/Nozzles";
    std::filesystem::create_directories(app);
    ASSERT_TRUE(create_port_file(library, kPortNozzles));
    portfolio_port* port = open_port_file(library);
    ASSERT_TRUE(port);
    structured_clone_item_width = structured_clone_item_height = 8;
    structured_clone_rank_1_items = 2;
    structured_clone_rank_2_items = structured_clone_rank_3_items = 1;
    structured_clone_index_rank = 1;
    layer* item = make_picture_scrap(8, 16, 0xFF000000);
    ASSERT_TRUE(item);
    item->bounds = Rect{0, 0, 8, 16};
    Str255 name = "\006Leaves";
    attr_pointer at;
    save_floating_item(port, item, name, true, 0, 0, &at);
    close_port_file(port);
    dispose_picture_scrap(item);
    ASSERT_FALSE(at.null());
    ASSERT_TRUE(open_all_nozzle_libraries(app, user));
    ASSERT_TRUE(instantiate_nozzle(name, kNullAttr));
    ASSERT_TRUE(structured_clone_source);
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    auto names_nozzle = [] {
        for (const auto& t : full_recording_start().tokens)
            if (t.first == kNozzleChangeToken || t.first == kNozzleBodyToken || t.first == kNozzleLoadToken)
                return true;
        return false;
    };
    EXPECT_TRUE(names_nozzle());
    ResetSCloneGlobals();
    ASSERT_FALSE(structured_clone_source);
    EXPECT_FALSE(names_nozzle());
    dispose_current_pattern_and_nozzle();
    close_pattern_and_nozzle_libraries();
}

}  // namespace
