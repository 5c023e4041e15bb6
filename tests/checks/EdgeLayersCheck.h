// The check of the Burn, Tear and Bevel Edge layers in the running program: over a document
// floated whole into a layer, each kind is picked from Layers > Dynamic Plugins and its options
// dialog shows (grabbed, the Bevel Edge one with its lighting sphere); a drag injected on the
// sphere relights the bevel behind the dialog and its light is saved as the kind's default; OK
// keeps each layer with its 112-byte record; Layers > Options with a brightness drag then Cancel
// gives back the record and the pixels; the same with OK makes an undo step that Edit > Undo and
// Redo walk; a new Tear layer cancelled goes away; four presses on the Burn dialog's Preview show
// the stamp's debug view. Run twice in one home, the second run's new bevel opens with the saved
// light.
#pragma once

#include <string>

void prepare_edge_layers_check(const std::string& installation);
void start_edge_layers_check(const std::string& folder);
bool edge_layers_check_passed();
