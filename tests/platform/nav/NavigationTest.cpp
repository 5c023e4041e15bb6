#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/MacErrors.h"
#include "platform/files/Files.h"
#include "platform/nav/Navigation.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/TempFolder.h"

namespace {

CFStringRef CF(const char* s) {
    return CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8);
}

std::string Text(CFStringRef s) {
    char buffer[1024] = {0};
    if (s) CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8);
    return buffer;
}

std::vector<std::string> Selection(const NavReplyRecord& reply) {
    std::vector<std::string> paths;
    long count = 0;
    AECountItems(&reply.selection, &count);
    for (long i = 1; i <= count; ++i) {
        FSRef ref;
        AEGetNthPtr(&reply.selection, i, typeFSRef, nullptr, nullptr, &ref, sizeof ref, nullptr);
        paths.push_back(ref.path);
    }
    return paths;
}

struct Calls {
    std::vector<NavEventCallbackMessage> messages;
    std::string setLocation;  // set at the start when not empty
    std::string editName;
    NavUserAction action = 0;
};

void Events(NavEventCallbackMessage message, NavCBRecPtr rec, void* data) {
    Calls* calls = static_cast<Calls*>(data);
    calls->messages.push_back(message);
    if (message == kNavCBStart && !calls->setLocation.empty()) {
        FSRef ref;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(calls->setLocation.c_str()), &ref,
                                nullptr),
                  noErr);
        AEDesc desc;
        AECreateDesc(typeFSRef, &ref, sizeof ref, &desc);
        EXPECT_EQ(NavCustomControl(rec->context, kNavCtlSetLocation, &desc), noErr);
        AEDisposeDesc(&desc);
    }
    if (message == kNavCBStart && !calls->editName.empty()) {
        Str255 name;
        name[0] = UInt8(calls->editName.size());
        std::memcpy(name + 1, calls->editName.data(), name[0]);
        NavCustomControl(rec->context, kNavCtlSetEditFileName, name);
    }
    if (message == kNavCBUserAction) calls->action = rec->userAction;
}

// Hides files whose name starts with "skip".
Boolean Filter(AEDesc* item, void*, void*, NavFilterModes) {
    FSRef ref;
    AEGetDescData(item, &ref, sizeof ref);
    return std::strstr(ref.path, "/skip") == nullptr;
}

class Navigation : public ::testing::Test {
protected:
    std::string File(const std::string& name, OSType type = 0) {
        std::string path = folder_ / name;
        std::ofstream(path) << "x";
        if (type) {
            FSRef ref;
            FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
            FSCatalogInfo info{};
            info.finderInfo.fileType = type;
            FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info);
        }
        return path;
    }
    TestTempFolder folder_;
};

TEST_F(Navigation, GetFileRunsThroughTheAnswererWithItsCallbacksAndTypes) {
    std::string tif = File("picture.tif");
    std::string png = File("picture.png");
    std::string skipped = File("skip.tif");
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    options.optionFlags &= ~kNavAllowMultipleFiles;
    options.windowTitle = CF("Open Picture");
    // Two types, of which the answerer's files must be.
    struct {
        NavTypeList list;
        OSType more;
    } types{{FOUR_CHAR_CODE("LMVR"), 0, 2, {FOUR_CHAR_CODE("TIFF")}}, FOUR_CHAR_CODE("JPEG")};
    NavTypeListPtr listPtr = &types.list;
    Calls calls;
    calls.setLocation = folder_.path();
    NavDialogRef dialog = nullptr;
    ASSERT_EQ(NavCreateGetFileDialog(&options, &listPtr, Events, nullptr, Filter, &calls, &dialog),
              noErr);
    CFRelease(options.windowTitle);  // the dialog keeps its own

    DialogAnswerer answers;
    answers.OpenFiles({tif})
        .OpenFiles({png})
        .OpenFiles({skipped})
        .OpenFiles({tif, tif})
        .Cancel(AskKind::GetFile);
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionOpen);
    EXPECT_EQ(calls.messages, std::vector<NavEventCallbackMessage>(
                                  {kNavCBStart, kNavCBAccept, kNavCBUserAction, kNavCBTerminate}));
    EXPECT_EQ(calls.action, kNavUserActionOpen);
    NavReplyRecord reply;
    ASSERT_EQ(NavDialogGetReply(dialog, &reply), noErr);
    EXPECT_TRUE(reply.validRecord);
    EXPECT_EQ(Selection(reply), std::vector<std::string>({tif}));
    NavDisposeReply(&reply);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].title, "Open Picture");
    EXPECT_EQ(answers.asked()[0].detail, "in " + folder_.path());
    EXPECT_EQ(answers.asked()[0].lines, std::vector<std::string>({"types 'TIFF' 'JPEG'"}));

    // A file of another type, one the filter hides, two files for a one-file dialog: the test
    // fails with what was asked, and the dialog is cancelled.
    for (int i = 0; i < 3; ++i) {
        calls.messages.clear();
        ASSERT_EQ(NavDialogRun(dialog), noErr);
        EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionCancel);
        EXPECT_EQ(calls.messages[1], kNavCBCancel);
        ASSERT_EQ(NavDialogGetReply(dialog, &reply), noErr);
        EXPECT_FALSE(reply.validRecord);
        NavDisposeReply(&reply);
    }
    ASSERT_EQ(answers.failures().size(), 3u);
    EXPECT_NE(answers.failures()[0].find("picture.png\" is not a file the dialog shows"),
              std::string::npos);
    EXPECT_NE(answers.failures()[2].find("takes one file"), std::string::npos);
    ASSERT_EQ(NavDialogRun(dialog), noErr);  // the scripted cancel: no failure
    EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionCancel);
    EXPECT_EQ(answers.failures().size(), 3u);
    NavDialogDispose(dialog);

    // Unscripted, it is cancelled and fails; it never waits.
    NavDialogRef again = nullptr;
    NavCreateGetFileDialog(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &again);
    NavDialogRun(again);
    EXPECT_EQ(NavDialogGetUserAction(again), kNavUserActionCancel);
    EXPECT_EQ(answers.failures().size(), 4u);
    NavDialogDispose(again);
}

TEST_F(Navigation, PutFileGivesTheFolderAndTheNameAndTellsOfAReplacement) {
    std::string existing = File("old.png");
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    options.preferenceKey = FOUR_CHAR_CODE("put1");  // remembers its folder apart
    options.saveFileName = CF("Untitled.png");
    options.message = CF("Save the picture as:");
    Calls calls;
    NavDialogRef dialog = nullptr;
    ASSERT_EQ(NavCreatePutFileDialog(&options, FOUR_CHAR_CODE("PNGf"), FOUR_CHAR_CODE("DED1"),
                                     Events, &calls, &dialog),
              noErr);
    CFRelease(options.saveFileName);
    CFRelease(options.message);
    EXPECT_EQ(Text(NavDialogGetSaveFileName(dialog)), "Untitled.png");

    DialogAnswerer answers;
    answers.SaveAs(folder_ / "new.png").SaveAs(existing).SaveAs(folder_ / "missing/x.png");
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionSaveAs);
    NavReplyRecord reply;
    ASSERT_EQ(NavDialogGetReply(dialog, &reply), noErr);
    EXPECT_EQ(Selection(reply), std::vector<std::string>({folder_.path()}));
    EXPECT_EQ(Text(reply.saveFileName), "new.png");
    EXPECT_FALSE(reply.replacing);
    NavDisposeReply(&reply);
    EXPECT_EQ(answers.asked()[0].detail,
              "in " + std::string(getenv("HOME")) + ", named \"Untitled.png\"");
    EXPECT_EQ(answers.asked()[0].lines,
              std::vector<std::string>({"types 'PNGf'", "Save the picture as:"}));

    ASSERT_EQ(NavDialogRun(dialog), noErr);
    ASSERT_EQ(NavDialogGetReply(dialog, &reply), noErr);
    EXPECT_TRUE(reply.replacing);
    NavDisposeReply(&reply);
    // The folder it ended in is where it starts next time.
    EXPECT_EQ(answers.asked()[1].detail, "in " + folder_.path() + ", named \"new.png\"");

    ASSERT_EQ(NavDialogRun(dialog), noErr);
    EXPECT_EQ(NavDialogGetUserAction(dialog), kNavUserActionCancel);
    ASSERT_EQ(answers.failures().size(), 1u);
    EXPECT_NE(answers.failures()[0].find("not a name in an existing folder"), std::string::npos);
    NavDialogDispose(dialog);
}

TEST_F(Navigation, ChooseFolderAndNamesSetFromTheCallbacks) {
    std::string sub = folder_ / "sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    std::string file = File("file.txt");
    Calls calls;
    calls.setLocation = sub;
    NavDialogRef folderDialog = nullptr;
    ASSERT_EQ(NavCreateChooseFolderDialog(nullptr, Events, nullptr, &calls, &folderDialog), noErr);
    DialogAnswerer answers;
    answers.ChooseFolder(sub).ChooseFolder(file);
    NavDialogRun(folderDialog);
    EXPECT_EQ(NavDialogGetUserAction(folderDialog), kNavUserActionChoose);
    NavReplyRecord reply;
    NavDialogGetReply(folderDialog, &reply);
    EXPECT_EQ(Selection(reply), std::vector<std::string>({sub}));
    NavDisposeReply(&reply);
    EXPECT_EQ(answers.asked()[0].detail, "in " + sub);
    NavDialogRun(folderDialog);
    EXPECT_EQ(NavDialogGetUserAction(folderDialog), kNavUserActionCancel);
    EXPECT_EQ(answers.failures().size(), 1u);
    NavDialogDispose(folderDialog);

    Calls named;
    named.editName = "Chosen name.lmv";
    NavDialogRef put = nullptr;
    NavCreatePutFileDialog(nullptr, 0, 0, Events, &named, &put);
    answers.Cancel(AskKind::PutFile);
    NavDialogRun(put);
    EXPECT_NE(answers.asked().back().detail.find("named \"Chosen name.lmv\""), std::string::npos);
    NavDialogDispose(put);
}

}  // namespace
