/*
 * Covers the line-by-line text reader, the folder and volume helpers, and the finding of a
 * document's file from its path and name. The reader keeps its open text between calls:
 * text_file_start loads it, get_next_line steps through it, text_file_restart goes back to the
 * beginning and text_file_end lets go of it. Folders travel as a volume number plus a number from
 * remember_folder, which folder_path turns back into a path. Prompts are answered by a
 * DialogAnswerer, so no test waits for a person.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/files/FilesPaths.h"
#include "core/KVStringUTF8.h"
#include "document/canvas/Canvas.h"
#include "platform/core/MacErrors.h"
#include "platform/core/PascalStrings.h"
#include "platform/files/Volumes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/TempFolder.h"

namespace {

class TextReader : public ::testing::Test {
protected:
    // The reader's state is not owned by the fixture, so it is ended here to keep one test's text
    // from reaching the next.
    void TearDown() override { text_file_end(); }
    // Loads `text` through a folder remembered by volume and number, as the older callers pass.
    short Load(const std::string& text) {
        std::ofstream(folder_ / "t.txt", std::ios::binary) << text;
        FSVolumeRefNum vol = 0;
        EXPECT_EQ(FSVolumeOfPath(folder_.path().c_str(), &vol), noErr);
        // text_file_start takes the volume through a pointer to short, so the number is copied
        // into one first.
        short v = vol;
        long dir = remember_folder(folder_.path());
        EXPECT_NE(dir, 0);
        Str255 name;
        c2pstrcpy(name, "t.txt");
        return text_file_start(name, &v, &dir, nullptr, 'TEXT', nullptr, false);
    }
    std::vector<std::string> Lines() {
        // get_next_line returns true at the end and false while it delivers a line, hence the
        // negated loop condition.
        std::vector<std::string> lines;
        char line[256];
        while (!get_next_line(line, sizeof line)) lines.push_back(line);
        return lines;
    }
    TestTempFolder folder_;
};

}  // namespace

TEST_F(TextReader, EveryLineEndIsAcceptedAndEmptyLinesSkipped) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"first\r\n\r\nsecond", {"first", "second"}},
        {"a\rb\nc\r\n", {"a", "b", "c"}},
        {"last line", {"last line"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Load(c.text), 0);
        EXPECT_EQ(Lines(), c.lines);
        // The second pass must give the same lines without another Load, including none at all for
        // the empty text.
        text_file_restart();
        EXPECT_EQ(Lines(), c.lines);
    }
}

TEST_F(TextReader, LongLinesAreCutToTheBufferAndWholeFilesCopiedWhenTheyFit) {
    ASSERT_EQ(Load(std::string(300, 'x') + "\nshort"), 0);
    char line[16];
    ASSERT_FALSE(get_next_line(line, sizeof line));
    // A 16-byte buffer holds 15 characters and the closing zero. The other 285 are dropped, not
    // delivered as further lines, so the next call gives "short".
    EXPECT_EQ(std::string(line), std::string(15, 'x'));
    ASSERT_FALSE(get_next_line(line, sizeof line));
    EXPECT_STREQ(line, "short");
    EXPECT_TRUE(get_next_line(line, sizeof line));

    ASSERT_EQ(Load("abcd"), 0);
    char all[8];
    // True means failure here: "abcd" needs 4 + 1 bytes, so a size of 4 is refused and 5 is
    // enough.
    EXPECT_TRUE(text_file_get_all(all, 4));
    EXPECT_FALSE(text_file_get_all(all, 5));
    EXPECT_STREQ(all, "abcd");
}

TEST_F(TextReader, MissingFilesAndUnknownFolders) {
    Str255 name;
    c2pstrcpy(name, "none.txt");
    short v = 0;
    long dir = remember_folder(folder_.path());
    FSVolumeRefNum vol = 0;
    FSVolumeOfPath(folder_.path().c_str(), &vol);
    v = vol;
    EXPECT_EQ(text_file_start(name, &v, &dir, nullptr, 'TEXT', nullptr, false), 3);
    // This folder number did not come from remember_folder; it gives the same result, 3, as a
    // missing file.
    long unknown = 1;
    EXPECT_EQ(text_file_start(name, &v, &unknown, nullptr, 'TEXT', nullptr, false), 3);
    c2pstrcpy(name, "../t.txt");
    EXPECT_EQ(text_file_start(name, &v, &dir, nullptr, 'TEXT', nullptr, false), 3);
    EXPECT_EQ(filesize(name, v, dir), 0u);
    char line[8];
    // After failed starts the reader is at its end, so a caller that ignores the result reads no
    // stale lines.
    EXPECT_TRUE(get_next_line(line, sizeof line));
}

// With a prompt the file is asked for first: text files, and the caller's type beside them
// unless only that type is wanted; the chosen file's name and folder come back.
TEST_F(TextReader, APromptAsksForTheFileFirst) {
    const std::string path = folder_ / "colors.txt";
    std::ofstream(path) << "red\ngreen";
    DialogAnswerer answers;
    // Answers are used up in order, one for each prompt, so three prompted starts need three
    // queued paths.
    answers.OpenFiles({path}).OpenFiles({path}).OpenFiles({path});
    Str255 prompt, name = {0};
    c2pstrcpy(prompt, "Open a color set:");
    short volume = 0;
    long directory = 0;
    ASSERT_EQ(text_file_start(name, &volume, &directory, prompt, FOUR_CHAR_CODE("PCST"), nullptr,
                              false),
              0);
    EXPECT_EQ(Lines(), std::vector<std::string>({"red", "green"}));
    EXPECT_EQ(p2cstring(name), "colors.txt");
    EXPECT_EQ(folder_path(volume, directory), folder_.path());
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, "Open a color set:");
    // Only the caller's type: a text file is not offered, and choosing it fails.
    EXPECT_EQ(text_file_start(name, &volume, &directory, prompt, FOUR_CHAR_CODE("PCST"), nullptr,
                              true),
              1);
    ASSERT_EQ(answers.failures().size(), 1u);
    EXPECT_NE(answers.failures()[0].find("is not a file the dialog shows"), std::string::npos);

    // The file-reference form: text files only, or any file.
    FSRef ref{};
    ASSERT_EQ(text_file_start(ref, prompt, false), 0);
    EXPECT_EQ(std::string(ref.path), path);
    // Index 2 is the third question asked, after the two by name. Passing false limits it to text;
    // passing true, below, lists no types at all.
    EXPECT_EQ(answers.asked()[2].lines, std::vector<std::string>({"types 'TEXT'"}));
    answers.Cancel(AskKind::GetFile);
    EXPECT_EQ(text_file_start(ref, prompt, true), 1);
    EXPECT_TRUE(answers.asked()[3].lines.empty());
    // The count is still the 1 from the refused choice: a cancelled dialog also returns 1, but is
    // not a failure of the answerer.
    EXPECT_EQ(answers.failures().size(), 1u);
}

TEST(FilesPaths, FoldersSizesAndVolumes) {
    TestTempFolder folder;
    ASSERT_EQ(mkdir((folder / "sub").c_str(), 0700), 0);
    std::ofstream(folder / "file.bin") << "12345";
    FSVolumeRefNum vol = 0;
    ASSERT_EQ(FSVolumeOfPath(folder.path().c_str(), &vol), noErr);
    const long parent = remember_folder(folder.path());
    short v = 0;
    long d = 0;
    Str255 name;
    c2pstrcpy(name, "sub");
    ASSERT_TRUE(get_subdir_info(name, v, d, vol, parent));
    EXPECT_EQ(v, vol);
    EXPECT_EQ(folder_path(v, d), folder / "sub");
    c2pstrcpy(name, "file.bin");
    EXPECT_FALSE(get_subdir_info(name, v, d, vol, parent));
    // A plain file is not a folder, and v, which held vol after the call above, is overwritten
    // with 16000, so it must not be used when the result is false.
    EXPECT_EQ(v, 16000);
    EXPECT_EQ(filesize(name, vol, parent), 5u);
    short fork = 0;
    EXPECT_EQ(fs_open(name, vol, parent, &fork), noErr);
    // fs_open hands the open fork to its caller, who has to close it.
    FSCloseFork(fork);
    EXPECT_GT(volume_size(vol), 0u);
    EXPECT_LE(free_space(vol), volume_size(vol));
    EXPECT_EQ(flush_volume(0), noErr);
    EXPECT_NE(flush_volume(-30000), noErr);
    EXPECT_FALSE(safe_file_name(".."));
    EXPECT_FALSE(safe_file_name("a/b"));
    // The length of 3 keeps the zero byte inside the string; built from the bare literal it would
    // end at "a" and be an acceptable name.
    EXPECT_FALSE(safe_file_name(std::string("a\0b", 3)));
    EXPECT_TRUE(safe_file_name("a b.txt"));
    LMSetSFSaveDisk(-3);
    LMSetCurDirStore(99);
    EXPECT_EQ(LMGetSFSaveDisk(), -3);
    EXPECT_EQ(LMGetCurDirStore(), 99);
}

TEST(FilesPaths, DocumentLocations) {
    TestTempFolder folder;
    std::ofstream(folder / "doc.rif") << "x";
    canvas doc;
    // The document's folder is stored with its final slash. The file reference below joins it to
    // the name without doubling the slash, and the parent reference drops it.
    doc.setPathPOSIX(TKVStringUTF8(folder.path() + "/"));
    doc.setFileName(TKVStringUTF8("doc.rif"));
    FSRef ref;
    ASSERT_EQ(getCanvasFSRef(&doc, &ref), noErr);
    EXPECT_EQ(std::string(ref.path), folder / "doc.rif");
    ASSERT_EQ(getCanvasParentFSRef(&doc, &ref), noErr);
    EXPECT_EQ(std::string(ref.path), folder.path());
    FSSpec spec;
    EXPECT_EQ(getCanvasFSSpec(&doc, &spec), noErr);
    EXPECT_EQ(std::string((char*)spec.name + 1, spec.name[0]), "doc.rif");
    EXPECT_EQ(getCanvasFSSpecUsingPath(&doc, &spec), noErr);
    // A null document or a null result gives paramErr.
    EXPECT_EQ(getCanvasFSRef(nullptr, &ref), paramErr);
    EXPECT_EQ(getCanvasFSSpec(&doc, nullptr), paramErr);

    const std::string seventy(66, 'n');
    doc.setFileName(TKVStringUTF8(seventy + ".rif"));
    getCanvasFSSpec(&doc, &spec);
    // 66 + 4 = 70 characters. The name held "doc.rif" from the earlier calls, so a length of 0
    // shows that it was cleared.
    EXPECT_EQ(spec.name[0], 0);  // a name past 63 characters is not copied

    canvas other;
    // ref must still hold the folder from getCanvasParentFSRef, so the failed call with a null
    // document may not have altered it. The slash is added back on storing.
    setCanvasParentFromFSRef(&other, &ref);
    EXPECT_EQ(std::string(other.getPathPOSIX()), folder.path() + "/");

    // delete_canvas_file finds the file by the document's own path and name, so the real name has
    // to be restored first.
    doc.setFileName(TKVStringUTF8("doc.rif"));
    EXPECT_EQ(delete_canvas_file(doc), noErr);
    struct stat st;
    EXPECT_NE(stat((folder / "doc.rif").c_str(), &st), 0);
}
