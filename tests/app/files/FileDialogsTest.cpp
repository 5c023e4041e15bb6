/*
 * Runs the open and save dialogs with queued answers and checks where they start, what they hand
 * back and which folder is kept afterwards. A DialogAnswerer is filled before a dialog call, the
 * call uses up the answers in the order they were queued, and asked() then shows what the dialog
 * was given. The folder memory is driven through an SFDirectory, through the path-based calls and
 * through location objects. The later tests check how the documents folder is read from
 * user-dirs.dirs under a temporary HOME, against fixed texts and against the xdg-user-dir tool.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SetUpFault.h"
#include "app/contents/ContentsManager.h"
#include "app/files/FileDialogs.h"
#include "app/workspace/FileDialogLocations.h"
#include "core/KVStringUTF8.h"
#include "platform/core/PascalStrings.h"
#include "tests/app/startup/ProgramInterface.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/EnvironmentSetting.h"
#include "tests/support/platform/TempFolder.h"

namespace {
// An FSSpec name is a Pascal string: byte 0 holds the length and the characters start at byte 1,
// with no terminator to rely on. "Copy.tif" is stored as 8 followed by its eight characters.
std::string Name(const FSSpec& s) { return std::string(reinterpret_cast<const char*>(s.name + 1), s.name[0]); }
}  // namespace

TEST(FileDialogs, OpenAndSaveRememberTheFolderAndCancelChangesNothing) {
    TestTempFolder folder;
    const std::string tif = folder / "Portrait.tif";
    std::ofstream(tif) << "x";
    Str255 prompt;
    c2pstrcpy(prompt, "Open Picture");
    const OSType types[] = {FOUR_CHAR_CODE("TIFF")};
    SFDirectory dir;
    FSSpec spec{};
    OSType type = 0;
    {
        DialogAnswerer answers;
        // The answer has to be queued first, because the dialog call below does not return until
        // it has been answered.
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
        // The typed name is 35 + 5 = 40 characters, so the save also runs with a long file name. A
        // new answerer in its own block starts with an empty asked() list, hence the count of 1
        // again.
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
    // With no types to filter by, the count is 0 and the list is null. dir still holds the folder
    // from the dialogs above, and the cancel must leave it so.
    EXPECT_FALSE(POpenFileDialog(&spec, &type, prompt, 0, nullptr, nullptr, nullptr, &dir));
    EXPECT_STREQ(dir.path, before.path);
}

namespace {
// Locations hold wide strings while the test's paths are UTF-8, so expected folders pass through
// TKVStringUTF8 before they are compared.
std::wstring Wide(const std::string& s) { return std::wstring(TKVStringUTF8(s.c_str())); }
}  // namespace

// The path dialogs start where their location says, tell it the folder chosen and give the
// file's path; the open dialog shows the types asked for and gives back its default type.
TEST(FileDialogs, ThePathDialogsStartWhereTheLocationSaysAndRememberTheFolder) {
    // The types' names below are their keys: no string table is read.
    forget_program_interface_files();
    TestTempFolder folder;
    ASSERT_EQ(mkdir((folder / "Pictures").c_str(), 0700), 0);
    const std::string tif = folder / "Pictures/Portrait.tif";
    std::ofstream(tif) << "x";
    FileDialogLocation_DefaultsToDocumentFolder locations("PathDialogsTest");
    locations.set(Wide(folder.path()));
    const UInt32 types[] = {FOUR_CHAR_CODE("TIFF"), FOUR_CHAR_CODE("PNGf")};
    DialogAnswerer answers;
    // Three answers for three calls in this order: the open, the save as Copy.png, and the save
    // whose name is "..", which must fail.
    answers.OpenFiles({tif}).SaveAs(folder / "Pictures/Copy.png").SaveAs(folder / "Pictures/..");
    TKVStringUTF8 path;
    UInt32 type = 0;
    ASSERT_TRUE(POpenFileDialogEx(path, type, TKVStringUTF8("Open Picture"), 2, types, locations));
    EXPECT_EQ(std::string(path.StrGet()), tif);
    EXPECT_EQ(type, FOUR_CHAR_CODE("TIFF"));
    // The path dialogs keep the folder with its trailing slash. The classic dialogs in the next
    // test keep it without one, so the two expectations differ on purpose.
    EXPECT_EQ(locations.get(), Wide(folder / "Pictures/"));
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, "Open Picture");
    EXPECT_EQ(answers.asked()[0].detail, "in " + folder.path());
    // The types are the framework's filter's, not the dialog's own list.
    EXPECT_EQ(answers.asked()[0].lines, std::vector<std::string>{});

    ASSERT_TRUE(PSaveFileDialogEx(path, TKVStringUTF8("Save a copy as:"),
                                  TKVStringUTF8("Untitled.png"), FOUR_CHAR_CODE("PNGf"),
                                  locations));
    EXPECT_EQ(std::string(path.StrGet()), folder / "Pictures/Copy.png");
    // The / binds tighter than the +, so the folder and "Pictures" are joined into a path before
    // the surrounding text is added.
    EXPECT_EQ(answers.asked()[1].detail, "in " + folder / "Pictures" + ", named \"Untitled.png\"");
    // The number in the pop-up's key is the type code read as one big-endian integer: 'P' 0x50,
    // 'N' 0x4E, 'G' 0x47, 'f' 0x66 give 0x504E4766, which is 1347307366.
    EXPECT_EQ(answers.asked()[1].lines,
              // Without the string tables read, the type's name is its key.
              std::vector<std::string>({"types 'PNGf'", "pop-up ~1347307366~", "Save a copy as:"}));
    // A typed name that leads out of its folder is refused.
    EXPECT_FALSE(PSaveFileDialogEx(path, TKVStringUTF8("Save"), TKVStringUTF8("x"),
                                   FOUR_CHAR_CODE("????"), locations));
    EXPECT_EQ(locations.get(), Wide(folder / "Pictures/"));
    // Cancelled: nothing changes.
    answers.Cancel(AskKind::GetFile);
    // A known text goes in first, so that a cancelled dialog writing to its output would show.
    path = TKVStringUTF8("kept");
    EXPECT_FALSE(POpenFileDialogEx(path, type, TKVStringUTF8("Open"), 2, types, locations));
    EXPECT_EQ(std::string(path.StrGet()), "kept");
    EXPECT_TRUE(answers.failures().empty());
}

// The classic dialogs given a kind start in its folder and keep the confirmed file's folder for
// that kind alone; a cancelled dialog keeps nothing.
TEST(FileDialogs, TheClassicDialogsOfAKindStartInItsFolderAndKeepTheConfirmedOne) {
    TestTempFolder folder;
    ASSERT_EQ(mkdir((folder / "Scripts").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder / "Looks").c_str(), 0700), 0);
    const std::string text = folder / "Scripts/Session.txt";
    std::ofstream(text) << "x";
    FileDialogLocation_DefaultsToDocumentFolder scripts("ClassicScriptsTest");
    FileDialogLocation_DefaultsToDocumentFolder looks("ClassicLooksTest");
    // The two kinds begin in different folders, so a dialog that read or wrote the wrong kind's
    // location would fail the checks below.
    scripts.set(Wide(folder.path()));
    looks.set(Wide(folder / "Looks"));
    Str255 prompt, name;
    c2pstrcpy(prompt, "Import");
    c2pstrcpy(name, "Saved.txt");
    const OSType types[] = {FOUR_CHAR_CODE("TEXT")};
    FSSpec spec{};
    OSType type = 0;
    DialogAnswerer answers;
    answers.OpenFiles({text}).SaveAs(folder / "Looks/Saved.txt").Cancel(AskKind::PutFile);
    ASSERT_TRUE(POpenFileDialog(&spec, &type, prompt, 1, types, scripts));
    EXPECT_EQ(Name(spec), "Session.txt");
    // Confirming the open moves this kind from the temporary folder's root down to Scripts, the
    // parent of the chosen file.
    EXPECT_EQ(scripts.get(), Wide(folder / "Scripts"));
    EXPECT_EQ(looks.get(), Wide(folder / "Looks"));
    ASSERT_TRUE(PSaveFileDialog(&spec, prompt, name, 'TEXT', looks));
    EXPECT_STREQ(spec.parentPath, (folder / "Looks").c_str());
    EXPECT_FALSE(PSaveFileDialog(&spec, prompt, name, 'TEXT', scripts));
    EXPECT_EQ(scripts.get(), Wide(folder / "Scripts"));
    ASSERT_EQ(answers.asked().size(), 3u);
    EXPECT_EQ(answers.asked()[0].detail, "in " + folder.path());
    // rfind with position 0 can match just at the start, so this is a prefix test; whatever the
    // detail says after the folder is not compared.
    EXPECT_EQ(answers.asked()[1].detail.rfind("in " + folder / "Looks", 0), 0u)
        << answers.asked()[1].detail;
    EXPECT_EQ(answers.asked()[2].detail.rfind("in " + folder / "Scripts", 0), 0u)
        << answers.asked()[2].detail;
}

TEST(FileDialogs, LocationsStartInTheirDefaultFolderUntilOneIsChosen) {
    TestTempFolder home;
    // HOME and the configuration folder both point into the temporary folder, so the user's own
    // settings do not decide the results.
    TestEnvironmentSetting home_setting("HOME", home.path());
    TestEnvironmentSetting config("XDG_CONFIG_HOME", home / "config");
    FileDialogLocation_DefaultsToDocumentFolder documents("LocationsTest");
    EXPECT_EQ(documents.get(), Wide(home.path()));  // no documents folder named
    ASSERT_EQ(mkdir((home / "config").c_str(), 0700), 0);
    // The stream is a temporary that closes at the end of this statement, so the whole text is in
    // the file before the next get() looks for it.
    std::ofstream(home / "config/user-dirs.dirs")
        << "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
           "XDG_DOCUMENTS_DIR=\"$HOME/My Papers\"\n";
    EXPECT_EQ(documents.get(), Wide(home.path()));  // named but not there: never made
    EXPECT_FALSE(std::filesystem::exists(home / "My Papers"));
    ASSERT_EQ(mkdir((home / "My Papers").c_str(), 0700), 0);
    // The same object now answers differently although nothing was set on it: the default is
    // worked out again when asked, not fixed at construction.
    EXPECT_EQ(documents.get(), Wide(home / "My Papers"));
    EXPECT_EQ(DocumentsFolder(), home / "My Papers");
    documents.set(Wide(home / "gone"));  // a folder no longer there is not offered
    EXPECT_EQ(documents.get(), Wide(home / "My Papers"));
    documents.set(Wide(home.path()));
    EXPECT_EQ(documents.get(), Wide(home.path()));
    // Each kind remembers its own folder; the colour sets always start in the content folder.
    EXPECT_EQ(FileLocationMgr::BrushLibrary().get(), Wide(home / "My Papers"));
    EXPECT_EQ(FileLocationMgr::GetDefaultFolder(7).get(), Wide(home / "My Papers"));
    // Numbers 0 and 1 share one location object, so a folder set through one is seen through the
    // other, while 7 has its own.
    EXPECT_EQ(&FileLocationMgr::GetDefaultFolder(0), &FileLocationMgr::GetDefaultFolder(1));
    EXPECT_NE(&FileLocationMgr::GetDefaultFolder(7), &FileLocationMgr::GetDefaultFolder(1));
    FileLocationMgr::ColorSets().set(Wide(home.path()));
    EXPECT_EQ(FileLocationMgr::ColorSets().get(),
              Wide(ContentsManager::GetInstance().GetUserFolder()));
}

// The documents folder line as the desktop writes it, and lines that must not be taken.
TEST(FileDialogs, TheDocumentsFolderIsReadFromTheUserDirsText) {
    // One user-dirs.dirs text and the folder expected from it when the home folder is "/h". An
    // empty folder means that the text names none.
    struct Case {
        const char* text;
        const char* folder;
    };
    // The rules shown here: $HOME is replaced, a trailing slash is dropped, the last of several
    // lines wins, and a backslash before a quote is removed. A value must be quoted, closed and
    // absolute, and the key must match in full.
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "/h/Documents"},
        {"XDG_DOCUMENTS_DIR=\"/data/docs/\"", "/data/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", "/h/b"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", ""},            // turned off
        {"XDG_DOCUMENTS_DIR=\"$HOME/unclosed\n", ""},
        {"XDG_DOCUMENTS_DIR=\"relative\"\n", ""},
        {"# XDG_DOCUMENTS_DIR=\"$HOME/x\"\n", ""},
        {"XDG_DOCUMENTS_DIRX=\"$HOME/x\"\n", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/say \\\"hi\\\"\"\n", "/h/say \"hi\""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseDocumentsFolder(c.text, std::strlen(c.text), "/h"), c.folder) << c.text;
}

namespace {
// What the desktop's own tool answers for the documents folder; empty when it is not there.
std::string desktop_documents_folder() {
    // A shell runs the tool, so a missing tool still gives a valid pipe; its error text is
    // discarded and the failure shows up in the exit status.
    std::FILE* p = ::popen("xdg-user-dir DOCUMENTS 2>/dev/null", "r");
    if (!p) return {};
    std::string out;
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    // The status has to be checked after reading to the end. A non-zero one, such as the shell's
    // 127 for a command not found, counts as no answer.
    if (::pclose(p) != 0) return {};
    while (!out.empty() && (out.back() == '\n' || out.back() == '/')) out.pop_back();
    return out;
}
}  // namespace

// The documents folder is the one the desktop's own tool names, for the texts it writes.
TEST(FileDialogs, TheDocumentsFolderIsTheOneTheDesktopsToolNames) {
    TestTempFolder home;
    TestEnvironmentSetting home_setting("HOME", home.path());
    TestEnvironmentSetting config("XDG_CONFIG_HOME", home / "config");
    ASSERT_EQ(mkdir((home / "config").c_str(), 0700), 0);
    // No user-dirs.dirs exists yet, but the tool then falls back to a default folder, so an empty
    // answer means it could not be run.
    if (desktop_documents_folder().empty()) SKIP_OR_FAIL_UNDER_CI("xdg-user-dir is not installed");
    // The folders must exist before the comparison, since DocumentsFolder() does not take a folder
    // that is named but not there.
    for (const char* folder : {"Documents", "My Papers", "abs"})
        ASSERT_EQ(mkdir((home / folder).c_str(), 0700), 0);
    const std::string lines[] = {
        "",
        "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n",
        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/My Papers\"\n",
        "XDG_DOCUMENTS_DIR=\"" + home / "abs" + "\"\n",
        "XDG_DOCUMENTS_DIR=\"$HOME/\"\n",
        "# XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n",
    };
    for (const std::string& text : lines) {
        // Truncating removes the previous text, and the temporary stream closes here, before
        // either reader opens the file.
        std::ofstream(home / "config/user-dirs.dirs", std::ios::trunc) << text;
        EXPECT_EQ(DocumentsFolder(), desktop_documents_folder()) << text;
    }
}
