#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "core/KVCharacters.h"
#include "framework/FrameworkServices.h"
#include "framework/mac/FileDialog.h"
#include "framework/strings/StringTable.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/TempFolder.h"

using namespace Vexlo::Lumivar::Framework;

namespace {

constexpr UInt32 kJPEG = FOUR_CHAR_CODE("JPEG"), kTIFF = FOUR_CHAR_CODE("TIFF");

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
            const size_t dot = name.rfind('.');
            const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
            return ext == "jpg" ? kJPEG : ext == "tif" ? kTIFF : 0;
        };
        install_framework_services(&s);
        String::Table& t = String::Table::instance();
        t.setString(L"NTS File Type Extension", key_of(kJPEG), L"jpg|jpeg", 0);
        t.setString(L"NTS File Type Extension", key_of(kTIFF), L"tif|tiff", 1);
        t.setString(L"File Type Names", key_of(kJPEG), L"JPEG picture", 0);
        t.setString(L"File Type Names", key_of(kTIFF), L"TIFF picture", 1);
    }
    void TearDown() override {
        String::Table::instance().clear();
        install_framework_services(nullptr);
    }
    std::string path(const char* name) const { return folder_.path() + "/" + name; }
    std::wstring folder() const { return mb_to_w(folder_.path() + "/"); }

    TestTempFolder folder_;
};

}  // namespace

TEST_F(FileDialogs, OpenListsFoldersAndFilesOfTheTypesTheirExtensionsStandFor) {
    const std::vector<UInt32> types{kJPEG, kTIFF};
    EXPECT_TRUE(FileOpenDialog::shows(types, 0, "photo.jpg"));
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
    EXPECT_EQ(open.getDefault(), kJPEG);
}

TEST_F(FileDialogs, SaveRewritesTheExtensionWhenAnotherTypeIsPicked) {
    EXPECT_EQ(FileSaveDialog::rewriteExtension(L"picture.jpg", L".jpg", L".tif"), L"picture.tif");
    EXPECT_EQ(FileSaveDialog::rewriteExtension(L"picture", L".jpg", L".tif"), L"picture.tif");
    EXPECT_EQ(FileSaveDialog::rewriteExtension(L"a.jpg.png", L".jpg", L".tif"), L"a.jpg.png.tif");

    FileSaveDialog save;
    save.addType(kJPEG);
    save.addType(kTIFF);
    save.setDefault(kJPEG);
    save.setFileName(L"picture.jpg");
    save.setTitle(L"Save the picture");
    {
        DialogAnswerer answers;
        answers.SaveAsType(1, folder_.path());
        ASSERT_TRUE(save.doModal(nullptr));
        EXPECT_TRUE(answers.failures().empty());
        ASSERT_EQ(answers.asked().size(), 1u);
        const auto& lines = answers.asked()[0].lines;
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
    choose.setLocationDataSource(&where);
    {
        DialogAnswerer answers;
        answers.ChooseFolder(path("sub"));
        ASSERT_TRUE(choose.doModal(nullptr));
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_EQ(choose.getLocation(), mb_to_w(path("sub") + "/"));
    EXPECT_EQ(where.getValue(), choose.getLocation());
    ChooseFolderDialog cancelled;
    DialogAnswerer answers;
    answers.Cancel(AskKind::ChooseFolder);
    EXPECT_FALSE(cancelled.doModal(nullptr));
    EXPECT_EQ(cancelled.getLocation(), L"");
}
