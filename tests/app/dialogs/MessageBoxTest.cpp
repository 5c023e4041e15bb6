/*
 * Drives the message box through a scripted answerer and checks both the result it returns and the
 * lines it showed. The fixture fills the shared string table with button names in brackets, so an
 * expected "[Yes]" proves that the label was looked up there. Answers are queued before the call
 * that shows the box, and the index given to Has is the place of a box in the order asked within
 * the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogs/MessageBox.h"
#include "commands/menus/MenuState.h"
#include "core/KVStringUTF8.h"
#include "framework/strings/StringTable.h"
#include "tests/support/platform/Answerer.h"

namespace {

using Vexlo::Lumivar::Framework::String::Table;

class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        Table& t = Table::instance();
        t.setString(L"Branding", L"AppName", L"Lumivar");
        for (const wchar_t* key : {L"OK", L"Cancel", L"Yes", L"No", L"Commit", L"DontCommit"})
            t.setString(L"Dialogs", key, std::wstring(L"[") + key + L"]");
        t.setString(L"Message Boxes", L"Keep_Changes", L"Keep the changes?");
        t.setString(L"Workspace", L"Reset", L"Reset the workspace?");
    }
    // The table is one shared instance, so it is emptied here to keep these strings from reaching
    // later tests.
    void TearDown() override { Table::finalize(); }

    // What the answered message box showed, one line an item.
    const std::vector<std::string>& Shown(size_t i = 0) { return answerer.asked().at(i).lines; }
    bool Has(const std::string& line, size_t i = 0) {
        for (const std::string& l : Shown(i))
            if (l == line) return true;
        return false;
    }
    DialogAnswerer answerer;
};

TEST_F(MessageBoxes, AKeyOfItsOwnIsAMessageBoxTextAndTheButtonsFollowTheType) {
    answerer.PressButton(AskKind::Alert, 2);
    // Results tell the button's position and not its label: 1 gives kDefault, 2 kCancel and 3
    // kOther, so pressing No in a Yes/No box returns kCancel.
    EXPECT_EQ(MessageBox::Show("Keep_Changes", MessageBox::kYesNo), MessageBox::kCancel);
    EXPECT_TRUE(Has("1 button \"[Yes]\" (default)"));
    EXPECT_TRUE(Has("2 button \"[No]\""));
    EXPECT_TRUE(Has("4 text \"Lumivar\" (disabled)"));
    EXPECT_TRUE(Has("5 text \"Keep the changes?\" (disabled)"));
    EXPECT_FALSE(in_modal_menu_state);  // given back after it

    // A group and key, one button.
    answerer.PressButton(AskKind::Alert, 1);
    EXPECT_EQ(MessageBox::Show("Workspace|Reset", MessageBox::kOK), MessageBox::kDefault);
    EXPECT_TRUE(Has("5 text \"Reset the workspace?\" (disabled)", 1));
    EXPECT_TRUE(Has("2 button \"\" (hidden)", 1));
    EXPECT_TRUE(Has("3 button \"\" (hidden)", 1));

    // The other button of the commit layout; No as the default of its reverse.
    answerer.PressButton(AskKind::Alert, 3).PressButton(AskKind::Alert, 1);
    EXPECT_EQ(MessageBox::Show("Keep_Changes", MessageBox::kCommitDontCommitCancel),
              MessageBox::kOther);
    EXPECT_TRUE(Has("3 button \"[DontCommit]\"", 2));
    EXPECT_EQ(MessageBox::Show("Keep_Changes", MessageBox::kNoYes), MessageBox::kDefault);
    EXPECT_TRUE(Has("1 button \"[No]\" (default)", 3));
    EXPECT_TRUE(Has("2 button \"[Yes]\"", 3));
    EXPECT_TRUE(answerer.failures().empty());
}

TEST_F(MessageBoxes, TheApplicationsNameComesFromTheTableOfEachBox) {
    answerer.PressButton(AskKind::Alert, 1).PressButton(AskKind::Alert, 1);
    MessageBox::Show("Keep_Changes", MessageBox::kOK);
    EXPECT_TRUE(Has("4 text \"Lumivar\" (disabled)"));
    // Dropping the first name means that "Studio" can appear only if the name is looked up again
    // for the second box.
    Table::finalize();
    Table::instance().setString(L"Branding", L"AppName", L"Studio");
    MessageBox::Show("Keep_Changes", MessageBox::kOK);
    EXPECT_TRUE(Has("4 text \"Studio\" (disabled)", 1));
}

TEST_F(MessageBoxes, AnyOtherTypeAsksOKOrCancelAndAMissingTextShowsItsKey) {
    answerer.Cancel(AskKind::Alert).PressButton(AskKind::Alert, 1);
    // The key has no entry in the table, so the text shown is the key between tildes.
    EXPECT_EQ(MessageBox::Show("No_Such_Text", MessageBox::MessageType(0)), MessageBox::kCancel);
    EXPECT_TRUE(Has("5 text \"~No_Such_Text~\" (disabled)"));
    EXPECT_TRUE(Has("1 button \"[OK]\" (default)"));
    EXPECT_TRUE(Has("2 button \"[Cancel]\""));
    EXPECT_EQ(MessageBox::Show("Keep_Changes", MessageBox::kOKCancel), MessageBox::kDefault);
}

TEST_F(MessageBoxes, EveryPlaceholderTakesTheParameterOnce) {
    answerer.PressButton(AskKind::Alert, 1).PressButton(AskKind::Alert, 1);
    // The parameter holds "%s" itself. It must go in verbatim and not be searched again, since a
    // replacement that started over would keep finding it.
    EXPECT_EQ(MessageBox::Show(L"%s is locked; %s stays.", TKVStringUTF8("a %s b")),
              MessageBox::kDefault);
    EXPECT_TRUE(Has("5 text \"a %s b is locked; a %s b stays.\" (disabled)"));
    EXPECT_TRUE(Has("2 button \"\" (hidden)"));
    EXPECT_EQ(MessageBox::Show(TKVStringUTF8("Plain")), MessageBox::kDefault);
    EXPECT_TRUE(Has("5 text \"Plain\" (disabled)", 1));
}

}  // namespace
