// The mosaic check of the running program: over a new document it puts three tiles and two
// attribute records into the document's mosaic (no tool lays tiles yet), saves the document
// with File > Save As, closes it and opens it again, and sees the same tiles in the same order
// with their colours, settings and outlines, and the coverage plane made. Then it says what it
// saw and quits.
#pragma once

#include <string>

void start_mosaic_check(const std::string& folder);
bool mosaic_check_passed();
