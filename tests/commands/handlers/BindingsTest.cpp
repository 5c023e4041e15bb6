#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands/handlers/CommandHandlers.h"
#include "commands/handlers/LastEffect.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentFixture.h"
#include "tests/support/commands/CommandsTesting.h"
#include "tools/selector/ToolSelector.h"

namespace {

struct Named {
    const char* name;
    void* function;
};

const Named kHandlers[] = {
#define HANDLER(name) {#name, reinterpret_cast<void*>(name)},
#include "commands/handlers/HandlerNames.inc"
#undef HANDLER
};

const Named kUpdates[] = {
#define UPDATE(name) {#name, reinterpret_cast<void*>(name)},
#include "commands/handlers/UpdateNames.inc"
#undef UPDATE
};

// Every handler and update function of the lists is bound by some row, and no row binds
// something outside them but the generic, the no-document, the undo and the installed ones.
TEST(Bindings, EveryListedFunctionIsBoundAndEveryRowToOneHandler) {
    std::map<void*, std::vector<std::string>> handler_rows, update_rows;
    for (const UIITEM_DATA& row : g_command_table) {
        handler_rows[reinterpret_cast<void*>(row.handler)].push_back(row.name);
        update_rows[reinterpret_cast<void*>(row.update)].push_back(row.name);
    }
    for (const Named& h : kHandlers) EXPECT_TRUE(handler_rows.count(h.function)) << h.name << " unbound";
    const std::set<std::string> unbound_updates = {"CMDPageRemoveUpdate", "CMDCloneSourceUpdate"};
    for (const Named& u : kUpdates)
        EXPECT_EQ(update_rows.count(u.function) == 0, unbound_updates.count(u.name) == 1) << u.name;

    // The handlers bound under two names.
    const std::vector<std::vector<std::string>> shared = {
        {"MenuFile|Close", "MenuFile|Hide_Brush_Creator"},
        {"MenuOther|Next_Document", "MenuWindow|Next_Canvas"},
        {"MenuOther|Previous_Document", "MenuWindow|Previous_Canvas"},
        {"MenuFile|Quit", "MenuFile|Exit"},
        {"MenuPreferences|Operating_System", "MenuUnknown|WindowsPrefs"},
        {"MenuCanvas|Color_Management", "MenuPreferences|Color_Management"},
        {"MenuCanvas|Tracing_Paper", "MenuUnknown|TracingPaper"},
        {"MenuSelect|Select_Layer_Content", "MenuSelect|Select_Group_Content"},
        {"MenuCanvas|Flip_Canvas_Horizontal", "MenuCanvas|Flip_Horizontal"},
        {"MenuCanvas|Flip_Canvas_Vertical", "MenuCanvas|Flip_Vertical"},
        {"MenuCanvas|Arbitrary", "MenuCanvas|Rotate_Arbitrary"},
        {"MenuCanvas|90_CCW", "MenuCanvas|Rotate_90_Left"},
        {"MenuCanvas|90_CW", "MenuCanvas|Rotate_90_Right"},
        {"MenuCanvas|180", "MenuCanvas|Rotate_180"}};
    for (const auto& names : shared) {
        ASSERT_NE(get_handler(names[0]), nullptr) << names[0];
        EXPECT_EQ(get_handler(names[0]), get_handler(names[1])) << names[0];
        EXPECT_EQ(handler_rows[reinterpret_cast<void*>(get_handler(names[0]))].size(), 2u) << names[0];
    }
    size_t shared_by_two = 0;
    for (const auto& [function, rows] : handler_rows) {
        EXPECT_LE(rows.size(), 2u) << rows[0];
        shared_by_two += rows.size() == 2;
    }
    // The legacy dispatcher's clone row and the quick clone of the underpainting share one too.
    EXPECT_EQ(shared_by_two, shared.size() + 1);
}

class EveryCommand : public DocumentTest {
protected:
    void TearDown() override {
        legacy_operations::clear();
        forget_last_effects();
        Vexlo::Lumivar::Tools::CToolSelector::Instance().SetNewTool(1);
        if (doc) {
            doc->floating_picture = nullptr;
            dispose_picture(doc);
        }
        DocumentTest::TearDown();
    }
    void RunAll() {
        for (const UIITEM_DATA& row : g_command_table) {
            if (std::string(row.name) == "MenuFile|Quit" || std::string(row.name) == "MenuFile|Exit") continue;
            for (bool flag : {false, true}) execute_command(row.name, CMDParams(0, 1, flag));
        }
    }
    canvas* doc = nullptr;
};

// Each command runs by its name without a document and with one, from a menu and from a key,
// whatever its subsystem has installed so far.
TEST_F(EveryCommand, RunsByItsNameWithAndWithoutADocument) {
    RunAll();
    doc = Current(16, 16);
    auto* layer = new cruiser;
    layer->kind = kCruiserShape;
    doc->AppendChild(layer);
    doc->floating_picture = layer;
    RunAll();
    EXPECT_EQ(canvas::main_buffer, doc);
}

}  // namespace
