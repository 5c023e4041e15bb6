// The start-up check of auto-painting: a photograph made the clone source of a Quick Clone, a
// shipped style's random strokes painting it over with one undo step, Escape ending a slow run
// after its stroke, restore mode copying the source back, smart strokes along its edges, the
// settings kept through Save As and Open, a new source image taking up the style again, and,
// run again, the style chosen before the restart.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

class canvas;

void start_auto_painting_check(const std::string& folder);
bool auto_painting_check_passed();

// Shared with the Auto-Painting section's check: a photograph of gradients with a brighter block
// painted into the document, its pixels (colour only), and the fraction of pixels that differ.
void check_paint_photo(canvas* doc);
std::vector<UInt32> check_photo_pixels(canvas* doc);
double check_changed_fraction(const std::vector<UInt32>& a, const std::vector<UInt32>& b);
