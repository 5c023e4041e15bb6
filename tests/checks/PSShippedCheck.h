// The check of the property-list plug-in host as shipped: started from the program's own
// plug-in folder, it makes a document and sees that Effects, File > Acquire and File > Export
// list no property-list plug-in, then plays a recorded filter step, which must answer the stop
// alert of a filter that is not installed. Then it says what it saw and quits.
#pragma once

#include <string>

void start_ps_shipped_check(const std::string& folder);
bool ps_shipped_check_passed();
