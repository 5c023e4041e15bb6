// The running program's check of the framework's image list, file dialogs and option objects.
// It builds the framework from a layout folder of its own: a palette of a scrolling image list
// of promised pictures, and an option element. On the stopped clock and by injected input it
// sees that only the pictures shown were made, clicks a thumbnail to select it, pages with the
// scroll buttons to both ends, drags a thumbnail onto another place and reads the new order
// from the content source, removes entries and sees the view stay within them; then it runs
// the open, save and choose-folder dialogs, answered by its script; it grabs the screen into a
// folder.
#pragma once

#include <string>

// Before start-up builds the framework: its layout files come from that folder.
void install_image_list_check_layouts(const std::string& layouts, const std::string& shots);
// Once start-up is done.
void start_image_list_check();
bool image_list_check_started();
bool image_list_check_passed();
