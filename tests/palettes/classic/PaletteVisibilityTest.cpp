// The main palettes' visibility sources: one palette at a time, hide-all remembering, show-all
// restoring, and the quit-time restore that tells no listener.
#include "palettes/classic/PaletteVisibility.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/data/DataSourceRegistry.h"

namespace {

using Vexlo::Lumivar::Framework::DataSource;
using Vexlo::Lumivar::Framework::DataSourceRegistry;
using Vexlo::Lumivar::Framework::IDataListener;
using Vexlo::Lumivar::Framework::IDataSource;

constexpr short kIds[] = {0, 126, 130, 131, 132, 133, 134};

struct Counting : IDataListener {
    void onSourceChanged(const IDataSource*) override { ++calls; }
    int calls = 0;
};

class Visibility : public ::testing::Test {
protected:
    void SetUp() override {
        v = PaletteVisibility::instance();
        v->finalize();
        for (short id : kIds) v->show(id);
    }
    void TearDown() override {
        v->finalize();
        for (short id : kIds) v->show(id);
    }
    bool Only(std::initializer_list<short> shown) {
        for (short id : kIds)
            if (v->isVisible(id) != (std::find(shown.begin(), shown.end(), id) != shown.end())) return false;
        return true;
    }
    PaletteVisibility* v = nullptr;
};

TEST_F(Visibility, EachMainPaletteHasItsPersistentSource) {
    auto* tools = dynamic_cast<DataSource<bool>*>(DataSourceRegistry::instance()->find("tools-visible"));
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->isPersistent());
    v->hide(131);
    EXPECT_FALSE(tools->getValue());
    v->toggle(131);
    EXPECT_TRUE(tools->getValue());
    EXPECT_NE(DataSourceRegistry::instance()->find("sketch-pad-palette-visible"), nullptr);
    // An id never registered is hidden and cannot be shown.
    EXPECT_FALSE(v->isVisible(1));
    v->show(1);
    EXPECT_FALSE(v->isVisible(1));
}

TEST_F(Visibility, HideAllRemembersAndShowAllBringsBackExactlyThose) {
    for (short id : kIds)
        if (id != 126 && id != 133) v->hide(id);
    v->hideAll();
    EXPECT_FALSE(v->anyVisible());
    v->hideAll();  // already hidden: the first call's memory stays
    v->showAll();
    EXPECT_TRUE(Only({126, 133}));
    // Without a hide-all, show-all shows every palette only when none is shown.
    v->hide(126);
    v->showAll();
    EXPECT_TRUE(Only({133}));
    v->hide(133);
    v->showAll();
    EXPECT_TRUE(Only({0, 126, 130, 131, 132, 133, 134}));
}

TEST_F(Visibility, ShowingOnePaletteEndsTheHideAll) {
    v->hide(0);
    v->hideAll();
    v->toggle(134);
    EXPECT_TRUE(Only({134}));
    v->showAll();  // nothing remembered any more, and one is shown
    EXPECT_TRUE(Only({134}));
}

TEST_F(Visibility, TheQuitTimeRestorePutsBackWhatHideAllRememberedTellingNobody) {
    v->hide(130);
    v->hideAll();
    auto* colour = dynamic_cast<DataSource<bool>*>(DataSourceRegistry::instance()->find("color-visible"));
    ASSERT_NE(colour, nullptr);
    Counting listener;
    colour->registerForChangeNotifications(&listener, false);
    v->finalize();
    EXPECT_EQ(listener.calls, 0);
    EXPECT_TRUE(Only({0, 126, 131, 132, 133, 134}));
    colour->unregisterForChangeNotifications(&listener);
    v->finalize();  // nothing left to restore
    EXPECT_TRUE(Only({0, 126, 131, 132, 133, 134}));
}

}  // namespace
