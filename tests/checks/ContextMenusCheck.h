// The context menus' check of the running program: from the main loop's waits it makes a
// document through File > New with two overlapping layers, chooses tools by clicks on their
// toolbox icons and opens their context menus by secondary clicks in the document: the
// magnifier's menu shown for real and grabbed, its Zoom In clicked; the brush's Larger Brush;
// the rectangle selection's Deselect taking the marquee away; the layer adjuster's menu listing
// both layers under the pointer, the lower one picked. Then a secondary click on the layers
// list and a control-click on the channels list pick items that act on the clicked row. The
// screen grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_context_menus_check(const std::string& folder);
bool context_menus_check_passed();
