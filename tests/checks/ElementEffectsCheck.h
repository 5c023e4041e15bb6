// The element effects check of the running program: from the main loop's waits it makes a
// document through File > New and paints it, makes a Quick Clone of it and chooses a cloner;
// Effects > Esoterica > Auto Clone paints until an injected click, Edit > Undo takes it back in
// one step and its recorded token played back repeats the dabs; Place Elements, its dialog
// answered, paints its elements far to near and undoes; Layers > Create Drop Shadow, its dialog
// answered, groups a shadow under a layer (the layers palette grabbed), merges them when asked,
// shadows each layer of a selected group and undoes. The screen grabs go to a folder; then it
// says what it saw and quits.
#pragma once

#include <string>

void start_element_effects_check(const std::string& folder);
bool element_effects_check_passed();
