// The variant preview and recording check of the running program, in two runs over one home.
// The first run makes a document, opens the General and Size sections and, with the shipped
// library open, reads the dab preview of a round, a squeezed and a bar variant (the last two
// saved by the check into the user's folder) and the round variant's size footprint; then it
// changes the round variant's size and opacity with slider drags, chooses another variant,
// starts a recording, chooses the round variant again, paints a stroke and keeps the recording
// and the stroke's pixels in the folder. The run after a restart plays that recording onto a
// fresh document and compares the brush and the stroke. Grabs go to the folder; then it says
// what it saw and quits.
#pragma once

#include <string>

void start_variant_preview_check(const std::string& folder);
bool variant_preview_check_started();
bool variant_preview_check_passed();
