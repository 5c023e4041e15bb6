// The legacy controls' check of the running program: at the main loop's waits it says which
// main palettes its visibility sources show at start, makes a document through File > New and
// drags the document window's zoom slider from 100 % toward 300 % by injected input: the zoom
// catches on 200 %, the farthest zoom step crossed, and the screen shows the slider there.
// Then it hides one palette, hides all and shows all again (exactly the ones shown before come
// back) and hides all once more before it quits, which must not reach the preferences: a second
// run shows the palettes as they were before that hide-all.
#pragma once

#include <string>

void start_legacy_controls_check(const std::string& folder);
bool legacy_controls_check_started();
bool legacy_controls_check_passed();
