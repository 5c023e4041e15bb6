// The Brush Creator toolkit's check of the running program: from the main loop's waits it makes
// a document through File > New, paints a pen stroke with the brush, then shows a window of the
// toolkit's views (tabs whose first page holds the category and variant selectors, the size
// slider, a grid of four preview cells), grabs the screen each time a cell's preview has been
// filled (one a main-loop turn), clicks a cell, drags the size slider, paints the same stroke
// again, and captures a brush category from a selection. Screen grabs go to a folder; then it
// says what it saw and quits.
#pragma once

#include <string>

void start_brush_creator_views_check(const std::string& folder);
bool brush_creator_views_check_passed();
