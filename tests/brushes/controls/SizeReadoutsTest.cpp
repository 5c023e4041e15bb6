// The size sliders' readouts: the diameter of a logarithmic size, the exponential, the step.
#include "brushes/controls/SizeReadouts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The procs write a length byte followed by the characters, so the text starts at out + 1.
std::string text(void (*proc)(long, unsigned char*, bool), long value, bool flag = true) {
    unsigned char out[256] = {0};
    proc(value, out, flag);
    return std::string(reinterpret_cast<const char*>(out + 1), out[0]);
}

TEST(SizeReadouts, DiameterExponentAndStep) {
    // Values are 16.16 fixed point: 433853 / 65536 is about 6.62, whose exponential 750 is doubled
    // to a diameter.
    EXPECT_EQ(text(exp_report_proc, 433853), "1500.0");  // ln 750
    EXPECT_EQ(text(exp_report_proc, 0), "2.0");
    EXPECT_EQ(text(exp_report_proc_2, 0), "1.00");
    EXPECT_EQ(text(exp_report_proc_2, -45426), "0.50");
    // The step is the fraction above 1 in hundredths, so 1.50 reads 50; the flag adds the percent
    // sign.
    EXPECT_EQ(text(radius_log_report_proc, 66191, false), "1");    // 1.01
    EXPECT_EQ(text(radius_log_report_proc, 98304, false), "50");   // 1.50
    EXPECT_EQ(text(radius_log_report_proc, 131072, true), "100%");  // 2.00
}

}  // namespace
