// The Layers panel check of the running program: from the main loop's waits it makes a document
// through File > New, adds two layers with Layers > New Layer, shows the layers with the Layers
// Panel command and finds the framework Layers panel listing the canvas and both layers; an
// injected click on the first layer's thumbnail selects it, a click on the second layer's badge
// hides that layer (its badge and the layers palette's flag follow); a stroke painted on the
// selected layer reaches its thumbnail a second after the stroke, not before it ends; Window >
// Library Panels > Show Papers shows the paper previews, one a paper, drawn as reliefs. The
// screen grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_layers_panel_check(const std::string& folder);
bool layers_panel_check_passed();
