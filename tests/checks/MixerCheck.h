// The mixer and surface lighting check of the running program: over a new document it shows
// the mixer palette from the Window menu, paints its pad with a pen drag of the oil brush, holds
// Ctrl for the knife and the space bar to pan, takes a pad colour with the dropper and stores a
// colour in a swatch; then paints impasto depth and works the Surface Lighting dialog twice,
// dragging a light's marker, once cancelled and once confirmed. Run again in the same home, it
// finds the pad and the swatch as the first run left them at quit.
#pragma once

#include <string>

void start_mixer_check(const std::string& folder);
bool mixer_check_passed();
