// The start-up check of the Auto-Painting section: shown in the screen window over a Quick Clone
// of a photograph, its Play button painting the document from the clone source, its Speed slider
// slowing the run so that a click on Stop ends it after its stroke, and another style chosen from
// its pop-up painting the next run in smart strokes.
#pragma once

#include <string>

void start_auto_painting_palette_check(const std::string& folder);
bool auto_painting_palette_check_passed();
