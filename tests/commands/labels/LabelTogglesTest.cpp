#include "commands/labels/LabelToggles.h"

#include <gtest/gtest.h>

#include "commands/legacy/LegacyOperations.h"
#include "document/DocumentFixture.h"
#include "framework/strings/StringTable.h"

namespace {

using Vexlo::Lumivar::Framework::String::Table;

class LabelToggles : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        for (const wchar_t* key : {L"Hide Impasto", L"Show Impasto", L"Lock", L"Unlock"})
            Table::instance().setString(L"General", key, std::wstring(L"<") + key + L">");
        install_label_toggles();
    }
    void TearDown() override {
        canvas::main_buffer = nullptr;
        if (doc) {
            doc->floating_picture = nullptr;
            dispose_picture(doc);
        }
        legacy_operations::clear();
        DocumentTest::TearDown();
    }
    // What the menu-update categories get for a toggle, from a label that was "old".
    std::wstring Asked(const char* toggle) {
        std::wstring label = L"old";
        call_operation(toggle, &label);
        return label;
    }
    canvas* doc = nullptr;
};

TEST_F(LabelToggles, LabelsFollowTheDocumentAndItsLayer) {
    // Without a document both leave the label as it was.
    EXPECT_EQ(Asked("reset_show_hide_impasto"), L"old");
    EXPECT_EQ(Asked("reset_lock_unlock_floater"), L"old");
    doc = Current(16, 16);
    EXPECT_EQ(Asked("reset_show_hide_impasto"), L"<Show Impasto>");
    doc->impasto_on = 1;
    EXPECT_EQ(Asked("reset_show_hide_impasto"), L"<Hide Impasto>");
    // Without a current layer the lock label stays.
    EXPECT_EQ(Asked("reset_lock_unlock_floater"), L"old");
    cruiser layer;
    doc->floating_picture = &layer;
    EXPECT_EQ(Asked("reset_lock_unlock_floater"), L"<Lock>");
    layer.flags |= kCruiserLocked;
    EXPECT_EQ(Asked("reset_lock_unlock_floater"), L"<Unlock>");
}

TEST_F(LabelToggles, AKeyTheTableLacksGivesAnEmptyLabel) {
    EXPECT_EQ(general_label("No Such Label"), L"");
    EXPECT_EQ(general_label("Lock"), L"<Lock>");
}

}  // namespace
