// The readouts of the size sliders: the diameter a logarithmic size stands for, the plain
// exponential, and the size step as a whole percentage above 1. Each writes a Pascal string of
// at most 255 characters with a full stop as its decimal point and no blanks.
#pragma once

void exp_report_proc(long value, unsigned char* text, bool flag);
void exp_report_proc_2(long value, unsigned char* text, bool flag);
void radius_log_report_proc(long value, unsigned char* text, bool flag);
