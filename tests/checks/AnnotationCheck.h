// The annotation check of the running program: over a new document it opens Canvas >
// Annotations > Annotate, drags in the document while the dialog is up and ends it with Done,
// sees the annotation labelled with the colour set's nearest colour and drawn over the view
// with nothing painted, saves the document, closes and reopens it and sees the annotation
// again. Then it says what it saw and quits.
#pragma once

#include <string>

void start_annotation_check(const std::string& folder);
bool annotation_check_passed();
