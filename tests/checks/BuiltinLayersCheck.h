// The check of the built-in dynamic layers in the running program: Layers > Dynamic Plugins lists
// Brightness and Contrast and Equalize; a pick of the first over a grey document shows its dialog
// (grabbed), a brightness slider drag injected into it brightens the layer behind it (grabbed),
// OK keeps the layer; Equalize picked and cancelled leaves the document as it was; Layers >
// Options reopens the first with its values; a stroke painted beneath renders the layer again
// there; an Equalize layer kept with OK; and Save As, Close and Open bring both layers back with
// their records' bytes. The grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

// Before start-up: the plug-in folder of the build the check program belongs to.
void prepare_builtin_layers_check(const std::string& installation);
void start_builtin_layers_check(const std::string& folder);
bool builtin_layers_check_passed();
