// A quick curve's recorded shape block read back from a script's text: its size line, then the
// bytes as hex_data lines, white space allowed between the bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "scripts/ScriptTestSupport.h"
#include "scripts/ScriptTokenTesting.h"
#include "tools/shapes/QuickCurve.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

class QuickCurveScripts : public ScriptHandlersFile {
protected:
    QuickCurveScripts() : ScriptHandlersFile({proc_quick_curve_data}) {}
};

TEST_F(QuickCurveScripts, TheShapeBlockReadsBackFromItsHexLines) {
    std::string seventy;
    for (int i = 0; i < 70; ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02X", i);
        seventy += b;
    }
    const struct {
        const char* line;
        std::string following, expected;
    } cases[] = {
        {"quick_curve_data size 4", "  hex_data  0A 0b0C0D\n", "quick_curve_data size 4\n  hex_data  0A0B0C0D\n"},
        {"quick_curve_data size 70", "  hex_data  " + seventy.substr(0, 80) + "\n  hex_data  " + seventy.substr(80) + "\n",
         "quick_curve_data size 70\n  hex_data  " + seventy.substr(0, 128) + "\n  hex_data  " + seventy.substr(128) +
             "\n"},
        {"quick_curve_data size 0", "", "quick_curve_data size 0\n"},
        {"quick_curve_data size 4", "  hex_data  0A0G0C0D\n", "(refused)"},  // no hex digit
        {"quick_curve_data size 4", "  hex_data  0A0B\n", "(refused)"},      // the block ends early
        {"quick_curve_data size 100000001", "", "(refused)"},
        {"quick_curve_data size -1", "", "(refused)"},
    };
    for (const auto& c : cases) EXPECT_EQ(round_trip_lines(proc_quick_curve_data, kQuickCurveDataToken, c.line, c.following), c.expected) << c.line << " | " << c.following;
}

}  // namespace
