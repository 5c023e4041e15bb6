/*
 * Runs the open, save and choose-folder dialogs with scripted answers in place of a user, then
 * checks what each dialog object holds afterwards. FileDialogs prepares a temporary folder, a rule
 * from extension to type and the string tables that the dialogs read; SaveGroups adds pop-ups
 * bound by name to data sources. A DialogAnswerer has to exist before doModal is called, since it
 * supplies the answer and keeps what was asked and what went wrong. Accepted dialogs take over the
 * chosen name, place or type, and cancelled ones keep what they had.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "core/KVCharacters.h"
#include "framework/FrameworkServices.h"
#include "framework/mac/FileDialog.h"
#include "framework/mac/TextMetrics.h"
#include "framework/strings/StringTable.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/TempFolder.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

constexpr UInt32 kJPEG = FOUR_CHAR_CODE("JPEG"), kTIFF = FOUR_CHAR_CODE("TIFF");

// The string tables are keyed by the type code as a signed decimal number: kJPEG is 0x4A504547, so
// its key is "1246774599". A code with its top bit set would give a negative key.
std::wstring key_of(UInt32 type) { return std::to_wstring(int32_t(type)); }

// A folder of a JPEG and a TIFF picture by extension, a text and a folder; the program's
// extensions and the string tables' names of the two types.
class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"photo.jpg", "scan.tif", "notes.txt"}) {
            FILE* f = std::fopen((folder_.path() + "/" + name).c_str(), "w");
            std::fputs("x", f);
            std::fclose(f);
        }
        ::mkdir((folder_.path() + "/sub").c_str(), 0700);
        FrameworkServices s{};
        s.file_type_of_name = [](const std::string& name) -> UInt32 {
            // Only the text after the last dot counts, compared exactly and in lower case.
            // "notes.txt" gives 0, as does a name without a dot, and 0 stands for no known type.
            const size_t dot = name.rfind('.');
            const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
            return ext == "jpg" ? kJPEG : ext == "tif" ? kTIFF : 0;
        };
        install_framework_services(&s);
        String::Table& t = String::Table::instance();
        // Several extensions are parted by a bar. The first is the one a saved file gets, as
        // getTypeExtensions shows below with ".jpg" and ".tif".
        t.setString(L"NTS File Type Extension", key_of(kJPEG), L"jpg|jpeg", 0);
        t.setString(L"NTS File Type Extension", key_of(kTIFF), L"tif|tiff", 1);
        t.setString(L"File Type Names", key_of(kJPEG), L"JPEG picture", 0);
        t.setString(L"File Type Names", key_of(kTIFF), L"TIFF picture", 1);
    }
    void TearDown() override {
        // The table and the services are shared by the whole process, so they are emptied here to
        // keep these entries out of later tests.
        String::Table::instance().clear();
        install_framework_services(nullptr);
    }
    std::string path(const char* name) const { return folder_.path() + "/" + name; }
    // Ends in a slash because the dialogs' getLocation answers folders that way.
    std::wstring folder() const { return mb_to_w(folder_.path() + "/"); }

    TestTempFolder folder_;
};

}  // namespace

TEST_F(FileDialogs, OpenListsFoldersAndFilesOfTheTypesTheirExtensionsStandFor) {
    const std::vector<UInt32> types{kJPEG, kTIFF};
    EXPECT_TRUE(FileOpenDialog::shows(types, 0, "photo.jpg"));
    // A file's own type is enough: "scan" has no extension, yet its type is in the list. With type
    // 0 the extension decides, and an empty list of types shows nothing.
    EXPECT_TRUE(FileOpenDialog::shows(types, kTIFF, "scan"));
    EXPECT_FALSE(FileOpenDialog::shows(types, 0, "notes.txt"));
    EXPECT_FALSE(FileOpenDialog::shows({}, kJPEG, "photo.jpg"));

    FileOpenDialog open;
    open.addType(kJPEG);
    open.addType(kTIFF);
    open.setDefault(kJPEG);
    {
        DialogAnswerer answers;
        answers.OpenFiles({path("notes.txt")});
        // The answer names a file that the type list leaves out, so the dialog ends without a
        // result and the answerer notes a failure. The same dialog object is then used again with
        // a TIFF.
        EXPECT_FALSE(open.doModal(nullptr));
        ASSERT_EQ(answers.failures().size(), 1u);
        EXPECT_NE(answers.failures()[0].find("is not a file the dialog shows"), std::string::npos);
    }
    {
        DialogAnswerer answers;
        answers.OpenFiles({path("scan.tif")});
        ASSERT_TRUE(open.doModal(nullptr));
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_EQ(open.getFileName(), L"scan.tif");
    EXPECT_EQ(open.getLocation(), folder());
    // Opening a TIFF leaves the default type at JPEG, whereas the save dialog below moves its
    // default to the type picked.
    EXPECT_EQ(open.getDefault(), kJPEG);
}

TEST_F(FileDialogs, SaveRewritesTheExtensionWhenAnotherTypeIsPicked) {
    EXPECT_EQ(FileSaveDialog::rewriteExtension(L"picture.jpg", L".jpg", L".tif"), L"picture.tif");
    EXPECT_EQ(FileSaveDialog::rewriteExtension(L"picture", L".jpg", L".tif"), L"picture.tif");
    // Only an extension at the very end is replaced. Here ".jpg" sits in the middle, so the new
    // one is appended after ".png".
    EXPECT_EQ(FileSaveDialog::rewriteExtension(L"a.jpg.png", L".jpg", L".tif"), L"a.jpg.png.tif");

    FileSaveDialog save;
    save.addType(kJPEG);
    save.addType(kTIFF);
    save.setDefault(kJPEG);
    save.setFileName(L"picture.jpg");
    save.setTitle(L"Save the picture");
    {
        DialogAnswerer answers;
        // The type is counted from 0 in the order of addType, so 1 picks TIFF. That is why
        // "picture.jpg" comes back as "picture.tif" with TIFF as the new default.
        answers.SaveAsType(1, folder_.path());
        ASSERT_TRUE(save.doModal(nullptr));
        EXPECT_TRUE(answers.failures().empty());
        ASSERT_EQ(answers.asked().size(), 1u);
        const auto& lines = answers.asked()[0].lines;
        // The pop-up shows the names from the "File Type Names" table, not the extensions or the
        // codes.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "pop-up JPEG picture | TIFF picture"),
                  lines.end());
    }
    EXPECT_EQ(save.getTypeExtensions(), (std::vector<std::wstring>{L".jpg", L".tif"}));
    EXPECT_EQ(save.getFileName(), L"picture.tif");
    EXPECT_EQ(save.getLocation(), folder());
    EXPECT_EQ(save.getDefault(), kTIFF);

    // Cancelled, it changes nothing.
    FileSaveDialog other;
    other.addType(kJPEG);
    other.setDefault(kJPEG);
    other.setFileName(L"kept.jpg");
    // A folder that the test never makes: after a cancel the location has to come back exactly as
    // it was set.
    other.setLocation(L"/nowhere/");
    DialogAnswerer answers;
    answers.Cancel(AskKind::PutFile);
    EXPECT_FALSE(other.doModal(nullptr));
    EXPECT_EQ(other.getFileName(), L"kept.jpg");
    EXPECT_EQ(other.getLocation(), L"/nowhere/");
    EXPECT_EQ(other.getDefault(), kJPEG);
}

TEST_F(FileDialogs, ChooseFolderAnswersAFolderAndACancelIsNoResult) {
    DataSource<std::wstring> where{L""};
    ChooseFolderDialog choose;
    // An accepted choice is written to this source as well as kept in the dialog, so both must
    // give the same folder.
    choose.setLocationDataSource(&where);
    {
        DialogAnswerer answers;
        answers.ChooseFolder(path("sub"));
        ASSERT_TRUE(choose.doModal(nullptr));
        EXPECT_TRUE(answers.failures().empty());
    }
    // The answer was given without a closing slash and the dialog added one.
    EXPECT_EQ(choose.getLocation(), mb_to_w(path("sub") + "/"));
    EXPECT_EQ(where.getValue(), choose.getLocation());
    ChooseFolderDialog cancelled;
    DialogAnswerer answers;
    answers.Cancel(AskKind::ChooseFolder);
    EXPECT_FALSE(cancelled.doModal(nullptr));
    EXPECT_EQ(cancelled.getLocation(), L"");
}

namespace {

// A save dialog for JPEG and TIFF with a quality pop-up for JPEG and a compression pop-up for
// TIFF, each bound to a short source.
class SaveGroups : public FileDialogs {
protected:
    void SetUp() override {
        // The base goes first, as it installs the services and the type names that the dialog is
        // built on.
        FileDialogs::SetUp();
        String::Table& t = String::Table::instance();
        // Starts above the ids 0 and 1 that the base used, and runs to 14 over the two tables.
        int id = 10;
        for (const wchar_t* key : {L"High", L"Medium", L"Low"}) t.setString(L"Quality", key, key, id++);
        for (const wchar_t* key : {L"None", L"LZW"}) t.setString(L"Compression", key, key, id++);
        save.addType(kJPEG);
        save.addType(kTIFF);
        save.setDefault(kJPEG);
        save.setFileName(L"picture.jpg");
        EXPECT_TRUE(save.addCustomControl(FileSaveDialog::kPopupMenu, quality_items, kJPEG));
        EXPECT_TRUE(save.addCustomControl(FileSaveDialog::kPopupMenu, compression_items, kTIFF));
    }
    static bool shows(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // The entry for 3 follows a gap: it is never read.
    const std::map<std::string, std::string> quality_items{{"item_0", "Quality|High"},
                                                           {"item_1", "Quality|Medium"},
                                                           {"item_2", "Quality|Low"},
                                                           {"item_4", "Quality|None"},
                                                           {"data-source", "test.save.quality"}};
    const std::map<std::string, std::string> compression_items{
        {"item_0", "Compression|None"}, {"item_1", "Compression|LZW"}, {"data-source", "test.save.compression"}};
    // A source holds the entry's index from 0, so 2 is "Low" and the compression's 1 is "LZW".
    // Both sources are declared before the dialog and are therefore destroyed after it.
    DataSource<short> quality{"test.save.quality", 2, false};
    DataSource<short> compression{"test.save.compression", 1, false};
    FileSaveDialog save;
};

}  // namespace

// Each group shows its source's entry and takes picks only while its type is the one picked;
// the save writes the choice of the type it is made with, a cancel nothing.
TEST_F(SaveGroups, EachGroupTakesPicksWhileItsTypeIsPickedAndTheSaveWritesItsChoice) {
    struct Case {
        short type;
        // Each pick is a custom item and an entry, both counted from 1, while type counts from 0.
        // In the first case {1, 1} picks "High", so quality becomes 0 and compression keeps its 1;
        // in the second {2, 1} picks "None" and only compression changes.
        std::vector<std::pair<short, short>> picks;
        bool cancel;
        bool saved;
        short quality, compression;
    } cases[] = {
        {0, {{1, 1}}, false, true, 0, 1},
        {1, {{2, 1}}, false, true, 2, 0},
        {1, {{1, 1}}, false, false, 2, 1},  // the quality pop-up takes no picks for TIFF
        {0, {{1, 2}}, true, false, 2, 1},
    };
    for (const Case& c : cases) {
        // A save changes the sources and the default type, so each case puts them back first.
        // Otherwise the results would depend on the order of the cases.
        quality = 2;
        compression = 1;
        save.setDefault(kJPEG);
        DialogAnswerer answers;
        if (c.cancel) {
            // Built by hand so that the answer carries picks and a cancel together: the picks are
            // made, yet the sources must still hold 2 and 1 afterwards.
            Answer a;
            a.kind = AskKind::PutFile;
            a.customPicks = c.picks;
            a.cancel = true;
            answers.Then(a);
        } else {
            answers.SaveAsType(c.type, folder_.path(), c.picks);
        }
        EXPECT_EQ(save.doModal(nullptr), c.saved) << c.type;
        EXPECT_EQ(quality.getValue(), c.quality) << c.type;
        EXPECT_EQ(compression.getValue(), c.compression) << c.type;
        // Both a save and a cancel are proper ends. Only the third case, with its refused pick,
        // leaves a failure.
        EXPECT_EQ(answers.failures().empty(), c.saved || c.cancel) << c.type;
        ASSERT_EQ(answers.asked().size(), 1u);
        if (!c.saved && !c.cancel)
            EXPECT_EQ(answers.asked()[0].outcome, "unanswered: custom item 1 has no entry 1 to pick");
        // Shown as the run starts: the JPEG group's pop-up at its source's third entry.
        const auto& lines = answers.asked()[0].lines;
        // The number in brackets counts from 1, so the source's 2 shows as (3). The second group
        // is disabled even in the cases that save as TIFF, because these lines are taken before
        // the type is changed from JPEG.
        EXPECT_TRUE(shows(lines, "custom 1 pop-up \"High | Medium | Low\" (3) at 5 0 25 150")) << c.type;
        EXPECT_TRUE(shows(lines, "custom 2 pop-up \"None | LZW\" (2) (disabled) at 5 0 25 150")) << c.type;
    }
}

// A pop-up is widened about its middle for its longest entry; one whose source is missing or
// of another type shows its first entry and writes nothing.
TEST_F(SaveGroups, APopupIsWidenedForItsLongestEntryAndWithoutAShortSourceWritesNothing) {
    const std::wstring longest = L"Progressive, optimised for the smallest file";
    String::Table::instance().setString(L"Quality", L"Long", longest, 20);
    // The name matches the pop-up's data source but the value is a string, not a short. The pick
    // of the second entry must therefore leave "kept" alone.
    DataSource<std::wstring> text{"test.save.text", L"kept", false};
    const std::map<std::string, std::string> unbound{{"item_0", "Quality|High"}, {"item_1", "Quality|Long"},
                                                     {"data-source", "test.save.text"}};
    FileSaveDialog other;
    other.addType(kJPEG);
    other.setDefault(kJPEG);
    other.setFileName(L"picture.jpg");
    other.addCustomControl(FileSaveDialog::kPopupMenu, unbound, kJPEG);
    DialogAnswerer answers;
    answers.SaveAsType(0, folder_.path(), {{1, 2}});
    ASSERT_TRUE(other.doModal(nullptr));
    EXPECT_TRUE(answers.failures().empty());
    EXPECT_EQ(text.getValue(), L"kept");
    // The measured text plus 30 percent, in whole numbers. A text 200 wide needs 260, which is 110
    // more than the usual 150, so each side grows by 55 and the pop-up runs from -55 to 205.
    const long needed = Mac::TextMetrics::measureString(longest).width * 130 / 100;
    // A shorter text would leave the pop-up at its usual width and the test would show nothing
    // about widening.
    ASSERT_GT(needed, 150);
    const long grow = (needed - 150) / 2;
    ASSERT_EQ(answers.asked().size(), 1u);
    // The four numbers are top, left, bottom and right, so only the second and fourth change with
    // the width.
    const std::string shown = "custom 1 pop-up \"High | " + w_to_utf8(longest) + "\" (1) at 5 " +
                              std::to_string(-grow) + " 25 " + std::to_string(150 + grow);
    EXPECT_TRUE(shows(answers.asked()[0].lines, shown)) << shown;
}
