// The start-up check of auto-painting: a photograph made the clone source of a Quick Clone, a
// shipped style's random strokes painting it over with one undo step, Escape ending a slow run
// after its stroke, restore mode copying the source back, smart strokes along its edges, the
// settings kept through Save As and Open, a new source image taking up the style again, and,
// run again, the style chosen before the restart.
#pragma once

#include <string>

void start_auto_painting_check(const std::string& folder);
bool auto_painting_check_passed();
