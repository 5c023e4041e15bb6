// The printable-colour and print-effect check of the running program: from the main loop's
// waits it makes a document through File > New and paints bands of saturated red, green, blue
// and white. With the Colors section shown, the current colour set to blue and an injected click
// on its "Printable Color Only" check box, the switch is on and the current colour square shows
// the colour the shipped printer setting predicts (read in the screen grab); a second click
// turns it off. Effects > Tonal Control > Printable Colors turns each band into the colour the
// setting predicts and is undone; Distress and Woodcut show their live previews, apply and are
// undone; in the Woodcut dialog Save Preset asks for a name, answered "Deep Cuts" with the
// preset's settings. The recorded tokens play back to the same pixels. A damaged printer-settings
// file in the workspace gets its alert when the check box is clicked, and the switch stays off.
// Run again in the same home (after a restart), the Woodcut dialog's preset pop-up restores the
// saved settings. The screen grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_print_effects_check(const std::string& folder);
bool print_effects_check_passed();
