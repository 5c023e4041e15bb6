// The readouts and keys of the tonal effects' own dialogs.
#include <gtest/gtest.h>

#include <string>

#include "SourceTree.h"
#include "app/hosts/TonalDialogsHost.h"
#include "app/resources/ToolboxUtilities.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/DocumentFixture.h"
#include "document/undo/UndoStore.h"
#include "effects/frame/EffectFrame.h"
#include "effects/tonal/CorrectColors.h"
#include "effects/tonal/TonalDialogs.h"
#include "effects/tonal/TransferTables.h"
#include "platform/events/EventTestSupport.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/ProgramResources.h"

namespace {

std::string Tenths(long tenths) {
    unsigned char text[256] = {0};
    gamma_to_pstring(tenths, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

}  // namespace

// Equalize's black and white points and its gamma are shown in tenths of a percent with the
// user's decimal separator, as the sliders' readouts are.
TEST(TonalDialogReadouts, EqualizesPercentagesUseTheUsersDecimalSeparator) {
    install_operation("get_decimal_point", +[] { return ','; });
    const struct {
        long tenths;
        const char* shown;
    } cases[] = {{1000, "100,0%"}, {500, " 50,0%"}, {3, "  0,3%"}, {0, "  0,0%"}};
    for (const auto& c : cases) EXPECT_EQ(Tenths(c.tenths), c.shown) << c.tenths;
    install_operation("get_decimal_point", get_decimal_point);
    EXPECT_EQ(Tenths(500).size(), 6u);
}

namespace {

class TonalDialogKeys : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        file = OpenProgramResourcesForTest(ProgramResourcesPath());
        ASSERT_NE(file, kResFileNotOpened);
        EffectServices e;
        e.centered_dialog = [](short id) { return GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1)); };
        install_effect_services(&e);
        install_tonal_dialogs_host();
        ASSERT_TRUE(setup_transfer_tables());
        doc = Current(32, 32, 0xFF336699);
        TestResetEvents();
    }
    void TearDown() override {
        TestResetEvents();
        install_tonal_dialogs(nullptr);
        install_effect_services(nullptr);
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        dispose_picture(doc);
        CloseResFile(file);
        DocumentTest::TearDown();
    }
    ResFileRefNum file = kResFileNotOpened;
    canvas* doc = nullptr;
};

}  // namespace

// Correct Colors takes Return and Enter as OK (its tables applied, with an undo record), but not
// Enter with the control key held: the dialog stays open until Escape cancels it.
TEST_F(TonalDialogKeys, EnterWithTheControlKeyHeldIsNoOKInCorrectColors) {
    EachOKKey([&](const char* what, bool ok) {
        dispose_undo_queue(&doc->undo_queue);
        do_correction_window(0);
        EXPECT_EQ(!emptyqueue(&doc->undo_queue), ok) << what;
    });
}
