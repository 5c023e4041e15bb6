/*
 * Turns 16.16 slider values into Pascal strings, formatting into a local buffer that to_pascal
 * then copies without blanks.
 */
#include "brushes/controls/SizeReadouts.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// out must have room for 256 bytes; its length byte comes last, when the blanks are already left
// out.
void to_pascal(const char* c, unsigned char* out) {
    size_t n = 0;
    for (const char* p = c; *p && n < 255; ++p)
        if (*p != ' ') out[1 + n++] = static_cast<unsigned char>(*p);
    out[0] = static_cast<unsigned char>(n);
}

}  // namespace

// Value 0 gives 2.0 and 65536 gives 5.4.
void exp_report_proc(long value, unsigned char* text, bool) {
    char c[64];
    std::snprintf(c, sizeof c, "%3.1f", 2.0 * std::exp(double(value) / 65536.0));
    to_pascal(c, text);
}

void exp_report_proc_2(long value, unsigned char* text, bool) {
    char c[64];
    std::snprintf(c, sizeof c, "%4.2f", std::exp(double(value) / 65536.0));
    to_pascal(c, text);
}

// 99.5 is the 100 of no step less a half for rounding.
void radius_log_report_proc(long value, unsigned char* text, bool flag) {
    // 0x638000 is 99.5 in 16.16: 1.01 shows 1 and 2.00 shows 100.
    const long percent = (long long)(value * 100LL - 0x638000) >> 16;
    char c[32];
    std::snprintf(c, sizeof c, flag ? "%ld%%" : "%ld", percent);
    to_pascal(c, text);
}
