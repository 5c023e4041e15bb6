// The New Image dialog over the program's resources, its remembered values in a settings file of
// its own: the size summary's limits and units, the resolution units, and what the next opening
// offers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "SourceTree.h"
#include "app/contents/ContentsManager.h"
#include "app/resources/ResourceFlippers.h"
#include "app/workspace/NewPictureDialog.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/workspace/SettingsFile.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ProgramResources.h"
#include "tests/support/platform/TempFolder.h"
#include "tests/support/platform/WindowTesting.h"
#include "platform/ui/WindowsInternal.h"

namespace {

// Item numbers in the dialog, used both to script answers and to look up the lines it showed.
constexpr short kWidth = 3, kHeight = 4, kResolution = 5, kResolutionUnit = 8, kMovie = 13,
                kFrames = 14, kSummary = 18;

class NewImage : public ::testing::Test {
protected:
    void SetUp() override {
        WMResetForTests();
        SetScreenSize(1024, 768, 22);
        // Installed before any resource file is opened, because records change byte order through
        // the flippers as they are read and written.
        InstallFlippers();
        ContentsManager::GetInstance().SetUserFolder(user_ / "Lumivar");
        ASSERT_NE(OpenProgramResourcesForTest(ProgramResourcesPath()), kResFileNotOpened);
        prefs = default_prefs_record();
        // Unit 1 shows sizes in pixels; a test that wants inches sets 2 itself before opening the
        // dialog.
        prefs.units = 1;
    }
    void TearDown() override {
        CloseAllResFiles();
        ContentsManager::GetInstance().SetUserFolder("");
        prefs = default_prefs_record();
        WMResetForTests();
    }
    // Starts with the caller's values, which new_picture_size takes by pointer. A cancelled run
    // must leave them as they are, so 810 still in width shows that nothing was written.
    struct Result {
        bool accepted = false;
        SInt16 width = 810, height = 500, wu = 1, hu = 1, ru = 1, frames = 1;
        double dpi = 72.0;
        UInt32 paper = 0xFFFFFFFF;
        bool movie = false;
        std::vector<std::string> shown;  // the dialog's items as it opened
    };
    // One run answered by the script.
    static Result Run(DialogAnswerer& answers) {
        Result r;
        TKVStringUTF8 name;
        r.accepted = new_picture_size(&r.width, &r.height, &r.dpi, &r.wu, &r.hu, &r.ru, &r.paper,
                                      &r.movie, &r.frames, name);
        // The script must fit exactly: an answer that failed, or one still pending, means the
        // dialog asked something other than the test expected.
        EXPECT_TRUE(answers.failures().empty()) << (answers.failures().empty() ? "" : answers.failures()[0]);
        EXPECT_EQ(answers.pending(), 0u);
        // Keeps the lines of the first dialog asked, so a dialog asked again after a refused OK
        // does not replace what the opening showed.
        for (const Asked& q : answers.asked())
            if (q.kind == AskKind::Dialog && r.shown.empty()) r.shown = q.lines;
        return r;
    }
    // Returns the whole line, number included, or an empty string when the item was not shown. The
    // space in the prefix keeps item 1 from matching items 13 or 18.
    static std::string Item(const Result& r, short item) {
        const std::string prefix = std::to_string(item) + " ";
        for (const std::string& line : r.shown)
            if (line.compare(0, prefix.size(), prefix) == 0) return line;
        return "";
    }
    TestTempFolder user_;
};

// Resolution is held per inch, so a value per cm is multiplied by 2.54: 72 per cm is 182.88, and
// 254 per inch is 100 per cm.
TEST(NewImageSummary, ResolutionConvertersAtTheirUnits) {
    EXPECT_DOUBLE_EQ(dpi_to_dpu(72.0), 72.0);
    EXPECT_DOUBLE_EQ(dpu_to_dpi(300.0), 300.0);
    EXPECT_DOUBLE_EQ(dpcm_to_dpu(72.0), 182.88);
    EXPECT_DOUBLE_EQ(dpu_to_dpcm(254.0), 100.0);
    EXPECT_DOUBLE_EQ(shown_resolution_to_dpu(72.0, 1), 72.0);
    EXPECT_DOUBLE_EQ(shown_resolution_to_dpu(72.0, 2), 182.88);
    EXPECT_DOUBLE_EQ(dpu_to_shown_resolution(182.88, 2), 72.0);
    EXPECT_DOUBLE_EQ(dpu_to_shown_resolution(182.88, 7), 72.0);  // any unit but 1 is per cm
}

TEST_F(NewImage, TheSummaryLimitsAndItsMemoryUnits) {
    struct Case {
        double w, h;
        bool ok;
        const char* size;
    };
    // The sizes fit four bytes a pixel: 511 x 512 is 1,046,528 bytes, exactly 1022K, while 512 x
    // 512 reaches 1,048,576 and turns to MB. The 4 bytes of a single pixel still show as 1K, not
    // zero. NaN compares false with every limit, so a check that only looks for values too small
    // or too large would let it through.
    for (const Case& c : {Case{16382, 16382, true, "1024MB"}, Case{16383, 10, false, ""},
                          Case{10, 16383, false, ""}, Case{0.99, 10, false, ""},
                          Case{1, 1, true, "1K"}, Case{511, 512, true, "1022K"},
                          Case{512, 512, true, "1MB"}, Case{810, 500, true, "2MB"},
                          Case{NAN, 10, false, ""}}) {
        std::string title;
        EXPECT_EQ(new_picture_summary(c.w, c.h, &title), c.ok) << c.w << " x " << c.h;
        // A refused size still sets the title, to the label with no figure after it.
        EXPECT_EQ(title, std::string("Memory needed: ") + c.size) << c.w << " x " << c.h;
    }
    // A movie's line counts every frame.
    std::string title;
    // Frames are multiplied in before rounding: 810 x 500 x 4 x 3 is 4,860,000 bytes, shown as
    // 5MB, where three times the rounded 2MB would give 6MB.
    EXPECT_TRUE(new_picture_summary(810, 500, &title, 3));
    EXPECT_EQ(title, "Memory needed: 5MB");
    // The largest frame count an SInt16 holds gives 33,553,408 bytes, just 1024 short of 32MB.
    EXPECT_TRUE(new_picture_summary(16, 16, &title, 32767));
    EXPECT_EQ(title, "Memory needed: 32MB");
}

// A movie opens with its frames counted in the memory line.
TEST_F(NewImage, AMoviesMemoryLineCountsItsFrames) {
    DialogAnswerer answers;
    answers.PressButton(AskKind::Dialog, 2);
    Result r;
    // Run starts from a default Result, which is no movie, so this test calls new_picture_size
    // itself.
    r.movie = true;
    r.frames = 3;
    TKVStringUTF8 name;
    new_picture_size(&r.width, &r.height, &r.dpi, &r.wu, &r.hu, &r.ru, &r.paper, &r.movie, &r.frames, name);
    ASSERT_EQ(answers.asked().size(), 1u);
    bool found = false;
    for (const std::string& line : answers.asked()[0].lines)
        if (line.find("Memory needed") != std::string::npos) {
            found = true;
            EXPECT_NE(line.find("Memory needed: 5MB"), std::string::npos) << line;
        }
    EXPECT_TRUE(found);
}

TEST_F(NewImage, FirstOpeningShowsTheCallersValuesAndOKKeepsTheUnroundedSize) {
    DialogAnswerer answers;
    // Types into the three fields, then presses item 1, which is OK; item 2 cancels.
    answers.Then(TypedAnswer({{kWidth, "100.4"}, {kHeight, "50"}, {kResolution, "72"}}, 1));
    const Result r = Run(answers);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.width, 100);
    EXPECT_EQ(r.height, 50);
    EXPECT_DOUBLE_EQ(r.dpi, 72.0);
    // No record is stored yet, so the dialog opened with the values passed in.
    EXPECT_EQ(Item(r, kWidth), "3 edit text \"810\"");
    EXPECT_EQ(Item(r, kHeight), "4 edit text \"500\"");
    EXPECT_EQ(Item(r, kResolution), "5 edit text \"72.0\"");
    new_picture_parms kept;
    ASSERT_TRUE(read_new_picture_parms(&kept));
    // The caller gets whole pixels, but the record keeps the fraction, to within 1/65536.
    EXPECT_NEAR(kept.width, 100.4, 1.0 / 65536);
    EXPECT_EQ(kept.resolution_unit, 1);

    // The next opening offers them in the preferences' unit: pixels, then inches.
    for (const auto& [unit, shown] : {std::pair<short, const char*>{1, "3 edit text \"100\""},
                                      std::pair<short, const char*>{2, "3 edit text \"1.394\""}}) {
        // In inches the kept width is 100.4 / 72 = 1.394; the rounded 100 would show 1.389, so
        // this also proves that the fraction survived.
        prefs.units = unit;
        DialogAnswerer again;
        again.PressButton(AskKind::Dialog, 2);
        const Result next = Run(again);
        EXPECT_FALSE(next.accepted);
        EXPECT_EQ(Item(next, kWidth), shown);
        EXPECT_EQ(next.width, 810);  // cancelled: nothing changed
    }
}

TEST_F(NewImage, TheResolutionUnitKeepsItsNumberAndTheWidthInInchesFollows) {
    prefs.units = 2;  // inches
    DialogAnswerer answers;
    // Pressing the unit item opens a pop-up that the next scripted answer picks from, so the two
    // answers must stay in this order.
    answers.Then(TypedAnswer({{kWidth, "1"}, {kHeight, "1"}, {kResolution, "72"}}, 1, {kResolutionUnit}))
        .PickPopUpItem({"pixels per cm"});
    const Result r = Run(answers);
    ASSERT_TRUE(r.accepted);
    // The typed 72 now counts per cm, giving 72 x 2.54 = 182.88 per inch, and one inch at that
    // resolution rounds to 183 pixels.
    EXPECT_NEAR(r.dpi, 182.88, 1e-9);
    EXPECT_EQ(r.ru, 2);
    EXPECT_EQ(r.width, 183);
    EXPECT_EQ(r.wu, 2);
    new_picture_parms kept;
    ASSERT_TRUE(read_new_picture_parms(&kept));
    EXPECT_EQ(kept.resolution_unit, 2);
    EXPECT_NEAR(kept.resolution, 182.88, 1.0 / 65536);
}

TEST_F(NewImage, OKIsNoAnswerOutsideThePixelLimitsAndAMovieTakesItsFrames) {
    DialogAnswerer answers;
    // One pixel over the limit, OK leaves the dialog open, so the script needs a second answer to
    // cancel it.
    answers.Then(TypedAnswer({{kWidth, "16383"}}, 1)).PressButton(AskKind::Dialog, 2);
    EXPECT_FALSE(Run(answers).accepted);
    // The refused size was not remembered either. Passing null only asks whether a usable record
    // exists.
    EXPECT_FALSE(read_new_picture_parms(nullptr));

    DialogAnswerer movie;
    // 16382 is the largest width accepted; the movie item is pressed as well, so that the frame
    // count applies.
    movie.Then(TypedAnswer({{kWidth, "16382"}, {kHeight, "1"}, {kFrames, "12"}}, 1, {kMovie}));
    const Result r = Run(movie);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.width, 16382);
    EXPECT_TRUE(r.movie);
    EXPECT_EQ(r.frames, 12);
}

TEST_F(NewImage, ARememberedRecordOfAnotherSizeIsNeitherReadNorKept) {
    short previous = 0;
    const short file = open_settings_file(true, &previous);
    ASSERT_NE(file, -1);
    Handle h = NewHandle(10);
    // Filled with a nonzero byte, so that any part of the record taken up by mistake would show in
    // the dialog's values.
    std::memset(*h, 0x7F, 10);
    AddResource(h, kNewPictureParmsType, 0, reinterpret_cast<const unsigned char*>("\0"));
    // The record has to be in the file before it is closed, as the read below opens the settings
    // again.
    UpdateResFile(file);
    close_settings_file(file, previous);
    EXPECT_FALSE(read_new_picture_parms(nullptr));

    DialogAnswerer answers;
    // OK with nothing typed accepts the caller's values and replaces the odd record with a full
    // one, which the read below can then use.
    answers.Then(TypedAnswer({}, 1));
    const Result r = Run(answers);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(Item(r, kWidth), "3 edit text \"810\"");
    EXPECT_EQ(r.width, 810);
    new_picture_parms kept;
    ASSERT_TRUE(read_new_picture_parms(&kept));
    EXPECT_NEAR(kept.width, 810.0, 1e-9);
    EXPECT_NE(Item(r, kSummary), "");
}

}  // namespace
