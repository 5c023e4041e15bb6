/*
 * Runs the menu label toggles by operation name, the way the menu-update categories do, and
 * compares the text written into the caller's string. The fixture first fills the string table's
 * General section with bracketed copies of the keys, so a label that came through the table can't
 * be mistaken for a raw key. The state a toggle reads comes either from the current document and
 * its layer or from small operations that return this test's globals.
 */
#include "commands/labels/LabelToggles.h"

#include <gtest/gtest.h>

#include "commands/legacy/LegacyOperations.h"
#include "document/DocumentFixture.h"
#include "framework/strings/StringTable.h"

namespace {

using Vexlo::Lumivar::Framework::String::Table;

// doc stays null until a test calls Current, so a test can check the case without a document
// first. Layers are locals of the tests and are only lent to the document.
class LabelToggles : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        for (const wchar_t* key :
             {L"Hide Impasto", L"Show Impasto", L"Lock", L"Unlock", L"Hide Grid", L"Show Grid",
              L"Enable Layer Mask", L"Disable Layer Mask", L"Display as HSV", L"Display as RGB",
              L"Hide Toolbox", L"Show Toolbox", L"Stop Recording Script...", L"Record Script"})
            Table::instance().setString(L"General", key, std::wstring(L"<") + key + L">");
        install_label_toggles();
    }
    void TearDown() override {
        // The layer is a local of the test body and is already gone here, so the document must
        // drop its pointer to it before dispose_picture gets the picture.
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
        // The starting text tells two outcomes apart: a toggle that leaves the label gives "old",
        // one that finds no text gives an empty string.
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

namespace {

// These are globals because the operations below are lambdas turned into plain function pointers,
// which can't capture anything.
bool g_grid = false, g_perspective = false, g_recording = false;
short g_report = 0, g_toolbox = 2;

TEST_F(LabelToggles, EachToggleNamesWhatItsItemWouldDo) {
    // As the process started them, for a repeated run.
    g_grid = g_perspective = g_recording = false;
    g_report = 0;
    g_toolbox = 2;
    install_operation("grid_tracing", +[] { return g_grid; });
    install_operation("grid_is_perspective", +[] { return g_perspective; });
    install_operation("get_report_rgb", +[] { return g_report; });
    // Bar 1 reports g_toolbox, where 2 means missing, 1 shown and 0 hidden. The cast on 2 keeps
    // the lambda's return type short; a plain 2 would make it int and so a different function
    // type.
    install_operation("classic_palette_visible", +[](short bar) { return bar == 1 ? g_toolbox : short(2); });
    install_operation("full_recording", +[] { return g_recording; });
    // No grid shown, the perspective grid, the ordinary grid.
    const struct {
        bool grid, perspective;
        const wchar_t *perspective_item, *grid_item;
    } grids[] = {{false, false, L"<Show Grid>", L"<Show Grid>"},
                 {true, true, L"<Hide Grid>", L"<Show Grid>"},
                 {true, false, L"<Show Grid>", L"<Hide Grid>"}};
    for (const auto& g : grids) {
        g_grid = g.grid;
        g_perspective = g.perspective;
        EXPECT_EQ(Asked("reset_show_hide_perspective_grid"), g.perspective_item);
        EXPECT_EQ(Asked("reset_show_hide_grid"), g.grid_item);
    }
    for (short mode : {0, 1, 2}) {
        g_report = mode;
        EXPECT_EQ(Asked("reset_display_hsv_rgb"), mode ? L"<Display as HSV>" : L"<Display as RGB>");
    }
    // A bar that is missing leaves the label; a shown one offers to hide it.
    EXPECT_EQ(Asked("reset_show_hide_tools"), L"old");
    g_toolbox = 1;
    std::wstring label;
    // Called directly because Asked drops the result: true goes with a shown bar, false with a
    // hidden one, and the label is written in both cases.
    EXPECT_TRUE(reset_show_hide_tools(&label));
    EXPECT_EQ(label, L"<Hide Toolbox>");
    g_toolbox = 0;
    EXPECT_FALSE(reset_show_hide_tools(&label));
    EXPECT_EQ(label, L"<Show Toolbox>");
    EXPECT_EQ(Asked("reset_record_stop_script"), L"<Record Script>");
    g_recording = true;
    EXPECT_EQ(Asked("reset_record_stop_script"), L"<Stop Recording Script...>");
}

TEST_F(LabelToggles, TheLayerMaskLabelIsEmptyWithoutALayer) {
    std::wstring label = L"old";
    // A bare nullptr would be passed as its own type, and operations are matched by exact argument
    // types, so the cast is needed to find the toggle.
    call_operation("reset_enable_disable_layer_mask", &label, static_cast<cruiser*>(nullptr));
    EXPECT_EQ(label, L"");
    cruiser layer;  // without a mask
    reset_enable_disable_layer_mask(&label, &layer);
    EXPECT_EQ(label, L"<Disable Layer Mask>");
    doc = Current(8, 8);
    doc->floating_picture = &layer;
    // A null layer emptied the label above, when there was no document. With a current layer in
    // the document it must not.
    reset_enable_disable_layer_mask(&label, nullptr);
    EXPECT_EQ(label, L"<Disable Layer Mask>");
}

}  // namespace
