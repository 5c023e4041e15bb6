// The lighting dialog's sphere: where a light's marker sits, the light a marker drag gives, and
// the preview lit through the map.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/dialogs/ImpastoDialog.h"
#include "platform/frameworks/ZoziruvaLighting.h"

namespace {

TEST(ImpastoSphere, MarkersAndDirections) {
    // Straight at the viewer: the sphere's centre.
    const float front[3] = {0, 0, 1};
    const Point c = impasto_marker_centre(front, 10, 20, 151, 151);
    EXPECT_EQ(c.h, 10 + 75);
    EXPECT_EQ(c.v, 20 + 75);
    // A marker put back where a light's marker sits gives that light again.
    const float lights[][3] = {{0.5f, 0.3f, 0.812404f}, {-0.6f, -0.2f, 0.774597f}, {0.0f, 0.9f, 0.435890f}};
    for (const auto& l : lights) {
        const Point m = impasto_marker_centre(l, 0, 0, 301, 301);
        float d[3];
        impasto_direction_at(m.h, m.v, 0, 0, 301, 301, d);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], l[i], 0.02f) << i;
    }
    // The sphere's rim gives a light from behind; beyond the rim it is held to the rim.
    for (short h : {short(300), short(400)}) {
        float d[3];
        impasto_direction_at(h, 150, 0, 0, 301, 301, d);
        EXPECT_NEAR(d[2], -1.0f, 1e-3f);
    }
}

TEST(ImpastoSphere, PreviewIsLitInsideTheDiscAndFollowsTheDisplayExposure) {
    emap_impasto lighting;
    lighting.init_lightvec();
    ASSERT_TRUE(lighting.compute_map());
    constexpr short W = 41, H = 41;
    std::vector<UInt32> a(W * H), b(W * H);
    display_emap_preview(a.data(), W, H, lighting, 4096);
    display_emap_preview(b.data(), W, H, lighting, 2048);
    EXPECT_EQ(a[0] & 0xFFFFFF, 0u);  // the corner lies outside the disc
    const UInt32 centre = a[20 * W + 20] & 0xFFFFFF, dimmer = b[20 * W + 20] & 0xFFFFFF;
    EXPECT_NE(centre, 0u);
    EXPECT_LT(dimmer >> 16 & 255, centre >> 16 & 255);
    // A light moved elsewhere lights the sphere differently.
    lighting.lights[0].direction[0] = -lighting.lights[0].direction[0];
    lighting.lights[0].direction[1] = -lighting.lights[0].direction[1];
    ASSERT_TRUE(lighting.compute_map());
    display_emap_preview(b.data(), W, H, lighting, 4096);
    EXPECT_NE(a, b);
}

}  // namespace
