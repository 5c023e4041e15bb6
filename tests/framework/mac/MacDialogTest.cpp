#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "framework/controls/Button.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacButton.h"
#include "framework/mac/MacDialog.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"
#include "tests/framework/FrameworkTestServices.h"
#include "tests/platform/events/EventTestSupport.h"

using namespace Vexlo::Lumivar::Framework;
namespace Framework = Vexlo::Lumivar::Framework;

namespace {

// A dialog with a check box and both buttons, OK the default one.
const char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<lumivar-ui>
  <dialog caption="Wet paint" x="100" y="80" width="400" height="300" border-padding="10"
          ok-button="default" cancel-button="true" cancel-caption="Leave">
    <checkbox x="0" y="0" width="120" height="20" caption="Wet" data-source="dialog-test-wet"/>
  </dialog>
</lumivar-ui>
)";

class FrameworkDialog : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        FrameworkTestServices::layoutFolder = folder_.path();
        ::mkdir((folder_ / "Dialogs").c_str(), 0700);
        FILE* f = std::fopen((folder_ / "Dialogs/Wet.xml").c_str(), "w");
        std::fputs(kLayout, f);
        std::fclose(f);
        std::unique_ptr<Framework::Dialog> loaded = Framework::Dialog::load("Wet");
        dialog.reset(dynamic_cast<Mac::Dialog*>(loaded.release()));
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->getWindowRef());
        ASSERT_TRUE(dialog->getOKButton() && dialog->getCancelButton());
    }
    void TearDown() override {
        dialog.reset();
        ItemFactory::finalize();
        EventsFixture::TearDown();
    }
    ControlRef Control(Framework::Button* button) {
        return dynamic_cast<Mac::Button*>(button)->getControlRef();
    }
    // What the user does before pressing a button: sets the box, as a click on it would.
    static OSStatus SetWet(EventHandlerCallRef, EventRef, void* source) {
        *static_cast<DataSource<bool>*>(source) = true;
        return eventNotHandledErr;
    }
    void WetBeforeEachPress() {
        const EventTypeSpec command{kEventClassCommand, kEventCommandProcess};
        for (Framework::Button* b : {dialog->getOKButton(), dialog->getCancelButton()})
            InstallEventHandler(GetControlEventTarget(Control(b)), &SetWet, 1, &command, &wet_,
                                nullptr);
    }
    static EventRef Command(UInt32 id) {
        EventRef e = nullptr;
        CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &e);
        HICommand c;
        c.commandID = id;
        SetEventParameter(e, kEventParamDirectObject, typeHICommand, sizeof c, &c);
        return e;
    }

    DataSource<bool> wet_{"dialog-test-wet", false, false};
    FrameworkTestServices services_;
    TestTempFolder folder_;
    std::unique_ptr<Mac::Dialog> dialog;
};

TEST_F(FrameworkDialog, IsAMovableModalWindowOfItsSizeWithTheButtonsBelowItsChildren) {
    WindowRef w = dialog->getWindowRef();
    WindowClass windowClass = 0;
    GetWindowClass(w, &windowClass);
    EXPECT_EQ(windowClass, kMovableModalWindowClass);
    Str255 title;
    GetWTitle(w, title);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Wet paint");
    // The whole window, frame and all, takes the object's rectangle.
    ::Rect structure, content;
    GetWindowBounds(w, kWindowStructureRgn, &structure);
    GetWindowBounds(w, kWindowContentRgn, &content);
    EXPECT_EQ(structure.top, 80);
    EXPECT_EQ(structure.left, 100);
    EXPECT_EQ(structure.bottom, 380);
    EXPECT_EQ(structure.right, 500);
    const long width = content.right - content.left, height = content.bottom - content.top;
    // The padding on every side, and the 20-pixel group with a padding above it.
    EXPECT_EQ(dialog->getClientRect(), Framework::Rect(10, 10, width - 20, height - 50));
    ::Rect ok, cancel;
    GetControlBounds(Control(dialog->getOKButton()), &ok);
    GetControlBounds(Control(dialog->getCancelButton()), &cancel);
    EXPECT_EQ(ok.right, width - 10);
    EXPECT_EQ(ok.bottom, height - 10);
    EXPECT_LT(cancel.right, ok.left);
    EXPECT_EQ(cancel.top, ok.top);
    EXPECT_EQ(dialog->getDialogDefaultButton(), dialog->getOKButton());
    EXPECT_EQ(dialog->getCancelButton()->getCaption(), L"Leave");
    EXPECT_FALSE(IsWindowVisible(w));
}

TEST_F(FrameworkDialog, OKKeepsWhatChangedAndCancelPutsItBack) {
    WetBeforeEachPress();
    {
        DialogAnswerer answers;
        answers.PressButton(AskKind::Dialog, 1);
        EXPECT_EQ(dialog->doModal(), dialog->getOKButton());
        EXPECT_TRUE(answers.failures().empty());
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].title, "Wet paint");
    }
    EXPECT_TRUE(wet_.getValue());
    EXPECT_FALSE(IsWindowVisible(dialog->getWindowRef()));

    wet_ = false;
    {
        DialogAnswerer answers;
        answers.Cancel(AskKind::Dialog);
        EXPECT_EQ(dialog->doModal(), dialog->getCancelButton());
        EXPECT_TRUE(answers.failures().empty());
    }
    EXPECT_FALSE(wet_.getValue());
    EXPECT_FALSE(dialog->isModal());
}

TEST_F(FrameworkDialog, OnlyTheOKAndCancelCommandsEndIt) {
    EventRef other = Command(FOUR_CHAR_CODE("abcd"));
    EXPECT_EQ(Mac::Dialog::commandHandler(nullptr, other, dialog.get()), eventNotHandledErr);
    EXPECT_EQ(dialog->getClickedButton(), nullptr);
    EXPECT_EQ(Mac::Dialog::commandHandler(nullptr, other, nullptr), eventNotHandledErr);
    ReleaseEvent(other);
    EventRef cancel = Command(kHICommandCancel);
    EXPECT_EQ(Mac::Dialog::commandHandler(nullptr, cancel, dialog.get()), noErr);
    EXPECT_EQ(dialog->getClickedButton(), dialog->getCancelButton());
    ReleaseEvent(cancel);
}

TEST_F(FrameworkDialog, AMouseDownReachesTheApplicationToo) {
    static int heard = 0;
    heard = 0;
    const EventTypeSpec down{FOUR_CHAR_CODE("mous"), 1};
    EventHandlerRef app = nullptr;
    InstallApplicationEventHandler(
        [](EventHandlerCallRef, EventRef, void*) -> OSStatus {
            ++heard;
            return eventNotHandledErr;
        },
        1, &down, nullptr, &app);
    EventRef e = nullptr;
    CreateEvent(nullptr, FOUR_CHAR_CODE("mous"), 1, 0, 0, &e);
    EXPECT_EQ(dialog->windowEventHandler(nullptr, e), eventNotHandledErr);
    EXPECT_EQ(heard, 1);
    ReleaseEvent(e);
    RemoveEventHandler(app);
}

// Without a layout folder's file there is no dialog, and a name cannot leave the folder.
TEST_F(FrameworkDialog, LoadsOnlyFilesOfTheDialogsFolder) {
    EXPECT_FALSE(Framework::Dialog::load("Missing"));
    EXPECT_FALSE(Framework::Dialog::load("../Dialogs/Wet"));
    EXPECT_FALSE(Framework::Dialog::load(""));
}

}  // namespace
