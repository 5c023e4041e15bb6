/*
 * Checks which pixel procedure CombineSelection holds after a given opacity, method and set of
 * flags. Choose hands a Flags value to Setup, and the tests read the chosen procedure, opacity and
 * coordinates hook back through the getters. The selection is shared state that outlives a test,
 * so tests that care about what was held before make a known selection first. Procedures are
 * mostly compared by address; one test also runs the chosen procedure, and another follows
 * coordinates through the hook into the dissolve seeds.
 */
#include <gtest/gtest.h>

#include "LumivarRIPLib/Source/Blend/CombineSelection.h"
#include "LumivarRIPLib/Source/Blend/Dissolve.h"

namespace {

// Every switch starts false, so a row names just the ones it turns on. The rows use designated
// initializers, which C++ accepts only in declaration order, so reordering these members breaks
// the rows that set several.
struct Flags {
    bool view_mask = false, masked = false, invert_mask = false, use_dest_mask = false,
         invert_dest_mask = false, with_alpha = false;
};

// Setup takes the method between view_mask and masked, followed by a run of bools; two of those
// swapped would still compile, so the order here has to follow the declaration.
void Choose(unsigned short opacity, short method, Flags f = {}) {
    CombineSelection::Setup(opacity, f.view_mask, method, f.masked, f.invert_mask, f.use_dest_mask,
                            f.invert_dest_mask, f.with_alpha);
}

// Storing null puts the draw-nothing procedure in its place, so the result of GetProc() can be
// called without a null test.
TEST(CombineSelection, NeverHoldsANullProcedure) {
    EXPECT_NE(CombineSelection::GetProc(), nullptr);
    CombineSelection::SetProc(nullptr);
    EXPECT_EQ(CombineSelection::GetProc(), RIP_fc_zero_opacity);
}

// With no flags set, a method gives its family's unmask_flat member. Methods 4 and 11 share the
// mul family, and 0 and 8 share the opacity family as long as the opacity is below 65535.
TEST(CombineSelection, MethodsChooseTheirFamilies) {
    struct Row {
        short method;
        FloatCombineProc proc;
    };
    const Row rows[] = {
        {0, RIP_fc_opacity_unmask_flat},     {8, RIP_fc_opacity_unmask_flat},
        {1, RIP_fc_dye_unmask_flat},         {2, RIP_fc_colorize_unmask_flat},
        {3, RIP_fc_rev_unmask_flat},         {4, RIP_fc_mul_unmask_flat},
        {11, RIP_fc_mul_unmask_flat},        {5, RIP_fc_zb_unmask_flat},
        {6, RIP_fc_psc_unmask_flat},         {9, RIP_fc_dissolve_unmask_flat},
        {12, RIP_fc_screen_unmask_flat},     {13, RIP_fc_overlay_unmask_flat},
        {14, RIP_fc_soft_light_unmask_flat}, {15, RIP_fc_hard_light_unmask_flat},
        {17, RIP_fc_darken_unmask_flat},     {18, RIP_fc_lighten_unmask_flat},
        {19, RIP_fc_difference_unmask_flat}, {21, RIP_fc_hue_unmask_flat},
        {22, RIP_fc_saturation_unmask_flat}, {23, RIP_fc_color_unmask_flat},
        {24, RIP_fc_luminosity_unmask_flat}, {25, RIP_fc_gelcover_unmask_flat},
    };
    for (const Row& r : rows) {
        Choose(32768, r.method);
        EXPECT_EQ(CombineSelection::GetProc(), r.proc) << r.method;
        EXPECT_EQ(CombineSelection::GetOpacity(), 32768);
    }
    // At exactly 65535 method 8 leaves the opacity family for the max family.
    Choose(65535, 8);
    EXPECT_EQ(CombineSelection::GetProc(), RIP_fc_max_unmask_flat);
}

// Each row is tried with method 12 at opacity 32768 and with method 0 at 65535. masked and
// invert_mask pick unmask, mask or invmask; use_dest_mask and invert_dest_mask pick flat, norm or
// inv. with_alpha changes nothing without masked, and it gives way to use_dest_mask, as the last
// row shows.
TEST(CombineSelection, FlagsChooseTheVariant) {
    struct Row {
        Flags flags;
        FloatCombineProc screen, normal_full;
    };
    const Row rows[] = {
        {{}, RIP_fc_screen_unmask_flat, RIP_fc_max_unmask_flat},
        {{.use_dest_mask = true}, RIP_fc_screen_unmask_norm, RIP_fc_max_unmask_norm},
        {{.use_dest_mask = true, .invert_dest_mask = true},
         RIP_fc_screen_unmask_inv,
         RIP_fc_max_unmask_inv},
        // The inverted flags count only with the flag they invert.
        {{.invert_mask = true, .invert_dest_mask = true, .with_alpha = true},
         RIP_fc_screen_unmask_flat,
         RIP_fc_max_unmask_flat},
        {{.masked = true, .invert_mask = true},
         RIP_fc_screen_invmask_flat,
         RIP_fc_max_invmask_flat},
        {{.masked = true, .invert_mask = true, .use_dest_mask = true},
         RIP_fc_screen_invmask_norm,
         RIP_fc_max_invmask_norm},
        {{.masked = true, .invert_mask = true, .use_dest_mask = true, .invert_dest_mask = true},
         RIP_fc_screen_invmask_inv,
         RIP_fc_max_invmask_inv},
        {{.masked = true}, RIP_fc_screen_mask_flat, RIP_fc_max_mask_flat},
        {{.masked = true, .use_dest_mask = true}, RIP_fc_screen_mask_norm, RIP_fc_max_mask_norm},
        {{.masked = true, .use_dest_mask = true, .invert_dest_mask = true},
         RIP_fc_screen_mask_inv,
         RIP_fc_max_mask_inv},
        {{.masked = true, .with_alpha = true},
         RIP_fc_screen_mask_flat_alpha,
         RIP_fc_opacity_mask_flat_alpha},
        {{.masked = true, .use_dest_mask = true, .with_alpha = true},
         RIP_fc_screen_mask_norm,
         RIP_fc_max_mask_norm},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        Choose(32768, 12, rows[i].flags);
        EXPECT_EQ(CombineSelection::GetProc(), rows[i].screen) << i;
        // Full opacity normally leads method 0 to the max family, but the row with masked and
        // with_alpha expects the opacity family's alpha member instead.
        Choose(65535, 0, rows[i].flags);
        EXPECT_EQ(CombineSelection::GetProc(), rows[i].normal_full) << i;
    }
    // Below full opacity normal keeps its alpha variant and otherwise takes the opacity family.
    Choose(65534, 0, {.masked = true, .with_alpha = true});
    EXPECT_EQ(CombineSelection::GetProc(), RIP_fc_opacity_mask_flat_alpha);
    Choose(65534, 0, {.masked = true});
    EXPECT_EQ(CombineSelection::GetProc(), RIP_fc_opacity_mask_flat);
}

// Opacity 0 wins over the mask view and over the method, even one that selects no family, such as
// 99.
TEST(CombineSelection, ZeroOpacityAndMaskViews) {
    for (short method : {0, 7, 12, 25, 99}) {
        Choose(0, method, {.view_mask = true, .masked = true});
        EXPECT_EQ(CombineSelection::GetProc(), RIP_fc_zero_opacity) << method;
    }
    // A mask view disregards the method: 7, 10, 16 and 20 select no family otherwise, yet here
    // they give the same procedures as 0. The opacity decides, 65535 for max_viewmask and 100 for
    // viewmask.
    for (short method : {0, 7, 10, 16, 20}) {
        Choose(65535, method, {.view_mask = true});
        EXPECT_EQ(CombineSelection::GetProc(), RIP_fc_max_viewmask_flat) << method;
        Choose(100, method, {.view_mask = true});
        EXPECT_EQ(CombineSelection::GetProc(), RIP_fc_viewmask_flat) << method;
    }
    // With alpha the mask view is ignored.
    Choose(32768, 12, {.view_mask = true, .masked = true, .with_alpha = true});
    EXPECT_EQ(CombineSelection::GetProc(), RIP_fc_screen_mask_flat_alpha);
}

// A method that selects no family draws nothing instead of reusing the previous layer's
// procedure.
TEST(CombineSelection, UnknownMethodsDrawNothing) {
    for (short method : {7, 10, 16, 20, 26, -1, 1000}) {
        // Screen is selected first, so a procedure left over from it would show in the check after
        // the second call.
        Choose(32768, 12);
        Choose(16384, method);
        EXPECT_EQ(CombineSelection::GetProc(), RIP_fc_zero_opacity) << method;
        // The opacity is stored even when the method selects no family.
        EXPECT_EQ(CombineSelection::GetOpacity(), 16384);
        // The source is white with mask byte 0, which means opaque, so a procedure that drew
        // anything would change dst.
        UInt32 dst = 0x40123456, src = 0x00FFFFFF;
        CombineSelection::GetProc()(&dst, &src, 1);
        EXPECT_EQ(dst, 0x40123456u);
    }
}

TEST(CombineSelection, DissolveArmsThePositionHook) {
    Choose(32768, 9);
    EXPECT_EQ(CombineSelection::GetCoordsHook(), SetDissolvePosition);
    CombineSelection::SetCoordinates(12, 34);
    EXPECT_EQ(DissolveSeedX, 12);
    EXPECT_EQ(DissolveSeedY, 34);
    // Choosing another method has to remove the hook as well, or coordinates would go on moving
    // the dissolve seeds for a layer that does not dissolve.
    Choose(32768, 12);
    EXPECT_EQ(CombineSelection::GetCoordsHook(), nullptr);
    CombineSelection::SetCoordinates(56, 78);
    EXPECT_EQ(DissolveSeedX, 12) << "no hook, nothing happens";
}

// SetupShapes takes no flags and picks mask_flat members. It accepts fewer methods than Setup: 25
// gives gelcover there but the zero procedure here. The step to the max family at 65535 for
// methods 0 and 8 is the same.
TEST(CombineSelection, Shapes) {
    struct Row {
        unsigned short opacity;
        short method;
        FloatCombineProc proc;
    };
    const Row rows[] = {
        {65535, 0, RIP_fc_max_mask_flat},     {65535, 8, RIP_fc_max_mask_flat},
        {65534, 0, RIP_fc_opacity_mask_flat}, {65535, 13, RIP_fc_overlay_mask_flat},
        {100, 1, RIP_fc_dye_mask_flat},       {100, 9, RIP_fc_dissolve_mask_flat},
        {0, 13, RIP_fc_zero_opacity},         {65535, 25, RIP_fc_zero_opacity},
        {65535, 7, RIP_fc_zero_opacity},      {65535, 30, RIP_fc_zero_opacity},
    };
    for (const Row& r : rows) {
        // Method 9 arms the hook before each row, so the null check below shows that SetupShapes
        // clears it, even in the row that selects dissolve itself.
        Choose(32768, 9);
        CombineSelection::SetupShapes(r.opacity, r.method);
        EXPECT_EQ(CombineSelection::GetProc(), r.proc) << r.method << " at " << r.opacity;
        EXPECT_EQ(CombineSelection::GetOpacity(), r.opacity);
        EXPECT_EQ(CombineSelection::GetCoordsHook(), nullptr) << "shapes set no hook";
    }
}

}  // namespace
