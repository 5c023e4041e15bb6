// The tools with brushes of their own: the brush lent to bdef for a stroke and given back, the
// built pen table handed over and back, the user's changes kept in the store, and the cloner's
// category switch.
#include "tools/substitution/BrushSubstitution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/library/CurrentBrush.h"
#include "platform/core/MacMemory.h"
#include "tests/brushes/BrushServicesCapture.h"
#include "tools/clone/ClonePoints.h"
#include "tools/ghost/BrushGhost.h"
#include "tools/selector/ToolSelector.h"
#include "tools/substitution/SubstitutedTools.h"
#include "window/display/LiveEditAreaFixture.h"
#include "window/document/EditArea.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

int gBuilds = 0;
std::map<std::pair<OSType, short>, std::string> gStored;
int gWrites = 0;
std::string gCategory, gSelected;
std::pair<short, short> gShown{0, -1};  // the mode group's category and the item it shows

// The engine's pen state, as the tools see it through the context.
struct PenState {
    aa_pen** pen = nullptr;
    SInt16 nvector = 0, rad = 1, ang = 1, squeeze = 1, clone_h = 0, clone_w = 0;
    Rect well{0, 0, 0, 0};
    BrushDefinition built;
};
PenState gPen;

aa_pen** fresh_table() { return reinterpret_cast<aa_pen**>(NewPtrClear(sizeof(aa_pen*))); }

class Substitution : public ::testing::Test {
protected:
    void SetUp() override {
        saved_context = glbLumivar;
        saved_functions = glbFunc;
        saved_bdef = bdef;
        gPen = PenState{};
        glbLumivar.pen_vector = &gPen.pen;
        glbLumivar.nvector = &gPen.nvector;
        glbLumivar.n_rad_steps = &gPen.rad;
        glbLumivar.n_ang_steps = &gPen.ang;
        glbLumivar.n_squeeze_steps = &gPen.squeeze;
        glbLumivar.clone_buf_height = &gPen.clone_h;
        glbLumivar.clone_buf_width = &gPen.clone_w;
        glbLumivar.wellbuf_rect = &gPen.well;
        glbLumivar.built_bdef = &gPen.built;
        gBuilds = 0;
        gWrites = 0;
        gStored.clear();
        CEraserTool::sHardMode = false;
        // A build makes a new table of the brush in bdef, as the engine does when it differs.
        saved_hooks = brush_install_hooks();
        BrushInstallHooks hooks;
        hooks.pdef_modified = [] { return bdef != gPen.built || !gPen.pen; };
        hooks.build_brush = [](const std::vector<UInt8>&, bool) -> short {
            ++gBuilds;
            if (gPen.pen) DisposePtr(reinterpret_cast<Ptr>(gPen.pen));
            gPen.pen = fresh_table();
            gPen.built = bdef;
            return 0;
        };
        install_brush_install_hooks(&hooks);
        SubstituteBrushStore store;
        store.read = [](OSType type, short id, std::string& text) {
            auto it = gStored.find({type, id});
            if (it == gStored.end()) return false;
            text = it->second;
            return true;
        };
        store.write = [](short id, const std::string& text) {
            ++gWrites;
            gStored[{kStoredSubstituteType, id}] = text;
            return true;
        };
        store.mode_shown = [](short category, short item) { gShown = {category, item}; };
        install_substitute_brush_store(&store);
        gShown = {0, -1};
        // The user's brush, built.
        bdef.set_defaults();
        bdef.radius = 7.0f;
        bdef.dab_type = 0;
        build_current_variant(false);
        user = bdef;
        user_pen = gPen.pen;
        gBuilds = 0;
    }
    void TearDown() override {
        BrushSubstitution::finalize();
        if (gPen.pen) DisposePtr(reinterpret_cast<Ptr>(gPen.pen));
        install_substitute_brush_store(nullptr);
        install_brush_category_access(nullptr);
        install_brush_install_hooks(&saved_hooks);
        bdef = saved_bdef;
        glbLumivar = saved_context;
        glbFunc = saved_functions;
    }

    LumivarGlobalContext saved_context{};
    LumivarGlobalFunctions saved_functions{};
    BrushInstallHooks saved_hooks;
    BrushDefinition saved_bdef, user;
    aa_pen** user_pen = nullptr;
};

TEST_F(Substitution, TheEraserIsLentForAStrokeAndTheUsersBrushAndPenComeBackUnbuilt) {
    CEraserTool eraser;
    eraser.BeginTool(1);
    BrushSubstitution& s = *BrushSubstitution::instance();
    // Choosing the tool shows the eraser once and gives the user's brush back.
    EXPECT_FALSE(s.isActive());
    EXPECT_TRUE(bdef == user);
    EXPECT_EQ(gPen.pen, user_pen);
    ASSERT_NE(s.getCurrentBrush(), &bdef);
    EXPECT_EQ(s.getCurrentBrush()->dab_type, 4);
    gBuilds = 0;

    // The stroke: lent twice, lent once; the eraser's own table is built for it.
    s.switchToSubstitution();
    s.switchToSubstitution();
    EXPECT_TRUE(s.isActive());
    EXPECT_EQ(bdef.dab_type, 4);
    EXPECT_FLOAT_EQ(bdef.radius, 15.0f);
    EXPECT_EQ(s.getMainBrush()->radius, 7.0f);
    EXPECT_NE(gPen.pen, user_pen);
    EXPECT_EQ(gBuilds, 1);
    // A change made while lent stays with the eraser.
    bdef.radius = 22.0f;
    s.switchToMain();
    s.switchToMain();
    EXPECT_FALSE(s.isActive());
    EXPECT_TRUE(bdef == user);
    EXPECT_EQ(gPen.pen, user_pen);  // the same table, not rebuilt
    EXPECT_EQ(gBuilds, 1);
    EXPECT_FLOAT_EQ(eraser.record().radius, 22.0f);

    // Leaving the tool stores the changed eraser; choosing it again brings it back.
    eraser.EndTool(1);
    EXPECT_EQ(gWrites, 1);
    EXPECT_EQ(s.getSubstitution(), nullptr);
    EXPECT_TRUE(gStored.count({kStoredSubstituteType, kEraserSoft}));
    CEraserTool again;
    again.BeginTool(1);
    EXPECT_NEAR(again.record().radius, 22.0f, 0.01f);
    // Reset takes the shipped brush, or the built-in one without it.
    again.ResetTool();
    EXPECT_NEAR(again.record().radius, 15.0f, 0.01f);
    again.EndTool(1);
    EXPECT_TRUE(bdef == user);
}

TEST_F(Substitution, ASubstituteWithoutAPenKeepsTheUsersTableInPlace) {
    CDodgeTool dodge;
    dodge.BeginTool(1);
    // This build makes nothing.
    BrushInstallHooks hooks = brush_install_hooks();
    hooks.build_brush = [](const std::vector<UInt8>&, bool) -> short {
        ++gBuilds;
        return 1;
    };
    install_brush_install_hooks(&hooks);
    BrushSubstitution& s = *BrushSubstitution::instance();
    s.switchToSubstitution();
    EXPECT_EQ(gPen.pen, user_pen);
    EXPECT_EQ(bdef.pen_type, 19);
    s.switchToMain();
    EXPECT_EQ(gPen.pen, user_pen);
    EXPECT_TRUE(bdef == user);
    dodge.EndTool(1);
}

TEST_F(Substitution, EachToolsBuiltInBrushAndOptionTurningTheEraserOver) {
    struct Case {
        short id;
        SInt16 pen_type;
        float radius, opacity;
    };
    const Case cases[] = {{kEraserHard, 23, 15.0f, 0.3f}, {kRubberStampSoft, 11, 25.0f, 1.0f},
                          {kDodgeBrush, 19, 44.96f, 0.033f}, {kBurnBrush, 20, 44.96f, 0.033f}};
    for (const Case& c : cases) {
        BrushDefinition b;
        substitute_default(c.id, b);
        EXPECT_EQ(b.pen_type, c.pen_type) << c.id;
        EXPECT_FLOAT_EQ(b.radius, c.radius) << c.id;
        EXPECT_FLOAT_EQ(b.opacity, c.opacity) << c.id;
        EXPECT_EQ(b.version_number, 8);
        EXPECT_EQ(b.stroke_type, 0);
    }
    CEraserTool eraser;
    CEraserTool::sHardMode = false;
    eraser.BeginTool(1);
    EXPECT_EQ(eraser.substituteId(), kEraserSoft);
    eraser.InvertMode(true);
    EXPECT_EQ(eraser.substituteId(), kEraserHard);
    eraser.InvertMode(false);
    EXPECT_EQ(eraser.substituteId(), kEraserSoft);
    eraser.EndTool(1);
}

// What a tool stores of its brush (its built-in one when nothing ships) reads back as it was,
// with no alert: the eraser's and rubber stamp's single stroke keep their bristle count of 0.
TEST_F(Substitution, EachBuiltInBrushReadsBackFromItsStoredTextWithoutAnAlert) {
    for (short id : {kRubberStampHard, kRubberStampSoft, kEraserHard, kEraserSoft, kDodgeBrush, kBurnBrush}) {
        BrushDefinition b;
        substitute_default(id, b);
        std::ostringstream out;
        b.save_to_XML(out, false);
        BrushAlertCapture alerts;
        BrushDefinition back;
        std::istringstream in(out.str());
        EXPECT_TRUE(back.open_from_XML(in, ""));
        EXPECT_TRUE(alerts.codes().empty()) << id << ": " << (alerts.alerts.empty() ? "" : alerts.alerts[0].message);
        EXPECT_EQ(back.njitter, b.njitter) << id;
        EXPECT_EQ(back.profile, b.profile) << id;
    }
}

// The mode sources are found by name, as the property bar's group and scripts reach them; a
// change switches the brush lent by the current tool only, keeps the other mode's brush, and the
// group shows the mode.
TEST_F(Substitution, TheModeSourcesSwitchTheLentBrushAndTheGroupShowsIt) {
    using Vexlo::Lumivar::Framework::DataSourceRegistry;
    EXPECT_EQ(DataSourceRegistry::instance()->find("eraser-mode-source"), &CEraserTool::sHardMode);
    EXPECT_EQ(DataSourceRegistry::instance()->find("rubber-stamp-mode-source"), &CRubberStampTool::sHardMode);

    CEraserTool idle;  // made but never begun: it must not take the brush over
    CEraserTool eraser;
    eraser.BeginTool(1);
    EXPECT_EQ(eraser.substituteId(), kEraserSoft);
    EXPECT_EQ(gShown, std::make_pair(kEraserModeCategory, short(1)));
    eraser.record().radius = 4.0f;  // the user's soft eraser
    CEraserTool::sHardMode = true;
    EXPECT_EQ(eraser.substituteId(), kEraserHard);
    EXPECT_EQ(idle.substituteId(), 0);
    EXPECT_EQ(gShown, std::make_pair(kEraserModeCategory, short(0)));
    EXPECT_TRUE(BrushSubstitution::instance()->lends(&eraser.record()));
    EXPECT_FLOAT_EQ(eraser.record().radius, 15.0f);
    EXPECT_TRUE(bdef == user);
    eraser.SetMode(false);
    EXPECT_EQ(eraser.substituteId(), kEraserSoft);
    EXPECT_NEAR(eraser.record().radius, 4.0f, 1e-3);  // read back from its stored form
    // Option held turns the mode over for the press; choosing the mode shown ends that.
    eraser.InvertMode(true);
    EXPECT_EQ(gShown.second, 0);
    eraser.SetMode(false);
    EXPECT_EQ(eraser.substituteId(), kEraserSoft);
    EXPECT_EQ(gShown.second, 1);
    eraser.EndTool(1);
    CEraserTool::sHardMode = true;  // no tool lends: nothing switches
    EXPECT_EQ(BrushSubstitution::instance()->getSubstitution(), nullptr);

    // Ending the stamp sets the clone points out afresh, through the engine's clone state.
    picture** const source = glbLumivar.clone_source;
    static picture* none = nullptr;
    glbLumivar.clone_source = &none;
    glbLumivar.clone_cnt = &clone_cnt;
    glbLumivar.clone_max = &clone_max;
    glbLumivar.clone_awaiting = &clone_awaiting;
    glbLumivar.clone_delta_h = &clone_delta_h;
    glbLumivar.clone_delta_v = &clone_delta_v;
    glbLumivar.master_clone_delta_h = &master_clone_delta_h;
    glbLumivar.master_clone_delta_v = &master_clone_delta_v;
    CRubberStampTool::sHardMode = false;
    CRubberStampTool stamp;
    stamp.BeginTool(1);
    EXPECT_EQ(stamp.substituteId(), kRubberStampSoft);
    EXPECT_EQ(gShown, std::make_pair(kCloneToolCategory, short(0)));
    stamp.SetMode(true);
    EXPECT_EQ(stamp.substituteId(), kRubberStampHard);
    EXPECT_EQ(gShown, std::make_pair(kRubberStampModeCategory, short(0)));
    EXPECT_TRUE(bdef == user);
    // The stamp's points go with it: without a clone source none is left set.
    clone_cnt = 1;
    clone_delta_h = 5;
    stamp.EndTool(1);
    EXPECT_EQ(clone_cnt, 0);
    EXPECT_EQ(clone_delta_h, 0);
    glbLumivar.clone_source = source;
    CRubberStampTool::sHardMode = false;
}

// Reading a radius from a variant's text sets the size control's logarithm; the lent brushes'
// stored and shipped texts must leave it the user's on every road that reads them.
TEST_F(Substitution, ReadingALentBrushsTextLeavesTheUsersSizeControl) {
    auto stored_as = [](OSType type, short id, float radius) {
        BrushDefinition b;
        substitute_default(id, b);
        b.radius = radius;
        std::ostringstream out;
        b.save_to_XML(out, false);
        gStored[{type, id}] = out.str();
    };
    stored_as(kStoredSubstituteType, kEraserSoft, 40.0f);
    stored_as(kStoredSubstituteType, kEraserHard, 12.0f);
    stored_as(kShippedSubstituteType, kEraserHard, 9.0f);
    pdw_max_radius_log = 151000;  // the user's size
    CEraserTool eraser;
    const struct {
        const char* road;
        void (*act)(CEraserTool&);
        short id;
        float radius;
    } roads[] = {
        {"begun", [](CEraserTool& e) { e.BeginTool(1); }, kEraserSoft, 40.0f},
        {"switched to hard", [](CEraserTool& e) { e.SetMode(true); }, kEraserHard, 12.0f},
        {"reset", [](CEraserTool& e) { e.ResetTool(); }, kEraserHard, 9.0f},
        {"Option held", [](CEraserTool& e) { e.InvertMode(true); }, kEraserSoft, 40.0f},
    };
    for (const auto& r : roads) {
        r.act(eraser);
        EXPECT_EQ(eraser.substituteId(), r.id) << r.road;
        EXPECT_NEAR(eraser.record().radius, r.radius, 0.01f) << r.road;
        EXPECT_EQ(pdw_max_radius_log, 151000) << r.road;
    }
    eraser.EndTool(1);
    CEraserTool::sHardMode = false;
    EXPECT_TRUE(bdef == user);
}

TEST_F(Substitution, TheClonerSwitchesTheCategoryOnceAndThePlainBrushGivesItBack) {
    static const BrushCategoryAccess access{
        [](unsigned char* key) {
            key[0] = UInt8(gCategory.size());
            std::memcpy(key + 1, gCategory.data(), gCategory.size());
        },
        [](const unsigned char* key) { gCategory.assign(reinterpret_cast<const char*>(key + 1), key[0]); },
        [](unsigned char* key) {
            key[0] = 7;
            std::memcpy(key + 1, "Cloners", 7);
        }};
    install_brush_category_access(&access);
    gCategory = "Basics";
    CClonerTool::sClonerSelected = false;
    CClonerTool cloner, second;
    cloner.BeginTool(1);
    EXPECT_EQ(gCategory, "Cloners");
    EXPECT_EQ(gShown, std::make_pair(kCloneToolCategory, short(1)));  // the pop-up shows the cloner
    second.BeginTool(26);  // chosen again: the saved category is not overwritten
    EXPECT_FALSE(CClonerTool::AllowToolChange());
    CClonerTool::SwitchOut();
    EXPECT_EQ(gCategory, "Basics");
    // Left for another category meanwhile, the user's choice stays.
    cloner.BeginTool(1);
    gCategory = "Wet";
    CClonerTool::SwitchOut();
    EXPECT_EQ(gCategory, "Wet");
    EXPECT_TRUE(CClonerTool::AllowToolChange());
}

}  // namespace

namespace {

using Vexlo::Lumivar::Tools::BrushSubstitution;
using Vexlo::Lumivar::Tools::CBrushGhost;

// A ghost that counts the times its picture is called stale.
struct StaleCountingGhost : CBrushGhost {
    StaleCountingGhost() : CBrushGhost(nullptr) {}
    bool drawXOR(WinPoint) override { return true; }
    void computeDab() override { dabValid = true; }
    void invalidate() override { ++stale; }
    int stale = 0;
};

class SubstitutionGhost : public LiveEditArea {};

// The ghost shows the brush a stroke would paint with: lending or ending a substitute makes its
// picture stale.
TEST_F(SubstitutionGhost, LendingAndEndingASubstituteMakeTheGhostStale) {
    Open(100, 80);
    EditAreaServices s;
    s.make_ghost = [](LmvrEditArea&, UInt8) -> CBrushGhost* { return new StaleCountingGhost; };
    s.destroy_ghost = [](CBrushGhost* g) { delete g; };
    s.invalidate_ghost = [](CBrushGhost* g) { g->invalidate(); };
    install_edit_area_services(&s);
    auto* ghost = static_cast<StaleCountingGhost*>(area->getBrushGhost());
    ASSERT_NE(ghost, nullptr);
    BrushDefinition record;
    BrushSubstitution* lent = BrushSubstitution::instance();
    lent->setSubstitution(&record);
    EXPECT_EQ(ghost->stale, 1);
    lent->stopSubstitution();
    EXPECT_EQ(ghost->stale, 2);
    Close();
    install_edit_area_services(nullptr);
}

}  // namespace
