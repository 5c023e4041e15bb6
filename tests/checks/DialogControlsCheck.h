// The running program's check of the framework's dialog and controls. It builds the framework
// from a layout folder of its own: a palette of a radio group in a group box, a button with a
// badge, a list box and a button that opens a dialog of the folder's "Dialogs", and a palette
// of a colour wheel. On the stopped clock and by injected input it runs the dialog twice, its
// check box clicked each time, to OK (the change kept) and to Cancel (put back); picks a radio
// option; toggles the badge; selects a row of the list and double-clicks it; picks a hue on the
// wheel's ring and a colour in its triangle. The data sources are read after each, the texts
// shown are said, and the screen is grabbed into a folder.
#pragma once

#include <string>

// Before start-up builds the framework: its layout files come from that folder.
void install_dialog_controls_check_layouts(const std::string& layouts, const std::string& shots);
// Once start-up is done.
void start_dialog_controls_check();
bool dialog_controls_check_started();
bool dialog_controls_check_passed();
