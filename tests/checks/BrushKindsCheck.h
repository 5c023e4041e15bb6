// The brush kinds check of the running program: from the main loop's waits it makes a document
// through File > New, opens the General section and takes the brush, and reads the property
// bar's temporary brush fields and labels; goes to a variant as the brush drawer's rows do; chooses Drip in the Method pop-up by a click and sees
// the method, its variety pop-up and the grain field follow; types a size into the property
// bar's Size field with Return and sees the brush and the Size slider follow; chooses Camel Hair
// in the Dab Type pop-up and sees the controls the table names greyed and the property bar's
// items change; takes the eraser and reads its page; and plays back the recording it made
// meanwhile. Screen grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_brush_kinds_check(const std::string& folder);
bool brush_kinds_check_passed();
