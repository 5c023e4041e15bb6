// The spot colour and sketch check of the running program: from the main loop's waits it makes
// a document through File > New and paints it red on the left and blue on the right. Effects >
// Surface Control > Serigraphy shows its dialog; an injected click into the red half picks red
// (the swatches and the preview change in the screen grab) and Make Layer makes a layer; a click
// into the blue half and Make Layer a second one; OK leaves both, named by their colours, each
// with its settings as its note. A second run makes a layer and Cancel takes it back at once.
// A spot_color script line makes one layer. Sketch saves a preset through the name dialog
// ("Soft Pencil"), OK turns the picture into a grey sketch and Edit > Undo puts it back. Run
// again in the same home, the Sketch dialog's preset pop-up restores the saved settings. The
// screen grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_spot_sketch_check(const std::string& folder);
bool spot_sketch_check_passed();
