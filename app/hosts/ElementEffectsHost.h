// Auto Clone, Place Elements and Create Drop Shadow wired into the program: their dialogs, the
// brush engine's services they paint through, their operations and script commands.
#pragma once

void install_element_effects_host();
// The drawing buffer readied for single dabs as a stroke's start readies it: the targets, then
// the variant's method for its dabs (without it the dabs would go through the last method
// installed, in the current colour). False when the document cannot be painted.
bool ready_drawing_buffer_for_dabs();
