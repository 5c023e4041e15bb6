/*
 * Drives the open and save dialogs with scripted answers and checks what they hand back: the file,
 * its type and the folder. One SFDirectory is passed from call to call, filled by the first
 * dialog, used as the starting folder by the second and left alone by a cancelled third.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/shell/FileDialogs.h"
#include "platform/core/PascalStrings.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/TempFolder.h"

namespace {
// The first byte of the name is its length, so the text starts one byte later and needs no
// terminator.
std::string Name(const FSSpec& s) { return std::string(reinterpret_cast<const char*>(s.name + 1), s.name[0]); }
}  // namespace

TEST(FileDialogs, OpenAndSaveRememberTheFolderAndCancelChangesNothing) {
    TestTempFolder folder;
    const std::string tif = folder / "Portrait.tif";
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // dialog picks it.
    std::ofstream(tif) << "x";
    Str255 prompt;
    c2pstrcpy(prompt, "Open Picture");
    const OSType types[] = {FOUR_CHAR_CODE("TIFF")};
    SFDirectory dir;
    FSSpec spec{};
    OSType type = 0;
    {
        DialogAnswerer answers;
        answers.OpenFiles({tif});
        ASSERT_TRUE(POpenFileDialog(&spec, &type, prompt, 1, types, nullptr, nullptr, &dir));
        EXPECT_TRUE(answers.failures().empty());
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].title, "Open Picture");
    }
    EXPECT_EQ(Name(spec), "Portrait.tif");
    EXPECT_EQ(type, OSType(FOUR_CHAR_CODE("TIFF")));
    EXPECT_STREQ(dir.path, folder.path().c_str());
    EXPECT_NE(dir.negVRefNum, 0);

    // The next dialog starts in the remembered folder.
    Str255 name;
    c2pstrcpy(name, "Copy.tif");
    {
        DialogAnswerer answers;
        // The chosen name has 35 + 5 = 40 characters. The checks after it look at the folder, not
        // at this name.
        answers.SaveAs(folder / (std::string(35, 'n') + ".jpeg"));
        ASSERT_TRUE(PSaveFileDialog(&spec, prompt, name, nullptr, nullptr, 'JPEG', &dir));
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].detail.find("in " + folder.path()) != std::string::npos, true)
            << answers.asked()[0].detail;
    }
    EXPECT_STREQ(spec.parentPath, folder.path().c_str());

    SFDirectory before = dir;
    DialogAnswerer answers;
    answers.Cancel(AskKind::GetFile);
    EXPECT_FALSE(POpenFileDialog(&spec, &type, prompt, 0, nullptr, nullptr, nullptr, &dir));
    EXPECT_STREQ(dir.path, before.path);
}
