// The check of the Liquid Lens layer in the running program: over a checkered document, Layers >
// Dynamic Plugins > Liquid Lens shows the lens's dialog (grabbed); with the dialog open, the twirl
// tool picked in it and a drag injected into the document window twist the picture under the
// lens (grabbed); OK keeps the layer and its settings; Layers > Options, another twirl and Cancel
// put the layer's pixels back as they were; Save As, Close and Open bring the layer back with its
// record. The grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

// Before start-up: the plug-in folder of the build the check program belongs to.
void prepare_liquid_layers_check(const std::string& installation);
void start_liquid_layers_check(const std::string& folder);
bool liquid_layers_check_passed();
