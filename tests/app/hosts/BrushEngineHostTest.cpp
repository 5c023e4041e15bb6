// What the brush engine's host gives the document window: whether the brush's strokes are
// drawn freehand follows the brush's draw style.
#include <gtest/gtest.h>

#include "app/hosts/BrushEngineHost.h"
#include "tools/brush/StraightLineStrokes.h"
#include "window/document/EditWindow.h"

TEST(BrushEngineHost, TheEditAreaKnowsWhetherStrokesAreFreehand) {
    install_dropper_host();
    const auto freehand = edit_window_services().freehand_strokes;
    ASSERT_NE(freehand, nullptr);
    Vexlo::Lumivar::Tools::external_set_draw_style_brush(true);
    EXPECT_FALSE(freehand());
    Vexlo::Lumivar::Tools::external_set_draw_style_brush(false);
    EXPECT_TRUE(freehand());
}
