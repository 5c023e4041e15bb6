// The check of the Image Slicer in the running program: over a painted document, Layers >
// Dynamic Plugins > Image Slicer opens the slicer dialog (grabbed); injected clicks in the
// document window with its vertical-line and horizontal-line tools add a line each (grabbed);
// the selection tool picks a slice whose name and link are typed into its fields; OK leaves the
// layer showing its dashed grid and keeps the typed texts in its packed grid; Layers > Options
// adds another line with an undo step, Edit > Undo and Redo take it away and bring it back;
// Save As, Close and Open keep the grid. The grabs go to a folder; then it says what it saw and
// quits.
#pragma once

#include <string>

// Before start-up: the plug-in folder of the build the check program belongs to.
void prepare_image_slicer_check(const std::string& installation);
void start_image_slicer_check(const std::string& folder);
bool image_slicer_check_passed();
