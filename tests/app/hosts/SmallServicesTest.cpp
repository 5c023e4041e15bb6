/*
 * Checks a few small services against the program's global state: the tablet connection, the
 * special-key hook, the change_file script command and the question whether a selection can be
 * made again. The plain tests work directly on globals such as tablet and canvas::main_buffer and
 * set them back to null before they end, since later tests in the same process see them. The
 * script test goes through a fixture that opens three documents, installs the command's handler
 * before the script tables are built, and takes it all down afterwards.
 */
#include <memory>
#include <string>
#include <vector>

#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionRecords.h"
#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "window/document/DocumentCreation.h"
#include <gtest/gtest.h>

#include "app/hosts/SmallServices.h"
#include "core/tablet/KVTablet.h"

TEST(SmallServices, WithoutATabletServiceTheProgramGoesOn) {
    // A maker that returns null plays a machine without a tablet service: both globals must stay
    // unset, and close_wacom must cope with nothing to close.
    set_tablet_maker([](long, long) -> TKVTablet* { return nullptr; });
    EXPECT_FALSE(test_wacom());
    EXPECT_EQ(tablet, nullptr);
    EXPECT_FALSE(wacom_available);
    close_wacom();
    set_tablet_maker(nullptr);
    test_wacom();  // the core library's tablet: none is plugged in here, or one is
    EXPECT_NE(tablet, nullptr);
    EXPECT_EQ(wacom_available, tablet->HasTablet());
    close_wacom();
    EXPECT_EQ(tablet, nullptr);
    EXPECT_FALSE(wacom_available);
}

TEST(SmallServices, TheApplicationTakesNoSpecialKey) {
    EXPECT_FALSE(AppHandleSpecialKey(' ', true, false, false, false));
}

namespace {
// Three open documents; the middle one is current.
class ChangeFile : public ScriptLibraryFile {
protected:
    void SetUp() override {
        ScriptLibraryFile::SetUp();
        // Two names differ only in case, so a lookup that ignored case could settle on "Sky" and
        // miss docs[1].
        for (const char* name : {"Sky", "sky", "Sea"}) {
            docs.push_back(std::make_unique<canvas>());
            docs.back()->setFileName(TKVStringUTF8(name));
            buffers.push_back(docs.back().get());
        }
        canvas::main_buffer = docs[1].get();
        clear_script_handlers();
        install_change_file_script();
        ASSERT_TRUE(initialize_scripts());
        ASSERT_TRUE(init_parsing());
    }
    void TearDown() override {
        // The bare pointers go before docs destroys the canvases they point to.
        canvas::main_buffer = nullptr;
        buffers.clear();
        docs.clear();
        clear_script_handlers();
        terminate_script_tables();
        ScriptLibraryFile::TearDown();
    }
    std::vector<std::unique_ptr<canvas>> docs;
};
}  // namespace

TEST_F(ChangeFile, TheCommandReadsWritesAndPlaysByExactNameRecordingItselfAgain) {
    EXPECT_EQ(round_trip_script_line(proc_change_file, kChangeFileToken, "change_file \"Sea\""),
              "change_file \"Sea\"\n");
    // A word after the quoted name makes the whole line refused.
    EXPECT_EQ(round_trip_script_line(proc_change_file, kChangeFileToken, "change_file \"Sea\" x"),
              "(refused)");
    for (const char* name : {"sky", "Nowhere"}) {
        SCOPED_TRACE(name);
        const short played = record_pascal_token(kChangeFileToken, name);
        // A recording in progress receives the command as it plays.
        session_channel* recording = token_start(0, 1);
        recording->flags |= kChannelReceivesBroadcast;
        EXPECT_EQ(replay_script_token(proc_change_file, kChangeFileToken, played, kScriptPlay), "");
        token_end(recording);
        // The id is copied out before the channel is freed; the recorded token is then turned into
        // text by that id.
        const short recorded = recording->first_id;
        session_free(recording);
        EXPECT_EQ(replay_script_token(proc_change_file, kChangeFileToken, recorded,
                                      kScriptTokenToText),
                  "change_file \"" + std::string(name) + "\"\n");
    }
    // "sky" made the second document current; no document of the other name changed nothing.
    EXPECT_EQ(canvas::main_buffer, docs[1].get());
    EXPECT_EQ(replay_script_token(proc_change_file, kChangeFileToken,
                                  record_pascal_token(kChangeFileToken, "Sea"), kScriptPlay), "");
    EXPECT_EQ(canvas::main_buffer, docs[2].get());
}

TEST(SmallServices, ReselectNeedsALastSelectionThatIsNotBlocked) {
    EXPECT_FALSE(can_reselect());  // no document
    canvas doc;
    canvas::main_buffer = &doc;
    EXPECT_FALSE(can_reselect());  // nothing to select again
    doc.path_flag = 1;
    EXPECT_TRUE(can_reselect());
    // Cleared so that the next yes can come only from the queued frisket.
    doc.path_flag = 0;
    auto* path = new frisket;
    insqueue(&doc.friskets, &path->link);
    EXPECT_TRUE(can_reselect());
    doc.no_reselect = 1;
    EXPECT_FALSE(can_reselect());
    doc.no_reselect = 0;
    // A saved selection answers for itself: an empty one cannot be selected again.
    doc.frisket_backup_record = new frisket_backup;
    EXPECT_FALSE(can_reselect());
    auto* saved = new frisket;
    insqueue(&doc.frisket_backup_record->friskets, &saved->link);
    EXPECT_TRUE(can_reselect());
    free_frisket_queue(&doc.friskets);
    delete doc.frisket_backup_record;
    doc.frisket_backup_record = nullptr;
    // doc lives on this test's stack, so the global must let go of it before the test returns.
    canvas::main_buffer = nullptr;
}
