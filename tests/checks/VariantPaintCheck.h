// The variant paint check of the running program: from the main loop's waits it makes a document
// through File > New and strokes shipped variants of the library's own categories as a painter
// does, each chosen from the brush library: the oil variants, whose paint must stay within reach
// of the stroke's path for their size; the grainy digital watercolours in a grey, whose paint
// must stay grey; the Impasto variants, each raising relief, and again after strokes of other
// categories; and a digital watercolour stroke under a new Posterize layer, which must still show
// it. Each step's screen grab goes to a folder; then it says what it saw and quits.
#pragma once

#include <string>

void start_variant_paint_check(const std::string& folder);
bool variant_paint_check_passed();
