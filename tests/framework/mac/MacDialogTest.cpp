/*
 * Loads dialogs from XML layouts written to a temporary resource folder and checks their native
 * window, the row of OK and Cancel buttons, and how a run ends. The resource lookup has to be
 * installed and the layout written before a dialog is loaded, since loading goes by name through
 * that lookup. Presses reach the dialog in three ways: a modal run with a prepared answer, a click
 * event fired on a button, and a command event handed straight to the handler. Two data sources,
 * bound by name to the check box and the text field, show what was kept or put back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/KVStringUTF8.h"
#include "framework/XMLFileReading.h"
#include "framework/controls/Button.h"
#include "framework/controls/Group.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacButton.h"
#include "framework/mac/MacDialog.h"
#include "framework/strings/StringTable.h"
#include "platform/cf/CFString.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/TempFolder.h"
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
          between-padding="6" ok-button="true,default" cancel-button="true" cancel-caption="Leave">
    <checkbox x="0" y="0" width="120" height="20" caption="Wet" data-source="dialog-test-wet"/>
    <masked-edit x="0" y="30" width="120" height="22" data-source="dialog-test-name"
                 keyboard-focus="true"/>
  </dialog>
</lumivar-ui>
)";

// The program's resources of the test: the folder the lookup finds "Framework/..." in.
std::string gResources;
// Joins folder and name and reports success whether or not the file exists, so a missing file is
// noticed only when it is opened. The folder comes from the global because the lookup has no
// context argument; SetUp fills it first.
bool test_resource(const TKVStringUTF8& name, TKVStringUTF8& path) {
    path.FromCPtr((gResources + "/" + std::string(name)).c_str());
    return true;
}

class FrameworkDialog : public EventsFixture {
protected:
    void SetUp() override {
        EventsFixture::SetUp();
        gResources = folder_.path();
        install_localized_resource_lookup(test_resource);
        ::mkdir((folder_ / "Framework").c_str(), 0700);
        ::mkdir((folder_ / "Framework/Dialogs").c_str(), 0700);
        // Needs both folders above, which are made one level at a time because mkdir creates no
        // parents.
        Write("Wet", kLayout);
        // The "Dialogs" entries caption buttons whose layout gives no text; the "Wet" entry is
        // what the path "Wet|Keep" finds in the caption test.
        String::Table::instance().setString(L"Dialogs", L"OK", L"Fine");
        String::Table::instance().setString(L"Dialogs", L"Cancel", L"Stop");
        String::Table::instance().setString(L"Wet", L"Keep", L"Keep it");
        std::unique_ptr<Framework::Dialog> loaded = Framework::Dialog::load("Wet");
        // Ownership passes from the framework's pointer to the fixture's, and the cast checks that
        // the loader made the Mac class. A null ends the setup on the next line, before the window
        // is asked for.
        dialog.reset(dynamic_cast<Mac::Dialog*>(loaded.release()));
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->getWindowRef());
        ASSERT_TRUE(dialog->getOKButton() && dialog->getCancelButton());
    }
    void TearDown() override {
        // The dialog goes first, while the factory, the lookup and the string table it was built
        // with are still there.
        dialog.reset();
        ItemFactory::finalize();
        // The lookup and the string table are global and outlive the test, so both are reset for
        // the next one.
        install_localized_resource_lookup(nullptr);
        String::Table::instance().clear();
        EventsFixture::TearDown();
    }
    // Overwrites a file of the same name, which is how Made can write "Made.xml" afresh for one
    // case after another.
    void Write(const std::string& name, const std::string& text) {
        FILE* f = std::fopen((folder_ / ("Framework/Dialogs/" + name + ".xml")).c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    // A dialog of the attributes given, with nothing in it.
    std::unique_ptr<Mac::Dialog> Made(const std::string& attributes) {
        // The attributes go into the tag as they are, so they have to be well-formed XML.
        Write("Made", "<lumivar-ui><dialog width=\"300\" height=\"200\" " + attributes +
                          "/></lumivar-ui>");
        std::unique_ptr<Framework::Dialog> loaded = Framework::Dialog::load("Made");
        return std::unique_ptr<Mac::Dialog>(dynamic_cast<Mac::Dialog*>(loaded.release()));
    }
    // The button must be of the Mac class, since the result of the cast is used at once.
    static ControlRef Control(Framework::Button* button) {
        return dynamic_cast<Mac::Button*>(button)->getControlRef();
    }
    // The rectangle is in the coordinates of the window's content, so tests compare it with the
    // content's width and height and not with screen positions.
    static ::Rect Bounds(Framework::Button* button) {
        ::Rect r{0, 0, 0, 0};
        GetControlBounds(Control(button), &r);
        return r;
    }
    // What the user does before pressing a button: sets the box, as a click on it would.
    static OSStatus SetWet(EventHandlerCallRef, EventRef, void* source) {
        *static_cast<DataSource<bool>*>(source) = true;
        // Reported as not handled, the command travels on and still reaches the dialog.
        return eventNotHandledErr;
    }
    // Both buttons get the handler, so the source is already true when the dialog acts on the
    // press and Cancel has a change to undo.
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
        // The event takes a copy of the bytes, so the local command may go out of scope; the
        // caller has to release the event returned.
        SetEventParameter(e, kEventParamDirectObject, typeHICommand, sizeof c, &c);
        return e;
    }

    // The names must match the data-source attributes in the layout. Both sources are members
    // declared before the dialog, so they exist when SetUp loads it and are destroyed after it.
    DataSource<bool> wet_{"dialog-test-wet", false, false};
    DataSource<std::wstring> name_{"dialog-test-name", std::wstring(), false};
    FrameworkTestServices services_;
    TestTempFolder folder_;
    std::unique_ptr<Mac::Dialog> dialog;
};

TEST_F(FrameworkDialog, IsAMovableModalWindowOfItsSizeWithTheButtonRowAtItsFootRightToLeft) {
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
    // Top and left are the layout's y and x, and 80 + 300 = 380 and 100 + 400 = 500 give the other
    // two sides.
    EXPECT_EQ(structure.top, 80);
    EXPECT_EQ(structure.left, 100);
    EXPECT_EQ(structure.bottom, 380);
    EXPECT_EQ(structure.right, 500);
    // The content is what the frame leaves of the 400 by 300, so the checks below start from its
    // measured size and not from the layout's numbers.
    const long width = content.right - content.left, height = content.bottom - content.top;
    Framework::Group* group = dialog->getButtonGroup();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getParentPtr(), dialog.get());
    // In this flow the first child takes the right edge, which is why OK has to come first in the
    // list.
    EXPECT_EQ(group->getFlowDirection(), IFrameworkObject::kFlowRightToLeft);
    EXPECT_FALSE(group->isFlowable());
    EXPECT_EQ(group->getControlSpacingX(), 6);
    // The padding on every side, and the group with a padding above it.
    const long row = group->getObjectRect().height;
    // The layout gives no height for the row, so it is measured and used as a term in the next
    // check.
    EXPECT_GT(row, 0);
    // The width loses two paddings of 10. The height loses three, above the content, between
    // content and row, and below the row, and the row itself.
    EXPECT_EQ(dialog->getClientRect(), Framework::Rect(10, 10, width - 20, height - 30 - row));
    // OK first and rightmost at the padding from the corner, Cancel 6 pixels to its left, each
    // as wide as its caption asks.
    ASSERT_EQ(group->getChildren().size(), 2u);
    EXPECT_EQ(group->getChildren().front(), dialog->getOKButton());
    const ::Rect ok = Bounds(dialog->getOKButton()), cancel = Bounds(dialog->getCancelButton());
    EXPECT_EQ(ok.right, width - 10);
    EXPECT_EQ(ok.bottom, height - 10);
    EXPECT_EQ(cancel.right, ok.left - 6);
    EXPECT_EQ(cancel.top, ok.top);
    EXPECT_GT(ok.right - ok.left, 1);
    // The group is exactly as wide as its two buttons and the one gap between them, not as wide as
    // the dialog.
    EXPECT_EQ(group->getObjectRect().width, (ok.right - ok.left) + 6 + (cancel.right - cancel.left));
    EXPECT_EQ(dialog->getDialogDefaultButton(), dialog->getOKButton());
    // With no ok-caption in the layout the table's text is used, while cancel-caption wins over
    // the table's "Stop".
    EXPECT_EQ(dialog->getOKButton()->getCaption(), L"Fine");
    EXPECT_EQ(dialog->getCancelButton()->getCaption(), L"Leave");
    // Loading creates the window but leaves it hidden.
    EXPECT_FALSE(IsWindowVisible(w));
}

// Substring tests: one value may hold both words; "default" alone makes no button.
TEST_F(FrameworkDialog, TheButtonAttributesAskForTheButtonsAndTheDefaultOne) {
    struct Case {
        const char* attributes;
        bool ok, cancel;
        int byDefault;  // 0 none, 1 OK, 2 Cancel
    };
    // When both attributes ask for the default, as in the second row, OK wins. The sixth row shows
    // that a lone OK button does not become the default by itself.
    const Case cases[] = {
        {R"(ok-button="true default" cancel-button="true")", true, true, 1},
        {R"(ok-button="default, true" cancel-button="true default")", true, true, 1},
        {R"(ok-button="true" cancel-button="true default")", true, true, 2},
        {R"(cancel-button="true")", false, true, 0},
        {R"(ok-button="default" cancel-button="false")", false, false, 0},
        {R"(ok-button="true")", true, false, 0},
        {"", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // The dialog of one case is destroyed at the end of its round, before the next case
        // rewrites the file.
        std::unique_ptr<Mac::Dialog> d = Made(c.attributes);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->getOKButton() != nullptr, c.ok);
        EXPECT_EQ(d->getCancelButton() != nullptr, c.cancel);
        Framework::Button* expected = c.byDefault == 1   ? d->getOKButton()
                                      : c.byDefault == 2 ? d->getCancelButton()
                                                         : nullptr;
        EXPECT_EQ(d->getDialogDefaultButton(), expected);
        // Without a button there is no group; the content alone is laid out.
        EXPECT_EQ(d->getButtonGroup() != nullptr, c.ok || c.cancel);
        // An empty dialog has no children at all, and laying it out must still succeed.
        if (!c.ok && !c.cancel) {
            EXPECT_TRUE(d->getChildren().empty());
            EXPECT_TRUE(d->layout());
        }
        if (d->getButtonGroup()) {
            EXPECT_EQ(d->getButtonGroup()->getChildren().size(), size_t(c.ok) + size_t(c.cancel));
        }
    }
}

TEST_F(FrameworkDialog, CaptionsArePlainTextsOrStringTablePathsAndPaddingsDefaultToTheBaseUnit) {
    std::unique_ptr<Mac::Dialog> d =
        Made(R"(ok-button="true" cancel-button="true" ok-caption="Wet|Keep" cancel-caption="Wet|Gone")");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->getOKCaption(), L"Keep it");
    // A path with no entry in the table gives its last part between tildes and not an empty
    // caption.
    EXPECT_EQ(d->getCancelCaption(), L"~Gone~");
    // The base unit of the tests is 10 pixels.
    EXPECT_EQ(d->getPaddingBorder(), 10);
    // The gap between items comes out at half the base unit, 10 / 2 = 5.
    EXPECT_EQ(d->getPaddingBetween(), 5);
    // The new dialog is loaded before the assignment destroys the old one, so both exist for a
    // moment.
    d = Made(R"(ok-button="true" ok-caption="Soak")");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->getOKButton()->getCaption(), L"Soak");
    // The caption can be asked for although this dialog has no Cancel button; it then comes from
    // the table.
    EXPECT_EQ(d->getCancelCaption(), L"Stop");
}

// The row follows a new size of the dialog to its foot and right edge.
TEST_F(FrameworkDialog, TheButtonRowReanchorsWhenTheDialogIsLaidOutAgain) {
    // The place stays and the size grows from 400 by 300 to 500 by 360, so a row left where it was
    // would fail both checks below.
    dialog->moveAndSize(100, 80, 500, 360);
    EXPECT_TRUE(dialog->layout());
    ::Rect content;
    GetWindowBounds(dialog->getWindowRef(), kWindowContentRgn, &content);
    const ::Rect ok = Bounds(dialog->getOKButton());
    EXPECT_EQ(ok.right, content.right - content.left - 10);
    EXPECT_EQ(ok.bottom, content.bottom - content.top - 10);
    // A second layout must not reorder the children, or OK would lose the right edge.
    EXPECT_EQ(dialog->getButtonGroup()->getChildren().front(), dialog->getOKButton());
}

TEST_F(FrameworkDialog, OKKeepsWhatChangedAndCancelPutsItBack) {
    WetBeforeEachPress();
    {
        DialogAnswerer answers;
        // The answer is prepared before the run, because doModal returns only once a button has
        // ended it.
        answers.PressButton(AskKind::Dialog, 1);
        EXPECT_EQ(dialog->doModal(), dialog->getOKButton());
        EXPECT_TRUE(answers.failures().empty());
        ASSERT_EQ(answers.asked().size(), 1u);
        EXPECT_EQ(answers.asked()[0].title, "Wet paint");
    }
    EXPECT_TRUE(wet_.getValue());
    EXPECT_FALSE(IsWindowVisible(dialog->getWindowRef()));

    // The first run left the source true. Starting from false again makes the value after Cancel
    // differ from the one the press sets.
    wet_ = false;
    {
        DialogAnswerer answers;
        answers.Cancel(AskKind::Dialog);
        EXPECT_EQ(dialog->doModal(), dialog->getCancelButton());
        EXPECT_TRUE(answers.failures().empty());
    }
    // The handler on the button set true just before the press was handled, so false here means
    // the value from before the run was restored.
    EXPECT_FALSE(wet_.getValue());
    EXPECT_FALSE(dialog->isRunning());
}

// A dialog button's click event reaches the dialog's handler, which ends the run with it; the
// text being typed in the focused field is taken first.
TEST_F(FrameworkDialog, AClickOnADialogButtonEndsTheRunWithIt) {
    ControlRef field = nullptr;
    GetKeyboardFocus(dialog->getWindowRef(), &field);
    // The field has the focus through keyboard-focus="true" in the layout, although the window has
    // not been shown.
    ASSERT_TRUE(field);
    CFStringRef typed = CFStringCreateWithCString(nullptr, "Soaked", kCFStringEncodingUTF8);
    // The data for this tag is the string reference itself, hence its address and its size; the
    // test can drop its own reference right after.
    SetControlData(field, kControlEntireControl, kControlEditTextCFStringTag, sizeof typed, &typed);
    CFRelease(typed);
    dialog->getOKButton()->clickEvent()->fireEvent(dialog->getOKButton());
    EXPECT_EQ(name_.getValue(), L"Soaked");
    EXPECT_EQ(dialog->getClickedButton(), dialog->getOKButton());
    // No modal run is going on, so a second click may follow, and it replaces the first result.
    dialog->getCancelButton()->clickEvent()->fireEvent(dialog->getCancelButton());
    EXPECT_EQ(dialog->getClickedButton(), dialog->getCancelButton());
    EXPECT_FALSE(dialog->isRunning());
    // Other buttons end the running state but are no result.
    Framework::Button* other = dynamic_cast<Framework::Button*>(
        ItemFactory::instance()->createObject("button", dialog.get()));
    ASSERT_TRUE(other);
    dialog->buttonWasClicked(other);
    EXPECT_EQ(dialog->getClickedButton(), dialog->getCancelButton());
}

TEST_F(FrameworkDialog, OnlyTheOKAndCancelCommandsEndIt) {
    EventRef other = Command(FOUR_CHAR_CODE("abcd"));
    // The unknown command is handed back as not handled and leaves no result, so other handlers
    // can still take it.
    EXPECT_EQ(Mac::Dialog::commandHandler(nullptr, other, dialog.get()), eventNotHandledErr);
    EXPECT_EQ(dialog->getClickedButton(), nullptr);
    EXPECT_EQ(Mac::Dialog::commandHandler(nullptr, other, nullptr), eventNotHandledErr);
    ReleaseEvent(other);
    EventRef cancel = Command(kHICommandCancel);
    // OK and Cancel commands are consumed; here the dialog's own Cancel button becomes the result,
    // as if it had been clicked.
    EXPECT_EQ(Mac::Dialog::commandHandler(nullptr, cancel, dialog.get()), noErr);
    EXPECT_EQ(dialog->getClickedButton(), dialog->getCancelButton());
    ReleaseEvent(cancel);
}

TEST_F(FrameworkDialog, AMouseDownReachesTheApplicationToo) {
    // Static, since a lambda that has to convert to a plain function pointer cannot capture a
    // local. The separate reset makes the count start at 0 when the test is repeated in one
    // process.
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
    // The handler is called directly and the event is not dispatched, so a count of 1 means the
    // handler itself passed the event on to the application, and did so once.
    EXPECT_EQ(dialog->windowEventHandler(nullptr, e), eventNotHandledErr);
    EXPECT_EQ(heard, 1);
    ReleaseEvent(e);
    // The application's event target outlives the test, so the handler has to be taken off it.
    RemoveEventHandler(app);
}

// With or without the extension the name opens the one file of the dialogs folder; a missing
// file, one that makes no dialog and a name leaving the folder give none.
TEST_F(FrameworkDialog, LoadsTheNamedFileOfTheDialogsFolderOnly) {
    std::unique_ptr<Framework::Dialog> bare = Framework::Dialog::load("Wet");
    std::unique_ptr<Framework::Dialog> named = Framework::Dialog::load("Wet.xml");
    // The fixture's dialog from the same file is still alive, so loading a name again gives a
    // further dialog and does not depend on the first being gone.
    ASSERT_TRUE(bare && named);
    EXPECT_EQ(bare->getCaption(), L"Wet paint");
    EXPECT_EQ(named->getCaption(), L"Wet paint");
    // Well-formed and in the right folder, but its root is a container, so the load yields no
    // dialog.
    Write("Panel", "<lumivar-ui><container width=\"10\" height=\"10\"/></lumivar-ui>");
    EXPECT_FALSE(Framework::Dialog::load("Panel"));
    EXPECT_FALSE(Framework::Dialog::load("Missing"));
    // This path leads back to the very file loaded above, so it is the way out of the folder that
    // is refused and not a missing file.
    EXPECT_FALSE(Framework::Dialog::load("../Dialogs/Wet"));
    EXPECT_FALSE(Framework::Dialog::load(""));
}

}  // namespace
