// The mapped playback check of the running program: from the main loop's waits it makes a
// 400 x 300 document through File > New, selects all of it and records, by injected input, a
// pen stroke, a colour change, a paint bucket click, a magic wand click, a new layer painted
// with a second stroke and a Shift + Right arrow nudge of that layer. It then makes an
// 800 x 600 document with a selection of half its size, plays the recording through
// playback_session and checks that each operation landed at the place mapped onto that
// selection: the strokes' and the fill's pixels, the wand's mask and the layer's position.
// The grabs go to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_mapped_playback_check(const std::string& folder);
bool mapped_playback_check_started();
bool mapped_playback_check_passed();
