/*
 * Checks that a stop alert is written to a log file while alerts are switched off and shown as a
 * dialog while they are on, and that indexed strings are found in open resource files. The switch
 * and the log path belong to the whole program, so the fixture points the log into a temporary
 * folder and resets both after each of its tests. The last test answers an alert through a
 * scripted user, then reads the bounds left in the loaded template.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/shell/Alerts.h"
#include "core/files/FileTestSupport.h"
#include "core/resources/KVResourceFile.h"
#include "platform/core/ByteOrder.h"
#include "platform/testing/TempFolder.h"

namespace {

class AlertLog : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = tmp_ / "alert_log.txt";
        set_alert_log_path(path_);
    }
    void TearDown() override {
        set_no_alerts(false);
        set_alert_log_path("");
    }
    std::string contents() const { return ReadWholeFile(path_); }
    TestTempFolder tmp_;
    std::string path_;
};

}  // namespace

TEST_F(AlertLog, AlertsOffAreLoggedOneLineEach) {
    set_no_alerts(true);
    EXPECT_EQ(stop_alrt(540), 1);
    EXPECT_EQ(stop_alrt(6), 1);
    // Both alerts append to the same file, and each returns 1 with nobody there to press a button.
    EXPECT_EQ(contents(),
              "Alert: Alert number '540' was triggered.\nAlert: Alert number '6' was triggered.\n");
}

TEST_F(AlertLog, AlertsOnAreNotLogged) {
    set_no_alerts(false);
    EXPECT_EQ(stop_alrt(540), 2);  // no alert resource to show
    EXPECT_EQ(contents(), "");
}

TEST(Alerts, LogLivesBesideTheProgram) {
    const std::string path = alert_log_path();
    // The compared tail is 14 characters long, separator included, so a longer file name that
    // merely ends the same way fails.
    EXPECT_EQ(path.substr(path.size() - 14), "/alert_log.txt");
}

TEST(Alerts, IndexStringsComeFromTheOpenResourceFiles) {
    TKVResourceFile::InitCurrentRessourceFile();
    TestTempFolder tmp;
    const std::string path = tmp / "strings.rsrc";
    ASSERT_EQ(TKVResourceFile::Create(FileAt(path), FOUR_CHAR_CODE("KVRE"), FOUR_CHAR_CODE("rsrc"),
                                      false),
              kKVNoErr);
    {
        std::string list(2, '\0');
        WriteBigEndian16(list.data(), 2);
        // After the two-byte count come length-prefixed strings: 5 and "first", then 11 and
        // "second text". The length bytes are literals of their own because \x05 directly followed
        // by an f would be read as one longer hex escape.
        list += std::string("\x05") + "first" + "\x0B" + "second text";
        TKVResourceFile rf(FileAt(path), true, false);
        auto* r =
            new TKVResource(nullptr, list.size(), 502, FOUR_CHAR_CODE("STR#"), TKVString255(""));
        std::memcpy(r->GetData(), list.data(), list.size());
        ASSERT_EQ(rf.AddResource(r), kKVNoErr);
        r->ReleaseResource();
        ASSERT_EQ(rf.UpdateResFile(nullptr), kKVNoErr);
    }
    {
        TKVResourceFile rf(FileAt(path), false, false);
        Str255 out;
        GetIndexString(out, 502, 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 1), out[0]), "second text");
        // An entry found nowhere reads as its key between tildes.
        EXPECT_FALSE(GetIndexString(out, 502, 3));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 1), out[0]), "~502_3~");
        EXPECT_FALSE(GetIndexString(out, 503, 1));
    }
    TKVResourceFile::ShutDown();
}

#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ProgramResources.h"
#include "SourceTree.h"
#include "platform/ui/MacWindows.h"

TEST(Alerts, StopAlertsShowTheProgramsTemplateCentredOnTheScreen) {
    SetScreenSize(1024, 768, 22);
    ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
    DialogAnswerer answerer;
    answerer.PressButton(AskKind::Alert, 1);
    EXPECT_EQ(stop_alrt(6), 1);
    ASSERT_EQ(answerer.asked().size(), 1u);
    EXPECT_EQ(answerer.asked()[0].title, "stop alert 6");
    // The loaded template now holds the centred bounds: 400 × 110 on 1024 × 768.
    Handle tpl = GetResource(FOUR_CHAR_CODE("ALRT"), 6);
    ASSERT_NE(tpl, nullptr);
    const UInt8* b = reinterpret_cast<const UInt8*>(*tpl);
    // The bounds are stored as top, left, bottom, right: (768 - 110) / 2 = 329, (1024 - 400) / 2 =
    // 312 and 312 + 400 = 712. The menu bar's 22 is not taken off the height.
    EXPECT_EQ(short(ReadBigEndian16(b)), 329);
    EXPECT_EQ(short(ReadBigEndian16(b + 2)), 312);
    EXPECT_EQ(short(ReadBigEndian16(b + 6)), 712);
    CloseAllResFiles();
}
