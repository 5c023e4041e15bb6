// The cloning check of the running program: from the main loop's waits it makes a document
// through File > New with a coloured block, takes the document as its own clone source through
// File > Clone Source, and with the shipped Cloners paints injected pen strokes through an
// offset, an affine and a perspective clone map (the last undone through Edit > Undo), the first
// two types picked in the Cloning section's Clone Type pop-up, and clicks its three switches, each
// followed by a stroke that shows it (the source's selection obeyed, copied, the four-point source
// tiled); then a well variant smears the block's colours, the Well section's Multi-Color Loading
// switch makes an Option click load the well with the block's colours rather than pick one, an impasto variant raises lit relief, and the Impasto section's Draw To
// and Depth Method pop-ups make a stroke raise depth alone and the depth follow luminance. Each step's
// screen grab goes to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_cloning_check(const std::string& folder);
bool cloning_check_passed();
