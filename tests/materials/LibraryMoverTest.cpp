/*
 * Makes the dialog callback return no window and checks, for two library kinds, that the mover
 * returns false and raises exactly one alert, kMoverWindowAlert.
 */
#include "materials/LibraryMover.h"

#include <gtest/gtest.h>

#include <vector>

#include "effects/frame/EffectFrame.h"
#include "materials/LibraryKinds.h"

namespace {

// Held in a function so that the alert callback, which captures nothing, can reach it. It outlives
// the test and is therefore cleared before each kind.
std::vector<short>& alerts() {
    static std::vector<short> a;
    return a;
}

TEST(LibraryMover, AMoverWhoseWindowCannotBeMadeSaysSoAndChangesNothing) {
    MoverServices services;
    services.stop_alert = [](short alert) { alerts().push_back(alert); };
    install_mover_services(&services);
    EffectServices effects;
    effects.centered_dialog = [](short) -> DialogRef { return nullptr; };
    install_effect_services(&effects);
    for (short kind : {kPaperLibrary, kGradientLibrary}) {
        alerts().clear();
        EXPECT_FALSE(mv_dialog(kind, nullptr, nullptr)) << kind;
        EXPECT_EQ(alerts(), std::vector<short>({kMoverWindowAlert})) << kind;
    }
    install_effect_services(nullptr);
    install_mover_services(nullptr);
}

}  // namespace
