// The check of a dynamic layer whose plug-in is missing, over two runs in one home. The first run
// leaves the Posterize module out of its plug-in folder, opens a document of built-in dynamic
// layers (the alert names the missing kind), finds the Posterize layer an image layer of its
// pixels and saves the document again; the second, with every module, opens that document and
// finds the Posterize layer a dynamic layer again, with its record, whose Layers > Options opens
// its dialog. The grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

// Before start-up: the plug-in folder of the build the check program belongs to, less the
// Posterize module while the folder holds no document of the first run yet.
void prepare_missing_plugin_check(const std::string& installation, const std::string& folder);
// document: the document of dynamic layers the first run opens.
void start_missing_plugin_check(const std::string& folder, const std::string& document);
bool missing_plugin_check_passed();
