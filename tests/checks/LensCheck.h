// The check of dynamic layers in the running program: started from a test installation whose
// list names the test lens module, it makes a document, picks Layers > Dynamic Plugins > Test
// Lens (a lens layer of the document's size), paints a pen stroke on the document below it and
// sees the lens render again only where the stroke went, undoes the stroke and the layer, picks
// the kind again, commits the layer to an image layer, makes a lens once more, saves the
// document natively, closes and opens it and finds the lens layer back with its pack data. The
// grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

// Before start-up: the installation's plug-in folder is opened instead of the program's own.
void prepare_lens_check(const std::string& installation);
void start_lens_check(const std::string& folder);
bool lens_check_passed();
