// The readouts of the tonal effects' own dialogs.
#include <gtest/gtest.h>

#include <string>

#include "app/hosts/TonalDialogsHost.h"
#include "app/resources/ToolboxUtilities.h"
#include "commands/legacy/LegacyOperations.h"

namespace {

std::string Tenths(long tenths) {
    unsigned char text[256] = {0};
    gamma_to_pstring(tenths, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

}  // namespace

// Equalize's black and white points and its gamma are shown in tenths of a percent with the
// user's decimal separator, as the sliders' readouts are.
TEST(TonalDialogReadouts, EqualizesPercentagesUseTheUsersDecimalSeparator) {
    install_operation("get_decimal_point", +[] { return ','; });
    const struct {
        long tenths;
        const char* shown;
    } cases[] = {{1000, "100,0%"}, {500, " 50,0%"}, {3, "  0,3%"}, {0, "  0,0%"}};
    for (const auto& c : cases) EXPECT_EQ(Tenths(c.tenths), c.shown) << c.tenths;
    install_operation("get_decimal_point", get_decimal_point);
    EXPECT_EQ(Tenths(500).size(), 6u);
}
