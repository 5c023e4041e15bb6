// The running program's Apply Lighting, its lighting styles, Pop Art Fill and Apply Screen:
// the lighting dialog driven by injected presses, the pixels of every effect and source against
// plain references, Undo and playback; run again in the same home, the saved style is listed
// with its thumbnail.
#pragma once

#include <string>

void start_lighting_check(const std::string& folder);
bool lighting_check_passed();
