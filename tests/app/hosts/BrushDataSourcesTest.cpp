#include <gtest/gtest.h>

#include <vector>

#include "app/hosts/BrushDataSources.h"
#include "brushes/library/CurrentBrush.h"

namespace {

using namespace Vexlo::Lumivar::Framework;

struct Counter : IDataListener {
    void onSourceChanged(const IDataSource*) override { ++changes; }
    int changes = 0;
};

TEST(BrushDataSources, TheCurrentBrushIsPublishedByNameAndOnlyChangesNotify) {
    for (const char* name :
         {"current-variant-picture", "current-variant-name", "current-grain-brush",
          "current-nozzle-brush", "current-pattern-brush"})
        EXPECT_NE(DataSourceRegistry::instance()->find(name), nullptr) << name;
    // The values a fresh process starts from, whatever an earlier run of the test published.
    g_CurrentVariantPicture = nullptr;
    g_CurrentBrushToolTooltip = std::wstring();
    g_GrainBrush = g_NozzleBrush = g_PatternBrush = false;
    install_brush_datasources(L"Brush: ");
    Counter grain, tooltip;
    g_GrainBrush.registerForChangeNotifications(&grain, false);
    g_CurrentBrushToolTooltip.registerForChangeNotifications(&tooltip, false);
    // The current brush put back for the tests after this one (an image hose builds no dab).
    const BrushDefinition kept = bdef;
    bdef = BrushDefinition();
    bdef.pen_type = 4;  // a grainy method
    update_brush_datasources();
    EXPECT_TRUE(g_GrainBrush.getValue());
    EXPECT_EQ(g_CurrentBrushToolTooltip.getValue(), L"Brush: ");
    update_brush_datasources();
    EXPECT_EQ(grain.changes, 1);
    EXPECT_EQ(tooltip.changes, 1);
    bdef.stroke_type = 3;  // the image hose wins over grain
    update_brush_datasources();
    EXPECT_TRUE(g_NozzleBrush.getValue());
    EXPECT_FALSE(g_GrainBrush.getValue());
    EXPECT_FALSE(g_PatternBrush.getValue());
    EXPECT_EQ(g_CurrentVariantPicture.getValue(), nullptr);
    install_brush_datasource_publisher(nullptr, L"");
    g_GrainBrush.unregisterForChangeNotifications(&grain);
    g_CurrentBrushToolTooltip.unregisterForChangeNotifications(&tooltip);
    bdef = kept;
}

}  // namespace
