// The brush sections' controls check of the running program: from the main loop's waits it makes
// a document through File > New, opens the Size section and drags its Min Size slider, opens the
// Spacing section and drags its Damping slider, opens the Color Variability section and picks
// "in RGB" from its type pop-up, opens the Text section, clicks its Directional Blur switch and
// picks a justification, sees the General section's Boost slider greyed as the dab type says,
// opens the Cloning section and clicks its Random Clone Source switch; each control reaches the
// setting it shows, and each step's screen grab goes to a folder. Then it says what it saw and
// quits.
#pragma once

#include <string>

void start_brush_section_controls_check(const std::string& folder);
bool brush_section_controls_check_passed();
