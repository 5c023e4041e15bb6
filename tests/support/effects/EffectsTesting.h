// Test switches of the effects: the plain forms the faster ones are compared with, and the
// stand-ins that let an effect's dialog run under the tests' dialog answerer.
#pragma once

#include <vector>

// The pixel kernels' passes run as they once did (a column at a time, every place clamped).
void pixel_kernels_by_columns(bool by_columns);

// The effects' sliders are made (and never dragged) and their colour picker chooses nothing,
// keeping the string list 1 prompt it was asked with in colour_prompts_asked(), emptied here.
void install_colour_prompt_recorder();
std::vector<short>& colour_prompts_asked();
