// The filters check of the running program: from the main loop's waits it makes a document
// through File > New and paints it, then picks Effects > Focus > Soften from the menu bar and,
// while its dialog is up, compares the live preview with plain references of the square kernel,
// of the disc after an injected click on the Circular button, and of the disc at the radius an
// injected click on the slider sets, and presses OK; it compares the pixels with the reference,
// undoes and plays the recording back to the same pixels; Sharpen with the square kernels inside
// a rectangle selection, Highpass with the disc on a selected channel and Soften on a layer are
// each compared with their reference the same way. The screen grabs go to a folder; then it says
// what it saw and quits.
#pragma once

#include <string>

void start_filters_check(const std::string& folder);
bool filters_check_passed();
