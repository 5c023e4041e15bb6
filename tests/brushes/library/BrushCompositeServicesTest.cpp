/*
 * Checks both installers on zeroed structs: the brush clone type is answered through the installed
 * service, and the host table holds the document's own compositing functions, compared by address.
 */
#include <gtest/gtest.h>

#include "brushes/engine/CompositingHostFunctions.h"
#include "brushes/library/BrushCompositeServices.h"
#include "brushes/library/CurrentBrush.h"
#include "document/compositing/CombineSetup.h"
#include "document/compositing/Composite.h"

namespace {

TEST(BrushCompositeServices, CloneTypeComesFromTheCurrentBrush) {
    CompositeServices s{};
    install_brush_composite_services(s);
    const UInt8 saved = bdef.clone_type;
    // Set after the install, so the service has to read the brush when called.
    bdef.clone_type = 1;
    EXPECT_EQ(s.brush_clone_type(), 1);
    bdef.clone_type = saved;
}

TEST(BrushCompositeServices, TheEngineCompositesThroughTheDocument) {
    LumivarGlobalFunctions f{};
    fill_compositing_host_functions(f);
    EXPECT_EQ(f.fc_max_mask_inv, &fc_max_mask_inv);
    EXPECT_EQ(f.fc_opacity_mask_norm, &fc_opacity_mask_norm);
    EXPECT_EQ(f.pb_get_composited, &pb_get_composited);
    EXPECT_EQ(f.pb_get_composited_below_floater, &pb_get_composited_below_floater);
}

}  // namespace
