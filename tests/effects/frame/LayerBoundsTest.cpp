// Effects run on a small layer inside a larger document: whatever content a run leaves in the
// layer's plane lies within the layer's bounds afterwards (a file keeps only the pixels within
// them), Undo puts the pixels and the bounds back and Redo finds the bounds the run left.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/SelectionCommands.h"
#include "effects/distort/Warps.h"
#include "effects/filters/FocusEffects.h"
#include "effects/filters/GlassDistortion.h"
#include "effects/filters/ImageProcessor.h"
#include "effects/filters/ReliefFields.h"
#include "effects/filters/SurfaceTexture.h"
#include "effects/focus/ZoomBlur.h"
#include "tests/effects/generative/GenerativeDocument.h"

namespace {

bool same(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

class LayerBounds : public GenerativeDocument {
protected:
    void InstallScripts() override {
        install_image_processor();
        install_focus_effects();
        install_warps();
        install_surface_texture();
        install_glass_distortion();
        install_zoomblur();
    }
};

// Each effect from its played-back form, on a layer of opaque colour over `area` with its
// own transparency around it, with or without a rectangle selection larger than the layer.
TEST_F(LayerBounds, WhatAnEffectLeavesPastTheLayersContentIsWithinItsBounds) {
    struct Case {
        const char* what;
        bool selection;
        std::function<void()> run;
        bool reaches_past_the_content = false;
    } cases[] = {
        {"soften within a selection larger than the layer", true,
         [] {
             aperture_type = 0;
             amount = 3.0f;
             do_image_processor(kSoftenOperation, 1);
         }},
        {"soften spreading the layer's transparency", false,
         [] {
             aperture_type = 0;
             amount = 3.0f;
             do_image_processor(kSoftenOperation, 1);
         }},
        {"disc soften within a selection larger than the layer", true,
         [] {
             soften_radius = 3.0f;
             do_soften(true);
         }},
        {"motion blur", false,
         [] {
             motion_radius = 6.0f, motion_angle = 0.0f, motion_thinness = 0.1f;
             do_motion_blur(true);
         }},
        {"swirl over the layer's plane", false,
         [] {
             refl_functype = kWarpSwirl, refl_pow = 0, refl_angle_factor = 4;
             perform_scaling(true);
         }},
        {"image warp dragging the layer's content outward", false,
         [] {
             const auto* l = dynamic_cast<layer*>(canvas::main_buffer->floating_picture);
             set_field_space(l->width, l->height);
             warp_field f;
             // From the middle of the content to past its right edge, in the plane's pixels.
             ASSERT_TRUE(field_from_drag(21 - l->origin_h, 20 - l->origin_v, 38 - l->origin_h, 20 - l->origin_v,
                                         l->width, l->height, 1.0, 0, &f));
             fields = {f};
             field_dialog(true);
         }},
        {"zoom blur within a selection larger than the layer", true,
         [] {
             zoomblur_amount = 0.3;
             zoomblur_zoom_in = false;
             zoomblur_cen[0] = 24 << 16, zoomblur_cen[1] = 20 << 16;
             do_zoomblur(1);
         }},
        {"softened surface texture", false,
         [] {
             surface_using = kReliefLuminance;
             surface_soften = 3 << 16;
             surface_amount = 100;
             do_surface_texture(1);
         }},
        {"glass distortion within a selection larger than the layer", true,
         [] {
             gl_using = kReliefLuminance;
             gl_rscale = 4.0f, gl_n_samples = 1, gl_map = 1, gl_quality = 1, gl_soften = 2 << 16;
             // Every setting of its own: a run or token before may have left others.
             gl_inverted = false, gl_direc = 0, gl_from_behind = false, gl_slope_normalizer = 0;
             do_glass_distortion(1);
         }},
        {"glass distortion moving the layer's transparency outward", false,
         [] {
             // The normaliser the run above kept.
             gl_using = kReliefLuminance;
             gl_rscale = 8.0f, gl_n_samples = 1, gl_map = 1, gl_quality = 1, gl_soften = 0, gl_inverted = true;
             gl_direc = 0, gl_from_behind = false;
             do_glass_distortion(1);
             gl_inverted = false;
         },
         true},
    };
    const Rect area{14, 12, 26, 30};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer* l = add_coloured_clear_layer(doc, area);
        ASSERT_NE(l, nullptr);
        if (c.selection) {
            ASSERT_TRUE(make_new_rect_selection(doc, Rect{4, 4, 36, 44}, false));
        }
        const std::vector<UInt32> before = plane_of(l);
        c.run();
        const std::vector<UInt32> after = plane_of(l);
        const PlaneChange change = plane_change(l, before, after, area, H, W);
        EXPECT_GT(change.changed, 0) << "the effect ran";
        if (c.reaches_past_the_content) {
            EXPECT_GT(change.outside, 0) << "what moved outward was cut at the old edge";
        }
        EXPECT_EQ(change.past_bounds, 0) << "content changed outside the bounds (" << l->bounds.top << ", "
                                         << l->bounds.left << ", " << l->bounds.bottom << ", "
                                         << l->bounds.right << ")";
        const Rect ran = l->bounds;
        undo(false);
        EXPECT_EQ(plane_of(l), before) << "Undo";
        EXPECT_TRUE(same(l->bounds, area)) << "Undo";
        redo();
        EXPECT_EQ(plane_of(l), after) << "Redo";
        EXPECT_TRUE(same(l->bounds, ran)) << "Redo finds the bounds the run left";
        do_selection_none(doc);
        dispose_undo_queue(&doc->undo_queue);
        dispose_undo_queue(&doc->redo_queue);
        doc->floating_picture = nullptr;
        remqueue(&l->link);
        l->Dispose();
    }
}

}  // namespace
